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
      {0, u"0 KB"},
      {511, u"0 KB"},
      {513, u"1 KB"},
      {1023, u"1 KB"},
      {1024, u"1 KB"},
      {1048575, u"1024 KB"},
      {1048576, u"1.0 MB"},
      {1572864, u"1.5 MB"},
      {1073741823, u"1024.0 MB"},
      {1073741824, u"1.00 GB"},
      {5368709120ull, u"5.00 GB"},
      {std::numeric_limits<std::uint64_t>::max(), u"17179869184.00 GB"},
  };
  for (const Case& c : cases) {
    const std::u16string text = FormatBytes(c.count);
    EXPECT_EQ(text, c.expected) << c.count;
    EXPECT_LE(text.size(), 31u);
  }
  // Not localized: German keeps the point and the units.
  SetLanguage(1);
  EXPECT_EQ(FormatBytes(1572864), u"1.5 MB");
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
  EXPECT_EQ(TransferredAmountText(1048576, 2097152), u"1.0 MB of 2.0 MB");
  EXPECT_EQ(SpeedText(1536.9), u"2 KB/s");  // 1536 whole bytes, then rounded to KB
  EXPECT_EQ(SpeedText(0), u"0 KB/s");
  EXPECT_EQ(SpeedText(std::nan("")), u"0 KB/s");
  // 10 MiB left at 1 MiB/s: 10 s, plus one.
  EXPECT_EQ(RemainingTimeText(0, 10485760, 1048576), u"11 s left");
  // Done beyond the total counts as nothing left.
  EXPECT_EQ(RemainingTimeText(5000, 4000, 100), u"1 s left");
  EXPECT_EQ(RemainingTimeText(0, 1000, 0), u"1 s left");
  EXPECT_EQ(FileCounterText(3, 12), u"file 3 of 12");
  EXPECT_EQ(PatchVersionText(u"2026-12-30 05:00:59 UTC"), u"Patch 2026-12-30 05:00");
  EXPECT_EQ(PatchVersionText(u"short"), u"Patch short");
  // A character outside the BMP at the cut is dropped whole, not halved.
  EXPECT_EQ(PatchVersionText(u"123456789012345\U0001F409x"), u"Patch 123456789012345");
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
  EXPECT_EQ(PatchVersionText(u"2026-12-30"), u"Parche 2026-12-30");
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
