// The engine on a hostile or odd machine: links planted at the names it creates, odd
// local files, a state file that cannot be written, two updates of one folder at once,
// read-only and deeply nested game files.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "engine_fixture.h"
#include "patch/hex.h"
#include "platform/folder_lock.h"
#include "updater/local_files.h"

namespace vyr::test {
namespace {

using patcher::Phase;
using patcher::FailureKind;

namespace fs = std::filesystem;

constexpr char kPrecious[] = "a file of the player's, outside the install folder";

class HardeningTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (HasFatalFailure()) return;
    outside = install.parent_path() / (install.filename().string() + ".outside");
    fs::remove_all(outside);
    fs::create_directories(outside);
    victim = outside / "victim.txt";
    WriteFile(victim, kPrecious);
  }
  void TearDown() override {
    EngineTest::TearDown();
    std::error_code ignored;
    fs::remove_all(outside, ignored);
  }

  fs::path Program() { return BuiltProgram("tools/vyr-update/vyr-update"); }
  static std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }
  int RunTool(const std::string& args) {
    std::string command = Quoted(Program()) + " " + args + " >" + Quoted(install.parent_path() / (name + ".out")) +
                          " 2>" + Quoted(install.parent_path() / (name + ".err"));
#ifdef _WIN32
    return std::system(("\"" + command + "\"").c_str());
#else
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  }
  // The tool on the folder spelled as given, started without a shell (which may read a
  // "\\?\" path its own way).
  int RunToolOn(const std::string& dir) {
    ChildProcess tool;
    if (!tool.Start(Program(), {"--dir", dir, "--url", patcher::ToUtf8(siteUrl)},
                    install.parent_path() / (name + ".out"), install.parent_path() / (name + ".err"))) {
      return -1;
    }
    return tool.Wait(60);
  }
  std::string Err() { return ReadFile(install.parent_path() / (name + ".err")); }
  std::string Args() { return "--dir " + Quoted(install) + " --url " + patcher::ToUtf8(siteUrl); }

  // Starts vyr-update on a patch of one 3 MiB pack served slowly, and waits until its
  // partial file has bytes: the folder is then being updated. False if it never got there.
  bool StartSlowRun(unsigned seed, ChildProcess& run, int bytesPerSecond = 1500000) {
    patch::FileEntry slow = Serve("pack/slow.vpak", Pattern(3u << 20, seed));
    PublishPatch(1, {slow});
    SetFaults(R"([{"path": "/)" + name + "/files/" + patch::ToHex(slow.sha256.data(), 32) + R"(", "rate": )" +
              std::to_string(bytesPerSecond) + "}]");
    fs::path part(patcher::PartPath(U16(install), slow));
    if (!run.Start(Program(), {"--dir", install.string(), "--url", patcher::ToUtf8(siteUrl)})) return false;
    for (int i = 0; i < 1000 && !(fs::exists(part) && fs::file_size(part) > 0); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fs::exists(part);
  }

  fs::path outside;
  fs::path victim;
};

enum class Link { Symbolic, Hard };

