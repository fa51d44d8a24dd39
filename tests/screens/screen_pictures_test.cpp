// The screens drawn through the real renderer into an offscreen picture: the clicks
// that reach each control through the drawing code, a few pixels that prove the
// layers, a check that every catalogue text fits its box, and PNGs of every screen
// in English, German, Russian and Arabic and of the settings panel in every language,
// for a person to look at (build folder: screens-pictures/).
#include <objbase.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/game_launch.h"
#include "game/settings.h"
#include "i18n/catalogue.h"
#include "i18n/failure_text.h"
#include "i18n/format.h"
#include "i18n/language.h"
#include "render/embers.h"
#include "platform/utf.h"
#include "render/renderer.h"
#include "screens/click_rule.h"
#include "screens/focus.h"
#include "screens/palette.h"
#include "screens/screens.h"
#include "screens/settings_edit.h"
#include "screens/settings_layout.h"
#include "test_env.h"
#include "test_files.h"

namespace vyr::patcher {
namespace {

namespace fs = std::filesystem;

// The renderer, its offscreen picture and the two decoded pictures: made once for the
// whole program, since decoding and the first target cost about a second under Wine.
struct Device {
  Renderer renderer;
  OffscreenPicture picture;
  ImageSlot background;
  ImageSlot emblem;

  bool Create() {
    if (!renderer.Initialize(nullptr, 96)) return false;
    if (!renderer.CreateOffscreen(1024, 600, 96, picture)) return false;
    renderer.LoadResourceImage(101, background);
    renderer.LoadResourceImage(102, emblem);
    return true;
  }
};

Device* theDevice = nullptr;
Device* freshDevice = nullptr;  // composes frames from nothing, to compare with


// The launcher window as far as the screens see it: the UI state, the input, the
// clocks, drawing with the shared device; what the screens ask for is recorded after
// each frame (and the language applied), as the window does it.
struct FakeWindow {
  Renderer& renderer = theDevice->renderer;
  OffscreenPicture& picture = theDevice->picture;
  const ImageSlot* background = &theDevice->background;  // a test may put a plain one
  const ImageSlot& emblem = theDevice->emblem;
  std::vector<EmberParticle> particles;
  std::mt19937 generator{20261230};
  InputState input;
  Snapshot snapshot;
  UiState ui;
  double clock = 5.0;
  double now = 5.0;
  bool updaterRunning = false;
  std::u16string launcherDir;
  std::vector<std::string> calls;  // requests in the order the window carries them out

  bool Create(const fs::path& dir) {
    launcherDir = dir.u16string();
    if (!theDevice) return false;
    UpdateEmbers(particles, generator, 0, 0);
    ApplyLanguage(0);
    return true;
  }

  void ApplyLanguage(int language) {
    SetLanguage(language);
    renderer.SetLocale(GetLanguage(language).locale);
  }

  ScreenContext Context() {
    return ScreenContext{.renderer = &renderer,
                         .snapshot = snapshot,
                         .input = input,
                         .ui = ui,
                         .clock = clock,
                         .now = now,
                         .updaterRunning = updaterRunning,
                         .images = {background, &emblem},
                         .particles = &particles};
  }

  // One frame as the frame controller runs it, then its requests.
  void Frame() {
    ASSERT_TRUE(renderer.BeginFrameOn(picture));
    BeginInputFrame(input);
    ScreenContext ctx = Context();
    DrawScreens(ctx);
    renderer.EndFrame();
    EndInputFrame(input);
    TakeQueuedRepair(ui, updaterRunning);
    WindowRequests requests = std::exchange(ui.requests, WindowRequests{});
    if (requests.language >= 0) {
      calls.push_back("language " + std::to_string(requests.language));
      ApplyLanguage(requests.language);
    }
    if (requests.startGame) calls.push_back("startGame");
    if (requests.retry) calls.push_back("retry");
    if (requests.repair) calls.push_back("repair");
    if (requests.pauseDownloads) calls.push_back("pause");
    if (requests.resumeDownloads) calls.push_back("resume");
    if (requests.openSettings) {
      calls.push_back("openSettings");
      OpenPanel(ui, ReadPanelContents(launcherDir), CurrentLanguage());
    }
    if (requests.saveSettings) {
      calls.push_back("save");
      SettingsSaveEnded(ui, SaveGameSettings(launcherDir, *requests.saveSettings), now);
    }
    if (!requests.openLink.empty()) {
      calls.push_back("open " + std::string(requests.openLink.begin(), requests.openLink.end()));
    }
    if (requests.minimize) calls.push_back("minimize");
    if (requests.close) calls.push_back("close");
  }

  // Only the given layers, for checks that need the texts and no picture (the background
  // alone costs more than all the texts under Wine).
  void DrawLayers(std::initializer_list<void (*)(ScreenContext&)> layers) {
    ASSERT_TRUE(renderer.BeginFrameOn(picture));
    BeginInputFrame(input);
    ScreenContext ctx = Context();
    for (auto layer : layers) layer(ctx);
    renderer.EndFrame();
    EndInputFrame(input);
  }

  // A press and release at (x, y), as the window procedure queues them, then the two
  // frames that take them.
  void ClickAt(float x, float y) {
    QueueInput(input, InputEvent{InputEventKind::Move, DipPoint{x, y}, {}});
    QueueInput(input, InputEvent{InputEventKind::Press, DipPoint{x, y}, {}});
    QueueInput(input, InputEvent{InputEventKind::Release, DipPoint{x, y}, {}});
    Frame();
    Frame();
  }

  void Press(Key key) {
    QueueInput(input, InputEvent{InputEventKind::KeyDown, {}, KeyPress{key, false}});
    Frame();
  }

  // The screens of the current state composed with the device's renderer into frame,
  // as the window composes them, from copies of the input and the UI state.
  void Compose(Device& device, std::vector<std::uint32_t>& frame) {
    frame.resize(1024 * 600);  // kept between frames, as the window's is: only changes are composed
    InputState frameInput = input;
    frameInput.queue.clear();
    UiState frameUi = ui;
    ASSERT_TRUE(device.renderer.BeginComposedFrame(1024, 600));
    BeginInputFrame(frameInput);
    ScreenContext ctx{.renderer = &device.renderer,
                      .snapshot = snapshot,
                      .input = frameInput,
                      .ui = frameUi,
                      .clock = clock,
                      .now = now,
                      .updaterRunning = updaterRunning,
                      .images = {&device.background, &device.emblem},
                      .particles = &particles};
    DrawScreens(ctx);
    device.renderer.EndComposedFrame(frame.data(), 1024);
  }

  std::vector<std::uint32_t> AllPixels() {
    std::vector<std::uint32_t> pixels;
    EXPECT_TRUE(renderer.ReadPixels(picture, pixels));
    return pixels;
  }

  std::uint32_t Pixel(int x, int y) {
    std::vector<std::uint32_t> pixels;
    EXPECT_TRUE(renderer.ReadPixels(picture, pixels));
    return pixels.at(static_cast<std::size_t>(y) * 1024 + static_cast<std::size_t>(x));
  }

