// UTF-8 <-> UTF-16 with U+FFFD for bad input: one table of results measured from Windows'
// CP_UTF8 conversions, checked against the build's ToUtf8/ToUtf16 and the hand-written
// converter; under Windows the two are also compared on many generated inputs.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/utf.h"
#include "platform/utf_portable.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vyr::patcher {
namespace {

// The name is printed when a row fails. The text column is the result for the whole input, so a
// row also fixes how many U+FFFD a bad sequence yields and where decoding resumes after it.
struct Utf8Case {
  const char* name;
  std::string bytes;
  std::u16string text;
};

// What MultiByteToWideChar(CP_UTF8, 0, ...) gives, per invalid sequence.
const std::vector<Utf8Case>& Utf8Cases() {
  // Built on the first call and kept, so the returned reference stays valid. Literals such as
  // "\xC3" "A" are split because a hex escape takes every hex digit that follows; joined, the A
  // would become part of the escape. A string with a nul inside needs its explicit length, or it
  // would end at the nul. To count replacements, take F0 80 80 80: the lead with its first
  // continuation gives one U+FFFD and the two bytes left over give one each, three in all.
  static const std::vector<Utf8Case> cases = {
      {"empty", "", u""},
      {"ascii", "pack/base.vpak", u"pack/base.vpak"},
      {"embedded nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"cyrillic", "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0", u"\u041A\u0430\u0440\u0442\u0430"},
      {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
      {"four bytes", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"largest", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
      {"byte order mark kept", "\xEF\xBB\xBF" "a", u"\uFEFF" "a"},
      {"last before surrogates", "\xED\x9F\xBF", u"\uD7FF"},
      {"lone continuation", "\x80", u"\uFFFD"},
      {"three continuations", "\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"lead then ascii", "\xC3" "A", u"\uFFFD" "A"},
      {"cut three then ascii", "\xE2\x82" "A", u"\uFFFD" "A"},
      {"cut four then ascii", "\xF0\x9F\x98" "A", u"\uFFFD" "A"},
      {"ascii inside", "\xE2" "A" "\x82", u"\uFFFD" "A" "\uFFFD"},
      {"lead after lead", "\xC2\xC2\xA9", u"\uFFFD\u00A9"},
      {"cut by a new lead", "\xE1\x80\xC2\xA9", u"\uFFFD\u00A9"},
      {"four cut by three", "\xF0\xE2\x82\xAC", u"\uFFFD\u20AC"},
      {"four cut after overlong check", "\xF0\x80" "AB", u"\uFFFD" "AB"},
      {"four cut at third", "\xF4\x8F" "AA", u"\uFFFD" "AA"},
      {"four cut at fourth", "\xF4\x8F\xBF" "A", u"\uFFFD" "A"},
      // A sequence the end of the input cuts short takes the rest of the input with it.
      {"truncated two at end", "\xC2", u"\uFFFD"},
      {"truncated three at end", "\xE2\x82", u"\uFFFD"},
      {"truncated four at end", "\xF0\x9F\x98", u"\uFFFD"},
      {"truncated swallows ascii", "x\xE2" "A", u"x\uFFFD"},
      {"truncated swallows two", "\xF0" "AB", u"\uFFFD"},
      {"truncated swallows lead", "\xF0\xE2\x82", u"\uFFFD"},
      {"truncated overlong at end", "\xE0\x80", u"\uFFFD"},
      {"truncated surrogate at end", "\xED\xA0", u"\uFFFD"},
      {"truncated too large at end", "\xF4\x90", u"\uFFFD"},
      // Overlong forms: an invalid lead alone, or the lead with its first continuation.
      {"overlong nul", "\xC0\x80", u"\uFFFD\uFFFD"},
      {"overlong C1", "\xC1\xBF", u"\uFFFD\uFFFD"},
      {"overlong three", "\xE0\x80\x80", u"\uFFFD\uFFFD"},
      {"overlong three high", "\xE0\x9F\xBF", u"\uFFFD\uFFFD"},
      {"overlong four", "\xF0\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"overlong four high", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD"},
      // Surrogates encoded in UTF-8 (also as CESU-8 pairs).
      {"encoded high surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD"},
      {"encoded low surrogate", "\xED\xBF\xBF", u"\uFFFD\uFFFD"},
      {"encoded pair", "\xED\xA0\xBD\xED\xB8\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      // Beyond U+10FFFF and bytes that never start a sequence.
      {"above largest", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"F5 lead", "\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"five-byte form", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"FE FF", "\xFE\xFF", u"\uFFFD\uFFFD"},
  };
  return cases;
}

// The other direction needs its own table because replacement cannot be undone: a lone D800
// becomes EF BF BD, which decodes to U+FFFD and not to D800.
struct Utf16Case {
  const char* name;
  std::u16string text;
  std::string bytes;
};

// What WideCharToMultiByte(CP_UTF8, 0, ...) gives.
const std::vector<Utf16Case>& Utf16Cases() {
  // An unpaired surrogate costs one replacement and uses up one unit. In D800 D800 DC00 the first
  // unit is replaced, while the second still pairs with DC00 to give U+10000, bytes F0 90 80 80.
  // The split before "A" again ends the hex escape.
  static const std::vector<Utf16Case> cases = {
      {"empty", u"", ""},
      {"embedded nul", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {"cyrillic", u"\u041A\u0430\u0440\u0442\u0430", "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0"},
      {"pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {"noncharacters kept", u"\xFFFE\xFFFF", "\xEF\xBF\xBE\xEF\xBF\xBF"},
      {"lone high", u"\xD800", "\xEF\xBF\xBD"},
      {"lone low", u"\xDC00", "\xEF\xBF\xBD"},
      {"reversed pair", u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"high then ascii", u"\xD800" "A", "\xEF\xBF\xBD" "A"},
      {"high before a pair", u"\xD800\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
      {"high at end", u"a\xDBFF", "a\xEF\xBF\xBD"},
  };
  return cases;
}

// Comparing hex text instead of the raw strings makes nuls, surrogates and U+FFFD readable in a
// failure message. Each unit has the same width, so equal hex means equal strings.
std::string Hex16(const std::u16string& text) {
  std::string out;
  // Four digits, a space and the terminating nul take six of the eight bytes.
  char buffer[8];
  for (char16_t unit : text) {
    std::snprintf(buffer, sizeof buffer, "%04X ", static_cast<unsigned>(unit));
    out += buffer;
  }
  return out;
}

std::string Hex8(const std::string& bytes) {
  std::string out;
  char buffer[8];
  for (char byte : bytes) {
    // The step through uint8_t matters where char is signed: 0x80 would otherwise widen to
    // FFFFFF80, which no longer fits the buffer and would be cut off.
    std::snprintf(buffer, sizeof buffer, "%02X ", static_cast<unsigned>(static_cast<std::uint8_t>(byte)));
    out += buffer;
  }
  return out;
}

TEST(Utf8ToUtf16, MatchesTheSystemTable) {
  for (const Utf8Case& c : Utf8Cases()) {
    // EXPECT and not ASSERT, so one run reports each row that differs, for both converters.
    EXPECT_EQ(Hex16(ToUtf16(c.bytes)), Hex16(c.text)) << c.name;
    EXPECT_EQ(Hex16(Utf8ToUtf16Portable(c.bytes)), Hex16(c.text)) << c.name;
  }
}

TEST(Utf16ToUtf8, MatchesTheSystemTable) {
  for (const Utf16Case& c : Utf16Cases()) {
    // ToUtf8 and the portable converter are held to the same row separately, so a failure shows
    // which of the two departs from the table.
    EXPECT_EQ(Hex8(ToUtf8(c.text)), Hex8(c.bytes)) << c.name;
    EXPECT_EQ(Hex8(Utf16ToUtf8Portable(c.text)), Hex8(c.bytes)) << c.name;
  }
}

// Puts all scalar values except U+0000 into one string, 63487 single units and 1048576 pairs, and
// converts it there and back. The nul is covered by the tables.
TEST(Utf8ToUtf16, EveryScalarValueRoundTrips) {
  std::u16string text;
  for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
    // A surrogate is not a scalar value. Alone it would turn into U+FFFD and the round trip could
    // not return the same text.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (cp < 0x10000) {
      text += static_cast<char16_t>(cp);
    } else {
      // The offset above 0x10000 has 20 bits: the upper ten go into the high surrogate, the lower
      // ten into the low one. For U+1F600 the offset is 0xF600, which gives 0x3D and 0x200, so
      // D83D DE00.
      text += static_cast<char16_t>(0xD800 | ((cp - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 | ((cp - 0x10000) & 0x3FF));
    }
  }
  const std::string bytes = ToUtf8(text);
  EXPECT_EQ(bytes, Utf16ToUtf8Portable(text));
  // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would try to print both strings
  // of about two million units.
  EXPECT_TRUE(ToUtf16(bytes) == text);
  EXPECT_TRUE(Utf8ToUtf16Portable(bytes) == text);
}

#ifdef _WIN32
std::u16string SystemToUtf16(const std::string& bytes) {
  // MultiByteToWideChar reports a length of zero as an error, so empty input is answered here.
  if (bytes.empty()) return std::u16string();
  // With no output buffer the call only returns the number of units needed. Flags of 0 ask for
  // replacement of bad sequences instead of failure. Because the length is passed, nuls inside are
  // converted like other bytes and no terminator is counted.
  int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  // The cast relies on wchar_t having 16 bits under Windows. The arguments must match the first
  // call, since n was measured for exactly these bytes.
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()),
                      reinterpret_cast<wchar_t*>(out.data()), n);
  return out;
}

std::string SystemToUtf8(const std::u16string& text) {
  if (text.empty()) return std::string();
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  // The same measure-then-convert pair of calls. The last two arguments have to be null for
  // CP_UTF8; a default character or a flag pointer makes the call fail.
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(text.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

// Bytes around every boundary of the UTF-8 rules.
const std::vector<std::uint8_t>& EdgeBytes() {
  // The continuation values are split at 8F/90 and 9F/A0 because some leads narrow their second
  // byte: E0 needs A0 to BF, ED 80 to 9F, F0 90 to BF and F4 80 to 8F.
  static const std::vector<std::uint8_t> bytes = {
      0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
      0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF8, 0xFE, 0xFF};
  return bytes;
}

// Inputs of one and two bytes are tried exhaustively, 65792 of them. Longer ones use the 27 edge
// bytes, which keeps the four-byte combinations at 531441.
TEST(Utf8ToUtf16, HandWrittenAgreesWithTheSystemOnGeneratedInput) {
  int mismatches = 0;
  auto check = [&](const std::string& bytes) {
    // Once 21 mismatches are logged the remaining inputs are skipped, so one broken rule does not
    // flood the log.
    if (mismatches > 20) return;
    std::u16string expected = SystemToUtf16(bytes);
    std::u16string actual = Utf8ToUtf16Portable(bytes);
    if (expected != actual) {
      ++mismatches;
      ADD_FAILURE() << "input " << Hex8(bytes) << ": system " << Hex16(expected) << ", ours "
                    << Hex16(actual);
    }
  };
  for (int a = 0; a < 256; ++a) {
    check(std::string(1, static_cast<char>(a)));
    // Braces select the initializer-list constructor, so a zero byte is stored as data.
    for (int b = 0; b < 256; ++b) check(std::string{static_cast<char>(a), static_cast<char>(b)});
  }
  const auto& edges = EdgeBytes();
  for (std::uint8_t a : edges)
    for (std::uint8_t b : edges)
      for (std::uint8_t c : edges)
        for (std::uint8_t d : edges) {
          check(std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
          check(std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                            static_cast<char>(d)});
        }
  // A fixed seed makes the generated inputs the same on each run, so a reported mismatch can be
  // reproduced.
  std::mt19937 random(20240501);
  for (int i = 0; i < 20000; ++i) {
    // Lengths run from 1 to 12, long enough for several broken sequences in a row and for decoding
    // to pick up again between them.
    std::string bytes(1 + random() % 12, '\0');
    for (char& byte : bytes) byte = static_cast<char>(edges[random() % edges.size()]);
    check(bytes);
  }
}

TEST(Utf16ToUtf8, HandWrittenAgreesWithTheSystemOnGeneratedInput) {
  // Neighbours on both sides of each change in treatment: 7F/80 and 7FF/800 change the encoded
  // length, D7FF/D800 and DFFF/E000 enclose the surrogates, and DBFF/DC00 separates high from low.
  static const char16_t kUnits[] = {0x0000, 0x0041, 0x007F, 0x0080, 0x07FF, 0x0800,
                                    0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000,
                                    0xFFFD, 0xFFFF};
  int mismatches = 0;
  auto check = [&](const std::u16string& text) {
    if (mismatches > 20) return;
    std::string expected = SystemToUtf8(text);
    std::string actual = Utf16ToUtf8Portable(text);
    if (expected != actual) {
      ++mismatches;
      ADD_FAILURE() << "input " << Hex16(text) << ": system " << Hex8(expected) << ", ours "
                    << Hex8(actual);
    }
  };
  for (char16_t a : kUnits)
    for (char16_t b : kUnits)
      for (char16_t c : kUnits) check(std::u16string{a, b, c});
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    std::u16string text(1 + random() % 10, u'\0');
    for (char16_t& unit : text) unit = kUnits[random() % (sizeof kUnits / sizeof kUnits[0])];
    check(text);
  }
}
#endif

}  // namespace
}  // namespace vyr::patcher
