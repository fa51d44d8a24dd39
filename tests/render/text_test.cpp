// Text through the renderer: faces that are always installed, shrink-to-fit, the format
// cache, gold text with and without shadow, Cyrillic, Romanian and Arabic in order.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render_canvas.h"

#include <d2d1helper.h>

namespace vyr::patcher::test {
namespace {

const Rgba kDark{26, 26, 31, 255};
const ColorF kDarkF{26 / 255.0f, 26 / 255.0f, 31 / 255.0f, 1};
const ColorF kWhite{1, 1, 1, 1};

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

TextStyle Style(Face face, float size) {
  TextStyle style;
  style.face = face;
  style.size = size;
  return style;
}

int Ink(const Canvas& canvas, const RectF& box) {
  return canvas.CountDifferent(static_cast<int>(box.left), static_cast<int>(box.top),
                               static_cast<int>(box.right), static_cast<int>(box.bottom), kDark);
}

TEST(Text, BothFacesResolveToInstalledFamiliesThatDrawAndMeasure) {
  Canvas canvas(64, 64);
  ASSERT_TRUE(canvas.Ok());
  std::printf("display face: %s, interface face: %s\n",
              Narrow(canvas.renderer.ResolvedFaceName(Face::Display)).c_str(),
              Narrow(canvas.renderer.ResolvedFaceName(Face::Interface)).c_str());
  for (Face face : {Face::Display, Face::Interface}) {
    EXPECT_GT(canvas.renderer.MeasureTextWidth(u"Play", Style(face, 20)), 10.0f) << static_cast<int>(face);
  }
  // The width grows with the text and the size; trailing spaces count.
  const float word = canvas.renderer.MeasureTextWidth(u"Play", Style(Face::Interface, 20));
  EXPECT_GT(canvas.renderer.MeasureTextWidth(u"Play ", Style(Face::Interface, 20)), word);
  EXPECT_NEAR(canvas.renderer.MeasureTextWidth(u"Play", Style(Face::Interface, 40)), 2 * word, 0.1f * word);
  EXPECT_EQ(canvas.renderer.MeasureTextWidth(u"", Style(Face::Interface, 20)), 0.0f);
}

// Each line of every script shows ink inside its box and none outside it.
TEST(Text, ScriptsDrawInsideTheirBoxes) {
  Canvas canvas(900, 420);
  ASSERT_TRUE(canvas.Ok());
  struct Line {
    const char16_t* text;
    Face face;
  };
  const Line lines[] = {
      {u"Patch 43 \u2014 Zaktualizowano \u00E9\u00E8\u00EA \u00DF \u00E3\u00F5 \u00F1", Face::Display},
      {u"\u041E\u0431\u043D\u043E\u0432\u043B\u0435\u043D\u0438\u0435 \u0437\u0430\u0433\u0440"
       u"\u0443\u0436\u0430\u0435\u0442\u0441\u044F\u2026 12 \u041C\u0411 \u0438\u0437 40 \u041C\u0411",
       Face::Display},
      {u"\u041F\u0440\u043E\u0432\u0435\u0440\u043A\u0430 \u0444\u0430\u0439\u043B\u043E\u0432", Face::Interface},
      {u"Set\u0103ri: \u00EEn\u0103l\u021Bime, l\u0103\u021Bime, \u0219 \u021B \u0218 \u021A", Face::Interface},
      {u"Set\u0103ri: \u00EEn\u0103l\u021Bime, l\u0103\u021Bime, \u0219 \u021B \u0218 \u021A", Face::Display},
      {u"\u062A\u0639\u0630\u0651\u0631\u062A \u0643\u062A\u0627\u0628\u0629 pack/data01.vpak.", Face::Interface},
  };
  ASSERT_TRUE(canvas.Begin());
  canvas.renderer.Clear(kDarkF);
  float top = 10;
  for (const Line& line : lines) {
    canvas.renderer.DrawText(line.text, RectF{20, top, 880, top + 40}, Style(line.face, 26), kWhite);
    top += 60;
  }
  ASSERT_TRUE(canvas.End("text_scripts"));
  top = 10;
  for (std::size_t i = 0; i < std::size(lines); ++i) {
    const RectF box{20, top, 880, top + 40};
    EXPECT_GT(Ink(canvas, box), 200) << "line at " << top;
    EXPECT_EQ(Ink(canvas, RectF{20, top + 40, 880, top + 60}), 0) << "below line at " << top;
    top += 60;
  }
  EXPECT_EQ(Ink(canvas, RectF{0, 0, 20, 420}), 0);
  EXPECT_EQ(Ink(canvas, RectF{880, 0, 900, 420}), 0);
}

TEST(Text, OneLineLabelsShrinkByStepsDownToTheFloor) {
  Canvas canvas(700, 200);
  ASSERT_TRUE(canvas.Ok());
  TextStyle label = Style(Face::Interface, 20);
  label.shrinkToFit = true;
  const std::u16string text = u"Downloading game files";
  const float natural = canvas.renderer.MeasureTextWidth(text, label);
  ASSERT_GT(natural, 50.0f);

  const RectF fitting{20, 10, 20 + natural + 4, 50};
  const RectF slightly{20, 70, 20 + natural / 1.05f, 110};
  const RectF tooWide{20, 130, 20 + natural / 1.8f, 170};
  EXPECT_FLOAT_EQ(canvas.renderer.CreateFittedLayout(text, fitting, label).size, 20.0f);
  EXPECT_FLOAT_EQ(canvas.renderer.CreateFittedLayout(text, slightly, label).size, 20.0f * 0.92f);
  FittedLayout cut = canvas.renderer.CreateFittedLayout(text, tooWide, label);
  EXPECT_FLOAT_EQ(cut.size, 20.0f * Renderer::kShrinkFloor);
  ASSERT_TRUE(cut.layout);
  // Still too wide at the floor: the line is cut (an ellipsis) within the box.
  DWRITE_TEXT_METRICS metrics{};
  ASSERT_TRUE(SUCCEEDED(cut.layout->GetMetrics(&metrics)));
  EXPECT_LE(metrics.width, tooWide.right - tooWide.left + 0.5f);
  // Without shrinking the size stays.
  TextStyle fixed = label;
  fixed.shrinkToFit = false;
  EXPECT_FLOAT_EQ(canvas.renderer.CreateFittedLayout(text, tooWide, fixed).size, 20.0f);

  ASSERT_TRUE(canvas.Begin());
  canvas.renderer.Clear(kDarkF);
  for (const RectF& box : {fitting, slightly, tooWide}) {
    canvas.renderer.FillRect(RectF{box.right, box.top, box.right + 1, box.bottom}, ColorF{1, 0, 0, 1});
    canvas.renderer.DrawText(text, box, label, kWhite);
  }
  ASSERT_TRUE(canvas.End("text_shrink"));
  for (const RectF& box : {fitting, slightly, tooWide}) {
    EXPECT_GT(Ink(canvas, box), 100);
    EXPECT_EQ(Ink(canvas, RectF{box.right + 2, box.top, 700, box.bottom}), 0);
  }
}

TEST(Text, WrappedParagraphShrinksUntilItsLinesFit) {
  Canvas canvas(400, 200);
  ASSERT_TRUE(canvas.Ok());
  TextStyle paragraph = Style(Face::Interface, 18);
  paragraph.wrap = true;
  paragraph.shrinkToFit = true;
  const std::u16string text =
      u"The siege of the northern citadel begins at dusk. New maps, a rebalanced forge and "
      u"fixes for the guild hall are in this patch.";
  const RectF box{20, 20, 320, 100};
  FittedLayout fitted = canvas.renderer.CreateFittedLayout(text, box, paragraph);
  ASSERT_TRUE(fitted.layout);
  DWRITE_TEXT_METRICS metrics{};
  ASSERT_TRUE(SUCCEEDED(fitted.layout->GetMetrics(&metrics)));
  EXPECT_LT(fitted.size, 18.0f);
  EXPECT_GE(fitted.size, 18.0f * Renderer::kShrinkFloor);
  EXPECT_LE(metrics.height, box.bottom - box.top + 0.5f);
  EXPECT_GT(metrics.lineCount, 2u);
  // One step larger would not have fitted.
  if (fitted.size < 18.0f) {
    TextStyle larger = paragraph;
    larger.size = fitted.size / 0.92f;
    larger.shrinkToFit = false;
    DWRITE_TEXT_METRICS big{};
    ASSERT_TRUE(SUCCEEDED(canvas.renderer.CreateFittedLayout(text, box, larger).layout->GetMetrics(&big)));
    EXPECT_GT(big.height, box.bottom - box.top + 0.5f);
  }
  ASSERT_TRUE(canvas.Begin());
  canvas.renderer.Clear(kDarkF);
  canvas.renderer.DrawRectOutline(RectF{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1},
                                  ColorF{0.5f, 0.4f, 0.2f, 1}, 1);
  canvas.renderer.DrawText(text, box, paragraph, kWhite);
  ASSERT_TRUE(canvas.End("text_wrap_shrink"));
  EXPECT_GT(Ink(canvas, box), 500);
  EXPECT_EQ(Ink(canvas, RectF{0, box.bottom + 1, 400, 200}), 0);
}

// A paragraph too long for its box (a news text) ends in "…" after its last whole word
// that fits, not in the middle of a word at the box's edge.
TEST(Text, WrappedTextThatCannotFitEndsWithAnEllipsisAfterAWord) {
  Canvas canvas(400, 120);
  ASSERT_TRUE(canvas.Ok());
  TextStyle paragraph = Style(Face::Interface, 12);
  paragraph.wrap = true;
  const std::u16string text =
      u"The siege of the northern citadel begins at dusk. New maps, a rebalanced forge and fixes for the "
      u"guild hall are in this patch, with the winter festival and its quests after it.";
  const RectF box{20, 20, 250, 56};  // two lines of it, no more
  FittedLayout cut = canvas.renderer.CutToBox(text, box, paragraph, canvas.renderer.CreateFittedLayout(text, box, paragraph));
  ASSERT_TRUE(cut.layout);
  DWRITE_TEXT_METRICS metrics{};
  ASSERT_TRUE(SUCCEEDED(cut.layout->GetMetrics(&metrics)));
  EXPECT_LE(metrics.height, box.bottom - box.top + 0.5f);
  EXPECT_EQ(metrics.lineCount, 2u);
  std::vector<DWRITE_LINE_METRICS> lines(metrics.lineCount);
  UINT32 count = 0;
  ASSERT_TRUE(SUCCEEDED(cut.layout->GetLineMetrics(lines.data(), metrics.lineCount, &count)));
  std::size_t length = 0;
  for (UINT32 i = 0; i < count; ++i) length += lines[i].length;
  // The kept words and the ellipsis: what follows in the text is a space, so no word was cut.
  ASSERT_GT(length, 20u);
  ASSERT_LT(length, text.size());
  EXPECT_EQ(text[length - 1], u' ') << "cut inside a word at " << length;
  EXPECT_NE(text[length - 2], u' ');
  // A text that fits is left as it is.
  const std::u16string shortText = u"New maps.";
  FittedLayout whole = canvas.renderer.CutToBox(shortText, box, paragraph,
                                                canvas.renderer.CreateFittedLayout(shortText, box, paragraph));
  ASSERT_TRUE(SUCCEEDED(whole.layout->GetLineMetrics(lines.data(), 1, &count)));
  EXPECT_EQ(lines[0].length, shortText.size());
  ASSERT_TRUE(canvas.Begin());
  canvas.renderer.Clear(kDarkF);
  canvas.renderer.DrawText(text, box, paragraph, kWhite);
  ASSERT_TRUE(canvas.End("text_cut_ellipsis"));
  EXPECT_EQ(Ink(canvas, RectF{0, box.bottom + 1, 400, 120}), 0);
}

TEST(Text, FormatCacheIgnoresSpacingAndEmptiesOnLocaleChange) {
  Canvas canvas(300, 60);
  ASSERT_TRUE(canvas.Ok());
  TextStyle plain = Style(Face::Display, 22);
  TextStyle spaced = plain;
  spaced.letterSpacing = 2;
  Renderer& r = canvas.renderer;
  ASSERT_TRUE(r.GetTextFormat(plain, 22));
  const std::uint64_t made = r.TextFormatsCreated();
  EXPECT_EQ(r.GetTextFormat(spaced, 22).Get(), r.GetTextFormat(plain, 22).Get());
  TextStyle shrinking = plain;
  shrinking.shrinkToFit = true;
  EXPECT_EQ(r.GetTextFormat(shrinking, 22).Get(), r.GetTextFormat(plain, 22).Get());
  EXPECT_EQ(r.TextFormatsCreated(), made);
  // Every keyed field makes its own format.
  TextStyle bold = plain;
  bold.bold = true;
  EXPECT_NE(r.GetTextFormat(bold, 22).Get(), r.GetTextFormat(plain, 22).Get());
  EXPECT_NE(r.GetTextFormat(plain, 22.5f).Get(), r.GetTextFormat(plain, 22).Get());
  EXPECT_EQ(r.TextFormatsCreated(), made + 2);
  // A new locale: the same style makes a new format, with that locale.
  r.SetLocale(u"ru-RU");
  ComPtr<IDWriteTextFormat> russian = r.GetTextFormat(plain, 22);
  ASSERT_TRUE(russian);
  EXPECT_EQ(r.TextFormatsCreated(), made + 3);
  wchar_t locale[32] = {};
  ASSERT_TRUE(SUCCEEDED(russian->GetLocaleName(locale, 32)));
  EXPECT_EQ(_wcsicmp(locale, L"ru-RU"), 0);
  // Spacing widens the text.
  EXPECT_GT(r.MeasureTextWidth(u"SETTINGS", spaced), r.MeasureTextWidth(u"SETTINGS", plain) + 10);
}

TEST(Text, GoldTextWithAndWithoutShadow) {
  Canvas canvas(640, 200);
  ASSERT_TRUE(canvas.Ok());
  const ColorF grey{0.5f, 0.5f, 0.5f, 1};
  TextStyle title = Style(Face::Display, 56);
  title.bold = true;
  const RectF plain{20, 10, 620, 90};
  const RectF shadowed{20, 100, 620, 190};
  ASSERT_TRUE(canvas.Begin());
  canvas.renderer.Clear(grey);
  canvas.renderer.DrawGoldText(u"VYR ONLINE", plain, title, 0);
  canvas.renderer.DrawGoldText(u"VYR ONLINE", shadowed, title, 3);
  canvas.renderer.DrawGoldText(u"", shadowed, title, 3);
  ASSERT_TRUE(canvas.End("text_gold"));
  // Gold is never darker than the grey in red; only a black shadow is.
  auto darkRed = [&](const RectF& box) {
    int count = 0;
    for (int y = static_cast<int>(box.top); y < static_cast<int>(box.bottom); ++y) {
      for (int x = static_cast<int>(box.left); x < static_cast<int>(box.right); ++x) {
        if (canvas.At(x, y).r < 100) ++count;
      }
    }
    return count;
  };
  auto brightGold = [&](const RectF& box) {
    int count = 0;
    for (int y = static_cast<int>(box.top); y < static_cast<int>(box.bottom); ++y) {
      for (int x = static_cast<int>(box.left); x < static_cast<int>(box.right); ++x) {
        const Rgba p = canvas.At(x, y);
        if (p.r > 200 && p.b < p.r - 40) ++count;
      }
    }
    return count;
  };
  EXPECT_EQ(darkRed(plain), 0);
  EXPECT_GT(darkRed(shadowed), 100);
  EXPECT_GT(brightGold(plain), 200);
  EXPECT_GT(brightGold(shadowed), 200);
}

// Where the pixels of one pure colour lie, across: their mean x, or -1 when there are
// too few of them. channel 0 red, 1 green, 2 blue.
double ColourCentre(const Canvas& canvas, const RectF& box, int channel) {
  double sum = 0;
  int count = 0;
  for (int y = static_cast<int>(box.top); y < static_cast<int>(box.bottom); ++y) {
    for (int x = static_cast<int>(box.left); x < static_cast<int>(box.right); ++x) {
      const Rgba p = canvas.At(x, y);
      const int v[3] = {p.r, p.g, p.b};
      if (v[channel] > 120 && v[(channel + 1) % 3] < 60 && v[(channel + 2) % 3] < 60) {
        sum += x;
        ++count;
      }
    }
  }
  return count > 5 ? sum / count : -1.0;
}

// Arabic is set right to left: the first word at the right, a file name and a number in
// their place, the final punctuation at the left, and each box's visual alignment kept.
TEST(Text, ArabicReadsRightToLeftInItsBox) {
  Canvas canvas(900, 260);
  ASSERT_TRUE(canvas.Ok());
  Renderer& r = canvas.renderer;
  r.SetLocale(u"ar-SA");
  // "Could not write pack/data01.vpak. Close the game..."
  const std::u16string sentence =
      u"\u062A\u0639\u0630\u0651\u0631\u062A \u0643\u062A\u0627\u0628\u0629 pack/data01.vpak. "
      u"\u0623\u063A\u0644\u0642 \u0627\u0644\u0644\u0639\u0628\u0629\u2026";
  const std::u16string amount = u"12 MB \u0645\u0646 40 MB";  // "12 MB of 40 MB"
  TextStyle left = Style(Face::Interface, 24);
  TextStyle right = left;
  right.align = TextAlign::Trailing;
  TextStyle centre = left;
  centre.align = TextAlign::Centre;
  centre.letterSpacing = 3;  // not applied to Arabic
  const RectF leftBox{20, 10, 880, 50};
  const RectF rightBox{20, 70, 880, 110};
  const RectF centreBox{20, 130, 880, 170};
  const RectF displayBox{20, 190, 880, 240};

  const UINT32 fileName = static_cast<UINT32>(sentence.find(u"pack"));
  const UINT32 last = static_cast<UINT32>(sentence.size() - 1);
  const RectF orderBox{20, 10, 880, 50};
  const RectF amountBox{20, 70, 880, 110};
  {
    // The renderer's own layouts, with pieces coloured to find where each one lands.
    Canvas pieces(900, 120);
    ASSERT_TRUE(pieces.Ok());
    pieces.renderer.SetLocale(u"ar-SA");
    ASSERT_TRUE(pieces.Begin());
    pieces.renderer.Clear(kDarkF);
    ID2D1RenderTarget* target = pieces.renderer.CurrentTarget();
    ComPtr<ID2D1SolidColorBrush> red, green, blue, white;
    ASSERT_TRUE(SUCCEEDED(target->CreateSolidColorBrush(D2D1::ColorF(1, 0, 0, 1), red.ReleaseAndGetAddressOf())));
    ASSERT_TRUE(SUCCEEDED(target->CreateSolidColorBrush(D2D1::ColorF(0, 1, 0, 1), green.ReleaseAndGetAddressOf())));
    ASSERT_TRUE(SUCCEEDED(target->CreateSolidColorBrush(D2D1::ColorF(0, 0, 1, 1), blue.ReleaseAndGetAddressOf())));
    ASSERT_TRUE(SUCCEEDED(target->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), white.ReleaseAndGetAddressOf())));
    FittedLayout order = pieces.renderer.CreateFittedLayout(sentence, orderBox, left);
    ASSERT_TRUE(order.layout);
    order.layout->SetDrawingEffect(red.Get(), DWRITE_TEXT_RANGE{0, 6});           // first word
    order.layout->SetDrawingEffect(green.Get(), DWRITE_TEXT_RANGE{fileName, 16});  // file name
    order.layout->SetDrawingEffect(blue.Get(), DWRITE_TEXT_RANGE{last, 1});        // final "..."
    target->DrawTextLayout(D2D1::Point2F(orderBox.left, orderBox.top), order.layout.Get(), white.Get());
    FittedLayout amounts = pieces.renderer.CreateFittedLayout(amount, amountBox, right);
    ASSERT_TRUE(amounts.layout);
    amounts.layout->SetDrawingEffect(red.Get(), DWRITE_TEXT_RANGE{0, 2});    // "12"
    amounts.layout->SetDrawingEffect(green.Get(), DWRITE_TEXT_RANGE{9, 2});  // "40"
    target->DrawTextLayout(D2D1::Point2F(amountBox.left, amountBox.top), amounts.layout.Get(), white.Get());
    ASSERT_TRUE(pieces.End("text_arabic_order"));
    auto centre = [&](const RectF& box, int channel) { return ColourCentre(pieces, box, channel); };
    const double firstWord = centre(orderBox, 0);
    const double file = centre(orderBox, 1);
    const double ending = centre(orderBox, 2);
    ASSERT_GT(firstWord, 0);
    ASSERT_GT(file, 0);
    ASSERT_GT(ending, 0);
    EXPECT_GT(firstWord, file);  // read from the right: the first word, then the file name,
    EXPECT_GT(file, ending);     // and the sentence's end at the left
    EXPECT_GT(ending, orderBox.left);
    EXPECT_LT(ending, orderBox.left + 40);  // leading text keeps its place at the box's left
    const double twelve = centre(amountBox, 0);
    const double forty = centre(amountBox, 1);
    ASSERT_GT(twelve, 0);
    ASSERT_GT(forty, 0);
    EXPECT_GT(twelve, forty);
    EXPECT_GT(twelve, amountBox.right - 40);  // trailing text keeps its place at the right
  }