  void Save(const std::string& name) {
    const fs::path dir = test::BinaryDir() / "screens-pictures";
    fs::create_directories(dir);
    EXPECT_TRUE(renderer.SavePng(picture, (dir / (name + ".png")).u16string())) << name;
  }
};

int Red(std::uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }

// The largest difference of a colour channel between two frames at every step-th pixel
// of every step-th row, and where it is.
struct Difference {
  int most = 0;
  int x = 0;
  int y = 0;
  int beyond = 0;  // samples that differ by more than 12
};
Difference Compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int step) {
  Difference d;
  for (int y = step / 2; y < 600; y += step) {
    for (int x = step / 2; x < 1024; x += step) {
      const std::uint32_t p = a[static_cast<std::size_t>(y) * 1024 + x], q = b[static_cast<std::size_t>(y) * 1024 + x];
      int most = 0;
      for (int shift : {0, 8, 16}) {
        most = std::max(most, std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)));
      }
      if (most > 12) ++d.beyond;
      if (most > d.most) {
        d.most = most;
        d.x = x;
        d.y = y;
      }
    }
  }
  return d;
}

void SaveFrame(const std::vector<std::uint32_t>& frame, const std::string& name) {
  Renderer& r = freshDevice->renderer;
  OffscreenPicture picture;
  ImageSlot slot;
  if (!r.CreateOffscreen(1024, 600, 96, picture) || !r.LoadImagePixels(frame.data(), 1024, 600, slot) ||
      !r.BeginFrameOn(picture)) {
    ADD_FAILURE() << "cannot save " << name;
    return;
  }
  r.DrawImage(slot, RectF{0, 0, 1024, 600}, 1.0f);
  r.EndFrame();
  const fs::path dir = test::BinaryDir() / "screens-pictures";
  fs::create_directories(dir);
  EXPECT_TRUE(r.SavePng(picture, (dir / (name + ".png")).u16string())) << name;
}
int Green(std::uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }

class Screens : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (Device** device : {&theDevice, &freshDevice}) {
      if (*device) continue;
      *device = new Device;  // lives until the program ends, like the window's renderer
      if (!(*device)->Create()) {
        delete *device;
        *device = nullptr;
      }
    }
  }
  void SetUp() override {
    dir = test::ScratchDir(std::string("screens_pictures_") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(window.Create(dir));
  }
  void TearDown() override { SetLanguage(0); }

  void WriteSettingsFile(const std::string& text) {
    fs::create_directories(dir / "data");
    test::WriteBinaryFile(dir / "data" / "client_settings.cfg", text);
  }
  void OpenPanel() {
    RequestOpenSettings(window.ui);
    window.Frame();
    ASSERT_TRUE(window.ui.panel.open);
  }

  fs::path dir;
  FakeWindow window;
};

Snapshot Downloading() {
  Snapshot s;
  s.phase = Phase::Downloading;
  s.doneBytes = 1048576 * 3;
  s.totalBytes = 1048576 * 8;
  s.fileIndex = 2;
  s.fileCount = 5;
  s.bytesPerSecond = 2097152;
  s.file = u"pack/textures.vpak";
  s.patchVersion = 2;
  s.created = u"2026-12-30 08:00:00";
  s.website = u"https://vyr.example/";
  s.discord = u"https://discord.example/vyr";
  s.news = {{u"2026-12-30", u"Winter festival", u"Snow falls on the citadel: new quests and a frozen market until January."},
            {u"2026-12-20", u"Patch 2 notes", u"Faster loading, fixed the bridge of Ashkar, new music in the northern pass."},
            {u"2026-12-01", u"Servers moved", u"Our servers now live closer to you; expect lower latency in the evening."},
            {u"2026-11-15", u"Not shown", u"Only three items fit."}};
  return s;
}

TEST_F(Screens, TheActionButtonActsOnlyInItsClickableStates) {
  struct Case {
    Phase phase;
    bool gameStarting;
    const char* call;  // nullptr: the click does nothing
    bool paused = false;
    bool offlinePlay = false;
  } cases[] = {
      {Phase::Ready, false, "startGame"},       {Phase::Failed, false, "retry"},
      {Phase::Downloading, false, "pause"},     {Phase::Downloading, false, "resume", true},
      {Phase::Connecting, false, nullptr},      {Phase::Checking, false, nullptr},
      {Phase::Ready, true, nullptr},            {Phase::Failed, false, "startGame", false, true},
  };
  for (const Case& c : cases) {
    window.calls.clear();
    window.snapshot = Snapshot{};
    window.snapshot.phase = c.phase;
    window.snapshot.paused = c.paused;
    window.snapshot.offlinePlay = c.offlinePlay;
    window.ui.gameStarting = c.gameStarting;
    window.ClickAt(878, 518);
    if (c.call) {
      EXPECT_EQ(window.calls, std::vector<std::string>{c.call}) << static_cast<int>(c.phase);
    } else {
      EXPECT_TRUE(window.calls.empty()) << static_cast<int>(c.phase);
    }
    // Body colour: the red gradient in the clickable and starting states, dark brown when busy.
    const std::uint32_t body = window.Pixel(790, 548);
    const bool red = (c.call != nullptr && c.phase != Phase::Downloading) || c.gameStarting;
    EXPECT_EQ(Red(body) > Green(body) * 2, red) << std::hex << body;
  }
  // Beside PLAY of the installed patch, RETRY looks for the update again.
  window.calls.clear();
  window.ClickAt(878, 576);
  EXPECT_EQ(window.calls, std::vector<std::string>{"retry"});
  window.snapshot.offlinePlay = false;
  window.calls.clear();
  window.ClickAt(878, 576);
  EXPECT_TRUE(window.calls.empty()) << "no second RETRY when RETRY is the button";
}

// Held down on it, the action button sinks; released elsewhere it does nothing.
TEST_F(Screens, TheActionButtonSinksWhilePressed) {
  for (Phase phase : {Phase::Ready, Phase::Downloading}) {
    window.snapshot.phase = phase;
    window.input.mousePos = {-1, -1};
    window.Frame();
    const std::uint32_t resting = window.Pixel(795, 515);
    window.input.mousePos = {878, 530};
    window.Frame();
    const std::uint32_t hovered = window.Pixel(795, 515);
    EXPECT_GT(Red(hovered), Red(resting) + 8) << std::hex << resting << " " << hovered;
    QueueInput(window.input, InputEvent{InputEventKind::Press, DipPoint{878, 530}, {}});
    window.Frame();
    const std::uint32_t pressed = window.Pixel(795, 515);
    EXPECT_LT(Red(pressed), Red(hovered) - 15) << std::hex << hovered << " " << pressed;
    QueueInput(window.input, InputEvent{InputEventKind::Move, DipPoint{500, 300}, {}});
    QueueInput(window.input, InputEvent{InputEventKind::Release, DipPoint{500, 300}, {}});
    window.Frame();
    window.Frame();
    EXPECT_TRUE(window.calls.empty());
  }
}

