/*
 * Compares, lowers, reads and writes ASCII text without a locale. The char and char16_t overloads
 * share one template per test, and ParseDecimal is TakeDecimal with the added demand that nothing
 * is left over.
 */
#include "platform/ascii.h"

namespace vyr::patcher {
namespace {

template <typename Char>
bool EndsWithNoCaseOf(std::basic_string_view<Char> text, std::basic_string_view<Char> suffix) {
  if (text.size() < suffix.size()) return false;
  const std::basic_string_view<Char> tail = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (LowerAscii(tail[i]) != LowerAscii(suffix[i])) return false;
  }
  return true;
}

template <typename Char>
bool StartsWithNoCaseOf(std::basic_string_view<Char> text, std::basic_string_view<Char> prefix) {
  // Cut to the prefix's length, the text is compared in full by the suffix test.
  return text.size() >= prefix.size() && EndsWithNoCaseOf(text.substr(0, prefix.size()), prefix);
}

}  // namespace

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) { return StartsWithNoCaseOf(text, prefix); }
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) { return StartsWithNoCaseOf(text, prefix); }
bool EndsWithNoCase(std::string_view text, std::string_view suffix) { return EndsWithNoCaseOf(text, suffix); }
bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix) { return EndsWithNoCaseOf(text, suffix); }

bool ParseDecimal(std::string_view text, std::uint64_t& value) {
  std::string_view rest = text;
  std::uint64_t parsed = 0;
  // UINT64_MAX has 20 digits. The limit also refuses longer runs of leading zeros, which
  // TakeDecimal alone would accept.
  if (text.size() > 20 || !TakeDecimal(rest, parsed) || !rest.empty()) return false;
  value = parsed;
  return true;
}

bool TakeDecimal(std::string_view& text, std::uint64_t& value) {
  std::size_t digits = 0;
  std::uint64_t result = 0;
  for (; digits < text.size() && IsDigit(text[digits]); ++digits) {
    const std::uint64_t digit = static_cast<std::uint64_t>(text[digits] - '0');
    // Tested before multiplying, so result never wraps: after 1844674407370955161 a digit 5 still
    // fits and a 6 is refused, with text and value untouched.
    if (result > (UINT64_MAX - digit) / 10) return false;
    result = result * 10 + digit;
  }
  if (digits == 0) return false;
  text.remove_prefix(digits);
  value = result;
  return true;
}

std::u16string Decimal(std::uint64_t value) {
  char16_t digits[20];
  std::size_t at = sizeof digits / sizeof digits[0];
  // Digits come lowest first and fill the array from its end; the body runs once even for 0, which
  // gives "0".
  do {
    digits[--at] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  return std::u16string(digits + at, digits + sizeof digits / sizeof digits[0]);
}

std::u16string Ascii16(std::string_view text) { return std::u16string(text.begin(), text.end()); }

}  // namespace vyr::patcher
