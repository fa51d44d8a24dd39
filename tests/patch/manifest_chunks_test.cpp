// "chunks" lines: the parser ties each to its file or ignores it, never failing the
// manifest, and the parser of launchers already released reads the same manifest to the
// same files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/hex.h"
#include "patch/manifest.h"
#include "released_parser.h"

namespace vyr::patch {
namespace {

const std::string kGameHash(64, 'a');
const std::string kPackHash(64, 'b');
// Written in lower case because the test compares it directly with ToHex output, which is lower
// case.
const std::string kIndexHash = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string kOtherIndex(64, 'c');

// Puts the given lines after both file lines, so a "chunks" line here meets a file already listed.
// The opposite order needs a text of its own, as in BeforeItsFileLine.
std::string Manifest2(const std::string& lines) {
  return "vyr-patch 1\nversion 3\nfile " + kGameHash + " 10 VyrClient.exe\nfile " + kPackHash +
         " 9000000 pack/a.vpak\n" + lines;
}

struct ChunkCase {
  const char* name;
  std::string text;
  bool indexed;          // pack/a.vpak gets an index
  std::string sha;       // its hash, when indexed
  std::uint64_t size;    // its size, when indexed
  // A replaced line counts too: LaterLineWins has two good lines for one file, keeps the second
  // and counts 1. "Chunks" in capitals counts 0, since it is an unknown keyword and not a
  // malformed "chunks" line.
  std::size_t ignored;   // lines counted as ignored
};

TEST(ManifestChunks, TiesLinesToFilesOrIgnoresThem) {
  const std::vector<ChunkCase> cases = {
      {"Plain", Manifest2("chunks " + kIndexHash + " 1234 pack/a.vpak\n"), true, kIndexHash, 1234, 0},
      {"BeforeItsFileLine",
       "vyr-patch 1\nchunks " + kIndexHash + " 99 pack/a.vpak\nversion 3\nfile " + kGameHash +
           " 10 VyrClient.exe\nfile " + kPackHash + " 9000000 pack/a.vpak\n",
       true, kIndexHash, 99, 0},
      {"PathInOtherCase", Manifest2("chunks " + kIndexHash + " 5 PACK/A.vpak\n"), true, kIndexHash, 5, 0},
      {"LaterLineWins",
       Manifest2("chunks " + kOtherIndex + " 7 pack/a.vpak\nchunks " + kIndexHash + " 8 pack/a.vpak\n"), true,
       kIndexHash, 8, 1},
      {"NoSuchFile", Manifest2("chunks " + kIndexHash + " 5 pack/b.vpak\n"), false, "", 0, 1},
      {"ShortHash", Manifest2("chunks abc 5 pack/a.vpak\n"), false, "", 0, 1},
      {"SizeNotANumber", Manifest2("chunks " + kIndexHash + " 5k pack/a.vpak\n"), false, "", 0, 1},
      {"PathNotAllowed", Manifest2("chunks " + kIndexHash + " 5 ../a.vpak\n"), false, "", 0, 1},
      {"NothingAfterTheKeyword", Manifest2("chunks\n"), false, "", 0, 1},
      {"KeywordInCapitals", Manifest2("Chunks " + kIndexHash + " 5 pack/a.vpak\n"), false, "", 0, 0},
  };
  for (const ChunkCase& c : cases) {
    Manifest manifest;
    std::string error;
    // Holds for the malformed cases as well: a bad "chunks" line costs the index, not the
    // manifest.
    ASSERT_TRUE(ParseManifest(c.text, manifest, error)) << c.name << ": " << error;
    EXPECT_EQ(manifest.ignoredChunkLines, c.ignored) << c.name;
    const std::size_t pack = manifest.files.Find("pack/a.vpak");
    const ChunkIndexRef* ref = FindChunkIndex(manifest, pack);
    // No case has a "chunks" line for the game, so a result here would mean a line was tied to the
    // wrong file.
    EXPECT_EQ(FindChunkIndex(manifest, manifest.files.Find("VyrClient.exe")), nullptr) << c.name;
    if (!c.indexed) {
      EXPECT_EQ(ref, nullptr) << c.name;
      continue;
    }
    // Stops the test before ref is dereferenced below.
    ASSERT_NE(ref, nullptr) << c.name;
    EXPECT_EQ(ToHex(ref->sha256.data(), 32), c.sha) << c.name;
    EXPECT_EQ(ref->size, c.size) << c.name;
  }
}

TEST(ManifestChunks, ReleasedParserReadsTheSameFiles) {
  // The second text mixes a line ahead of its file, a malformed one and one for an unlisted path,
  // so the older parser has to pass over each kind.
  const std::vector<std::string> texts = {
      Manifest2("chunks " + kIndexHash + " 1234 pack/a.vpak\n"),
      "vyr-patch 1\nchunks " + kIndexHash + " 1 pack/a.vpak\nversion 3\nfile " + kGameHash +
          " 10 VyrClient.exe\nfile " + kPackHash + " 9000000 pack/a.vpak\nchunks zz\nchunks " + kIndexHash +
          " 2 pack/none.vpak\n",
  };
  for (const std::string& text : texts) {
    Manifest now, before;
    std::string errorNow, errorBefore;
    ASSERT_TRUE(ParseManifest(text, now, errorNow)) << errorNow;
    ASSERT_TRUE(released::ParseManifest(text, before, errorBefore)) << errorBefore;
    ASSERT_EQ(before.files.size(), now.files.size());
    // Compares by position, so the order of the files must agree and not just the set of them.
    for (std::size_t i = 0; i < now.files.size(); ++i) {
      EXPECT_EQ(before.files[i].path, now.files[i].path);
      EXPECT_EQ(before.files[i].size, now.files[i].size);
      EXPECT_EQ(before.files[i].sha256, now.files[i].sha256);
    }
    EXPECT_EQ(before.version, now.version);
    EXPECT_TRUE(before.chunkIndexes.empty());
  }
}

}  // namespace
}  // namespace vyr::patch
