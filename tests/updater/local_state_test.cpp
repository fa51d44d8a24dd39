// The state file and the check cache, byte for byte on disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "test_env.h"
#include "test_files.h"
#include "test_digests.h"
#include "patch/hex.h"
#include "platform/file_ops.h"
#include "updater/check_cache.h"
#include "updater/local_files.h"
#include "updater/local_state.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#endif

namespace fs = std::filesystem;

namespace vyr::patcher {
namespace {

#ifndef _WIN32
// While it lives, a write past the first few bytes of any file fails (EFBIG), as writes
// to a full disk do.
struct WritesFailAfter {
  rlimit old{};
  explicit WritesFailAfter(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~WritesFailAfter() { setrlimit(RLIMIT_FSIZE, &old); }
};
#endif

class LocalStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = test::ScratchDir(std::string("local_state_") + info->name());
    state_ = dir_ / "patcher_state.txt";
    cache_ = dir_ / "patcher_cache.txt";
  }

  fs::path dir_;
  fs::path state_;
  fs::path cache_;
};

// The text as UTF-16 bytes, with or without the byte-order mark, in either order.
std::string Utf16(const std::string& ascii, bool bigEndian, bool mark) {
  std::string bytes;
  if (mark) bytes += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) {
    bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return bytes;
}

// Every form a person's editor (or a damaged disk) leaves: each reads as its number, as
// unreadable, or as absent, never as a silent 0.
TEST_F(LocalStateTest, StateFileForms) {
  struct Case {
    const char* name;
    std::string text;
    StateKind kind;
    std::uint64_t version;
  };
  constexpr StateKind N = StateKind::Number;
  constexpr StateKind U = StateKind::Unreadable;
  const std::string padding(2u << 20, ' ');
  const Case cases[] = {
      {"written form", "version=12\r\n", N, 12},
      {"line feed only", "version=12\n", N, 12},
      {"carriage return only", "version=12\r", N, 12},
      {"no line end", "version=12", N, 12},
      {"UTF-8 byte-order mark (Notepad)", "\xEF\xBB\xBFversion=3\r\n", N, 3},
      {"UTF-16 LE with mark", Utf16("version=3\r\n", false, true), N, 3},
      {"UTF-16 BE with mark", Utf16("version=3\r\n", true, true), N, 3},
      {"UTF-16 LE without mark", Utf16("version=3\r\n", false, false), N, 3},
      {"blanks around the equals sign", "version = 3\r\n", N, 3},
      {"tabs around the equals sign", "version\t=\t3\r\n", N, 3},
      {"blanks before the key", "  version=12\r\n", N, 12},
      {"other case", "Version=12\r\n", N, 12},
      {"first line that qualifies", "note\r\nversion=7\r\nversion=9\r\n", N, 7},
      {"a longer key is another key", "versions=5\r\nversion=6\r\n", N, 6},
      {"a key without equals sign is skipped", "version 5\r\nversion=6\r\n", N, 6},
      {"other text before it", "# \xC3\xA9t\xC3\xA9\r\nversion=4\r\n", N, 4},
      {"stops at a non-digit", "version=42abc\r\n", N, 42},
      {"largest", "version=18446744073709551615\r\n", N, 18446744073709551615ULL},
      {"too large stays the highest floor", "version=99999999999999999999\r\n", N, 18446744073709551615ULL},
      {"padded past 1 MiB after the line", "version=3\r\n" + padding, N, 3},
      {"padded past 1 MiB before the line", padding + "\r\nversion=3\r\n", N, 3},
      {"UTF-16 padded past a read piece", Utf16(std::string(70000, ' ') + "\r\nversion=8", false, true), N, 8},
      {"no digits", "version=\r\n", U, 0},
      {"sign is not a digit", "version=-3\r\n", U, 0},
      {"digits not on the key's line", "version=\r\n5\r\n", U, 0},
      {"empty file", "", U, 0},
      {"shorter than the key", "versio\r\n", U, 0},
      {"zeros, as a crash can leave", std::string(4096, '\0'), U, 0},
      {"no key within the bound", std::string(kStateScanBytes + 10, '\n') + "version=3\r\n", U, 0},
  };
  for (const Case& c : cases) {
    test::WriteBinaryFile(state_, c.text);
    const StateReading reading = ReadStateFile(state_.u16string());
    EXPECT_EQ(reading.kind, c.kind) << c.name;
    EXPECT_EQ(reading.version, c.version) << c.name;
    if (reading.kind == StateKind::Unreadable) {
      EXPECT_FALSE(reading.why.empty()) << c.name;
    }
  }
  fs::remove(state_);
  EXPECT_EQ(ReadStateFile(state_.u16string()).kind, StateKind::Absent) << "missing file";
  fs::create_directories(state_);
  EXPECT_EQ(ReadStateFile(state_.u16string()).kind, StateKind::Unreadable) << "a folder";
}

// The floor from the state file and its copy: the higher number wins, and a damaged file
// without a readable twin leaves the floor unknown rather than 0.
TEST_F(LocalStateTest, FloorFromBothCopies) {
  struct Case {
    const char* name;
    const char* state;  // nullptr: no file
    const char* copy;
    bool known;
    std::uint64_t version;
  };
  const Case cases[] = {
      {"first install", nullptr, nullptr, true, 0},
      {"state only (an older launcher's install)", "version=5\r\n", nullptr, true, 5},
      {"copy only (state file deleted)", nullptr, "version=5\r\n", true, 5},
      {"damaged state, copy readable", "garbage", "version=5\r\n", true, 5},
      {"damaged copy, state readable", "version=5\r\n", "", true, 5},
      {"state edited lower", "version=3\r\n", "version=5\r\n", true, 5},
      {"copy behind after a crash between the writes", "version=6\r\n", "version=5\r\n", true, 6},
      {"damaged state, no copy", "version=\r\n", nullptr, false, 0},
      {"no state, empty copy", nullptr, "", false, 0},
      {"both damaged", "", "x", false, 0},
  };
  const StatePaths paths{state_.u16string(), (dir_ / "patcher_floor.txt").u16string()};
  for (const Case& c : cases) {
    fs::remove(paths.state);
    fs::remove(paths.copy);
    if (c.state) test::WriteBinaryFile(paths.state, c.state);
    if (c.copy) test::WriteBinaryFile(paths.copy, c.copy);
    const RollbackFloor floor = ReadRollbackFloor(paths);
    EXPECT_EQ(floor.Known(), c.known) << c.name;
    EXPECT_EQ(floor.Version(), c.version) << c.name;
    if (!c.known) {
      EXPECT_NE(floor.Why(paths).find(paths.state), std::u16string::npos) << c.name;
    }
  }
}

// Before a run installs patch 7 over floor 5: every file the end of the run will write is
// rewritten now with the floor it stands for, a missing one is not created, and a folder
// in a file's place fails here rather than after the install.
TEST_F(LocalStateTest, StateIsProvedWritableBeforeInstalling) {
  const StatePaths paths{state_.u16string(), (dir_ / "patcher_floor.txt").u16string()};
  std::u16string failed;
  FileError error;

  test::WriteBinaryFile(paths.state, Utf16("version=5\r\n", false, true));
  RollbackFloor floor = ReadRollbackFloor(paths);
  ASSERT_TRUE(CheckStateWritable(paths, floor, 7, failed, error)) << error.Text();
  EXPECT_EQ(test::ReadBinaryFile(paths.state), "version=5\r\n");
  EXPECT_FALSE(fs::exists(paths.copy)) << "a missing copy is only tried";
  EXPECT_FALSE(fs::exists(fs::path(paths.copy + u".tmp")));

  // A damaged state file is healed from the copy even when the number stays.
  test::WriteBinaryFile(paths.state, "garbage");
  test::WriteBinaryFile(paths.copy, "version=7\r\n");
  floor = ReadRollbackFloor(paths);
  ASSERT_TRUE(CheckStateWritable(paths, floor, 7, failed, error)) << error.Text();
  EXPECT_EQ(test::ReadBinaryFile(paths.state), "version=7\r\n");

  // Both hold the number: nothing to prove, nothing written.
  const auto stamp = fs::last_write_time(paths.state);
  ASSERT_TRUE(CheckStateWritable(paths, ReadRollbackFloor(paths), 7, failed, error));
  EXPECT_EQ(fs::last_write_time(paths.state), stamp);

  fs::remove(paths.state);
  fs::create_directories(fs::path(paths.state) / "inside");
  floor = ReadRollbackFloor(paths);
  EXPECT_FALSE(CheckStateWritable(paths, floor, 8, failed, error));
  EXPECT_EQ(failed, paths.state);
  EXPECT_TRUE(fs::is_directory(fs::path(paths.state) / "inside"));
  EXPECT_EQ(test::ReadBinaryFile(paths.copy), "version=7\r\n");
}

TEST_F(LocalStateTest, BothCopiesAreRecorded) {
  const StatePaths paths{state_.u16string(), (dir_ / "patcher_floor.txt").u16string()};
  std::u16string failed;
  FileError error;
  ASSERT_TRUE(RecordInstalledVersion(paths, 9, failed, error)) << error.Text();
  EXPECT_EQ(test::ReadBinaryFile(paths.state), "version=9\r\n");
  EXPECT_EQ(test::ReadBinaryFile(paths.copy), "version=9\r\n");
  // A copy that already reads as the number is left as it is.
  test::WriteBinaryFile(paths.state, "\xEF\xBB\xBFversion = 10\r\n");
  ASSERT_TRUE(RecordInstalledVersion(paths, 10, failed, error));
  EXPECT_EQ(test::ReadBinaryFile(paths.state), "\xEF\xBB\xBFversion = 10\r\n");
  EXPECT_EQ(test::ReadBinaryFile(paths.copy), "version=10\r\n");
  fs::remove(paths.copy);
  fs::create_directories(fs::path(paths.copy) / "inside");
  EXPECT_FALSE(RecordInstalledVersion(paths, 11, failed, error));
  EXPECT_EQ(failed, paths.copy);
}

TEST_F(LocalStateTest, InstalledVersionIsWrittenExactly) {
  ASSERT_TRUE(WriteInstalledVersion(state_.u16string(), 12));
  EXPECT_EQ(test::ReadBinaryFile(state_), "version=12\r\n");
  ASSERT_TRUE(WriteInstalledVersion(state_.u16string(), 18446744073709551615ULL));
  EXPECT_EQ(test::ReadBinaryFile(state_), "version=18446744073709551615\r\n");
  EXPECT_EQ(ReadStateFile(state_.u16string()).version, 18446744073709551615ULL);
  ASSERT_TRUE(WriteInstalledVersion(state_.u16string(), 0));
  EXPECT_EQ(test::ReadBinaryFile(state_), "version=0\r\n");
  EXPECT_FALSE(fs::exists(dir_ / "patcher_state.txt.tmp"));
}

// The state file is the floor against rollbacks: a write that cannot finish must keep the
// old number instead of leaving an empty file.
TEST_F(LocalStateTest, AFailedVersionWriteKeepsTheOldNumber) {
  test::WriteBinaryFile(state_, "version=7\r\n");
  // The temporary file cannot be created.
  fs::create_directories(dir_ / "patcher_state.txt.tmp" / "blocker");
  EXPECT_FALSE(WriteInstalledVersion(state_.u16string(), 8));
  EXPECT_EQ(test::ReadBinaryFile(state_), "version=7\r\n");
  EXPECT_EQ(ReadStateFile(state_.u16string()).version, 7u);
  fs::remove_all(dir_ / "patcher_state.txt.tmp");

#ifndef _WIN32
  // A full disk: the temporary file's writes fail.
  {
    WritesFailAfter full(4);
    EXPECT_FALSE(WriteInstalledVersion(state_.u16string(), 9));
  }
  EXPECT_EQ(test::ReadBinaryFile(state_), "version=7\r\n");
  EXPECT_FALSE(fs::exists(dir_ / "patcher_state.txt.tmp")) << "the failed file is removed";
  // A link planted at the temporary name is removed, not written through.
  fs::create_symlink("/dev/full", dir_ / "patcher_state.txt.tmp");
  EXPECT_TRUE(WriteInstalledVersion(state_.u16string(), 9));
  EXPECT_FALSE(fs::is_symlink(state_));
  EXPECT_EQ(test::ReadBinaryFile(state_), "version=9\r\n");
  test::WriteBinaryFile(state_, "version=7\r\n");
#endif

  // The state file cannot be replaced (a folder stands in its place): nothing is lost.
  fs::remove(state_);
  fs::create_directories(state_ / "inside");
  EXPECT_FALSE(WriteInstalledVersion(state_.u16string(), 10));
  EXPECT_TRUE(fs::is_directory(state_ / "inside"));
  EXPECT_FALSE(fs::exists(dir_ / "patcher_state.txt.tmp"));
}

TEST_F(LocalStateTest, CacheIsWrittenSortedWithLowerCaseDigestsAndCrLf) {
  CheckCache cache;
  cache["vyrclient.exe"] = CacheEntry{Digest(0x10), 1048576, 0};
  cache["pack/maps.vpak"] = CacheEntry{Digest(0xA0), 3145728, 133000000000000001ULL};
  cache["pack/a_b.vpak"] = CacheEntry{Digest(0xF0), 0, 18446744073709551615ULL};
  cache["pack/a-b.vpak"] = CacheEntry{Digest(0x00), 1, 2};
  ASSERT_TRUE(WriteCheckCache(cache_.u16string(), cache));
  // Plain byte order: "-" (0x2D) before "_" (0x5F) before letters.
  EXPECT_EQ(test::ReadBinaryFile(cache_),
            DigestHex(0x00) + " 1 2 pack/a-b.vpak\r\n" +
            DigestHex(0xF0) + " 0 18446744073709551615 pack/a_b.vpak\r\n" +
            DigestHex(0xA0) + " 3145728 133000000000000001 pack/maps.vpak\r\n" +
            DigestHex(0x10) + " 1048576 0 vyrclient.exe\r\n");
  EXPECT_FALSE(fs::exists(dir_ / "patcher_cache.txt.tmp"));

  const CheckCache back = ReadCheckCache(cache_.u16string());
  ASSERT_EQ(back.size(), cache.size());
  for (const auto& [key, entry] : cache) {
    ASSERT_EQ(back.count(key), 1u) << key;
    const CacheEntry& read = back.at(key);
    EXPECT_EQ(read.sha256, entry.sha256) << key;
    EXPECT_EQ(read.size, entry.size) << key;
    EXPECT_EQ(read.writeTime, entry.writeTime) << key;
  }

  ASSERT_TRUE(WriteCheckCache(cache_.u16string(), CheckCache()));
  EXPECT_EQ(test::ReadBinaryFile(cache_), "");
}

TEST_F(LocalStateTest, CacheReadingSkipsBadRecordsAndStopsAtABadNumber) {
  const std::string good = DigestHex(0x01);
  const std::string upper = [] {
    std::string hex = DigestHex(0xAB);
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
  }();
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> keys;  // what the map holds, in order
  };
  const Case cases[] = {
      {"one record", good + " 5 6 a.vpak\r\n", {"a.vpak"}},
      {"line feed only", good + " 5 6 a.vpak\n" + good + " 5 6 b.vpak\n", {"a.vpak", "b.vpak"}},
      {"last line without line end", good + " 5 6 a.vpak\r\n" + good + " 5 6 b.vpak",
       {"a.vpak", "b.vpak"}},
      {"upper-case digest", upper + " 5 6 a.vpak\r\n", {"a.vpak"}},
      {"63 digits skipped, next read",
       good.substr(1) + " 5 6 a.vpak\r\n" + good + " 5 6 b.vpak\r\n", {"b.vpak"}},
      {"not hex skipped", "z" + good.substr(1) + " 5 6 a.vpak\r\n" + good + " 5 6 b.vpak\r\n",
       {"b.vpak"}},
      {"absolute path skipped, next read",
       good + " 5 6 /etc/passwd\r\n" + good + " 5 6 b.vpak\r\n", {"b.vpak"}},
      {"path into data skipped", good + " 5 6 data/patcher_state.txt\r\n" + good + " 5 6 b.vpak\r\n",
       {"b.vpak"}},
      {"dot-dot skipped", good + " 5 6 ../x.vpak\r\n" + good + " 5 6 b.vpak\r\n", {"b.vpak"}},
      {"size not a number ends reading",
       good + " 5 6 a.vpak\r\n" + good + " five 6 b.vpak\r\n" + good + " 5 6 c.vpak\r\n",
       {"a.vpak"}},
      {"time not a number ends reading", good + " 5 6 a.vpak\r\n" + good + " 5 -6 b.vpak\r\n",
       {"a.vpak"}},
      {"size too large ends reading",
       good + " 5 6 a.vpak\r\n" + good + " 18446744073709551616 6 b.vpak\r\n", {"a.vpak"}},
      {"missing path ends reading", good + " 5 6 a.vpak\r\n" + good + " 5 6", {"a.vpak"}},
      {"empty file", "", {}},
      {"case twins: one entry", good + " 1 1 Pack/A.vpak\r\n" + DigestHex(0x02) + " 2 2 pack/a.VPAK\r\n",
       {"pack/a.vpak"}},
  };
  for (const Case& c : cases) {
    test::WriteBinaryFile(cache_, c.text);
    const CheckCache cache = ReadCheckCache(cache_.u16string());
    std::vector<std::string> keys;
    for (const auto& item : cache) keys.push_back(item.first);
    EXPECT_EQ(keys, c.keys) << c.name;
  }
  fs::remove(cache_);
  EXPECT_TRUE(ReadCheckCache(cache_.u16string()).empty()) << "missing file";
}

