// Key generation and ECDSA signing on OpenSSL's libcrypto.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tools/vyr-publish/key_pair.h"

namespace vyr::publish {
namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct ParamBldFree {
  void operator()(OSSL_PARAM_BLD* bld) const { OSSL_PARAM_BLD_free(bld); }
};
struct ParamFree {
  void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
};
struct BnFree {
  void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
struct EcdsaSigFree {
  void operator()(ECDSA_SIG* sig) const { ECDSA_SIG_free(sig); }
};

using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

Pkey ImportKeyPair(const KeyPair& pair) {
  std::unique_ptr<BIGNUM, BnFree> secret(BN_bin2bn(pair.secret.data(), 32, nullptr));
  std::uint8_t point[65];
  point[0] = 0x04;
  std::memcpy(point + 1, pair.point.data(), 64);
  std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> builder(OSSL_PARAM_BLD_new());
  if (!secret || !builder ||
      OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) != 1 ||
      OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, secret.get()) != 1 ||
      OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point) != 1) {
    return nullptr;
  }
  std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(builder.get()));
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1) return nullptr;
  EVP_PKEY* raw = nullptr;
  if (EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_KEYPAIR, params.get()) != 1) return nullptr;
  Pkey key(raw);
  // The secret and the point must belong together.
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!check || EVP_PKEY_pairwise_check(check.get()) != 1) return nullptr;
  return key;
}

}  // namespace

bool GenerateKeyPair(KeyPair& pair, std::string& error) {
  Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  BIGNUM* raw_secret = nullptr;
  if (!key || EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &raw_secret) != 1) {
    error = "EC key generation failed";
    return false;
  }
  std::unique_ptr<BIGNUM, BnFree> secret(raw_secret);
  std::uint8_t point[65];
  std::size_t point_length = 0;
  if (BN_bn2binpad(secret.get(), pair.secret.data(), 32) != 32 ||
      EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point,
                                      &point_length) != 1 ||
      point_length != 65 || point[0] != 0x04) {
    error = "EC key export failed";
    return false;
  }
  std::memcpy(pair.point.data(), point + 1, 64);
  return true;
}

bool SignDigest(const KeyPair& pair, const patch::Sha256Digest& digest,
                patch::ManifestSignature& signature, std::string& error) {
  Pkey key = ImportKeyPair(pair);
  if (!key) {
    error = "the private key is not a valid P-256 key pair";
    return false;
  }
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  std::size_t der_length = 0;
  if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 ||
      EVP_PKEY_sign(ctx.get(), nullptr, &der_length, digest.data(), digest.size()) != 1) {
    error = "ECDSA signing failed";
    return false;
  }
  std::vector<std::uint8_t> der(der_length);
  if (EVP_PKEY_sign(ctx.get(), der.data(), &der_length, digest.data(), digest.size()) != 1) {
    error = "ECDSA signing failed";
    return false;
  }
  const unsigned char* in = der.data();
  std::unique_ptr<ECDSA_SIG, EcdsaSigFree> sig(d2i_ECDSA_SIG(nullptr, &in, static_cast<long>(der_length)));
  if (!sig || BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), signature.data(), 32) != 32 ||
      BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), signature.data() + 32, 32) != 32) {
    error = "ECDSA signature conversion failed";
    return false;
  }
  return true;
}

}  // namespace vyr::publish
