// The real screens through the real screen code, offscreen, frame after frame: the main
// screen in each phase and the settings panel, drawn as the window draws them (layers
// kept and composed on the CPU, what moves drawn every frame) beside the same screens
// drawn whole with Direct2D every frame, as the window did before layers. For each: the
// first frame's wall time, then per frame the wall and CPU time (all threads), the
// layers drawn again, and the pixels composed. Figures only; nothing passes or fails.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "i18n/catalogue.h"
#include "render/embers.h"
#include "render/renderer.h"
#include "screens/click_rule.h"
#include "screens/screens.h"
#include "screens/settings_edit.h"

using namespace vyr::patcher;

namespace {

double CpuSeconds() {
  FILETIME created, ended, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
  auto seconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
  };
  return seconds(kernel) + seconds(user);
}

double WallSeconds() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

Snapshot WithNews(Phase phase) {
  Snapshot s;
  s.phase = phase;
  s.patchVersion = 2;
  s.created = u"2026-12-30 08:00:00";
  s.website = u"https://vyr.example/";
  s.discord = u"https://discord.example/vyr";
  s.news = {{u"2026-12-30", u"Winter festival", u"Snow falls on the citadel: new quests and a frozen market until January."},
            {u"2026-12-20", u"Patch 2 notes", u"Faster loading, fixed the bridge of Ashkar, new music in the northern pass."},
            {u"2026-12-01", u"Servers moved", u"Our servers now live closer to you; expect lower latency in the evening."}};
  return s;
}

struct Scene {
  const char* name;
  Snapshot snapshot;
  bool settings = false;
  bool downloading = false;  // the byte counts grow a little every frame, as in a download
};

std::vector<Scene> Scenes() {
  std::vector<Scene> scenes;
  Snapshot failed = WithNews(Phase::Failed);
  failed.failure.kind = FailureKind::Unreachable;
  scenes.push_back({"Failed (RETRY)", failed});
  Snapshot ready = WithNews(Phase::Ready);
  ready.doneBytes = ready.totalBytes = 8 << 20;
  scenes.push_back({"Ready (PLAY)", ready});
  Snapshot downloading = WithNews(Phase::Downloading);
  downloading.doneBytes = 3 << 20;
  downloading.totalBytes = 8 << 20;
  downloading.fileIndex = 2;
  downloading.fileCount = 5;
  downloading.bytesPerSecond = 2 << 20;
  downloading.file = u"pack/textures.vpak";
  scenes.push_back({"Downloading", downloading, false, true});
  scenes.push_back({"Connecting", WithNews(Phase::Connecting)});
  scenes.push_back({"Settings panel over Ready", ready, true});
  return scenes;
}

// The screens of one scene with everything a frame needs, as the window holds it.
struct ScreenRun {
  Renderer& renderer;
  const ImageSlot& background;
  const ImageSlot& emblem;
  Snapshot snapshot;
  InputState input;
  UiState ui;
  std::vector<EmberParticle> particles;
  std::mt19937 generator{20261230};
  double clock = 5.0;

  void Step(double dt) {
    clock += dt;
    UpdateEmbers(particles, generator, static_cast<float>(dt), clock);
  }
  void Draw() {
    BeginInputFrame(input);
    ScreenContext ctx{.renderer = &renderer, .snapshot = snapshot, .input = input, .ui = ui, .clock = clock,
                      .now = clock, .images = {&background, &emblem}, .particles = &particles};
    DrawScreens(ctx);
    EndInputFrame(input);
    ui.requests = WindowRequests{};
  }
};

struct Figures {
  double firstWall = 0;
  double wallPerFrame = 0;
  double cpuPerFrame = 0;
  double emberOnlyWall = 0;  // median wall time of frames in which no layer was drawn again
  int emberOnlyFrames = 0;
  double redrawsPerFrame = 0;
  double composedPixelsPerFrame = 0;
  double direct2DPerFrame = 0;  // wall seconds a frame in layers drawn with Direct2D
  double cpuPerFrameLayers = 0; // ... in layers drawn on the CPU
  double composePerFrame = 0;   // ... composing
};

void OpenPanel(ScreenRun& run) {
  RequestOpenSettings(run.ui);
  PanelContents contents;
  contents.displayModes = {{1280, 720}, {1920, 1080}};
  contents.desktop = {1920, 1080};
  contents.settings.window_mode = 0;
  contents.settings.window_width = 1280;
  contents.settings.window_height = 720;
  OpenPanel(run.ui, contents, CurrentLanguage());
}

