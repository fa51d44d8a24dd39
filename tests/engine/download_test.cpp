// Downloads under faults: resume, restarts, retries with their pauses, damaged bodies,
// the free-space check and the sweep of stale partial files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "engine_fixture.h"
#include "patch/hex.h"
#include "test_env.h"
#include "platform/file_ops.h"
#include "updater/local_files.h"
#include "platform/patch_log.h"

namespace vyr::test {
namespace {

using patcher::Phase;
using patcher::FailureKind;

namespace fs = std::filesystem;

class DownloadTest : public EngineTest {
 protected:
  std::string FilesRule(const std::string& rule) {
    return R"([{"path": "/)" + name + R"(/files/*", )" + rule + "}]";
  }

  std::string EntryRule(const patch::FileEntry& entry, const std::string& rule) { return EntryRules(entry, {rule}); }

  // Rules for one file, the first that still applies wins.
  std::string EntryRules(const patch::FileEntry& entry, const std::vector<std::string>& rules) {
    std::string json;
    for (const std::string& rule : rules) {
      json += (json.empty() ? "[" : ", ") + std::string(R"({"path": "/)") + name + "/files/" +
              patch::ToHex(entry.sha256.data(), 32) + R"(", )" + rule + "}";
    }
    return json + "]";
  }

  std::vector<ServedRequest> FileRequests() {
    std::vector<ServedRequest> out;
    for (const ServedRequest& r : Requests()) {
      if (r.target.rfind("files/", 0) == 0) out.push_back(r);
    }
    return out;
  }

  // Lines of the log that begin with prefix.
  std::vector<std::string> LogStarting(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : LogLines()) {
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
  }

  // Publishes patch 1: the client and pack/a.vpak with this content; the pack's entry.
  patch::FileEntry PublishPack(const std::string& content) {
    patch::FileEntry entry = Serve("pack/a.vpak", content);
    PublishPatch(1, {Serve("VyrClient.exe", "client"), entry});
    return entry;
  }

  // One run, and how long it took.
  patcher::Snapshot TimedRunOnce(double& seconds) {
    auto started = std::chrono::steady_clock::now();
    patcher::Snapshot s = RunOnce();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return s;
  }

  std::filesystem::path PartOf(const patch::FileEntry& entry) {
    return std::filesystem::path(patcher::PartPath(U16(install), entry));
  }
};

TEST_F(DownloadTest, DropAtTenMegabytesResumesFromThereAndProgressNeverGoesBack) {
  std::string content = Pattern(24u << 20, 11);
  patch::FileEntry entry = Serve("pack/big.vpak", content);
  PublishPatch(1, {entry});
  SetFaults(EntryRule(entry, R"("times": 1, "drop_after": 10485760)"));
  ClearRequests();
  auto updater = MakeUpdater();
  std::uint64_t last = 0;
  bool wentBack = false;
  patcher::Snapshot s = RunToEnd(*updater, false, [&](const patcher::Snapshot& now) {
    if (now.phase != Phase::Downloading) return;
    if (now.doneBytes < last) wentBack = true;
    last = now.doneBytes;
  });
  ASSERT_EQ(s.phase, Phase::Ready);
  EXPECT_FALSE(wentBack);
  EXPECT_EQ(ReadFile(Installed("pack/big.vpak")), content);
  std::vector<ServedRequest> requests = FileRequests();
  // The client first, then the pack twice: whole, and from where the drop left it.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].range, "-");
  EXPECT_EQ(requests[2].range, "bytes=10485760-");
  EXPECT_EQ(LogStarting("download pack/big.vpak (attempt 1): ").size(), 1u);
  EXPECT_FALSE(fs::exists(PartOf(entry)));
}

TEST_F(DownloadTest, RangedRequestAnsweredWithTheWholeFileStartsOver) {
  std::string content = Pattern(300000, 12);
  patch::FileEntry entry = Serve("pack/a.vpak", content);
  PublishPatch(1, {entry});
  WriteFile(PartOf(entry), content.substr(0, 1000));
  SetFaults(EntryRule(entry, R"("times": 1, "ignore_range": true)"));
  ClearRequests();
  patcher::Snapshot s = RunOnce();
  ASSERT_EQ(s.phase, Phase::Ready);
  EXPECT_EQ(ReadFile(Installed("pack/a.vpak")), content);
  EXPECT_TRUE(LogHas("server cannot resume pack/a.vpak, starting over"));
  std::vector<ServedRequest> requests;
  for (const ServedRequest& r : FileRequests()) {
    if (r.target == "files/" + patch::ToHex(entry.sha256.data(), 32)) requests.push_back(r);
  }
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].range, "bytes=1000-");
  EXPECT_EQ(requests[1].range, "-");
}

TEST_F(DownloadTest, NotFoundFailsAtOnceWithTheDownloadText) {
  PublishPatch(1, {});
  SetFaults(FilesRule(R"("status": 404)"));
  double seconds = 0;
  patcher::Snapshot s = TimedRunOnce(seconds);
  EXPECT_EQ(s.phase, Phase::Failed);
  EXPECT_EQ(s.failure.kind, FailureKind::DownloadFailed);
  EXPECT_EQ(s.failure.subject, u"VyrClient.exe");
  std::vector<std::string> attempts = LogStarting("download ");
  ASSERT_EQ(attempts.size(), 1u);
  EXPECT_EQ(attempts[0], "download VyrClient.exe (attempt 1): HTTP 404");
  EXPECT_EQ(LogLines().back().rfind("ERROR: cannot download VyrClient.exe: fetching files/", 0), 0u) << LogLines().back();
  EXPECT_EQ(LogLines().back().substr(LogLines().back().size() - 24), ": last attempt: HTTP 404") << LogLines().back();
  EXPECT_EQ(FileRequests().size(), 1u);
  EXPECT_LT(seconds, 0.9) << "no pause after a 404";
}

// Four attempts with growing pauses; the last one decides how the failure is named: a
// file that came whole but wrong arrived damaged, it did not fail to download.
TEST_F(DownloadTest, FourFailedAttemptsWithGrowingPausesThenTheLastOnesCause) {
  PublishPatch(1, {});
  const std::string files = R"({"path": "/)" + name + R"(/files/*", )";
  SetFaults("[" + files + R"("times": 3, "status": 500}, )" + files + R"("corrupt": true}])");
  double seconds = 0;
  patcher::Snapshot s = TimedRunOnce(seconds);
  EXPECT_EQ(s.phase, Phase::Failed);
  EXPECT_EQ(s.failure.kind, FailureKind::Damaged);
  EXPECT_EQ(s.failure.subject, u"VyrClient.exe");
  std::vector<std::string> attempts = LogStarting("download ");
  ASSERT_EQ(attempts.size(), 3u);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(attempts[static_cast<std::size_t>(k - 1)],
              "download VyrClient.exe (attempt " + std::to_string(k) + "): HTTP 500");
  }
  EXPECT_TRUE(LogHas("damaged download of VyrClient.exe, fetching it again"));
  const std::string line = LogLines().back();
  EXPECT_EQ(line.rfind("ERROR: damaged download of VyrClient.exe: fetching files/", 0), 0u) << line;
  EXPECT_EQ(line.substr(line.size() - 28), ": last attempt: wrong digest") << line;
  EXPECT_EQ(FileRequests().size(), 4u);
  EXPECT_GE(seconds, 6.0) << "pauses of 1, 2 and 3 s between the attempts";
}

// While transfers break off, the snapshot says which attempt follows, with no stale rate;
// a server that never gets an answer through is reported as out of reach, not as the
// fault of whichever file happened to be last.
TEST_F(DownloadTest, RetriesAreShownAndALostServerIsNotBlamedOnAFile) {
  patch::FileEntry recovering = Serve("pack/a.vpak", Pattern(1u << 20, 5));
  patch::FileEntry lost = Serve("pack/b.vpak", Pattern(1u << 20, 6));
  PublishPatch(1, {Serve("VyrClient.exe", "client"), recovering, lost});
  const std::string hexA = patch::ToHex(recovering.sha256.data(), 32);
  const std::string hexB = patch::ToHex(lost.sha256.data(), 32);
  SetFaults(R"([{"path": "/)" + name + "/files/" + hexA + R"(", "times": 2, "drop_after": 100000},)" +
            R"({"path": "/)" + name + "/files/" + hexB + R"(", "drop_after": 0}])");
  std::set<int> attemptsShown;
  bool staleRate = false, otherCount = false;
  // One connection: with two, the recovering file's first bytes may clear the retry line
  // the other file showed a moment before, and a watcher can miss that attempt.
  patcher::UpdaterOptions options;
  options.downloadJobs = 1;
  patcher::Snapshot s = RunToEnd(*MakeUpdater(false, options), false, [&](const patcher::Snapshot& now) {
    if (now.retryAttempt == 0) return;
    attemptsShown.insert(now.retryAttempt);
    staleRate = staleRate || now.bytesPerSecond != 0;
    otherCount = otherCount || now.retryCount != 4;
  });
  EXPECT_EQ(attemptsShown, (std::set<int>{2, 3, 4}));
  EXPECT_FALSE(staleRate) << "a rate was shown beside the retry";
  EXPECT_FALSE(otherCount);
  EXPECT_EQ(s.phase, Phase::Failed);
  EXPECT_EQ(s.failure.kind, FailureKind::Unreachable);
  EXPECT_EQ(s.failure.subject, siteUrl);
  EXPECT_EQ(s.retryAttempt, 0);
  EXPECT_EQ(LogStarting("download pack/b.vpak (attempt ").size(), 4u);
  EXPECT_EQ(LogLines().back().rfind("ERROR: cannot reach the update server", 0), 0u) << LogLines().back();
  EXPECT_NE(LogLines().back().find("fetching pack/b.vpak"), std::string::npos) << LogLines().back();
  // The file that came through on its third attempt is complete beside its partial name.
  EXPECT_EQ(fs::file_size(PartOf(recovering)), recovering.size);
}

// A body longer than the file, or with other bytes, never reaches its target.
TEST_F(DownloadTest, OverlongOrDamagedBodyIsFetchedAgain) {
  struct Case {
    const char* rule;
    const char* logged;
  };
  const Case cases[] = {
      {R"("times": 1, "extra": 100000)", "download pack/a.vpak (attempt 1): stopped"},
      {R"("times": 1, "corrupt": true)", "damaged download of pack/a.vpak, fetching it again"},
  };
  std::string content = Pattern(600000, 14);
  patch::FileEntry entry = PublishPack(content);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    fs::remove_all(install);
    fs::create_directories(install);
    SetFaults(EntryRule(entry, c.rule));
    patcher::Snapshot s = RunOnce();
    ASSERT_EQ(s.phase, Phase::Ready);
    EXPECT_EQ(ReadFile(Installed("pack/a.vpak")), content);
    EXPECT_TRUE(LogHas(c.logged));
  }
}

TEST_F(DownloadTest, PartialFileOfTheFullSizeIsOnlyVerified) {
  std::string content = Pattern(300000, 15);
  patch::FileEntry entry = Serve("pack/a.vpak", content);
  PublishPatch(1, {entry});
  WriteFile(PartOf(entry), content);
  ClearRequests();
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  for (const ServedRequest& r : FileRequests()) {
    EXPECT_NE(r.target, "files/" + patch::ToHex(entry.sha256.data(), 32)) << "verified part fetched again";
  }
  // The same name with other bytes of that size is thrown away and fetched from byte 0.
  fs::remove(Installed("pack/a.vpak"));
  WriteFile(PartOf(entry), Pattern(300000, 16));
  ClearLog();
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  EXPECT_EQ(ReadFile(Installed("pack/a.vpak")), content);
  EXPECT_TRUE(LogHas("damaged download of pack/a.vpak, fetching it again"));
}

// A partial file that cannot be resumed (larger than the file, or refused by the server
// with 416) is thrown away and fetched from byte 0, and its bytes stop counting as done:
// the progress never claims more than the total.
TEST_F(DownloadTest, PartialFileThatCannotBeResumedStartsOverWithinTheTotal) {
  struct Case {
    const char* what;
    std::size_t partialSize;
    const char* rule;
    std::vector<std::string> ranges;  // of the requests for the pack, in order
  };
  const Case cases[] = {
      {"oversized partial file", 400000, R"("rate": 1000000)", {"-"}},
      {"416 to the ranged request", 200000, R"("times": 1, "status": 416)", {"bytes=200000-", "-"}},
  };
  std::string content = Pattern(300000, 19);
  patch::FileEntry entry = PublishPack(content);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(install);
    WriteFile(PartOf(entry), Pattern(c.partialSize, 20));
    // After the first rule the pack arrives slowly enough for the watch to see its progress.
    SetFaults(EntryRules(entry, {c.rule, R"("rate": 1000000)"}));
    ClearRequests();
    auto updater = MakeUpdater();
    std::uint64_t highest = 0;
    patcher::Snapshot s = RunToEnd(*updater, false, [&](const patcher::Snapshot& now) {
      if (now.phase == Phase::Downloading && now.doneBytes > highest) highest = now.doneBytes;
    });
    ASSERT_EQ(s.phase, Phase::Ready);
    EXPECT_LE(highest, s.totalBytes);
    EXPECT_EQ(ReadFile(Installed("pack/a.vpak")), content);
    std::vector<std::string> ranges;
    for (const ServedRequest& r : FileRequests()) {
      if (r.target == "files/" + patch::ToHex(entry.sha256.data(), 32)) ranges.push_back(r.range);
    }
    EXPECT_EQ(ranges, c.ranges);
  }
}

// The bytes a partial file already holds are hashed before the transfer goes on: a
// partial file whose first bytes are wrong is caught although the rest arrives intact.
TEST_F(DownloadTest, ResumedPartialFileWithWrongOldBytesIsCaught) {
  std::string content = Pattern(500000, 22);
  patch::FileEntry entry = PublishPack(content);
  std::string held = content.substr(0, 200000);
  held[1234] = static_cast<char>(held[1234] ^ 0x55);
  WriteFile(PartOf(entry), held);
  ClearRequests();
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  EXPECT_EQ(ReadFile(Installed("pack/a.vpak")), content);
  EXPECT_TRUE(LogHas("damaged download of pack/a.vpak, fetching it again"));
  std::vector<std::string> ranges;
  for (const ServedRequest& r : FileRequests()) {
    if (r.target == "files/" + patch::ToHex(entry.sha256.data(), 32)) ranges.push_back(r.range);
  }
  EXPECT_EQ(ranges, (std::vector<std::string>{"bytes=200000-", "-"}));
}

// A correctly labelled 206 that covers only part of the rest (a server or proxy that
// caps its answers) keeps the bytes that came and asks again from where they end,
// without a pause and without using up an attempt: a server that caps every answer
// still delivers the file. Only a wrong digest at full size starts over.
TEST_F(DownloadTest, CappedAnswersKeepTheirBytesAndAskForTheRest) {
  struct Case {
    const char* what;
    std::size_t partialSize;
    std::vector<std::string> rules;
    std::vector<std::string> ranges;  // of the requests for the pack, in order
    bool damaged;
  };
  const std::string capped = R"("status": 206, "cap": 100000)";
  const Case cases[] = {
      {"a proxy caps the resumed answer", 100000, {R"("cap": 150000)"},
       {"bytes=100000-", "bytes=250000-", "bytes=400000-"}, false},
      {"every answer capped, more answers than attempts", 0, {capped},
       {"-", "bytes=100000-", "bytes=200000-", "bytes=300000-", "bytes=400000-"}, false},
      {"a capped piece was damaged", 0, {R"("times": 1, "corrupt": true, )" + capped, capped},
       {"-", "bytes=100000-", "bytes=200000-", "bytes=300000-", "bytes=400000-",
        "-", "bytes=100000-", "bytes=200000-", "bytes=300000-", "bytes=400000-"}, true},
  };
  const std::string content = Pattern(500000, 24);
  patch::FileEntry entry = PublishPack(content);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(install);
    if (c.partialSize) WriteFile(PartOf(entry), content.substr(0, c.partialSize));
    SetFaults(EntryRules(entry, c.rules));
    ClearRequests();
    ClearLog();
    auto updater = MakeUpdater();
    std::uint64_t last = 0;
    bool wentBack = false;
    patcher::Snapshot s = RunToEnd(*updater, false, [&](const patcher::Snapshot& now) {
      if (now.phase != Phase::Downloading) return;
      if (now.doneBytes < last && !c.damaged) wentBack = true;
      last = now.doneBytes;
    });
    ASSERT_EQ(s.phase, Phase::Ready);
    EXPECT_FALSE(wentBack);
    EXPECT_EQ(ReadFile(Installed("pack/a.vpak")), content);
    std::vector<std::string> ranges;
    for (const ServedRequest& r : FileRequests()) {
      if (r.target == "files/" + patch::ToHex(entry.sha256.data(), 32)) ranges.push_back(r.range);
    }
    EXPECT_EQ(ranges, c.ranges);
    EXPECT_EQ(LogHas("damaged download of pack/a.vpak, fetching it again"), c.damaged);
    EXPECT_TRUE(LogStarting("download pack/a.vpak (attempt").empty());
    EXPECT_EQ(LogStarting("server sent part of pack/a.vpak").size(), 1u) << "said once per file";
  }
}

// A 206 that starts elsewhere than asked would splice the wrong bytes onto the partial
// file: it is refused, the partial file discarded and the file fetched from byte 0.
TEST_F(DownloadTest, PartialAnswerFromTheWrongOffsetDiscardsThePartialFile) {
  std::string content = Pattern(300000, 23);
  patch::FileEntry entry = PublishPack(content);
  WriteFile(PartOf(entry), content.substr(0, 1000));
  SetFaults(EntryRule(entry, R"("times": 1, "range_from": 0)"));
  ClearRequests();
  auto updater = MakeUpdater();
  std::uint64_t highest = 0;
  patcher::Snapshot s = RunToEnd(*updater, false, [&](const patcher::Snapshot& now) {
    if (now.phase == Phase::Downloading && now.doneBytes > highest) highest = now.doneBytes;
  });
  ASSERT_EQ(s.phase, Phase::Ready);
  EXPECT_LE(highest, s.totalBytes);
  EXPECT_EQ(ReadFile(Installed("pack/a.vpak")), content);
  EXPECT_TRUE(LogHas("download pack/a.vpak (attempt 1): the server sent another range than the one asked for"));
  std::vector<std::string> ranges;
  for (const ServedRequest& r : FileRequests()) {
    if (r.target == "files/" + patch::ToHex(entry.sha256.data(), 32)) ranges.push_back(r.range);
  }
  EXPECT_EQ(ranges, (std::vector<std::string>{"bytes=1000-", "-"}));
}

#ifndef _WIN32
// Each cause of a failed write is named as what it is, with the game file (not its partial
// file), the step and the system's error: a read-only file system, no file handle left.
// Once the cause is gone the next run finishes. (A full disk has a test of its own below,
// the volume filling up while the file arrives; what is in the way is the hardening
// tests'.)
TEST_F(DownloadTest, EachCauseOfAFailedWriteIsNamed) {
  struct Case {
    const char* what;
    std::function<bool()> make;  // false: the cause cannot be made here
    std::function<void()> undo;
    FailureKind kind;
    const char* step;
    int code;  // the errno in the log line
    const char* subject = "pack/a.vpak";
    bool logged = true;  // false: the failure itself leaves no handle for the log
    std::function<void(const std::u16string&)> beforeMove = {};
  };
  const std::string content = Pattern(200000, 81);
  const fs::path small = EnvPath("VYR_TEST_SMALL_VOLUME");
  rlimit handles{};
  getrlimit(RLIMIT_NOFILE, &handles);
  const std::vector<Case> cases = {
      {"a read-only file system",
       [&] {
         if (small.empty()) return false;
         fs::remove_all(small / "pack");
         fs::create_directories(small / "pack");
         fs::create_directory_symlink(small / "pack", Installed("pack"));
         return mount(nullptr, small.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
       },
       [&] {
         mount(nullptr, small.c_str(), nullptr, MS_REMOUNT, nullptr);
         fs::remove(Installed("pack"));
         fs::remove_all(small / "pack");
       },
       FailureKind::ReadOnly, "opening the partial file", 30},
      // The first move takes the last file handle away (the limit is lowered to the
      // lowest free number); the folder's flush after the moves then cannot open it.
      {"no file handle left", [] { return true; }, [&] { setrlimit(RLIMIT_NOFILE, &handles); },
       FailureKind::TooManyOpenFiles, "flushing its folder to disk", 24, "VyrClient.exe", false,
       [&](const std::u16string&) {
         int lowest = dup(0);
         close(lowest);
         rlimit none = handles;
         none.rlim_cur = static_cast<rlim_t>(lowest);
         setrlimit(RLIMIT_NOFILE, &none);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(install);
    fs::create_directories(install);
    ClearLog();
    PublishPack(content);
    if (!c.make()) {
      c.undo();
      std::printf("not provoked here: %s\n", c.what);
      continue;
    }
    patcher::UpdaterOptions options;
    options.beforeMove = c.beforeMove;
    auto updater = MakeUpdater(false, options);
    patcher::Snapshot s = RunToEnd(*updater);
    c.undo();
    EXPECT_EQ(s.phase, Phase::Failed);
    EXPECT_EQ(s.failure.kind, c.kind);
    EXPECT_EQ(s.failure.subject, U16(std::string(c.subject)));
    const std::string line = patcher::ToUtf8(s.failure.LogLine());
    EXPECT_NE(line.find(" " + std::string(c.subject) + ": " + c.step + " "), std::string::npos) << line;
    EXPECT_NE(line.find(" failed (" + std::to_string(c.code) + ", "), std::string::npos) << line;
    if (c.logged) {
      ASSERT_FALSE(LogLines().empty());
      EXPECT_EQ(LogLines().back(), line);
    }
    EXPECT_EQ(RunOnce().phase, Phase::Ready);
    EXPECT_EQ(ReadFile(Installed("pack/a.vpak")), content);
  }
}
#endif

#ifndef _WIN32
// Writes beyond a size limit fail: the run ends at once with the cannot-write failure for
// the game file (not its partial file), and the log keeps the step and the system's reason.
TEST_F(DownloadTest, WriteErrorEndsTheRunWithTheSystemsError) {
  patch::FileEntry entry = PublishPack(Pattern(3u << 20, 24));
  ClearRequests();
  patcher::Snapshot s;
  {
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    limit.rlim_cur = 1u << 20;
    setrlimit(RLIMIT_FSIZE, &limit);
    s = RunOnce();
    setrlimit(RLIMIT_FSIZE, &old);
  }
  EXPECT_EQ(s.phase, Phase::Failed);
  EXPECT_EQ(s.failure.kind, FailureKind::CannotWrite);
  EXPECT_EQ(s.failure.subject, u"pack/a.vpak");
  EXPECT_EQ(LogLines().back(), "ERROR: cannot write pack/a.vpak: writing the partial file " + PartOf(entry).string() +
                                   ": write failed (27, File too large)");
  EXPECT_TRUE(LogStarting("download pack/a.vpak (attempt").empty()) << "a write error is not retried";
  std::size_t packRequests = 0;
  for (const ServedRequest& r : FileRequests()) packRequests += r.target == "files/" + patch::ToHex(entry.sha256.data(), 32);
  EXPECT_EQ(packRequests, 1u);
}

// The volume that "pack" lives on fills up while a pack is coming in: the run ends at once
// as a full disk, the game file named and the system's error in the log, retries nothing,
// and neither installs the pack nor records the patch.
TEST_F(DownloadTest, FullDiskInMidDownloadEndsTheRunWithTheSystemsError) {
  const fs::path volume = EnvPath("VYR_TEST_SMALL_VOLUME");
  if (volume.empty()) GTEST_SKIP() << "no small volume (mounting needs root)";
  fs::remove_all(volume / "pack");
  fs::create_directories(volume / "pack");
  fs::create_directories(install);
  fs::create_directory_symlink(volume / "pack", Installed("pack"));
  // Passes the free-space check (8 MiB and the margin fit), then arrives slowly enough to
  // fill the volume behind it.
  patch::FileEntry entry = PublishPack(Pattern(8u << 20, 27));
  SetFaults(EntryRule(entry, R"("rate": 2000000)"));
  const fs::path part = PartOf(entry);
  const fs::path filler = volume / "filler";
  bool filled = false;
  auto fill = [&](const patcher::Snapshot& s) {
    std::error_code error;
    if (filled || s.phase != Phase::Downloading || fs::file_size(part, error) == 0 || error) return;
    filled = true;
    int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(1u << 16, 'f');
    for (std::size_t n = block.size(); n > 0;) {
      if (write(fd, block.data(), n) < 0) n /= 2;
    }
    close(fd);
  };
  auto updater = MakeUpdater();
  patcher::Snapshot s = RunToEnd(*updater, false, fill);
  EXPECT_TRUE(filled);
  EXPECT_EQ(s.phase, Phase::Failed);
  EXPECT_EQ(s.failure.kind, FailureKind::DiskFull);
  EXPECT_EQ(s.failure.subject, u"pack/a.vpak");
  EXPECT_EQ(LogLines().back(), "ERROR: disk full writing pack/a.vpak: writing the partial file " + part.string() +
                                   ": write failed (28, No space left on device)");
  EXPECT_TRUE(LogStarting("download pack/a.vpak (attempt").empty()) << "a full disk is not retried";
  EXPECT_TRUE(LogStarting("up to date").empty());
  EXPECT_FALSE(fs::exists(Installed("pack/a.vpak")));
  EXPECT_FALSE(fs::exists(install / "data" / "patcher_state.txt"));
  fs::remove(filler);
  fs::remove(Installed("pack"));
  fs::remove_all(volume / "pack");
}
#endif

// "pack" on another volume (a link to a small one): free space is judged there.
TEST_F(DownloadTest, FreeSpaceIsJudgedOnTheVolumeEachDownloadGoesTo) {
  fs::path volume = EnvPath("VYR_TEST_SMALL_VOLUME");
  if (volume.empty()) GTEST_SKIP() << "no small volume (mounting needs root)";
  fs::remove_all(volume / "pack");
  fs::create_directories(volume / "pack");
  fs::create_directories(install);
  std::error_code linkError;
  fs::create_directory_symlink(volume / "pack", Installed("pack"), linkError);
  if (linkError) GTEST_SKIP() << "no folder links here";
  std::uint64_t freeBytes = 0;
  patcher::FileError error;
  ASSERT_TRUE(patcher::FreeDiskSpace(U16(volume), freeBytes, error));
  // Fits the install folder's disk easily, but not the small volume with the margin.
  std::uint64_t size = freeBytes - (32u << 20);
  PublishPatch(1, {Serve("pack/big.vpak", std::string(size, 'b'))});
  patcher::Snapshot s = RunOnce();
  EXPECT_EQ(s.phase, Phase::Failed);
  EXPECT_EQ(s.failure.kind, FailureKind::NoDiskSpace);
  EXPECT_EQ(s.failure.bytes, size + (64u << 20));
  EXPECT_EQ(LogLines().back().rfind("ERROR: not enough disk space " + Installed("pack").string() + ": ", 0), 0u)
      << LogLines().back();
  fs::remove_all(site / "files");
}

// A link planted at a partial file's name (symbolic or hard) is replaced, never written
// through: the file outside the install stays as it was.
TEST_F(DownloadTest, LinkAtAPartialFileNameIsNotWrittenThrough) {
  struct Case {
    const char* what;
    bool hard;
  };
  const Case cases[] = {{"symbolic link", false}, {"hard link", true}};
  std::string content = Pattern(200000, 25);
  patch::FileEntry entry = PublishPack(content);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(install);
    fs::path outside = ScratchDir("outside_" + name + (c.hard ? "_hard" : "_soft")) / "victim.bin";
    WriteFile(outside, "precious");
    fs::create_directories(PartOf(entry).parent_path());
    std::error_code error;
    if (c.hard) fs::create_hard_link(outside, PartOf(entry), error);
    else fs::create_symlink(outside, PartOf(entry), error);
    if (error) GTEST_SKIP() << "no links here";
    ASSERT_EQ(RunOnce().phase, Phase::Ready);
    EXPECT_EQ(ReadFile(Installed("pack/a.vpak")), content);
    EXPECT_EQ(ReadFile(outside), "precious");
    EXPECT_FALSE(fs::is_symlink(Installed("pack/a.vpak")));
  }
}

// Nothing to resume in an empty file, but it must exist before it can be verified.
TEST_F(DownloadTest, EmptyFileIsInstalled) {
  PublishPatch(1, {Serve("maps/empty.bin", "")});
  patcher::Snapshot s = RunOnce();
  ASSERT_EQ(s.phase, Phase::Ready);
  ASSERT_TRUE(fs::exists(Installed("maps/empty.bin")));
  EXPECT_EQ(fs::file_size(Installed("maps/empty.bin")), 0u);
  EXPECT_FALSE(LogHas("damaged download of maps/empty.bin, fetching it again"));
}

// Only names of the engine's own form (target, ".", 8 lower-case hex digits, ".part") in
// the folders the patch uses are swept, each with a log line; a browser's unfinished
// download, a name in capitals and anything in a "data" folder stay.
TEST_F(DownloadTest, OnlyTheEnginesOwnStalePartialFilesAreSweptAndLogged) {
  PublishPatch(1, {Serve("pack/a.vpak", "pack a"), Serve("maps/data/town.bin", "town")});
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  const char* swept[] = {"pack/a.vpak.0badc0de.part", "pack/gone.vpak.12345678.part", "VyrClient.exe.00000000.part",
                         "pack/Old Pack.vpak.12345678.part"};
  const char* kept[] = {"data/x.bin.12345678.part", "maps/data/town.bin.12345678.part", "pack/Z.PART",
                        "pack/movie.mkv.part", "pack/b.vpak.0BADC0DE.part", "pack/a.vpak.0badc0d.part",
                        "pack/a.vpak.0badc0dg.part", "pack/.12345678.part", "lonely.part", "pack/notes.part.txt"};
  for (const char* p : swept) WriteFile(Installed(p), "stale");
  for (const char* p : kept) WriteFile(Installed(p), "keep");
  // Nothing to download: the sweep still runs.
  ClearLog();
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  for (const char* p : swept) {
    EXPECT_FALSE(fs::exists(Installed(p))) << p;
    EXPECT_TRUE(LogHas("removed stale partial file " + std::string(p))) << p;  // the name as found
  }
  for (const char* p : kept) EXPECT_TRUE(fs::exists(Installed(p))) << p;
  EXPECT_EQ(LogStarting("removed stale partial file ").size(), std::size(swept));
}

// A partial file the walk finds and a download wants is resumed, not swept.
TEST_F(DownloadTest, WantedPartialFileIsResumedNotSwept) {
  std::string content = Pattern(400000, 21);
  patch::FileEntry entry = PublishPack(content);
  WriteFile(PartOf(entry), content.substr(0, 150000));
  ClearRequests();
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  EXPECT_EQ(ReadFile(Installed("pack/a.vpak")), content);
  EXPECT_TRUE(LogStarting("removed stale partial file ").empty());
  // The log tells what is still to come apart from what is listed.
  EXPECT_TRUE(LogHas("downloading 2 files, 400006 bytes, 250006 bytes still to fetch"));
  std::vector<std::string> ranges;
  for (const ServedRequest& r : FileRequests()) {
    if (r.target == "files/" + patch::ToHex(entry.sha256.data(), 32)) ranges.push_back(r.range);
  }
  EXPECT_EQ(ranges, std::vector<std::string>{"bytes=150000-"});
}

// A partial file whose path differs from the download's only in the case of A-Z. Where
// names are case-blind (Windows) it is the same file, and it is resumed. Where they are
// not, it is another file: in a folder the patch uses it is stale, swept and logged under
// its own name; in a folder the patch does not use it is left alone.
TEST_F(DownloadTest, PartialFileWhosePathDiffersInCase) {
#ifdef _WIN32
  constexpr bool kCaseBlind = true;
#else
  constexpr bool kCaseBlind = false;
#endif
  struct Case {
    const char* what;
    std::string at;  // below the install folder
    bool resumed;
    bool swept;
  };
  const std::string content = Pattern(400000, 26);
  patch::FileEntry entry = PublishPack(content);
  const std::string suffix = "." + patch::ToHex(entry.sha256.data(), 4) + ".part";
  const Case cases[] = {
      {"its folder in capitals", "PACK/a.vpak" + suffix, kCaseBlind, false},
      {"its name in capitals", "pack/A.vpak" + suffix, kCaseBlind, !kCaseBlind},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(install);
    WriteFile(Installed(c.at), content.substr(0, 150000));
    ClearRequests();
    ASSERT_EQ(RunOnce().phase, Phase::Ready);
    EXPECT_EQ(ReadFile(Installed("pack/a.vpak")), content);
    std::vector<std::string> ranges;
    for (const ServedRequest& r : FileRequests()) {
      if (r.target == "files/" + patch::ToHex(entry.sha256.data(), 32)) ranges.push_back(r.range);
    }
    EXPECT_EQ(ranges, std::vector<std::string>{c.resumed ? "bytes=150000-" : "-"});
    std::vector<std::string> removals = LogStarting("removed stale partial file ");
    EXPECT_EQ(removals, c.swept ? std::vector<std::string>{"removed stale partial file " + c.at}
                                : std::vector<std::string>{});
    // Resumed and moved into place, swept, or left as it was.
    EXPECT_EQ(fs::exists(Installed(c.at)), !c.resumed && !c.swept);
  }
}

TEST_F(DownloadTest, CancelDuringDownloadingKeepsThePhaseAndThePartialFile) {
  std::string content = Pattern(8u << 20, 17);
  patch::FileEntry entry = Serve("pack/slow.vpak", content);
  PublishPatch(1, {Serve("VyrClient.exe", "client"), entry});
  SetFaults(EntryRule(entry, R"("rate": 2000000)"));
  auto updater = MakeUpdater();
  bool cancelled = false;
  patcher::Snapshot s = RunToEnd(*updater, false, [&](const patcher::Snapshot& now) {
    if (!cancelled && now.phase == Phase::Downloading && now.fileIndex == 2 && now.doneBytes > (1u << 20)) {
      updater->RequestCancel();
      cancelled = true;
    }
  });
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(s.phase, Phase::Downloading);
  EXPECT_FALSE(updater->running.load());
  EXPECT_GT(fs::file_size(PartOf(entry)), 0u);
  EXPECT_FALSE(fs::exists(Installed("pack/slow.vpak")));
  EXPECT_FALSE(fs::exists(install / "data" / "patcher_state.txt"));
  for (const std::string& line : LogLines()) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
}

TEST_F(DownloadTest, RateIsMeasuredWhileBytesArrive) {
  PublishPatch(1, {Serve("pack/slow.vpak", Pattern(3u << 20, 18))});
  SetFaults(FilesRule(R"("rate": 4000000)"));
  auto updater = MakeUpdater();
  double highest = 0;
  patcher::Snapshot s = RunToEnd(*updater, false, [&](const patcher::Snapshot& now) {
    if (now.phase == Phase::Downloading && now.bytesPerSecond > highest) highest = now.bytesPerSecond;
  });
  ASSERT_EQ(s.phase, Phase::Ready);
  EXPECT_EQ(s.bytesPerSecond, 0);
  EXPECT_GT(highest, 1e6);
  EXPECT_LT(highest, 1.6e7);
}

// The check needs the bytes still to come plus 64 MiB: exactly that passes, one byte less
// fails with the sum in whole MiB. Needs a small volume (a tmpfs made by the wrapper).
TEST_F(DownloadTest, FreeSpaceOneByteShortFailsAndExactlyEnoughPasses) {
  fs::path volume = EnvPath("VYR_TEST_SMALL_VOLUME");
  if (volume.empty()) GTEST_SKIP() << "no small volume (mounting needs root)";
  install = volume / "install";
  fs::remove_all(install);
  fs::create_directories(install);
  PublishPatch(1, {});
  ASSERT_EQ(RunOnce().phase, Phase::Ready);  // the log, state and cache now have their pages

  const std::uint64_t kMargin = 64ull << 20;
  for (bool enough : {false, true}) {
    SCOPED_TRACE(enough);
    std::uint64_t freeBytes = 0;
    patcher::FileError error;
    ASSERT_TRUE(patcher::FreeDiskSpace(U16(install), freeBytes, error));
    ASSERT_GT(freeBytes, kMargin);
    std::uint64_t size = freeBytes - kMargin + (enough ? 0 : 1);
    std::vector<patch::FileEntry> files = {published[0], Serve("pack/fill.vpak", std::string(size, 'f'))};
    PublishPatch(2, files);
    patcher::Snapshot s = RunOnce();
    if (enough) {
      EXPECT_EQ(s.phase, Phase::Ready);
    } else {
      EXPECT_EQ(s.phase, Phase::Failed);
      EXPECT_EQ(s.failure.kind, FailureKind::NoDiskSpace);
      EXPECT_EQ(s.failure.bytes, size + kMargin);
      EXPECT_EQ(LogLines().back(), "ERROR: not enough disk space " + install.string() + ": checking the free space: " +
                                       std::to_string(size + kMargin) + " bytes needed, " + std::to_string(freeBytes) +
                                       " free");
    }
  }
}

}  // namespace
}  // namespace vyr::test
