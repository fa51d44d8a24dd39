// The game's settings file: tolerant reading, merging writes, and the file on disk.
#include "game/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_env.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vyr::patcher {
namespace {

namespace fs = std::filesystem;

// The exact bytes of a fresh file. The order matters as well: keys missing from an existing file
// are appended in this same order.
const char kDefaultsFile[] =
    "window_mode=maximized\n"
    "window_width=1280\n"
    "window_height=720\n"
    "graphics_quality=2\n"
    "shadows_enabled=1\n"
    "vsync=1\n"
    "bgm_vol=0.4\n"
    "sfx_vol=0.8\n"
    "bgm_muted=0\n"
    "sfx_muted=0\n"
    "language=en\n";

// Applies text to default settings without touching the disk. A line that is refused therefore
// shows up as the default value, which is what many expected values below stand for.
GameSettings Read(const std::string& text) {
  GameSettings settings;
  std::size_t start = 0;
  // Lines as the loader hands them over: without LF, CR and trailing spaces.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack its LF. Then end is the text's size, start becomes size + 1 and the
    // loop stops. Text that does end in LF yields one more, empty line, which changes nothing.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    settings_file::ApplyLine(line, settings);
    start = end + 1;
  }
  return settings;
}

// The rows pin the ranges: width 640 to 7680, height 480 to 4320, quality 0 to 3. Clamping applies
// to numbers that fit 32 bits; others are dropped. So 2147483647 becomes 7680, while 2147483648
// leaves the default 1280.
TEST(SettingsValues, IntegersAreReadLikeStrtolThenClamped) {
  struct Case {
    std::string line;
    // The full outcome of the line, so a key that changed a neighbouring setting would be noticed.
    // Untouched settings show their defaults 1280, 720 and 2.
    std::int32_t width, height, quality;
  };
  const std::vector<Case> cases = {
      {"window_width=100", 640, 720, 2},
      {"window_width=99999", 7680, 720, 2},
      {"window_width=1920px", 1920, 720, 2},
      {"window_width= 1920", 1920, 720, 2},
      {"window_width=\t+1600", 1600, 720, 2},
      {"window_width=-5", 640, 720, 2},
      {"window_width=4294967296", 1280, 720, 2},      // beyond 32 bits: keeps the value
      {"window_width=2147483647", 7680, 720, 2},
      {"window_width=2147483648", 1280, 720, 2},
      {"window_width=-2147483648", 640, 720, 2},
      {"window_width=-2147483649", 1280, 720, 2},
      {"window_width=99999999999999999999999", 1280, 720, 2},
      {"window_width=wide", 1280, 720, 2},
      {"window_width=", 1280, 720, 2},
      {"window_width=-", 1280, 720, 2},
      {"window_width=+-5", 1280, 720, 2},
      {"window_width=0x500", 640, 720, 2},             // decimal only: reads the 0
      {"window_width =1920", 1280, 720, 2},            // blank before "=": not our key
      {"Window_Width=1920", 1280, 720, 2},             // keys are case-sensitive
      {"window_height=100", 1280, 480, 2},
      {"window_height=5000", 1280, 4320, 2},
      {"window_height=1080\r", 1280, 1080, 2},
      {"graphics_quality=-1", 1280, 720, 0},
      {"graphics_quality=7", 1280, 720, 3},
      {"graphics_quality=1 ", 1280, 720, 1},
  };
  for (const Case& c : cases) {
    const GameSettings s = Read(c.line);
    EXPECT_EQ(s.window_width, c.width) << c.line;
    EXPECT_EQ(s.window_height, c.height) << c.line;
    EXPECT_EQ(s.graphics_quality, c.quality) << c.line;
  }
}