// Every news item the manifest holds, three to a page, and the pager's arrows.
TEST_F(Screens, TheNewsPagerShowsEveryItem) {
  window.snapshot = Downloading();
  window.snapshot.news.clear();
  for (int i = 1; i <= 8; ++i) {
    window.snapshot.news.push_back({u"2026-12-0" + std::u16string(1, static_cast<char16_t>(u'0' + i)),
                                    u"Item " + std::u16string(1, static_cast<char16_t>(u'0' + i)), u"Text."});
  }
  window.Frame();
  EXPECT_EQ(window.ui.newsPage, 0);
  window.ClickAt(951, 426);  // forward
  window.ClickAt(951, 426);
  EXPECT_EQ(window.ui.newsPage, 2);
  window.ClickAt(951, 426);  // past the last page: nothing
  EXPECT_EQ(window.ui.newsPage, 2);
  // The last page holds items 7 and 8: its third place is empty panel.
  auto bright = [&](int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; y += 2) {
      for (int x = x0; x < x1; x += 2) count += Red(window.Pixel(x, y)) > 150 ? 1 : 0;
    }
    return count;
  };
  EXPECT_GT(bright(662, 236, 800, 262), 5) << "item 8's title";
  EXPECT_EQ(bright(662, 332, 800, 358), 0) << "a third item on the last page";
  window.ClickAt(677, 426);  // back
  EXPECT_EQ(window.ui.newsPage, 1);
  window.snapshot.news.resize(2);  // a new manifest with fewer items: back to a page that exists
  window.Frame();
  EXPECT_EQ(window.ui.newsPage, 0);
}

TEST_F(Screens, WindowButtonsAndLinksCallTheirActions) {
  window.snapshot = Downloading();
  window.Frame();  // the links are laid out from measured text
  window.ClickAt(992, 23);
  window.ClickAt(952, 23);
  window.ClickAt(870, 23);  // DISCORD sits against the rule at 884
  EXPECT_EQ(window.calls, (std::vector<std::string>{"close", "minimize", "open https://discord.example/vyr"}));
  // A press on Minimize released on Close is no click.
  window.calls.clear();
  QueueInput(window.input, InputEvent{InputEventKind::Press, DipPoint{952, 23}, {}});
  QueueInput(window.input, InputEvent{InputEventKind::Move, DipPoint{992, 23}, {}});
  QueueInput(window.input, InputEvent{InputEventKind::Release, DipPoint{992, 23}, {}});
  window.Frame();
  window.Frame();
  EXPECT_TRUE(window.calls.empty());
}

TEST_F(Screens, TheGearOpensThePanelAndThenTheMainScreenIgnoresThePointer) {
  WriteSettingsFile("language=en\n");
  window.snapshot.phase = Phase::Ready;
  window.ClickAt(912, 23);
  EXPECT_EQ(window.calls, std::vector<std::string>{"openSettings"});
  EXPECT_TRUE(window.ui.panel.open);
  window.calls.clear();
  window.Frame();
  for (const RectF& r : window.input.lastHotRects) {
    EXPECT_GE(r.top, 62) << "only the panel's controls are hot while it is open";
  }
  EXPECT_FALSE(InLastHotRects(window.input, {878, 518})) << "the action button is not hot under the panel";
  window.ClickAt(992, 23);  // the window's close button, under the dark veil
  window.Press(Key::Enter);  // Enter does nothing while the panel is open
  EXPECT_TRUE(window.calls.empty());
  EXPECT_TRUE(window.ui.panel.open);
}