  ASSERT_TRUE(canvas.Begin());
  r.Clear(kDarkF);
  r.DrawText(sentence, leftBox, left, kWhite);
  r.DrawText(amount, rightBox, right, kWhite);
  r.DrawText(u"\u0627\u0644\u0645\u0644\u0641 3 \u0645\u0646 17", centreBox, centre, kWhite);
  TextStyle display = Style(Face::Display, 28);
  r.DrawText(sentence, displayBox, display, kWhite);
  ASSERT_TRUE(canvas.End("text_arabic"));

  // Visual alignment kept: leading text starts at the box's left, trailing text ends at
  // its right, centred text has ink on both sides of the middle.
  auto inkColumns = [&](const RectF& box, float x0, float x1) {
    return Ink(canvas, RectF{x0, box.top, x1, box.bottom});
  };
  EXPECT_GT(inkColumns(leftBox, 20, 60), 20);
  EXPECT_EQ(inkColumns(leftBox, 820, 880), 0);
  EXPECT_GT(inkColumns(rightBox, 840, 880), 20);
  EXPECT_EQ(inkColumns(rightBox, 20, 400), 0);
  EXPECT_GT(inkColumns(centreBox, 400, 450), 10);
  EXPECT_GT(inkColumns(centreBox, 450, 500), 10);
  EXPECT_EQ(inkColumns(centreBox, 20, 300), 0);
  EXPECT_GT(Ink(canvas, displayBox), 300);
}

