// A renderer drawing into an offscreen picture, with the pixels read back and the
// picture saved under the build folder for a look.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "render/renderer.h"
#include "test_env.h"

namespace vyr::patcher::test {

struct Rgba {
  int r, g, b, a;
};

inline std::filesystem::path PictureDir() {
  std::filesystem::path dir = vyr::test::BinaryDir() / "tests" / "render" / "pictures";
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  return dir;
}

// COM for the test program's thread.
struct ComScope {
  ComScope() { ok = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }
  ~ComScope() {
    if (ok) CoUninitialize();
  }
  bool ok = false;
};

class Canvas {
 public:
  // A renderer without a window; the picture is width x height pixels at dpi.
  Canvas(int width, int height, float dpi = 96.0f) {
    ok_ = com_.ok && renderer.Initialize(nullptr, dpi) &&
          renderer.CreateOffscreen(width, height, dpi, picture);
  }
  bool Ok() const { return ok_; }

  bool Begin() { return renderer.BeginFrameOn(picture); }
  // Ends the frame, reads the pixels back and saves the picture as name.png.
  bool End(const std::string& name) {
    if (!renderer.EndFrame()) return false;
    if (!renderer.ReadPixels(picture, pixels)) return false;
    if (name.empty()) return true;
    const std::filesystem::path file = PictureDir() / (name + ".png");
    saved = file;
    return renderer.SavePng(picture, file.u16string());
  }

  // Premultiplied components of the pixel at (x, y).
  Rgba At(int x, int y) const {
    const std::uint32_t p = pixels[static_cast<std::size_t>(y) * picture.PixelWidth() + x];
    return Rgba{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                static_cast<int>(p & 0xFF), static_cast<int>(p >> 24)};
  }
  // Pixels in [x0, x1) x [y0, y1) that differ from colour by more than tolerance in a channel.
  int CountDifferent(int x0, int y0, int x1, int y1, Rgba colour, int tolerance = 24) const {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const Rgba p = At(x, y);
        if (std::abs(p.r - colour.r) > tolerance || std::abs(p.g - colour.g) > tolerance ||
            std::abs(p.b - colour.b) > tolerance) {
          ++count;
        }
      }
    }
    return count;
  }

 private:
  ComScope com_;  // first in, last out: COM outlives every reference below

 public:
  Renderer renderer;
  OffscreenPicture picture;
  std::vector<std::uint32_t> pixels;
  std::filesystem::path saved;

 private:
  bool ok_ = false;
};

inline ::testing::AssertionResult Near(Rgba actual, Rgba expected, int tolerance) {
  if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
      std::abs(actual.b - expected.b) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "pixel (" << actual.r << ", " << actual.g << ", " << actual.b << ") is not within "
         << tolerance << " of (" << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

inline Rgba FromRgb(std::uint32_t rgb) {
  return Rgba{static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
              static_cast<int>(rgb & 0xFF), 255};
}

}  // namespace vyr::patcher::test