TEST_F(Screens, PanelClicksEditTheWorkingCopyAndSaveWritesIt) {
  WriteSettingsFile("fov=90\nwindow_mode=maximized\nlanguage=en\n");
  OpenPanel();
  namespace L = settings_layout;
  auto centre = [](const RectF& r) { return DipPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
  const DipPoint windowed = centre(L::Segment(L::kWindowModeSegments, 0, 3));
  window.ClickAt(windowed.x, windowed.y);
  const DipPoint ultra = centre(L::Segment(L::kQualitySegments, 3, 4));
  window.ClickAt(ultra.x, ultra.y);
  window.ClickAt(400, 292);  // the shadows switch's On/Off label is part of its hit area
  const DipPoint german = centre(L::LanguageTile(1));
  window.ClickAt(german.x, german.y);
  EXPECT_EQ(CurrentLanguage(), 1) << "the flag previews its language from the next frame";

  // Drag the music slider to the far left, beyond its track.
  const RectF track = L::SliderTrack(L::kMusicRowY);
  QueueInput(window.input, InputEvent{InputEventKind::Press, DipPoint{700, (track.top + track.bottom) / 2}, {}});
  window.Frame();
  QueueInput(window.input, InputEvent{InputEventKind::Move, DipPoint{500, 300}, {}});
  window.Frame();
  QueueInput(window.input, InputEvent{InputEventKind::Release, DipPoint{500, 300}, {}});
  window.Frame();
  EXPECT_FLOAT_EQ(window.ui.panel.edited.bgm_vol, 0.0f);

  // A quick click on the effects slider: press and release before the next frame.
  const RectF effects = L::SliderTrack(L::kEffectsRowY);
  window.ClickAt(effects.left + (effects.right - effects.left) * 0.25f, (effects.top + effects.bottom) / 2);
  EXPECT_FLOAT_EQ(window.ui.panel.edited.sfx_vol, 0.25f);

  const DipPoint save = centre(L::kSaveButton);
  window.ClickAt(save.x, save.y);
  EXPECT_FALSE(window.ui.panel.open);
  EXPECT_EQ(window.ui.notice.text, GetTextIn(Text::SettingsSaved, 1));
  // The screens draw the notice over everything, for 4.5 s of the steady clock whatever
  // the animation clock does.
  auto noticeBorder = [&] { return window.Pixel(512, 56); };
  window.Frame();
  EXPECT_GT(Red(noticeBorder()), 150) << std::hex << noticeBorder();
  window.now += 4.6;
  window.Frame();
  EXPECT_LT(Red(noticeBorder()), 120) << std::hex << noticeBorder();
  const GameSettings saved = LoadGameSettings(window.launcherDir);
  EXPECT_EQ(saved.window_mode, 0);
  EXPECT_EQ(saved.graphics_quality, 3);
  EXPECT_FALSE(saved.shadows_enabled);
  EXPECT_EQ(saved.language, 1);
  EXPECT_FLOAT_EQ(saved.bgm_vol, 0.0f);
  EXPECT_FLOAT_EQ(saved.sfx_vol, 0.25f);
  EXPECT_EQ(test::ReadBinaryFile(dir / "data" / "client_settings.cfg").rfind("fov=90\n", 0), 0u);
}

TEST_F(Screens, CancelAndTheCloseCrossRestoreTheLanguage) {
  WriteSettingsFile("language=ru\n");
  window.ApplyLanguage(8);
  for (const RectF& closer : {settings_layout::kCancelButton, settings_layout::kCloseCross}) {
    OpenPanel();
    const RectF tile = settings_layout::LanguageTile(6);
    window.ClickAt((tile.left + tile.right) / 2, 420);
    EXPECT_EQ(CurrentLanguage(), 6);
    // Arabic lays the panel out as its mirror image: the closer is on the other side.
    const RectF mirrored = HorizontalMirror::Of(1024).Rect(closer);
    window.ClickAt((mirrored.left + mirrored.right) / 2, (mirrored.top + mirrored.bottom) / 2);
    EXPECT_FALSE(window.ui.panel.open);
    EXPECT_EQ(CurrentLanguage(), 8);
  }
  EXPECT_EQ(test::ReadBinaryFile(dir / "data" / "client_settings.cfg"), "language=ru\n");
}

TEST_F(Screens, RepairDuringARunStartsWhenTheRunEnds) {
  WriteSettingsFile("language=en\n");
  OpenPanel();
  window.calls.clear();
  window.updaterRunning = true;
  window.ClickAt(684, 318);
  EXPECT_FALSE(window.ui.panel.open);
  EXPECT_EQ(window.ui.notice.text, u"Repair will run once the update has finished.");
  EXPECT_EQ(window.calls, (std::vector<std::string>{"language 0"}));
  window.Frame();
  window.updaterRunning = false;
  window.Frame();
  EXPECT_EQ(window.calls, (std::vector<std::string>{"language 0", "repair"}));
  OpenPanel();
  window.calls.clear();
  window.ClickAt(684, 318);
  EXPECT_EQ(window.calls, (std::vector<std::string>{"language 0", "repair"}));
}

// Tab walks the window's controls with a visible ring, Space presses the focused one.
TEST_F(Screens, TabShowsTheFocusAndSpacePressesIt) {
  window.snapshot = Downloading();
  window.snapshot.phase = Phase::Ready;
  window.Frame();
  for (int i = 0; i < 30 && !(window.ui.focus.index >= 0 && window.ui.focus.ring.left == 772); ++i) window.Press(Key::Tab);
  ASSERT_EQ(window.ui.focus.ring.left, 772) << "Tab never reached PLAY";
  // The ring sits 3 DIPs outside the button, pale gold over the dark status area.
  EXPECT_GT(Red(window.Pixel(820, 477)), 180) << std::hex << window.Pixel(820, 477);
  window.calls.clear();
  window.Press(Key::Space);
  window.Frame();
  EXPECT_EQ(window.calls, std::vector<std::string>{"startGame"});
}

TEST_F(Screens, TheProgressFillReachesTheFractionAndTurnsRedOnFailure) {
  window.snapshot = Downloading();  // 3 of 8 MiB: the fill ends at 41 + 698 * 0.375 = 302.75
  window.clock = 0.2;               // the sheen is near the start, away from the samples
  window.Frame();
  const std::uint32_t filled = window.Pixel(290, 515);
  const std::uint32_t empty = window.Pixel(330, 515);
  EXPECT_GT(Red(filled), Red(empty) + 80) << std::hex << filled << " " << empty;
  window.snapshot.phase = Phase::Failed;
  window.snapshot.failure.kind = FailureKind::DownloadFailed;
  window.snapshot.failure.subject = u"pack/textures.vpak";
  window.Frame();
  const std::uint32_t red = window.Pixel(290, 515);
  EXPECT_GT(Red(red), Green(red) * 2) << std::hex << red;
  EXPECT_GT(Red(red), Red(window.Pixel(330, 515)) + 40);
}

// Arabic lays the window out as the mirror image of the left-to-right layout: the hot
// rectangles lie where the mirrored controls are drawn, a click there reaches them (and
// one at the unmirrored place does not), the progress bar fills from the right, sliders
// run from the right, and the artwork's own pixels stay as they are.
TEST_F(Screens, ArabicMirrorsTheLayoutAndClicksFollowIt) {
  const HorizontalMirror mirror = HorizontalMirror::Of(1024);
  auto at = [&](float x, float y) { return DipPoint{mirror.X(x), y}; };
  window.snapshot = Downloading();
  window.snapshot.phase = Phase::Ready;
  window.ApplyLanguage(0);
  window.Frame();
  const std::uint32_t artwork = window.Pixel(512, 330);  // behind everything, near the middle
  window.ApplyLanguage(6);
  window.Frame();
  // The action button and the three window buttons: hot where they are drawn, mirrored.
  auto hot = [&](const RectF& r) {
    return std::any_of(window.input.lastHotRects.begin(), window.input.lastHotRects.end(), [&](const RectF& h) {
      return h.left == r.left && h.right == r.right && h.top == r.top && h.bottom == r.bottom;
    });
  };
  for (const RectF& control : {RectF{772, 480, 984, 556}, RectF{972, 6, 1012, 40}, RectF{932, 6, 972, 40},
                               RectF{892, 6, 932, 40}}) {
    EXPECT_TRUE(hot(mirror.Rect(control))) << control.left;
    EXPECT_FALSE(hot(control)) << control.left;
  }
  const std::uint32_t picture = window.Pixel(512, 330);
  for (int shift : {0, 8, 16}) {
    EXPECT_NEAR(static_cast<int>((picture >> shift) & 0xFF), static_cast<int>((artwork >> shift) & 0xFF), 3)
        << "the artwork is not turned around";
  }

  window.ClickAt(878, 518);  // where PLAY is in the other languages
  window.ClickAt(952, 23);
  EXPECT_TRUE(window.calls.empty());
  const DipPoint play = at(878, 518);
  const DipPoint minimize = at(952, 23);
  window.ClickAt(play.x, play.y);
  window.ClickAt(minimize.x, minimize.y);
  EXPECT_EQ(window.calls, (std::vector<std::string>{"startGame", "minimize"}));

  // 3 of 8 MiB: the fill ends 698 * 0.375 from the bar's right end.
  window.snapshot = Downloading();
  window.clock = 0.2;
  window.Frame();
  const std::uint32_t filled = window.Pixel(static_cast<int>(mirror.X(290)), 515);
  const std::uint32_t empty = window.Pixel(static_cast<int>(mirror.X(330)), 515);
  EXPECT_GT(Red(filled), Red(empty) + 80) << std::hex << filled << " " << empty;

  // PAUSE, the news pages and RETRY beside PLAY are where they are drawn too.
  window.calls.clear();
  window.ClickAt(play.x, play.y);
  EXPECT_EQ(window.calls, std::vector<std::string>{"pause"});
  window.snapshot.news.resize(8, SnapshotNews{u"2026-12-01", u"More", u"Text."});
  window.ClickAt(951, 426);  // where the next page's arrow is in the other languages
  EXPECT_EQ(window.ui.newsPage, 0);
  const DipPoint nextPage = at(951, 426);
  window.ClickAt(nextPage.x, nextPage.y);
  EXPECT_EQ(window.ui.newsPage, 1);
  window.snapshot.phase = Phase::Failed;
  window.snapshot.failure.kind = FailureKind::Unreachable;
  window.snapshot.offlinePlay = true;
  window.calls.clear();
  window.ClickAt(878, 576);
  EXPECT_TRUE(window.calls.empty());
  const DipPoint retry = at(878, 576);
  window.ClickAt(retry.x, retry.y);
  EXPECT_EQ(window.calls, std::vector<std::string>{"retry"});
  window.snapshot = Downloading();

  namespace L = settings_layout;
  WriteSettingsFile("language=ar\n");
  window.snapshot.phase = Phase::Ready;
  OpenPanel();
  const RectF effects = L::SliderTrack(L::kEffectsRowY);
  const DipPoint quarter = at(effects.left + (effects.right - effects.left) * 0.25f, (effects.top + effects.bottom) / 2);
  window.ClickAt(quarter.x, quarter.y);
  EXPECT_FLOAT_EQ(window.ui.panel.edited.sfx_vol, 0.25f) << "a quarter of the way from the track's right end";
  // Focused, the slider moves the way the arrow key points: Left is up here.
  const RectF effectsHit = Inflate(effects, 8);
  auto onEffects = [&] { return window.ui.focus.ring.left == effectsHit.left && window.ui.focus.ring.top == effectsHit.top; };
  for (int i = 0; i < 40 && !onEffects(); ++i) window.Press(Key::Tab);
  ASSERT_TRUE(onEffects()) << "Tab never reached the effects slider";
  window.Press(Key::Left);
  EXPECT_FLOAT_EQ(window.ui.panel.edited.sfx_vol, 0.3f);
  window.Press(Key::Right);
  EXPECT_FLOAT_EQ(window.ui.panel.edited.sfx_vol, 0.25f);
  const RectF fullscreen = mirror.Rect(L::Segment(L::kWindowModeSegments, 2, 3));
  window.ClickAt((fullscreen.left + fullscreen.right) / 2, (fullscreen.top + fullscreen.bottom) / 2);
  EXPECT_EQ(window.ui.panel.edited.window_mode, 2);
  EXPECT_GT(mirror.Rect(L::Segment(L::kWindowModeSegments, 0, 3)).left, fullscreen.right)
      << "the first segment lies at the right";
  const RectF save = mirror.Rect(L::kSaveButton);
  const RectF cancel = mirror.Rect(L::kCancelButton);
  EXPECT_LT(save.right, cancel.left) << "Save is left of Cancel";
  window.calls.clear();
  window.ClickAt((save.left + save.right) / 2, (save.top + save.bottom) / 2);
  EXPECT_EQ(window.calls, std::vector<std::string>{"save"});
  EXPECT_EQ(LoadGameSettings(window.launcherDir).window_mode, 2);
}

// Every state of the main screen the pictures and the fit check go through.
struct Shot {
  const char* name;
  Snapshot snapshot;
  bool gameStarting;
};

std::vector<Shot> EveryState() {
  std::vector<Shot> shots;
  Snapshot s;
  shots.push_back({"connecting", s, false});
  s = Downloading();
  shots.push_back({"downloading", s, false});
  s.phase = Phase::Checking;
  s.repair = true;
  s.fileIndex = 3;
  s.fileCount = 120;
  shots.push_back({"checking", s, false});
  s = Downloading();
  s.phase = Phase::UpdatingLauncher;
  shots.push_back({"self-update", s, false});
  s.phase = Phase::Installing;
  shots.push_back({"installing", s, false});
  s.phase = Phase::Restarting;
  shots.push_back({"restarting", s, false});
  s = Downloading();
  s.phase = Phase::Ready;
  s.doneBytes = s.totalBytes;
  shots.push_back({"ready", s, false});
  shots.push_back({"starting", s, true});
  s = Downloading();
  s.phase = Phase::Failed;
  s.failure.kind = FailureKind::CannotWrite;
  s.failure.subject = u"pack/textures.vpak";
  shots.push_back({"failed", s, false});
  s.news.clear();
  s.failure = {};
  s.failure.kind = FailureKind::Unreachable;
  shots.push_back({"failed-unreachable", s, false});
  s.failure.kind = FailureKind::TooManyOpenFiles;  // among the longest failure texts
  s.failure.subject = u"pack/textures_high_detail_winter.vpak";
  shots.push_back({"failed-open-files", s, false});
  s.failure = {};
  s.failure.kind = FailureKind::FolderInTheWay;
  s.failure.subject = u"maps/forest/oak_tree_bark_high_detail.bin";
  shots.push_back({"failed-in-the-way", s, false});
  // The pause, a broken connection, the install's own progress.
  s = Downloading();
  s.paused = true;
  shots.push_back({"paused", s, false});
  s.paused = false;
  s.retryAttempt = 2;
  s.retryCount = 4;
  s.bytesPerSecond = 0;
  shots.push_back({"retrying", s, false});
  s = Downloading();
  s.phase = Phase::Installing;
  s.doneBytes = s.totalBytes / 3;
  s.file = u"pack/" + std::u16string(160, u'w') + u"_winter.vpak";  // 175 characters
  shots.push_back({"installing-long-name", s, false});
  // No manifest to go by, but an install that may be played; and the news of 8 items.
  s = Downloading();
  s.phase = Phase::Failed;
  s.failure = {};
  s.failure.kind = FailureKind::Unreachable;
  s.offlinePlay = true;
  s.patchVersion = 41;
  shots.push_back({"offline", s, false});
  s.failure.kind = FailureKind::NotSigned;
  shots.push_back({"offline-refused", s, false});
  s = Downloading();
  s.phase = Phase::Failed;
  s.failure = {};
  s.failure.kind = FailureKind::DownloadFailed;
  s.failure.subject = u"pack/" + std::u16string(160, u'w') + u"_winter.vpak";
  s.news.push_back({u"2026-11-01", u"A long story", std::u16string(u"The chronicle of the old kings, told again from the first winter "
                                                                  u"to the last, with every battle, every feast and every betrayal "
                                                                  u"that the bards still sing about in the taverns of the north.")});
  for (int i = 6; i <= 8; ++i) s.news.push_back({u"2026-10-0" + std::u16string(1, static_cast<char16_t>(u'0' + i)), u"Older news", u"Short."});
  shots.push_back({"failed-long-name-news", s, false});
  return shots;
}

// Every state and the settings panel, in English and in Arabic over a plain picture:
// at chosen points of the controls the Arabic frame is the English one's mirror image
// (a 5 x 5 average, so that an edge rasterized the other way round does not count; no
// diamond or upright edge that runs through pixel centres, nothing near a text), and
// each state's first line begins on its reading side: at the left end in English, at
// the right end in Arabic.
TEST_F(Screens, EveryStateInArabicIsTheMirrorImageOfItsEnglishFrameAtChosenPoints) {
  const std::vector<std::uint32_t> plain(64 * 64, 0xFF2A3038);
  ImageSlot backdrop;
  ASSERT_TRUE(window.renderer.LoadImagePixels(plain.data(), 64, 64, backdrop));
  window.background = &backdrop;
  window.particles.clear();
  struct Point {
    const char* what;
    int x, y;
  };
  const Point mainScreen[] = {
      {"the emblem's frame", 33, 8},
      {"the close cross", 992, 23},
      {"the minimize bar", 952, 23},
      {"the title's ornament", 204, 268},
      {"the ornament's fading line", 120, 268},
      {"the bar's frame", 400, 503},
      {"the bar near its start", 120, 513},
      {"the bar past its middle", 500, 513},
      {"the action button's top band", 800, 485},
      {"the action button's face, low at its start", 790, 545},
      {"the frame of RETRY beside PLAY", 818, 576},
      {"the news panel's frame", 642, 300},
      {"the news panel's right frame", 985, 300},
      {"the news pager's forward arrow", 951, 426},
      {"the news pager's first page", 806, 426},
  };
  namespace L = settings_layout;
  const RectF selectedMode = L::Segment(L::kWindowModeSegments, 0, 3);
  const RectF tile = L::LanguageTile(3);  // chosen in neither language, far from both glows
  const Point panel[] = {
      {"the panel's frame", 132, 400},
      {"the selected mode's top band", static_cast<int>(selectedMode.left) + 6, static_cast<int>(selectedMode.top) + 3},
      {"the shadows switch's knob", static_cast<int>(L::kShadowsSwitch.right) - 10, 292},
      {"the music slider's knob", static_cast<int>(L::kSliderLeft + (L::kSliderRight - L::kSliderLeft) * 0.4f), 172},
      {"the music slider's track", static_cast<int>(L::kSliderRight) - 8, 172},
      {"the Save button's frame", static_cast<int>(L::kSaveButton.left), 503},
      {"the Cancel button's frame", static_cast<int>(L::kCancelButton.right) - 1, 503},
      {"a language tile's frame", static_cast<int>(tile.left), 450},
      {"the limit stepper's frame", static_cast<int>(L::kLimitBox.right) - 1, 276},
  };
  auto average = [](const std::vector<std::uint32_t>& frame, int x, int y, int shift) {
    int sum = 0;
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) sum += static_cast<int>((frame[static_cast<std::size_t>(y + dy) * 1024 + x + dx] >> shift) & 0xFF);
    }
    return sum / 25;
  };
  auto ink = [](const std::vector<std::uint32_t>& frame, int left, int right) {
    int count = 0;
    for (int y = 474; y < 500; ++y) {
      for (int x = left; x < right; ++x) count += Red(frame[static_cast<std::size_t>(y) * 1024 + x]) > 120 ? 1 : 0;
    }
    return count;
  };
  auto frameIn = [&](int language, const Shot& shot, bool withPanel) {
    window.ApplyLanguage(language);
    window.ui = UiState{};
    window.snapshot = shot.snapshot;
    window.ui.gameStarting = shot.gameStarting;
    window.ui.readyTime = 4.0;
    window.input.mousePos = {-1, -1};
    if (withPanel) {
      RequestOpenSettings(window.ui);
      window.Frame();
    }
    window.Frame();
    return window.AllPixels();
  };
  std::vector<Shot> shots = EveryState();
  shots.push_back({"settings", shots[0].snapshot, false});
  for (const Shot& shot : shots) {
    const bool withPanel = std::string_view(shot.name) == "settings";
    const std::vector<std::uint32_t> english = frameIn(0, shot, withPanel);
    const std::vector<std::uint32_t> arabic = frameIn(6, shot, withPanel);
    if (withPanel) {
      ASSERT_TRUE(window.ui.panel.open);
    }
    const auto points = withPanel ? std::span<const Point>(panel) : std::span<const Point>(mainScreen);
    for (const Point& p : points) {
      for (int shift : {0, 8, 16}) {
        EXPECT_NEAR(average(arabic, 1023 - p.x, p.y, shift), average(english, p.x, p.y, shift), 6)
            << shot.name << ": " << p.what << " at (" << p.x << ", " << p.y << ")";
      }
    }
    if (withPanel) continue;
    EXPECT_GT(ink(english, 40, 60), 10) << shot.name << ": the English line begins at the left end";
    EXPECT_GT(ink(arabic, 964, 984), 10) << shot.name << ": the Arabic line begins at the right end";
  }
}

