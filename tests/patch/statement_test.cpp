// The signing statement against real ones made by vyr-publish (keygen --root/--signing,
// certify and publish, in tests/patch/make_vectors.sh).
#include "patch/statement.h"

#include <gtest/gtest.h>

#include <string>

#include "patch/manifest.h"
#include "test_env.h"
#include "test_files.h"

namespace vyr::patch {
namespace {

std::filesystem::path Certified() { return test::BinaryDir() / "tests" / "patch" / "vectors" / "certified"; }

// Returns a value, so it cannot use a fatal check. A file of the wrong size is reported, and
// copying the smaller count keeps the copy within both buffers; after a 70-byte file the last two
// bytes stay zero.
PublicKeyBlob Blob(const std::filesystem::path& path) {
  const std::string bytes = test::ReadBinaryFile(path);
  PublicKeyBlob blob{};
  EXPECT_EQ(bytes.size(), blob.size()) << path;
  std::copy_n(bytes.begin(), std::min(bytes.size(), blob.size()), blob.begin());
  return blob;
}

// Loads one chain of files: a root key, the signing key it certifies, the statement that says so,
// and a manifest signed with that signing key. The second root key serves the refusal cases. Tests
// change copies or pass other arguments, so each refusal has a single source.
class StatementVector : public testing::Test {
 protected:
  void SetUp() override {
    root_ = Blob(Certified() / "root" / "root_public.blob");
    signing_ = Blob(Certified() / "signing" / "signing_public.blob");
    otherRoot_ = Blob(Certified() / "other-root" / "root_public.blob");
    manifest_ = test::ReadBinaryFile(Certified() / "out" / "manifest.vyr");
    std::string error;
    // The parser takes the text without its signature line, hence the cut at the last occurrence
    // of the word. No signature is checked here; the manifest is read only to learn the name of
    // its statement, so this must come before the statement file is loaded.
    ASSERT_TRUE(ParseManifest(manifest_.substr(0, manifest_.rfind("signature")), named_, error)) << error;
    ASSERT_TRUE(named_.hasStatement);
    statement_ = test::ReadBinaryFile(Certified() / "out" / "statements" /
                                      ToHex(named_.statement.data(), named_.statement.size()));
    ASSERT_FALSE(statement_.empty()) << "the statement the manifest names is beside it";
  }

  // The defaults describe a first run at a time inside the validity. No earlier serial can refuse
  // the statement then, since a serial of zero is not valid and 0 is below all others.
  StatementCheck Check(const std::string& body, UtcSeconds now = kBefore, std::uint64_t highest = 0) {
    return CheckStatement(body, root_, now, highest);
  }