// The window's way: composed frames into a frame buffer.
Figures Composed(const Scene& scene, float dpi, int frames) {
  Figures f;
  Renderer renderer;
  ImageSlot background, emblem;
  const int width = static_cast<int>(std::lround(1024 * dpi / 96));
  const int height = static_cast<int>(std::lround(600 * dpi / 96));
  const double firstStart = WallSeconds();
  if (!renderer.Initialize(nullptr, dpi)) return f;
  renderer.LoadResourceImage(101, background);
  renderer.LoadResourceImage(102, emblem);
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(width) * height);
  ScreenRun run{renderer, background, emblem, scene.snapshot};
  if (scene.settings) OpenPanel(run);
  run.Step(0);
  if (!renderer.BeginComposedFrame(width, height)) return f;
  run.Draw();
  renderer.EndComposedFrame(frame.data(), width);
  f.firstWall = WallSeconds() - firstStart;

  const LayerCounts before = renderer.Counts();
  std::vector<double> emberOnly;
  long long pixels = 0;
  const double cpuStart = CpuSeconds();
  const double wallStart = WallSeconds();
  for (int i = 0; i < frames; ++i) {
    run.Step(1.0 / 24);
    if (scene.downloading) run.snapshot.doneBytes += 40000;
    const std::uint64_t redrawn = renderer.Counts().wholeRedraws + renderer.Counts().partialRedraws;
    const double at = WallSeconds();
    renderer.BeginComposedFrame(width, height);
    run.Draw();
    renderer.EndComposedFrame(frame.data(), width);
    pixels += renderer.ComposedPixels();
    if (renderer.Counts().wholeRedraws + renderer.Counts().partialRedraws == redrawn) {
      emberOnly.push_back(WallSeconds() - at);
    }
  }
  f.wallPerFrame = (WallSeconds() - wallStart) / frames;
  f.cpuPerFrame = (CpuSeconds() - cpuStart) / frames;
  const LayerCounts& after = renderer.Counts();
  f.redrawsPerFrame =
      static_cast<double>(after.wholeRedraws + after.partialRedraws - before.wholeRedraws - before.partialRedraws) /
      frames;
  f.composedPixelsPerFrame = static_cast<double>(pixels) / frames;
  f.direct2DPerFrame = (after.direct2DSeconds - before.direct2DSeconds) / frames;
  f.cpuPerFrameLayers = (after.cpuSeconds - before.cpuSeconds) / frames;
  f.composePerFrame = (after.composeSeconds - before.composeSeconds) / frames;
  if (!emberOnly.empty()) {
    std::sort(emberOnly.begin(), emberOnly.end());
    f.emberOnlyWall = emberOnly[emberOnly.size() / 2];
    f.emberOnlyFrames = static_cast<int>(emberOnly.size());
  }
  return f;
}

// The way before layers: every frame the whole screen drawn with Direct2D.
Figures Whole(const Scene& scene, float dpi, int frames) {
  Figures f;
  Renderer renderer;
  ImageSlot background, emblem;
  const int width = static_cast<int>(std::lround(1024 * dpi / 96));
  const int height = static_cast<int>(std::lround(600 * dpi / 96));
  OffscreenPicture picture;
  const double firstStart = WallSeconds();
  if (!renderer.Initialize(nullptr, dpi) || !renderer.CreateOffscreen(width, height, dpi, picture)) return f;
  renderer.LoadResourceImage(101, background);
  renderer.LoadResourceImage(102, emblem);
  ScreenRun run{renderer, background, emblem, scene.snapshot};
  if (scene.settings) OpenPanel(run);
  run.Step(0);
  if (!renderer.BeginFrameOn(picture)) return f;
  run.Draw();
  renderer.EndFrame();
  f.firstWall = WallSeconds() - firstStart;
  const double cpuStart = CpuSeconds();
  const double wallStart = WallSeconds();
  for (int i = 0; i < frames; ++i) {
    run.Step(1.0 / 24);
    if (scene.downloading) run.snapshot.doneBytes += 40000;
    if (!renderer.BeginFrameOn(picture)) break;
    run.Draw();
    renderer.EndFrame();
  }
  f.wallPerFrame = (WallSeconds() - wallStart) / frames;
  f.cpuPerFrame = (CpuSeconds() - cpuStart) / frames;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  // render_bench [FRAMES] [--96-only]
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 48;
  const bool only96 = argc > 2 && std::string(argv[2]) == "--96-only";
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  SetLanguage(0);
  // The first renderer of a process loads the libraries and the fonts: not part of either
  // way's first frame.
  Whole(Scenes().front(), 96.0f, 1);
  std::printf("The real screens offscreen, %d frames of 1/24 s each after the first.\n", frames);
  std::printf("composed: layers kept and composed on the CPU (the window's way);\n");
  std::printf("whole:    every frame drawn whole with Direct2D (the way before layers).\n\n");
  for (float dpi : {96.0f, 144.0f}) {
    if (only96 && dpi != 96.0f) continue;
    std::printf("%.0f dpi\n", static_cast<double>(dpi));
    for (const Scene& scene : Scenes()) {
      const Figures c = Composed(scene, dpi, frames);
      const Figures w = Whole(scene, dpi, std::max(1, frames / 4));
      std::printf("  %s\n", scene.name);
      std::printf("    composed: first frame %6.1f ms; then %6.2f ms wall, %6.2f ms CPU a frame; "
                  "%.2f layers drawn again a frame; %.0f pixels composed a frame\n",
                  c.firstWall * 1000, c.wallPerFrame * 1000, c.cpuPerFrame * 1000, c.redrawsPerFrame,
                  c.composedPixelsPerFrame);
      std::printf("              of which layers with Direct2D %.2f ms, layers on the CPU %.2f ms, composing %.2f ms\n",
                  c.direct2DPerFrame * 1000, c.cpuPerFrameLayers * 1000, c.composePerFrame * 1000);
      if (c.emberOnlyFrames > 0) {
        std::printf("              frames with only what moves (%d of %d): median %.2f ms wall\n", c.emberOnlyFrames,
                    frames, c.emberOnlyWall * 1000);
      }
      std::printf("    whole:    first frame %6.1f ms; then %6.2f ms wall, %6.2f ms CPU a frame\n", w.firstWall * 1000,
                  w.wallPerFrame * 1000, w.cpuPerFrame * 1000);
    }
  }
  CoUninitialize();
  return 0;
}
