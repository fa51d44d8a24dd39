// vyr-update under the system's limits, set with the shell's ulimit: few open files, and
// threads the system will not start.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.h"
#include "engine_fixture.h"
#include "patch/chunk_index.h"
#include "patch/hex.h"
#include "platform/utf.h"

namespace vyr::test {
namespace {

namespace fs = std::filesystem;

class LimitsTest : public EngineTest {
 protected:
  // vyr-update on the install from nginx (the fault server would be the slow part), after
  // the shell words in limits; its exit status, -1 when it did not exit.
  int RunUnder(const std::string& limits, const std::vector<std::string>& more = {}) {
    std::string command = limits + " \"" + BuiltProgram("tools/vyr-update/vyr-update").string() + "\" --dir \"" +
                          install.string() + "\" --url " + patcher::ToUtf8(nginxSiteUrl);
    for (const std::string& arg : more) command += " " + arg;
    command += " >/dev/null 2>\"" + Errors().string() + "\"";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path Errors() { return install.parent_path() / (name + ".err"); }
  std::string Served(const patch::FileEntry& entry) {
    return ReadFile(site / "files" / patch::ToHex(entry.sha256.data(), 32));
  }
};

// A fresh install of 40,000 small files under an open-file limit of 256 (desktops often
// have 1024): a verified download waiting for its flush must not hold a descriptor each,
// or a fast server outruns the flushes and every run fails with "open failed (24)".
TEST_F(LimitsTest, FortyThousandSmallFilesInstallUnderALowOpenFileLimit) {
  constexpr int kFiles = 40000;
  // A thousand contents, each under forty paths: the server's folder stays small, and
  // every path is still a download of its own.
  constexpr int kContents = 1000;
  std::vector<patch::FileEntry> contents;
  for (int c = 0; c < kContents; ++c) {
    contents.push_back(Serve("x", std::to_string(c) + Pattern(100 + c % 300, static_cast<unsigned>(c))));
  }
  std::vector<patch::FileEntry> files;
  files.reserve(kFiles);
  for (int i = 0; i < kFiles; ++i) {
    patch::FileEntry entry = contents[static_cast<std::size_t>(i % kContents)];
    entry.path = "small/" + std::to_string(i / 400) + "/" + std::to_string(i) + ".bin";
    files.push_back(std::move(entry));
  }
  PublishPatch(1, files);

  const auto started = std::chrono::steady_clock::now();
  const int code = RunUnder("ulimit -n 256 &&");
  std::printf("fresh install of %d small files under ulimit -n 256: %.1f s\n", kFiles,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  ASSERT_EQ(code, 0) << ReadFile(Errors());
  for (std::size_t i = 1; i < published.size(); i += 997) {
    EXPECT_TRUE(ReadFile(Installed(published[i].path)) == Served(published[i])) << published[i].path;
  }
  EXPECT_EQ(ReadFile(install / "data" / "patcher_state.txt"), "version=1\r\n");
}

// Threads the system will not start (each thread's stack is made 1 GiB, the address space
// too small for more than a few): a pool works with the threads it got, or on the run's
// own thread, and the install is still exact; without even the run's own thread the run
// fails with the out-of-memory text. Never an abort.
TEST_F(LimitsTest, ThreadsThatCannotStartNeverEndTheProgram) {
  // Files in several folders (the walk), files present but outdated (the hash pool), more
  // downloads than jobs (the workers and the flushes), one large enough to be hashed
  // beside its transfer (the hash pipe), whose outdated copy is read for chunks (the
  // chunk stream's two threads).
  std::vector<patch::FileEntry> files;
  for (int i = 0; i < 12; ++i) {
    files.push_back(Serve("maps/" + std::to_string(i % 3) + "/m" + std::to_string(i) + ".bin",
                          Pattern(20000 + static_cast<std::size_t>(i) * 1000, static_cast<unsigned>(60 + i))));
  }
  const std::string big = Pattern(6u << 20, 59);
  files.push_back(Serve("pack/big.vpak", big));
  patch::ChunkIndexBuilder builder;
  builder.Add(big.data(), big.size());
  std::string index;
  ASSERT_TRUE(builder.Finish(files.back().sha256, index));
  const patch::FileEntry indexEntry = Serve("index-of-big", index);
  PublishPatch(1, files,
               "chunks " + patch::ToHex(indexEntry.sha256.data(), 32) + " " + std::to_string(index.size()) + " pack/big.vpak\n");

  const struct {
    const char* name;
    long addressSpaceKiB;  // with stacks of 1 GiB: room for this many threads besides main
    int exitCode;
  } cases[] = {
      {"no thread at all", 900 * 1024, 1},
      {"the run's thread only", 1700 * 1024, 0},
      {"the run's thread and two more", 3800 * 1024, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(install);
    fs::create_directories(install / "maps" / "1");
    WriteFile(Installed("maps/1/m1.bin"), "outdated");
    WriteFile(Installed(files[4].path), std::string(files[4].size, 'x'));  // right size: hashed
    fs::create_directories(install / "pack");
    WriteFile(Installed("pack/big.vpak"), Pattern(3u << 20, 59) + std::string(1u << 20, 'y'));
    const int code = RunUnder("ulimit -s 1048576 && ulimit -v " + std::to_string(c.addressSpaceKiB) + " &&",
                              {"--jobs", "8"});
    ASSERT_EQ(code, c.exitCode) << ReadFile(Errors());
    if (c.exitCode != 0) {
      EXPECT_NE(ReadFile(Errors()).find("Not enough memory to update the game"), std::string::npos) << ReadFile(Errors());
      EXPECT_EQ(LogLines().back().rfind("ERROR: out of memory: starting the update", 0), 0u) << LogLines().back();
      continue;
    }
    for (const patch::FileEntry& entry : published) EXPECT_TRUE(ReadFile(Installed(entry.path)) == Served(entry)) << entry.path;
  }
}

}  // namespace
}  // namespace vyr::test
