// Number and template formatting. Numbers go through std::to_chars, which ignores the
// process locale; the decimal mark, the unit names and the percent form then come from
// the catalogue, so the screen speaks the launcher's language whatever the system says.
#include "i18n/format.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "i18n/catalogue.h"

namespace vyr::patcher {
namespace {

// ASCII digits and signs from to_chars widened to UTF-16.
std::u16string Widen(const char* begin, const char* end) { return std::u16string(begin, end); }

// The value with the current language's decimal mark, filled into the unit's template.
std::u16string Fixed(double value, int decimals, Text unit) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::u16string number = Widen(buffer, result.ptr);
  const std::size_t point = number.find(u'.');
  if (point != std::u16string::npos) number.replace(point, 1, GetText(Text::DecimalMark));
  return FillPlaceholders(GetText(unit), number);
}

// Replaces every placeholder, continuing behind each inserted argument.
void ReplaceAll(std::u16string& text, std::u16string_view placeholder, std::u16string_view arg) {
  std::size_t at = text.find(placeholder);
  while (at != std::u16string::npos) {
    text.replace(at, placeholder.size(), arg);
    at = text.find(placeholder, at + arg.size());
  }
}

// Truncates toward zero and adds one, saturating instead of overflowing; NaN and
// negative inputs count as zero.
std::int32_t WholePlusOne(double value) {
  if (!(value > 0)) return 1;
  constexpr double kMax = std::numeric_limits<std::int32_t>::max() - 1;
  if (value >= kMax) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value) + 1;
}

}  // namespace

std::u16string FillPlaceholders(std::u16string_view text, std::u16string_view arg1, std::u16string_view arg2,
                                std::u16string_view arg3) {
  std::u16string filled(text);
  ReplaceAll(filled, u"{1}", arg1);
  ReplaceAll(filled, u"{2}", arg2);
  ReplaceAll(filled, u"{3}", arg3);
  return filled;
}

std::u16string FormatText(Text id, std::u16string_view arg1, std::u16string_view arg2,
                          std::u16string_view arg3) {
  return FillPlaceholders(GetText(id), arg1, arg2, arg3);
}

std::u16string FormatBytes(std::uint64_t count) {
  const double value = static_cast<double>(count);
  if (count >= (std::uint64_t{1} << 30)) return Fixed(value / 1073741824.0, 2, Text::SizeGB);
  if (count >= (std::uint64_t{1} << 20)) return Fixed(value / 1048576.0, 1, Text::SizeMB);
  return Fixed(value / 1024.0, 0, Text::SizeKB);
}

std::u16string FormatCount(std::int32_t n) {
  char buffer[16];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
  return Widen(buffer, result.ptr);
}

std::u16string FormatDuration(double seconds) {
  if (!(seconds >= 60)) return FormatText(Text::Seconds, FormatCount(WholePlusOne(seconds)));
  return FormatText(Text::Minutes, FormatCount(WholePlusOne(seconds / 60)));
}

std::u16string TransferredAmountText(std::uint64_t doneBytes, std::uint64_t totalBytes) {
  return FormatText(Text::AmountOf, FormatBytes(doneBytes), FormatBytes(totalBytes));
}

std::u16string SpeedText(double bytesPerSecond) {
  // Whole bytes per second; a rate that is not a positive finite number shows as 0.
  std::uint64_t whole = 0;
  if (bytesPerSecond >= 1 && bytesPerSecond < 1.8e19) whole = static_cast<std::uint64_t>(bytesPerSecond);
  return FormatText(Text::PerSecond, FormatBytes(whole));
}

std::u16string RemainingTimeText(std::uint64_t doneBytes, std::uint64_t totalBytes, double bytesPerSecond) {
  const std::uint64_t left = totalBytes - (doneBytes < totalBytes ? doneBytes : totalBytes);
  // The screen shows this only while a rate is measured; without one there is no
  // estimate, and a division by zero must not reach the integer conversion.
  const double seconds = bytesPerSecond > 0 ? static_cast<double>(left) / bytesPerSecond : 0;
  return FormatText(Text::TimeLeft, FormatDuration(seconds));
}

std::u16string FileCounterText(std::int32_t fileIndex, std::int32_t fileCount) {
  return FormatText(Text::FileOf, FormatCount(fileIndex), FormatCount(fileCount));
}

std::u16string LauncherVersionText() { return FormatText(Text::LauncherVersion, u"1.0"); }

std::u16string PercentText(float fraction) {
  // The product in float, as the fraction is a float; the nudge keeps 0.29 at 29.
  const double scaled = static_cast<double>(fraction * 100) + 0.0001;
  std::int32_t percent = 0;
  if (scaled > -2147483648.0 && scaled < 2147483648.0) percent = static_cast<std::int32_t>(scaled);
  return FormatText(Text::PercentValue, FormatCount(percent));
}

std::u16string JoinStatusPieces(std::initializer_list<std::u16string_view> pieces) {
  // In a right-to-left language each piece is isolated as right-to-left: otherwise the
  // separator between two pieces that end and start in Latin letters ("101.1 MB",
  // "380 KB/s") joins them into one left-to-right run and the units trade places.
  const bool isolate = WritesRightToLeft(CurrentLanguage());
  std::u16string text;
  bool first = true;
  for (std::u16string_view piece : pieces) {
    if (!first) text += kStatusSeparator;
    if (isolate) text += u'\u2067';  // RIGHT-TO-LEFT ISOLATE
    text += piece;
    if (isolate) text += u'\u2069';  // POP DIRECTIONAL ISOLATE
    first = false;
  }
  return text;
}

}  // namespace vyr::patcher
