// Small text helpers the stages share for log lines and paths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vyr::patcher {

// Unsigned decimal, no separators or padding.
std::u16string Decimal(std::uint64_t value);
// The ASCII text as UTF-16 (for fixed names and messages).
std::u16string Ascii16(std::string_view text);
// True when text ends with suffix, A-Z and a-z compared alike.
bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix);

}  // namespace vyr::patcher
