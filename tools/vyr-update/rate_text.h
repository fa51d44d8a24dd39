// Speeds written as curl writes them: a number of bytes per second, optionally with a
// fraction and a K, M, G or T suffix (either case, 1024-based): "500K", "2M", "1.5m".
#pragma once

#include <cstdint>
#include <string_view>

namespace vyr::update_tool {

// False for anything else (no digits, another suffix, more than 2^53 bytes per second).
bool ParseRate(std::u16string_view text, std::uint64_t& bytesPerSecond);

}  // namespace vyr::update_tool
