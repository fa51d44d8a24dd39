// Comparing and hashing byte strings as ToLowerAscii would lower them, without making the
// lowered copy: manifest paths, cache keys and names on disk meet through these. Eight
// bytes at a time; the manifest and the cache ask tens of thousands of times per run.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/ascii.h"

namespace vyr::patch {

namespace no_case_detail {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;

// Eight bytes with A-Z lowered, bytes of 0x80 and up left alone.
inline std::uint64_t LowerWord(std::uint64_t w) {
  const std::uint64_t low7 = w & ~kHighBits;
  const std::uint64_t fromA = low7 + (0x80 - 'A') * kOnes;      // high bit: byte >= 'A'
  const std::uint64_t pastZ = low7 + (0x80 - 'Z' - 1) * kOnes;  // high bit: byte > 'Z'
  const std::uint64_t upper = fromA & ~pastZ & ~w & kHighBits;
  return w | (upper >> 2);  // 0x80 >> 2 is the case bit 0x20
}

inline std::uint64_t Load8(const char* at) {
  std::uint64_t w;
  std::memcpy(&w, at, 8);
  return w;
}

// The 1 to 7 bytes of a short text in one word, by two loads that may overlap: texts of
// the same length that differ in a byte give different words.
inline std::uint64_t LoadShort(const char* at, std::size_t n) {
  if (n >= 4) {
    std::uint32_t first, last;
    std::memcpy(&first, at, 4);
    std::memcpy(&last, at + n - 4, 4);
    return static_cast<std::uint64_t>(first) | static_cast<std::uint64_t>(last) << 32;
  }
  const auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(at[i])); };
  return byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
}

}  // namespace no_case_detail

// Equal once A-Z are lowered in both.
inline bool EqualNoCase(std::string_view a, std::string_view b) {
  using namespace no_case_detail;
  if (a.size() != b.size()) return false;
  std::size_t i = 0;
  for (; i + 8 <= a.size(); i += 8) {
    if (LowerWord(Load8(a.data() + i)) != LowerWord(Load8(b.data() + i))) return false;
  }
  if (i == a.size()) return true;
  // The last eight bytes again, overlapping the words already compared.
  if (a.size() >= 8) return LowerWord(Load8(a.data() + a.size() - 8)) == LowerWord(Load8(b.data() + b.size() - 8));
  return LowerWord(LoadShort(a.data(), a.size())) == LowerWord(LoadShort(b.data(), b.size()));
}

// Byte order of the lowered texts, bytes compared as unsigned (as std::string orders them).
bool LessNoCase(std::string_view a, std::string_view b);

// A 64-bit hash of the lowered bytes: texts that are EqualNoCase hash alike.
inline std::uint64_t HashNoCase(std::string_view text) {
  using namespace no_case_detail;
  std::uint64_t h = text.size() * kMix;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    h = (h ^ LowerWord(Load8(text.data() + i))) * kMix;
    h ^= h >> 29;
  }
  if (i < text.size()) {
    const std::uint64_t tail = text.size() >= 8 ? Load8(text.data() + text.size() - 8) : LoadShort(text.data(), text.size());
    h = (h ^ LowerWord(tail)) * kMix;
    h ^= h >> 29;
  }
  h *= kMix;
  return h ^ (h >> 32);
}

}  // namespace vyr::patch