// Every shrinking text the screens draw, in every state, every failure, every notice and
// every look of the settings panel, in every language, fits its box at no less than
// kShrinkFloor of its size: one that needed less is cut, and a smaller one would no
// longer read as the same kind of label as its neighbours.
TEST_F(Screens, EveryTextFitsAtTheFloorInEveryLanguage) {
  std::string where;
  std::vector<std::string> cut;
  const bool printAll = std::getenv("VYR_FIT_ALL") != nullptr;  // every text that shrank, for a look
  std::vector<std::pair<float, std::string>> tightest(kLanguageCount, {1.0f, ""});
  window.renderer.SetTextFitObserver([&](const TextFit& fit) {
    const std::string what = where + ": \"" + ToUtf8(fit.text) + "\"";
    if (!fit.fits) cut.push_back(what);
    if (printAll && fit.size < fit.styleSize) std::printf("fit %.2f %s\n", static_cast<double>(fit.size / fit.styleSize), what.c_str());
    auto& [scale, text] = tightest[CurrentLanguage()];
    if (fit.size / fit.styleSize < scale) tightest[CurrentLanguage()] = {fit.size / fit.styleSize, what};
  });
  // Each failure's own text once, with a long file name where it names one.
  std::vector<Failure> failures;
  std::vector<Text> seen;
  for (int kind = 0; kind < 64; ++kind) {
    Failure failure;
    failure.kind = static_cast<FailureKind>(kind);
    failure.subject = u"pack/textures_high_detail_winter.vpak";
    failure.bytes = 1099511627776 - 1;  // 1024.00 GB: the widest amount
    const Text text = WordsForFailure(failure).text;
    if (std::find(seen.begin(), seen.end(), text) != seen.end()) continue;
    seen.push_back(text);
    failures.push_back(failure);
  }
  for (int language = 0; language < kLanguageCount; ++language) {
    const std::string code = GetLanguage(language).code;
    window.ApplyLanguage(language);
    // The header, title and news once (with links and news, then without news); the
    // status area in every state.
    where = code + " header";
    window.snapshot = Downloading();
    window.DrawLayers({DrawHeader, DrawTitle, DrawNews});
    window.snapshot.news.clear();
    window.DrawLayers({DrawNews});
    for (const Shot& shot : EveryState()) {
      where = code + " " + shot.name;
      window.snapshot = shot.snapshot;
      window.ui.gameStarting = shot.gameStarting;
      window.DrawLayers({DrawStatusArea});
    }
    window.snapshot = Downloading();
    window.snapshot.phase = Phase::Failed;
    window.ui.gameStarting = false;
    for (const Failure& failure : failures) {
      where = code + " failure " + std::to_string(static_cast<int>(failure.kind));
      window.snapshot.failure = failure;
      // With the installed patch offered: the longest form of every failure text.
      window.snapshot.offlinePlay = true;
      window.DrawLayers({DrawStatusArea});
    }
    for (const std::u16string& notice : {std::u16string(GetText(Text::SettingsSaved)),
                                         std::u16string(GetText(Text::ErrorGameStart)),
                                         std::u16string(GetText(Text::RepairQueued)),
                                         GameStartFailureText(GameStartProblem::Blocked, 4294967295u),
                                         GameStartFailureText(GameStartProblem::WrongSystem, 4294967295u),
                                         GameStartFailureText(GameStartProblem::Other, 4294967295u),
                                         FormatText(Text::ErrorCannotWrite, u"client_settings.cfg")}) {
      where = code + " notice";
      ShowNotice(window.ui, notice, false, 4.5, window.now);
      window.DrawLayers({DrawNotice});
    }
    window.ui.notice = {};
    // The panel with each segment selected (bold) once, windowed and not, a muted channel.
    WriteSettingsFile("language=" + code + "\n");
    window.snapshot = Downloading();
    OpenPanel();
    for (int look = 0; look < 4; ++look) {
      where = code + " settings " + std::to_string(look);
      window.ui.panel.edited.window_mode = look % 3;
      window.ui.panel.edited.graphics_quality = look;
      window.ui.panel.edited.shadows_enabled = look % 2 == 0;
      window.ui.panel.edited.bgm_muted = look == 1;
      window.DrawLayers({DrawSettingsPanel});
    }
    window.ui.panel.open = false;
  }
  window.renderer.SetTextFitObserver({});
  for (int language = 0; language < kLanguageCount; ++language) {
    std::printf("tightest %-5s at %.2f of its size: %s\n", GetLanguage(language).code,
                static_cast<double>(tightest[language].first), tightest[language].second.c_str());
  }
  std::string list;
  for (const std::string& text : cut) list += "\n  " + text;
  EXPECT_TRUE(cut.empty()) << cut.size() << " texts do not fit at " << Renderer::kShrinkFloor << " of their size:" << list;
}

