// An install of tens of thousands of small files under a low open-file limit.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.h"
#include "engine_fixture.h"
#include "patch/hex.h"
#include "platform/utf.h"

namespace vyr::test {
namespace {

namespace fs = std::filesystem;

// A fresh install of 40,000 small files by vyr-update under an open-file limit of 256
// (desktops often have 1024): a verified download waiting for its flush must not hold a
// descriptor each, or a fast server outruns the flushes and every run fails with
// "open failed (24)". Served by nginx: the fault server would be the slow part.
TEST_F(EngineTest, FortyThousandSmallFilesInstallUnderALowOpenFileLimit) {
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

  const fs::path errors = install.parent_path() / (name + ".err");
  const std::string command = "ulimit -n 256 && \"" + BuiltProgram("tools/vyr-update/vyr-update").string() +
                              "\" --dir \"" + install.string() + "\" --url " + patcher::ToUtf8(nginxSiteUrl) +
                              " >/dev/null 2>\"" + errors.string() + "\"";
  const auto started = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  std::printf("fresh install of %d small files under ulimit -n 256: %.1f s\n", kFiles,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(errors);
  for (std::size_t i = 1; i < published.size(); i += 997) {
    EXPECT_EQ(ReadFile(Installed(published[i].path)), ReadFile(site / "files" / patch::ToHex(published[i].sha256.data(), 32)))
        << published[i].path;
  }
  EXPECT_EQ(ReadFile(install / "data" / "patcher_state.txt"), "version=1\r\n");
}

}  // namespace
}  // namespace vyr::test
