// The key file code against keys and checks made by the openssl command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "test_env.h"
#include "tools/vyr-publish/key_pair.h"

namespace vyr::publish {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class KeyPem : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::ScratchDir(std::string("keypem_") + testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  // Runs an openssl command line in the scratch folder.
  void Openssl(const std::string& args) {
    const std::string command = "cd '" + dir_.string() + "' && openssl " + args + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  // The 64 bytes X||Y openssl reports for a key file.
  std::string OpensslPoint(const std::string& key_file) {
    Openssl("ec -in " + key_file + " -pubout -outform DER -out pub.der");
    const std::string der = Read(dir_ / "pub.der");
    return der.size() >= 64 ? der.substr(der.size() - 64) : std::string();
  }
  static std::string PointOf(const KeyPair& pair) {
    return std::string(reinterpret_cast<const char*>(pair.point.data()), pair.point.size());
  }
  fs::path dir_;
};

TEST_F(KeyPem, ReadsTheFormsOpensslWrites) {
  Openssl("ecparam -name prime256v1 -genkey -noout -out sec1.pem");
  Openssl("ecparam -name prime256v1 -genkey -out with_params.pem");  // EC PARAMETERS block first
  Openssl("pkey -in sec1.pem -out pkcs8.pem");
  Openssl("genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out genpkey.pem");
  for (const char* file : {"sec1.pem", "with_params.pem", "pkcs8.pem", "genpkey.pem"}) {
    KeyPair pair;
    std::string error;
    ASSERT_TRUE(DecodePrivateKeyPem(Read(dir_ / file), pair, error)) << file << ": " << error;
    EXPECT_EQ(PointOf(pair), OpensslPoint(file)) << file;
  }
  KeyPair a, b;
  std::string error;
  ASSERT_TRUE(DecodePrivateKeyPem(Read(dir_ / "sec1.pem"), a, error));
  ASSERT_TRUE(DecodePrivateKeyPem(Read(dir_ / "pkcs8.pem"), b, error));
  EXPECT_EQ(a.secret, b.secret);
}

TEST_F(KeyPem, WrittenKeyIsOneOpensslAccepts) {
  KeyPair pair;
  std::string error;
  ASSERT_TRUE(GenerateKeyPair(pair, error)) << error;
  std::ofstream(dir_ / "ours.pem", std::ios::binary) << EncodePrivateKeyPem(pair);
  Openssl("ec -check -noout -in ours.pem");
  EXPECT_EQ(OpensslPoint("ours.pem"), PointOf(pair));
  // And back again.
  KeyPair again;
  ASSERT_TRUE(DecodePrivateKeyPem(Read(dir_ / "ours.pem"), again, error)) << error;
  EXPECT_EQ(again.secret, pair.secret);
  EXPECT_EQ(again.point, pair.point);
  const PublicBlob blob = MakePublicBlob(pair);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.data()), 8), std::string("ECS1\x20\0\0\0", 8));
}

TEST_F(KeyPem, SignaturesVerifyAndBelongToTheirKey) {
  KeyPair pair, other;
  std::string error;
  ASSERT_TRUE(GenerateKeyPair(pair, error) && GenerateKeyPair(other, error)) << error;
  patch::Sha256Digest digest{};
  ASSERT_TRUE(patch::Sha256("manifest", 8, digest));
  patch::ManifestSignature first{}, second{};
  ASSERT_TRUE(SignDigest(pair, digest, first, error)) << error;
  ASSERT_TRUE(SignDigest(pair, digest, second, error)) << error;
  EXPECT_NE(first, second) << "ECDSA uses a fresh nonce per signature";
  const PublicBlob blob = MakePublicBlob(pair), other_blob = MakePublicBlob(other);
  EXPECT_TRUE(patch::VerifyManifestSignature(blob.data(), blob.size(), digest, first));
  EXPECT_TRUE(patch::VerifyManifestSignature(blob.data(), blob.size(), digest, second));
  EXPECT_FALSE(patch::VerifyManifestSignature(other_blob.data(), other_blob.size(), digest, first));

  // A secret with somebody else's point is refused rather than signing nonsense.
  KeyPair mixed;
  mixed.secret = pair.secret;
  mixed.point = other.point;
  EXPECT_FALSE(SignDigest(mixed, digest, first, error));
}

TEST_F(KeyPem, RefusesOtherKeysWithAClearReason) {
  Openssl("ecparam -name secp384r1 -genkey -noout -out p384.pem");
  Openssl("ecparam -name prime256v1 -genkey -noout -out p256.pem");
  Openssl("ec -in p256.pem -no_public -out nopub.pem");
  Openssl("pkey -in p256.pem -aes128 -passout pass:x -out pkcs8enc.pem");
  Openssl("ec -in p256.pem -aes128 -passout pass:x -out sec1enc.pem");
  Openssl("genpkey -algorithm ED25519 -out ed.pem");
  const std::string p256 = Read(dir_ / "p256.pem");
  const std::size_t body = p256.find('\n') + 1;
  struct Case {
    std::string pem;
    const char* reason;
  };
  const Case cases[] = {
      {Read(dir_ / "p384.pem"), "not an EC private key"},  // a 48-byte secret
      {Read(dir_ / "nopub.pem"), "does not hold the public point"},
      {Read(dir_ / "pkcs8enc.pem"), "encrypted"},
      {Read(dir_ / "sec1enc.pem"), "encrypted"},
      {Read(dir_ / "ed.pem"), "not an EC private key"},
      {"", "no \"EC PRIVATE KEY\""},
      {"-----BEGIN EC PRIVATE KEY-----\nAAAA\n", "no \"EC PRIVATE KEY\""},
      {p256.substr(0, body) + "!" + p256.substr(body), "not valid base64"},
      {p256.substr(0, body) + p256.substr(body + 8), "not an EC private key"},
      {"-----BEGIN EC PRIVATE KEY-----\n-----END EC PRIVATE KEY-----\n", "not an EC private key"},
  };
  for (const Case& c : cases) {
    KeyPair pair;
    std::string error;
    EXPECT_FALSE(DecodePrivateKeyPem(c.pem, pair, error)) << c.pem;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error << "\n" << c.pem;
  }
}

}  // namespace
}  // namespace vyr::publish
