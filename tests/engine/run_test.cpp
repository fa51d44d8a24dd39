// The life of an Updater and the manifest stage: what a run trusts and what it refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "engine_fixture.h"
#include "patch/hex.h"
#include "test_env.h"
#include "updater/local_files.h"

namespace vyr::test {
namespace {

using patcher::Phase;
using patcher::FailureKind;

class RunTest : public EngineTest {};

TEST_F(RunTest, NewUpdaterShowsConnectingWithNoFailure) {
  auto updater = MakeUpdater();
  patcher::Snapshot s = updater->CopySnapshot();
  EXPECT_EQ(s.phase, Phase::Connecting);
  EXPECT_EQ(s.failure.kind, FailureKind::None);
  EXPECT_FALSE(updater->running.load());
}

TEST_F(RunTest, EmptyUpdateAddressFailsWithoutAnyRequest) {
  PublishPatch(1, {});
  ClearRequests();
  patcher::Updater updater(U16(install), u"", false);
  patcher::Snapshot s = RunToEnd(updater);
  EXPECT_EQ(s.phase, Phase::Failed);
  EXPECT_EQ(s.failure.kind, FailureKind::NoAddress);
  EXPECT_TRUE(s.failure.subject.empty());
  std::vector<std::string> log = LogLines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "update started");
  EXPECT_EQ(log[1], "ERROR: no update address");
  EXPECT_TRUE(Requests().empty());
}

TEST_F(RunTest, AcceptedManifestPublishesNewsLinksAndVersion) {
  PublishPatch(42, {Serve("pack/a.vpak", "a")},
               "link website https://example.com/vyr\nlink discord https://discord.example/x\n"
               "news 2026-12-01|Patch 42|New maps.\nnews 2026-11-01|Patch 41|Fixes | more\n");
  patcher::Snapshot s = RunOnce();
  EXPECT_EQ(s.phase, Phase::Ready);
  EXPECT_EQ(s.patchVersion, 42u);
  EXPECT_EQ(s.created, u"2026-12-30");
  EXPECT_EQ(s.website, u"https://example.com/vyr");
  EXPECT_EQ(s.discord, u"https://discord.example/x");
  EXPECT_EQ(s.game, u"VyrClient.exe");
  ASSERT_EQ(s.news.size(), 2u);
  EXPECT_EQ(s.news[1].title, u"Patch 41");
  EXPECT_EQ(s.news[1].text, u"Fixes | more");
  const std::string fault = EnvText("VYR_TEST_FAULT_URL");
  EXPECT_TRUE(LogHas("manifest 42 ok, 2 files, from " + fault.substr(7, fault.find('/', 7) - 7))) << "names the host";
  // The query changes with every run, so no cache answers in the server's place.
  std::vector<ServedRequest> requests = Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].target.rfind("manifest.vyr?t=", 0), 0u) << requests[0].target;
}

// The manifest is held in memory whole: exactly 4 MiB is taken, one byte more refused as
// too large (not as a server that cannot be reached).
TEST_F(RunTest, ManifestOfExactlyFourMebibytesPassesAndOneByteMoreFails) {
  patch::FileEntry game = Serve("VyrClient.exe", "client");
  std::string head = "vyr-patch 1\nversion 3\nfile " + patch::ToHex(game.sha256.data(), 32) + " " +
                     std::to_string(game.size) + " VyrClient.exe\n";
  const std::size_t kSignatureLine = 10 + 128 + 1;
  struct Case {
    std::size_t bodySize;
    bool accepted;
  };
  for (Case c : {Case{4194304, true}, Case{4194305, false}}) {
    SCOPED_TRACE(c.bodySize);
    ClearLog();
    std::string padding(c.bodySize - kSignatureLine - head.size() - 2, 'x');
    std::string body = Signed(head + "#" + padding + "\n");
    ASSERT_EQ(body.size(), c.bodySize);
    ServeBytes("manifest.vyr", body);
    patcher::Snapshot s = RunOnce();
    if (c.accepted) {
      EXPECT_EQ(s.phase, Phase::Ready);
    } else {
      EXPECT_EQ(s.phase, Phase::Failed);
      EXPECT_EQ(s.failure.kind, FailureKind::ManifestTooLarge);
      std::vector<std::string> log = LogLines();
      ASSERT_FALSE(log.empty());
      std::string expectedStart = "ERROR: manifest too large at " + patcher::ToUtf8(siteUrl) + "manifest.vyr?t=";
      EXPECT_EQ(log.back().rfind(expectedStart, 0), 0u) << log.back();
      EXPECT_NE(log.back().find(": fetching the manifest: more than 4194304 bytes"), std::string::npos) << log.back();
    }
  }
}

