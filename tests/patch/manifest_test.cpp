#include "patch/manifest.h"
#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace vyr::patch {
namespace {

const std::string kHashA(64, 'a');
// Mixes upper and lower case to show that both are accepted. ToHex writes lower case only, so a
// comparison with its output has to lower this text first.
const std::string kHashB = "0123456789abcdefABCDEF0123456789abcdef0123456789ABCDEF0123456789";

// A valid manifest around the given lines: header, version, and the game's file line.
std::string Valid(const std::string& extra = "") {
  // All three lines are needed for success: the header must come first, the version must not be 0,
  // and the default game name, VyrClient.exe, must be among the files. Adding a line here would
  // shift every line number expected below.
  return "vyr-patch 1\nversion 7\nfile " + kHashA + " 10 VyrClient.exe\n" + extra;
}

struct ParseCase {
  // Also becomes the test's name in googletest, so it must be unique in the table and made of
  // letters and digits only.
  const char* name;
  std::string text;
  const char* error;  // nullptr: the text is valid
};

class ParseManifestTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseManifestTable, GivesTheExactMessage) {
  const ParseCase& c = GetParam();
  Manifest manifest;
  // A marker rather than an empty string, so that a parser which merely clears the error on
  // success is noticed too.
  std::string error = "untouched";
  bool ok = ParseManifest(c.text, manifest, error);
  if (c.error == nullptr) {
    EXPECT_TRUE(ok) << error;
    EXPECT_EQ(error, "untouched") << "error is written only on failure";
  } else {
    EXPECT_FALSE(ok);
    // Compares the whole message, line number included, so rewording one in the parser means
    // changing the table as well.
    EXPECT_EQ(error, c.error);
  }
}

const std::string kMax = "18446744073709551615";
// One more than kMax, which is 2^64 - 1, the largest value 64 bits hold. The pair tells two
// refusals apart: a header with kMax is a readable number other than 1, "made for another patcher
// version", while kOver does not fit and gives "not a patch manifest".
const std::string kOver = "18446744073709551616";