#ifdef _WIN32
// A second drive letter for a folder while the object lives ("" when none could be made):
// on Windows through DefineDosDevice, as subst makes one; under Wine, which does not look
// there, through a link in the prefix's dosdevices folder, made by the host's ln.
struct FolderAlias {
  std::string drive;  // "X:"
  bool underWine = false;
  std::string link;   // the host path of the dosdevices link
  explicit FolderAlias(const fs::path& folder) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    underWine = unixName != nullptr;
    for (wchar_t letter = L'Y'; letter > L'D' && drive.empty(); --letter) {
      const std::wstring name = std::wstring(1, letter) + L":";
      if (GetFileAttributesW((name + L"\\").c_str()) != INVALID_FILE_ATTRIBUTES) continue;
      if (!underWine) {
        if (DefineDosDeviceW(0, name.c_str(), fs::path(folder).make_preferred().wstring().c_str())) {
          drive = fs::path(name).string();
        }
        continue;
      }
      // The prefix's drive C: is dosdevices/c:, so the letters are beside it.
      const char* c = unixName(L"C:\\");
      const char* target = unixName(fs::path(folder).make_preferred().wstring().c_str());
      if (!c || !target) return;
      std::string devices = c;
      while (!devices.empty() && devices.back() == '/') devices.pop_back();
      devices = devices.substr(0, devices.rfind('/'));
      link = devices + "/" + static_cast<char>(std::tolower(letter)) + ":";
      // Wine gives a host program's handle no exit code to wait for: the drive is.
      ChildProcess ln;
      if (ln.Start("Z:\\bin\\ln", {"-s", target, link}) && Appears(name)) drive = fs::path(name).string();
      return;
    }
  }
  static bool Appears(const std::wstring& drive, int tries = 100) {
    for (int i = 0; i < tries; ++i) {
      if (GetFileAttributesW((drive + L"\\").c_str()) != INVALID_FILE_ATTRIBUTES) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  ~FolderAlias() {
    if (!underWine) {
      if (!drive.empty()) DefineDosDeviceW(DDD_REMOVE_DEFINITION, fs::path(drive).wstring().c_str(), nullptr);
      return;
    }
    if (link.empty()) return;
    ChildProcess rm;
    rm.Start("Z:\\bin\\rm", {"-f", link});
    for (int i = 0; i < 100 && !drive.empty() && Appears(fs::path(drive).wstring(), 1); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  FolderAlias(const FolderAlias&) = delete;
  FolderAlias& operator=(const FolderAlias&) = delete;
};
#else
struct FolderAlias {};
#endif

struct PlantedName {
  const char* name;  // what the case plants at
  bool selfUpdate;   // the run replaces the launcher (VyrPatcher.new.exe is written)
};

// Every name the engine creates, each with a symbolic and a hard link to a file outside
// the install folder planted at it before a run: the run succeeds, the outside file is
// unchanged, and the name holds no link afterwards.
TEST_F(HardeningTest, LinksPlantedAtCreatedNamesNeverChangeAFileOutside) {
  const std::vector<PlantedName> names = {
      {"data/patcher_log.txt", false},       {"data/patcher_state.txt", false},
      {"data/patcher_state.txt.tmp", false}, {"data/patcher_floor.txt", false},
      {"data/patcher_floor.txt.tmp", false}, {"data/patcher_cache.txt", false},
      {"data/patcher_cache.txt.tmp", false}, {"partial file", false},
      {"VyrPatcher.new.exe", true},
  };
  std::vector<Link> kinds = {Link::Hard};
#ifndef _WIN32
  kinds.push_back(Link::Symbolic);  // Wine makes no usable symbolic links
#endif
  const std::string packContent = Pattern(300000, 41);
  const std::string launcher = "the published launcher";
  for (const PlantedName& planted : names) {
    for (Link kind : kinds) {
      SCOPED_TRACE(std::string(planted.name) + (kind == Link::Hard ? " (hard link)" : " (symbolic link)"));
      fs::remove_all(install);
      fs::create_directories(install / "data");
      WriteFile(victim, kPrecious);
      patch::FileEntry pack = Serve("pack/a.vpak", packContent);
      std::vector<patch::FileEntry> files = {pack};
      std::string extra;
      patcher::UpdaterOptions options;
      if (planted.selfUpdate) {
        files.push_back(Serve("VyrPatcher.exe", launcher));
        extra = "patcher VyrPatcher.exe\n";
        WriteFile(Installed("VyrPatcher.exe"), "the old launcher");
        options.runningLauncher = U16(Installed("VyrPatcher.exe"));
      }
      PublishPatch(3, files, extra);
      fs::path at = std::string(planted.name) == "partial file" ? fs::path(patcher::PartPath(U16(install), pack))
                                                                : Installed(planted.name);
      // Both copies of the floor are there, so a link in place of one leaves it known.
      WriteFile(install / "data" / "patcher_state.txt", "version=2\r\n");
      WriteFile(install / "data" / "patcher_floor.txt", "version=2\r\n");
      fs::create_directories(at.parent_path());
      fs::remove(at);
      if (kind == Link::Hard) {
        fs::create_hard_link(victim, at);
      } else {
        fs::create_symlink(victim, at);
      }

      auto updater = MakeUpdater(false, options);
      patcher::Snapshot s = RunToEnd(*updater);
      EXPECT_EQ(s.phase, planted.selfUpdate ? Phase::Restarting : Phase::Ready) << static_cast<int>(s.failure.kind);
      EXPECT_EQ(ReadFile(victim), kPrecious);
      EXPECT_EQ(fs::hard_link_count(victim), 1u);
      EXPECT_FALSE(fs::is_symlink(at));
      if (planted.selfUpdate) {
        EXPECT_EQ(ReadFile(Installed("VyrPatcher.exe")), launcher);
      } else {
        EXPECT_EQ(ReadFile(Installed("pack/a.vpak")), packContent);
      }
    }
  }
}

// The lock file that vyr-update takes in "data" is created but never written; a link
// planted there is still not kept: the run succeeds, the outside file is unchanged and
// the name holds a plain file of its own afterwards.
TEST_F(HardeningTest, LinksPlantedAtTheLockFileNeverChangeAFileOutside) {
  PublishPatch(1, {Serve("pack/a.vpak", Pattern(5000, 51))});
  std::vector<Link> kinds = {Link::Hard};
#ifndef _WIN32
  kinds.push_back(Link::Symbolic);  // Wine makes no usable symbolic links
#endif
  for (Link kind : kinds) {
    SCOPED_TRACE(kind == Link::Hard ? "hard link" : "symbolic link");
    fs::remove_all(install);
    fs::create_directories(install / "data");
    WriteFile(victim, kPrecious);
    const fs::path at = install / "data" / "patcher.lock";
    if (kind == Link::Hard) {
      fs::create_hard_link(victim, at);
    } else {
      fs::create_symlink(victim, at);
    }
    EXPECT_EQ(RunTool(Args()), 0) << Err();
    EXPECT_EQ(ReadFile(victim), kPrecious);
    EXPECT_EQ(fs::hard_link_count(victim), 1u);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at)));
  }
}