// Arabic letters in the Arabic face at kArabicScale of the size, the Latin and the
// digits beside them in the style's own face and size, letter spacing on those only.
TEST(Text, ArabicLettersTakeTheArabicFaceAndScaleLatinKeepsItsSpacing) {
  Canvas canvas(600, 120);
  ASSERT_TRUE(canvas.Ok());
  Renderer& r = canvas.renderer;
  r.SetLocale(u"ar-SA");
  std::printf("Arabic face: %s\n", Narrow(r.ArabicFaceName()).c_str());
  EXPECT_FALSE(r.ArabicFaceName().empty()) << "no installed face has Arabic letters";
  TextStyle style = Style(Face::Interface, 20);
  const std::u16string file = u"\u0627\u0644\u0645\u0644\u0641 37 VYR";  // "the file 37 VYR"
  FittedLayout fitted = r.CreateFittedLayout(file, RectF{0, 0, 600, 60}, style);
  ASSERT_TRUE(fitted.layout);
  auto sizeAt = [&](UINT32 at) {
    FLOAT size = 0;
    fitted.layout->GetFontSize(at, &size);
    return size;
  };
  auto faceAt = [&](UINT32 at) {
    wchar_t name[64] = {};
    fitted.layout->GetFontFamilyName(at, name, 64);
    return std::u16string(reinterpret_cast<const char16_t*>(name));
  };
  EXPECT_FLOAT_EQ(sizeAt(0), 20 * Renderer::kArabicScale);
  EXPECT_FLOAT_EQ(sizeAt(4), 20 * Renderer::kArabicScale);
  EXPECT_FLOAT_EQ(sizeAt(6), 20.0f) << "digits keep the style's size";
  EXPECT_FLOAT_EQ(sizeAt(9), 20.0f) << "Latin keeps the style's size";
  if (!r.ArabicFaceName().empty()) {
    EXPECT_EQ(faceAt(0), r.ArabicFaceName());
  }
  EXPECT_EQ(faceAt(9), r.ResolvedFaceName(Face::Interface));

  // Letter spacing widens "VYR" under the Arabic locale and the window's mirror too, but
  // never an Arabic word.
  r.SetMirror(HorizontalMirror::Of(600));
  TextStyle spaced = style;
  spaced.letterSpacing = 6;
  EXPECT_GT(r.MeasureTextWidth(u"VYR", spaced), r.MeasureTextWidth(u"VYR", style) + 15);
  const std::u16string word = u"\u0627\u0644\u0645\u0644\u0641";
  EXPECT_NEAR(r.MeasureTextWidth(word, spaced), r.MeasureTextWidth(word, style), 0.5f);
  const std::u16string mixed = word + u" VYR";
  EXPECT_GT(r.MeasureTextWidth(mixed, spaced), r.MeasureTextWidth(mixed, style) + 15);
  r.SetMirror(HorizontalMirror{});
}

