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
// The launcher directory joined with one name, with the platform's separator.
std::u16string JoinName(const std::u16string& dir, std::u16string_view name);
// The last element of a path ("/" and "\" both separate).
std::u16string FileNameOf(const std::u16string& path);
// True when text ends with suffix, A-Z and a-z compared alike.
bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix);

}  // namespace vyr::patcher
