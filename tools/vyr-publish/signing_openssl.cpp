// Key generation and ECDSA signing on OpenSSL's libcrypto.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <vector>

#include "patch/crypto_openssl.h"
#include "tools/vyr-publish/key_pair.h"

namespace vyr::publish {
namespace {

using patch::OpensslFree;
using BigNumber = std::unique_ptr<BIGNUM, OpensslFree<BN_clear_free>>;
using EcdsaSig = std::unique_ptr<ECDSA_SIG, OpensslFree<ECDSA_SIG_free>>;

}  // namespace

bool GenerateKeyPair(KeyPair& pair, std::string& error) {
  patch::EvpKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  BIGNUM* raw_secret = nullptr;
  // raw_secret has to start as null: that makes OpenSSL allocate the number, which the caller then
  // owns and must free.
  if (!key || EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &raw_secret) != 1) {
    error = "EC key generation failed";
    return false;
  }
  // BN_clear_free overwrites the number before freeing it, on the failure return below too.
  BigNumber secret(raw_secret);
  std::uint8_t point[65];
  std::size_t point_length = 0;
  // BN_bn2binpad pads on the left with zeros, so a secret that needs only 31 bytes still fills all
  // 32. The public point must come in uncompressed form: 0x04, then X and Y, 65 bytes in all.
  if (BN_bn2binpad(secret.get(), pair.secret.data(), 32) != 32 ||
      EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point,
                                      &point_length) != 1 ||
      point_length != 65 || point[0] != 0x04) {
    error = "EC key export failed";
    return false;
  }
  // Skips the 0x04 prefix, which pair.point does not hold.
  std::memcpy(pair.point.data(), point + 1, 64);
  return true;
}

bool SignDigest(const KeyPair& pair, const patch::Sha256Digest& digest,
                patch::ManifestSignature& signature, std::string& error) {
  patch::EvpKey key = patch::MakeP256Key(pair.point.data(), pair.secret.data());
  if (!key) {
    error = "the private key is not a valid P-256 key pair";
    return false;
  }
  patch::EvpKeyContext ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  std::size_t der_length = 0;
  // With a null buffer EVP_PKEY_sign only reports the largest size the signature can take. The
  // digest is signed as given, not hashed again.
  if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 ||
      EVP_PKEY_sign(ctx.get(), nullptr, &der_length, digest.data(), digest.size()) != 1) {
    error = "ECDSA signing failed";
    return false;
  }
  std::vector<std::uint8_t> der(der_length);
  // Sets der_length to the size really written, which may be below the first answer: a buffer of
  // 72 bytes may hold 70.
  if (EVP_PKEY_sign(ctx.get(), der.data(), &der_length, digest.data(), digest.size()) != 1) {
    error = "ECDSA signing failed";
    return false;
  }
  // d2i_ECDSA_SIG advances the pointer it is given, so it gets a copy.
  const unsigned char* in = der.data();
  EcdsaSig sig(d2i_ECDSA_SIG(nullptr, &in, static_cast<long>(der_length)));
  // DER drops leading zeros, so r and s vary in length; each is padded back to 32 bytes, which
  // keeps s at offset 32. Both numbers still belong to sig.
  if (!sig || BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), signature.data(), 32) != 32 ||
      BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), signature.data() + 32, 32) != 32) {
    error = "ECDSA signature conversion failed";
    return false;
  }
  return true;
}

}  // namespace vyr::publish
