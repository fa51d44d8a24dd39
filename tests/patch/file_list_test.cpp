// The compact file list and the case-blind text helpers under it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/file_list.h"
#include "patch/hex.h"
#include "patch/no_case.h"
#include "platform/ascii.h"

namespace vyr::patch {
namespace {

std::array<std::uint8_t, 32> Digest(std::uint8_t first) {
  std::array<std::uint8_t, 32> d{};
  d[0] = first;
  d[31] = static_cast<std::uint8_t>(~first);
  return d;
}

// Texts whose lowered forms are equal, differ, or order a given way; lengths around the
// eight-byte steps, and bytes above 0x7F, which lowering must leave alone (0xC3 | 0x20 is
// 0xE3: the two must stay different).
TEST(NoCase, AgreesWithTheLoweredCopies) {
  const std::vector<std::string> texts = {
      "", "a", "A", "b", "ab", "aB", "Ab", "abc", "ABD", "abcdefg", "ABCDEFG", "abcdefgh", "ABCDEFGH", "abcdefgi",
      "abcdefghi", "ABCDEFGHI", "abcdefghj", "pack/Maps.vpak", "PACK/maps.VPAK", "pack/maps.vpal",
      "small/d000/f00001.dat", "small/D000/F00001.DAT", "small/d000/f00002.dat", "caf\xC3\xA9", "caf\xE3\xA9",
      "CAF\xC3\xA9", "x@[`{", "X@[`{", "x@{`[", "\x80\x81\x82\x83\x84\x85\x86\x87\x88", "Z", "z", "[", "_", "@"};
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      const std::string la = patcher::ToLowerAscii(a);
      const std::string lb = patcher::ToLowerAscii(b);
      EXPECT_EQ(EqualNoCase(a, b), la == lb) << a << " | " << b;
      EXPECT_EQ(LessNoCase(a, b), la < lb) << a << " | " << b;
      if (la == lb) {
        EXPECT_EQ(HashNoCase(a), HashNoCase(b)) << a << " | " << b;
      }
    }
  }
  // Texts that differ in one byte hash apart (not a promise, but a broken hash shows here).
  EXPECT_NE(HashNoCase("small/d000/f00001.dat"), HashNoCase("small/d000/f00002.dat"));
  EXPECT_NE(HashNoCase("abc"), HashNoCase("abd"));
}

// Every length from 0 to 17 (short loads, one word, a word and an overlapping tail), with
// one byte changed at each position to each of a table of bytes: the case pairs, the
// neighbours of A-Z and a-z, and bytes of 0x80 and up whose low seven bits are letters.
TEST(NoCase, AgreesWithTheLoweredCopiesAtEveryLengthAndPosition) {
  const unsigned char kBytes[] = {'a', 'A', 'z', 'Z', 'm', 'M', '@', '[', '`', '{', '0', '/', '.',
                                  0x80, 0xC1, 0xE1, 0xDA, 0xFA, 0xC3, 0xE3, 0xFF, 0x7F, 0x00};
  for (std::size_t n = 0; n <= 17; ++n) {
    std::string base;
    for (std::size_t i = 0; i < n; ++i) base += static_cast<char>("aBcDeFgHiJkLmNoPqR"[i]);
    for (std::size_t at = 0; at < n; ++at) {
      for (unsigned char x : kBytes) {
        for (unsigned char y : kBytes) {
          std::string a = base, b = base;
          a[at] = static_cast<char>(x);
          b[at] = static_cast<char>(y);
          // Case changed elsewhere too, so that only the changed byte decides.
          for (std::size_t i = 0; i < n; ++i) {
            if (i != at && (i + at) % 3 == 0) b[i] = static_cast<char>(b[i] ^ 0x20);
          }
          const std::string la = patcher::ToLowerAscii(a);
          const std::string lb = patcher::ToLowerAscii(b);
          SCOPED_TRACE("length " + std::to_string(n) + ", at " + std::to_string(at) + ", bytes " + std::to_string(x) +
                       " and " + std::to_string(y));
          ASSERT_EQ(EqualNoCase(a, b), la == lb);
          ASSERT_EQ(LessNoCase(a, b), la < lb);
          if (la == lb) {
            ASSERT_EQ(HashNoCase(a), HashNoCase(b));
          }
        }
      }
    }
    // Texts of neighbouring lengths, one a prefix of the other.
    if (n > 0) {
      const std::string shorter = base.substr(0, n - 1);
      EXPECT_FALSE(EqualNoCase(base, shorter));
      EXPECT_TRUE(LessNoCase(shorter, base));
      EXPECT_FALSE(LessNoCase(base, shorter));
    }
  }
}

