// vyr-update as an operator runs it: exit codes, the lines it prints, the launcher it
// installs and restarts into, and Ctrl-C.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "child_process.h"
#include "engine_fixture.h"
#include "patch/hex.h"
#include "test_env.h"
#include "updater/local_files.h"

namespace vyr::test {
namespace {

namespace fs = std::filesystem;

class CommandLineTest : public EngineTest {
 protected:
  fs::path Program() { return BuiltProgram("tools/vyr-update/vyr-update"); }

  // Runs vyr-update with output and errors to files; its exit status.
  int RunTool(const std::vector<std::string>& args) {
    ChildProcess tool;
    if (!tool.Start(Program(), args, install.parent_path() / (name + ".out"), install.parent_path() / (name + ".err"))) {
      return -1;
    }
    return tool.Wait(120);
  }
  std::string LogPathText() { return (install / "data" / "patcher_log.txt").make_preferred().string(); }
  std::string Out() { return ReadFile(install.parent_path() / (name + ".out")); }
  std::string Err() { return ReadFile(install.parent_path() / (name + ".err")); }
  std::vector<std::string> Args() { return {"--dir", install.string(), "--url", patcher::ToUtf8(siteUrl)}; }
};

TEST_F(CommandLineTest, EmptyFolderGetsTheLauncherAndTheGame) {
  patch::FileEntry launcher = Serve("VyrPatcher.exe", "the published launcher");
  patch::FileEntry pack = Serve("pack/a.vpak", Pattern(400000, 31));
  PublishPatch(4, {Serve("VyrClient.exe", "client"), launcher, pack}, "patcher VyrPatcher.exe\n");
  // Slow enough that the tool's plain lines see each phase.
  SetFaults(R"([{"path": "/)" + name + R"(/files/*", "stall_headers": 0.3}])");
  ASSERT_EQ(RunTool(Args()), 0) << Err();
  EXPECT_EQ(ReadFile(Installed("VyrPatcher.exe")), "the published launcher");
  EXPECT_EQ(ReadFile(Installed("pack/a.vpak")), Pattern(400000, 31));
  EXPECT_EQ(ReadFile(install / "data" / "patcher_state.txt"), "version=4\r\n");
  std::string out = Out();
  EXPECT_NE(out.find("Updating the launcher...\n"), std::string::npos) << out;
  // Both files download at once: the last line names whichever started second.
  EXPECT_TRUE(out.find("Downloading the update: pack/a.vpak (file 2 of 2)\n") != std::string::npos ||
              out.find("Downloading the update: VyrClient.exe (file 2 of 2)\n") != std::string::npos)
      << out;
  EXPECT_NE(out.find("The game is up to date. Ready to play!\n"), std::string::npos) << out;
  EXPECT_NE(out.find("log: " + LogPathText()), std::string::npos) << out;
  // The restart is a second run with "updated" set: it finds the launcher current.
  std::vector<std::string> log = LogLines();
  auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
  EXPECT_LT(at("patcher updated, restarting"), at("up to date with patch 4"));
  EXPECT_EQ(std::count(log.begin(), log.end(), std::string("update started")), 2);
  EXPECT_FALSE(LogHas("still not the published patcher after updating itself; going on"));

  // Run again: nothing to do, exit 0 at once.
  ClearRequests();
  ASSERT_EQ(RunTool(Args()), 0) << Err();
  for (const ServedRequest& r : Requests()) EXPECT_EQ(r.target.rfind("files/", 0), std::string::npos) << r.target;
}

TEST_F(CommandLineTest, FailureExitsWithOneAndTheEnglishTextAndTheLog) {
  PublishPatch(1, {});
  SetFaults(R"([{"path": "/)" + name + R"(/files/*", "status": 404}])");
  EXPECT_EQ(RunTool(Args()), 1);
  EXPECT_NE(Err().find("error: The download of VyrClient.exe failed. Try again.\n"), std::string::npos) << Err();
  EXPECT_NE(Err().find("log: " + LogPathText() + "\n"), std::string::npos) << Err();
}

TEST_F(CommandLineTest, WrongCommandLineExitsWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"--dir", "only"}, {"--url", "http://127.0.0.1/", "--dir"}, {"--dir", "a", "--url", "b", "--bogus"},
      {"--dir", "a", "--url", "b", "--limit-rate", "fast"}, {"--dir", "a", "--url", "b", "--limit-rate", "2X"},
      {"--dir", "a", "--url", "b", "--limit-rate", "-1M"}, {"--dir", "a", "--url", "b", "--progress=xml"}};
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    SCOPED_TRACE(shown);
    EXPECT_EQ(RunTool(args), 2);
    EXPECT_NE(Err().find("usage: vyr-update"), std::string::npos);
    EXPECT_EQ(Out(), "");
  }
}

// --limit-rate reads curl's notation (1024-based suffixes, either case, a fraction); the
// run says the limit it got, and 0 is none.
TEST_F(CommandLineTest, LimitRateIsReadAsCurlWritesIt) {
  SetFaults(R"([{"path": "/)" + name + R"(/manifest.vyr", "status": 503}])");  // each run ends at once
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"500K", "512000"}, {"1.5M", "1572864"}, {"2m", "2097152"}, {"1G", "1073741824"}, {"250000", "250000"}, {"0", ""}};
  for (const auto& [rate, bytes] : cases) {
    SCOPED_TRACE(rate);
    ClearLog();
    std::vector<std::string> args = Args();
    args.insert(args.end(), {"--limit-rate", rate});
    EXPECT_EQ(RunTool(args), 1) << Err();
    const std::vector<std::string> log = LogLines();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "update started");
    if (bytes.empty()) {
      EXPECT_EQ(log[1].find("limited"), std::string::npos) << log[1];
    } else {
      EXPECT_EQ(log[1], "downloads limited to " + bytes + " bytes a second");
    }
  }
}

TEST_F(CommandLineTest, HelpAndVersionGoToStandardOutputWithZero) {
  for (const auto& [arg, start] : std::vector<std::pair<std::string, std::string>>{
           {"--help", "usage: vyr-update --dir INSTALL_DIR --url ADDRESS [options]\n"},
           {"--version", "vyr-update 1."}}) {
    SCOPED_TRACE(arg);
    EXPECT_EQ(RunTool({arg}), 0);
    EXPECT_EQ(Out().rfind(start, 0), 0u) << Out();
    EXPECT_EQ(Err(), "");
  }
  EXPECT_NE(Out().find("\n"), std::string::npos);
}

// One JSON object a line, as a launch script reads it: the phases in order, the bytes
// never going back and reaching the total, the file named; --quiet then prints nothing.
TEST_F(CommandLineTest, JsonProgressForScriptsAndQuietRuns) {
  std::vector<patch::FileEntry> files;
  for (int i = 0; i < 3; ++i) files.push_back(Serve("pack/p" + std::to_string(i) + ".vpak", Pattern(700000, 40 + i)));
  PublishPatch(2, files);
  // Limited well below loopback speed, so the download lasts long enough for several lines.
  std::vector<std::string> args = Args();
  for (const char* extra : {"--progress=json", "--limit-rate", "3M", "--jobs", "3"}) args.push_back(extra);
  ASSERT_EQ(RunTool(args), 0) << Err();
  const std::regex shape(
      R"re(\{"phase":"([a-z-]+)","bytes":([0-9]+),"total":([0-9]+),"rate":([0-9]+),"file":"([^"\\]*)"\})re");
  std::istringstream lines(Out());
  std::string line;
  std::vector<std::string> phases;
  std::uint64_t lastBytes = 0, total = 0, downloadingLines = 0;
  std::set<std::string> namedFiles;
  while (std::getline(lines, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
    // Each phase counts its own work: the bytes start again with a new phase.
    if (phases.empty() || phases.back() != m[1]) {
      phases.push_back(m[1]);
      lastBytes = 0;
    }
    const std::uint64_t bytes = std::stoull(m[2]);
    EXPECT_GE(bytes, lastBytes) << line;
    lastBytes = bytes;
    total = std::stoull(m[3]);
    if (m[1] == "downloading") {
      ++downloadingLines;
      if (m[5] != "") namedFiles.insert(m[5]);  // none yet in the stage's first line
    }
  }
  // Short phases (checking an empty folder, installing three files) may pass between two
  // looks at the engine; the others show, in their order.
  for (const char* brief : {"checking", "installing"}) {
    phases.erase(std::remove(phases.begin(), phases.end(), brief), phases.end());
  }
  EXPECT_EQ((std::vector<std::string>{"connecting", "downloading", "ready"}), phases) << Out();
  std::uint64_t publishedBytes = 0;
  for (const patch::FileEntry& f : published) publishedBytes += f.size;
  EXPECT_EQ(total, publishedBytes);
  EXPECT_EQ(lastBytes, total);
  EXPECT_GE(downloadingLines, 3u) << Out();
  std::set<std::string> publishedPaths;
  for (const patch::FileEntry& f : published) publishedPaths.insert(f.path);
  EXPECT_FALSE(namedFiles.empty());
  for (const std::string& file : namedFiles) EXPECT_EQ(publishedPaths.count(file), 1u) << file;
  for (const patch::FileEntry& f : files) EXPECT_EQ(ReadFile(Installed(f.path)).size(), f.size);
  EXPECT_EQ(ReadFile(Installed("pack/p2.vpak")), Pattern(700000, 42));

  // A failed run also says why in its last object.
  SetFaults(R"([{"path": "/)" + name + R"(/manifest.vyr", "status": 503}])");
  args.resize(4);
  args.push_back("--progress=json");
  EXPECT_EQ(RunTool(args), 1);
  const std::string out = Out();
  const std::string last = out.substr(out.rfind('{'));
  EXPECT_EQ(last.rfind(R"({"phase":"failed",)", 0), 0u) << out;
  EXPECT_NE(last.find(R"("error":")"), std::string::npos) << out;

  SetFaults("[]");
  PublishPatch(3, {Serve("pack/p0.vpak", Pattern(1000, 49))});
  args.resize(4);
  args.push_back("--quiet");
  ASSERT_EQ(RunTool(args), 0) << Err();
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(Err(), "");
  EXPECT_EQ(ReadFile(Installed("pack/p0.vpak")), Pattern(1000, 49));
}

TEST_F(CommandLineTest, CtrlCCancelsTheRunAndExitsWith130) {
#ifdef _WIN32
  GTEST_SKIP() << "no way to send a console Ctrl-C to a program under Wine from here";
#endif
  patch::FileEntry slow = Serve("pack/slow.vpak", Pattern(6u << 20, 32));
  PublishPatch(1, {slow});
  SetFaults(R"([{"path": "/)" + name + "/files/" + patch::ToHex(slow.sha256.data(), 32) + R"(", "rate": 1000000}])");
  fs::path part(patcher::PartPath(U16(install), slow));
  ChildProcess tool;
  ASSERT_TRUE(tool.Start(Program(), {"--dir", install.string(), "--url", patcher::ToUtf8(siteUrl)}));
  for (int i = 0; i < 1000 && !(fs::exists(part) && fs::file_size(part) > 0); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(part));
  ASSERT_TRUE(tool.Interrupt());
  EXPECT_EQ(tool.Wait(20), 130);
  EXPECT_FALSE(fs::exists(Installed("pack/slow.vpak")));
  EXPECT_FALSE(fs::exists(install / "data" / "patcher_state.txt"));
  for (const std::string& line : LogLines()) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
  EXPECT_TRUE(LogHas("cancelled: downloading"));
}

// A launch script pauses and resumes a download with signals; the JSON lines say so and
// the file goes on from where it stopped.
TEST_F(CommandLineTest, SignalsPauseAndResumeTheDownload) {
#ifdef _WIN32
  GTEST_SKIP() << "signals are POSIX's";
#else
  patch::FileEntry slow = Serve("pack/slow.vpak", Pattern(4u << 20, 33));
  PublishPatch(1, {slow});
  const std::string hex = patch::ToHex(slow.sha256.data(), 32);
  SetFaults(R"([{"path": "/)" + name + "/files/" + hex + R"(", "rate": 2000000}])");
  fs::path part(patcher::PartPath(U16(install), slow));
  ChildProcess tool;
  std::vector<std::string> args = Args();
  args.push_back("--progress=json");
  const fs::path out = install.parent_path() / (name + ".out");
  ASSERT_TRUE(tool.Start(Program(), args, out, install.parent_path() / (name + ".err")));
  const auto waitFor = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  };
  ASSERT_TRUE(waitFor([&] { return fs::exists(part) && fs::file_size(part) > 100000; }));
  ASSERT_TRUE(tool.SendSignal(SIGUSR1));
  ASSERT_TRUE(waitFor([&] { return Out().find(R"({"phase":"paused")") != std::string::npos; })) << Out();
  ASSERT_TRUE(waitFor([&] { return LogHas("downloads paused") && !LogLines().empty() &&
                                   LogLines().back().find(" paused at ") != std::string::npos; }));
  const std::string line = LogLines().back();
  const std::uintmax_t offset = std::stoull(line.substr(line.find(" paused at ") + 11));
  ClearRequests();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(fs::file_size(part), offset) << "bytes moved while paused";
  EXPECT_TRUE(Requests().empty());
  ASSERT_TRUE(tool.SendSignal(SIGUSR2));
  EXPECT_EQ(tool.Wait(60), 0) << Err();
  EXPECT_EQ(ReadFile(Installed("pack/slow.vpak")), Pattern(4u << 20, 33));
  std::vector<std::string> ranges;
  for (const ServedRequest& r : Requests()) {
    if (r.target == "files/" + hex) ranges.push_back(r.range);
  }
  EXPECT_EQ(ranges, std::vector<std::string>{"bytes=" + std::to_string(offset) + "-"});
  EXPECT_NE(Out().find(R"({"phase":"ready")"), std::string::npos) << Out();
#endif
}

// The studio's side and the player's side as they meet: vyr-publish certifies signing keys
// with the build's root key, vyr-update takes them. Rotating to a new key under a higher
// serial revokes the old one for this install: its manifests are refused from then on,
// replayed or newly signed with the leaked key, with the rule named and its own status.
TEST_F(CommandLineTest, KeyRotationRevokesTheOldKeyForGood) {
  const std::string rootKey = EnvText("VYR_TEST_ROOT_PRIVATE_KEY");
  if (rootKey.empty()) GTEST_SKIP() << "built with a release root key";
  const fs::path keys = install.parent_path() / (name + "-keys");
  const fs::path game = install.parent_path() / (name + "-game");
  fs::remove_all(keys);
  fs::remove_all(game);
  auto publish = [&](const std::vector<std::string>& args) {
    ChildProcess tool;
    const fs::path out = install.parent_path() / (name + ".publish");
    EXPECT_TRUE(tool.Start(BuiltProgram("tools/vyr-publish/vyr-publish"), args, out, out));
    EXPECT_EQ(tool.Wait(120), 0) << ReadFile(out);
  };
  // Certifies a key and gives the statement file it made.
  std::set<fs::path> made;
  auto certify = [&](const std::string& key, const std::string& serial) {
    publish({"certify", "--root", rootKey, "--key", (keys / key / "signing_public.blob").string(), "--serial", serial,
             "--expires", "365d", site.string()});
    for (const auto& entry : fs::directory_iterator(site / "statements")) {
      if (made.insert(entry.path()).second) return entry.path().string();
    }
    ADD_FAILURE() << "certify made no statement";
    return std::string();
  };
  auto release = [&](int version, const std::string& key, const std::string& statement) {
    WriteFile(game / "VyrClient.exe", "client");
    WriteFile(game / "pack" / "a.vpak", "pack of patch " + std::to_string(version));
    publish({"publish", "--key", (keys / key / "signing_private.pem").string(), "--version", std::to_string(version),
             "--statement", statement, "--expires", "30d", game.string(), site.string()});
  };
  publish({"keygen", "--signing", (keys / "one").string(), "--signing", (keys / "two").string()});
  const std::string first = certify("one", "1");
  release(1, "one", first);
  ASSERT_EQ(RunTool(Args()), 0) << Err();
  EXPECT_EQ(ReadFile(Installed("pack/a.vpak")), "pack of patch 1");
  const std::string oldManifest = ReadFile(site / "manifest.vyr");

  // The rotation: a new key under serial 2, then a patch signed with it.
  release(2, "two", certify("two", "2"));
  ASSERT_EQ(RunTool(Args()), 0) << Err();
  EXPECT_EQ(ReadFile(Installed("pack/a.vpak")), "pack of patch 2");

  // The old key's manifest replayed, and a new patch signed with the old key.
  ServeBytes("manifest.vyr", oldManifest);
  EXPECT_EQ(RunTool(Args()), 5);
  EXPECT_NE(Err().find("error: The update is signed with a key that VYR has replaced, so nothing was installed.\n"
                       "refused by the signing-key serial rule: signing statement serial 1 is lower than serial 2 "
                       "accepted before: its key was replaced\n"),
            std::string::npos)
      << Err();
  release(3, "one", first);
  EXPECT_EQ(RunTool(Args()), 5) << Err();
  EXPECT_EQ(ReadFile(Installed("pack/a.vpak")), "pack of patch 2");
  EXPECT_EQ(ReadFile(install / "data" / "patcher_state.txt"), "version=2\r\n");
  fs::remove_all(keys);
  fs::remove_all(game);
}

}  // namespace
}  // namespace vyr::test
