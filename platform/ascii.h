// ASCII letters, digits and decimal numbers as file formats, protocols and paths spell
// them: no locale, nothing beyond A-Z, a-z and 0-9 is a letter or a digit, and case is
// folded for A-Z alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vyr::patcher {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
constexpr bool IsLowerHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }
constexpr bool IsHexDigit(char c) { return IsLowerHexDigit(c) || (c >= 'A' && c <= 'F'); }

constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char16_t LowerAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// text with A-Z lowered to a-z (every other byte kept, UTF-8 sequences included).
std::string ToLowerAscii(std::string_view text);

// Whether text starts or ends with the given part, A-Z and a-z compared alike.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);
bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix);

// The whole text as an unsigned decimal number: digits only (no sign, no blank), at most
// 20 of them, no overflow; false otherwise.
bool ParseDecimal(std::string_view text, std::uint64_t& value);
// The decimal number at the start of text, which it leaves after the digits; false when
// there is none or it overflows.
bool TakeDecimal(std::string_view& text, std::uint64_t& value);

// Unsigned decimal in UTF-16, no separators or padding.
std::u16string Decimal(std::uint64_t value);
// ASCII text as UTF-16 (fixed names and messages).
std::u16string Ascii16(std::string_view text);

}  // namespace vyr::patcher