// Under the window's mirror a text keeps its direction by its own letters: leading Arabic
// sits at the mapped box's right, a size "1920 x 1200" stays in its order, and Latin text
// in a leading box sits at the right as well.
TEST(Text, UnderTheMirrorTextAlignsToTheOtherSideAndKeepsItsOwnOrder) {
  Canvas canvas(600, 150);
  ASSERT_TRUE(canvas.Ok());
  Renderer& r = canvas.renderer;
  r.SetLocale(u"ar-SA");
  ASSERT_TRUE(canvas.Begin());
  r.Clear(kDarkF);
  r.SetMirror(HorizontalMirror::Of(600));
  const TextStyle leading = Style(Face::Interface, 22);
  r.DrawText(u"\u0627\u0644\u0645\u0644\u0641", RectF{0, 0, 300, 40}, leading, kWhite);  // -> 300..600
  r.DrawText(u"VYR", RectF{0, 50, 300, 90}, leading, kWhite);
  ID2D1RenderTarget* target = r.CurrentTarget();
  ComPtr<ID2D1SolidColorBrush> red, green, white;
  ASSERT_TRUE(SUCCEEDED(target->CreateSolidColorBrush(D2D1::ColorF(1, 0, 0, 1), red.ReleaseAndGetAddressOf())));
  ASSERT_TRUE(SUCCEEDED(target->CreateSolidColorBrush(D2D1::ColorF(0, 1, 0, 1), green.ReleaseAndGetAddressOf())));
  ASSERT_TRUE(SUCCEEDED(target->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), white.ReleaseAndGetAddressOf())));
  TextStyle centred = Style(Face::Interface, 22);
  centred.align = TextAlign::Centre;
  const RectF sizeBox{0, 100, 600, 140};
  FittedLayout size = r.CreateFittedLayout(u"1920 \u00D7 1200", sizeBox, centred);
  ASSERT_TRUE(size.layout);
  size.layout->SetDrawingEffect(red.Get(), DWRITE_TEXT_RANGE{0, 4});
  size.layout->SetDrawingEffect(green.Get(), DWRITE_TEXT_RANGE{7, 4});
  target->DrawTextLayout(D2D1::Point2F(0, sizeBox.top), size.layout.Get(), white.Get());
  r.SetMirror(HorizontalMirror{});
  ASSERT_TRUE(canvas.End("text_mirrored"));

  EXPECT_GT(Ink(canvas, RectF{520, 0, 600, 40}), 20) << "leading Arabic at the right";
  EXPECT_EQ(Ink(canvas, RectF{0, 0, 300, 40}), 0);
  EXPECT_GT(Ink(canvas, RectF{540, 50, 600, 90}), 20) << "leading Latin at the right too";
  EXPECT_EQ(Ink(canvas, RectF{0, 50, 480, 90}), 0);
  const double width = ColourCentre(canvas, sizeBox, 0);
  const double height = ColourCentre(canvas, sizeBox, 1);
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  EXPECT_LT(width, height) << "1920 reads before 1200, at the left";
}

}  // namespace
}  // namespace vyr::patcher::test
