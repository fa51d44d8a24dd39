// The file check: what a run hashes, what it trusts from the check cache, and in which
// order it fetches what is missing or damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>

#include "engine_fixture.h"
#include "test_env.h"
#include "patch/hex.h"
#include "updater/local_files.h"
#include "updater/stage_files.h"

namespace vyr::test {
namespace {

using patcher::Phase;

namespace fs = std::filesystem;

class CheckTest : public EngineTest {
 protected:
  // False where links cannot be made (mingw's std::filesystem has none; Wine's links do
  // not read back as the files they point to).
  static bool MakeFileLink(const fs::path& target, const fs::path& link) {
    std::error_code error;
    fs::create_symlink(target, link, error);
    return !error;
  }

  // Publishes three game files of a few hundred KiB besides the client.
  void PublishThree(std::uint64_t version) {
    PublishPatch(version, {Serve("VyrClient.exe", Pattern(300000, 1)), Serve("pack/maps.vpak", Pattern(700000, 2)),
                           Serve("maps/data/town.bin", Pattern(200000, 3))});
  }

  void ExpectInstalledAsPublished() {
    for (const patch::FileEntry& f : published) {
      EXPECT_EQ(ReadFile(Installed(f.path)), ReadFile(site / "files" / patch::ToHex(f.sha256.data(), 32))) << f.path;
    }
  }

  std::u16string UrlOfHttpsSite() { return U16(EnvText("VYR_TEST_NGINX_HTTPS_URL") + name + "/"); }