#ifndef _WIN32
// A player who moved the pack folder to another disk and left a link: updates go through
// the link, old packs in it are removed as usual, and the link stays a link.
TEST_F(HardeningTest, PackFolderLinkedElsewhereKeepsWorking) {
  fs::path packs = outside / "packs";
  fs::create_directories(packs);
  WriteFile(packs / "a.vpak", "outdated");
  WriteFile(packs / "old.vpak", "no longer listed");
  fs::create_symlink(packs, Installed("pack"));
  const std::string a = Pattern(200000, 42), b = Pattern(100000, 43);
  PublishPatch(1, {Serve("pack/a.vpak", a), Serve("pack/b.vpak", b)});
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  EXPECT_TRUE(fs::is_symlink(Installed("pack")));
  EXPECT_EQ(ReadFile(packs / "a.vpak"), a);
  EXPECT_EQ(ReadFile(packs / "b.vpak"), b);
  EXPECT_FALSE(fs::exists(packs / "old.vpak"));
  EXPECT_EQ(ReadFile(victim), kPrecious);

  ClearRequests();
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  for (const ServedRequest& r : Requests()) EXPECT_EQ(r.target.rfind("files/", 0), std::string::npos) << r.target;
}

// A state or cache file that is a FIFO or a link to a device: the run neither hangs on
// it nor reads without end. An odd cache reads as empty and an odd state file as
// unreadable: with the floor's copy beside it the run goes on and writes a real file in
// its place; without one the floor is unknown and nothing is installed.
TEST_F(HardeningTest, OddStateAndCacheFilesNeitherHangNorCount) {
  struct Case {
    const char* file;
    bool copy;  // data/patcher_floor.txt holds the floor
    bool ready;
  };
  const Case cases[] = {{"patcher_cache.txt", false, true},
                        {"patcher_state.txt", true, true},
                        {"patcher_state.txt", false, false}};
  for (const Case& c : cases) {
    for (const char* odd : {"fifo", "/dev/zero"}) {
      SCOPED_TRACE(std::string(c.file) + " as " + odd + (c.copy ? " beside the copy" : ""));
      fs::remove_all(install);
      fs::create_directories(install / "data");
      fs::path at = install / "data" / c.file;
      if (std::string(odd) == "fifo") {
        ASSERT_EQ(mkfifo(at.c_str(), 0666), 0);
      } else {
        fs::create_symlink(odd, at);
      }
      if (c.copy) WriteFile(install / "data" / "patcher_floor.txt", "version=4\r\n");
      PublishPatch(5, {Serve("maps/m.bin", Pattern(5000, 44))});
      patcher::Snapshot s = RunOnce();
      if (!c.ready) {
        EXPECT_EQ(s.phase, Phase::Failed);
        EXPECT_EQ(s.failure.kind, FailureKind::StateUnreadable);
        EXPECT_EQ(s.failure.subject, u"data/patcher_state.txt");
        EXPECT_FALSE(fs::exists(Installed("maps/m.bin")));
        continue;
      }
      ASSERT_EQ(s.phase, Phase::Ready);
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at)));
      EXPECT_EQ(ReadFile(install / "data" / "patcher_state.txt"), "version=5\r\n");
      EXPECT_EQ(ReadFile(install / "data" / "patcher_floor.txt"), "version=5\r\n");
    }
  }
}

