// Text: the two faces (with installed look-alikes where they are missing) and the face of
// Arabic letters, the format cache, each text's own direction, shrink-to-fit layout,
// letter spacing, plain and gold text, measuring.
#include "render/renderer.h"

#include <d2d1helper.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vyr::patcher {

namespace {

const char16_t kDisplayFace[] = u"Palatino Linotype";
const char16_t kInterfaceFace[] = u"Segoe UI";

// Tried in order when a face is not installed (Wine, a stripped-down Windows): first the
// same design under other names, then common faces, so text never silently vanishes. A
// look-alike must also have the letters of every catalogue language but Arabic (which
// the system's font fallback sets in an Arabic face), else the first installed is taken.
const char16_t* const kDisplayLookAlikes[] = {
    u"Palatino", u"Book Antiqua", u"TeX Gyre Pagella", u"P052", u"URW Palladio L",
    u"Noto Serif", u"DejaVu Serif", u"Liberation Serif", u"Georgia", u"Times New Roman",
    u"Noto Sans", u"Liberation Sans", u"DejaVu Sans", u"Arial", u"Tahoma"};
const char16_t* const kInterfaceLookAlikes[] = {
    u"Noto Sans", u"Open Sans", u"Liberation Sans", u"DejaVu Sans", u"Arial", u"Tahoma",
    u"Verdana", u"Noto Serif", u"Liberation Serif", u"DejaVu Serif", u"Times New Roman"};

// Arabic letters: Segoe UI has them on Windows. Where it is missing (Wine), the first of
// these that has them; with none, DirectWrite's own fallback picks a face.
const char16_t kArabicFace[] = u"Segoe UI";
const char16_t* const kArabicLookAlikes[] = {u"Noto Sans Arabic", u"Noto Naskh Arabic", u"Tahoma", u"Arial",
                                             u"DejaVu Sans", u"Times New Roman"};
// Alef, beh, lam, heh, yeh: a face that has them sets the catalogue's Arabic.
const char16_t kArabicProbeLetters[] = u"\u0627\u0628\u0644\u0647\u064A";

const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// Letters a face must have to set every catalogue language but Arabic: German, French,
// Spanish and Portuguese accents, Romanian comma-below letters, Cyrillic.
const char16_t kProbeLetters[] = u"A\u00E9\u00DF\u00E3\u00F1\u0219\u021B\u0103\u0416\u0436\u044F";

// What may stand between two Arabic letters of one stretch: spaces and joiners. Signs
// and digits are set in the text's own face, which has them (an Arabic face may lack
// "/" or a middle dot), and Latin words and numbers keep their face, size and spacing.
bool JoinsArabic(char16_t c) {
  return c == u' ' || c == u'\u00A0' || c == u'\u202F' || c == u'\u200C' || c == u'\u200D';
}

// The stretches from an Arabic letter to the last Arabic letter before anything else.
std::vector<DWRITE_TEXT_RANGE> ArabicRuns(std::u16string_view text) {
  std::vector<DWRITE_TEXT_RANGE> runs;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!IsArabicLetter(text[i])) {
      ++i;
      continue;
    }
    std::size_t last = i;
    for (std::size_t j = i + 1; j < text.size() && (IsArabicLetter(text[j]) || JoinsArabic(text[j])); ++j) {
      if (IsArabicLetter(text[j])) last = j;
    }
    runs.push_back(DWRITE_TEXT_RANGE{static_cast<UINT32>(i), static_cast<UINT32>(last + 1 - i)});
    i = last + 1;
  }
  return runs;
}


// Enough for every text of every screen; a status line that changes with every byte
// fills it in a few seconds, and then it starts again.
constexpr std::size_t kMostCachedLayouts = 512;

