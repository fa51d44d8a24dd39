// Reads the embedded resources back, as the launcher does, and checks they are the
// pictures, icon and manifest the launcher expects: from the running test program,
// or, when VYR_RESOURCE_MODULE names one, from another executable (the launcher).
#include <gtest/gtest.h>

#include <windows.h>
#include <wincodec.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "resource_ids.h"

namespace {

struct Bytes {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// The module examined: this program, or the one VYR_RESOURCE_MODULE names, loaded
// as a resource file only (nothing of it runs).
struct ExaminedModule {
  HMODULE handle = nullptr;
  bool foreign = false;
  std::wstring path;

  ExaminedModule() {
    wchar_t buffer[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"VYR_RESOURCE_MODULE", buffer, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
      path = buffer;
      if (!path.empty() && path[0] == L'/') path = L"Z:" + path;  // a Unix path under Wine
      for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
      handle = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
      foreign = true;
    } else {
      handle = GetModuleHandleW(nullptr);
      n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
      path.assign(buffer, n);
    }
  }
  ~ExaminedModule() {
    if (foreign && handle) FreeLibrary(handle);
  }
};

const ExaminedModule& Examined() {
  static ExaminedModule module;
  return module;
}

Bytes FindBytes(int id, const wchar_t* type) {
  HMODULE module = Examined().handle;
  if (!module) return {};
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(module, found);
  if (!loaded) return {};
  return {static_cast<const uint8_t*>(LockResource(loaded)), SizeofResource(module, found)};
}

template <typename T>
struct ComPtr {
  T* p = nullptr;
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (p) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

struct ComApartment {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ~ComApartment() {
    if (SUCCEEDED(hr)) CoUninitialize();
  }
};

struct Decoded {
  UINT width = 0;
  UINT height = 0;
  std::string pixels;  // 32bppPBGRA, rows of width * 4 bytes
};

// Decodes like the renderer does: WIC stream over the bytes, frame 0, converted to premultiplied BGRA.
bool Decode(Bytes bytes, Decoded& out) {
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&factory))))
    return false;
  ComPtr<IWICStream> stream;
  if (FAILED(factory->CreateStream(&stream))) return false;
  if (FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data), static_cast<DWORD>(bytes.size))))
    return false;
  ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnLoad, &decoder)))
    return false;
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, &frame))) return false;
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(&converter))) return false;
  if (FAILED(converter->Initialize(frame.p, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                   nullptr, 0.0, WICBitmapPaletteTypeMedianCut)))
    return false;
  if (FAILED(converter->GetSize(&out.width, &out.height))) return false;
  out.pixels.resize(size_t(out.width) * out.height * 4);
  return SUCCEEDED(converter->CopyPixels(nullptr, out.width * 4, static_cast<UINT>(out.pixels.size()),
                                         reinterpret_cast<BYTE*>(out.pixels.data())));
}

uint8_t Channel(const Decoded& d, UINT x, UINT y, int channel) {
  return static_cast<uint8_t>(d.pixels[(size_t(y) * d.width + x) * 4 + channel]);
}

unsigned Be16(const uint8_t* p) { return (unsigned(p[0]) << 8) | p[1]; }
unsigned Be32(const uint8_t* p) { return (Be16(p) << 16) | Be16(p + 2); }

// Width and height from the JPEG's start-of-frame segment.
bool JpegSize(Bytes b, unsigned& width, unsigned& height) {
  size_t i = 2;
  while (i + 9 < b.size) {
    if (b.data[i] != 0xFF) return false;
    uint8_t marker = b.data[i + 1];
    unsigned length = Be16(b.data + i + 2);
    if (marker >= 0xC0 && marker <= 0xC3) {
      height = Be16(b.data + i + 5);
      width = Be16(b.data + i + 7);
      return true;
    }
    i += 2 + length;
  }
  return false;
}

TEST(Resources, ModuleOpens) {
  EXPECT_NE(Examined().handle, nullptr) << "cannot open the module";
}

TEST(Resources, BackgroundIsAJpegOf1376By768) {
  Bytes b = FindBytes(VYR_RCDATA_BACKGROUND, RT_RCDATA);
  ASSERT_NE(b.data, nullptr);
  ASSERT_GT(b.size, 4u);
  EXPECT_EQ(b.data[0], 0xFF);
  EXPECT_EQ(b.data[1], 0xD8);
  unsigned w = 0, h = 0;
  ASSERT_TRUE(JpegSize(b, w, h));
  EXPECT_EQ(w, 1376u);
  EXPECT_EQ(h, 768u);

  ComApartment com;
  Decoded d;
  ASSERT_TRUE(Decode(b, d));
  EXPECT_EQ(d.width, 1376u);
  EXPECT_EQ(d.height, 768u);
  // A night scene: dark overall, but not black, with a lit moon somewhere.
  uint64_t sum = 0;
  int brightest = 0;
  for (UINT y = 0; y < d.height; y += 2)
    for (UINT x = 0; x < d.width; x += 2) {
      int luma = (Channel(d, x, y, 0) + 6 * Channel(d, x, y, 1) + 3 * Channel(d, x, y, 2)) / 10;
      sum += luma;
      brightest = std::max(brightest, luma);
    }
  double mean = double(sum) / ((d.width / 2) * (d.height / 2));
  EXPECT_GT(mean, 8.0);
  EXPECT_LT(mean, 90.0);
  EXPECT_GT(brightest, 200);
}