// A name that is not valid UTF-8 would be read as another folder's name (U+FFFD): the
// command line refuses it.
TEST_F(HardeningTest, CommandLineRefusesAFolderNameThatIsNotUtf8) {
  PublishPatch(1, {});
  fs::path parent = install.parent_path();
  std::string odd = "\"$(printf '" + parent.string() + "/odd\\377name')\"";
  EXPECT_EQ(RunTool("--dir " + odd + " --url " + patcher::ToUtf8(siteUrl)), 2);
  EXPECT_NE(Err().find("is not valid UTF-8"), std::string::npos) << Err();
  EXPECT_FALSE(fs::exists(parent / "odd\xEF\xBF\xBDname"));
}
#endif

struct Unwritable {
  const char* name;
  std::function<void(const fs::path& install)> make;
  std::function<void(const fs::path& install)> undo;
  FailureKind kind;
  const char16_t* named;  // what the failure names
};

// The rollback floor: a run that could not record the installed patch would not have
// finished. It fails before anything is installed, naming the file; once the obstacle
// is gone the next run installs and records the patch.
TEST_F(HardeningTest, StateFileThatCannotBeWrittenFailsTheRun) {
  const std::vector<Unwritable> cases = {
      {"a folder in its place",
       [](const fs::path& dir) { fs::create_directories(dir / "data" / "patcher_state.txt" / "inside"); },
       [](const fs::path& dir) { fs::remove_all(dir / "data" / "patcher_state.txt"); }, FailureKind::FolderInTheWay,
       u"data/patcher_state.txt"},
      {"data is a file",
       [](const fs::path& dir) {
         fs::remove_all(dir / "data");
         std::ofstream(dir / "data") << "not a folder";
       },
       [](const fs::path& dir) { fs::remove(dir / "data"); }, FailureKind::FileInTheWay, u"data"},
  };
  for (const Unwritable& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(install);
    fs::create_directories(install);
    const std::string content = Pattern(100000, 45);
    PublishPatch(7, {Serve("pack/a.vpak", content)});
    c.make(install);
    patcher::Snapshot s = RunOnce();
    EXPECT_EQ(s.phase, Phase::Failed);
    EXPECT_EQ(s.failure.kind, c.kind);
    EXPECT_EQ(s.failure.subject, c.named);
    EXPECT_FALSE(fs::exists(Installed("pack/a.vpak")));
    c.undo(install);
    ASSERT_EQ(RunOnce().phase, Phase::Ready);
    EXPECT_EQ(ReadFile(install / "data" / "patcher_state.txt"), "version=7\r\n");
  }
  EXPECT_TRUE(LogHas("up to date with patch 7"));
}

