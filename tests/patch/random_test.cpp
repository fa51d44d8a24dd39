/*
 * Draws from RandomBytes and checks that it reports success, that two draws differ, and that a
 * large sample spreads evenly over the byte values.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "patch/crypto.h"

namespace vyr::patch {
namespace {

TEST(RandomBytes, FillsEveryByteAndNeverRepeats) {
  std::array<std::uint8_t, 64> a{}, b{};
  ASSERT_TRUE(RandomBytes(a.data(), a.size()));
  ASSERT_TRUE(RandomBytes(b.data(), b.size()));
  EXPECT_NE(a, b);
  // Catches a call that reports success but leaves the buffer zeroed.
  EXPECT_NE(a, (std::array<std::uint8_t, 64>{}));
  EXPECT_TRUE(RandomBytes(nullptr, 0));
}

TEST(RandomBytes, LargeBufferLooksUniform) {
  std::vector<std::uint8_t> data(1 << 20, 0);
  ASSERT_TRUE(RandomBytes(data.data(), data.size()));
  std::array<std::size_t, 256> counts{};
  for (std::uint8_t byte : data) ++counts[byte];
  // 4096 expected per value; six standard deviations (64) either way.
  for (std::size_t count : counts) {
    // Both bounds are exclusive, so counts from 3713 to 4479 pass.
    EXPECT_GT(count, 4096u - 6 * 64);
    EXPECT_LT(count, 4096u + 6 * 64);
  }
}

}  // namespace
}  // namespace vyr::patch
