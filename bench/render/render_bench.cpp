// Draws a launcher-sized scene (background cover, embers, gradients, a dozen text runs
// in both faces, the gold title) offscreen, frame after frame, and prints the CPU time
// per frame and how many text formats were made after the first frame (the cache should
// make that 0). Figures only; nothing passes or fails here.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/embers.h"
#include "render/renderer.h"

using namespace vyr::patcher;

namespace {

double CpuSeconds() {
  FILETIME created, ended, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
  auto seconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                               t.dwLowDateTime) * 1e-7;
  };
  return seconds(kernel) + seconds(user);
}

double WallSeconds() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Scene {
  ImageSlot background;
  ImageSlot emblem;
  std::vector<EmberParticle> embers;
  std::mt19937 generator{12345};
  double clock = 0;
};

enum Part { kBackground = 1, kEmbers = 2, kTitle = 4, kPanel = 8, kBottom = 16, kAll = 31, kGlowsOnly = 32, kCirclesOnly = 64, kLayoutsOnly = 128 };

void DrawFrame(Renderer& r, Scene& scene, int frame, int parts = kAll) {
  const ColorF gold = ColorFromRgb(0xE8C66A);
  const ColorF text = ColorFromRgb(0xE9E2D0);
  const ColorF muted = ColorFromRgb(0x9A927F);
  const RectF window{0, 0, 1024, 600};
  const float drift = static_cast<float>(std::sin(scene.clock * 0.05) * 12);
  if (!(parts & kBackground)) r.Clear(ColorF{0, 0, 0, 1});
  if (parts & kBackground) {
  r.DrawImageCover(scene.background, window, 1.04f, drift);
  r.FillVerticalGradient(RectF{0, 0, 1024, 160}, ColorF{0.02f, 0.02f, 0.04f, 0.85f}, ColorF{0, 0, 0, 0});
  r.FillVerticalGradient3(RectF{0, 380, 1024, 600}, ColorF{0, 0, 0, 0}, ColorF{0.03f, 0.02f, 0.02f, 0.6f},
                          ColorF{0.02f, 0.01f, 0.01f, 0.95f}, 0.5f);
  r.FillHorizontalGradient(RectF{0, 0, 420, 600}, ColorF{0.02f, 0.02f, 0.03f, 0.7f}, ColorF{0, 0, 0, 0});
  }
  if (parts & kEmbers) {
  for (const EmberParticle& e : scene.embers) {
    const float fade = 1.0f - e.age / e.lifetime;
    r.FillGlow(e.x, e.y, e.size * 6, ColorF{1.0f, 0.55f, 0.2f, 0.35f * fade});
    r.FillCircle(e.x, e.y, e.size * 0.6f, ColorF{1.0f, 0.85f, 0.5f, 0.9f * fade});
  }
  }
  if (parts & (kGlowsOnly | kCirclesOnly)) {
    for (const EmberParticle& e : scene.embers) {
      if (parts & kGlowsOnly) r.FillGlow(e.x, e.y, e.size * 6, ColorF{1.0f, 0.55f, 0.2f, 0.35f});
      if (parts & kCirclesOnly) r.FillCircle(e.x, e.y, e.size * 0.6f, ColorF{1.0f, 0.85f, 0.5f, 0.9f});
    }
  }
  if (parts & kLayoutsOnly) {
    TextStyle body;
    body.face = Face::Interface;
    body.size = 12.5f;
    body.wrap = true;
    body.shrinkToFit = true;
    for (int i = 0; i < 12; ++i) {
      r.CreateFittedLayout(u"New maps, a rebalanced forge and fixes for the guild hall. Read the full notes",
                           RectF{680, 100, 970, 150}, body);
    }
  }
  if (parts & kTitle) {
  r.DrawImage(scene.emblem, RectF{40, 28, 88, 76}, 1.0f);
  TextStyle title;
  title.size = 40;
  title.bold = true;
  title.letterSpacing = 2;
  r.DrawGoldText(u"VYR ONLINE", RectF{100, 24, 600, 74}, title, 2.5f);
  TextStyle tagline;
  tagline.face = Face::Interface;
  tagline.size = 14;
  tagline.letterSpacing = 1.5f;
  r.DrawText(u"THE EMBERS NEVER SLEEP", RectF{102, 72, 600, 94}, tagline, muted);

  }
  if (parts & kPanel) {
  // News panel.
  const RectF panel{640, 110, 990, 430};
  r.FillRoundedRect(panel, 8, ColorF{0.05f, 0.045f, 0.05f, 0.82f});
  r.DrawRoundedRectOutline(panel, 8, ColorF{0.91f, 0.78f, 0.42f, 0.35f}, 1);
  TextStyle heading;
  heading.size = 20;
  heading.bold = true;
  r.DrawText(u"News", RectF{660, 122, 970, 150}, heading, gold);
  r.DrawLine(660, 152, 970, 152, ColorF{0.91f, 0.78f, 0.42f, 0.3f}, 1);
  TextStyle itemTitle;
  itemTitle.size = 16;
  itemTitle.shrinkToFit = true;
  TextStyle itemBody;
  itemBody.face = Face::Interface;
  itemBody.size = 12.5f;
  itemBody.wrap = true;
  itemBody.shrinkToFit = true;
  const char16_t* titles[3] = {u"Patch 43: The Ashen Citadel", u"Guild halls reopen",
                               u"Server maintenance on Thursday"};
  for (int i = 0; i < 3; ++i) {
    const float y = 162 + static_cast<float>(i) * 86;
    r.FillDiamond(668, y + 10, 4, gold);
    r.DrawText(titles[i], RectF{680, y, 970, y + 22}, itemTitle, text);
    r.DrawText(u"New maps, a rebalanced forge and fixes for the guild hall. Read the full notes "
               u"on the website before you log in.",
               RectF{680, y + 24, 970, y + 76}, itemBody, muted);
  }

  // Link buttons.
  TextStyle link;
  link.face = Face::Interface;
  link.size = 13;
  link.bold = true;
  link.align = TextAlign::Centre;
  link.centerVertically = true;
  for (int i = 0; i < 2; ++i) {
    const RectF button{640 + static_cast<float>(i) * 180, 444, 810 + static_cast<float>(i) * 180, 478};
    r.FillRoundedRect(button, 6, ColorF{0.1f, 0.09f, 0.09f, 0.85f});
    r.DrawRoundedRectOutline(button, 6, ColorF{0.91f, 0.78f, 0.42f, 0.4f}, 1);
    r.DrawText(i == 0 ? u"WEBSITE" : u"DISCORD", button, link, text);
  }

  }
  if (parts & kBottom) {
  // Progress, status and the action button.
  const RectF bar{40, 520, 760, 532};
  r.FillRoundedRect(bar, 6, ColorF{0.08f, 0.07f, 0.07f, 0.9f});
  const float done = 0.2f + 0.6f * static_cast<float>((frame % 100) / 100.0);
  r.FillHorizontalGradient3(RectF{bar.left, bar.top, bar.left + (bar.right - bar.left) * done, bar.bottom},
                            ColorFromRgb(0x8A5A1E), ColorFromRgb(0xE8A33A), ColorFromRgb(0xFFE08A), 0.7f);
  r.FillGlow(bar.left + (bar.right - bar.left) * done, 526, 18, ColorF{1.0f, 0.8f, 0.4f, 0.5f});
  TextStyle status;
  status.face = Face::Interface;
  status.size = 14;
  status.shrinkToFit = true;
  r.DrawText(u"Downloading game files", RectF{40, 492, 500, 514}, status, text);
  TextStyle detail = status;
  detail.size = 12;
  detail.align = TextAlign::Trailing;
  r.DrawText(u"412.5 MB of 1.28 GB \u00B7 8.4 MB/s \u00B7 1 min 43 s left", RectF{360, 494, 760, 514},
             detail, muted);
  r.DrawText(u"file 17 of 212", RectF{40, 538, 400, 556}, detail, muted);
  const RectF action{790, 500, 990, 560};
  r.FillVerticalGradient(action, ColorFromRgb(0x6B3A12), ColorFromRgb(0x3A1E0A));
  r.DrawRoundedRectOutline(action, 4, ColorFromRgb(0xE8C66A, 0.8f), 1.5f);
  TextStyle button;
  button.size = 24;
  button.bold = true;
  button.align = TextAlign::Centre;
  button.centerVertically = true;
  button.letterSpacing = 2;
  r.DrawGoldText(u"UPDATING", action, button, 2);
  TextStyle version;
  version.face = Face::Interface;
  version.size = 11;
  r.DrawText(u"Patch 43 \u00B7 2024-06-01", RectF{40, 572, 400, 590}, version, muted);
  r.DrawText(u"Launcher 1.0.0", RectF{824, 572, 990, 590}, TextStyle{.face = Face::Interface, .size = 11, .bold = false, .align = TextAlign::Trailing}, muted);
  }
}