// A segment label a fraction of a DIP wider than its box ("En ventana" in bold under the
// look-alike face) must shrink: drawn at full size it would end in an ellipsis.
TEST_F(Screens, ALabelJustWiderThanItsBoxShrinksInsteadOfBeingCut) {
  const TextStyle style{.face = Face::Interface, .size = 12, .bold = true, .align = TextAlign::Centre, .centerVertically = true,
                        .wrap = false, .shrinkToFit = true, .letterSpacing = 0};
  const std::u16string_view label = u"En ventana";
  const float natural = window.renderer.MeasureTextWidth(label, style);
  ASSERT_GT(natural, 0);
  for (float over : {0.05f, 0.3f, 0.49f}) {
    const FittedLayout cut = window.renderer.CreateFittedLayout(label, RectF{0, 0, natural - over, 28}, style);
    ASSERT_TRUE(cut.layout);
    EXPECT_LT(cut.size, 12.0f) << "too wide by " << over;
  }
  const FittedLayout whole = window.renderer.CreateFittedLayout(label, RectF{0, 0, natural + 0.05f, 28}, style);
  EXPECT_FLOAT_EQ(whole.size, 12.0f);
}

// The scenes the composed-frame tests go through: every phase, the starting button and
// the settings panel.
std::vector<std::pair<std::string, Snapshot>> Phases() {
  std::vector<std::pair<std::string, Snapshot>> phases;
  phases.push_back({"connecting", Snapshot{}});
  Snapshot s = Downloading();
  phases.push_back({"downloading", s});
  s.phase = Phase::Checking;
  phases.push_back({"checking", s});
  s = Downloading();
  s.phase = Phase::Ready;
  s.doneBytes = s.totalBytes;
  phases.push_back({"ready", s});
  s.phase = Phase::Failed;
  s.failure.kind = FailureKind::Unreachable;
  phases.push_back({"failed", s});
  s.phase = Phase::Restarting;
  phases.push_back({"restarting", s});
  s = Downloading();
  s.paused = true;
  phases.push_back({"paused", s});
  s.paused = false;
  s.retryAttempt = 3;
  s.retryCount = 4;
  phases.push_back({"retrying", s});
  s = Downloading();
  s.phase = Phase::Installing;
  phases.push_back({"installing", s});
  s.phase = Phase::Failed;
  s.failure.kind = FailureKind::Unreachable;
  s.offlinePlay = true;
  phases.push_back({"offline", s});
  return phases;
}

