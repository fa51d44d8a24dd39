// The settings panel's actions on real settings files: opening, the size stepper,
// the language preview, Save, Cancel, Repair, and the keys.
#include "screens/settings_edit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/display_standin.h"
#include "i18n/catalogue.h"
#include "screens/screens.h"
#include "test_env.h"
#include "test_files.h"

namespace vyr::patcher {
namespace {

namespace fs = std::filesystem;

// The window's fields that a ScreenContext refers to, with records of the actions.
struct PanelFixture : ::testing::Test {
  fs::path dir;
  std::u16string dirText;
  InputState input;
  Snapshot snapshot;
  GameSettings settings;
  GameSettings editedSettings;
  std::vector<DisplayMode> displayModes;
  std::int32_t selectedMode = 0;
  bool settingsOpen = false;
  std::int32_t savedLanguage = 0;
  std::u16string notice;
  double noticeUntil = 0;
  bool noticeIsError = false;
  std::vector<int> languagesApplied;
  int repairs = 0;
  int gameStarts = 0;
  ScreenActions actions;

  void SetUp() override {
    dir = test::ScratchDir(std::string("screens_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    dirText = dir.u16string();
    SetLanguage(0);
    // A desktop small enough that no larger preset joins the two reported modes.
    SetStandInDisplay({1400, 800}, {{1280, 720}, {1366, 768}, {1024, 768}});
    actions.applyLanguage = [this](int language) {
      languagesApplied.push_back(language);
      SetLanguage(language);
    };
    actions.repair = [this] { ++repairs; };
    actions.startGame = [this](const Snapshot& s) {
      EXPECT_EQ(s.phase, Phase::Ready);
      ++gameStarts;
    };
  }
  void TearDown() override {
    SetLanguage(0);
    SetStandInDisplay({1920, 1080}, {{1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}});
  }

  ScreenContext Context(double clock = 0) {
    return ScreenContext{.renderer = nullptr,
                         .input = input,
                         .snapshot = snapshot,
                         .launcherDir = dirText,
                         .settings = settings,
                         .editedSettings = editedSettings,
                         .displayModes = displayModes,
                         .selectedMode = selectedMode,
                         .settingsOpen = settingsOpen,
                         .savedLanguage = savedLanguage,
                         .clock = clock,
                         .notice = notice,
                         .noticeUntil = noticeUntil,
                         .noticeIsError = noticeIsError,
                         .actions = actions};
  }

  fs::path SettingsFile() const { return dir / "data" / "client_settings.cfg"; }
  void WriteSettings(const std::string& text) {
    fs::create_directories(dir / "data");
    test::WriteBinaryFile(SettingsFile(), text);
  }
  std::string ReadSettings() const { return test::ReadBinaryFile(SettingsFile()); }
};

TEST_F(PanelFixture, OpeningSnapsAWindowedSizeToTheNearestModeAndSaveWritesIt) {
  WriteSettings("# the game's own comment\nwindow_mode=windowed\nwindow_width=1300\nwindow_height=740\nfov=90\n");
  ScreenContext ctx = Context();
  OpenSettings(ctx);
  EXPECT_TRUE(settingsOpen);
  EXPECT_EQ(selectedMode, 1) << "after 1024 x 768, 1280 x 720 is 40 away, 1366 x 768 is 94";
  EXPECT_EQ(settings.language, 0) << "a file without a language starts from the current one";
  EXPECT_EQ(editedSettings, settings);
  EXPECT_EQ(DisplaySizeText(ShownDisplaySize(ctx)), u"1280 \u00D7 720");

  SyncWindowedSize(ctx);  // every drawn frame does this in windowed mode
  SaveSettings(ctx);
  EXPECT_FALSE(settingsOpen);
  EXPECT_EQ(ReadSettings(),
            "# the game's own comment\nwindow_mode=windowed\nwindow_width=1280\nwindow_height=720\nfov=90\n"
            "graphics_quality=2\nshadows_enabled=1\nvsync=1\nbgm_vol=0.4\nsfx_vol=0.8\nbgm_muted=0\nsfx_muted=0\n"
            "language=en\n");
  EXPECT_EQ(notice, GetText(Text::SettingsSaved));
  EXPECT_FALSE(noticeIsError);
  EXPECT_DOUBLE_EQ(noticeUntil, 4.5);
}

TEST_F(PanelFixture, TheStepperMovesWithinTheListOnlyInWindowedMode) {
  WriteSettings("window_mode=windowed\nwindow_width=1280\nwindow_height=720\n");
  ScreenContext ctx = Context();
  OpenSettings(ctx);
  EXPECT_TRUE(StepDisplayMode(ctx, -1));
  EXPECT_FALSE(CanStepDisplayMode(ctx, -1)) << "1024 x 768 is the first";
  EXPECT_TRUE(StepDisplayMode(ctx, +1));
  EXPECT_TRUE(StepDisplayMode(ctx, +1));
  EXPECT_FALSE(StepDisplayMode(ctx, +1)) << "no mode beyond the last";
  SyncWindowedSize(ctx);
  EXPECT_EQ(editedSettings.window_width, 1366);
  EXPECT_EQ(editedSettings.window_height, 768);

  // Fullscreen shows the desktop and keeps the last windowed size in the working copy.
  editedSettings.window_mode = 2;
  SyncWindowedSize(ctx);
  EXPECT_EQ(DisplaySizeText(ShownDisplaySize(ctx)), u"1400 \u00D7 800");
  SaveSettings(ctx);
  const GameSettings saved = LoadGameSettings(dirText);
  EXPECT_EQ(saved.window_mode, 2);
  EXPECT_EQ(saved.window_width, 1366);
  EXPECT_EQ(saved.window_height, 768);
}

TEST_F(PanelFixture, AnEmptyModeListShowsTheDesktopWithBothArrowsOff) {
  WriteSettings("window_mode=windowed\n");
  ScreenContext ctx = Context();
  OpenSettings(ctx);
  displayModes.clear();  // what an odd display could report
  EXPECT_FALSE(CanStepDisplayMode(ctx, -1));
  EXPECT_FALSE(CanStepDisplayMode(ctx, +1));
  EXPECT_EQ(ShownDisplaySize(ctx), (DisplayMode{1400, 800}));
}

TEST_F(PanelFixture, CancelPutsBackTheLanguageAndLeavesFileAndSettingsAlone) {
  const std::string original = "language=ru\nbgm_vol=0.25\n";
  WriteSettings(original);
  SetLanguage(8);
  ScreenContext ctx = Context();
  OpenSettings(ctx);
  const GameSettings loaded = settings;
  ChooseLanguage(ctx, 1);
  editedSettings.bgm_vol = 1.0f;
  EXPECT_EQ(CurrentLanguage(), 1) << "a flag click previews its language at once";
  CancelSettings(ctx);
  EXPECT_FALSE(settingsOpen);
  EXPECT_EQ(CurrentLanguage(), 8);
  EXPECT_EQ(languagesApplied, (std::vector<int>{1, 8}));
  EXPECT_EQ(settings, loaded);
  EXPECT_EQ(ReadSettings(), original);

  // Opening again starts from the file, so the dropped edits are gone.
  OpenSettings(ctx);
  EXPECT_FLOAT_EQ(editedSettings.bgm_vol, 0.25f);
  EXPECT_EQ(editedSettings.language, 8);
}

TEST_F(PanelFixture, EscapeCancelsAnOpenPanelAndNothingElse) {
  WriteSettings("language=fr\n");
  ScreenContext ctx = Context();
  EXPECT_FALSE(HandleKey(ctx, ScreenKey::Escape)) << "nothing to cancel";
  OpenSettings(ctx);
  ChooseLanguage(ctx, 1);
  EXPECT_TRUE(HandleKey(ctx, ScreenKey::Escape));
  EXPECT_FALSE(settingsOpen);
  EXPECT_EQ(CurrentLanguage(), 0);
}

TEST_F(PanelFixture, SaveKeepsThePreviewedLanguageAndWritesItsCode) {
  WriteSettings("language=en\nfov=90\n");
  ScreenContext ctx = Context(12.0);
  OpenSettings(ctx);
  ChooseLanguage(ctx, 1);
  editedSettings.shadows_enabled = false;
  editedSettings.sfx_vol = 0.5f;
  editedSettings.sfx_muted = true;
  SaveSettings(ctx);
  EXPECT_EQ(CurrentLanguage(), 1);
  EXPECT_EQ(settings, editedSettings);
  const GameSettings saved = LoadGameSettings(dirText);
  EXPECT_EQ(saved.language, 1);
  EXPECT_FALSE(saved.shadows_enabled);
  EXPECT_FLOAT_EQ(saved.sfx_vol, 0.5f);
  EXPECT_TRUE(saved.sfx_muted);
  EXPECT_NE(ReadSettings().find("language=de\nfov=90\n"), std::string::npos);
  EXPECT_EQ(notice, GetTextIn(Text::SettingsSaved, 1)) << "the notice speaks the new language";
  EXPECT_DOUBLE_EQ(noticeUntil, 16.5);
}

TEST_F(PanelFixture, AFailedSaveClosesThePanelWithTheErrorNoticeAndKeepsTheEdits) {
  test::WriteBinaryFile(dir / "data", "a file where the folder should be");
  ScreenContext ctx = Context(3.0);
  OpenSettings(ctx);
  ChooseLanguage(ctx, 7);
  editedSettings.graphics_quality = 3;
  SaveSettings(ctx);
  EXPECT_FALSE(settingsOpen);
  EXPECT_TRUE(noticeIsError);
  EXPECT_EQ(notice, u"Impossible d'écrire client_settings.cfg. Fermez le jeu et réessayez.");
  EXPECT_DOUBLE_EQ(noticeUntil, 7.5);
  EXPECT_EQ(settings.graphics_quality, 3);
  EXPECT_EQ(CurrentLanguage(), 7);
}

TEST_F(PanelFixture, RepairWaitsForARunningUpdateThenRestoresTheLanguageAndCloses) {
  WriteSettings("language=en\n");
  ScreenContext ctx = Context();
  OpenSettings(ctx);
  ChooseLanguage(ctx, 8);
  ctx.updaterRunning = true;
  EXPECT_FALSE(RepairFromSettings(ctx));
  EXPECT_TRUE(settingsOpen);
  EXPECT_EQ(repairs, 0);
  ctx.updaterRunning = false;
  EXPECT_TRUE(RepairFromSettings(ctx));
  EXPECT_FALSE(settingsOpen);
  EXPECT_EQ(repairs, 1);
  EXPECT_EQ(CurrentLanguage(), 0);
  EXPECT_EQ(ReadSettings(), "language=en\n") << "unsaved edits are dropped";
}

TEST_F(PanelFixture, EnterStartsTheGameOnlyWhenReadyClosedAndNotStarting) {
  struct Case {
    Phase phase;
    bool panelOpen, gameStarting, starts;
  } cases[] = {
      {Phase::Ready, false, false, true},       {Phase::Downloading, false, false, false},
      {Phase::Failed, false, false, false},     {Phase::Ready, true, false, false},
      {Phase::Ready, false, true, false},
  };
  for (const Case& c : cases) {
    gameStarts = 0;
    snapshot.phase = c.phase;
    settingsOpen = c.panelOpen;
    ScreenContext ctx = Context();
    ctx.gameStarting = c.gameStarting;
    EXPECT_EQ(HandleKey(ctx, ScreenKey::Enter), c.starts && true) << static_cast<int>(c.phase);
    EXPECT_EQ(gameStarts, c.starts ? 1 : 0);
    EXPECT_EQ(settingsOpen, c.panelOpen);
  }
  ScreenContext ctx = Context();
  EXPECT_FALSE(HandleKey(ctx, ScreenKey::Other));
}

TEST(PanelTexts, VolumesTileNamesAndSizes) {
  EXPECT_EQ(VolumeText(0.0f, false), u"0%");
  EXPECT_EQ(VolumeText(0.4f, false), u"40%");
  EXPECT_EQ(VolumeText(0.995f, false), u"100%");
  EXPECT_EQ(VolumeText(0.8f, true), u"\u2014");
  // The language's own percent form.
  SetLanguage(1);
  EXPECT_EQ(VolumeText(0.4f, false), u"40\u00A0%");
  SetLanguage(7);
  EXPECT_EQ(VolumeText(0.4f, false), u"40\u202F%");
  SetLanguage(0);
  EXPECT_EQ(LanguageTileName(2), u"Português");
  EXPECT_EQ(LanguageTileName(3), u"Português");
  EXPECT_EQ(LanguageTileName(6), u"العربية");
  EXPECT_EQ(DisplaySizeText({1366, 768}), u"1366 \u00D7 768");
}

}  // namespace
}  // namespace vyr::patcher