struct InTheWay {
  const char* name;
  std::function<void(const fs::path& install, const fs::path& outside)> make;
  FailureKind kind;       // when the run fails
  const char16_t* named;  // what the failure names, below the install folder; nullptr: the run succeeds
  const char* kept;       // a path (below the install folder) that must still be there afterwards
};

// Something at the name of a file the run writes: an empty folder goes, with a log line;
// anything else (a folder with files in it, a file where a folder must be, a folder
// reached through a link) stays as it was, and the run fails at once naming it, with
// nothing installed.
TEST_F(HardeningTest, FoldersInTheWayGoWhenEmptyAndAreNamedOtherwise) {
  const std::string map = Pattern(40000, 62), pack = Pattern(30000, 63);
  const patch::FileEntry mapEntry = Serve("maps/m.bin", map);
  const patch::FileEntry packEntry = Serve("pack/a.vpak", pack);
  const fs::path mapPart(patcher::PartPath(U16(install), mapEntry));
  std::vector<InTheWay> cases = {
      {"an empty folder at a file's name", [](const fs::path& dir, const fs::path&) { fs::create_directories(dir / "maps/m.bin"); },
       FailureKind::None, nullptr, nullptr},
      {"an empty folder at a partial file's name", [&](const fs::path&, const fs::path&) { fs::create_directories(mapPart); },
       FailureKind::None, nullptr, nullptr},
      {"an empty folder at the state file's name",
       [](const fs::path& dir, const fs::path&) { fs::create_directories(dir / "data/patcher_state.txt"); },
       FailureKind::None, nullptr, nullptr},
      {"a folder with a file in it at a file's name",
       [](const fs::path& dir, const fs::path&) {
         fs::create_directories(dir / "maps/m.bin");
         std::ofstream(dir / "maps/m.bin/notes.txt") << "a player's notes";
       },
       FailureKind::FolderInTheWay, u"maps/m.bin", "maps/m.bin/notes.txt"},
      {"a folder in a folder at a partial file's name",
       [&](const fs::path&, const fs::path&) { fs::create_directories(mapPart / "sub"); },
       FailureKind::FolderInTheWay, u"maps/m.bin.", nullptr},
      {"a file where a folder must be",
       [](const fs::path& dir, const fs::path&) { std::ofstream(dir / "maps") << "not a folder"; },
       FailureKind::FileInTheWay, u"maps", "maps"},
      {"a folder with a file in it at the state file's name",
       [](const fs::path& dir, const fs::path&) { fs::create_directories(dir / "data/patcher_state.txt/inside"); },
       FailureKind::FolderInTheWay, u"data/patcher_state.txt", "data/patcher_state.txt/inside"},
  };
#ifndef _WIN32
  // What lies behind a link is not the install's to clear, even when it is empty.
  cases.push_back({"an empty folder behind a linked folder",
                   [](const fs::path& dir, const fs::path& out) {
                     fs::create_directories(out / "packs/a.vpak");
                     fs::create_symlink(out / "packs", dir / "pack");
                   },
                   FailureKind::FolderInTheWay, u"pack/a.vpak", "pack/a.vpak"});
#endif
  for (const InTheWay& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(install);
    fs::remove_all(outside / "packs");
    fs::create_directories(install);
    PublishPatch(4, {mapEntry, packEntry});
    c.make(install, outside);
    ClearLog();
    patcher::Snapshot s = RunOnce();
    if (!c.named) {
      ASSERT_EQ(s.phase, Phase::Ready) << patcher::ToUtf8(s.failure.LogLine());
      EXPECT_EQ(ReadFile(Installed("maps/m.bin")), map);
      EXPECT_EQ(ReadFile(install / "data" / "patcher_state.txt"), "version=4\r\n");
      const std::vector<std::string> lines = LogLines();
      EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                              [](const std::string& line) { return line.rfind("removed an empty folder in the way: ", 0) == 0; }),
                1);
      continue;
    }
    EXPECT_EQ(s.phase, Phase::Failed);
    EXPECT_EQ(s.failure.kind, c.kind);
    EXPECT_EQ(s.failure.subject.substr(0, std::u16string(c.named).size()), c.named) << patcher::ToUtf8(s.failure.subject);
    ASSERT_FALSE(LogLines().empty());
    EXPECT_EQ(LogLines().back().rfind(c.kind == FailureKind::FileInTheWay ? "ERROR: a file is in the way at "
                                                                          : "ERROR: a folder is in the way at ", 0),
              0u)
        << LogLines().back();
    if (c.kept) {
      EXPECT_TRUE(fs::exists(Installed(c.kept))) << c.kept;
    }
    EXPECT_FALSE(fs::is_regular_file(Installed("maps/m.bin")));
    EXPECT_FALSE(fs::is_regular_file(install / "data" / "patcher_state.txt"));
  }
}

