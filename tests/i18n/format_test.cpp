// Template filling and the number, size and duration texts of the status line.
#include "i18n/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vyr::patcher {
namespace {

// Cases are written with "_" for the no-break space (U+00A0) that joins a number to its
// unit and "~" for French's narrow one (U+202F), so that they stay readable.
std::u16string Nb(std::u16string text) {
  for (char16_t& c : text) {
    if (c == u'_') c = u'\u00A0';
    if (c == u'~') c = u'\u202F';
  }
  return text;
}

class FormatTest : public testing::Test {
 protected:
  void TearDown() override { SetLanguage(0); }
};

TEST_F(FormatTest, FillPlaceholdersCases) {
  struct Case {
    std::u16string text, arg1, arg2, arg3, expected;
  };
  const std::vector<Case> cases = {
      {u"{1} of {2}", u"a", u"b", u"", u"a of b"},
      {u"{2} before {1}", u"one", u"two", u"", u"two before one"},
      {u"{1}{1}-{2}{2}", u"x", u"y", u"", u"xx-yy"},
      {u"{1} of {2}", u"{2}", u"B", u"", u"B of B"},      // {1}'s argument is filled by the {2} pass
      {u"{1} of {2}", u"A", u"{1}", u"", u"A of {1}"},    // the {1} pass is over by then
      {u"[{1}]", u"{1}{1}", u"", u"", u"[{1}{1}]"},       // never searched again for its own placeholder
      {u"{1}", u"", u"", u"", u""},                        // an absent argument is empty
      {u"{3}{2}{1}", u"c", u"b", u"a", u"abc"},
      {u"{1", u"x", u"", u"", u"{1"},
      {u"{0} {4} {12}", u"x", u"y", u"z", u"{0} {4} {12}"},
      {u"no placeholder", u"x", u"y", u"z", u"no placeholder"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FillPlaceholders(c.text, c.arg1, c.arg2, c.arg3), c.expected);
  }
}

TEST_F(FormatTest, FormatTextUsesTheCurrentLanguage) {
  EXPECT_EQ(FormatText(Text::AmountOf, u"1.0 MB", u"2.0 MB"), u"1.0 MB of 2.0 MB");
  SetLanguage(1);
  EXPECT_EQ(FormatText(Text::AmountOf, u"1.0 MB", u"2.0 MB"), u"1.0 MB von 2.0 MB");
  EXPECT_EQ(FormatText(Text::TimeLeft, u"5 s"), u"noch 5 s");
  EXPECT_EQ(FormatText(static_cast<Text>(kTextCount), u"x", u"y", u"z"), u"");
  EXPECT_EQ(FormatText(static_cast<Text>(-1), u"x"), u"");
  SetLanguage(6);
  EXPECT_EQ(FormatText(Text::FileOf, u"3", u"7"), u"الملف 3 من 7");
}

TEST_F(FormatTest, FormatBytesAtEachBoundary) {
  struct Case {
    std::uint64_t count;
    std::u16string expected;
  };
  const std::vector<Case> cases = {
      {0, u"0_KB"},
      {511, u"0_KB"},
      {513, u"1_KB"},
      {1023, u"1_KB"},
      {1024, u"1_KB"},
      {1048575, u"1024_KB"},
      {1048576, u"1.0_MB"},
      {1572864, u"1.5_MB"},
      {1073741823, u"1024.0_MB"},
      {1073741824, u"1.00_GB"},
      {5368709120ull, u"5.00_GB"},
      {std::numeric_limits<std::uint64_t>::max(), u"17179869184.00_GB"},
  };
  for (const Case& c : cases) {
    const std::u16string text = FormatBytes(c.count);
    EXPECT_EQ(text, Nb(c.expected)) << c.count;
    EXPECT_LE(text.size(), 31u);
  }
}

// Each language's own decimal mark, unit names and percent form: one row per language,
// in the order of the language table, with the status line's pieces built from them.
TEST_F(FormatTest, NumbersInEachLanguagesOwnForm) {
  struct Row {
    const char* code;
    std::u16string kb, mb, gb, rate, percent, seconds, minutes, amount;
  };
  const std::vector<Row> rows = {
      {"en", u"5_KB", u"67.1_MB", u"1.50_GB", u"382_KB/s", u"57%", u"31 s", u"11 min", u"67.1_MB of 99.0_MB"},
      {"de", u"5_KB", u"67,1_MB", u"1,50_GB", u"382_KB/s", u"57_%", u"31 s", u"11 Min.", u"67,1_MB von 99,0_MB"},
      {"pt-pt", u"5_KB", u"67,1_MB", u"1,50_GB", u"382_KB/s", u"57%", u"31 s", u"11 min", u"67,1_MB de 99,0_MB"},
      {"pt-br", u"5_KB", u"67,1_MB", u"1,50_GB", u"382_KB/s", u"57%", u"31 s", u"11 min", u"67,1_MB de 99,0_MB"},
      {"es", u"5_KB", u"67,1_MB", u"1,50_GB", u"382_KB/s", u"57_%", u"31 s", u"11 min", u"67,1_MB de 99,0_MB"},
      {"ro", u"5_KB", u"67,1_MB", u"1,50_GB", u"382_KB/s", u"57_%", u"31 s", u"11 min", u"67,1_MB din 99,0_MB"},
      {"ar", u"5_كيلوبايت", u"67.1_ميغابايت", u"1.50_غيغابايت", u"382_كيلوبايت/ث", u"57%", u"31 ث", u"11 د",
       u"67.1_ميغابايت من 99.0_ميغابايت"},
      {"fr", u"5_Ko", u"67,1_Mo", u"1,50_Go", u"382_Ko/s", u"57~%", u"31 s", u"11 min", u"67,1_Mo sur 99,0_Mo"},
      {"ru", u"5_КБ", u"67,1_МБ", u"1,50_ГБ", u"382_КБ/с", u"57_%", u"31 с", u"11 мин", u"67,1_МБ из 99,0_МБ"},
  };
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kLanguageCount));
  constexpr std::uint64_t kMiB = 1048576;
  for (int lang = 0; lang < kLanguageCount; ++lang) {
    const Row& row = rows[lang];
    ASSERT_STREQ(GetLanguage(lang).code, row.code);
    SetLanguage(lang);
    EXPECT_EQ(FormatBytes(5 * 1024), Nb(row.kb)) << row.code;
    EXPECT_EQ(FormatBytes(67 * kMiB + kMiB / 10), Nb(row.mb)) << row.code;
    EXPECT_EQ(FormatBytes(3 * kMiB * 512), Nb(row.gb)) << row.code;
    EXPECT_EQ(SpeedText(382 * 1024 + 100), Nb(row.rate)) << row.code;
    EXPECT_EQ(PercentText(0.57f), Nb(row.percent)) << row.code;
    EXPECT_EQ(FormatDuration(30), row.seconds) << row.code;
    EXPECT_EQ(FormatDuration(600), row.minutes) << row.code;
    // Only number and unit are held together: the words between them may still wrap.
    EXPECT_EQ(TransferredAmountText(67 * kMiB + kMiB / 10, 99 * kMiB), Nb(row.amount))
        << row.code;
  }
}

