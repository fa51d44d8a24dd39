// Made-up digests for the state and cache tests: 32 bytes counting up from first, and the
// same as lower-case hex (ToHex of Digest(first)).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vyr::patcher {

inline std::array<std::uint8_t, 32> Digest(std::uint8_t first) {
  std::array<std::uint8_t, 32> digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(first + i);
  return digest;
}

inline std::string DigestHex(std::uint8_t first) {
  static const char* kDigits = "0123456789abcdef";
  std::string hex;
  for (std::uint8_t byte : Digest(first)) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

}  // namespace vyr::patcher