INSTANTIATE_TEST_SUITE_P(
    Rules, ParseManifestTable,
    testing::Values(
        ParseCase{"EmptyText", "", "empty manifest"},
        ParseCase{"OnlyCommentsAndBlanks", "# hello\n\n  \t\r\n#vyr-patch 1\n", "empty manifest"},
        ParseCase{"Minimal", Valid(), nullptr},
        ParseCase{"CrLfLineEnds", "vyr-patch 1\r\nversion 7\r\nfile " + kHashA + " 10 VyrClient.exe\r\n", nullptr},
        ParseCase{"NoFinalLineFeed", "vyr-patch 1\nversion 7\nfile " + kHashA + " 10 VyrClient.exe", nullptr},
        ParseCase{"HeaderLeadingZero", "vyr-patch 01\nversion 7\nfile " + kHashA + " 10 VyrClient.exe\n", nullptr},
        ParseCase{"HeaderTwo", "vyr-patch 2\n", "made for another patcher version (line 1)"},
        ParseCase{"HeaderHugeNumber", "vyr-patch " + kMax + "\n", "made for another patcher version (line 1)"},
        ParseCase{"HeaderOverflow", "vyr-patch " + kOver + "\n", "not a patch manifest (line 1)"},
        ParseCase{"HeaderTwentyOneDigits", "vyr-patch 000000000000000000001\n", "not a patch manifest (line 1)"},
        ParseCase{"HeaderWithoutNumber", "vyr-patch\n", "not a patch manifest (line 1)"},
        ParseCase{"HeaderNotDigits", "vyr-patch 1a\n", "not a patch manifest (line 1)"},
        ParseCase{"HeaderSigned", "vyr-patch +1\n", "not a patch manifest (line 1)"},
        ParseCase{"HeaderCapital", "Vyr-patch 1\n", "not a patch manifest (line 1)"},
        ParseCase{"ByteOrderMark", "\xEF\xBB\xBFvyr-patch 1\nversion 7\n", "not a patch manifest (line 1)"},
        ParseCase{"OtherKeywordFirst", "version 7\nvyr-patch 1\n", "not a patch manifest (line 1)"},
        ParseCase{"LineNumbersCountCommentsAndBlanks", "# c\n\n\r\nvyr-patch 1\nversion x\n", "bad version (line 5)"},
        ParseCase{"HeaderAfterCommentsLineNumber", "# c\n\nvyr-patch 3\n", "made for another patcher version (line 3)"},
        ParseCase{"VersionMax", "vyr-patch 1\nversion " + kMax + "\nfile " + kHashA + " 1 VyrClient.exe\n", nullptr},
        ParseCase{"VersionOverflow", "vyr-patch 1\nversion " + kOver + "\n", "bad version (line 2)"},
        ParseCase{"VersionEmpty", "vyr-patch 1\nversion\n", "bad version (line 2)"},
        ParseCase{"VersionNegative", "vyr-patch 1\nversion -1\n", "bad version (line 2)"},
        ParseCase{"VersionZero", "vyr-patch 1\nversion 0\nfile " + kHashA + " 1 VyrClient.exe\n", "manifest without version or files"},
        ParseCase{"VersionCapitalIgnored", "vyr-patch 1\nVersion 7\nfile " + kHashA + " 1 VyrClient.exe\n", "manifest without version or files"},
        ParseCase{"VersionTabIgnored", "vyr-patch 1\nversion\t7\nfile " + kHashA + " 1 VyrClient.exe\n", "manifest without version or files"},
        ParseCase{"NoFiles", "vyr-patch 1\nversion 7\n", "manifest without version or files"},
        ParseCase{"GameNotListed", "vyr-patch 1\nversion 7\nfile " + kHashA + " 1 Other.exe\n", "manifest does not list the game"},
        ParseCase{"GameInFolderNotTopLevel", "vyr-patch 1\nversion 7\nfile " + kHashA + " 1 bin/VyrClient.exe\n", "manifest does not list the game"},
        ParseCase{"GameCaseDiffers", Valid("game vyrclient.EXE\n"), nullptr},
        ParseCase{"GameWithFolder", Valid("game bin/Game.exe\n"), "bad program name (line 4)"},
        ParseCase{"GameDeviceName", Valid("game con.exe\n"), "bad program name (line 4)"},
        ParseCase{"GameEmpty", Valid("game\n"), "bad program name (line 4)"},
        ParseCase{"PatcherWithFolder", Valid("patcher a/VyrPatcher.exe\n"), "bad program name (line 4)"},
        ParseCase{"PatcherSpace", Valid("patcher Vyr Patcher.exe\n"), "bad program name (line 4)"},
        ParseCase{"CreatedControlByte", Valid("created 2024\x01-05\n"), "bad date (line 4)"},
        ParseCase{"CreatedEmpty", Valid("created\n"), nullptr},
        ParseCase{"CreatedUtf8", Valid("created 1. Mai 2024 \xC3\xA4\n"), nullptr},
        ParseCase{"LinkBadIsIgnored", Valid("link website ftp://x\nlink other https://x\nlink website\nlink\n"), nullptr},
        ParseCase{"NewsControlByte", Valid("news a|b|c\x1f\n"), "bad news line (line 4)"},
        ParseCase{"NewsTabInsideIsControl", Valid("news a|b\t|c\n"), "bad news line (line 4)"},
        ParseCase{"NewsOneBar", Valid("news a|b\n"), "news needs date|title|text (line 4)"},
        ParseCase{"NewsNoBar", Valid("news\n"), "news needs date|title|text (line 4)"},
        ParseCase{"NewsEmptyParts", Valid("news ||\n"), nullptr},
        ParseCase{"NinthNewsStillChecked",
                  Valid("news 1|a|b\nnews 2|a|b\nnews 3|a|b\nnews 4|a|b\nnews 5|a|b\nnews 6|a|b\nnews 7|a|b\nnews 8|a|b\nnews 9|a\n"),
                  "news needs date|title|text (line 12)"},
        ParseCase{"NinthNewsControlByte",
                  Valid("news 1|a|b\nnews 2|a|b\nnews 3|a|b\nnews 4|a|b\nnews 5|a|b\nnews 6|a|b\nnews 7|a|b\nnews 8|a|b\nnews 9|a|\x7f\x02\n"),
                  "bad news line (line 12)"},
        ParseCase{"FileHashShort", Valid("file " + kHashA.substr(1) + " 1 a.bin\n"), "bad file hash (line 4)"},
        ParseCase{"FileHashLong", Valid("file " + kHashA + "a 1 a.bin\n"), "bad file hash (line 4)"},
        ParseCase{"FileHashNotHex", Valid("file " + kHashA.substr(1) + "g 1 a.bin\n"), "bad file hash (line 4)"},
        ParseCase{"FileHashMixedCase", Valid("file " + kHashB + " 1 a.bin\n"), nullptr},
        ParseCase{"FileNothing", Valid("file\n"), "bad file hash (line 4)"},
        ParseCase{"FileSizeMissing", Valid("file " + kHashA + "\n"), "bad file size (line 4)"},
        ParseCase{"FileSizeNotDigits", Valid("file " + kHashA + " 1k a.bin\n"), "bad file size (line 4)"},
        ParseCase{"FileSizeOverflow", Valid("file " + kHashA + " " + kOver + " a.bin\n"), "bad file size (line 4)"},
        ParseCase{"FileSizeEightGiB", Valid("file " + kHashA + " 8589934592 a.bin\n"), nullptr},
        ParseCase{"FileSizeEightGiBPlusOne", Valid("file " + kHashA + " 8589934593 a.bin\n"), "bad file size (line 4)"},
        ParseCase{"FileSizeZero", Valid("file " + kHashA + " 0 a.bin\n"), nullptr},
        ParseCase{"FilePathMissing", Valid("file " + kHashA + " 1\n"), "file path not allowed (line 4)"},
        ParseCase{"FilePathWithSpace", Valid("file " + kHashA + " 1 a b.bin\n"), "file path not allowed (line 4)"},
        ParseCase{"FilePathTrimmed", Valid("file " + kHashA + " 1 a.bin \t\r\n"), nullptr},
        ParseCase{"FileInData", Valid("file " + kHashA + " 1 DaTa/x.bin\n"), "file path not allowed (line 4)"},
        ParseCase{"FileDataLater", Valid("file " + kHashA + " 1 maps/data/x.bin\n"), nullptr},
        ParseCase{"FileTwiceByCase", Valid("file " + kHashA + " 1 Pack/A.vpak\nfile " + kHashA + " 1 pack/a.VPAK\n"),
                  "file listed twice (line 5)"},
        ParseCase{"FileThenFolderOfThatName",
                  Valid("file " + kHashA + " 1 pack\nfile " + kHashA + " 1 pack/base.vpak\n"),
                  "file path is also a folder (line 5)"},
        ParseCase{"FolderThenFileOfThatNameByCase",
                  Valid("file " + kHashA + " 1 maps/deep/x.bin\nfile " + kHashA + " 1 Maps/Deep\n"),
                  "file path is also a folder (line 5)"},
        ParseCase{"FileNamedLikeAFolderPrefix",
                  Valid("file " + kHashA + " 1 pack/base\nfile " + kHashA + " 1 pack/base.vpak\n"), nullptr},
        ParseCase{"GameFileTwice", Valid("file " + kHashA + " 1 vyrclient.exe\n"), "file listed twice (line 4)"},
        ParseCase{"UnknownKeywordsIgnored", Valid("signature abc\nvyr-patch 2\nfoo bar\nFILE x\n"), nullptr},
        ParseCase{"TrailingCommentIsNotAComment", Valid("version 8 # eight\n"), "bad version (line 4)"},
        ParseCase{"IndentedComment", Valid("   # version x\n"), nullptr},
        ParseCase{"FirstFailureWins", Valid("version x\ncreated \x01\n"), "bad version (line 4)"},
        ParseCase{"Expires", Valid("expires 2027-01-31T00:00:00Z\n"), nullptr},
        ParseCase{"ExpiresWithOffset", Valid("expires 2027-01-31T00:00:00+01:00\n"), "bad expiry time (line 4)"},
        ParseCase{"ExpiresDateOnly", Valid("expires 2027-01-31\n"), "bad expiry time (line 4)"},
        ParseCase{"ExpiresEmpty", Valid("expires\n"), "bad expiry time (line 4)"},
        ParseCase{"PublishedDateOnly", Valid("published 2027-01-31\n"), "bad publishing time (line 4)"},
        ParseCase{"Statement", Valid("statement " + kHashB + "\n"), nullptr},
        ParseCase{"StatementShort", Valid("statement " + kHashA.substr(2) + "\n"), "bad statement digest (line 4)"},
        ParseCase{"Mirrors", Valid("mirror https://cdn.example/patch/\nmirror http://127.0.0.1:8080/p/\n"), nullptr},
        ParseCase{"MirrorPlainHttpElsewhere", Valid("mirror http://cdn.example/patch/\n"),
                  "mirror address not allowed (line 4)"},
        ParseCase{"MirrorWithoutFinalSlash", Valid("mirror https://cdn.example/patch\n"),
                  "mirror address not allowed (line 4)"},
        ParseCase{"SeventeenMirrors",
                  Valid([] {
                    std::string lines;
                    for (int i = 0; i < 17; ++i) lines += "mirror https://m" + std::to_string(i) + ".example/\n";
                    return lines;
                  }()),
                  "too many mirrors (line 20)"}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(ParseManifest, FillsEveryFieldFromTheExample) {
  // Some details are deliberate: the comment has no space after '#', one link has its scheme in
  // capitals and must be kept as spelled, and the last news line has stray spaces around its
  // parts.
  const std::string text =
      "#patch 42\n"
      "vyr-patch 1\n"
      "version 42\n"
      "created 2024-05-01\n"
      "game VyrClient.exe\n"
      "patcher VyrPatcher.exe\n"
      "link website https://vyr.example/\n"
      "link discord HTTP://chat.example/x\n"
      "news 2024-05-01|Patch 42|New maps and fixes.\n"
      "news 2024-04-15 |  | \n"  // nothing to read: left out
      "news  2024-04-01  | Old |  body | with | bars  \n"
      "file " + kHashB + " 1048576 VyrClient.exe\n"
      "file " + kHashA + " 3145728 pack/maps.vpak\n";
  Manifest m;
  std::string error;
  ASSERT_TRUE(ParseManifest(text, m, error)) << error;
  EXPECT_EQ(m.version, 42u);
  EXPECT_EQ(m.created, "2024-05-01");
  EXPECT_EQ(m.game, "VyrClient.exe");
  EXPECT_EQ(m.patcher, "VyrPatcher.exe");
  EXPECT_EQ(m.website, "https://vyr.example/");
  EXPECT_EQ(m.discord, "HTTP://chat.example/x");
  // Three news lines give two items, because the one with a blank title and text is dropped.
  // news[1] is therefore the third line.
  ASSERT_EQ(m.news.size(), 2u);
  EXPECT_EQ(m.news[0].date, "2024-05-01");
  EXPECT_EQ(m.news[0].title, "Patch 42");
  EXPECT_EQ(m.news[0].text, "New maps and fixes.");
  EXPECT_EQ(m.news[1].date, "2024-04-01");
  EXPECT_EQ(m.news[1].title, "Old");
  // Only the first two bars separate parts. Later ones belong to the text, whose outer spaces are
  // trimmed while the inner ones stay.
  EXPECT_EQ(m.news[1].text, "body | with | bars");
  ASSERT_EQ(m.files.size(), 2u);
  EXPECT_EQ(m.files[0].path, "VyrClient.exe");
  EXPECT_EQ(m.files[0].size, 1048576u);
  EXPECT_EQ(m.files[0].sha256[0], 0x01);
  // Byte 5 comes from digits 10 and 11 of kHashB, "ab". With the first byte and the last one,
  // "89", this shows that the digits are paired high half first over the full length.
  EXPECT_EQ(m.files[0].sha256[5], 0xAB);
  EXPECT_EQ(m.files[0].sha256[31], 0x89);
  EXPECT_EQ(m.files[1].path, "pack/maps.vpak");
  EXPECT_EQ(m.files[1].size, 3145728u);
}

TEST(ParseManifest, DefaultsAndLastOccurrenceWins) {
  Manifest m;
  std::string error;
  // Valid already holds "version 7", so the extra "version 9" is a second occurrence and must
  // replace it, as the second "created" does.
  ASSERT_TRUE(ParseManifest(Valid("version 9\ncreated a\ncreated b\n"), m, error)) << error;
  EXPECT_EQ(m.version, 9u);
  EXPECT_EQ(m.created, "b");
  // No "game" or "patcher" line was given, so these two names are the defaults, whereas the links
  // below default to empty.
  EXPECT_EQ(m.game, "VyrClient.exe");
  EXPECT_EQ(m.patcher, "VyrPatcher.exe");
  EXPECT_TRUE(m.website.empty());
  EXPECT_TRUE(m.discord.empty());
}

TEST(ParseManifest, ResetsTheRecordBeforeParsing) {
  Manifest m;
  // Fills a single value, a string and both kinds of list, since a list that is only appended to
  // would keep old entries even when the single values are overwritten.
  m.version = 99;
  m.website = "https://old.example/";
  m.news.push_back({"d", "t", "x"});
  m.files.Add("old.bin", 1, {});
  std::string error;
  ASSERT_TRUE(ParseManifest(Valid(), m, error)) << error;
  EXPECT_EQ(m.version, 7u);
  EXPECT_TRUE(m.website.empty());
  EXPECT_TRUE(m.news.empty());
  // With old.bin left in place there would be two files, and files[0] would be the stale one.
  ASSERT_EQ(m.files.size(), 1u);
  EXPECT_EQ(m.files[0].path, "VyrClient.exe");
}

TEST(ParseManifest, KeepsEightNewsItemsInOrder) {
  std::string extra;
  // The date carries the item's number, so the checks below can tell which items were kept and in
  // what order.
  for (int i = 1; i <= 10; ++i) extra += "news " + std::to_string(i) + "|t|x\n";
  Manifest m;
  std::string error;
  ASSERT_TRUE(ParseManifest(Valid(extra), m, error)) << error;
  // The first eight stay, not the latest eight, and the two beyond the limit do not fail the
  // manifest as long as they are well formed.
  ASSERT_EQ(m.news.size(), 8u);
  EXPECT_EQ(m.news.front().date, "1");
  EXPECT_EQ(m.news.back().date, "8");
}

TEST(ParseManifest, InvalidLinksChangeNothing) {
  Manifest m;
  std::string error;
  // Three kinds of link are passed over without failing the parse: a scheme that is not accepted,
  // an address with a quote in it, and an unknown link name. The bad website line comes after a
  // good one to show that it neither replaces nor clears the earlier value.
  ASSERT_TRUE(ParseManifest(Valid("link website https://good.example/\n"
                                  "link website javascript:alert(1)\n"
                                  "link discord https://a.example/\"x\n"
                                  "link forum https://forum.example/\n"),
                            m, error))
      << error;
  EXPECT_EQ(m.website, "https://good.example/");
  EXPECT_TRUE(m.discord.empty());
}

TEST(ParseManifest, ReadsTheTrustLines) {
  Manifest m;
  std::string error;
  ASSERT_TRUE(ParseManifest(Valid("expires 2027-01-31T00:00:01Z\npublished 1970-01-01T00:00:09Z\nstatement " + kHashB +
                                  "\nmirror https://b.example/\nmirror https://a.example/\n"),
                            m, error))
      << error;
  EXPECT_TRUE(m.hasExpiry);
  // Seconds since 1970-01-01 UTC: 2027-01-31 is day 20849, and 20849 * 86400 + 1 = 1801353601. The
  // odd second shows that the time of day is counted and not just the date.
  EXPECT_EQ(m.expires, 1801353601);
  EXPECT_TRUE(m.hasPublished);
  EXPECT_EQ(m.published, 9);
  ASSERT_TRUE(m.hasStatement);
  EXPECT_EQ(ToHex(m.statement.data(), m.statement.size()), patcher::ToLowerAscii(kHashB));
  // Mirrors keep the order of their lines; b before a would come out reversed if they were sorted.
  EXPECT_EQ(m.mirrors, (std::vector<std::string>{"https://b.example/", "https://a.example/"}));

  // Parses into the same record again, so the flags and mirrors set above must be cleared by the
  // call itself.
  ASSERT_TRUE(ParseManifest(Valid(), m, error));
  EXPECT_FALSE(m.hasExpiry);
  EXPECT_FALSE(m.hasPublished);
  EXPECT_FALSE(m.hasStatement);
  EXPECT_TRUE(m.mirrors.empty());
}

// The signature is judged with the key the statement certifies before the parser's
// verdict counts, so the statement is found behind a refused line too.
TEST(ParseManifest, FindsTheStatementBehindARefusedLine) {
  Manifest m;
  std::string error;
  EXPECT_FALSE(ParseManifest(Valid("version x\nstatement " + kHashB + "\nversion y\n"), m, error));
  EXPECT_EQ(error, "bad version (line 4)");
  EXPECT_TRUE(m.hasStatement);
  // Reuses m with hasStatement still true from the call above, so the check below also needs the
  // flag to be reset when the header itself is refused.
  EXPECT_FALSE(ParseManifest("vyr-patch 9\nstatement " + kHashB + "\n", m, error));
  EXPECT_FALSE(m.hasStatement) << "no header, no statement";
}

TEST(ParseManifest, KeepsWhatWasParsedBeforeTheFailingLine) {
  Manifest m;
  std::string error;
  ASSERT_FALSE(ParseManifest(Valid("created x\nversion nope\ncreated y\n"), m, error));
  EXPECT_EQ(error, "bad version (line 5)");
  EXPECT_EQ(m.created, "x");
  // The file comes from Valid's third line. A failed parse thus leaves a partly filled record, and
  // only the return value tells it from a complete one.
  EXPECT_EQ(m.files.size(), 1u);
}

}  // namespace
}  // namespace vyr::patch
