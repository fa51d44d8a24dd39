/*
 * Pins down both directions of the hex conversion on small fixed inputs, together with the ASCII
 * lowering that makes mixed-case text comparable with the lower-case output.
 */
#include "patch/hex.h"
#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <array>

namespace vyr::patch {
namespace {

TEST(Hex, ToHexIsLowerCaseHighHalfFirst) {
  const std::uint8_t bytes[] = {0x00, 0xAB, 0xFF};
  EXPECT_EQ(ToHex(bytes, 3), "00abff");
  EXPECT_EQ(ToHex(bytes, 0), "");
}

TEST(Hex, DecodeHexAcceptsOnlyExactLengthAndHexDigits) {
  struct Case {
    const char* text;
    std::size_t n;
    bool ok;
  };
  // The text must hold exactly two digits per byte: with n = 3, five or seven digits are refused.
  const Case cases[] = {
      {"", 0, true},      {"00abFF", 3, true}, {"00abf", 3, false}, {"00abfff", 3, false},
      {"00abfg", 3, false}, {" 0abff", 3, false}, {"0x", 1, false},
  };
  for (const Case& c : cases) {
    std::array<std::uint8_t, 8> out{};
    EXPECT_EQ(DecodeHex(c.text, out.data(), c.n), c.ok) << c.text;
  }
  std::array<std::uint8_t, 3> out{};
  ASSERT_TRUE(DecodeHex("00abFF", out.data(), 3));
  EXPECT_EQ(out, (std::array<std::uint8_t, 3>{0x00, 0xAB, 0xFF}));
}

TEST(Hex, ToLowerAsciiTouchesOnlyAToZ) {
  EXPECT_EQ(patcher::ToLowerAscii("Pack/OLD.VPAK"), "pack/old.vpak");
  // '@' and '[' border A-Z in ASCII, so a range one too wide would change them.
  EXPECT_EQ(patcher::ToLowerAscii("\xC3\x84[@]"), "\xC3\x84[@]");
}

}  // namespace
}  // namespace vyr::patch