// The same on a full disk: the data folder lives on a volume that has no byte left.
TEST_F(HardeningTest, StateFileOnAFullDiskFailsTheRun) {
  const fs::path tiny = EnvPath("VYR_TEST_TINY_VOLUME");
  if (tiny.empty()) GTEST_SKIP() << "no small volume (needs root)";
  fs::path data = tiny / "data";
  fs::remove_all(data);
  fs::create_directories(data);
  fs::create_directories(install);
#ifdef _WIN32
  GTEST_SKIP() << "a folder link is needed";
#else
  fs::create_symlink(data, install / "data");
#endif
  {
    std::ofstream filler(tiny / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  const std::string content = Pattern(100000, 50);
  PublishPatch(8, {Serve("pack/a.vpak", content)});
  patcher::Snapshot s = RunOnce();
  EXPECT_EQ(s.phase, Phase::Failed);
  EXPECT_EQ(s.failure.kind, FailureKind::DiskFull);
  EXPECT_EQ(s.failure.subject, u"patcher_state.txt");
  EXPECT_FALSE(fs::exists(Installed("pack/a.vpak")));
  EXPECT_FALSE(fs::exists(data / "patcher_state.txt"));
  fs::remove(tiny / "filler");
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  EXPECT_EQ(ReadFile(data / "patcher_state.txt"), "version=8\r\n");
  fs::remove_all(data);
}

// The same install folder spelled in ways whose text differs from the plain one.
std::vector<std::string> OtherSpellings(const fs::path& install, std::vector<std::unique_ptr<FolderAlias>>& aliases) {
  std::vector<std::string> spellings;
#ifdef _WIN32
  const std::wstring plain = fs::path(install).make_preferred().wstring();
  spellings.push_back("\\\\?\\" + fs::path(plain).string());  // the long-path prefix
  wchar_t shortName[1024];
  const DWORD n = GetShortPathNameW(plain.c_str(), shortName, 1024);
  if (n > 0 && n < 1024 && std::wstring(shortName, n) != plain) spellings.push_back(fs::path(std::wstring(shortName, n)).string());
  aliases.push_back(std::make_unique<FolderAlias>(install.parent_path()));
  EXPECT_FALSE(aliases.back()->drive.empty()) << "no second drive letter for the folder";
  if (!aliases.back()->drive.empty()) spellings.push_back(aliases.back()->drive + "\\" + install.filename().string());
#else
  const fs::path link = install.parent_path() / (install.filename().string() + ".link");
  fs::remove(link);
  fs::create_directory_symlink(install, link);
  spellings.push_back(link.string());
  spellings.push_back((install / "pack" / "..").string());
  (void)aliases;
#endif
  return spellings;
}

// The command line and the window never update one folder at once, however the folder is
// spelled: a second vyr-update on a folder being updated says so and exits 1, and the
// first one is not disturbed (two runs writing one partial file would mix their bytes).
TEST_F(HardeningTest, TwoRunsAtOnceInOneFolder) {
  std::vector<std::unique_ptr<FolderAlias>> aliases;
  std::vector<std::string> spellings = OtherSpellings(install, aliases);
  spellings.insert(spellings.begin(), install.string());
  ChildProcess first;
  ASSERT_TRUE(StartSlowRun(46, first, 600000));
  for (const std::string& spelling : spellings) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(RunToolOn(spelling), 1) << Err();
    EXPECT_EQ(Err().rfind("error: Another launcher is already updating the game.\n", 0), 0u) << Err();
    EXPECT_NE(Err().find("another update is running in this folder"), std::string::npos) << Err();
  }
  ASSERT_EQ(first.Wait(0), -1) << "the first run ended before every spelling was tried";
  EXPECT_EQ(first.Wait(60), 0);
  EXPECT_EQ(ReadFile(Installed("pack/slow.vpak")), Pattern(3u << 20, 46));
  // Once the first has ended the folder is free again.
  EXPECT_EQ(RunTool(Args()), 0) << Err();

  // The window holds the same lock for as long as it runs.
  patcher::FolderLock window;
  std::string error;
  ASSERT_EQ(window.Take(U16(install), 0, error), patcher::FolderLock::Result::Taken) << error;
  EXPECT_EQ(RunTool(Args()), 1);
  EXPECT_NE(Err().find("another update is running in this folder"), std::string::npos) << Err();
  window.Release();
  EXPECT_EQ(RunTool(Args()), 0) << Err();
}

// A window started after a self-update waits up to 10 s for the folder's lock to be let
// go: while vyr-update runs it must not get it, and once vyr-update has ended it gets it
// at once. The test thread does what that window does.
TEST_F(HardeningTest, WindowAfterASelfUpdateWaitsWhileVyrUpdateRuns) {
  ChildProcess first;
  ASSERT_TRUE(StartSlowRun(52, first));
  patcher::FolderLock window;
  std::string error;
  EXPECT_EQ(window.Take(U16(install), 500, error), patcher::FolderLock::Result::HeldElsewhere)
      << "the window took a folder being updated";
  EXPECT_EQ(first.Wait(60), 0);
  EXPECT_EQ(window.Take(U16(install), 5000, error), patcher::FolderLock::Result::Taken) << error;
  EXPECT_EQ(ReadFile(Installed("pack/slow.vpak")), Pattern(3u << 20, 52));
}

// What the system refuses a run (here: memory, in the install stage) ends the run as a
// failure with a text of its own, never the process; the next run goes on.
TEST_F(HardeningTest, AnExceptionInARunEndsItAsAFailureNotTheProcess) {
  const std::string content = Pattern(50000, 53);
  PublishPatch(2, {Serve("pack/a.vpak", content), Serve("pack/b.vpak", Pattern(9000, 54))});
  patcher::UpdaterOptions options;
  options.beforeMove = [](const std::u16string&) { throw std::bad_alloc(); };
  auto updater = MakeUpdater(false, options);
  patcher::Snapshot s = RunToEnd(*updater);
  EXPECT_EQ(s.phase, Phase::Failed);
  EXPECT_EQ(s.failure.kind, FailureKind::OutOfMemory);
  EXPECT_EQ(LogLines().back(), "ERROR: out of memory: installing: std::bad_alloc");
  ASSERT_EQ(RunToEnd(*MakeUpdater()).phase, Phase::Ready);
  EXPECT_EQ(ReadFile(Installed("pack/a.vpak")), content);
}

// A cancel (closing the window, Ctrl-C, the destructor) ends a transfer that is blocked
// waiting for the server at once, not after the 30 s time-out, and the log says the
// attempt was cancelled.
TEST_F(HardeningTest, CancelEndsABlockedDownloadAtOnce) {
  patch::FileEntry held = Serve("pack/held.vpak", Pattern(200000, 49));
  PublishPatch(1, {held});
  SetFaults(R"([{"path": "/)" + name + "/files/" + patch::ToHex(held.sha256.data(), 32) + R"(", "stall_headers": 40}])");
  auto updater = MakeUpdater();
  updater->Start(false);
  for (int i = 0; i < 500 && updater->CopySnapshot().phase != Phase::Downloading; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(updater->CopySnapshot().phase, Phase::Downloading);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // the request now waits
  auto cancelledAt = std::chrono::steady_clock::now();
  updater->RequestCancel();
  while (updater->running.load() && std::chrono::steady_clock::now() - cancelledAt < std::chrono::seconds(45)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  double latency = std::chrono::duration<double>(std::chrono::steady_clock::now() - cancelledAt).count();
  std::printf("cancel latency of a blocked download: %.3f s\n", latency);
  EXPECT_LT(latency, 5.0);
  EXPECT_EQ(updater->CopySnapshot().phase, Phase::Downloading);
  EXPECT_TRUE(LogHas("download pack/held.vpak (attempt 1): cancelled"));
  for (const std::string& line : LogLines()) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;

  // The destructor cancels too, and waits for the worker only as long as that takes.
  ClearLog();
  auto other = MakeUpdater();
  other->Start(false);
  for (int i = 0; i < 500 && other->CopySnapshot().phase != Phase::Downloading; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto destroyedAt = std::chrono::steady_clock::now();
  other.reset();
  double destroyed = std::chrono::duration<double>(std::chrono::steady_clock::now() - destroyedAt).count();
  std::printf("destructor with a blocked download: %.3f s\n", destroyed);
  EXPECT_LT(destroyed, 5.0);
}

// A read-only game file and a read-only old pack no longer block every update (Windows
// refuses to replace or delete read-only files): both are replaced or removed.
TEST_F(HardeningTest, ReadOnlyGameFilesAreReplacedAndRemoved) {
  const std::string content = Pattern(50000, 47);
  PublishPatch(2, {Serve("pack/a.vpak", content)});
  WriteFile(Installed("pack/a.vpak"), "outdated");
  WriteFile(Installed("pack/old.vpak"), "no longer listed");
  for (const char* file : {"pack/a.vpak", "pack/old.vpak"}) {
    fs::permissions(Installed(file), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  patcher::Snapshot s = RunOnce();
  ASSERT_EQ(s.phase, Phase::Ready) << patcher::ToUtf8(s.failure.subject);
  EXPECT_EQ(ReadFile(Installed("pack/a.vpak")), content);
  EXPECT_FALSE(fs::exists(Installed("pack/old.vpak")));
}

// A manifest path of 200 bytes in an install folder of more than 45 characters: with the
// partial file's suffix the paths pass MAX_PATH (260), and every file call still works.
TEST_F(HardeningTest, PathsLongerThanMaxPathWork) {
  ASSERT_GE(U16(install).size(), 45u);
  std::string path = "maps/" + std::string(60, 'a') + "/" + std::string(60, 'b') + "/" + std::string(60, 'c') + "/";
  path += std::string(200 - path.size() - 4, 'd') + ".bin";
  ASSERT_EQ(path.size(), 200u);
  const std::string content = Pattern(70000, 48);
  PublishPatch(3, {Serve(path, content), Serve("pack/old-short.vpak", "x")});
  ASSERT_GT(U16(Installed(path)).size() + 14, 260u);
  patcher::Snapshot s = RunOnce();
  ASSERT_EQ(s.phase, Phase::Ready) << patcher::ToUtf8(s.failure.subject);
  EXPECT_EQ(ReadFile(Installed(path)), content);
  ClearRequests();
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  for (const ServedRequest& r : Requests()) EXPECT_EQ(r.target.rfind("files/", 0), std::string::npos) << r.target;
}

}  // namespace
}  // namespace vyr::test
