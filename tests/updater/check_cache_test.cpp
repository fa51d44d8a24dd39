// The check cache as a run reads and writes it: a piece at a time, straight into the
// slots of the manifest's files, to the same text as the whole-file map.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "patch/file_list.h"
#include "patch/hex.h"
#include "platform/ascii.h"
#include "test_env.h"
#include "test_files.h"
#include "test_digests.h"
#include "updater/check_cache.h"

namespace fs = std::filesystem;

namespace vyr::patcher {
namespace {

// digestOf(i) is the manifest's digest of the i-th path.
patch::FileList ListOf(const std::vector<std::string>& paths,
                       const std::function<std::array<std::uint8_t, 32>(std::size_t)>& digestOf = {}) {
  patch::FileList list;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_TRUE(list.Add(paths[i], 1, digestOf ? digestOf(i) : std::array<std::uint8_t, 32>{})) << paths[i];
  }
  return list;
}

class CheckCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = test::ScratchDir(std::string("check_cache_") + info->name());
    cache_ = dir_ / "patcher_cache.txt";
  }

  fs::path dir_;
  fs::path cache_;
};

// Records whose fields and line ends fall on every side of the 64 KiB pieces the reader
// takes, and one record longer than a piece: read as the whole text would be.
TEST_F(CheckCacheTest, RecordsAcrossPieceEndsReadWhole) {
  const char* gaps[] = {" ", "\t", "  ", " \t ", "\r\n", "\n", " \r\n\t"};
  std::string text;
  CheckCache expected;
  for (int i = 0; i < 4000; ++i) {
    const std::string path = "d" + std::to_string(i % 13) + "/File" + std::to_string(i) + ".bin";
    const std::uint64_t size = static_cast<std::uint64_t>(i) * 977;
    const std::uint64_t time = 133000000000000000ull + static_cast<std::uint64_t>(i);
    const char* gap = gaps[i % 7];
    text += DigestHex(static_cast<std::uint8_t>(i)) + gap + std::to_string(size) + gap + std::to_string(time) + " " + path +
            (i % 3 == 0 ? "\n" : "\r\n");
    if (i == 1234) text += std::string(200000, ' ');  // the next record starts far into a later piece
    expected[patcher::ToLowerAscii(path)] = CacheEntry{Digest(static_cast<std::uint8_t>(i)), size, time};
  }
  ASSERT_GT(text.size(), 4u * 65536);
  test::WriteBinaryFile(cache_, text);
  const CheckCache read = ReadCheckCache(cache_.u16string());
  ASSERT_EQ(read.size(), expected.size());
  for (const auto& [key, entry] : expected) {
    ASSERT_EQ(read.count(key), 1u) << key;
    EXPECT_EQ(read.at(key).sha256, entry.sha256) << key;
    EXPECT_EQ(read.at(key).size, entry.size) << key;
    EXPECT_EQ(read.at(key).writeTime, entry.writeTime) << key;
  }
}