TEST(FileList, FindsByPathWhateverTheCaseAndRefusesCaseTwins) {
  FileList list;
  EXPECT_EQ(list.Find("a"), FileList::npos) << "empty list";
  ASSERT_TRUE(list.Add("VyrClient.exe", 10, Digest(1)));
  ASSERT_TRUE(list.Add("pack/Maps.vpak", 20, Digest(2)));
  ASSERT_TRUE(list.Add("pack/maps.vpak.old", 30, Digest(3)));
  EXPECT_FALSE(list.Add("PACK/maps.VPAK", 40, Digest(4))) << "same path but for case";
  EXPECT_FALSE(list.Add(std::string(256, 'x'), 1, Digest(5))) << "longer than a record holds";
  EXPECT_TRUE(list.Add(std::string(255, 'x'), 1, Digest(5)));
  ASSERT_EQ(list.size(), 4u);

  EXPECT_EQ(list.Find("vyrclient.EXE"), 0u);
  EXPECT_EQ(list.Find("pack/maps.vpak"), 1u);
  EXPECT_EQ(list.Find("pack/maps.vpak.OLD"), 2u);
  EXPECT_EQ(list.Find("pack/maps.vpa"), FileList::npos);
  EXPECT_EQ(list.Find("pack/maps.vpakk"), FileList::npos);

  const FileView maps = list[1];
  EXPECT_EQ(maps.path, "pack/Maps.vpak") << "the spelling as added";
  EXPECT_EQ(maps.size, 20u);
  EXPECT_EQ(maps.sha256, Digest(2));
  EXPECT_EQ(maps.ToEntry().path, "pack/Maps.vpak");
  std::vector<std::string> order;
  for (const FileView file : list) order.emplace_back(file.path);
  EXPECT_EQ(order, (std::vector<std::string>{"VyrClient.exe", "pack/Maps.vpak", "pack/maps.vpak.old", std::string(255, 'x')}));

  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.Find("vyrclient.exe"), FileList::npos);
}

// Far more files than one block of records or of path bytes holds: every earlier view
// stays valid as the list grows, and a copy is a list of its own.
TEST(FileList, ViewsStayValidAsTheListGrows) {
  FileList list;
  std::vector<std::string_view> views;
  const auto pathOf = [](int i) { return "folder" + std::to_string(i % 7) + "/" + std::string(static_cast<std::size_t>(i % 150), 'n') + std::to_string(i); };
  for (int i = 0; i < 20000; ++i) {
    ASSERT_TRUE(list.Add(pathOf(i), static_cast<std::uint64_t>(i), Digest(static_cast<std::uint8_t>(i))));
    views.push_back(list.Path(static_cast<std::size_t>(i)));
  }
  for (int i = 0; i < 20000; i += 7) {
    const std::size_t at = static_cast<std::size_t>(i);
    EXPECT_EQ(views[at], pathOf(i));
    EXPECT_EQ(list.Find(patcher::ToLowerAscii(pathOf(i))), at);
    EXPECT_EQ(list[at].size, at);
    EXPECT_EQ(list[at].sha256, Digest(static_cast<std::uint8_t>(i)));
  }
  // Case twins are still refused once the index has grown many times over.
  for (int i : {0, 4095, 4096, 19999}) {
    std::string upper = pathOf(i);
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    EXPECT_FALSE(list.Add(upper, 1, Digest(0))) << upper;
    EXPECT_EQ(list.Find(upper), static_cast<std::size_t>(i));
  }
  EXPECT_EQ(list.size(), 20000u);
  FileList copy = list;
  list.clear();
  ASSERT_EQ(copy.size(), 20000u);
  EXPECT_EQ(copy.Path(19999), pathOf(19999));
  EXPECT_EQ(copy.Find(pathOf(12345)), 12345u);
}

}  // namespace
}  // namespace vyr::patch
