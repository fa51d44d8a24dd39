// Whether memory grows when Direct2D and DirectWrite objects are made and released frame
// after frame, with none of the launcher's code in between: the kinds of object the
// launcher's frames once made every frame (radial and linear gradient brushes, path
// geometries, text layouts), each drawn and released at once, into an offscreen picture.
// Prints the process's committed memory and working set every 30 s. Figures only.
// Usage: object_churn [gradients|geometries|layouts|nothing] [MINUTES]
#include <windows.h>
#include <psapi.h>

#include <d2d1.h>
#include <d2d1helper.h>
#include <dwrite.h>
#include <wincodec.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Accepts null and leaves null behind, so the draw loop can call it whether or not the object was
// created.
template <typename T>
void Release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// The committed memory (Wine reports no private bytes) and the working set, in MB.
void Memory(double& committed, double& resident) {
  PROCESS_MEMORY_COUNTERS counters{};
  // The size must be set before the call, as it tells Windows which version of the structure this
  // is.
  counters.cb = sizeof counters;
  // Zeroed first, so a failed query reports 0 MB and not leftover values.
  committed = resident = 0;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return;
  committed = static_cast<double>(counters.PagefileUsage) / (1024.0 * 1024.0);
  resident = static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  // The mode is only compared inside the draw loop. Any word that matches none of the three kinds,
  // such as "nothing", gives frames that are just cleared, the baseline for the others.
  const char* mode = argc > 1 ? argv[1] : "gradients";
  const double minutes = argc > 2 ? std::atof(argv[2]) : 4.0;
  // COM has to be initialized on this thread before CoCreateInstance can make the imaging factory
  // below.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  ID2D1Factory* d2d = nullptr;
  IDWriteFactory* write = nullptr;
  IWICImagingFactory* wic = nullptr;
  IWICBitmap* bitmap = nullptr;
  ID2D1RenderTarget* target = nullptr;
  IDWriteTextFormat* format = nullptr;
  // The order matters: the imaging factory makes the bitmap, and the bitmap is what the render
  // target draws into. The chain stops at the first failure, so no step uses a pointer that an
  // earlier one failed to set.
  if (FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, &d2d)) ||
      FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                 reinterpret_cast<IUnknown**>(&write))) ||
      FAILED(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic))) ||
      FAILED(wic->CreateBitmap(1024, 600, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &bitmap)) ||
      FAILED(d2d->CreateWicBitmapRenderTarget(
          bitmap, D2D1::RenderTargetProperties(D2D1_RENDER_TARGET_TYPE_DEFAULT,
                                               D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED)),
          &target)) ||
      FAILED(write->CreateTextFormat(L"Liberation Sans", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                     DWRITE_FONT_STRETCH_NORMAL, 12.5f, L"en-US", &format))) {
    std::printf("could not start\n");
    return 1;
  }
  // Made once and kept for the whole run, so that the geometries and layouts modes churn only
  // their own kind of object.
  ID2D1SolidColorBrush* solid = nullptr;
  target->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), &solid);
  const wchar_t text[] = L"Snow falls on the citadel: new quests and a frozen market until January.";
  const ULONGLONG start = GetTickCount64();
  // Due at once, so the first report comes after the first frame and gives the figure to compare
  // later ones with.
  ULONGLONG nextReport = start;
  long long frames = 0;
  std::printf("%s, %.0f minutes\n", mode, minutes);
  // Tested between frames, so the last frame is always completed. The default of 4 minutes is
  // 240000 ms.
  while (GetTickCount64() - start < static_cast<ULONGLONG>(minutes * 60000)) {
    target->BeginDraw();
    target->Clear(D2D1::ColorF(0, 0, 0, 1));
    for (int i = 0; i < 46; ++i) {
      // Each shape moves 3 pixels right per frame and wraps at 1000, while its height stays fixed.
      // For i = 10 at frame 20, x is (970 + 60) % 1000 = 30 and y is 530. Both stay inside the
      // 1024 by 600 bitmap.
      const float x = static_cast<float>((i * 97 + frames * 3) % 1000);
      const float y = static_cast<float>((i * 53) % 580);
      if (std::strcmp(mode, "gradients") == 0) {
        // One colour throughout, with only the alpha falling from 0.2 to 0 at the rim, so the glow
        // fades out.
        const D2D1_GRADIENT_STOP stops[3] = {{0, D2D1::ColorF(1, 0.6f, 0.2f, 0.2f)},
                                             {0.35f, D2D1::ColorF(1, 0.6f, 0.2f, 0.09f)},
                                             {1, D2D1::ColorF(1, 0.6f, 0.2f, 0)}};
        ID2D1GradientStopCollection* collection = nullptr;
        ID2D1RadialGradientBrush* brush = nullptr;
        // The brush is built from the stop collection, so it is tried only once that exists;
        // otherwise it stays null and nothing is drawn.
        if (SUCCEEDED(target->CreateGradientStopCollection(stops, 3, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP,
                                                           &collection)) &&
            SUCCEEDED(target->CreateRadialGradientBrush(
                D2D1::RadialGradientBrushProperties(D2D1::Point2F(x, y), D2D1::Point2F(0, 0), 10, 10), collection,
                &brush))) {
          target->FillEllipse(D2D1::Ellipse(D2D1::Point2F(x, y), 10, 10), brush);
        }
        Release(brush);
        Release(collection);
      } else if (std::strcmp(mode, "geometries") == 0) {
        ID2D1PathGeometry* path = nullptr;
        ID2D1GeometrySink* sink = nullptr;
        if (SUCCEEDED(d2d->CreatePathGeometry(&path)) && SUCCEEDED(path->Open(&sink))) {
          // With the starting point at the top, these right, bottom and left corners make a
          // diamond 8 pixels across.
          const D2D1_POINT_2F corners[3] = {{x + 4, y}, {x, y + 4}, {x - 4, y}};
          sink->BeginFigure(D2D1::Point2F(x, y - 4), D2D1_FIGURE_BEGIN_FILLED);
          sink->AddLines(corners, 3);
          sink->EndFigure(D2D1_FIGURE_END_CLOSED);
          // A path geometry can be drawn only after its sink has been closed without error.
          if (SUCCEEDED(sink->Close())) target->FillGeometry(path, solid);
        }
        Release(sink);
        Release(path);
      } else if (std::strcmp(mode, "layouts") == 0 && i < 20) {
        // Reached only for the first 20 of the 46 passes, so a frame makes 20 layouts against 46
        // gradients or geometries; the remaining passes draw nothing.
        IDWriteTextLayout* layout = nullptr;
        if (SUCCEEDED(write->CreateTextLayout(text, static_cast<UINT32>(wcslen(text)), format, 300, 50, &layout))) {
          target->DrawTextLayout(D2D1::Point2F(x, y), layout, solid);
        }
        Release(layout);
      }
    }
    target->EndDraw();
    ++frames;
    if (GetTickCount64() >= nextReport) {
      double committed = 0, resident = 0;
      Memory(committed, resident);
      std::printf("  %5.1f min  %8lld frames  %8.2f MB committed  %8.2f MB resident\n",
                  static_cast<double>(GetTickCount64() - start) / 60000.0, frames, committed, resident);
      std::fflush(stdout);
      // Counted from the time the report was due, not from now, so a late report does not push
      // back those after it: 0, 30, 60 s and so on.
      nextReport += 30000;
    }
  }
  double committed = 0, resident = 0;
  // Measured once more after the loop, because the end of the run need not fall on a report.
  Memory(committed, resident);
  std::printf("  end        %8lld frames  %8.2f MB committed  %8.2f MB resident\n", frames, committed, resident);
  return 0;
}