// The same scene into a shown 1024 x 600 window, as the launcher draws it.
void RunWindow(int frames) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VyrRenderBench";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"render bench", WS_POPUP | WS_VISIBLE, 0, 0,
                                1024, 600, nullptr, nullptr, wc.hInstance, nullptr);
  if (!window) return;
  {
    Renderer renderer;
    Scene scene;
    if (renderer.Initialize(window, 96.0f)) {
      const std::uint32_t pixel = 0xFF302020;
      if (!renderer.LoadResourceImage(101, scene.background)) renderer.LoadImagePixels(&pixel, 1, 1, scene.background);
      if (!renderer.LoadResourceImage(102, scene.emblem)) renderer.LoadImagePixels(&pixel, 1, 1, scene.emblem);
      UpdateEmbers(scene.embers, scene.generator, 0.0f, 0.0);
      if (renderer.BeginFrame()) {
        DrawFrame(renderer, scene, 0);
        renderer.EndFrame();
      }
      const double cpuStart = CpuSeconds();
      const double wallStart = WallSeconds();
      for (int frame = 1; frame <= frames; ++frame) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        scene.clock += 1.0 / 60;
        UpdateEmbers(scene.embers, scene.generator, 1.0f / 60, scene.clock);
        if (!renderer.BeginFrame()) continue;
        DrawFrame(renderer, scene, frame);
        renderer.EndFrame();
      }
      std::printf("window target, 1024 x 600 pixels, %d frames\n", frames);
      std::printf("  %.2f ms CPU per frame, %.2f ms wall\n", (CpuSeconds() - cpuStart) * 1000 / frames,
                  (WallSeconds() - wallStart) * 1000 / frames);
    }
  }
  DestroyWindow(window);
}