TEST_F(FormatTest, FormatCountCases) {
  EXPECT_EQ(FormatCount(0), u"0");
  EXPECT_EQ(FormatCount(1234567), u"1234567");
  EXPECT_EQ(FormatCount(-42), u"-42");
  EXPECT_EQ(FormatCount(std::numeric_limits<std::int32_t>::min()), u"-2147483648");
  EXPECT_EQ(FormatCount(std::numeric_limits<std::int32_t>::max()), u"2147483647");
}

TEST_F(FormatTest, FormatDurationAddsOneAfterTruncating) {
  struct Case {
    double seconds;
    std::u16string expected;
  };
  const std::vector<Case> cases = {
      {0, u"1 s"},        {0.2, u"1 s"},     {1, u"2 s"},       {59, u"60 s"},
      {59.5, u"60 s"},    {60, u"2 min"},    {119, u"2 min"},   {120, u"3 min"},
      {3599.9, u"60 min"}, {86400, u"1441 min"},
      // No estimate yet or a broken one: still a short, sane text.
      {-5, u"1 s"},       {std::nan(""), u"1 s"},
      {std::numeric_limits<double>::infinity(), u"2147483647 min"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.seconds), c.expected) << c.seconds;
  SetLanguage(8);
  EXPECT_EQ(FormatDuration(30), u"31 с");
  EXPECT_EQ(FormatDuration(600), u"11 мин");
}

TEST_F(FormatTest, StatusLinePieces) {
  EXPECT_EQ(TransferredAmountText(1048576, 2097152), Nb(u"1.0_MB of 2.0_MB"));
  EXPECT_EQ(SpeedText(1536.9), Nb(u"2_KB/s"));  // 1536 whole bytes, then rounded to KB
  EXPECT_EQ(SpeedText(0), Nb(u"0_KB/s"));
  EXPECT_EQ(SpeedText(std::nan("")), Nb(u"0_KB/s"));
  // 10 MiB left at 1 MiB/s: 10 s, plus one.
  EXPECT_EQ(RemainingTimeText(0, 10485760, 1048576), u"11 s left");
  // Done beyond the total counts as nothing left.
  EXPECT_EQ(RemainingTimeText(5000, 4000, 100), u"1 s left");
  EXPECT_EQ(RemainingTimeText(0, 1000, 0), u"1 s left");
  EXPECT_EQ(FileCounterText(3, 12), u"File 3 of 12");
  EXPECT_EQ(LauncherVersionText(), u"Launcher 1.0");
  EXPECT_EQ(JoinStatusPieces({u"a", u"b", u"c"}), u"a   \u00B7   b   \u00B7   c");
  EXPECT_EQ(JoinStatusPieces({u"only"}), u"only");
  // Arabic: each piece its own right-to-left isolate, so that Latin units of two
  // neighbouring pieces never merge across the separator.
  SetLanguage(6);
  EXPECT_EQ(JoinStatusPieces({u"1 MB", u"2 KB"}),
            u"\u20671 MB\u2069   \u00B7   \u20672 KB\u2069");
  SetLanguage(0);

  SetLanguage(1);
  EXPECT_EQ(RemainingTimeText(0, 5 * 1048576, 1048576), u"noch 6 s");
  EXPECT_EQ(LauncherVersionText(), u"Launcher 1.0");
  SetLanguage(4);
}

TEST_F(FormatTest, PercentTruncatesWithASmallNudge) {
  struct Case {
    float fraction;
    std::u16string expected;
  };
  const std::vector<Case> cases = {
      {0.0f, u"0%"}, {0.499f, u"49%"}, {0.29f, u"29%"}, {0.57f, u"57%"}, {1.0f, u"100%"}, {std::nanf(""), u"0%"},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentText(c.fraction), c.expected) << c.fraction;
}

}  // namespace
}  // namespace vyr::patcher
