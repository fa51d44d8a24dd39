// The chunk index: what the builder writes reads back chunk for chunk, and the reader
// refuses every index a publisher could not have written.
#include <gtest/gtest.h>

#include "test_files.h"

#include <cstring>
#include <string>
#include <vector>

#include "patch/chunk_index.h"
#include "patch/crypto.h"

namespace vyr::patch {
namespace {

// Builds chunk indexes over seeded data and checks the reader from both sides: a sound index must
// give back the builder's chunks, and a damaged one must be refused with the exact error expected.
// Build hashes the data, feeds it to the builder and returns the finished bytes; Put then
// overwrites single fields of those bytes to make the damaged versions. Reading can also be tied
// to a known file size and hash, which catches an index that is sound but belongs to another file.
std::string Build(const std::string& data, Sha256Digest& sha) {
  EXPECT_TRUE(Sha256(data.data(), data.size(), sha));
  ChunkIndexBuilder builder;
  builder.Add(data.data(), data.size());
  std::string bytes;
  EXPECT_TRUE(builder.Finish(sha, bytes));
  return bytes;
}

// Writes the low width bytes of value, lowest first, over what is there; the length does not
// change. 40000 is 0x9C40, so with width 4 the bytes become 40 9C 00 00.
void Put(std::string& bytes, std::size_t at, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

TEST(ChunkIndex, ReadsBackWhatTheBuilderWrote) {
  const std::string data = test::SeededBytes(5 << 20, 7);
  Sha256Digest sha;
  const std::string bytes = Build(data, sha);

  ChunkIndex index;
  std::string error;
  const std::uint64_t size = data.size();
  ASSERT_TRUE(ReadChunkIndex(bytes, index, error, &size, &sha)) << error;
  EXPECT_EQ(index.fileSize(), data.size());
  EXPECT_EQ(index.fileSha(), sha);
  EXPECT_EQ(index.params().avg, kDefaultChunkParams.avg);
  // Fatal, since with fewer chunks the walk below would not reach the case it is meant to cover.
  ASSERT_GT(index.count(), 256u) << "the kept start offsets must be crossed";
  EXPECT_EQ(bytes.size(), kChunkIndexHeaderSize + kChunkIndexEntrySize * index.count());
  EXPECT_LT(bytes.size() * 1000, data.size()) << "well under 0.1% of the file";
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < index.count(); ++i) {
    // Start must equal the sum of the lengths before it. The check is fatal because at is used to
    // read from data on the next lines.
    ASSERT_EQ(index.Start(i), at) << i;
    ChunkHash hash = 0;
    ASSERT_TRUE(HashChunk(data.data() + at, index.Length(i), hash));
    ASSERT_EQ(index.Hash(i), hash) << i;
    at += index.Length(i);
  }
  // The chunks cover the file to its last byte, without gap or overlap.
  EXPECT_EQ(at, data.size());
  EXPECT_EQ(index.bytes(), bytes);
  EXPECT_LE(bytes.size(), MaxChunkIndexSize(data.size()));
}

TEST(ChunkIndex, RefusesWhatNoPublisherWrites) {
  const std::string data = test::SeededBytes(1 << 20, 8);
  Sha256Digest sha;
  const std::string good = Build(data, sha);
  const std::size_t count = (good.size() - kChunkIndexHeaderSize) / kChunkIndexEntrySize;
  // With at least three entries the first, second and last are different ones, so the edits below
  // do not touch each other.
  ASSERT_GE(count, 3u);
  const std::size_t last = kChunkIndexHeaderSize + (count - 1) * kChunkIndexEntrySize;
  const std::size_t first = kChunkIndexHeaderSize;

  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  // Works on a copy of the good index, so each case carries its own damage and no other.
  auto with = [&](std::size_t at, std::uint64_t value, int width) {
    std::string b = good;
    Put(b, at, value, width);
    return b;
  };
  // The first chunk one byte shorter and the second one byte longer: the sum still holds.
  std::string shortFirst = good;
  {
    ChunkIndex index;
    std::string e;
    ASSERT_TRUE(ReadChunkIndex(good, index, e));
    Put(shortFirst, first, kSmallestIndexChunk - 2, 2);  // length min - 1
    // Lengths are stored less one. If the minimum were 100 and the chunks 300 and 400 bytes, the
    // first would store 98 for 99 bytes and the second 600 for 601, still 700 together.
    Put(shortFirst, first + kChunkIndexEntrySize, index.Length(0) + index.Length(1) - kSmallestIndexChunk, 2);
  }
  // A maximum of 40000 in the header and a first chunk of 50000 bytes.
  std::string aboveMaximum = with(16, 40000, 4);
  // Stored less one, 49999 means 50000 bytes: it fits the two-byte field and the 64 KiB ceiling,
  // but not this header's own maximum.
  Put(aboveMaximum, first, 49999, 2);
  // The expected texts also fix which check speaks first. Four billion chunks are caught by the
  // length of the bytes; ZeroChunks drops the entries so that the length agrees; SumShort stores
  // 0, a one-byte last chunk, and is refused for the sum and not for the minimum.
  const std::vector<Case> cases = {
      {"Empty", "", "chunk index too short"},
      {"TruncatedHeader", good.substr(0, 63), "chunk index too short"},
      {"Truncated", good.substr(0, good.size() - 1), "chunk index length does not match its chunk count"},
      {"OneEntryMore", good + std::string(10, '\0'), "chunk index length does not match its chunk count"},
      {"Magic", "X" + good.substr(1), "not a chunk index"},
      {"Version", with(4, 2, 2), "chunk index of another format version"},
      {"HashBytes", with(6, 16, 1), "chunk index of another layout"},
      {"MinimumTooSmall", with(8, 1024, 4), "chunk index with unusable chunk sizes"},
      {"AverageNotAPowerOfTwo", with(12, 20000, 4), "chunk index with unusable chunk sizes"},
      {"MaximumAbove64KiB", with(16, 65537, 4), "chunk index with unusable chunk sizes"},
      {"BillionsOfChunks", with(20, 4000000000u, 4), "chunk index length does not match its chunk count"},
      {"ZeroChunks", with(20, 0, 4).substr(0, kChunkIndexHeaderSize), "chunk index of an empty file"},
      {"FileSizeZero", with(24, 0, 8), "chunk index of an empty file"},
      {"MoreChunksThanTheFileHolds", with(24, 3 * kSmallestIndexChunk, 8), "chunk index holds more chunks than its file can"},
      {"ChunkBelowMinimum", shortFirst, "chunk index holds a chunk below its minimum size"},
      {"ChunkAboveMaximum", aboveMaximum, "chunk index holds a chunk above its maximum size"},
      {"SumPastTheEnd", with(last, kDefaultChunkParams.max - 1, 2), "chunk index chunks run past the file's end"},
      {"SumShort", with(last, 0, 2), "chunk index chunks do not add up to the file size"},
  };
  for (const Case& c : cases) {
    ChunkIndex index;
    std::string error;
    EXPECT_FALSE(ReadChunkIndex(c.bytes, index, error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    // A refused index is left empty, so a caller that ignored the error would find no chunks in
    // it.
    EXPECT_EQ(index.count(), 0u) << c.name;
  }

  // A true index, but of another file.
  ChunkIndex index;
  std::string error;
  const std::uint64_t otherSize = data.size() + 1;
  // The hash passed here is the right one, so the refusal comes from the size alone, which is off
  // by one.
  EXPECT_FALSE(ReadChunkIndex(good, index, error, &otherSize, &sha));
  EXPECT_EQ(error, "chunk index of a file of another size");
  Sha256Digest otherSha = sha;
  // Flipping one bit is enough, since the whole digest has to match. The size is correct in this
  // call.
  otherSha[5] ^= 1;
  const std::uint64_t size = data.size();
  EXPECT_FALSE(ReadChunkIndex(good, index, error, &size, &otherSha));
  EXPECT_EQ(error, "chunk index of another file");
}

}  // namespace
}  // namespace vyr::patch