// The run's reading keeps, for each listed file, what the map holds under its lowered
// path; a line the map would hold for an unlisted path makes the cache changed (its next
// writing drops the line), a line the map skips does not.
TEST_F(CheckCacheTest, ManifestCacheHoldsWhatTheMapHoldsForTheListedFiles) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> listed;
    bool changed;
    bool sameDigests = false;  // the manifest lists the digests of a and b
  };
  const std::string a = DigestHex(0x01) + " 5 6 a.vpak\r\n";
  const std::string b = DigestHex(0x02) + " 7 8 Pack/B.vpak\r\n";
  const Case cases[] = {
      {"all listed", a + b, {"a.vpak", "pack/b.vpak"}, false},
      {"listed with the digests the cache holds", a + b, {"a.vpak", "pack/b.vpak"}, false, true},
      {"listed in other case", a + b, {"A.VPAK", "PACK/b.vpak"}, false},
      {"one unlisted", a + b, {"a.vpak"}, true},
      {"case twins: the last line wins", a + DigestHex(0x03) + " 9 9 A.vpak\r\n", {"a.vpak"}, false},
      {"bad digest of an unlisted path", a + "zz" + DigestHex(0x04).substr(2) + " 1 1 c.vpak\r\n", {"a.vpak"}, false},
      {"path the rule refuses", a + DigestHex(0x04) + " 1 1 ../c.vpak\r\n", {"a.vpak"}, false},
      {"unlisted after a bad number is never read", a + DigestHex(0x04) + " x 1 c.vpak\r\n" + b, {"a.vpak"}, false},
      {"nothing listed", a, {"other.bin"}, true},
      {"empty file", "", {"a.vpak"}, false},
  };
  for (const Case& c : cases) {
    test::WriteBinaryFile(cache_, c.text);
    const CheckCache map = ReadCheckCache(cache_.u16string());
    const patch::FileList files =
        c.sameDigests ? ListOf(c.listed, [](std::size_t i) { return Digest(static_cast<std::uint8_t>(i + 1)); })
                      : ListOf(c.listed);
    ManifestCache cache;
    cache.Read(cache_.u16string(), files);
    EXPECT_EQ(cache.changed(), c.changed) << c.name;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const auto found = map.find(patcher::ToLowerAscii(files.Path(i)));
      CacheEntry entry;
      const bool held = cache.Find(i, entry);
      ASSERT_EQ(held, found != map.end()) << c.name << ": " << files.Path(i);
      if (!held) continue;
      EXPECT_EQ(entry.sha256, found->second.sha256) << c.name;
      EXPECT_EQ(entry.size, found->second.size) << c.name;
      EXPECT_EQ(entry.writeTime, found->second.writeTime) << c.name;
    }
  }
  // No cache file at all: nothing held, nothing changed.
  fs::remove(cache_);
  const patch::FileList files = ListOf({"a.vpak"});
  ManifestCache cache;
  cache.Read(cache_.u16string(), files);
  CacheEntry entry;
  EXPECT_FALSE(cache.Find(0, entry));
  EXPECT_FALSE(cache.changed());
  // A path the list does not hold (Find gave npos) is no slot to write.
  cache.Set(patch::FileList::npos, CacheEntry{Digest(9), 1, 2});
  EXPECT_FALSE(cache.changed());
  EXPECT_FALSE(cache.Find(0, entry));
}

// Written from the manifest's order, the lines come out in the order of the lowered
// paths, byte for byte as the map writes them: for a manifest in path order whose capitals
// move a few files, and for one in no order at all.
TEST_F(CheckCacheTest, ManifestCacheWritesTheMapsText) {
  std::vector<std::string> shuffled;
  for (int i = 0; i < 300; ++i) shuffled.push_back("f/" + std::to_string((i * 7919) % 300) + ".bin");
  const std::vector<std::vector<std::string>> orders = {
      {"VyrClient.exe", "Z.bin", "a/B.dat", "a/a.dat", "a/c.dat", "pack/Maps.vpak", "pack/base.vpak", "pack/maps2.vpak"},
      shuffled,
  };
  for (const std::vector<std::string>& paths : orders) {
    // Every other file's cached digest is the one the manifest lists: both kinds of slot.
    const patch::FileList files = ListOf(paths, [](std::size_t i) {
      return i % 2 == 0 ? Digest(static_cast<std::uint8_t>(i)) : std::array<std::uint8_t, 32>{};
    });
    test::WriteBinaryFile(cache_, "");
    ManifestCache cache;
    cache.Read(cache_.u16string(), files);
    CheckCache map;
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (i % 5 == 3) continue;  // files without a line
      const CacheEntry entry{Digest(static_cast<std::uint8_t>(i)), i * 1000, 133000000000000000ull + i};
      cache.Set(i, entry);
      map[patcher::ToLowerAscii(files.Path(i))] = entry;
    }
    EXPECT_TRUE(cache.changed());
    ASSERT_TRUE(cache.Write(cache_.u16string()));
    const std::string written = test::ReadBinaryFile(cache_);
    ASSERT_TRUE(WriteCheckCache(cache_.u16string(), map));
    EXPECT_EQ(written, test::ReadBinaryFile(cache_)) << paths.front();

    // Read back, the written file says exactly what was set: a run that learns nothing
    // more leaves it alone.
    ManifestCache again;
    again.Read(cache_.u16string(), files);
    EXPECT_FALSE(again.changed()) << paths.front();
    for (std::size_t i = 0; i < files.size(); ++i) {
      CacheEntry want, got;
      const bool set = cache.Find(i, want);
      ASSERT_EQ(again.Find(i, got), set) << files.Path(i);
      if (!set) continue;
      EXPECT_EQ(want.sha256, Digest(static_cast<std::uint8_t>(i))) << files.Path(i);
      EXPECT_EQ(got.sha256, want.sha256) << files.Path(i);
      EXPECT_EQ(got.size, want.size) << files.Path(i);
      EXPECT_EQ(got.writeTime, want.writeTime) << files.Path(i);
    }
  }
}

}  // namespace
}  // namespace vyr::patcher