TEST_F(LocalStateTest, TheLastLineForAPathWins) {
  test::WriteBinaryFile(cache_, DigestHex(0x01) + " 1 10 Pack/A.vpak\r\n" +
                               DigestHex(0x40) + " 2 20 b.vpak\r\n" +
                               DigestHex(0x02) + " 3 30 pack/a.VPAK\r\n");
  const CheckCache cache = ReadCheckCache(cache_.u16string());
  ASSERT_EQ(cache.size(), 2u);
  const CacheEntry& entry = cache.at("pack/a.vpak");
  EXPECT_EQ(entry.sha256, Digest(0x02));
  EXPECT_EQ(entry.size, 3u);
  EXPECT_EQ(entry.writeTime, 30u);
}

TEST_F(LocalStateTest, CachePathRunsToTheEndOfTheLine) {
  // Any white space separates the numbers; the path is everything after it, so a record
  // with more text after its path is a path the rule refuses.
  test::WriteBinaryFile(cache_, DigestHex(0x01) + "   7\t8   maps/new_map.vpak\r\n" +
                               DigestHex(0x02) + " 1 2 a.vpak extra\r\n" +
                               DigestHex(0x03) + " 1 2 b.vpak \r\n");
  const CheckCache cache = ReadCheckCache(cache_.u16string());
  ASSERT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.begin()->first, "maps/new_map.vpak");
  EXPECT_EQ(cache.begin()->second.size, 7u);
  EXPECT_EQ(cache.begin()->second.writeTime, 8u);
}