  // A fixed time, 2027-01-15T08:00:00Z, keeps the results independent of the clock of the machine.
  static constexpr UtcSeconds kBefore = 1800000000;  // 2027
  static constexpr UtcSeconds kEnd = 4070908800;     // 2099-01-01T00:00:00Z, its validity end
  PublicKeyBlob root_, signing_, otherRoot_;
  std::string manifest_, statement_;
  Manifest named_;
};

TEST_F(StatementVector, CertifiesTheSigningKeyThatSignedTheManifest) {
  const StatementCheck check = Check(statement_);
  ASSERT_EQ(check.verdict, StatementVerdict::Accepted) << check.detail;
  EXPECT_EQ(check.statement.root, root_);
  EXPECT_EQ(check.statement.key, signing_);
  EXPECT_EQ(check.statement.serial, 2u);
  EXPECT_EQ(check.statement.validUntil, kEnd);
  // Its name in the manifest is the digest of the whole file.
  Sha256Digest digest;
  // The digest covers the signature line as well, so a statement signed anew would get another
  // name even with the same fields.
  ASSERT_TRUE(Sha256(statement_.data(), statement_.size(), digest));
  EXPECT_EQ(digest, named_.statement);
  std::string_view signedPart;
  EXPECT_TRUE(VerifySignedManifest(manifest_, check.statement.key.data(), check.statement.key.size(), signedPart));
  // A failed check leaves signedPart as it was, so the parse below still reads the text accepted
  // by the line above.
  EXPECT_FALSE(VerifySignedManifest(manifest_, root_.data(), root_.size(), signedPart)) << "the root signs no manifest";

  Manifest m;
  std::string error;
  ASSERT_TRUE(ParseManifest(signedPart, m, error)) << error;
  EXPECT_TRUE(m.hasExpiry);
  EXPECT_EQ(FormatUtcTime(m.expires), "2098-06-01T12:00:00Z");
  EXPECT_EQ(m.mirrors, (std::vector<std::string>{"https://mirror-a.example/patch/", "http://127.0.0.1:8080/patch/"}));
}

TEST_F(StatementVector, JudgesRootSerialAndTimeInThatOrder) {
  std::string tampered = statement_;
  // Both strings have 8 characters and the new serial is valid, so the statement still parses and
  // only the signature can refuse it.
  tampered.replace(tampered.find("serial 2"), 8, "serial 9");
  std::string tooLarge = statement_;
  // Blank lines are allowed in a statement, so the added line feeds break nothing but the size
  // limit.
  tooLarge.insert(0, std::string(kMaxStatementBytes, '\n'));
  struct Case {
    const char* name;
    std::string body;
    PublicKeyBlob root;
    UtcSeconds now;
    std::uint64_t highest;
    StatementVerdict verdict;
    const char* detail;
  };
  // The serial may equal the highest one accepted before but not be lower: 2 against 2 passes, 2
  // against 3 does not. The validity end is exclusive, so kEnd - 1 passes and kEnd is expired. The
  // row that is both lower and expired must report Replaced, which fixes the order of the two
  // checks. The foreign root must be named as such and not as a bad signature.
  const Case cases[] = {
      {"equal serial", statement_, root_, kBefore, 2, StatementVerdict::Accepted, ""},
      {"last second", statement_, root_, kEnd - 1, 0, StatementVerdict::Accepted, ""},
      {"at its end", statement_, root_, kEnd, 0, StatementVerdict::Expired,
       "signing statement serial 2 was valid until 2099-01-01T00:00:00Z; the clock reads 2099-01-01T00:00:00Z"},
      {"lower serial", statement_, root_, kBefore, 3, StatementVerdict::Replaced,
       "signing statement serial 2 is lower than serial 3 accepted before: its key was replaced"},
      {"lower and expired", statement_, root_, kEnd + 1, 3, StatementVerdict::Replaced, "is lower than serial 3"},
      {"another root", statement_, otherRoot_, kBefore, 0, StatementVerdict::OtherRoot, "another root key"},
      {"changed line", tampered, root_, kBefore, 0, StatementVerdict::BadSignature, "root signature does not match"},
      {"no signature", statement_.substr(0, statement_.find("signature")), root_, kBefore, 0,
       StatementVerdict::Unreadable, "without a signature line"},
      {"garbage", "\x89PNG\r\n\x1a\nsignature " + std::string(128, '0') + "\n", root_, kBefore, 0,
       StatementVerdict::Unreadable, "signing statement: not a signing statement (line 1)"},
      {"too large", tooLarge, root_, kBefore, 0, StatementVerdict::Unreadable, "at most 4096 are read"},
      {"a manifest", manifest_, root_, kBefore, 0, StatementVerdict::Unreadable, "not a signing statement (line 1)"},
  };
  for (const Case& c : cases) {
    const StatementCheck check = CheckStatement(c.body, c.root, c.now, c.highest);
    EXPECT_EQ(check.verdict, c.verdict) << c.name << ": " << check.detail;
    // Looks for a part of the text, so a row may give just the telling words. An empty string is
    // found in any text, which leaves the detail of accepted rows unchecked.
    EXPECT_NE(check.detail.find(c.detail), std::string::npos) << c.name << ": " << check.detail;
  }
}

TEST(ParseStatement, Table) {
  // A key in hex has 144 digits: 16 for the 8-byte header and 128 for the two coordinates.
  const std::string blob = "4543533120000000" + std::string(128, 'a');
  const std::string valid = "vyr-statement 1\nroot " + blob + "\nkey " + blob + "\nserial 5\nvalid-until 2030-01-01T00:00:00Z\n";
  struct Case {
    const char* name;
    std::string text;
    const char* error;  // nullptr: valid
  };
  auto without = [&](const std::string& line) {
    std::string text = valid;
    text.erase(text.find(line), line.size() + 1);
    return text;
  };
  // The overflowing serial is 2 to the power 64, one more than 64 bits can hold. The short key
  // loses two digits and so one byte. A repeated line is refused even with a new value, and a
  // missing field is reported without a line number, as it shows only once all the text is read.
  const Case cases[] = {
      {"valid", valid, nullptr},
      {"comments, blanks and CR LF", "# made by certify\r\n\r\n" + valid, nullptr},
      {"empty", "", "empty signing statement"},
      {"other format", "vyr-statement 2\n", "signing statement made for another patcher version (line 1)"},
      {"not one", "vyr-patch 1\n", "not a signing statement (line 1)"},
      {"unknown line", valid + "mirror https://x.example/\n", "not a line of a signing statement (line 6)"},
      {"twice", valid + "serial 6\n", "line given twice (line 6)"},
      {"serial zero", without("serial 5") + "serial 0\n", "bad serial (line 5)"},
      {"serial overflow", without("serial 5") + "serial 18446744073709551616\n", "bad serial (line 5)"},
      {"bad time", without("valid-until 2030-01-01T00:00:00Z") + "valid-until 2030-01-01\n", "bad validity end (line 5)"},
      {"short key", without("key " + blob) + "key " + blob.substr(2) + "\n", "bad signing key (line 5)"},
      {"private blob", without("key " + blob) + "key 4543533220000000" + std::string(128, 'a') + "\n",
       "bad signing key (line 5)"},
      {"384-bit blob", without("root " + blob) + "root 4543533320000000" + std::string(128, 'a') + "\n",
       "bad root key (line 5)"},
      {"no serial", without("serial 5"), "signing statement without root, key, serial or validity end"},
      {"no key", without("key " + blob), "signing statement without root, key, serial or validity end"},
  };
  for (const Case& c : cases) {
    SigningStatement s;
    std::string error;
    const bool ok = ParseStatement(c.text, s, error);
    EXPECT_EQ(ok, c.error == nullptr) << c.name << ": " << error;
    if (c.error) {
      EXPECT_EQ(error, c.error) << c.name;
    }
  }
  SigningStatement s;
  std::string error;
  ASSERT_TRUE(ParseStatement(valid, s, error));
  // Holds only if the writer uses the same line order, lower-case hex and line feeds as the text
  // above.
  EXPECT_EQ(StatementText(s), valid) << "the writer's text reads back to itself";
}

}  // namespace
}  // namespace vyr::patch
