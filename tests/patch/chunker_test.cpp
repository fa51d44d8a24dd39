// Content-defined cuts: where they fall must depend on the bytes before them only, so an
// edit moves no cut beyond the next one, and on nothing about how the bytes were fed.
#include <gtest/gtest.h>

#include "test_files.h"
#ifndef _WIN32
#include "thread_refusal.h"
#endif

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "patch/chunk_stream.h"
#include "patch/chunker.h"

namespace vyr::patch {
namespace {

// Chunk ends, feeding the bytes in pieces of the given size.
std::vector<std::uint64_t> Cuts(const std::string& data, const ChunkParams& params, std::size_t piece) {
  Chunker chunker(params);
  std::vector<std::uint64_t> ends;
  std::size_t at = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  while (at < data.size()) {
    const std::size_t n = std::min(piece, data.size() - at);
    std::size_t used = 0;
    while (used < n) {
      bool cut = false;
      used += chunker.Next(bytes + at + used, n - used, cut);
      if (cut) ends.push_back(at + used);
    }
    at += n;
  }
  if (chunker.pending() > 0) ends.push_back(data.size());
  return ends;
}

struct Chunk {
  std::uint64_t offset;
  std::uint32_t length;
  ChunkHash hash;
  bool operator==(const Chunk& o) const { return offset == o.offset && length == o.length && hash == o.hash; }
};

std::vector<Chunk> Stream(const std::string& data, const ChunkParams& params, const std::vector<std::size_t>& pieces) {
  std::vector<Chunk> chunks;
  ChunkStream stream(params, [&](std::uint64_t offset, std::uint32_t length, ChunkHash hash) {
    chunks.push_back({offset, length, hash});
  });
  std::size_t at = 0, next = 0;
  while (at < data.size()) {
    const std::size_t n = std::min(pieces[next++ % pieces.size()], data.size() - at);
    stream.Add(data.data() + at, n);
    at += n;
  }
  EXPECT_TRUE(stream.Finish());
  return chunks;
}

TEST(Chunker, CutsAfterAnInsertionAreTheSameShifted) {
  const ChunkParams params = kDefaultChunkParams;
  const std::string before = test::SeededBytes(3 << 20, 1);
  const std::size_t at = 1234567;
  const std::string inserted = test::SeededBytes(777, 2);
  const std::string after = before.substr(0, at) + inserted + before.substr(at);

  const std::vector<std::uint64_t> old = Cuts(before, params, before.size());
  const std::vector<std::uint64_t> now = Cuts(after, params, after.size());
  // Every cut before the insertion stays; after it, the cuts come back in step within
  // one chunk and then are all the old ones moved by the inserted length.
  std::set<std::uint64_t> nowSet(now.begin(), now.end());
  std::size_t lost = 0;
  for (std::uint64_t cut : old) {
    const std::uint64_t expected = cut <= at ? cut : cut + inserted.size();
    if (nowSet.count(expected) == 0) {
      ++lost;
      EXPECT_GT(cut, at) << "a cut before the insertion moved";
      EXPECT_LT(cut, at + 2 * params.max) << "cuts far after the insertion must stay in step";
    }
  }
  EXPECT_LE(lost, 1u);
  EXPECT_GT(old.size(), 100u);
}

TEST(Chunker, SizesStayWithinTheParametersAndAimAtTheAverage) {
  const ChunkParams params = kDefaultChunkParams;
  const std::string data = test::SeededBytes(8 << 20, 3);
  const std::vector<std::uint64_t> cuts = Cuts(data, params, data.size());
  std::uint64_t previous = 0;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const std::uint64_t length = cuts[i] - previous;
    EXPECT_LE(length, params.max);
    if (i + 1 < cuts.size()) {
      EXPECT_GE(length, params.min);
    }
    previous = cuts[i];
  }
  const double mean = static_cast<double>(data.size()) / static_cast<double>(cuts.size());
  EXPECT_GT(mean, params.avg * 0.8);
  EXPECT_LT(mean, params.avg * 1.5);

  // A run of one byte value never matches a cut mask: it is cut at the maximum.
  for (int value : {0x00, 0xff, 0x41}) {
    const std::vector<std::uint64_t> flat = Cuts(std::string(1 << 20, static_cast<char>(value)), params, 1 << 20);
    EXPECT_EQ(flat.size(), (1u << 20) / params.max) << value;
  }
}

TEST(Chunker, PiecesOfAnySizeGiveTheSameCutsAndHashes) {
  const ChunkParams params{64, 256, 1024};
  const std::string data = test::SeededBytes((2 << 20) + 12345, 4);
  const std::vector<std::uint64_t> whole = Cuts(data, params, data.size());
  EXPECT_EQ(Cuts(data, params, 1), whole);
  EXPECT_EQ(Cuts(data, params, 4097), whole);

  // The threaded stream: the same cuts, each chunk hashed as a one-shot hash of its bytes,
  // whatever pieces it is fed in (across its 1 MiB blocks too).
  std::vector<Chunk> expected;
  std::uint64_t from = 0;
  for (std::uint64_t end : whole) {
    ChunkHash hash = 0;
    ASSERT_TRUE(HashChunk(data.data() + from, end - from, hash));
    expected.push_back({from, static_cast<std::uint32_t>(end - from), hash});
    from = end;
  }
  EXPECT_EQ(Stream(data, params, {data.size()}), expected);
  EXPECT_EQ(Stream(data, params, {1, 70000, 3, 1 << 20, 999}), expected);
  EXPECT_TRUE(Stream(std::string(), params, {1}).empty());
#ifndef _WIN32
  // Where the system starts neither of its threads, or only the first, the caller does
  // their work, with the same chunks.
  for (const int allowed : {0, 1}) {
    test::RefuseThreads refuse(allowed);
    EXPECT_EQ(Stream(data, params, {1, 70000, 3, 1 << 20, 999}), expected) << allowed << " threads started";
  }
#endif
}

}  // namespace
}  // namespace vyr::patch
