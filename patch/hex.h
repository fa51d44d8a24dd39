// Hexadecimal digits, as the manifest, the cache and the names on disk write digests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vyr::patch {

// 2n lower-case hex digits, high half of each byte first.
std::string ToHex(const std::uint8_t* bytes, std::size_t n);

// True when text is exactly 2n hex digits (either case); then out receives n bytes.
bool DecodeHex(std::string_view text, std::uint8_t* out, std::size_t n);

}  // namespace vyr::patch