void Run(float dpi, int frames) {
  Renderer renderer;
  const int width = static_cast<int>(std::lround(1024 * dpi / 96));
  const int height = static_cast<int>(std::lround(600 * dpi / 96));
  OffscreenPicture picture;
  if (!renderer.Initialize(nullptr, dpi) || !renderer.CreateOffscreen(width, height, dpi, picture)) {
    std::printf("renderer could not start\n");
    return;
  }
  Scene scene;
  if (!renderer.LoadResourceImage(101, scene.background)) {
    std::vector<std::uint32_t> sky(1376 * 768);
    for (int y = 0; y < 768; ++y) {
      for (int x = 0; x < 1376; ++x) {
        sky[static_cast<std::size_t>(y) * 1376 + x] =
            0xFF000000u | (static_cast<std::uint32_t>(20 + y / 12) << 16) |
            (static_cast<std::uint32_t>(16 + x / 40) << 8) | 40u;
      }
    }
    renderer.LoadImagePixels(sky.data(), 1376, 768, scene.background);
  }
  if (!renderer.LoadResourceImage(102, scene.emblem)) {
    const std::uint32_t goldPixel = 0xFFE8C66A;
    renderer.LoadImagePixels(&goldPixel, 1, 1, scene.emblem);
  }
  UpdateEmbers(scene.embers, scene.generator, 0.0f, 0.0);

  const double firstStart = WallSeconds();
  if (!renderer.BeginFrameOn(picture)) return;
  DrawFrame(renderer, scene, 0);
  renderer.EndFrame();
  const double firstFrame = WallSeconds() - firstStart;
  const std::uint64_t formatsAfterFirst = renderer.TextFormatsCreated();

  const double cpuStart = CpuSeconds();
  const double wallStart = WallSeconds();
  for (int frame = 1; frame <= frames; ++frame) {
    scene.clock += 1.0 / 60;
    UpdateEmbers(scene.embers, scene.generator, 1.0f / 60, scene.clock);
    if (!renderer.BeginFrameOn(picture)) break;
    DrawFrame(renderer, scene, frame);
    renderer.EndFrame();
  }
  const double cpu = CpuSeconds() - cpuStart;
  const double wall = WallSeconds() - wallStart;
  // The last frame, for a look: render_bench_96dpi.png beside the program.
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring shot(self);
  shot = shot.substr(0, shot.find_last_of(L"\\/") + 1) + L"render_bench_" +
         std::to_wstring(static_cast<int>(dpi)) + L"dpi.png";
  renderer.SavePng(picture, std::u16string(shot.begin(), shot.end()));
  std::printf("%4.0f dpi, %d x %d pixels, %d frames\n", static_cast<double>(dpi), width, height, frames);
  std::printf("  first frame: %.1f ms wall (makes %llu text formats, bitmaps, brushes)\n",
              firstFrame * 1000, static_cast<unsigned long long>(formatsAfterFirst));
  std::printf("  later frames: %.2f ms CPU per frame (user + kernel, all threads), %.2f ms wall\n",
              cpu * 1000 / frames, wall * 1000 / frames);
  std::printf("  text formats made after the first frame: %llu\n",
              static_cast<unsigned long long>(renderer.TextFormatsCreated() - formatsAfterFirst));

  // Where the time goes: each layer of the scene alone over a cleared picture.
  const struct {
    int parts;
    const char* name;
  } layers[] = {{0, "clear only"},
                {kBackground, "background cover and its gradients"},
                {kEmbers, "46 embers (glow and core)"},
                {kTitle, "emblem, gold title, tagline"},
                {kPanel, "news panel, 7 text runs, link buttons"},
                {kBottom, "progress bar, 5 text runs, action button"},
                {kGlowsOnly, "46 glows alone"},
                {kCirclesOnly, "46 circles alone"},
                {kLayoutsOnly, "12 wrapped text layouts, not drawn"}};
  const int layerFrames = std::max(1, frames / 4);
  for (const auto& layer : layers) {
    const double start = CpuSeconds();
    const double wallAt = WallSeconds();
    for (int frame = 0; frame < layerFrames; ++frame) {
      if (!renderer.BeginFrameOn(picture)) break;
      DrawFrame(renderer, scene, frame, layer.parts);
      renderer.EndFrame();
    }
    std::printf("  %-42s %8.2f ms CPU, %8.2f ms wall per frame\n", layer.name,
                (CpuSeconds() - start) * 1000 / layerFrames, (WallSeconds() - wallAt) * 1000 / layerFrames);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // render_bench [FRAMES] [--96-only]
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  const bool only96 = argc > 2 && std::string(argv[2]) == "--96-only";
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  {
    RunWindow(frames);
    Run(96.0f, frames);
    if (!only96) Run(144.0f, frames);
  }
  CoUninitialize();
  return 0;
}
