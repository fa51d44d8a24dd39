/*
 * Feeds a table of manifest texts to SplitManifestSignature and checks which ones split into a
 * signed part and a 64-byte signature. SignatureHex makes the hex text, each row joins it to a
 * body, and the loop compares the outcome with the row. Accepted rows must return the text before
 * the signature line unchanged, line ends included, and the decoded bytes 0 to 63. Rejected rows
 * check the return value only.
 */
#include <gtest/gtest.h>

#include <string>

#include "patch/crypto.h"

namespace vyr::patch {
namespace {

const std::string kSigned = "vyr-patch 1\nversion 1\n";
// 64 distinct bytes: 00 01 02 ... 3f.
std::string SignatureHex(bool upper = false) {
  std::string hex;
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Byte 0x2a becomes the digits 2 and a, high half first. As byte i has the value i, a decoder
  // that swaps halves or bytes is caught by the comparison at the end of the table test.
  for (int i = 0; i < 64; ++i) {
    hex += digits[i >> 4];
    hex += digits[i & 15];
  }
  return hex;
}

struct SplitCase {
  const char* name;
  std::string body;
  bool ok;
  std::string signed_part;  // expected when ok
};

TEST(SplitManifestSignature, Table) {
  const std::string hex = SignatureHex();
  // The signature line must come last and follow at least one line of signed text, even an empty
  // one. Bare line ends after it are ignored, but a later line holding a space or tab makes the
  // split fail.
  const SplitCase cases[] = {
      {"plain", kSigned + "signature " + hex + "\n", true, kSigned},
      {"no final line feed", kSigned + "signature " + hex, true, kSigned},
      {"CR LF after", kSigned + "signature " + hex + "\r\n", true, kSigned},
      {"blank lines after", kSigned + "signature " + hex + "\n\n\r\n\n\r", true, kSigned},
      {"upper-case hex", kSigned + "signature " + SignatureHex(true) + "\n", true, kSigned},
      {"blanks after hex", kSigned + "signature " + hex + " \t \r\n", true, kSigned},
      {"blanks around", kSigned + " \tsignature  \t" + hex + "\n", true, kSigned},
      {"CR LF signed part", "vyr-patch 1\r\nversion 1\r\nsignature " + hex + "\r\n", true,
       "vyr-patch 1\r\nversion 1\r\n"},
      {"blank line before signature", kSigned + "\nsignature " + hex + "\n", true, kSigned + "\n"},
      {"only signed part is a line feed", "\nsignature " + hex + "\n", true, "\n"},
      {"127 digits", kSigned + "signature " + hex.substr(1) + "\n", false, ""},
      {"129 digits", kSigned + "signature " + hex + "0\n", false, ""},
      {"non-hex digit", kSigned + "signature " + hex.substr(0, 127) + "g\n", false, ""},
      {"hex with inner space", kSigned + "signature " + hex.substr(0, 64) + " " + hex.substr(64) + "\n", false, ""},
      {"capital keyword", kSigned + "Signature " + hex + "\n", false, ""},
      {"tab separator", kSigned + "signature\t" + hex + "\n", false, ""},
      {"keyword only", kSigned + "signature\n", false, ""},
      {"signature not last", kSigned + "signature " + hex + "\nversion 2\n", false, ""},
      {"spaces after signature line", kSigned + "signature " + hex + "\n   \n", false, ""},
      {"tab line after signature line", kSigned + "signature " + hex + "\r\n\t\r\n", false, ""},
      {"one line only", "signature " + hex + "\n", false, ""},
      {"one line with CR", "signature " + hex + "\r\n\r\n", false, ""},
      {"empty", "", false, ""},
      {"only line ends", "\r\n\n\r", false, ""},
  };
  for (const SplitCase& c : cases) {
    std::string_view signed_part = "unset";
    ManifestSignature signature{};
    bool ok = SplitManifestSignature(c.body, signed_part, signature);
    ASSERT_EQ(ok, c.ok) << c.name;
    if (!ok) continue;
    EXPECT_EQ(signed_part, c.signed_part) << c.name;
    // Equal text is not enough: the view must point into the body itself, so the body has to
    // outlive it.
    EXPECT_EQ(signed_part.data(), c.body.data()) << c.name << ": a view of the body's start";
    for (int i = 0; i < 64; ++i) ASSERT_EQ(signature[i], i) << c.name;
  }
}

}  // namespace
}  // namespace vyr::patch