TEST(Resources, EmblemIsAPngOf96By96WithAlpha) {
  Bytes b = FindBytes(VYR_RCDATA_EMBLEM, RT_RCDATA);
  ASSERT_NE(b.data, nullptr);
  ASSERT_GT(b.size, 33u);
  ASSERT_EQ(std::memcmp(b.data, "\x89PNG\r\n\x1a\n", 8), 0);
  ASSERT_EQ(std::memcmp(b.data + 12, "IHDR", 4), 0);
  EXPECT_EQ(Be32(b.data + 16), 96u);
  EXPECT_EQ(Be32(b.data + 20), 96u);
  EXPECT_EQ(b.data[24], 8);  // bits per channel
  EXPECT_EQ(b.data[25], 6);  // truecolour with alpha

  ComApartment com;
  Decoded d;
  ASSERT_TRUE(Decode(b, d));
  ASSERT_EQ(d.width, 96u);
  ASSERT_EQ(d.height, 96u);
  // Transparent corners, a solid body, and soft edges in between.
  for (auto [x, y] : {std::pair{0u, 0u}, {95u, 0u}, {0u, 95u}, {95u, 95u}})
    EXPECT_EQ(Channel(d, x, y, 3), 0) << x << "," << y;
  std::set<int> alphas;
  int opaque = 0;
  for (UINT i = 0; i < 96u * 96u; ++i) {
    int a = static_cast<uint8_t>(d.pixels[i * 4 + 3]);
    alphas.insert(a);
    opaque += a == 255;
  }
  EXPECT_GT(opaque, 96 * 96 / 6);
  EXPECT_GT(alphas.size(), 32u);
}

#pragma pack(push, 2)
struct GroupIconEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST(Resources, IconHoldsEverySizeAndLoads) {
  Bytes group = FindBytes(VYR_ICON_APP, RT_GROUP_ICON);
  ASSERT_NE(group.data, nullptr);
  ASSERT_GE(group.size, 6u);
  WORD count = *reinterpret_cast<const WORD*>(group.data + 4);
  ASSERT_EQ(group.size, 6u + count * sizeof(GroupIconEntry));
  std::set<int> sizes;
  for (WORD i = 0; i < count; ++i) {
    GroupIconEntry e;
    std::memcpy(&e, group.data + 6 + i * sizeof(e), sizeof(e));
    int size = e.width ? e.width : 256;
    sizes.insert(size);
    EXPECT_EQ(e.bitCount, 32) << size;
    Bytes image = FindBytes(e.id, RT_ICON);
    ASSERT_NE(image.data, nullptr) << size;
    ASSERT_EQ(image.size, e.bytes) << size;
    bool png = image.size > 8 && std::memcmp(image.data, "\x89PNG", 4) == 0;
    EXPECT_EQ(png, size == 256) << size;  // only the large one is PNG-compressed
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 256}));

  for (int size : {16, 24, 32, 48, 256}) {
    HICON icon = static_cast<HICON>(LoadImageW(Examined().handle, MAKEINTRESOURCEW(VYR_ICON_APP),
                                               IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    ASSERT_NE(icon, nullptr) << size;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info)) << size;
    BITMAP bm{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, size);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}

TEST(Resources, ManifestDeclaresSystemsDpiAndNoElevation) {
  Bytes b = FindBytes(1, RT_MANIFEST);
  ASSERT_NE(b.data, nullptr);
  std::string_view xml(reinterpret_cast<const char*>(b.data), b.size);
  for (std::string_view needed : {
           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
           ">PerMonitorV2", ">true/pm</dpiAware>", "level=\"asInvoker\""})
    EXPECT_NE(xml.find(needed), std::string_view::npos) << needed;
}

TEST(Resources, VersionInfoNamesTheProduct) {
  const wchar_t* path = Examined().path.c_str();
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &handle);
  ASSERT_GT(size, 0u);
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));
  wchar_t* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\ProductName",
                             reinterpret_cast<void**>(&value), &length));
  EXPECT_EQ(std::wstring(value), L"VYR Patcher");
}

// The loader reads the embedded manifest at start-up: the process is per-monitor DPI
// aware without calling any DPI function itself. (Wine 8 reports per-monitor
// awareness without the V2 context; Windows 10 1703 and later give V2.)
TEST(Resources, ManifestMakesTheProcessDpiAware) {
  if (Examined().foreign) GTEST_SKIP() << "only the running program's own manifest takes effect";
  DPI_AWARENESS awareness = GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext());
  EXPECT_EQ(awareness, DPI_AWARENESS_PER_MONITOR_AWARE);
}

}  // namespace