TEST_F(LocalStateTest, WhenTheNewCacheCannotBeMovedTheOldOneStays) {
  const std::string old = DigestHex(0x01) + " 1 1 old.vpak\r\n";
  CheckCache replacement;
  replacement["new.vpak"] = CacheEntry{Digest(0x02), 2, 2};

  // The temporary file cannot be written.
  test::WriteBinaryFile(cache_, old);
  fs::create_directories(dir_ / "patcher_cache.txt.tmp" / "blocker");
  EXPECT_FALSE(WriteCheckCache(cache_.u16string(), replacement));
  EXPECT_EQ(test::ReadBinaryFile(cache_), old);
  fs::remove_all(dir_ / "patcher_cache.txt.tmp");

#ifdef _WIN32
  // The old cache is held open without delete sharing: the move fails.
  HANDLE held = CreateFileW(reinterpret_cast<const wchar_t*>(cache_.u16string().c_str()),
                            GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteCheckCache(cache_.u16string(), replacement));
  CloseHandle(held);
  EXPECT_EQ(test::ReadBinaryFile(cache_), old);
  EXPECT_FALSE(fs::exists(dir_ / "patcher_cache.txt.tmp"));
#else
  // A full disk: a half-written cache never replaces the old one.
  {
    WritesFailAfter full(4);
    EXPECT_FALSE(WriteCheckCache(cache_.u16string(), replacement));
  }
  EXPECT_EQ(test::ReadBinaryFile(cache_), old);
  EXPECT_FALSE(fs::exists(dir_ / "patcher_cache.txt.tmp"));
#endif

  // A folder stands where the cache file is: the move fails and the folder stays.
  fs::remove(cache_);
  fs::create_directories(cache_ / "inside");
  EXPECT_FALSE(WriteCheckCache(cache_.u16string(), replacement));
  EXPECT_TRUE(fs::is_directory(cache_ / "inside"));
  EXPECT_TRUE(ReadCheckCache(cache_.u16string()).empty());
}

}  // namespace
}  // namespace vyr::patcher