// The text, then the box's size and the style's fields as raw bits.
std::u16string LayoutKey(std::u16string_view text, float w, float h, const TextStyle& style) {
  std::u16string key(text);
  key.push_back(u'\0');
  auto add = [&key](float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    key.push_back(static_cast<char16_t>(bits & 0xFFFF));
    key.push_back(static_cast<char16_t>(bits >> 16));
  };
  add(w);
  add(h);
  add(style.size);
  add(style.letterSpacing);
  key.push_back(static_cast<char16_t>(static_cast<int>(style.face) | (static_cast<int>(style.align) << 4) |
                                      (style.bold ? 0x100 : 0) | (style.centerVertically ? 0x200 : 0) |
                                      (style.wrap ? 0x400 : 0) | (style.shrinkToFit ? 0x800 : 0)));
  return key;
}

}  // namespace

void Renderer::ResolveFaces() {
  faceNames_[0] = kDisplayFace;
  faceNames_[1] = kInterfaceFace;
  ComPtr<IDWriteFontCollection> fonts;
  if (!writeFactory_ ||
      FAILED(writeFactory_->GetSystemFontCollection(fonts.ReleaseAndGetAddressOf(), FALSE))) {
    return;
  }
  auto installed = [&](const char16_t* family) {
    UINT32 index = 0;
    BOOL exists = FALSE;
    return SUCCEEDED(fonts->FindFamilyName(Wide(family), &index, &exists)) && exists;
  };
  // The family's regular font; null when it is not installed.
  auto regularFont = [&](const char16_t* family) {
    UINT32 index = 0;
    BOOL exists = FALSE;
    ComPtr<IDWriteFontFamily> found;
    ComPtr<IDWriteFont> font;
    if (FAILED(fonts->FindFamilyName(Wide(family), &index, &exists)) || !exists ||
        FAILED(fonts->GetFontFamily(index, found.ReleaseAndGetAddressOf())) ||
        FAILED(found->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                           DWRITE_FONT_STYLE_NORMAL, font.ReleaseAndGetAddressOf()))) {
      font.Reset();
    }
    return font;
  };
  auto covers = [&](const char16_t* family, const char16_t* letters) {
    ComPtr<IDWriteFont> font = regularFont(family);
    if (!font) return false;
    for (const char16_t* c = letters; *c; ++c) {
      BOOL has = FALSE;
      if (FAILED(font->HasCharacter(*c, &has)) || !has) return false;
    }
    return true;
  };
  auto coversProbe = [&](const char16_t* family) { return covers(family, kProbeLetters); };
  auto resolve = [&](std::u16string& name, const auto& lookAlikes) {
    if (installed(name.c_str())) return;
    for (const char16_t* family : lookAlikes) {
      if (coversProbe(family)) {
        name = family;
        return;
      }
    }
    for (const char16_t* family : lookAlikes) {
      if (installed(family)) {
        name = family;
        return;
      }
    }
    // None of the usual faces: any installed family with Latin letters beats no text.
    const UINT32 count = fonts->GetFontFamilyCount();
    for (UINT32 i = 0; i < count; ++i) {
      ComPtr<IDWriteFontFamily> family;
      ComPtr<IDWriteFont> font;
      ComPtr<IDWriteLocalizedStrings> names;
      BOOL hasA = FALSE;
      UINT32 length = 0;
      if (FAILED(fonts->GetFontFamily(i, family.ReleaseAndGetAddressOf())) ||
          FAILED(family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                              DWRITE_FONT_STYLE_NORMAL, font.ReleaseAndGetAddressOf())) ||
          FAILED(font->HasCharacter(u'A', &hasA)) || !hasA ||
          FAILED(family->GetFamilyNames(names.ReleaseAndGetAddressOf())) ||
          FAILED(names->GetStringLength(0, &length))) {
        continue;
      }
      std::u16string found(length, u'\0');
      if (SUCCEEDED(names->GetString(0, reinterpret_cast<wchar_t*>(found.data()), length + 1))) {
        name = found;
        return;
      }
    }
  };
  resolve(faceNames_[0], kDisplayLookAlikes);
  resolve(faceNames_[1], kInterfaceLookAlikes);
  for (int i = 0; i < 2; ++i) {
    faceLines_[i] = LineMetrics{};
    ComPtr<IDWriteFont> font = regularFont(faceNames_[i].c_str());
    if (!font) continue;
    DWRITE_FONT_METRICS metrics{};
    font->GetMetrics(&metrics);
    if (metrics.designUnitsPerEm == 0) continue;
    const float em = metrics.designUnitsPerEm;
    faceLines_[i].height = (metrics.ascent + metrics.descent + metrics.lineGap) / em;
    faceLines_[i].baseline = metrics.ascent / em;
  }
  arabicFace_.clear();
  auto hasArabic = [&](const char16_t* family) { return covers(family, kArabicProbeLetters); };
  if (hasArabic(kArabicFace)) {
    arabicFace_ = kArabicFace;
    return;
  }
  for (const char16_t* family : kArabicLookAlikes) {
    if (hasArabic(family)) {
      arabicFace_ = family;
      return;
    }
  }
}

