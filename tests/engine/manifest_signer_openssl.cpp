#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>
#include <string>

#include "manifest_signer.h"
#include "patch/crypto.h"
#include "patch/hex.h"
#include "test_env.h"

namespace vyr::test {

bool SignManifest(const std::string& signedPart, std::string& body, std::string& error) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(EnvPath("VYR_TEST_PRIVATE_KEY").string().c_str(), "r"),
                                             std::fclose);
  if (!file) {
    error = "cannot read VYR_TEST_PRIVATE_KEY";
    return false;
  }
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr),
                                                     EVP_PKEY_free);
  if (!key) {
    error = "cannot parse the private key";
    return false;
  }
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned char der[128];
  std::size_t derLength = sizeof der;
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), der, &derLength, reinterpret_cast<const unsigned char*>(signedPart.data()),
                     signedPart.size()) != 1) {
    error = "signing failed";
    return false;
  }
  const unsigned char* p = der;
  std::unique_ptr<ECDSA_SIG, void (*)(ECDSA_SIG*)> sig(d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(derLength)),
                                                       ECDSA_SIG_free);
  std::uint8_t raw[64];
  if (!sig || BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), raw, 32) != 32 ||
      BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), raw + 32, 32) != 32) {
    error = "bad signature encoding";
    return false;
  }
  body = signedPart + "signature " + patch::ToHex(raw, 64) + "\n";
  return true;
}

}  // namespace vyr::test