// The window composes its frames from layers, some drawn on the CPU, and from what
// moves, drawn by the composer: the result looks as the whole screen drawn with
// Direct2D does, at sampled pixels (the embers, random in the window, are left out).
TEST_F(Screens, ComposedFramesLookLikeTheScreensDrawnWhole) {
  ASSERT_TRUE(freshDevice);
  WriteSettingsFile("window_mode=windowed\nwindow_width=1280\nwindow_height=720\nlanguage=en\n");
  window.particles.clear();
  std::vector<std::uint32_t> composed;
  for (int language : {0, 6}) {
    window.ApplyLanguage(language);
    freshDevice->renderer.SetLocale(GetLanguage(language).locale);
    for (const auto& [name, snapshot] : Phases()) {
      window.snapshot = snapshot;
      for (bool panel : {false, true}) {
        if (panel && name != "ready") continue;
        if (panel) OpenPanel();
        window.Frame();
        const std::vector<std::uint32_t> whole = window.AllPixels();
        freshDevice->renderer.ForgetLayers();
        window.Compose(*freshDevice, composed);
        const std::string shot = std::string("composed-") + GetLanguage(language).code + "-" + name + (panel ? "-settings" : "");
        // Wine draws shape edges without antialiasing, the CPU antialiases them as
        // Windows does: a few edge pixels (the end of the progress fill, the corners'
        // diamonds) differ by up to half their contrast.
        const Difference d = Compare(whole, composed, 4);
        std::printf("%-32s largest sampled difference %3d at (%d, %d), %d samples beyond 12\n", shot.c_str(),
                    d.most, d.x, d.y, d.beyond);
        EXPECT_LE(d.most, 128) << shot << " at (" << d.x << ", " << d.y << ")";
        EXPECT_LE(d.beyond, 8) << shot << ": of 38400 sampled pixels";
        SaveFrame(composed, shot);
        window.ui.panel.open = false;
      }
    }
  }
}