  std::vector<std::string> FileRequests() {
    std::vector<std::string> out;
    for (const ServedRequest& r : Requests()) {
      if (r.target.rfind("files/", 0) == 0) out.push_back(r.target.substr(6));
    }
    return out;
  }
};

TEST_F(CheckTest, FreshInstallThenASecondRunHashesNothing) {
  PublishThree(3);
  ClearRequests();
  patcher::Snapshot s = RunOnce();
  ASSERT_EQ(s.phase, Phase::Ready);
  EXPECT_EQ(s.totalBytes, 1200000u);
  EXPECT_EQ(s.doneBytes, s.totalBytes);
  ExpectInstalledAsPublished();
  EXPECT_EQ(FileRequests().size(), 3u);
  EXPECT_TRUE(LogHas("downloading 3 files, 1 MB"));
  EXPECT_TRUE(LogHas("up to date with patch 3"));
  EXPECT_EQ(ReadFile(install / "data" / "patcher_state.txt"), "version=3\r\n");
  // One line per file, sorted by the lowered path, with the file's time on disk.
  std::string cache = ReadFile(install / "data" / "patcher_cache.txt");
  std::string clientLine = patch::ToHex(published[0].sha256.data(), 32) + " 300000 " +
                           std::to_string(patcher::CheckedWriteTime(U16(Installed("VyrClient.exe")))) + " vyrclient.exe\r\n";
  EXPECT_NE(cache.find(clientLine), std::string::npos) << cache;
  EXPECT_LT(cache.find(" maps/data/town.bin\r\n"), cache.find(" pack/maps.vpak\r\n"));

  ClearRequests();
  s = RunOnce();
  EXPECT_EQ(s.phase, Phase::Ready);
  EXPECT_EQ(s.totalBytes, 0u);
  EXPECT_EQ(s.fileCount, 0);
  EXPECT_TRUE(FileRequests().empty());
}

// The same run over HTTPS from nginx, as a real update server serves it.
TEST_F(CheckTest, FreshInstallOverHttpsFromNginx) {
  if (EnvText("VYR_TEST_CA_TRUSTED") != "1") GTEST_SKIP() << "the test CA is not trusted here";
  PublishThree(5);
  patcher::Updater updater(U16(install), UrlOfHttpsSite(), false);
  patcher::Snapshot s = RunToEnd(updater);
  ASSERT_EQ(s.phase, Phase::Ready) << (LogLines().empty() ? "" : LogLines().back());
  ExpectInstalledAsPublished();
  EXPECT_TRUE(LogHas("up to date with patch 5"));
}

// A run that downloads nothing ends with the figures of its Checking phase.
TEST_F(CheckTest, RepairHashesEveryPresentFileAndFetchesTheMissingOne) {
  PublishThree(3);
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  patcher::Snapshot s = RunOnce(true);
  EXPECT_EQ(s.phase, Phase::Ready);
  EXPECT_TRUE(s.repair);
  EXPECT_EQ(s.fileCount, 3);
  EXPECT_EQ(s.totalBytes, 1200000u);
  EXPECT_TRUE(LogHas("repair started"));

  fs::remove(Installed("pack/maps.vpak"));
  WriteFile(Installed("VyrClient.exe"), "resized");
  ClearRequests();
  s = RunOnce(true);
  EXPECT_EQ(s.phase, Phase::Ready);
  // Missing and resized files are fetched without hashing, as in a normal run.
  EXPECT_EQ(s.fileCount, 2);
  EXPECT_EQ(s.totalBytes, 1000000u);
  // Fetched side by side: in either order.
  std::vector<std::string> fetched = FileRequests();
  std::sort(fetched.begin(), fetched.end());
  std::vector<std::string> expected = {patch::ToHex(published[0].sha256.data(), 32),
                                       patch::ToHex(published[1].sha256.data(), 32)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(fetched, expected);
  ExpectInstalledAsPublished();
}

TEST_F(CheckTest, DamagedFileIsFetchedAfterTheMissingOnes) {
  PublishThree(3);
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  // The client gets other bytes of the same size; the town file (listed last) goes missing.
  std::string damaged = Pattern(300000, 9);
  WriteFile(Installed("VyrClient.exe"), damaged);
  fs::remove(Installed("maps/data/town.bin"));
  ClearRequests();
  // One download at a time, so the requests arrive in the download list's order.
  patcher::UpdaterOptions oneAtATime;
  oneAtATime.downloadJobs = 1;
  auto updater = MakeUpdater(false, oneAtATime);
  patcher::Snapshot s = RunToEnd(*updater);
  EXPECT_EQ(s.phase, Phase::Ready);
  std::vector<std::string> order = FileRequests();
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], patch::ToHex(published[2].sha256.data(), 32));  // missing, found first
  EXPECT_EQ(order[1], patch::ToHex(published[0].sha256.data(), 32));  // failed its hash
  ExpectInstalledAsPublished();
}

TEST_F(CheckTest, UnchangedFileWithAnOutdatedCachedDigestIsFetchedUnhashed) {
  PublishThree(3);
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  // Patch 4 changes the pack to content of the same size: size and time still match the
  // cache, whose digest is now the wrong one.
  std::vector<patch::FileEntry> next = published;
  next[1] = Serve("pack/maps.vpak", Pattern(700000, 7));
  PublishPatch(4, next);
  ClearRequests();
  patcher::Snapshot s = RunOnce();
  EXPECT_EQ(s.phase, Phase::Ready);
  EXPECT_EQ(FileRequests().size(), 1u);
  ExpectInstalledAsPublished();
}

TEST_F(CheckTest, TouchedFileIsHashedOnceAndCachedWithItsNewTime) {
  PublishThree(3);
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  fs::path town = Installed("maps/data/town.bin");
  fs::last_write_time(town, fs::last_write_time(town) - std::chrono::hours(1));
  patcher::Snapshot s = RunOnce();
  EXPECT_EQ(s.phase, Phase::Ready);
  EXPECT_EQ(s.fileCount, 1);
  EXPECT_EQ(s.totalBytes, 200000u);
  std::string time = std::to_string(patcher::CheckedWriteTime(U16(town)));
  EXPECT_NE(ReadFile(install / "data" / "patcher_cache.txt").find(" " + time + " maps/data/town.bin\r\n"),
            std::string::npos);
  s = RunOnce();
  EXPECT_EQ(s.totalBytes, 0u);
}

// A game file that is a link is judged by what it points to, and the cache keeps that
// file's time: the next run trusts it without hashing.
TEST_F(CheckTest, LinkedGameFileIsHashedOnceThenTrustedFromTheCache) {
  std::string content = Pattern(400000, 4);
  PublishPatch(3, {Serve("VyrClient.exe", "client"), Serve("pack/linked.vpak", content)});
  WriteFile(Installed("VyrClient.exe"), "client");
  WriteFile(Installed("store/real.bin"), content);
  fs::create_directories(Installed("pack"));
  if (!MakeFileLink(Installed("store/real.bin"), Installed("pack/linked.vpak"))) GTEST_SKIP() << "no file links here";
  // The link is older than what it points to.
  fs::path real = Installed("store/real.bin");
  fs::last_write_time(real, fs::last_write_time(real) + std::chrono::hours(1));
  patcher::Snapshot s = RunOnce();
  ASSERT_EQ(s.phase, Phase::Ready);
  EXPECT_EQ(s.fileCount, 2);
  EXPECT_EQ(s.totalBytes, content.size() + 6);
  ClearRequests();
  s = RunOnce();
  EXPECT_EQ(s.phase, Phase::Ready);
  EXPECT_EQ(s.totalBytes, 0u) << "the cache did not vouch for the linked file";
  EXPECT_TRUE(FileRequests().empty());
  EXPECT_TRUE(fs::is_symlink(Installed("pack/linked.vpak")));
}

TEST_F(CheckTest, CacheLinesOfUnlistedFilesArePruned) {
  PublishThree(3);
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  std::vector<patch::FileEntry> next = {published[0], published[1]};
  PublishPatch(4, next);
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  std::string cache = ReadFile(install / "data" / "patcher_cache.txt");
  EXPECT_EQ(cache.find("town.bin"), std::string::npos) << cache;
  EXPECT_NE(cache.find(" pack/maps.vpak\r\n"), std::string::npos);
  // An unlisted file that is not a pack is left alone.
  EXPECT_TRUE(fs::exists(Installed("maps/data/town.bin")));
  EXPECT_EQ(ReadFile(install / "data" / "patcher_state.txt"), "version=4\r\n");
}

// A file written while it is hashed: the cache must never pair the new time with a digest
// of other bytes. Here the first MiB changes after it was hashed, so the digest (of the
// old bytes) still matches the manifest.
TEST_F(CheckTest, FileChangedWhileHashedIsNotVouchedFor) {
  std::string big = Pattern(128u << 20, 6);
  patch::FileEntry entry = Serve("pack/big.vpak", big);
  PublishPatch(2, {entry});
  WriteFile(Installed("pack/big.vpak"), big);
  auto updater = MakeUpdater();
  bool changed = false;
  patcher::Snapshot s = RunToEnd(*updater, false, [&](const patcher::Snapshot& now) {
    if (changed || now.phase != Phase::Checking || now.doneBytes < (2u << 20) || now.doneBytes >= now.totalBytes) return;
    std::fstream file(Installed("pack/big.vpak"), std::ios::binary | std::ios::in | std::ios::out);
    file.write("changed", 7);
    changed = true;
  });
  ASSERT_EQ(s.phase, Phase::Ready);
  if (!changed) GTEST_SKIP() << "the hash ended before the file could be changed";
  std::string time = std::to_string(patcher::CheckedWriteTime(U16(Installed("pack/big.vpak"))));
  std::string cache = ReadFile(install / "data" / "patcher_cache.txt");
  EXPECT_EQ(cache.find(" " + time + " pack/big.vpak\r\n"), std::string::npos) << "changed file vouched for";
  // So the next run looks at it again and puts it right.
  s = RunOnce();
  ASSERT_EQ(s.phase, Phase::Ready);
  EXPECT_EQ(ReadFile(Installed("pack/big.vpak")), big);
}

// A run that learns nothing writes neither the cache nor the state file.
TEST_F(CheckTest, NoOpRunRewritesNeitherCacheNorState) {
  PublishThree(3);
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  const fs::path cache = install / "data" / "patcher_cache.txt";
  const fs::path state = install / "data" / "patcher_state.txt";
  const auto old = fs::last_write_time(cache) - std::chrono::hours(2);
  fs::last_write_time(cache, old);
  fs::last_write_time(state, old);
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  EXPECT_EQ(fs::last_write_time(cache), old);
  EXPECT_EQ(fs::last_write_time(state), old);
  // A file touched meanwhile is hashed and cached anew: then the cache is written.
  fs::path town = Installed("maps/data/town.bin");
  fs::last_write_time(town, fs::last_write_time(town) - std::chrono::hours(1));
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  EXPECT_NE(fs::last_write_time(cache), old);
  EXPECT_EQ(fs::last_write_time(state), old);
}

TEST_F(CheckTest, CancelDuringCheckingKeepsThePhaseAndWritesNothing) {
  std::string big = Pattern(128u << 20, 5);
  patch::FileEntry entry = Serve("pack/big.vpak", big);
  PublishPatch(2, {entry});
  WriteFile(Installed("pack/big.vpak"), big);  // present, unknown to the cache: hashed
  auto updater = MakeUpdater();
  bool cancelled = false;
  patcher::Snapshot s = RunToEnd(*updater, false, [&](const patcher::Snapshot& now) {
    if (now.phase == Phase::Checking && !cancelled) {
      updater->RequestCancel();
      cancelled = true;
    }
  });
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(s.phase, Phase::Checking);
  EXPECT_FALSE(updater->running.load());
  EXPECT_LT(s.doneBytes, s.totalBytes);
  EXPECT_FALSE(fs::exists(install / "data" / "patcher_cache.txt"));
  EXPECT_FALSE(fs::exists(install / "data" / "patcher_state.txt"));
  for (const std::string& line : LogLines()) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
}

}  // namespace
}  // namespace vyr::test
