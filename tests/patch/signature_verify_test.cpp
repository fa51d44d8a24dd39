/*
 * Checks signed manifests end to end with VerifySignedManifest, using key and manifest files read
 * from the vectors folder of the build tree. The OpensslVector tests load one key and two
 * manifests, then alter a copy of the text, the signature or the key and expect refusal. The
 * PublishVector tests do the same for published manifests, once against the key compiled into the
 * program and once against a key file. Text is parsed only after its signature has verified, and
 * the parser gets just the signed part.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "patch/crypto.h"
#include "patch/manifest.h"
#include "test_files.h"
#include "test_env.h"
#include "vyr/build_config.h"

namespace vyr::patch {
namespace {

std::filesystem::path Vectors() { return test::BinaryDir() / "tests" / "patch" / "vectors"; }

// The launcher's check: split, hash the signed part, verify; signed_part is left as it
// was when the check fails.
bool Verifies(const std::string& body, const std::string& key, std::string_view& signed_part) {
  return VerifySignedManifest(body, reinterpret_cast<const std::uint8_t*>(key.data()), key.size(), signed_part);
}

// Also checks the output rule on each call: the placeholder must survive a failed check and be
// replaced by a successful one.
bool Verifies(const std::string& body, const std::string& key) {
  std::string_view signed_part = "unset";
  const bool ok = Verifies(body, key, signed_part);
  EXPECT_EQ(signed_part == "unset", !ok);
  return ok;
}

class OpensslVector : public testing::Test {
 protected:
  void SetUp() override {
    key_ = test::ReadBinaryFile(Vectors() / "openssl" / "public.blob");
    lf_ = test::ReadBinaryFile(Vectors() / "openssl" / "manifest_lf.vyr");
    crlf_ = test::ReadBinaryFile(Vectors() / "openssl" / "manifest_crlf.vyr");
    // A fatal check stops the test here when the files were not generated, before an empty key
    // could make the tests that expect refusal pass for the wrong reason.
    ASSERT_EQ(key_.size(), 72u) << "vectors missing in " << Vectors();
    ASSERT_FALSE(lf_.empty());
    ASSERT_FALSE(crlf_.empty());
  }
  std::string key_, lf_, crlf_;
};

TEST_F(OpensslVector, SignaturesMadeByOpensslVerify) {
  EXPECT_TRUE(Verifies(lf_, key_));
  EXPECT_TRUE(Verifies(crlf_, key_)) << "CR LF text signed as CR LF, upper-case hex";
}

TEST_F(OpensslVector, TheSignedPartParses) {
  std::string_view signed_part;
  ASSERT_TRUE(Verifies(lf_, key_, signed_part));
  Manifest m;
  std::string error;
  ASSERT_TRUE(ParseManifest(signed_part, m, error)) << error;
  EXPECT_EQ(m.version, 42u);
  ASSERT_EQ(m.files.size(), 2u);
  // The vector's file digests come from openssl dgst; Sha256 must agree.
  Sha256Digest digest;
  // The first listed file has the nine bytes VyrClient as its content and the second is empty, so
  // hashing a null pointer with length 0 must work too.
  ASSERT_TRUE(Sha256("VyrClient", 9, digest));
  EXPECT_EQ(m.files[0].sha256, digest);
  ASSERT_TRUE(Sha256(nullptr, 0, digest));
  EXPECT_EQ(m.files[1].sha256, digest);
}

TEST_F(OpensslVector, EveryChangedByteOfTheSignedPartFails) {
  std::string_view signed_part;
  ManifestSignature signature;
  ASSERT_TRUE(SplitManifestSignature(lf_, signed_part, signature));
  // Bytes 0, 7, 14 and so on are tried, one flipped bit in a fresh copy each time. signed_part
  // keeps pointing into lf_, which stays unmodified.
  for (std::size_t i = 0; i < signed_part.size(); i += 7) {
    std::string tampered = lf_;
    tampered[i] = static_cast<char>(tampered[i] ^ 0x01);
    EXPECT_FALSE(Verifies(tampered, key_)) << "byte " << i;
  }
  std::string last = lf_;
  // Size minus 2 is the byte just before the final line feed, so the end of the signed part is
  // covered whatever the step of 7 hits.
  last[signed_part.size() - 2] ^= 0x20;
  EXPECT_FALSE(Verifies(last, key_));
}

TEST_F(OpensslVector, LineEndConversionFails) {
  // The splitter accepts both kinds of line end, so these texts still split; they fail because the
  // signature covers the exact bytes, carriage returns included.
  std::string to_crlf;
  for (char c : lf_) {
    if (c == '\n') to_crlf += '\r';
    to_crlf += c;
  }
  EXPECT_FALSE(Verifies(to_crlf, key_));
  std::string to_lf;
  for (char c : crlf_) {
    if (c != '\r') to_lf += c;
  }
  EXPECT_FALSE(Verifies(to_lf, key_));
}

TEST_F(OpensslVector, ChangedSignatureOrKeyFails) {
  // The keyword and its blank take 10 characters, so at is the index of the first hex digit.
  // Searching from the end finds the signature line even if the word occurs earlier.
  const std::size_t at = lf_.rfind("signature ") + 10;
  // These are the first and last digits of each 32-byte half of the signature. Writing 1 over a 0
  // and 0 over anything else changes the digit in every case.
  for (std::size_t digit : {0u, 63u, 64u, 127u}) {
    std::string body = lf_;
    body[at + digit] = body[at + digit] == '0' ? '1' : '0';
    EXPECT_FALSE(Verifies(body, key_)) << "digit " << digit;
  }
  std::string zero = lf_;
  zero.replace(at, 128, std::string(128, '0'));
  EXPECT_FALSE(Verifies(zero, key_));

  std::string other_point = key_;
  other_point[40] ^= 0x01;  // X changed: not on the curve, or another key
  EXPECT_FALSE(Verifies(lf_, other_point));
  std::string bad_magic = key_;
  bad_magic[3] = '2';  // "ECS2" is a private blob
  EXPECT_FALSE(Verifies(lf_, bad_magic));
  std::string bad_length = key_;
  // Bytes 4 to 7 hold the length of one coordinate, 32 in a valid key. With 48 there the header no
  // longer fits a key of 72 bytes, which is 8 + 2 * 32.
  bad_length[4] = 48;
  EXPECT_FALSE(Verifies(lf_, bad_length));
  // One byte short, one byte long, and the right length with no valid header.
  EXPECT_FALSE(Verifies(lf_, key_.substr(0, 71)));
  EXPECT_FALSE(Verifies(lf_, key_ + '\0'));
  EXPECT_FALSE(Verifies(lf_, std::string(72, '\0')));
}

TEST_F(OpensslVector, ConcurrentFirstUseVerifiesEverywhere) {
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      // The threads only read lf_ and key_ and share the atomic counter: 8 threads with 20 checks
      // each give 160 when none fails.
      for (int n = 0; n < 20; ++n) good += Verifies(lf_, key_) ? 1 : 0;
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(good.load(), 160);
}

TEST(PublishVector, ManifestSignedWithTheDevelopmentKeyIsAcceptedByTheBuiltInKey) {
  if (test::EnvText("VYR_TEST_PRIVATE_KEY").empty()) GTEST_SKIP() << "built with a release key";
  const std::string body = test::ReadBinaryFile(Vectors() / "publish-dev" / "manifest.vyr");
  ASSERT_FALSE(body.empty());
  // The explicit length is needed because the key holds zero bytes, at which a plain C string
  // would end.
  const std::string key(reinterpret_cast<const char*>(build::kManifestPublicKey), 72);
  std::string_view signed_part;
  ASSERT_TRUE(Verifies(body, key, signed_part));
  Manifest m;
  std::string error;
  ASSERT_TRUE(ParseManifest(signed_part, m, error)) << error;
  EXPECT_EQ(m.version, 7u);
  EXPECT_EQ(m.created, "2024-06-01");
  EXPECT_EQ(m.website, "https://vyr.example/");
  ASSERT_EQ(m.news.size(), 1u);
  EXPECT_EQ(m.news[0].title, "Seven");
  ASSERT_EQ(m.files.size(), 3u);
  // Every listed file is stored under its digest and hashes to it.
  for (const FileView file : m.files) {
    const std::filesystem::path game = Vectors() / "game" / std::filesystem::u8path(file.path);
    const std::filesystem::path blob = Vectors() / "publish-dev" / "files" / ToHex(file.sha256.data(), 32);
    for (const auto& path : {game, blob}) {
      Sha256Digest digest;
      std::uint64_t size = 0;
      ASSERT_TRUE(Sha256File(path.u16string(), digest, &size)) << path;
      EXPECT_EQ(digest, file.sha256) << path;
      EXPECT_EQ(size, file.size) << path;
    }
  }
  // The openssl key must not accept it.
  EXPECT_FALSE(Verifies(body, test::ReadBinaryFile(Vectors() / "openssl" / "public.blob")));
}

TEST(PublishVector, KeyMadeByKeygenSignsAndVerifies) {
  // The folder name has a non-ASCII letter, given as UTF-8 bytes and converted by u8path, so the
  // key is read through such a path.
  const std::string key =
      test::ReadBinaryFile(Vectors() / "publish-new" / std::filesystem::u8path("k\xC3\xA9y") / "manifest_public.blob");
  const std::string body = test::ReadBinaryFile(Vectors() / "publish-new" / "manifest.vyr");
  ASSERT_EQ(key.size(), 72u);
  EXPECT_EQ(key.substr(0, 8), std::string("ECS1\x20\0\0\0", 8));
  EXPECT_TRUE(Verifies(body, key));
  std::string tampered = body;
  // Offset 8 within the match is the digit itself, so version 8 turns into version 9 and the text
  // still has its form.
  tampered[tampered.find("version 8") + 8] = '9';
  EXPECT_FALSE(Verifies(tampered, key));
  const std::string built_in(reinterpret_cast<const char*>(build::kManifestPublicKey), 72);
  EXPECT_FALSE(Verifies(body, built_in));
}

}  // namespace
}  // namespace vyr::patch
