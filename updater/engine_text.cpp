/*
 * Builds and compares UTF-16 text one code unit at a time, with plain ASCII arithmetic and no
 * locale.
 */
#include "updater/engine_text.h"

namespace vyr::patcher {

std::u16string Decimal(std::uint64_t value) {
  std::u16string digits;
  // Tested last, so 0 still gives "0"; 407 yields 7, 0, 4, each put in front.
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return digits;
}

std::u16string Ascii16(std::string_view text) { return std::u16string(text.begin(), text.end()); }

static char16_t LowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix) {
  // Keeps the subtraction below from wrapping.
  if (text.size() < suffix.size()) return false;
  std::u16string_view tail = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (LowerAscii(tail[i]) != LowerAscii(suffix[i])) return false;
  }
  return true;
}

}  // namespace vyr::patcher
