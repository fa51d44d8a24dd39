/*
 * Checks the conversion between second counts since 1970 and the text form of UTC times. A table
 * fixes which texts are read and to what value, a long run compares the formatter with strftime
 * and reads each result back, and the last test compares UtcNow with the C library's clock.
 */
#include "patch/utc_time.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace vyr::patch {
namespace {

TEST(UtcTime, ReadsOnlyTheOneForm) {
  struct Case {
    const char* text;
    bool valid;
    UtcSeconds seconds;
  };
  // Apart from the empty text, the refused rows are near misses: a field just out of range, a
  // small letter, a missing or different zone, a fraction. The row with a one-digit month ends in
  // a space, which keeps it at the 20 characters of a valid time, so a length check alone would
  // let it through.
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", true, 0},
      {"2027-01-31T00:00:00Z", true, 1801353600},
      {"2024-02-29T23:59:59Z", true, 1709251199},
      {"2000-02-29T12:00:00Z", true, 951825600},
      {"9999-12-31T23:59:59Z", true, 253402300799},
      {"2100-02-29T00:00:00Z", false, 0},  // not a leap year
      {"2023-02-29T00:00:00Z", false, 0},
      {"2024-04-31T00:00:00Z", false, 0},
      {"2024-13-01T00:00:00Z", false, 0},
      {"2024-00-10T00:00:00Z", false, 0},
      {"2024-01-00T00:00:00Z", false, 0},
      {"2024-01-01T24:00:00Z", false, 0},
      {"2024-01-01T00:60:00Z", false, 0},
      {"2024-01-01T00:00:60Z", false, 0},  // no leap seconds
      {"1969-12-31T23:59:59Z", false, 0},
      {"2024-01-01t00:00:00Z", false, 0},
      {"2024-01-01T00:00:00z", false, 0},
      {"2024-01-01T00:00:00", false, 0},
      {"2024-01-01T00:00:00+00:00", false, 0},
      {"2024-01-01T00:00:00.5Z", false, 0},
      {"2024-01-01 00:00:00Z", false, 0},
      {"+024-01-01T00:00:00Z", false, 0},
      {"2024-1-01T00:00:00Z ", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    // Starting at -1 shows that the parser really writes the result, also for the row whose value
    // is 0.
    UtcSeconds seconds = -1;
    EXPECT_EQ(ParseUtcTime(c.text, seconds), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(seconds, c.seconds) << c.text;
      EXPECT_EQ(FormatUtcTime(seconds), c.text);
    }
  }
}

TEST(UtcTime, FormatsEveryDayAsTheCLibraryDoes) {
  // One time a day for 130 years against gmtime, each read back to the same second.
  for (UtcSeconds t = 12345; t < 4102444800; t += 86400 + 3607) {
    // The step of 90007 seconds is 25 hours and 7 seconds, so the time of day moves on with each
    // round and hours, minutes and seconds all vary.
    const std::time_t time = static_cast<std::time_t>(t);
    const std::tm* utc = std::gmtime(&time);
    ASSERT_NE(utc, nullptr);
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y-%m-%dT%H:%M:%SZ", utc);
    ASSERT_EQ(FormatUtcTime(t), expected);
    UtcSeconds back = 0;
    ASSERT_TRUE(ParseUtcTime(expected, back));
    ASSERT_EQ(back, t);
  }
  // Values outside the range are clamped to its ends, so the formatter always has a four-digit
  // year to write.
  EXPECT_EQ(FormatUtcTime(-5), "1970-01-01T00:00:00Z");
  EXPECT_EQ(FormatUtcTime(INT64_MAX), "9999-12-31T23:59:59Z");
}

TEST(UtcTime, NowIsTheSystemClock) {
  const UtcSeconds now = UtcNow();
  const auto c = static_cast<UtcSeconds>(std::time(nullptr));
  // The larger value is reduced by the smaller, so the 2 seconds allowed for the gap between the
  // two readings hold in both directions.
  EXPECT_LE(now > c ? now - c : c - now, 2);
}

}  // namespace
}  // namespace vyr::patch
