// Several files at once, each over its own connection: progress over all of them, one
// failure stopping the rest, cancel, and one file at a time when asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"
#include "patch/hex.h"
#include "updater/local_files.h"

namespace vyr::test {
namespace {

using patcher::Phase;
using patcher::FailureKind;

namespace fs = std::filesystem;

class ParallelTest : public EngineTest {
 protected:
  std::string Rule(const patch::FileEntry& entry, const std::string& rule) {
    return R"({"path": "/)" + name + "/files/" + patch::ToHex(entry.sha256.data(), 32) + R"(", )" + rule + "}";
  }
  std::string AllFiles(const std::string& rule) { return R"({"path": "/)" + name + R"(/files/*", )" + rule + "}"; }

  std::unique_ptr<patcher::Updater> MakeWithJobs(int jobs) {
    patcher::UpdaterOptions options;
    options.downloadJobs = jobs;
    return MakeUpdater(false, options);
  }

  fs::path PartOf(const patch::FileEntry& entry) { return fs::path(patcher::PartPath(U16(install), entry)); }

  // Partial files that exist but hold no byte yet: transfers waiting for their answer.
  // A file counts only when two scans, one after the other, both see it waiting: a scan
  // held up between two files could otherwise see one transfer before its answer and
  // the next after its start, although they never waited together.
  int WaitingTogether(const std::vector<patch::FileEntry>& files) {
    std::vector<bool> first(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) first[i] = Waiting(files[i]);
    int n = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (first[i] && Waiting(files[i])) ++n;
    }
    return n;
  }
  bool Waiting(const patch::FileEntry& f) {
    std::error_code error;
    return fs::exists(PartOf(f), error) && fs::file_size(PartOf(f), error) == 0;
  }

  std::vector<std::string> LogStarting(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : LogLines()) {
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
  }
};

// Every answer waits 150 ms: with N jobs up to N transfers wait at once, with 1 never two.
// The shown number counts started files and never goes back; the bytes of all files count.
TEST_F(ParallelTest, UpToNFilesAtOnceWithProgressOverAllOfThem) {
  std::vector<patch::FileEntry> files;
  for (int i = 0; i < 10; ++i) files.push_back(Serve("maps/m" + std::to_string(i) + ".dat", Pattern(20000 + 1000 * i, 30 + i)));
  files.insert(files.begin(), Serve("VyrClient.exe", "client"));
  PublishPatch(1, files);
  for (int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    fs::remove_all(install);
    fs::create_directories(install);
    SetFaults("[" + AllFiles(R"("delay": 0.15)") + "]");
    auto updater = MakeWithJobs(jobs);
    int mostWaiting = 0;
    std::int32_t lastIndex = 0;
    bool indexWentBack = false;
    std::uint64_t lastDone = 0;
    bool doneWentBack = false;
    patcher::Snapshot s = RunToEnd(*updater, false, [&](const patcher::Snapshot& now) {
      if (now.phase != Phase::Downloading) return;
      mostWaiting = std::max(mostWaiting, WaitingTogether(files));
      if (now.fileIndex < lastIndex) indexWentBack = true;
      if (now.doneBytes < lastDone || now.doneBytes > now.totalBytes) doneWentBack = true;
      lastIndex = now.fileIndex;
      lastDone = now.doneBytes;
    });
    ASSERT_EQ(s.phase, Phase::Ready);
    EXPECT_EQ(s.fileIndex, 11);
    EXPECT_EQ(s.fileCount, 11);
    EXPECT_EQ(s.doneBytes, s.totalBytes);
    EXPECT_FALSE(indexWentBack);
    EXPECT_FALSE(doneWentBack);
    if (jobs == 1) {
      EXPECT_LE(mostWaiting, 1);
    } else {
      EXPECT_GE(mostWaiting, 2);
    }
    for (const patch::FileEntry& f : files) EXPECT_EQ(ReadFile(Installed(f.path)), ReadFile(site / "files" / patch::ToHex(f.sha256.data(), 32))) << f.path;
  }
}

// One file answers 404 while three others are still arriving slowly: those transfers are
// cancelled, the run fails naming the file that failed, and nothing is installed.
TEST_F(ParallelTest, OneFailingFileCancelsTheOthersAndFailsTheRun) {
  std::vector<patch::FileEntry> slow = {Serve("pack/a.vpak", Pattern(4u << 20, 41)), Serve("pack/b.vpak", Pattern(4u << 20, 42)),
                                        Serve("pack/c.vpak", Pattern(4u << 20, 43))};
  patch::FileEntry bad = Serve("pack/bad.vpak", Pattern(5000, 44));
  std::vector<patch::FileEntry> files = slow;
  files.push_back(bad);
  files.insert(files.begin(), Serve("VyrClient.exe", "client"));
  PublishPatch(1, files);
  std::string rules = "[" + Rule(bad, R"("delay": 0.5, "status": 404)");
  for (const patch::FileEntry& f : slow) rules += ", " + Rule(f, R"("rate": 1000000)");
  SetFaults(rules + "]");
  patcher::Snapshot s = RunOnce();
  EXPECT_EQ(s.phase, Phase::Failed);
  EXPECT_EQ(s.failure.kind, FailureKind::DownloadFailed);
  EXPECT_EQ(s.failure.subject, u"pack/bad.vpak");
  EXPECT_EQ(LogLines().back(), "ERROR: cannot download pack/bad.vpak: fetching files/" + patch::ToHex(bad.sha256.data(), 32) +
                                   ": last attempt: HTTP 404");
  EXPECT_EQ(LogStarting("ERROR").size(), 1u);
  for (const patch::FileEntry& f : slow) {
    SCOPED_TRACE(f.path);
    EXPECT_FALSE(fs::exists(Installed(f.path)));
    ASSERT_TRUE(fs::exists(PartOf(f)));
    EXPECT_LT(fs::file_size(PartOf(f)), f.size) << "the transfer went on after the failure";
    EXPECT_EQ(LogStarting("download " + f.path + " (attempt 1): cancelled").size(), 1u);
  }
  EXPECT_FALSE(fs::exists(install / "data" / "patcher_state.txt"));
  // The next run resumes what the cancelled transfers left.
  SetFaults("[]");
  ClearRequests();
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  for (const ServedRequest& r : Requests()) {
    for (const patch::FileEntry& f : slow) {
      if (r.target == "files/" + patch::ToHex(f.sha256.data(), 32)) {
        EXPECT_NE(r.range, "-") << f.path;
      }
    }
  }
}

TEST_F(ParallelTest, CancelWhileSeveralFilesArriveEndsQuietly) {
  std::vector<patch::FileEntry> files = {Serve("VyrClient.exe", "client")};
  for (int i = 0; i < 4; ++i) files.push_back(Serve("pack/p" + std::to_string(i) + ".vpak", Pattern(3u << 20, 50 + i)));
  PublishPatch(1, files);
  SetFaults("[" + AllFiles(R"("rate": 1000000)") + "]");
  auto updater = MakeUpdater();
  bool cancelled = false;
  patcher::Snapshot s = RunToEnd(*updater, false, [&](const patcher::Snapshot& now) {
    if (!cancelled && now.phase == Phase::Downloading && now.fileIndex >= 3 && now.doneBytes > (1u << 20)) {
      updater->RequestCancel();
      cancelled = true;
    }
  });
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(s.phase, Phase::Downloading);
  EXPECT_FALSE(updater->running.load());
  for (const std::string& line : LogLines()) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
  int partial = 0;
  for (const patch::FileEntry& f : files) {
    EXPECT_FALSE(fs::exists(Installed(f.path))) << f.path;
    partial += fs::exists(PartOf(f)) ? 1 : 0;
  }
  EXPECT_GE(partial, 2);
  EXPECT_FALSE(fs::exists(install / "data" / "patcher_state.txt"));
}

// A pause holds every transfer: no byte moves and no request is made until Resume, which
// goes on with each partial file from the byte it stopped at, using no attempt.
TEST_F(ParallelTest, PauseHoldsEveryTransferAndResumeGoesOnFromTheOffsets) {
  std::vector<patch::FileEntry> files = {Serve("VyrClient.exe", "client")};
  for (int i = 0; i < 3; ++i) files.push_back(Serve("pack/p" + std::to_string(i) + ".vpak", Pattern(3u << 20, 90 + i)));
  PublishPatch(1, files);
  SetFaults("[" + AllFiles(R"("rate": 1000000)") + "]");
  auto updater = MakeWithJobs(4);
  updater->Start(false);
  const auto waitFor = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  };
  ASSERT_TRUE(waitFor([&] {
    for (std::size_t f = 1; f < files.size(); ++f) {
      if (!fs::exists(PartOf(files[f])) || fs::file_size(PartOf(files[f])) < 300000) return false;
    }
    return true;
  }));
  updater->Pause();
  ASSERT_TRUE(waitFor([&] { return LogStarting("download pack/").size() == 3; })) << "every transfer ends at once";
  patcher::Snapshot held = updater->CopySnapshot();
  EXPECT_EQ(held.phase, Phase::Downloading);
  EXPECT_TRUE(held.paused);
  EXPECT_EQ(held.bytesPerSecond, 0);
  // Where each file stopped, as the log says and the disk holds.
  std::map<std::string, std::uintmax_t> offsets;
  for (const std::string& line : LogStarting("download pack/")) {
    const std::size_t at = line.find(" paused at ");
    ASSERT_NE(at, std::string::npos) << line;
    offsets[line.substr(9, at - 9)] = std::stoull(line.substr(at + 11));
  }
  ClearRequests();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  for (std::size_t f = 1; f < files.size(); ++f) {
    EXPECT_EQ(fs::file_size(PartOf(files[f])), offsets[files[f].path]) << files[f].path << " grew while paused";
  }
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(updater->CopySnapshot().doneBytes, held.doneBytes);

  updater->Resume();
  patcher::Snapshot s = RunToEnd(*updater);  // Start while running is ignored: this waits
  EXPECT_EQ(s.phase, Phase::Ready);
  EXPECT_FALSE(s.paused);
  for (const patch::FileEntry& f : files) EXPECT_EQ(ReadFile(Installed(f.path)).size(), f.size) << f.path;
  EXPECT_EQ(ReadFile(Installed("pack/p1.vpak")), Pattern(3u << 20, 91));
  for (std::size_t f = 1; f < files.size(); ++f) {
    std::vector<std::string> ranges;
    const std::string hex = patch::ToHex(files[f].sha256.data(), 32);
    for (const ServedRequest& r : Requests()) {
      if (r.target == "files/" + hex) ranges.push_back(r.range);
    }
    EXPECT_EQ(ranges, std::vector<std::string>{"bytes=" + std::to_string(offsets[files[f].path]) + "-"}) << files[f].path;
  }
  EXPECT_TRUE(LogHas("downloads paused"));
  EXPECT_TRUE(LogHas("downloads resumed"));
  EXPECT_TRUE(LogStarting("download pack/p0.vpak (attempt").empty()) << "a pause is no failed attempt";
}

// RETRY at the moment Failed is seen is always taken: the failed run shows Failed only
// once it has let go of its flush threads and files, which are busy with the packs that
// arrived before the failure.
TEST_F(ParallelTest, StartTheMomentFailedIsSeenBeginsTheNextRun) {
  std::vector<patch::FileEntry> files = {Serve("VyrClient.exe", "client")};
  for (int i = 0; i < 4; ++i) files.push_back(Serve("pack/p" + std::to_string(i) + ".vpak", Pattern(12u << 20, 70 + i)));
  patch::FileEntry bad = Serve("pack/bad.vpak", "not served");
  files.push_back(bad);
  PublishPatch(1, files);
  SetFaults("[" + Rule(bad, R"("times": 1, "delay": 0.3, "status": 404)") + "]");
  auto updater = MakeUpdater();
  updater->Start(false);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (updater->CopySnapshot().phase != Phase::Failed && std::chrono::steady_clock::now() < deadline) {
  }
  ASSERT_EQ(updater->CopySnapshot().phase, Phase::Failed);
  EXPECT_FALSE(updater->running.load()) << "Failed is shown while the run still holds its resources";
  updater->Start(false);
  EXPECT_EQ(updater->CopySnapshot().phase, Phase::Connecting) << "the click on RETRY was dropped";
  patcher::Snapshot s = RunToEnd(*updater);  // a Start while running is ignored: this waits for the retry
  EXPECT_EQ(s.phase, Phase::Ready);
  const std::vector<std::string> log = LogLines();
  EXPECT_EQ(std::count(log.begin(), log.end(), std::string("update started")), 2);
  for (const patch::FileEntry& f : files) EXPECT_TRUE(fs::exists(Installed(f.path))) << f.path;
}

}  // namespace
}  // namespace vyr::test
