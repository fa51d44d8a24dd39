// The settings panel's actions on real settings files: opening, the size stepper,
// the language preview, Save, Cancel, Repair; the notice and the keys.
#include "screens/settings_edit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/display_standin.h"
#include "updater/launcher_settings.h"
#include "i18n/catalogue.h"
#include "screens/focus.h"
#include "test_env.h"
#include "test_files.h"

namespace vyr::patcher {
namespace {

namespace fs = std::filesystem;

// The UI state a frame works on, the frame's input, and what the window does after
// the frame (the language, the save), done here as the window does it.
struct PanelFixture : ::testing::Test {
  fs::path dir;
  std::u16string dirText;
  InputState input;
  Snapshot snapshot;
  UiState ui;
  double now = 0;
  std::vector<int> languagesApplied;
  int repairs = 0;
  int gameStarts = 0;

  void SetUp() override {
    dir = test::ScratchDir(std::string("screens_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    dirText = dir.u16string();
    SetLanguage(0);
    // A desktop small enough that no larger preset joins the two reported modes.
    SetStandInDisplay({1400, 800}, {{1280, 720}, {1366, 768}, {1024, 768}});
  }
  void TearDown() override {
    SetLanguage(0);
    SetStandInDisplay({1920, 1080}, {{1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}});
  }

  ScreenContext Context() {
    return ScreenContext{.renderer = nullptr, .snapshot = snapshot, .input = input, .ui = ui, .now = now};
  }

  // The gear, then the window's reading of the file and the display.
  void Open() {
    RequestOpenSettings(ui);
    ASSERT_TRUE(ui.requests.openSettings);
    ui.requests.openSettings = false;
    OpenPanel(ui, ReadPanelContents(dirText), CurrentLanguage());
  }

  // What the window does after a frame.
  void AfterFrame() {
    WindowRequests requests = std::exchange(ui.requests, WindowRequests{});
    if (requests.language >= 0) {
      languagesApplied.push_back(requests.language);
      SetLanguage(requests.language);
    }
    if (requests.repair) ++repairs;
    if (requests.startGame) ++gameStarts;
    if (requests.saveSettings) {
      const bool launcher =
          !requests.saveLauncherSettings || SaveLauncherSettings(dirText, *requests.saveLauncherSettings);
      SettingsSaveEnded(ui, SaveGameSettings(dirText, *requests.saveSettings) && launcher, now);
    }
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
  RequestOpenSettings(ui);
  EXPECT_TRUE(ui.panel.opening);
  EXPECT_FALSE(ui.panel.open) << "the panel waits for the file";
  ui.requests = WindowRequests{};
  RequestOpenSettings(ui);
  EXPECT_FALSE(ui.requests.openSettings) << "a second click while it opens asks nothing more";
  OpenPanel(ui, ReadPanelContents(dirText), CurrentLanguage());
  EXPECT_TRUE(ui.panel.open);
  EXPECT_FALSE(ui.panel.opening);
  EXPECT_EQ(ui.panel.selectedMode, 1) << "after 1024 x 768, 1280 x 720 is 40 away, 1366 x 768 is 94";
  EXPECT_EQ(ui.panel.saved.language, 0) << "a file without a language starts from the current one";
  EXPECT_EQ(ui.panel.edited, ui.panel.saved);
  EXPECT_EQ(DisplaySizeText(ShownDisplaySize(ui.panel)), u"1280 \u00D7 720");

  SyncWindowedSize(ui.panel);  // every drawn frame does this in windowed mode
  now = 100;
  SaveSettings(ui);
  EXPECT_FALSE(ui.panel.open);
  EXPECT_EQ(ReadSettings().find("window_width=1280"), std::string::npos) << "nothing is written inside the frame";
  AfterFrame();
  EXPECT_EQ(ReadSettings(),
            "# the game's own comment\nwindow_mode=windowed\nwindow_width=1280\nwindow_height=720\nfov=90\n"
            "graphics_quality=2\nshadows_enabled=1\nvsync=1\nbgm_vol=0.4\nsfx_vol=0.8\nbgm_muted=0\nsfx_muted=0\n"
            "language=en\n");
  EXPECT_EQ(ui.notice.text, GetText(Text::SettingsSaved));
  EXPECT_FALSE(ui.notice.isError);
  EXPECT_DOUBLE_EQ(ui.notice.until, 104.5) << "4.5 s of the steady clock";
}

TEST_F(PanelFixture, TheStepperMovesWithinTheListOnlyInWindowedMode) {
  WriteSettings("window_mode=windowed\nwindow_width=1280\nwindow_height=720\n");
  Open();
  SettingsPanelState& panel = ui.panel;
  EXPECT_TRUE(StepDisplayMode(panel, -1));
  EXPECT_FALSE(CanStepDisplayMode(panel, -1)) << "1024 x 768 is the first";
  EXPECT_TRUE(StepDisplayMode(panel, +1));
  EXPECT_TRUE(StepDisplayMode(panel, +1));
  EXPECT_FALSE(StepDisplayMode(panel, +1)) << "no mode beyond the last";
  SyncWindowedSize(panel);
  EXPECT_EQ(panel.edited.window_width, 1366);
  EXPECT_EQ(panel.edited.window_height, 768);

  // Fullscreen shows the desktop and keeps the last windowed size in the working copy.
  panel.edited.window_mode = 2;
  SyncWindowedSize(panel);
  EXPECT_EQ(DisplaySizeText(ShownDisplaySize(panel)), u"1400 \u00D7 800");
  SaveSettings(ui);
  AfterFrame();
  const GameSettings saved = LoadGameSettings(dirText);
  EXPECT_EQ(saved.window_mode, 2);
  EXPECT_EQ(saved.window_width, 1366);
  EXPECT_EQ(saved.window_height, 768);
}

TEST_F(PanelFixture, AnEmptyModeListShowsTheDesktopWithBothArrowsOff) {
  WriteSettings("window_mode=windowed\n");
  Open();
  ui.panel.displayModes.clear();  // what an odd display could report
  EXPECT_FALSE(CanStepDisplayMode(ui.panel, -1));
  EXPECT_FALSE(CanStepDisplayMode(ui.panel, +1));
  EXPECT_EQ(ShownDisplaySize(ui.panel), (DisplayMode{1400, 800}));
}

TEST_F(PanelFixture, ALanguageShowsFromTheNextFrameAndCancelPutsBackTheOldOne) {
  const std::string original = "language=ru\nbgm_vol=0.25\n";
  WriteSettings(original);
  SetLanguage(8);
  Open();
  const GameSettings loaded = ui.panel.saved;
  ChooseLanguage(ui, 1);
  ui.panel.edited.bgm_vol = 1.0f;
  EXPECT_EQ(CurrentLanguage(), 8) << "the frame that saw the click ends in the language it began with";
  AfterFrame();
  EXPECT_EQ(CurrentLanguage(), 1) << "the next frame shows the flag's language";
  CancelSettings(ui);
  EXPECT_FALSE(ui.panel.open);
  AfterFrame();
  EXPECT_EQ(CurrentLanguage(), 8);
  EXPECT_EQ(languagesApplied, (std::vector<int>{1, 8}));
  EXPECT_EQ(ui.panel.saved, loaded);
  EXPECT_EQ(ReadSettings(), original);

  // Opening again starts from the file, so the dropped edits are gone.
  Open();
  EXPECT_FLOAT_EQ(ui.panel.edited.bgm_vol, 0.25f);
  EXPECT_EQ(ui.panel.edited.language, 8);
}

TEST_F(PanelFixture, SaveKeepsThePreviewedLanguageAndWritesItsCode) {
  WriteSettings("language=en\nfov=90\n");
  Open();
  ChooseLanguage(ui, 1);
  AfterFrame();
  ui.panel.edited.shadows_enabled = false;
  ui.panel.edited.sfx_vol = 0.5f;
  ui.panel.edited.sfx_muted = true;
  now = 12.0;
  SaveSettings(ui);
  AfterFrame();
  EXPECT_EQ(CurrentLanguage(), 1);
  EXPECT_EQ(ui.panel.saved, ui.panel.edited);
  const GameSettings saved = LoadGameSettings(dirText);
  EXPECT_EQ(saved.language, 1);
  EXPECT_FALSE(saved.shadows_enabled);
  EXPECT_FLOAT_EQ(saved.sfx_vol, 0.5f);
  EXPECT_TRUE(saved.sfx_muted);
  EXPECT_NE(ReadSettings().find("language=de\nfov=90\n"), std::string::npos);
  EXPECT_EQ(ui.notice.text, GetTextIn(Text::SettingsSaved, 1)) << "the notice speaks the new language";
  EXPECT_DOUBLE_EQ(ui.notice.until, 16.5);
}

TEST_F(PanelFixture, AFailedSaveClosesThePanelWithTheErrorNoticeAndKeepsTheEdits) {
  test::WriteBinaryFile(dir / "data", "a file where the folder should be");
  Open();
  ChooseLanguage(ui, 7);
  AfterFrame();
  ui.panel.edited.graphics_quality = 3;
  now = 3.0;
  SaveSettings(ui);
  AfterFrame();
  EXPECT_FALSE(ui.panel.open);
  EXPECT_TRUE(ui.notice.isError);
  EXPECT_EQ(ui.notice.text, u"Impossible d'écrire client_settings.cfg. Fermez le jeu et réessayez.");
  EXPECT_DOUBLE_EQ(ui.notice.until, 7.5);
  EXPECT_EQ(ui.panel.saved.graphics_quality, 3);
  EXPECT_EQ(CurrentLanguage(), 7);
}

// Repair pressed during a run is not lost: the panel closes with a notice that says
// when it runs, and the repair starts once the run has ended.
TEST_F(PanelFixture, RepairDuringARunWaitsForItsEndAndSaysSo) {
  WriteSettings("language=en\n");
  Open();
  ChooseLanguage(ui, 8);
  AfterFrame();
  now = 2.0;
  RepairFromSettings(ui, true, now);
  EXPECT_FALSE(ui.panel.open);
  AfterFrame();
  EXPECT_EQ(repairs, 0);
  EXPECT_EQ(CurrentLanguage(), 0);
  EXPECT_EQ(ui.notice.text, u"Repair will run once the update has finished.");
  EXPECT_FALSE(ui.notice.isError);
  EXPECT_FALSE(TakeQueuedRepair(ui, true)) << "the run is still going";
  EXPECT_TRUE(TakeQueuedRepair(ui, false));
  AfterFrame();
  EXPECT_EQ(repairs, 1);
  EXPECT_FALSE(TakeQueuedRepair(ui, false)) << "asked for once";
  // With no run in progress it starts at once.
  Open();
  RepairFromSettings(ui, false, now);
  AfterFrame();
  EXPECT_EQ(repairs, 2);
  EXPECT_EQ(ReadSettings(), "language=en\n") << "unsaved edits are dropped";
}

// The download limit is the launcher's own: Save writes it to the launcher's file and
// leaves the game's file to the game's own settings.
TEST_F(PanelFixture, TheDownloadLimitStepsThroughItsChoicesAndIsSavedInTheLaunchersFile) {
  WriteSettings("language=en\n");
  test::WriteBinaryFile(dir / "data" / "launcher_settings.txt", "download_limit=3145728\r\n");
  Open();
  EXPECT_EQ(ui.panel.editedLauncher.downloadLimit, 3u << 20);
  EXPECT_EQ(DownloadLimitText(3u << 20), u"3\u00A0MB/s");
  EXPECT_TRUE(StepDownloadLimit(ui.panel.editedLauncher, -1));  // a value by hand: to the choice below it
  EXPECT_EQ(ui.panel.editedLauncher.downloadLimit, 2u << 20);
  EXPECT_TRUE(StepDownloadLimit(ui.panel.editedLauncher, -1));
  EXPECT_TRUE(StepDownloadLimit(ui.panel.editedLauncher, -1));
  EXPECT_EQ(ui.panel.editedLauncher.downloadLimit, 0u);
  EXPECT_EQ(DownloadLimitText(0), u"Off");
  EXPECT_FALSE(StepDownloadLimit(ui.panel.editedLauncher, -1));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(StepDownloadLimit(ui.panel.editedLauncher, +1));
  EXPECT_EQ(ui.panel.editedLauncher.downloadLimit, 25u << 20);
  EXPECT_FALSE(StepDownloadLimit(ui.panel.editedLauncher, +1));
  EXPECT_TRUE(StepDownloadLimit(ui.panel.editedLauncher, -1));
  SaveSettings(ui);
  AfterFrame();
  EXPECT_EQ(test::ReadBinaryFile(dir / "data" / "launcher_settings.txt"), "download_limit=10485760\r\n");
  EXPECT_EQ(ReadSettings().find("download"), std::string::npos) << ReadSettings();
  // Cancel leaves the file as it was.
  Open();
  StepDownloadLimit(ui.panel.editedLauncher, +1);
  CancelSettings(ui);
  AfterFrame();
  EXPECT_EQ(test::ReadBinaryFile(dir / "data" / "launcher_settings.txt"), "download_limit=10485760\r\n");
  SetLanguage(7);
  EXPECT_EQ(DownloadLimitText(5u << 20), u"5\u00A0Mo/s");
  SetLanguage(0);
}

TEST_F(PanelFixture, TheNoticeShowsForItsTimeOnTheSteadyClockAndFadesAtTheEnd) {
  EXPECT_EQ(NoticeOpacity(ui.notice, 0), 0.0f) << "no notice";
  ShowNotice(ui, u"Saved", false, 4.5, 10.0);
  struct Case {
    double now;
    float opacity;
  } cases[] = {{10.0, 1.0f}, {14.0, 1.0f}, {14.3, 0.5f}, {14.5, 0.0f}, {14.6, 0.0f}};
  for (const Case& c : cases) EXPECT_NEAR(NoticeOpacity(ui.notice, c.now), c.opacity, 1e-4) << c.now;
}

TEST_F(PanelFixture, EscapeCancelsTheOpenPanelAndEnterStartsTheGameOnlyWhenReadyAndClosed) {
  struct Case {
    Key key;
    Phase phase;
    bool panelOpen, gameStarting;
    bool starts, closes;
    bool offlinePlay = false;
  } cases[] = {
      {Key::Enter, Phase::Ready, false, false, true, false},
      {Key::Enter, Phase::Failed, false, false, true, false, true},  // PLAY of the installed patch
      {Key::Enter, Phase::Downloading, false, false, false, false},
      {Key::Enter, Phase::Failed, false, false, false, false},  // Enter never retries
      {Key::Enter, Phase::Ready, true, false, false, false},
      {Key::Enter, Phase::Ready, false, true, false, false},
      {Key::Escape, Phase::Ready, true, false, false, true},
      {Key::Escape, Phase::Ready, false, false, false, false},
      {Key::Space, Phase::Ready, false, false, false, false},
  };
  WriteSettings("language=fr\n");
  for (const Case& c : cases) {
    ui = UiState{};
    gameStarts = 0;
    languagesApplied.clear();
    if (c.panelOpen) Open();
    ui.gameStarting = c.gameStarting;
    snapshot.phase = c.phase;
    snapshot.offlinePlay = c.offlinePlay;
    input.keys = {KeyPress{c.key, false}};
    ScreenContext ctx = Context();
    TakeScreenKeys(ctx);
    AfterFrame();
    const int key = static_cast<int>(c.key);
    EXPECT_EQ(gameStarts, c.starts ? 1 : 0) << key << " in phase " << static_cast<int>(c.phase);
    EXPECT_EQ(ui.panel.open, c.panelOpen && !c.closes) << key;
    EXPECT_EQ(input.keys.empty(), c.starts || c.closes) << "a key nobody answers stays for the controls";
    if (c.closes) {
      EXPECT_EQ(languagesApplied, std::vector<int>(1, 0));
    }
  }
}

// Tab walks the stops the last frame drew, Shift+Tab walks back, Space or Enter presses
// the focused stop (Enter is then not PLAY), and a click or another layer drops the focus.
TEST_F(PanelFixture, TabWalksTheControlsAndSpaceOrEnterPressesTheFocusedOne) {
  snapshot.phase = Phase::Ready;
  const RectF stops[] = {{10, 10, 20, 20}, {30, 10, 40, 20}, {50, 10, 60, 20}};
  // One frame of the screens with these keys: which stop is focused and which pressed.
  const auto frame = [&](std::vector<KeyPress> keys, int& focused, int& pressed) {
    input.keys = std::move(keys);
    ScreenContext ctx = Context();
    TakeScreenKeys(ctx);
    focused = pressed = -1;
    for (int i = 0; i < 3; ++i) {
      const FocusStopResult stop = FocusStop(input, ui.focus, stops[i]);
      if (stop.focused) focused = i;
      if (stop.pressed) pressed = i;
    }
    EndFocusFrame(ui.focus);
    AfterFrame();
  };
  int focused = 0, pressed = 0;
  frame({}, focused, pressed);
  EXPECT_EQ(focused, -1);
  frame({{Key::Tab, false}}, focused, pressed);
  EXPECT_EQ(focused, 0);
  frame({{Key::Tab, false}}, focused, pressed);
  frame({{Key::Enter, false}}, focused, pressed);
  EXPECT_EQ(focused, 1);
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(gameStarts, 0) << "Enter pressed the focused control, not PLAY";
  frame({{Key::Tab, true}}, focused, pressed);
  frame({{Key::Tab, true}}, focused, pressed);
  EXPECT_EQ(focused, 2) << "backwards from the first is the last";
  frame({{Key::Space, false}}, focused, pressed);
  EXPECT_EQ(pressed, 2);
  EXPECT_EQ(ui.focus.ring.left, 50);
  // A pointer press drops the focus: Enter is PLAY again.
  input.pressPending = true;
  frame({}, focused, pressed);
  input.pressPending = false;
  EXPECT_EQ(focused, -1);
  frame({{Key::Enter, false}}, focused, pressed);
  EXPECT_EQ(pressed, -1);
  EXPECT_EQ(gameStarts, 1);
  // The settings panel's stops are its own: opening it starts without focus.
  frame({{Key::Tab, false}}, focused, pressed);
  EXPECT_EQ(focused, 0);
  WriteSettings("language=en\n");
  Open();
  frame({}, focused, pressed);
  EXPECT_EQ(focused, -1);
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
  // The two Portuguese tiles name their country under the language.
  EXPECT_EQ(LanguageTileName(2).name, u"Português");
  EXPECT_EQ(LanguageTileName(2).region, u"Portugal");
  EXPECT_EQ(LanguageTileName(3).name, u"Português");
  EXPECT_EQ(LanguageTileName(3).region, u"Brasil");
  EXPECT_EQ(LanguageTileName(6).name, u"العربية");
  EXPECT_EQ(LanguageTileName(6).region, u"");
  EXPECT_EQ(DisplaySizeText({1366, 768}), u"1366 \u00D7 768");
}

}  // namespace
}  // namespace vyr::patcher
