// libcrypto backend: EVP SHA-256, ECDSA P-256 verification of the fixed-width r||s form,
// RAND_bytes.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "patch/crypto.h"
#include "patch/crypto_openssl.h"

namespace vyr::patch {
namespace {

using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, OpensslFree<OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, OpensslFree<OSSL_PARAM_free>>;
using EcdsaSig = std::unique_ptr<ECDSA_SIG, OpensslFree<ECDSA_SIG_free>>;
// Clears as it frees: the same owner holds the publisher's private scalar.
using BigNumber = std::unique_ptr<BIGNUM, OpensslFree<BN_clear_free>>;
constexpr std::uint32_t kPublicP256Magic = 0x31534345;  // "ECS1"

// Built byte by byte, so neither host byte order nor alignment matters: 45 43 53 31 gives
// 0x31534345. The casts come before the shifts because a byte of 0x80 or more, promoted to int,
// would overflow when shifted by 24.
std::uint32_t ReadLittleEndian32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The public key of an ECCPUBLICBLOB ("ECS1", 32, X, Y).
EvpKey ImportPublicBlob(const std::uint8_t* key, std::size_t length) {
  // The length test has to come before the reads below. The 72 bytes are 4 of magic, 4 of
  // coordinate size and 64 of X and Y, which start at key + 8.
  if (key == nullptr || length != kManifestPublicKeyLength) return nullptr;
  if (ReadLittleEndian32(key) != kPublicP256Magic || ReadLittleEndian32(key + 4) != 32) {
    return nullptr;
  }
  return MakeP256Key(key + 8, nullptr);
}

// r||s as the DER ECDSA-Sig-Value that EVP verification takes.
bool SignatureToDer(const ManifestSignature& signature, std::vector<std::uint8_t>& der) {
  BigNumber r(BN_bin2bn(signature.data(), 32, nullptr));
  BigNumber s(BN_bin2bn(signature.data() + 32, 32, nullptr));
  EcdsaSig sig(ECDSA_SIG_new());
  // ECDSA_SIG_set0 takes over r and s only when it succeeds. Until then their own holders free
  // them on the early return; afterwards they must be released, or both would be freed twice.
  if (!r || !s || !sig || ECDSA_SIG_set0(sig.get(), r.get(), s.get()) != 1) return false;
  r.release();  // now owned by sig
  s.release();
  // The first call only measures. The length varies with the values: a number with its top bit set
  // gets a leading zero byte, so two such 32-byte halves take 35 bytes each and 72 with the outer
  // header.
  int length = i2d_ECDSA_SIG(sig.get(), nullptr);
  if (length <= 0) return false;
  der.resize(static_cast<std::size_t>(length));
  // A separate pointer, because i2d_ECDSA_SIG moves it past the bytes it writes.
  unsigned char* out = der.data();
  return i2d_ECDSA_SIG(sig.get(), &out) == length;
}

}  // namespace

EvpKey MakeP256Key(const std::uint8_t* point, const std::uint8_t* secret) {
  std::uint8_t encoded[65];
  encoded[0] = 0x04;  // uncompressed point
  std::memcpy(encoded + 1, point, 64);
  BigNumber scalar(secret ? BN_bin2bn(secret, 32, nullptr) : nullptr);
  ParamBuilder builder(OSSL_PARAM_BLD_new());
  // A null scalar is an error only when a secret was given; without one it just means a public key
  // is wanted.
  if (!builder || (secret && !scalar) ||
      OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) != 1 ||
      OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, encoded, sizeof encoded) != 1 ||
      (secret && OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, scalar.get()) != 1)) {
    return nullptr;
  }
  // The builder keeps encoded and scalar by reference until this call copies them, so both must
  // still be alive here.
  Params params(OSSL_PARAM_BLD_to_param(builder.get()));
  EvpKeyContext ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1) return nullptr;
  EVP_PKEY* raw = nullptr;
  const int selection = secret ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY;
  if (EVP_PKEY_fromdata(ctx.get(), &raw, selection, params.get()) != 1) return nullptr;
  EvpKey key(raw);
  // Refuse a point off the curve, and a secret that does not belong to the point.
  EvpKeyContext check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!check) return nullptr;
  // The pairwise check covers the curve as well: a point equal to the secret times the generator
  // lies on it.
  if ((secret ? EVP_PKEY_pairwise_check(check.get()) : EVP_PKEY_public_check(check.get())) != 1) return nullptr;
  return key;
}

// Fetched once: an implicit fetch per hash takes a library-wide lock, which hashing
// threads would queue on for every small file.
const EVP_MD* FetchedSha256() {
  // A failed fetch is remembered as null, and streams created later then start with ok() false.
  // The method is shared by all streams, so none of them frees it.
  static EVP_MD* method = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return method;
}

Sha256Stream::Sha256Stream() {
  const EVP_MD* method = FetchedSha256();
  EVP_MD_CTX* ctx = method ? EVP_MD_CTX_new() : nullptr;
  // A context that could not be initialised is dropped here, so a non-null state_ means a hash
  // ready for data.
  if (ctx && EVP_DigestInit_ex(ctx, method, nullptr) != 1) {
    EVP_MD_CTX_free(ctx);
    ctx = nullptr;
  }
  state_ = ctx;
}

void Sha256Stream::Release() {
  if (state_) EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(state_));
  state_ = nullptr;
}

bool Sha256Stream::Update(const void* data, std::size_t length) {
  if (!state_) return false;
  // An empty piece succeeds without reaching libcrypto, so data may be null when length is 0.
  return length == 0 || EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(state_), data, length) == 1;
}

bool Sha256Stream::Finish(Sha256Digest& digest) {
  if (!state_) return false;
  unsigned int size = 0;
  // Released below on success and failure alike, since a finalised context takes no more data
  // without a new init.
  bool done = EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(state_), digest.data(), &size) == 1 &&
              size == digest.size();
  Release();
  return done;
}

bool VerifyManifestSignature(const std::uint8_t* key, std::size_t key_length,
                             const Sha256Digest& digest, const ManifestSignature& signature) {
  EvpKey pkey = ImportPublicBlob(key, key_length);
  if (!pkey) return false;
  std::vector<std::uint8_t> der;
  if (!SignatureToDer(signature, der)) return false;
  EvpKeyContext ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey.get(), nullptr));
  if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1) return false;
  // The digest goes in as it is and is not hashed again. EVP_PKEY_verify returns 0 for a mismatch
  // and a negative value for other errors, so only a comparison with 1 will do; a plain truth test
  // would accept the errors.
  return EVP_PKEY_verify(ctx.get(), der.data(), der.size(), digest.data(), digest.size()) == 1;
}

bool IsP256PublicKey(const std::uint8_t* key, std::size_t key_length) {
  return ImportPublicBlob(key, key_length) != nullptr;
}

bool RandomBytes(void* buffer, std::size_t length) {
  auto* out = static_cast<unsigned char*>(buffer);
  while (length > 0) {
    // RAND_bytes takes an int count, so longer requests are split at INT_MAX. Its failures are 0
    // or -1, hence the test against 1.
    int piece = length > INT_MAX ? INT_MAX : static_cast<int>(length);
    if (RAND_bytes(out, piece) != 1) return false;
    out += piece;
    length -= static_cast<std::size_t>(piece);
  }
  return true;
}

}  // namespace vyr::patch