std::u16string Renderer::ResolvedFaceName(Face face) const {
  return faceNames_[face == Face::Display ? 0 : 1];
}

void Renderer::SetLocale(std::u16string_view locale) {
  formatCache_.clear();
  layoutCache_.clear();
  // The same texts set in another locale may look different (reading direction):
  // every layer is drawn again.
  for (auto& [name, layer] : layers_) layer.drawn = false;
  locale_ = std::u16string(locale);
}

ComPtr<IDWriteTextFormat> Renderer::GetTextFormat(const TextStyle& style, float size) {
  return FormatFor(style, size, style.align, false);
}

// windowAlign is where the text sits in its box as seen on the window (Leading: at the
// left, Trailing: at the right); the format's own alignment follows the reading direction.
ComPtr<IDWriteTextFormat> Renderer::FormatFor(const TextStyle& style, float size, TextAlign windowAlign,
                                              bool rightToLeft) {
  ComPtr<IDWriteTextFormat> format;
  if (!writeFactory_) return format;
  const std::u16string& face = faceNames_[style.face == Face::Display ? 0 : 1];
  std::string faceKey;
  for (char16_t c : face) faceKey.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  char key[160];
  std::snprintf(key, sizeof key, "%s|%.2f|%d|%d|%d|%d|%d", faceKey.c_str(), static_cast<double>(size),
                style.bold ? 1 : 0, static_cast<int>(windowAlign), style.centerVertically ? 1 : 0,
                style.wrap ? 1 : 0, rightToLeft ? 1 : 0);
  if (auto hit = formatCache_.find(key); hit != formatCache_.end()) return hit->second;

  if (FAILED(writeFactory_->CreateTextFormat(
          Wide(face.c_str()), nullptr, style.bold ? DWRITE_FONT_WEIGHT_SEMI_BOLD : DWRITE_FONT_WEIGHT_NORMAL,
          DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, size, Wide(locale_.c_str()),
          format.ReleaseAndGetAddressOf()))) {
    return ComPtr<IDWriteTextFormat>();
  }
  ++formatsCreated_;
  // Leading is the left edge left to right and the right edge right to left.
  DWRITE_TEXT_ALIGNMENT alignment = DWRITE_TEXT_ALIGNMENT_CENTER;
  if (windowAlign != TextAlign::Centre) {
    const bool atRight = windowAlign == TextAlign::Trailing;
    alignment = atRight != rightToLeft ? DWRITE_TEXT_ALIGNMENT_TRAILING : DWRITE_TEXT_ALIGNMENT_LEADING;
  }
  if (rightToLeft) format->SetReadingDirection(DWRITE_READING_DIRECTION_RIGHT_TO_LEFT);
  format->SetTextAlignment(alignment);
  format->SetParagraphAlignment(style.centerVertically ? DWRITE_PARAGRAPH_ALIGNMENT_CENTER
                                                       : DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
  format->SetWordWrapping(style.wrap ? DWRITE_WORD_WRAPPING_WRAP : DWRITE_WORD_WRAPPING_NO_WRAP);
  if (!style.wrap) {
    ComPtr<IDWriteInlineObject> ellipsis;
    if (SUCCEEDED(writeFactory_->CreateEllipsisTrimmingSign(format.Get(),
                                                            ellipsis.ReleaseAndGetAddressOf()))) {
      const DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
      format->SetTrimming(&trimming, ellipsis.Get());
    }
  }
  formatCache_.emplace(key, format);
  return format;
}

FittedLayout Renderer::CreateFittedLayout(std::u16string_view text, const RectF& box,
                                          const TextStyle& style) {
  FittedLayout result;
  if (!writeFactory_) return result;
  const float w = std::max(box.right - box.left, 1.0f);
  const float h = std::max(box.bottom - box.top, 1.0f);
  // The same text in a box of the same size and style is laid out once: the layout
  // does not depend on where the box lies.
  std::u16string key = LayoutKey(text, w, h, style);
  if (auto hit = layoutCache_.find(key); hit != layoutCache_.end()) return hit->second;
  if (layoutCache_.size() >= kMostCachedLayouts) layoutCache_.clear();
  result = FitLayout(text, w, h, style);
  if (result.layout) layoutCache_.emplace(std::move(key), result);
  return result;
}

FittedLayout Renderer::FitLayout(std::u16string_view text, float w, float h, const TextStyle& style) {
  FittedLayout result;
  const std::vector<DWRITE_TEXT_RANGE> arabic = ArabicRuns(text);
  // Spacing pulls joined Arabic letters apart: it goes between the other letters only.
  std::vector<DWRITE_TEXT_RANGE> spaced;
  if (style.letterSpacing != 0) {
    UINT32 from = 0;
    for (const DWRITE_TEXT_RANGE& run : arabic) {
      if (run.startPosition > from) spaced.push_back(DWRITE_TEXT_RANGE{from, run.startPosition - from});
      from = run.startPosition + run.length;
    }
    if (from < text.size()) spaced.push_back(DWRITE_TEXT_RANGE{from, static_cast<UINT32>(text.size()) - from});
  }
  const bool rightToLeft = !arabic.empty();
  // The style's alignment is the one seen on the window: a mirrored layout has swapped it
  // already (render/draw_command.h, MirrorCommand).
  const TextAlign windowAlign = style.align;
  float s = style.size;
  for (int tries = 0; tries < 8; ++tries) {
    ComPtr<IDWriteTextFormat> format = FormatFor(style, s, windowAlign, rightToLeft);
    if (!format) return FittedLayout{};
    ComPtr<IDWriteTextLayout> layout;
    if (FAILED(writeFactory_->CreateTextLayout(Wide(std::u16string(text).c_str()),
                                               static_cast<UINT32>(text.size()), format.Get(), w, h,
                                               layout.ReleaseAndGetAddressOf()))) {
      return FittedLayout{};
    }
    for (const DWRITE_TEXT_RANGE& run : arabic) {
      if (!arabicFace_.empty()) layout->SetFontFamilyName(Wide(arabicFace_.c_str()), run);
      layout->SetFontSize(s * kArabicScale, run);
    }
    const LineMetrics& lines = faceLines_[style.face == Face::Display ? 0 : 1];
    if (!arabic.empty() && lines.height > 0) {
      layout->SetLineSpacing(DWRITE_LINE_SPACING_METHOD_UNIFORM, s * lines.height, s * lines.baseline);
    }
    if (!spaced.empty()) {
      ComPtr<IDWriteTextLayout1> spacing;
      if (layout.As(spacing)) {
        // The spacing goes on the side away from the edge the text is aligned to, so a
        // spaced word sits flush against its edge in either layout.
        const float extra = style.letterSpacing * s / style.size;
        const bool atRight = windowAlign == TextAlign::Trailing && !rightToLeft;
        for (const DWRITE_TEXT_RANGE& range : spaced) {
          spacing->SetCharacterSpacing(atRight ? extra : 0, atRight ? 0 : extra, 0, range);
        }
      }
    }
    result.layout = layout;
    result.size = s;
    if (!style.shrinkToFit) return result;
    DWRITE_TEXT_METRICS metrics{};
    if (!style.wrap) {
      // The ellipsis cuts a too-long line to the box, and the metrics then describe the cut
      // line, which always "fits": measure the whole line with trimming off, then put the
      // format's trimming back for drawing.
      const DWRITE_TRIMMING none{DWRITE_TRIMMING_GRANULARITY_NONE, 0, 0};
      DWRITE_TRIMMING trimming{};
      ComPtr<IDWriteInlineObject> sign;
      format->GetTrimming(&trimming, sign.ReleaseAndGetAddressOf());
      layout->SetTrimming(&none, nullptr);
      const HRESULT measured = layout->GetMetrics(&metrics);
      layout->SetTrimming(&trimming, sign.Get());
      if (FAILED(measured)) return result;
    } else if (FAILED(layout->GetMetrics(&metrics))) {
      return result;
    }
    // A line wider than the box by any amount is cut with the ellipsis when drawn, so a
    // one-line text fits only within the box itself; a wrapped one may overhang by half a
    // DIP, which the clip hides, and fits only when no word had to be broken apart.
    bool fits = style.wrap ? metrics.height <= h + 0.5f : metrics.widthIncludingTrailingWhitespace <= w;
    FLOAT longestWord = 0;
    if (fits && style.wrap && SUCCEEDED(layout->DetermineMinWidth(&longestWord))) fits = longestWord <= w + 0.5f;
    result.fits = fits;
    if (fits) return result;
    const float minimum = style.size * kShrinkFloor;
    if (minimum >= s) return result;
    s = std::max(s * 0.92f, minimum);
  }
  return result;
}

FittedLayout Renderer::CutToBox(std::u16string_view text, const RectF& box, const TextStyle& style,
                                FittedLayout fitted) {
  const float h = std::max(box.bottom - box.top, 1.0f);
  const auto fits = [&](IDWriteTextLayout* layout) {
    DWRITE_TEXT_METRICS metrics{};
    return SUCCEEDED(layout->GetMetrics(&metrics)) && metrics.height <= h + 0.5f;
  };
  if (!style.wrap || !fitted.layout || fits(fitted.layout.Get())) return fitted;
  // The lines that fit at the size the text was set in, then one word less until "…"
  // fits after them.
  UINT32 count = 0;
  fitted.layout->GetLineMetrics(nullptr, 0, &count);
  std::vector<DWRITE_LINE_METRICS> lines(count);
  if (count == 0 || FAILED(fitted.layout->GetLineMetrics(lines.data(), count, &count))) return fitted;
  std::size_t keep = 0;
  float height = 0;
  for (UINT32 i = 0; i < count; ++i) {
    if (i > 0 && height + lines[i].height > h + 0.5f) break;
    height += lines[i].height;
    keep += lines[i].length;
  }
  TextStyle fixed = style;
  fixed.size = fitted.size;
  fixed.shrinkToFit = false;
  std::u16string cut(text.substr(0, std::min(keep, text.size())));
  for (int tries = 0; tries < 64 && !cut.empty(); ++tries) {
    while (!cut.empty() && (cut.back() == u' ' || cut.back() == u'\n')) cut.pop_back();
    FittedLayout shorter = CreateFittedLayout(cut + u"\u2026", box, fixed);
    if (!shorter.layout) return fitted;
    if (fits(shorter.layout.Get())) return shorter;
    // One word less; a word longer than the line loses letters, never half a pair.
    const std::size_t space = cut.find_last_of(u' ');
    if (space != std::u16string::npos && space > 0) {
      cut.resize(space);
    } else {
      cut.pop_back();
      if (!cut.empty() && cut.back() >= 0xD800 && cut.back() <= 0xDBFF) cut.pop_back();
    }
  }
  return fitted;
}

void Renderer::DrawText(std::u16string_view text, const RectF& box, const TextStyle& style,
                        const ColorF& color) {
  if (Routed()) {
    if (text.empty()) return;
    DrawCommand command;
    command.op = DrawOp::Text;
    command.rect = box;
    command.style = style;
    command.colours[0] = color;
    command.text = text;
    return Route(std::move(command));
  }
  if (text.empty() || !active_) return;
  FittedLayout fitted = CutToBox(text, box, style, CreateFittedLayout(text, box, style));
  if (!fitted.layout) return;
  if (fitObserver_ && style.shrinkToFit) fitObserver_(TextFit{std::u16string(text), style.size, fitted.size, fitted.fits});
  if (ID2D1SolidColorBrush* brush = Brush(color)) {
    // The clip option alone does not cut glyphs that reach out of the box under Wine (a
    // fallback face with tall Arabic marks): clip to the layout box as well.
    PushClip(RectF{box.left, box.top, box.left + std::max(box.right - box.left, 1.0f),
                   box.top + std::max(box.bottom - box.top, 1.0f)});
    active_->target->DrawTextLayout(D2D1::Point2F(box.left, box.top), fitted.layout.Get(), brush,
                                    D2D1_DRAW_TEXT_OPTIONS_CLIP);
    PopClip();
  }
}

void Renderer::DrawGoldText(std::u16string_view text, const RectF& box, const TextStyle& style,
                            float shadowOffset) {
  if (Routed()) {
    if (text.empty()) return;
    DrawCommand command;
    command.op = DrawOp::GoldText;
    command.rect = box;
    command.style = style;
    command.values[0] = shadowOffset;
    command.text = text;
    return Route(std::move(command));
  }
  if (text.empty() || !active_) return;
  FittedLayout fitted = CreateFittedLayout(text, box, style);
  if (!fitted.layout) return;
  if (fitObserver_ && style.shrinkToFit) fitObserver_(TextFit{std::u16string(text), style.size, fitted.size, fitted.fits});
  DWRITE_TEXT_METRICS metrics{};
  if (FAILED(fitted.layout->GetMetrics(&metrics))) return;
  ID2D1RenderTarget* target = active_->target.Get();
  const float d = shadowOffset;
  if (d > 0) {
    // The light falls from the upper left in every layout, so the shadow is not mirrored.
    target->DrawTextLayout(D2D1::Point2F(box.left, box.top + d), fitted.layout.Get(),
                           Brush(ColorF{0, 0, 0, 0.75f}), D2D1_DRAW_TEXT_OPTIONS_NONE);
    target->DrawTextLayout(D2D1::Point2F(box.left + d * 0.5f, box.top + d * 1.5f),
                           fitted.layout.Get(), Brush(ColorF{0, 0, 0, 0.35f}),
                           D2D1_DRAW_TEXT_OPTIONS_NONE);
  }
  const GradientStop stops[4] = {{0.0f, ColorF{1.0f, 0.9529412f, 0.7843137f, 1.0f}},
                                 {0.45f, ColorF{0.945f, 0.839f, 0.561f, 1.0f}},
                                 {0.55f, ColorF{0.824f, 0.678f, 0.357f, 1.0f}},
                                 {1.0f, ColorF{0.5411765f, 0.4156863f, 0.1647059f, 1.0f}}};
  ComPtr<ID2D1GradientStopCollection> collection = CreateStops(stops, 4);
  ComPtr<ID2D1LinearGradientBrush> gold;
  const float top = box.top + metrics.top;
  if (!collection ||
      FAILED(target->CreateLinearGradientBrush(
          D2D1::LinearGradientBrushProperties(D2D1::Point2F(0, top),
                                              D2D1::Point2F(0, top + metrics.height)),
          collection.Get(), gold.ReleaseAndGetAddressOf()))) {
    return;
  }
  target->DrawTextLayout(D2D1::Point2F(box.left, box.top), fitted.layout.Get(), gold.Get(),
                         D2D1_DRAW_TEXT_OPTIONS_NONE);
}

float Renderer::MeasureTextWidth(std::u16string_view text, const TextStyle& style) {
  TextStyle oneLine = style;
  oneLine.shrinkToFit = false;
  FittedLayout fitted = CreateFittedLayout(text, RectF{0, 0, 4000, 400}, oneLine);
  DWRITE_TEXT_METRICS metrics{};
  if (!fitted.layout || FAILED(fitted.layout->GetMetrics(&metrics))) return 0;
  return metrics.widthIncludingTrailingWhitespace;
}

}  // namespace vyr::patcher