// A layer drawn again only where its calls changed ends as the same layer drawn from
// nothing would: through hovers, a download's changing texts, the panel and a language.
TEST_F(Screens, FramesComposedInPartsEqualFramesComposedFromNothing) {
  ASSERT_TRUE(freshDevice);
  WriteSettingsFile("language=en\n");
  Device& kept = *theDevice;
  std::vector<std::uint32_t> parts, fresh;
  auto check = [&](const char* step) {
    window.Compose(kept, parts);
    freshDevice->renderer.ForgetLayers();
    freshDevice->renderer.SetLocale(GetLanguage(CurrentLanguage()).locale);
    window.Compose(*freshDevice, fresh);
    const Difference d = Compare(parts, fresh, 1);
    EXPECT_LE(d.most, 2) << step << ": at (" << d.x << ", " << d.y << ")";
    if (d.most > 2) {
      SaveFrame(parts, std::string("parts-") + step);
      SaveFrame(fresh, std::string("fresh-") + step);
    }
  };
  kept.renderer.ForgetLayers();
  window.snapshot = Downloading();
  check("downloading");
  for (int i = 0; i < 6; ++i) {
    window.snapshot.doneBytes += 700000;  // the amount, the percent and the fill change
    window.snapshot.fileIndex = 2 + i / 3;
    window.clock += 1.0 / 24;
    UpdateEmbers(window.particles, window.generator, 1.0f / 24, window.clock);
    check("a download going on");
  }
  window.snapshot.phase = Phase::Ready;
  window.snapshot.doneBytes = window.snapshot.totalBytes;
  check("ready");
  for (const DipPoint point : {DipPoint{878, 518}, DipPoint{912, 23}, DipPoint{860, 23}, DipPoint{-1, -1}}) {
    window.input.mousePos = point;
    window.clock += 1.0 / 24;
    check("a hover");
  }
  window.snapshot.phase = Phase::Downloading;
  window.snapshot.paused = true;
  check("paused");
  window.snapshot.phase = Phase::Failed;
  window.snapshot.paused = false;
  window.snapshot.failure.kind = FailureKind::Unreachable;
  window.snapshot.offlinePlay = true;
  check("offline, PLAY with RETRY beside it");
  window.Press(Key::Tab);
  window.Press(Key::Tab);
  check("the focus ring");
  window.snapshot.news.resize(8, SnapshotNews{u"2026-12-01", u"More", u"Text."});
  window.ClickAt(951, 426);  // the news' next page
  check("the news' second page");
  window.snapshot.phase = Phase::Ready;
  window.snapshot.offlinePlay = false;
  window.ui.focus = FocusState{};
  OpenPanel();
  check("the panel");
  window.input.mousePos = DipPoint{318, 172};  // a segment
  check("a hovered segment");
  const RectF tile = settings_layout::LanguageTile(1);
  window.ClickAt((tile.left + tile.right) / 2, 420);
  window.ApplyLanguage(CurrentLanguage());
  check("the panel in German");
  window.clock += 40;  // the picture behind moves on
  check("later");
}

// Everything the screens draw goes into a layer, except what moves every frame; at rest
// only the layers with something moving in them are drawn again.
TEST_F(Screens, AtRestOnlyTheLayersWithSomethingMovingAreDrawnAgain) {
  Renderer& r = theDevice->renderer;
  std::vector<std::uint32_t> frame;
  struct Case {
    const char* name;
    Phase phase;
    bool panel;
    std::uint64_t most;  // layers drawn again a frame: the progress sheen, the PLAY glow
    bool paused = false;
  } cases[] = {{"failed", Phase::Failed, false, 0}, {"ready", Phase::Ready, false, 2},
               {"downloading", Phase::Downloading, false, 1}, {"panel", Phase::Ready, true, 2},
               {"paused", Phase::Downloading, false, 0, true}};
  WriteSettingsFile("language=en\n");
  for (const Case& c : cases) {
    window.snapshot = Downloading();
    window.snapshot.phase = c.phase;
    window.snapshot.paused = c.paused;
    window.snapshot.failure.kind = FailureKind::Unreachable;
    window.ui.panel.open = false;
    if (c.panel) OpenPanel();
    window.clock = 8.0;  // 8 to 8.25: the picture behind stays in place
    window.Compose(*theDevice, frame);
    const LayerCounts before = r.Counts();
    for (int i = 0; i < 5; ++i) {
      window.clock += 0.04;
      UpdateEmbers(window.particles, window.generator, 0.04f, window.clock);
      window.Compose(*theDevice, frame);
    }
    const LayerCounts& after = r.Counts();
    EXPECT_EQ(after.looseCalls, 0u) << c.name << ": a call outside the layers draws nothing";
    EXPECT_LE(after.wholeRedraws + after.partialRedraws - before.wholeRedraws - before.partialRedraws, 5 * c.most)
        << c.name;
  }
}

// Pictures of every phase and of the settings panel, for a person to look at.
TEST_F(Screens, PicturesOfEveryScreen) {
  WriteSettingsFile("window_mode=windowed\nwindow_width=1280\nwindow_height=720\nlanguage=en\n");
  const std::vector<Shot> shots = EveryState();
  const Snapshot ready = std::find_if(shots.begin(), shots.end(), [](const Shot& shot) {
                           return std::string_view(shot.name) == "ready";
                         })->snapshot;
  // Every phase in English, German, Russian and Arabic (every language with
  // VYR_SCREENS_ALL_PICTURES=1); the settings panel in all nine.
  const bool everyPhaseEverywhere = test::EnvText("VYR_SCREENS_ALL_PICTURES") == "1";
  for (int language : {0, 1, 8, 6, 2, 4, 5, 7, 3}) {
    const std::string code = GetLanguage(language).code;
    window.ApplyLanguage(language);
    window.ui.panel.open = false;
    const bool phases = everyPhaseEverywhere || language == 0 || language == 1 || language == 8 || language == 6;
    for (const Shot& shot : shots) {
      if (!phases) break;
      window.snapshot = shot.snapshot;
      window.ui.gameStarting = shot.gameStarting;
      window.ui.readyTime = 4.0;
      window.ui.newsPage = 0;
      window.input.mousePos = {-1, -1};
      window.Frame();
      window.Save(code + "-" + shot.name);
      if (std::string(shot.name) == "failed-long-name-news") {
        // The second page, where the long text ends with "…".
        window.ui.newsPage = 1;
        window.Frame();
        window.Save(code + "-news-page-2");
      }
    }
    if (phases) {
      // Tab's ring on PLAY, and the notice of a game that did not start.
      window.snapshot = ready;
      window.ui.gameStarting = false;
      window.ui.focus = FocusState{};
      window.ui.newsPage = 0;
      window.Frame();
      for (int i = 0; i < 30 && window.ui.focus.ring.left != 772; ++i) window.Press(Key::Tab);
      ShowNotice(window.ui, GameStartFailureText(GameStartProblem::Blocked, 225), true, 9, window.now);
      window.Frame();
      window.Save(code + "-focus-and-start-notice");
      window.ui.focus = FocusState{};
      window.ui.notice = NoticeState{};
    }
    if (language == 0) {
      // The hovered looks: PLAY, a link, the gear.
      window.snapshot = ready;
      window.ui.gameStarting = false;
      for (const auto& [name, point] : {std::pair{"hover-play", DipPoint{878, 518}},
                                        std::pair{"hover-link", DipPoint{860, 23}},
                                        std::pair{"hover-gear", DipPoint{912, 23}}}) {
        window.input.mousePos = point;
        window.Frame();
        window.Save(code + "-" + name);
      }
    }
    window.snapshot = ready;
    WriteSettingsFile("window_mode=windowed\nwindow_width=1280\nwindow_height=720\nlanguage=" + code + "\n");
    test::WriteBinaryFile(dir / "data" / "launcher_settings.txt", "download_limit=2097152\r\n");
    OpenPanel();
    window.input.mousePos = {(settings_layout::kSaveButton.left + settings_layout::kSaveButton.right) / 2, 500};
    window.Frame();
    window.Save(code + "-settings");
    window.ui.panel.open = false;
  }
}

}  // namespace
}  // namespace vyr::patcher
