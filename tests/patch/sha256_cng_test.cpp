// Windows only: the provider path that serves Windows 8.1, where the SHA-256
// pseudo-handle does not exist, gives the same digests.
#include <gtest/gtest.h>

#include <string>

#include "patch/crypto_cng.h"
#include "patch/hex.h"

namespace vyr::patch {
namespace {

TEST(Sha256OpenedProvider, MatchesThePseudoHandlePath) {
  for (const std::string& data : {std::string(), std::string("abc"), std::string(3 << 20, 'z')}) {
    Sha256Digest fallback{}, normal{};
    ASSERT_TRUE(Sha256WithOpenedProvider(data.data(), data.size(), fallback));
    ASSERT_TRUE(Sha256(data.data(), data.size(), normal));
    EXPECT_EQ(fallback, normal) << data.size();
  }
  Sha256Digest digest{};
  ASSERT_TRUE(Sha256WithOpenedProvider("abc", 3, digest));
  EXPECT_EQ(ToHex(digest.data(), digest.size()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace vyr::patch
