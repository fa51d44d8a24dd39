/*
 * Converts between seconds since 1970 and the fixed 20-character UTC text. Parsing checks the
 * shape, the digits and the calendar ranges before DaysFromCivil does its arithmetic; formatting
 * clamps first and then uses CivilFromDays, the inverse.
 */
#include "patch/utc_time.h"

#include <chrono>

namespace vyr::patch {
namespace {

constexpr UtcSeconds kFirst = 0;                    // 1970-01-01T00:00:00Z
constexpr UtcSeconds kLast = 253402300799;          // 9999-12-31T23:59:59Z

bool IsLeap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(std::int64_t year, int month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the date (the proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // Years are counted from March, so a leap day is the last day of its year and shifts no later
  // month. The division below truncates toward zero, which is right only for years that are not
  // negative.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = y / 400;
  const std::int64_t yoe = y - era * 400;
  // (153 * months since March + 2) / 5 is the number of days before the month: March 0, April 31,
  // May 61.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days. 1970-01-01 gives era 4 and doe 135080, so 584388 + 135080
  // - 719468 = 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. Without the last term day 146096, the era's
  // closing 29 February, would give 146000 / 365 = 400 instead of year 399.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

// Does no bounds check: the caller must know that at + count lies within text, as ParseUtcTime
// does after its length test.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// Fills from the right, padding with zeros; a value with more digits than width would lose its
// leading ones.
void Put(std::string& out, std::int64_t value, int width) {
  std::string digits(static_cast<std::size_t>(width), '0');
  for (int i = width - 1; i >= 0; --i, value /= 10) digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
  out += digits;
}

}  // namespace

bool ParseUtcTime(std::string_view text, UtcSeconds& seconds) {
  // 0123456789012345678 9
  // YYYY-MM-DDTHH:MM:SS Z
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return false;
  }
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day) ||
      !Digits(text, 11, 2, hour) || !Digits(text, 14, 2, minute) || !Digits(text, 17, 2, second)) {
    return false;
  }
  // The month range is tested before DaysInMonth, which uses the month as an array index.
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return false;
  }
  seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}

std::string FormatUtcTime(UtcSeconds seconds) {
  // Clamping keeps the year at four digits and the divisions below free of negative numbers.
  if (seconds < kFirst) seconds = kFirst;
  if (seconds > kLast) seconds = kLast;
  std::int64_t year = 0;
  int month = 0, day = 0;
  CivilFromDays(seconds / 86400, year, month, day);
  const std::int64_t inDay = seconds % 86400;
  std::string out;
  out.reserve(20);
  Put(out, year, 4);
  out += '-';
  Put(out, month, 2);
  out += '-';
  Put(out, day, 2);
  out += 'T';
  Put(out, inDay / 3600, 2);
  out += ':';
  Put(out, inDay / 60 % 60, 2);
  out += ':';
  Put(out, inDay % 60, 2);
  out += 'Z';
  return out;
}

UtcSeconds UtcNow() {
  // Since C++20 the system clock counts Unix time on every platform.
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace vyr::patch
