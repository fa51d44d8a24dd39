// Install and clean-up: moves into place, a target that stays locked, old packs, and the
// launcher replacing itself.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "child_process.h"
#include "engine_fixture.h"
#include "patch/hex.h"
#include "updater/local_files.h"

namespace vyr::test {
namespace {

using patcher::Phase;
using patcher::FailureKind;

namespace fs = std::filesystem;

// Keeps a file from being removed while it lives: on Windows an open handle that does not
// share deletion, elsewhere the immutable flag (root on ext2/3/4). held is false when that
// cannot be done here.
class RemovalBlocker {
 public:
  explicit RemovalBlocker(const fs::path& path) {
#ifdef _WIN32
    handle_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    held = handle_ != INVALID_HANDLE_VALUE;
#else
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    held = fd_ >= 0 && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags |= FS_IMMUTABLE_FL, ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0);
#endif
  }
  ~RemovalBlocker() {
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
#else
    int flags = 0;
    if (held && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    }
    if (fd_ >= 0) close(fd_);
#endif
  }
  RemovalBlocker(const RemovalBlocker&) = delete;
  RemovalBlocker& operator=(const RemovalBlocker&) = delete;

  bool held = false;

 private:
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
#endif
};

class InstallTest : public EngineTest {
 protected:
  // An Updater that takes launcher for the program that runs.
  std::unique_ptr<patcher::Updater> UpdaterRunning(const fs::path& launcher, bool updated = false) {
    patcher::UpdaterOptions options;
    options.runningLauncher = U16(launcher);
    return MakeUpdater(updated, options);
  }