// Modes are 0 windowed, 1 maximized and 2 fullscreen, and an unknown or differently cased word
// gives 1. A switch leaves its default for one exact spelling: "0" turns shadows and vsync off,
// "1" turns a mute on. "00", "01", "false" and "true" do not count.
TEST(SettingsValues, WindowModeAndSwitches) {
  struct Case {
    std::string line;
    std::int32_t mode;
    bool shadows, vsync, bgmMuted, sfxMuted;
  };
  const std::vector<Case> cases = {
      {"window_mode=windowed", 0, true, true, false, false},
      {"window_mode=Windowed", 1, true, true, false, false},
      {"window_mode=fullscreen", 2, true, true, false, false},
      {"window_mode=maximized", 1, true, true, false, false},
      {"window_mode=borderless", 1, true, true, false, false},
      {"window_mode=", 1, true, true, false, false},
      {"window_mode=windowed  \r", 0, true, true, false, false},
      {"shadows_enabled=0", 1, false, true, false, false},
      {"shadows_enabled=false", 1, true, true, false, false},
      {"shadows_enabled=", 1, true, true, false, false},
      {"shadows_enabled=00", 1, true, true, false, false},
      {"vsync=0", 1, true, false, false, false},
      {"vsync=no", 1, true, true, false, false},
      {"bgm_muted=1", 1, true, true, true, false},
      {"bgm_muted=true", 1, true, true, false, false},
      {"bgm_muted=01", 1, true, true, false, false},
      {"sfx_muted=1", 1, true, true, false, true},
      {"sfx_muted=yes", 1, true, true, false, false},
  };
  for (const Case& c : cases) {
    const GameSettings s = Read(c.line);
    EXPECT_EQ(s.window_mode, c.mode) << c.line;
    EXPECT_EQ(s.shadows_enabled, c.shadows) << c.line;
    EXPECT_EQ(s.vsync, c.vsync) << c.line;
    EXPECT_EQ(s.bgm_muted, c.bgmMuted) << c.line;
    EXPECT_EQ(s.sfx_muted, c.sfxMuted) << c.line;
  }
}

// Three outcomes are told apart. Readable numbers are clamped to 0 to 1, so "inf" gives 1. Reading
// stops at the first character that does not belong, so "0,7" gives 0. Text without a number, NaN,
// overflow and underflow keep the default.
TEST(SettingsValues, VolumesAreReadLikeStrtofThenClamped) {
  struct Case {
    std::string value;
    float expected;
  };
  const std::vector<Case> cases = {
      {"0.25", 0.25f},  {"1.5", 1.0f},    {"-0.2", 0.0f},  {"0,7", 0.0f},   {"1,5", 1.0f},
      {" 0.5", 0.5f},   {"+0.5", 0.5f},   {".75", 0.75f},  {"5e-1", 0.5f},  {"0.3db", 0.3f},
      {"-0", 0.0f},     {"inf", 1.0f},    {"1e999", 0.4f}, {"1e-50", 0.4f}, {"loud", 0.4f},
      {"", 0.4f},       {"nan", 0.4f},    {"+-0.5", 0.4f},
      // Hexadecimal, as strtof reads it; "0x" without digits is the "0" before it.
      {"0x1p-1", 0.5f}, {"0X.8", 0.5f},   {"+0x1p-2", 0.25f}, {"-0x1p-1", 0.0f}, {"0x", 0.0f},
      {"0xz", 0.0f},    {"0x-1", 0.0f},   {"0x1p200", 0.4f},
      // Below the smallest normal float is an underflow too.
      {"1e-40", 0.4f},  {"1e-38", 0.4f},  {"1.2e-38", 1.2e-38f},
  };
  for (const Case& c : cases) {
    // Both volumes get the same text, which shows that they follow the same reading rules although
    // their defaults differ.
    const GameSettings s = Read("bgm_vol=" + c.value + "\nsfx_vol=" + c.value);
    EXPECT_FLOAT_EQ(s.bgm_vol, c.expected) << c.value;
    // An expected 0.4 doubles as the mark for "default kept", and the effects volume's default is
    // 0.8. A row whose text really reads as 0.4 would therefore fail here.
    const float sfxDefault = c.expected == 0.4f ? 0.8f : c.expected;
    EXPECT_FLOAT_EQ(s.sfx_vol, sfxDefault) << c.value;
  }
  // Minus zero compares equal to zero, so the table above cannot see the sign. It has to be gone,
  // as general number formatting would print it as "-0".
  EXPECT_FALSE(std::signbit(Read("bgm_vol=-0").bgm_vol));
}