// A server that compresses the manifest whatever was asked: named as that, not as a
// signature that does not match.
TEST_F(RunTest, CompressedManifestIsNamedAsCompressed) {
  PublishPatch(3, {});
  SetFaults(R"([{"path": "/)" + name + R"(/manifest.vyr", "gzip": true}])");
  patcher::Snapshot s = RunOnce();
  EXPECT_EQ(s.phase, Phase::Failed);
  EXPECT_EQ(s.failure.kind, FailureKind::ManifestEncoded);
  ASSERT_FALSE(LogLines().empty());
  const std::string line = LogLines().back();
  EXPECT_EQ(line.rfind("ERROR: compressed manifest at " + patcher::ToUtf8(siteUrl) + "manifest.vyr?t=", 0), 0u) << line;
  EXPECT_FALSE(std::filesystem::exists(Installed("VyrClient.exe")));
}

TEST_F(RunTest, UntrustedOrMalformedManifestsInstallNothing) {
  patch::FileEntry game = Serve("VyrClient.exe", "client");
  std::string fileLine =
      "file " + patch::ToHex(game.sha256.data(), 32) + " " + std::to_string(game.size) + " VyrClient.exe\n";
  std::string good = "vyr-patch 1\nversion 3\n" + fileLine;
  std::string signedGood = Signed(good);
  std::string changed = signedGood;
  changed[changed.find("version 3") + 8] = '4';
  std::string crlf;
  for (char c : signedGood) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  struct Case {
    const char* what;
    std::string body;
    std::string detail;
  };
  const Case cases[] = {
      {"no signature line", good, "checking the signature: manifest signature does not match"},
      {"one byte changed", changed, "checking the signature: manifest signature does not match"},
      {"line ends converted", crlf, "checking the signature: manifest signature does not match"},
      {"signed, other format", Signed("vyr-patch 2\nversion 3\n" + fileLine),
       "reading the manifest: made for another patcher version (line 1)"},
      {"signed, no game", Signed("vyr-patch 1\nversion 3\ngame Other.exe\n" + fileLine),
       "reading the manifest: manifest does not list the game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLog();
    ServeBytes("manifest.vyr", c.body);
    patcher::Snapshot s = RunOnce();
    EXPECT_EQ(s.phase, Phase::Failed);
    EXPECT_EQ(s.failure.kind, FailureKind::NotSigned);
    EXPECT_TRUE(s.failure.subject.empty());
    ASSERT_FALSE(LogLines().empty());
    EXPECT_EQ(LogLines().back(), "ERROR: manifest not trusted: " + c.detail);
    EXPECT_FALSE(std::filesystem::exists(Installed("VyrClient.exe")));
    EXPECT_FALSE(std::filesystem::exists(install / "data" / "patcher_state.txt"));
    EXPECT_FALSE(std::filesystem::exists(install / "data" / "patcher_cache.txt"));
  }
}

TEST_F(RunTest, OlderPatchIsRefusedAndTheSameOneAccepted) {
  WriteFile(install / "data" / "patcher_state.txt", "version=7\r\n");
  PublishPatch(5, {});
  patcher::Snapshot s = RunOnce();
  EXPECT_EQ(s.phase, Phase::Failed);
  EXPECT_EQ(s.failure.kind, FailureKind::OlderVersion);
  EXPECT_EQ(LogLines().back(), "ERROR: older patch offered: comparing the patch numbers: offered 5, installed 7");
  EXPECT_FALSE(std::filesystem::exists(Installed("VyrClient.exe")));
  EXPECT_EQ(ReadFile(install / "data" / "patcher_state.txt"), "version=7\r\n");

  PublishPatch(7, {});
  s = RunOnce();
  EXPECT_EQ(s.phase, Phase::Ready);
  EXPECT_TRUE(std::filesystem::exists(Installed("VyrClient.exe")));
  EXPECT_EQ(ReadFile(install / "data" / "patcher_state.txt"), "version=7\r\n");
  EXPECT_EQ(ReadFile(install / "data" / "patcher_floor.txt"), "version=7\r\n");
}

// The floor of patch 3 holds against patch 2 in every form a person's editor leaves the
// state file in, and through a damaged state file while its copy is readable. With no
// readable copy the run stops before installing anything.
TEST_F(RunTest, TheFloorHoldsWhateverFormTheStateFileHas) {
  struct Case {
    const char* name;
    std::string state;
    const char* copy;  // nullptr: none
    bool known;
  };
  const std::string utf16 = std::string("\xFF\xFE") + std::string("v\0e\0r\0s\0i\0o\0n\0=\0" "3\0\r\0\n\0", 22);
  const Case cases[] = {
      {"as Notepad saves it", "\xEF\xBB\xBFversion=3\r\n", nullptr, true},
      {"UTF-16", utf16, nullptr, true},
      {"padded past 1 MiB", "version=3\r\n" + std::string(1100000, ' '), nullptr, true},
      {"blanks around the equals sign", "version = 3\n", nullptr, true},
      {"damaged, the copy holds it", "vers\0\0\0", "version=3\r\n", true},
      {"edited lower, the copy holds it", "version=1\r\n", "version=3\r\n", true},
      {"damaged without a copy", "vers\0\0\0", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(install);
    WriteFile(install / "data" / "patcher_state.txt", c.state);
    if (c.copy) WriteFile(install / "data" / "patcher_floor.txt", c.copy);
    ClearLog();
    PublishPatch(2, {Serve("pack/a.vpak", Pattern(3000, 61))});
    patcher::Snapshot s = RunOnce();
    EXPECT_EQ(s.phase, Phase::Failed);
    if (c.known) {
      EXPECT_EQ(s.failure.kind, FailureKind::OlderVersion);
      EXPECT_EQ(LogLines().back(), "ERROR: older patch offered: comparing the patch numbers: offered 2, installed 3");
    } else {
      EXPECT_EQ(s.failure.kind, FailureKind::StateUnreadable);
      EXPECT_EQ(s.failure.subject, u"data/patcher_state.txt");
      EXPECT_EQ(LogLines().back().rfind("ERROR: cannot read the installed patch from data/patcher_state.txt: ", 0), 0u)
          << LogLines().back();
    }
    EXPECT_FALSE(std::filesystem::exists(Installed("pack/a.vpak")));
    EXPECT_FALSE(std::filesystem::exists(Installed("VyrClient.exe")));
  }
}

// A second Start while a run is in progress changes nothing; a cancel while the manifest
// downloads is logged as a cancel, not as an unreachable server, and shows no failure; a
// later Start begins a fresh run.
// Without a manifest to go by (the server away, or its manifest refused), the install the
// last finished run left may still be played, but only while every file is as it was;
// its news and links stay on screen either way.
TEST_F(RunTest, WithoutAManifestAWholeInstallStillPlays) {
  const std::string extra = "link website https://example.com/vyr\nnews 2026-12-01|Patch 7|New maps.\n";
  const std::vector<patch::FileEntry> files = {Serve("pack/a.vpak", Pattern(5000, 1)), Serve("maps/b.bin", "b")};
  PublishPatch(7, files, extra);
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  const std::string manifest7 = ReadFile(site / "manifest.vyr");
  const std::string serverAway = R"([{"path": "/)" + name + R"(/manifest.vyr", "status": 503}])";
  const auto expectInstalledShown = [](const patcher::Snapshot& s) {
    EXPECT_EQ(s.patchVersion, 7u);
    EXPECT_EQ(s.game, u"VyrClient.exe");
    EXPECT_EQ(s.website, u"https://example.com/vyr");
    ASSERT_EQ(s.news.size(), 1u);
    EXPECT_EQ(s.news[0].title, u"Patch 7");
  };

  struct Trouble {
    const char* what;
    std::function<void()> make;
    FailureKind kind;
  };
  const std::vector<Trouble> troubles = {
      {"server away", [&] { SetFaults(serverAway); }, FailureKind::Unreachable},
      {"manifest not signed", [&] { ServeBytes("manifest.vyr", "vyr-patch 1\nversion 8\n"); }, FailureKind::NotSigned},
      {"older patch offered", [&] { PublishPatch(6, files); }, FailureKind::OlderVersion},
      // A newer patch whose files never arrive leaves the installed one as it was.
      {"newer patch, files away",
       [&] {
         PublishPatch(8, {Serve("pack/a.vpak", Pattern(5000, 2))});
         SetFaults(R"([{"path": "/)" + name + R"(/files/*", "status": 404}])");
         EXPECT_EQ(RunOnce().failure.kind, FailureKind::DownloadFailed);
         SetFaults(serverAway);
       },
       FailureKind::Unreachable},
  };
  for (const Trouble& t : troubles) {
    SCOPED_TRACE(t.what);
    ClearLog();
    t.make();
    patcher::Snapshot s = RunOnce();
    EXPECT_EQ(s.phase, Phase::Failed);
    EXPECT_EQ(s.failure.kind, t.kind);
    EXPECT_TRUE(s.offlinePlay);
    expectInstalledShown(s);
    EXPECT_TRUE(LogHas("patch 7 is installed whole and can be played as it is"));
    SetFaults("[]");
    ServeBytes("manifest.vyr", manifest7);
  }

  // What was installed has changed since: only RETRY.
  struct Damage {
    const char* what;
    std::function<void()> make;
    std::string why;
  };
  const std::vector<Damage> damages = {
      {"a file deleted", [&] { std::filesystem::remove(Installed("maps/b.bin")); }, "maps/b.bin is missing"},
      {"a file rewritten", [&] { WriteFile(Installed("pack/a.vpak"), Pattern(5000, 3)); },
       "pack/a.vpak changed since it was installed"},
      {"the game program deleted", [&] { std::filesystem::remove(Installed("VyrClient.exe")); },
       "VyrClient.exe is missing"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    ASSERT_EQ(RunOnce().phase, Phase::Ready);  // puts the install right again
    ClearLog();
    d.make();
    SetFaults(serverAway);
    patcher::Snapshot s = RunOnce();
    EXPECT_EQ(s.phase, Phase::Failed);
    EXPECT_FALSE(s.offlinePlay);
    expectInstalledShown(s);
    EXPECT_TRUE(LogHas("patch 7 cannot be played as it is: " + d.why));
    SetFaults("[]");
  }

  // An install stopped half-way leaves a mix of two patches: nothing to play, nothing shown.
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  PublishPatch(9, {Serve("pack/a.vpak", Pattern(5000, 4)), Serve("maps/b.bin", "b9")}, extra);
  patcher::UpdaterOptions options;
  options.beforeMove = [&](const std::u16string& target) {
    if (target.find(u"b.bin") != std::u16string::npos) std::filesystem::remove(Installed("maps/b.bin"));
    if (target.find(u"b.bin") != std::u16string::npos) std::filesystem::create_directories(Installed("maps/b.bin/x"));
  };
  auto halfway = MakeUpdater(false, options);
  EXPECT_EQ(RunToEnd(*halfway).phase, Phase::Failed);
  SetFaults(serverAway);
  patcher::Snapshot s = RunOnce();
  EXPECT_EQ(s.phase, Phase::Failed);
  EXPECT_FALSE(s.offlinePlay);
  EXPECT_EQ(s.patchVersion, 0u);
  EXPECT_TRUE(s.news.empty());
}

TEST_F(RunTest, StartDuringARunIsIgnoredAndCancelStopsTheManifestRequest) {
  PublishPatch(1, {});
  SetFaults(R"([{"path": "/)" + name + R"(/manifest.vyr", "times": 1, "stall_headers": 2}])");
  auto updater = MakeUpdater();
  updater->Start(false);
  updater->Start(true);
  EXPECT_FALSE(updater->CopySnapshot().repair);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  updater->RequestCancel();
  while (updater->running.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  patcher::Snapshot s = updater->CopySnapshot();
  EXPECT_EQ(s.phase, Phase::Connecting);
  EXPECT_EQ(s.failure.kind, FailureKind::None);
  EXPECT_FALSE(s.repair);

  s = RunToEnd(*updater, true);
  EXPECT_TRUE(s.repair);
  EXPECT_EQ(s.phase, Phase::Ready);
  std::vector<std::string> log = LogLines();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "update started");
  EXPECT_EQ(log[1], "cancelled: fetching the manifest");
  EXPECT_EQ(log[2], "repair started");
}

// A new run starts from Connecting with no progress but keeps what the last run left
// until it has something new: the failure, the counts and the manifest's fields.
TEST_F(RunTest, NextStartKeepsTheLastFailureUntilTheRunReplacesIt) {
  PublishPatch(9, {Serve("pack/a.vpak", Pattern(5000, 1))});
  SetFaults(R"([{"path": "/)" + name + R"(/files/*", "status": 404}])");
  auto updater = MakeUpdater();
  patcher::Snapshot failed = RunToEnd(*updater);
  ASSERT_EQ(failed.phase, Phase::Failed);
  EXPECT_EQ(failed.failure.kind, FailureKind::DownloadFailed);
  // Fail leaves the byte counts as the download stage had them.
  EXPECT_EQ(failed.totalBytes, published[0].size + published[1].size);
  EXPECT_EQ(failed.fileCount, 2);

  SetFaults(R"([{"path": "/)" + name + R"(/manifest.vyr", "stall_headers": 1}])");
  updater->Start(false);
  patcher::Snapshot s = updater->CopySnapshot();
  EXPECT_EQ(s.phase, Phase::Connecting);
  EXPECT_EQ(s.doneBytes, 0u);
  EXPECT_EQ(s.totalBytes, 0u);
  EXPECT_TRUE(s.file.empty());
  EXPECT_EQ(s.failure.kind, FailureKind::DownloadFailed);
  EXPECT_EQ(s.failure.subject, failed.failure.subject);
  EXPECT_EQ(s.fileCount, 2);
  EXPECT_EQ(s.patchVersion, 9u);
  updater->RequestCancel();
}

// The destructor waits for a worker that is still busy, so that it never touches a
// destroyed Updater.
TEST_F(RunTest, DestroyingABusyUpdaterEndsItsRun) {
  PublishPatch(1, {});
  SetFaults(R"([{"path": "/)" + name + R"(/manifest.vyr", "stall_headers": 2}])");
  {
    auto updater = MakeUpdater();
    updater->Start(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(LogLines().empty());
  EXPECT_EQ(LogLines().back(), "cancelled: fetching the manifest");
}

}  // namespace
}  // namespace vyr::test