  bool WaitFor(const fs::path& path) {
    for (int i = 0; i < 500 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(path);
  }
};

TEST_F(InstallTest, OldPacksGoWhileListedPacksStayWhateverTheirCase) {
  std::string listed = Pattern(5000, 21);
  PublishPatch(1, {Serve("pack/old.vpak", listed)});
  // The pack is already there under another case; the other entries are not packs of
  // the pack folder itself, or not packs at all.
  WriteFile(Installed("pack/OLD.VPAK"), listed);
  WriteFile(Installed("pack/gone.vpak"), "unlisted");
  WriteFile(Installed("pack/Gone2.VPAK"), "unlisted too");
  WriteFile(Installed("pack/sub/deep.vpak"), "in a subfolder");
  WriteFile(Installed("pack/notes.txt"), "not a pack");
  WriteFile(Installed("other/stray.vpak"), "outside the pack folder");
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  EXPECT_TRUE(fs::exists(Installed("pack/OLD.VPAK")));
  EXPECT_FALSE(LogHas("removed old OLD.VPAK"));
  EXPECT_FALSE(fs::exists(Installed("pack/gone.vpak")));
  EXPECT_TRUE(LogHas("removed old gone.vpak"));
  EXPECT_FALSE(fs::exists(Installed("pack/Gone2.VPAK")));
  EXPECT_TRUE(LogHas("removed old Gone2.VPAK"));
  for (const char* kept : {"pack/sub/deep.vpak", "pack/notes.txt", "other/stray.vpak"}) {
    EXPECT_TRUE(fs::exists(Installed(kept))) << kept;
  }
}

// An old pack that cannot be removed stays without a line saying it was removed, the run
// still ends well, and the next run removes it once it can.
TEST_F(InstallTest, OldPackThatCannotBeRemovedIsNotLoggedAsRemoved) {
  PublishPatch(1, {Serve("pack/a.vpak", Pattern(5000, 22))});
  WriteFile(Installed("pack/stuck.vpak"), "unlisted and held");
  WriteFile(Installed("pack/gone.vpak"), "unlisted");
  {
    RemovalBlocker blocker(Installed("pack/stuck.vpak"));
    if (!blocker.held) GTEST_SKIP() << "cannot keep a file from being removed here";
    ASSERT_EQ(RunOnce().phase, Phase::Ready);
    EXPECT_TRUE(fs::exists(Installed("pack/stuck.vpak")));
    EXPECT_FALSE(LogHas("removed old stuck.vpak"));
    EXPECT_TRUE(LogHas("removed old gone.vpak"));
  }
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  EXPECT_FALSE(fs::exists(Installed("pack/stuck.vpak")));
  EXPECT_TRUE(LogHas("removed old stuck.vpak"));
}

#ifdef _WIN32
// Ten moves about 200 ms apart, then the failure with the manifest path; the log names the
// step, the target and the system's error.
TEST_F(InstallTest, TargetThatCannotBeReplacedFailsAfterTenMoves) {
  PublishPatch(1, {Serve("pack/a.vpak", "first")});
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  PublishPatch(2, {Serve("pack/a.vpak", "second")});
  fs::path target = Installed("pack/a.vpak");
  ChildProcess holder;
  // Another process holds the file open without delete sharing.
  ASSERT_TRUE(holder.Start(HelperProgram(), {"hold", target.string(), "20"}));
  fs::path held = target;
  held += ".held";
  ASSERT_TRUE(WaitFor(held));
  // The helper closes its marker just after making it: retry until it lets go.
  std::error_code ignored;
  for (int i = 0; i < 100 && !fs::remove(held, ignored) && fs::exists(held, ignored); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A sharing violation (32); Wine 8 reports the same lock as access denied (5).
  const std::vector<std::string> expectedCodes = {"32", "5"};
  auto started = std::chrono::steady_clock::now();
  patcher::Snapshot s = RunOnce();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  holder.Kill();
  EXPECT_EQ(s.phase, Phase::Failed);
  EXPECT_EQ(s.failure.kind, FailureKind::CannotWrite);
  EXPECT_EQ(s.failure.subject, u"pack/a.vpak");
  const std::string line = LogLines().back();
  const std::string where = " pack/a.vpak: moving the new file into place " +
                            patcher::ToUtf8(patcher::InstallPath(U16(install), "pack/a.vpak")) + ": MoveFileExW failed (";
  bool matched = false;
  for (const std::string& code : expectedCodes) matched = matched || line.find(where + code + ", ") != std::string::npos;
  EXPECT_TRUE(matched) << line;
  EXPECT_EQ(line.rfind("ERROR: ", 0), 0u) << line;
  EXPECT_GE(seconds, 1.9) << "ten pauses of 200 ms";
  // The verified download waits for the next run; state and cache stay as they were.
  EXPECT_TRUE(fs::exists(fs::path(patcher::PartPath(U16(install), published[1]))));
  EXPECT_EQ(ReadFile(install / "data" / "patcher_state.txt"), "version=1\r\n");
}
#endif

// A folder with a file in it made at a target's name after the downloads (POSIX renames
// over open files, so this is what stops a move there): no use trying again, the run
// fails at once naming it, the folder and the verified download stay, and state and
// cache are as they were.
TEST_F(InstallTest, FolderMadeAtATargetAfterTheDownloadsIsNamed) {
  PublishPatch(1, {Serve("pack/a.vpak", "first")});
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  PublishPatch(2, {Serve("pack/a.vpak", "second")});
  const fs::path target = Installed("pack/a.vpak");
  patcher::UpdaterOptions options;
  options.beforeMove = [&](const std::u16string&) {
    fs::remove(target);
    WriteFile(target / "inside", "x");
  };
  auto updater = MakeUpdater(false, options);
  patcher::Snapshot s = RunToEnd(*updater);
  EXPECT_EQ(s.phase, Phase::Failed);
  EXPECT_EQ(s.failure.kind, FailureKind::FolderInTheWay);
  EXPECT_EQ(s.failure.subject, u"pack/a.vpak");
  EXPECT_EQ(LogLines().back().rfind("ERROR: a folder is in the way at pack/a.vpak: ", 0), 0u) << LogLines().back();
  EXPECT_EQ(ReadFile(target / "inside"), "x");
  EXPECT_TRUE(fs::exists(fs::path(patcher::PartPath(U16(install), published[1]))));
  EXPECT_EQ(ReadFile(install / "data" / "patcher_state.txt"), "version=1\r\n");
}

// After the last byte the bar does not sit full under "Downloading": the install shows as
// such, from nothing up to the bytes it has moved into place, file by file.
TEST_F(InstallTest, InstallingCountsItsOwnProgressFromTheFirstMove) {
  const std::vector<std::pair<std::string, std::size_t>> files = {
      {"VyrClient.exe", 500}, {"pack/a.vpak", 1000}, {"pack/b.vpak", 2000}, {"maps/c.bin", 4000}};
  std::vector<patch::FileEntry> entries;
  for (const auto& [path, size] : files) entries.push_back(Serve(path, Pattern(size, static_cast<unsigned>(size))));
  PublishPatch(1, entries);
  struct Seen {
    patcher::Snapshot snapshot;
    std::string target;
  };
  std::vector<Seen> seen;
  patcher::Updater* running = nullptr;
  patcher::UpdaterOptions options;
  options.beforeMove = [&](const std::u16string& target) {
    seen.push_back({running->CopySnapshot(), patcher::ToUtf8(target)});
    // Longer than the install's 50 ms between shown steps: each move is shown.
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
  };
  auto updater = MakeUpdater(false, options);
  running = updater.get();
  EXPECT_EQ(RunToEnd(*updater).phase, Phase::Ready);
  ASSERT_EQ(seen.size(), files.size());
  std::uint64_t movedBefore = 0;
  for (std::size_t k = 0; k < seen.size(); ++k) {
    const patcher::Snapshot& s = seen[k].snapshot;
    SCOPED_TRACE(seen[k].target);
    EXPECT_EQ(s.phase, Phase::Installing);
    EXPECT_EQ(s.totalBytes, 7500u);
    EXPECT_EQ(s.fileCount, 4);
    EXPECT_EQ(s.fileIndex, static_cast<std::int32_t>(k + 1));
    EXPECT_EQ(s.doneBytes, movedBefore) << "the bytes already moved into place";
    EXPECT_EQ(s.bytesPerSecond, 0.0);
    EXPECT_EQ(patcher::InstallPath(U16(install), patcher::ToUtf8(s.file)), patcher::ToUtf16(seen[k].target));
    for (const auto& [path, size] : files) {
      if (patcher::InstallPath(U16(install), path) == patcher::ToUtf16(seen[k].target)) movedBefore += size;
    }
  }
  EXPECT_EQ(movedBefore, 7500u);
}

// The running launcher (a small program of ours) is replaced while it runs: it becomes
// ".old.exe", the published one takes the patcher name, and the window is asked to restart.
TEST_F(InstallTest, SelfUpdateSwapsTheRunningLauncherAndTheRestartGoesOn) {
  std::string program = ReadFile(HelperProgram());
  ASSERT_FALSE(program.empty());
  fs::path launcher = Installed("VyrPatcher.exe");
  WriteFile(launcher, program);
  fs::permissions(launcher, fs::perms::owner_all, fs::perm_options::add);
  ChildProcess running;
  ASSERT_TRUE(running.Start(launcher, {"sleep", "30"}));

  std::string published2 = program + "version 2";
  patch::FileEntry newLauncher = Serve("VyrPatcher.exe", published2);
  patch::FileEntry game = Serve("VyrClient.exe", "client");
  PublishPatch(2, {game, newLauncher});
  WriteFile(Installed("VyrPatcher.new.exe"), "left over from a failed swap");

  auto first = UpdaterRunning(launcher);
  patcher::Snapshot s = RunToEnd(*first);
  ASSERT_EQ(s.phase, Phase::Restarting);
  EXPECT_EQ(s.newLauncher, patcher::InstallPath(U16(install), "VyrPatcher.exe"));
  EXPECT_EQ(s.totalBytes, published2.size());
  EXPECT_EQ(ReadFile(launcher), published2);
  EXPECT_EQ(ReadFile(Installed("VyrPatcher.old.exe")), program);
  EXPECT_FALSE(fs::exists(Installed("VyrPatcher.new.exe")));
  EXPECT_TRUE(LogHas("patcher updated, restarting"));
  EXPECT_FALSE(fs::exists(Installed("VyrClient.exe"))) << "the new launcher checks the game files";
  running.Kill();

  // The restarted launcher removes the old file, finds itself current and goes on.
  ClearLog();
  auto second = UpdaterRunning(launcher, true);
  s = RunToEnd(*second);
  EXPECT_EQ(s.phase, Phase::Ready);
  EXPECT_FALSE(fs::exists(Installed("VyrPatcher.old.exe")));
  EXPECT_TRUE(fs::exists(Installed("VyrClient.exe")));
  EXPECT_FALSE(LogHas("still not the published patcher after updating itself; going on"));
  std::string cache = ReadFile(install / "data" / "patcher_cache.txt");
  EXPECT_EQ(cache.find("vyrpatcher.exe"), std::string::npos) << "the launcher is not a game file";

  // Restarted while the server already offers yet another launcher: no second swap.
  PublishPatch(3, {game, Serve("VyrPatcher.exe", program + "version 3")});
  ClearRequests();
  auto third = UpdaterRunning(launcher, true);
  s = RunToEnd(*third);
  EXPECT_EQ(s.phase, Phase::Ready);
  EXPECT_TRUE(LogHas("still not the published patcher after updating itself; going on"));
  EXPECT_EQ(ReadFile(launcher), published2);
  for (const ServedRequest& r : Requests()) EXPECT_EQ(r.target.rfind("files/", 0), std::string::npos) << r.target;
}

// The window's report that the new launcher ended before its first frame: the running
// one goes back under its own name, the new one goes, and that launcher is not fetched
// again for this patch; a later patch offering it is tried once more.
TEST_F(InstallTest, ANewLauncherThatDidNotStartIsPutBackAndNotFetchedAgain) {
  fs::path running = Installed("Launcher.exe");
  WriteFile(running, "the launcher that runs");
  const patch::FileEntry game = Serve("VyrClient.exe", "client");
  const patch::FileEntry broken = Serve("VyrPatcher.exe", "a launcher that ends at once");
  PublishPatch(2, {game, broken});
  auto updater = UpdaterRunning(running);
  ASSERT_EQ(RunToEnd(*updater).phase, Phase::Restarting);
  ASSERT_EQ(ReadFile(Installed("VyrPatcher.exe")), "a launcher that ends at once");
  EXPECT_TRUE(updater->UndoSelfUpdate(u"exited with code 3 before its window drew its first frame"));
  EXPECT_FALSE(updater->UndoSelfUpdate(u"again")) << "one swap, undone once";
  EXPECT_EQ(ReadFile(running), "the launcher that runs");
  EXPECT_FALSE(fs::exists(Installed("VyrPatcher.exe")));
  EXPECT_FALSE(fs::exists(Installed("Launcher.old.exe")));
  EXPECT_TRUE(LogHas("the new launcher exited with code 3 before its window drew its first frame; putting this one back"));
  EXPECT_TRUE(LogHas("the launcher of patch 2 is marked as failed here: it is not fetched again for this patch"));

  // The same window goes on with a run of its own: the game, and not that launcher.
  ClearRequests();
  ASSERT_EQ(RunToEnd(*updater).phase, Phase::Ready);
  EXPECT_TRUE(LogHas("the launcher of patch 2 did not start here before; keeping the one in place"));
  EXPECT_EQ(ReadFile(Installed("VyrClient.exe")), "client");
  for (const ServedRequest& r : Requests()) {
    EXPECT_NE(r.target, "files/" + patch::ToHex(broken.sha256.data(), 32)) << "fetched again";
  }
  // A later patch may have fixed what stopped it: its launcher is tried.
  PublishPatch(3, {game, broken});
  EXPECT_EQ(RunToEnd(*UpdaterRunning(running)).phase, Phase::Restarting);
}

// A swap that cannot finish is undone: the running launcher keeps its name and content,
// and the log says which of the two renames failed, where, and the system's error.
TEST_F(InstallTest, FailedLauncherSwapPutsTheOldLauncherBack) {
#ifdef _WIN32
  const std::string call = "MoveFileExW";
#else
  const std::string call = "rename";
#endif
  struct Case {
    const char* blocked;  // a folder (holding a file) planted here
    const char* step;
  };
  for (const Case& c : {Case{"VyrPatcher.exe", "moving the new launcher into place"},
                        Case{"Launcher.old.exe", "renaming the running launcher to"}}) {
    SCOPED_TRACE(c.blocked);
    fs::remove_all(install);
    ClearLog();
    fs::path running = Installed("Launcher.exe");
    WriteFile(running, "the launcher that runs");
    PublishPatch(2, {Serve("VyrClient.exe", "client"), Serve("VyrPatcher.exe", "the published launcher")});
    WriteFile(Installed(c.blocked) / "blocker", "a folder where a launcher goes");
    auto updater = UpdaterRunning(running);
    patcher::Snapshot s = RunToEnd(*updater);
    EXPECT_EQ(s.phase, Phase::Failed);
    EXPECT_EQ(s.failure.kind, FailureKind::InTheWay);
    EXPECT_EQ(s.failure.subject, u"VyrPatcher.exe");
    const std::string line = LogLines().back();
    const std::string where = "ERROR: something in the way of VyrPatcher.exe: " + std::string(c.step) + " " +
                              Installed(c.blocked).string() + ": " + call + " failed (";
    EXPECT_EQ(line.rfind(where, 0), 0u) << line;
    EXPECT_EQ(ReadFile(running), "the launcher that runs");
    EXPECT_EQ(ReadFile(Installed("VyrPatcher.new.exe")), "the published launcher");
    EXPECT_FALSE(fs::exists(Installed("VyrClient.exe")));
  }
}

TEST_F(InstallTest, LauncherThatCannotBeDownloadedFailsWithItsPath) {
  fs::path running = Installed("VyrPatcher.exe");
  WriteFile(running, "old launcher");
  patch::FileEntry launcher = Serve("VyrPatcher.exe", "new launcher");
  PublishPatch(2, {Serve("VyrClient.exe", "client"), launcher});
  SetFaults(R"([{"path": "/)" + name + "/files/" + patch::ToHex(launcher.sha256.data(), 32) + R"(", "status": 403}])");
  auto updater = UpdaterRunning(running);
  patcher::Snapshot s = RunToEnd(*updater);
  EXPECT_EQ(s.phase, Phase::Failed);
  EXPECT_EQ(s.failure.kind, FailureKind::DownloadFailed);
  EXPECT_EQ(s.failure.subject, u"VyrPatcher.exe");
  EXPECT_EQ(s.totalBytes, launcher.size);
  EXPECT_EQ(LogLines().back(), "ERROR: cannot download VyrPatcher.exe: fetching files/" +
                                   patch::ToHex(launcher.sha256.data(), 32) + ": last attempt: HTTP 403");
  EXPECT_EQ(ReadFile(running), "old launcher");
}

TEST_F(InstallTest, OldLauncherFilesAreRemovedAtTheStartOfEveryRun) {
  PublishPatch(1, {});
  WriteFile(Installed("X.OLD.EXE"), "old");
  WriteFile(Installed(".old.exe"), "exactly eight characters");
  WriteFile(Installed("pack/y.old.exe"), "in a subfolder");
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  EXPECT_FALSE(fs::exists(Installed("X.OLD.EXE")));
  EXPECT_TRUE(fs::exists(Installed(".old.exe")));
  EXPECT_TRUE(fs::exists(Installed("pack/y.old.exe")));
}

#ifdef _WIN32
// The old launcher of a self-update may still be closing: its file cannot be deleted while
// it runs, so the deletion is retried for a while.
TEST_F(InstallTest, OldLauncherStillClosingIsDeletedOnceItHasEnded) {
  fs::path old = Installed("VyrPatcher.old.exe");
  WriteFile(old, ReadFile(HelperProgram()));
  ChildProcess closing;
  ASSERT_TRUE(closing.Start(old, {"sleep", "1"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  PublishPatch(1, {});
  EXPECT_EQ(RunOnce().phase, Phase::Ready);
  EXPECT_FALSE(fs::exists(old));
  EXPECT_EQ(closing.Wait(5), 0);
}
#endif

TEST_F(InstallTest, ManifestWithoutItsLauncherNeverUpdatesIt) {
  fs::path launcher = Installed("Launcher.exe");
  WriteFile(launcher, "some launcher");
  PublishPatch(1, {});
  auto updater = UpdaterRunning(launcher);
  EXPECT_EQ(RunToEnd(*updater).phase, Phase::Ready);
  EXPECT_EQ(ReadFile(launcher), "some launcher");
}

}  // namespace
}  // namespace vyr::test
