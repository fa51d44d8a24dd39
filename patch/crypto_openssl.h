// libcrypto pieces of the OpenSSL backend that the publisher's signing code reuses:
// owners for OpenSSL objects and the one way a P-256 key is built from raw coordinates.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <memory>

namespace vyr::patch {

// Frees an OpenSSL object with the library's own free function.
template <auto Free>
struct OpensslFree {
  template <typename T>
  void operator()(T* object) const {
    Free(object);
  }
};

using EvpKey = std::unique_ptr<EVP_PKEY, OpensslFree<EVP_PKEY_free>>;
using EvpKeyContext = std::unique_ptr<EVP_PKEY_CTX, OpensslFree<EVP_PKEY_CTX_free>>;

// A P-256 key from its point X||Y (64 bytes, big-endian) and, when secret is given, its
// private scalar (32 bytes, big-endian). Null unless the point is on the curve and, with
// a secret, the two belong together.
EvpKey MakeP256Key(const std::uint8_t* point, const std::uint8_t* secret);

}  // namespace vyr::patch
