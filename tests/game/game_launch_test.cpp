// The game start: ticket file and command line agree, the client runs in the install
// folder, the settings file gets a language only when it names none, and a failed start
// leaves a log line, an error code and no ticket file.
#include "game/game_launch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game/settings.h"
#include "i18n/catalogue.h"
#include "test_env.h"
#include "test_files.h"
#include "platform/paths.h"
#include "platform/utf.h"
#include "platform/patch_log.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;
using namespace vyr::patcher;

namespace {

#ifdef _WIN32
constexpr char kClientName[] = "Game.exe";
#else
constexpr char kClientName[] = "Game";
#endif

bool IsTicket(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Waits up to 10 s for the started client to leave its record.
std::string WaitForRecord(const fs::path& file) {
  for (int i = 0; i < 200; ++i) {
    std::string text = vyr::test::ReadBinaryFile(file);
    if (text.find('\n') != std::string::npos && text.back() == '\n') return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

class GameLaunchTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = vyr::test::ScratchDir("game-launch-" + name);
    launcher_ = dir_.u16string();
  }
  void TearDown() override {
    SetLanguage(0);
#ifndef _WIN32
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
#endif
  }
  void InstallClient() {
    fs::copy_file(vyr::test::EnvPath("VYR_LAUNCH_RECORDER"), dir_ / kClientName);
    fs::permissions(dir_ / kClientName, fs::perms::owner_all, fs::perm_options::add);
  }
  std::string Log() const { return vyr::test::ReadBinaryFile(dir_ / "data" / "patcher_log.txt"); }
  std::string TicketFile() const {
    return vyr::test::ReadBinaryFile(dir_ / "data" / "patcher_ticket.txt");
  }

  fs::path dir_;
  std::u16string launcher_;
};

TEST(GameLaunchPieces, ClientPathAndCommandLine) {
  const std::u16string dir = u"C:\\Games\\VYR";
  const std::u16string sep(1, kPathSeparator);
  EXPECT_EQ(GameClientPath(dir, u""), dir + sep + u"VyrClient.exe");
  EXPECT_EQ(GameClientPath(dir, u"Other.exe"), dir + sep + u"Other.exe");
  EXPECT_EQ(GameCommandLine(u"C:\\Games\\VYR\\VyrClient.exe", "0123456789abcdef0123456789abcdef"),
            u"\"C:\\Games\\VYR\\VyrClient.exe\" --patched=0123456789abcdef0123456789abcdef");
  const std::string a = MakeTicket(), b = MakeTicket();
  EXPECT_TRUE(IsTicket(a)) << a;
  EXPECT_NE(a, b);
}

TEST_F(GameLaunchTest, StartsTheClientWithTheTicketOfTheFile) {
  InstallClient();
  SetLanguage(7);  // French
  const GameLaunchResult result = LaunchGameClient(launcher_, ToUtf16(kClientName), CurrentLanguage());
  ASSERT_TRUE(result.started) << "error " << result.errorCode;

  const std::string ticket = TicketFile();
  EXPECT_TRUE(IsTicket(ticket)) << ticket;
  const std::string record = WaitForRecord(dir_ / "started.txt");
  ASSERT_FALSE(record.empty()) << "the client did not start";
  const std::string commandLine = record.substr(0, record.find('\n'));
  const std::string folder = record.substr(record.find('\n') + 1, record.size() - record.find('\n') - 2);
  const std::string tail = "--patched=" + ticket;
  ASSERT_GE(commandLine.size(), tail.size());
  EXPECT_EQ(commandLine.substr(commandLine.size() - tail.size()), tail) << commandLine;
#ifdef _WIN32
  EXPECT_EQ(commandLine, "\"" + fs::path(result.clientPath).string() + "\" " + tail);
#else
  EXPECT_EQ(commandLine, tail);
#endif
  EXPECT_TRUE(fs::equivalent(fs::path(folder), dir_)) << folder;

  // The settings file named no language: it gets the launcher's.
  EXPECT_EQ(LoadGameSettings(launcher_).language, 7);
  EXPECT_NE(Log().find("game started\r\n"), std::string::npos) << Log();
  EXPECT_EQ(Log().find(ticket), std::string::npos) << "the ticket is a secret: not in the log";
}

TEST_F(GameLaunchTest, ASettingsFileThatNamesALanguageIsLeftAlone) {
  InstallClient();
  const std::string original = "window_mode=windowed\nlanguage=de\n# the game's own line\n";
  fs::create_directories(dir_ / "data");
  vyr::test::WriteBinaryFile(dir_ / "data" / "client_settings.cfg", original);
  SetLanguage(7);
  ASSERT_TRUE(LaunchGameClient(launcher_, ToUtf16(kClientName), CurrentLanguage()).started);
  EXPECT_EQ(vyr::test::ReadBinaryFile(dir_ / "data" / "client_settings.cfg"), original);
  WaitForRecord(dir_ / "started.txt");
}

// A symbolic or hard link planted at a name the game start creates (the ticket file, the
// settings file's ".tmp") never changes the file it points to, and the name holds no link
// afterwards: the start goes on as usual.
TEST_F(GameLaunchTest, LinksPlantedAtCreatedNamesNeverChangeAFileOutside) {
  InstallClient();
  const fs::path victim = vyr::test::ScratchDir("game-launch-outside") / "victim.txt";
  const std::string precious = "a file of the player's, outside the install folder";
  std::vector<bool> hardLinks = {true};
#ifndef _WIN32
  hardLinks.push_back(false);  // Wine makes no usable symbolic links
#endif
  for (const char* created : {"data/patcher_ticket.txt", "data/client_settings.cfg.tmp"}) {
    for (bool hard : hardLinks) {
      SCOPED_TRACE(std::string(created) + (hard ? " (hard link)" : " (symbolic link)"));
      fs::remove_all(dir_ / "data");
      fs::create_directories(dir_ / "data");
      fs::remove(dir_ / "started.txt");
      vyr::test::WriteBinaryFile(victim, precious);
      const fs::path at = dir_ / created;
      if (hard) {
        fs::create_hard_link(victim, at);
      } else {
        fs::create_symlink(victim, at);
      }
      SetLanguage(7);
      ASSERT_TRUE(LaunchGameClient(launcher_, ToUtf16(kClientName), CurrentLanguage()).started);
      EXPECT_FALSE(WaitForRecord(dir_ / "started.txt").empty());
      EXPECT_EQ(vyr::test::ReadBinaryFile(victim), precious);
      EXPECT_EQ(fs::hard_link_count(victim), 1u);
      EXPECT_FALSE(fs::is_symlink(at));
      EXPECT_TRUE(IsTicket(TicketFile())) << TicketFile();
      EXPECT_EQ(LoadGameSettings(launcher_).language, 7);
    }
  }
}

TEST_F(GameLaunchTest, AMissingClientFailsWithItsCodeAndLeavesNoTicket) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const GameLaunchResult result = LaunchGameClient(launcher_, u"", 0);
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.errorCode, 2u);
    EXPECT_FALSE(fs::exists(dir_ / "data" / "patcher_ticket.txt"));
  }
  // Each failed start writes its own line.
  const std::string log = Log();
  std::size_t first = log.find("cannot start ");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find("cannot start ", first + 1), std::string::npos) << log;
  EXPECT_NE(log.find("VyrClient.exe (2)\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("game started"), std::string::npos);
}

// The notice after a failed start names the cause the player can act on, not only that
// it failed, and points to Repair.
TEST_F(GameLaunchTest, AFailedStartSaysWhyAndPointsToRepair) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;  // what stands at the client's path
    GameStartProblem problem;
    const char16_t* reason;
  };
  const std::vector<Case> cases = {
      {"missing", [](const fs::path&) {}, GameStartProblem::Missing, u"The game program is missing."},
      // Bytes that are no program: a download cut short and renamed by hand, a wrong file.
      {"not a program",
       [](const fs::path& at) {
         vyr::test::WriteBinaryFile(at, std::string(4096, 'x'));
         fs::permissions(at, fs::perms::owner_all, fs::perm_options::add);
       },
       GameStartProblem::Damaged, u"The game program is damaged."},
#ifndef _WIN32
      {"not executable",
       [](const fs::path& at) {
         vyr::test::WriteBinaryFile(at, "#!/bin/sh\n");
         fs::permissions(at, fs::perms::owner_read | fs::perms::owner_write);
       },
       GameStartProblem::Denied, u"Access to the game program was denied."},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path client = dir_ / (std::string(c.name) == "missing" ? "Absent.exe" : std::string(c.name) + ".exe");
    c.plant(client);
    const GameLaunchResult result = LaunchGameClient(launcher_, client.filename().u16string(), 0);
    ASSERT_FALSE(result.started);
    EXPECT_EQ(result.problem, c.problem) << "code " << result.errorCode;
    const std::u16string text = GameStartFailureText(result.problem, result.errorCode);
    EXPECT_EQ(text, std::u16string(u"The game could not be started. ") + c.reason +
                        u" Use “Repair game files” in the settings to restore the game's files.");
  }
  // A code with no plain words of its own is given as the system's number.
  EXPECT_EQ(GameStartFailureText(GameStartProblem::Other, 1234),
            u"The game could not be started. The system reported error 1234. "
            u"Use “Repair game files” in the settings to restore the game's files.");
}

}  // namespace
