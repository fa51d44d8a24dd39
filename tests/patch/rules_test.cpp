/*
 * Checks the text rules behind a patch manifest: which file paths, links and mirror addresses are
 * accepted, how a line splits into keyword and value, and how a decimal number is read. Apart from
 * one check on pointers, the tests walk tables of inputs and expected results and print the input
 * of a failing row. They share no state, so their order does not matter.
 */
#include "patch/manifest.h"
#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace vyr::patch {
namespace {

struct RuleCase {
  std::string text;
  bool allowed;
};

// Device names count in any folder, in any case and with any extension: "x/aux.tar.gz" is refused,
// while "com0" and "com10" are ordinary names. "data" is refused only as the whole first part, so
// "maps/data/x.bin" and "database/x" pass. Endings such as ".part" and ".old.exe" matter only at
// the very end, which lets "a.part.bin" through.
TEST(IsAllowedFilePath, Table) {
  // 96 + 1 + 103 bytes make 200, the longest path accepted; the row that appends one "b" is
  // refused.
  const std::string two_hundred = std::string(96, 'a') + "/" + std::string(103, 'b');
  ASSERT_EQ(two_hundred.size(), 200u);
  const RuleCase cases[] = {
      {"VyrClient.exe", true},
      {"pack/maps.vpak", true},
      {"a-b_c.D/E.9", true},
      {"a..b", true},
      {".hidden", true},
      {"maps/data/x.bin", true},
      {"database/x", true},
      {"console", true},
      {"com10", true},
      {"com0", true},
      {"lpt10.txt", true},
      {"x/conx.txt", true},
      {"a.part.bin", true},
      {"x.old.exe.bak", true},
      {two_hundred, true},
      {two_hundred + "b", false},
      {std::string(200, 'x'), true},
      {std::string(201, 'x'), false},
      {"", false},
      {"/abs", false},
      {"dir/", false},
      {"/", false},
      {"a//b", false},
      {"a.", false},
      {".", false},
      {"..", false},
      {"a/../b", false},
      {"a/./b", false},
      {"dir./x", false},
      {"a b", false},
      {"a\\b", false},
      {"C:x", false},
      {"a\tb", false},
      {"caf\xC3\xA9", false},
      {"a*", false},
      {"con", false},
      {"Con.txt", false},
      {"CON", false},
      {"x/aux.tar.gz", false},
      {"lpt3.dat", false},
      {"nul/x", false},
      {"prn", false},
      {"com1", false},
      {"COM9.log", false},
      {"lpt9", false},
      {"lpt1/y", false},
      {"data", false},
      {"data/x.bin", false},
      {"DATA/x.bin", false},
      {"Data", false},
      {"VyrClient.exe.part", false},
      {"pack/a.vpak.0123abcd.PART", false},
      {"VyrPatcher.old.exe", false},
      {"VyrPatcher.NEW.EXE", false},
      {"sub/x.new.exe", false},
  };
  for (const RuleCase& c : cases) EXPECT_EQ(IsAllowedFilePath(c.text), c.allowed) << c.text;
}

TEST(IsAllowedLinkUrl, Table) {
  const std::string base = "https://example.com/";
  const RuleCase cases[] = {
      {"https://example.com/", true},
      {"http://example.com", true},
      {"HTTPS://Example.com/Path?q=1&r=2#f", true},
      {"hTtP://x", true},
      {"https://", true},
      {base + std::string(300 - base.size(), 'a'), true},
      {base + std::string(301 - base.size(), 'a'), false},
      {"", false},
      {"ftp://example.com/", false},
      {"javascript:alert(1)", false},
      {"file:///C:/Windows/", false},
      {"https:/example.com", false},
      {" https://example.com/", false},
      {"https://exa mple.com/", false},
      {"https://example.com/\"", false},
      {"https://example.com/<x>", false},
      {"https://example.com/>", false},
      {"https://example.com/\x1f", false},
      {"https://example.com/\t", false},
      {"https://example.com/\x7f", true},
  };
  for (const RuleCase& c : cases) EXPECT_EQ(IsAllowedLinkUrl(c.text), c.allowed) << c.text;
}

TEST(IsAllowedMirrorUrl, Table) {
  const std::string base = "https://example.com/";
  const RuleCase cases[] = {
      {"https://cdn.example.com/patch/", true},
      {"HTTPS://CDN.example.com:8443/a/b/", true},
      {"http://localhost/patch/", true},
      {"http://127.0.0.1:8080/", true},
      {"http://[::1]:8080/p/", true},
      {"HTTP://LocalHost/", true},
      {base + std::string(299 - base.size(), 'a') + "/", true},
      {base + std::string(300 - base.size(), 'a') + "/", false},
      {"http://cdn.example.com/", false},
      {"http://127.0.0.2/", false},
      {"http://localhost.evil.example/", false},
      {"http://[::1].evil/", false},
      {"https://cdn.example.com/patch", false},
      {"https:///", false},
      {"https://user@cdn.example.com/", false},
      {"http://evil.example@127.0.0.1/", false},
      {"https://cdn.example.com/?x=/", false},
      {"https://cdn.example.com/#/", false},
      {"https://cdn.example.com/a b/", false},
      {"https://cdn.example.com/\\/", false},
      {"https://cdn.example.com/\x7f/", false},
      {"https://caf\xC3\xA9.example/", false},
      {"ftp://cdn.example.com/", false},
      {"", false},
  };
  for (const RuleCase& c : cases) EXPECT_EQ(IsAllowedMirrorUrl(c.text), c.allowed) << c.text;
}

TEST(SplitKeyword, Table) {
  struct Case {
    std::string line, keyword, value;
  };
  // Blanks, tabs and carriage returns are trimmed at both ends, but only a space ends the keyword,
  // so an inner tab stays part of it.
  const Case cases[] = {
      {"version 42", "version", "42"},
      {"  version   42 \t\r", "version", "42"},
      {"version", "version", ""},
      {"version ", "version", ""},
      {"\tversion\t42", "version\t42", ""},
      {"version\t42 x", "version\t42", "x"},
      {"file a b c", "file", "a b c"},
      {"news  a | b ", "news", "a | b"},
      {"", "", ""},
      {" \t\r", "", ""},
      {"signature abc\t \r", "signature", "abc"},
  };
  for (const Case& c : cases) {
    // The preset text shows that both results are written even when the line is empty.
    std::string_view keyword = "unset", value = "unset";
    SplitKeyword(c.line, keyword, value);
    EXPECT_EQ(keyword, c.keyword) << c.line;
    EXPECT_EQ(value, c.value) << c.line;
  }
}

// The results point into the line itself, at offsets 2 and 7, so the line must outlive them.
TEST(SplitKeyword, GivesViewsIntoTheLine) {
  const std::string line = "  link website https://x ";
  std::string_view keyword, value;
  SplitKeyword(line, keyword, value);
  EXPECT_EQ(keyword.data(), line.data() + 2);
  EXPECT_EQ(value.data(), line.data() + 7);
}

TEST(ParseDecimal, Table) {
  struct Case {
    std::string text;
    bool ok;
    std::uint64_t value;
  };
  // Two limits apply: at most 20 digits, leading zeros included, and a value that fits 64 bits.
  // The 21-digit form of 1 fails on the first, 18446744073709551616 on the second.
  const Case cases[] = {
      {"0", true, 0},
      {"007", true, 7},
      {"18446744073709551615", true, UINT64_MAX},
      {"00000000000000000001", true, 1},
      {"18446744073709551616", false, 0},
      {"99999999999999999999", false, 0},
      {"000000000000000000001", false, 0},
      {"", false, 0},
      {"+1", false, 0},
      {"-1", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"1_000", false, 0},
      {"0x10", false, 0},
  };
  for (const Case& c : cases) {
    // A refused number must leave the caller's value alone, so 12345 has to survive.
    std::uint64_t value = 12345;
    EXPECT_EQ(patcher::ParseDecimal(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 12345u) << c.text;
  }
}

}  // namespace
}  // namespace vyr::patch