// The language is an index, with -1 for none. Codes match without regard to case but must be
// complete: "PT-BR" is 3, while "pt" alone names nothing.
TEST(SettingsValues, LanguageAndRepeatedKeys) {
  EXPECT_EQ(Read("language=PT-BR").language, 3);
  EXPECT_EQ(Read("language=de").language, 1);
  EXPECT_EQ(Read("language=xx").language, -1);
  EXPECT_EQ(Read("language=pt").language, -1);
  EXPECT_EQ(Read("language=").language, -1);
  // A later line wins, also when it says nothing usable for a text key...
  EXPECT_EQ(Read("language=de\nlanguage=xx").language, -1);
  EXPECT_EQ(Read("window_mode=windowed\nwindow_mode=fullscreen").window_mode, 2);
  // ...but a numeric line that does not convert keeps the earlier value.
  EXPECT_EQ(Read("window_width=1600\nwindow_width=junk").window_width, 1600);
  // The value is everything after the first "=".
  EXPECT_EQ(Read("window_mode==windowed").window_mode, 1);
  EXPECT_EQ(Read("language=de=x").language, -1);
  // Lines that carry nothing.
  EXPECT_EQ(Read("# comment\n\nno equals sign\n=1920\n"), GameSettings{});
}

TEST(SettingsValues, VolumeIsWrittenInTheShortGeneralForm) {
  struct Case {
    float value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {0.4f, "0.4"},     {0.8f, "0.8"},        {1.0f, "1"},         {0.0f, "0"},        {0.5f, "0.5"},
      {0.123456789f, "0.123457"}, {0.0001f, "0.0001"}, {0.00005f, "5e-05"}, {1e-10f, "1e-10"},
      {0.33f, "0.33"},   {0.999999f, "0.999999"}, {0.9999999f, "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(settings_file::FormatVolume(c.value), c.text) << c.text;
}

TEST(SettingsMerge, DefaultsIntoNothing) {
  GameSettings s;
  s.language = 0;
  EXPECT_EQ(settings_file::Merge("", s), kDefaultsFile);
  // Without a language the file still names one: English.
  EXPECT_EQ(settings_file::Merge("", GameSettings{}), kDefaultsFile);
  // An index that belongs to no language is written as English too, so the file names a valid code
  // in any case.
  s.language = 42;
  EXPECT_EQ(settings_file::Merge("", s), kDefaultsFile);
}

TEST(SettingsMerge, WrittenForms) {
  GameSettings s;
  s.window_mode = 0;
  // Writing does not clamp. The -7 lands in the file as it is, and the range is applied when the
  // file is read, where a negative width becomes 640.
  s.window_width = -7;
  s.graphics_quality = 3;
  s.shadows_enabled = false;
  s.vsync = false;
  s.bgm_vol = 1.0f;
  s.sfx_vol = 0.123456789f;
  s.bgm_muted = true;
  s.sfx_muted = true;
  s.language = 3;
  EXPECT_EQ(settings_file::Merge("", s),
            "window_mode=windowed\nwindow_width=-7\nwindow_height=720\ngraphics_quality=3\n"
            "shadows_enabled=0\nvsync=0\nbgm_vol=1\nsfx_vol=0.123457\nbgm_muted=1\nsfx_muted=1\n"
            "language=pt-br\n");
  for (std::int32_t mode : {1, 3, -1, 1000}) {
    s.window_mode = mode;
    // The text "window_mode=maximized" and its LF are 22 characters, and with nothing to merge
    // into this is the first line. The fullscreen form below is one character longer.
    EXPECT_EQ(settings_file::Merge("", s).substr(0, 22), "window_mode=maximized\n") << mode;
  }
  s.window_mode = 2;
  EXPECT_EQ(settings_file::Merge("", s).substr(0, 23), "window_mode=fullscreen\n");
}

// Merging walks the existing lines first, then appends the keys it did not meet. Lines with
// unknown keys keep their place and text but lose CR and trailing spaces. The blank in
// "window_height =1080" makes that key unknown, so a proper window_height line is appended as
// well.
TEST(SettingsMerge, KeepsForeignLinesInPlaceAndRewritesOurs) {
  const std::string existing =
      "\xEF\xBB\xBFwindow_mode=windowed\r\n"
      "# written by the game\r\n"
      "gamma=1.2   \r\n"
      "window_width=1920\r\n"
      "\r\n"
      "window_height =1080\r\n"
      "language=fr\r\n"
      "keybinds=W=up\r\n"
      "window_width=800\r\n"
      "no equals sign";
  GameSettings s;
  // Replaces both the 1920 and the 800 line. Since the last line wins on reading, a stale second
  // line would undo the save.
  s.window_width = 1600;
  s.language = 1;
  const std::string expected =
      "\xEF\xBB\xBFwindow_mode=windowed\n"  // a BOM makes the first key unknown: kept as it is
      "# written by the game\n"
      "gamma=1.2\n"
      "window_width=1600\n"
      "\n"
      "window_height =1080\n"
      "language=de\n"
      "keybinds=W=up\n"
      "window_width=1600\n"  // every line of a known key is rewritten
      "no equals sign\n"
      "window_mode=maximized\n"
      "window_height=720\n"
      "graphics_quality=2\n"
      "shadows_enabled=1\n"
      "vsync=1\n"
      "bgm_vol=0.4\n"
      "sfx_vol=0.8\n"
      "bgm_muted=0\n"
      "sfx_muted=0\n";
  const std::string merged = settings_file::Merge(existing, s);
  EXPECT_EQ(merged, expected);
  EXPECT_EQ(merged.find('\r'), std::string::npos);
  // Merging the result again changes nothing.
  EXPECT_EQ(settings_file::Merge(merged, s), merged);
  // And reading it back gives what was saved, apart from the BOM line.
  EXPECT_EQ(Read(merged), s);
}

// ---- the file on disk ----

std::string Slurp(const fs::path& path) {
  // Binary mode keeps CR visible on Windows, where text mode would hide the line endings these
  // tests compare. A file that cannot be opened gives an empty string, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the data folder when needed and replaces the old content. The stream closes on return,
// so the bytes are in the file before the test loads it.
void Spill(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Gives each test a folder named after itself, so that no test sees a settings file another one
// wrote.
class SettingsFileTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = vyr::test::ScratchDir("game-settings-" + name);
    launcher_ = dir_.u16string();
  }
  fs::path File() const { return dir_ / "data" / "client_settings.cfg"; }

  fs::path dir_;
  std::u16string launcher_;
};

TEST_F(SettingsFileTest, NoFileGivesDefaults) {
  const GameSettings s = LoadGameSettings(launcher_);
  EXPECT_EQ(s, GameSettings{});
  EXPECT_EQ(s.language, -1);
  EXPECT_EQ(s.window_mode, 1);
  EXPECT_FLOAT_EQ(s.bgm_vol, 0.4f);
}

TEST_F(SettingsFileTest, SaveCreatesTheFolderAndLoadReadsItBack) {
  GameSettings s;
  s.window_mode = 2;
  s.window_width = 2560;
  s.window_height = 1440;
  s.graphics_quality = 0;
  s.vsync = false;
  // A quarter is exact both in binary and in the short text form, so the loaded settings can be
  // compared with == after the trip through the file.
  s.bgm_vol = 0.25f;
  s.sfx_muted = true;
  s.language = 7;
  ASSERT_TRUE(SaveGameSettings(launcher_, s));
  EXPECT_EQ(LoadGameSettings(launcher_), s);
  EXPECT_FALSE(fs::exists(dir_ / "data" / "client_settings.cfg.tmp"));
  s.language = 0;
  // Saves over the file just written. All keys are present and already in the standard order, so
  // rewriting them in place gives exactly the default bytes.
  ASSERT_TRUE(SaveGameSettings(launcher_, GameSettings{}));
  EXPECT_EQ(Slurp(File()), kDefaultsFile);
}

TEST_F(SettingsFileTest, CrLfFileIsRewrittenWithLfInPlace) {
  Spill(File(), "# game comment\r\nwindow_mode=fullscreen\r\nfov=90\r\nbgm_vol=0.5\r\n");
  GameSettings s = LoadGameSettings(launcher_);
  EXPECT_EQ(s.window_mode, 2);
  EXPECT_FLOAT_EQ(s.bgm_vol, 0.5f);
  s.bgm_vol = 0.75f;
  ASSERT_TRUE(SaveGameSettings(launcher_, s));
  // window_mode and bgm_vol stay on their own lines, the foreign fov line survives, and the nine
  // keys the file lacked follow at the end.
  EXPECT_EQ(Slurp(File()),
            "# game comment\nwindow_mode=fullscreen\nfov=90\nbgm_vol=0.75\n"
            "window_width=1280\nwindow_height=720\ngraphics_quality=2\nshadows_enabled=1\nvsync=1\n"
            "sfx_vol=0.8\nbgm_muted=0\nsfx_muted=0\nlanguage=en\n");
}

TEST_F(SettingsFileTest, BomLineIsKeptAndItsKeyAppended) {
  Spill(File(), "\xEF\xBB\xBFwindow_mode=windowed\nlanguage=ru\n");
  GameSettings s = LoadGameSettings(launcher_);
  // The BOM is part of the first key, so "windowed" is not recognised and the default 1 remains.
  // Saving then keeps that line and appends a maximized one.
  EXPECT_EQ(s.window_mode, 1);
  EXPECT_EQ(s.language, 8);
  ASSERT_TRUE(SaveGameSettings(launcher_, s));
  const std::string text = Slurp(File());
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix.
  EXPECT_EQ(text.rfind("\xEF\xBB\xBFwindow_mode=windowed\nlanguage=ru\n", 0), 0u);
  EXPECT_NE(text.find("\nwindow_mode=maximized\n"), std::string::npos);
}

// The first save may change bytes: line ends, trailing spaces and the volume's digits. The second
// must not, because 0.123457 reads back to a value that is written as 0.123457 again.
TEST_F(SettingsFileTest, SavingTwiceGivesIdenticalBytes) {
  Spill(File(), "x=1\r\nwindow_width=1024\r\n\r\n;comment   \nsfx_vol=0.123456789");
  GameSettings s = LoadGameSettings(launcher_);
  ASSERT_TRUE(SaveGameSettings(launcher_, s));
  const std::string first = Slurp(File());
  ASSERT_TRUE(SaveGameSettings(launcher_, LoadGameSettings(launcher_)));
  EXPECT_EQ(Slurp(File()), first);
  EXPECT_NE(first.find("sfx_vol=0.123457\n"), std::string::npos);
}

// The unknown code does not survive a save: loading turns it into -1, and -1 is written as English
// over the old line.
TEST_F(SettingsFileTest, UnknownLanguageIsWrittenBackAsEnglish) {
  Spill(File(), "language=tlh\n");
  GameSettings s = LoadGameSettings(launcher_);
  EXPECT_EQ(s.language, -1);
  ASSERT_TRUE(SaveGameSettings(launcher_, s));
  EXPECT_NE(Slurp(File()).find("language=en\n"), std::string::npos);
}

TEST_F(SettingsFileTest, LeftoverTempFileIsOverwritten) {
  // Far longer than the new content, so a temporary file opened without truncation would leave a
  // tail of "j" in the result.
  Spill(fs::path(File().string() + ".tmp"), std::string(100000, 'j'));
  ASSERT_TRUE(SaveGameSettings(launcher_, GameSettings{}));
  EXPECT_EQ(Slurp(File()), kDefaultsFile);
  EXPECT_FALSE(fs::exists(fs::path(File().string() + ".tmp")));
}

TEST_F(SettingsFileTest, FolderNamesOutsideAscii) {
  // The folder does not exist yet, so saving has to create it together with the data folder
  // inside.
  const std::u16string launcher = launcher_ + u"/Игры ü 遊戲";
  GameSettings s;
  s.language = 6;
  ASSERT_TRUE(SaveGameSettings(launcher, s));
  EXPECT_EQ(LoadGameSettings(launcher).language, 6);
  EXPECT_TRUE(fs::exists(fs::path(launcher) / "data" / "client_settings.cfg"));
}

// Unreadable must not be treated like absent. Loading may fall back to defaults, but a save that
// merged into nothing would drop the game's own lines, here game_only, so it has to fail.
TEST_F(SettingsFileTest, UnreadableFileIsNotReplaced) {
  const std::string old = "window_mode=windowed\ngame_only=keep me\n";
  Spill(File(), old);
#ifdef _WIN32
  // The game holds the file open without sharing it.
  HANDLE held = CreateFileW(File().wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(LoadGameSettings(launcher_), GameSettings{});
  EXPECT_FALSE(SaveGameSettings(launcher_, GameSettings{}));
  // The handle shares nothing, so it must be closed before the comparison at the end can open the
  // file.
  CloseHandle(held);
#else
  // A file we may not read in a folder we may write: replacing it would be allowed.
  ASSERT_EQ(chmod(File().c_str(), 0200), 0);
  // Permission bits do not stop root from reading, so the direct check has meaning only for an
  // ordinary user.
  if (geteuid() != 0) {
    EXPECT_EQ(LoadGameSettings(launcher_), GameSettings{});
    EXPECT_FALSE(SaveGameSettings(launcher_, GameSettings{}));
  } else {
    // Root reads everything: try it as "nobody" in a child process.
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    // With both folders open to all users, the child would be allowed to replace the file. A
    // failed save then comes from the unreadable file and not from the folder.
    ASSERT_EQ(chmod((dir_ / "data").c_str(), 0777), 0);
    // Giving up root cannot be undone in the process, so a child does it and reports through its
    // exit code.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group goes first, because after setuid the process no longer has the right to change
      // it. _exit leaves without running the test program's exit handlers or flushing output
      // buffers copied by fork.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
      if (!(LoadGameSettings(launcher_) == GameSettings{})) _exit(11);
      _exit(SaveGameSettings(launcher_, GameSettings{}) ? 12 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code has meaning only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "cannot become nobody";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "11: load read the file, 12: save replaced it";
  }
  // Makes the file readable again for the comparison below.
  chmod(File().c_str(), 0644);
#endif
  EXPECT_EQ(Slurp(File()), old);
}

#ifndef _WIN32
// A settings file that is no file at all (a FIFO, a link to an endless device) reads as
// absent: loading neither hangs nor reads without end, and saving writes a real file in
// its place. A link to a real file is read as before.
TEST_F(SettingsFileTest, OddFileReadsAsAbsent) {
  for (const char* odd : {"fifo", "/dev/zero", "/dev/urandom"}) {
    SCOPED_TRACE(odd);
    fs::remove_all(dir_ / "data");
    fs::create_directories(dir_ / "data");
    if (std::string(odd) == "fifo") {
      // Opening a FIFO for reading normally blocks until a writer appears, and there is none here,
      // so a plain open would hang the test.
      ASSERT_EQ(mkfifo(File().c_str(), 0666), 0);
    } else {
      fs::create_symlink(odd, File());
    }
    EXPECT_EQ(LoadGameSettings(launcher_), GameSettings{});
    ASSERT_TRUE(SaveGameSettings(launcher_, GameSettings{}));
    // symlink_status does not follow links. A link left in place would be reported as a link, even
    // if it pointed to a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(File())));
    EXPECT_EQ(Slurp(File()), kDefaultsFile);
  }
}
#endif

// The wrapper script hands over a launcher folder whose data folder cannot be written
// (a read-only mount when run as root) and which holds an old settings file.
TEST(SettingsReadOnly, SaveFailsAndLeavesTheOldFile) {
  const fs::path launcher = vyr::test::EnvPath("VYR_TEST_READONLY_LAUNCHER");
  if (launcher.empty()) GTEST_SKIP() << "started without the read-only wrapper";
  const fs::path file = launcher / "data" / "client_settings.cfg";
  const std::string old = Slurp(file);
  // Checks the starting content first, as the language and mode expected below come from these two
  // lines.
  ASSERT_EQ(old, "window_mode=windowed\nlanguage=de\n");
  {
    // Tries a real write, since permission bits alone do not reveal a read-only mount. If the file
    // opens, the premise is gone and the test is skipped.
    std::ofstream probe(launcher / "data" / "probe", std::ios::binary);
    if (probe) GTEST_SKIP() << "the data folder is writable after all";
  }
  EXPECT_EQ(LoadGameSettings(launcher.u16string()).language, 1);
  GameSettings s;
  // Differs from the stored "de", so a save that got through would change the bytes compared
  // below.
  s.language = 8;
  EXPECT_FALSE(SaveGameSettings(launcher.u16string(), s));
  EXPECT_EQ(Slurp(file), old);
  EXPECT_EQ(LoadGameSettings(launcher.u16string()).window_mode, 0);
}

}  // namespace
}  // namespace vyr::patcher
