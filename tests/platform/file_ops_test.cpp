// The file operations layer against real files: results, and the system's own codes when
// an operation fails.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <set>

#include "test_env.h"
#include "test_files.h"
#include "platform/file_ops.h"
#include "platform/folder_scan.h"
#include "platform/input_file.h"
#include "platform/paths.h"
#include "platform/utf.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace vyr::patcher {
namespace {

// The codes each backend reports for the same condition.
#ifdef _WIN32
constexpr std::uint32_t kNotFound = 2;        // ERROR_FILE_NOT_FOUND
// Windows tells a missing file from a missing folder on the way to it, so the tests pick the
// constant by which part of the path is absent.
constexpr std::uint32_t kPathNotFound = 3;    // ERROR_PATH_NOT_FOUND
constexpr std::uint32_t kAccessDenied = 5;    // ERROR_ACCESS_DENIED
constexpr std::uint32_t kAlreadyExists = 183; // ERROR_ALREADY_EXISTS
#else
constexpr std::uint32_t kNotFound = 2;        // ENOENT
// The same value as kNotFound, because ENOENT covers both conditions here. The tests can still use
// the two names without a platform switch.
constexpr std::uint32_t kPathNotFound = 2;    // ENOENT
constexpr std::uint32_t kAlreadyExists = 17;  // EEXIST
#endif

// Gives each test a scratch folder named after it, so files left by one test do not reach another.
// At makes paths for the functions being tested, while HostPath names the same entries for the
// standard library, which prepares and inspects the files independently of those functions.
class FileOps : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = test::ScratchDir(std::string("file_ops_") + info->name());
    root_ = dir_.u16string();
  }
  std::u16string At(std::u16string_view name) const { return JoinPath(root_, name); }
  fs::path HostPath(std::u16string_view name) const { return dir_ / fs::path(std::u16string(name)); }

  fs::path dir_;
  std::u16string root_;
};

TEST_F(FileOps, ErrorTextNamesStepAndCode) {
  FileError error{"MoveFileExW", 32};
  EXPECT_EQ(error.Text(), "MoveFileExW failed (32)");
}

// Without the replace flag an existing target makes the move fail, and both files must keep their
// content.
TEST_F(FileOps, MoveReplacesOnlyWhenAsked) {
  test::WriteBinaryFile(HostPath(u"new"), "new bytes");
  test::WriteBinaryFile(HostPath(u"old"), "old");
  FileError error;
  EXPECT_FALSE(MovePath(At(u"new"), At(u"old"), 0, error));
  EXPECT_EQ(error.code, kAlreadyExists) << error.Text();
  EXPECT_EQ(test::ReadBinaryFile(HostPath(u"old")), "old");
  EXPECT_EQ(test::ReadBinaryFile(HostPath(u"new")), "new bytes");

  for (unsigned flags : {kMoveReplaceExisting, kMoveReplaceExisting | kMoveWriteThrough}) {
    // The source is written anew in each round, since the move before took it away. The flags in
    // its content show which round produced the target.
    test::WriteBinaryFile(HostPath(u"new"), "new bytes " + std::to_string(flags));
    ASSERT_TRUE(MovePath(At(u"new"), At(u"old"), flags, error)) << error.Text();
    EXPECT_EQ(test::ReadBinaryFile(HostPath(u"old")), "new bytes " + std::to_string(flags));
    EXPECT_FALSE(fs::exists(HostPath(u"new")));
  }
  // Without a target the plain move works too.
  ASSERT_TRUE(MovePath(At(u"old"), At(u"moved"), kMoveWriteThrough, error)) << error.Text();
  // The file moved here is the one left by the last round, and its content shows that the two
  // flags together have the value 3.
  EXPECT_EQ(test::ReadBinaryFile(HostPath(u"moved")), "new bytes 3");
}

TEST_F(FileOps, MoveFailuresCarryTheSystemCode) {
  test::WriteBinaryFile(HostPath(u"file"), "x");
  fs::create_directories(HostPath(u"folder/inner"));
  struct Case {
    const char* name;
    std::u16string from;
    std::u16string to;
    std::uint32_t code;
  };
  const Case cases[] = {
      {"missing source", At(u"missing"), At(u"target"), kNotFound},
      {"missing target folder", At(u"file"), JoinPath(At(u"no-folder"), u"target"), kPathNotFound},
#ifdef _WIN32
      {"target is a folder", At(u"file"), At(u"folder"), kAccessDenied},
#else
      {"target is a folder", At(u"file"), At(u"folder"), 21},  // EISDIR
#endif
  };
  // Both flag sets allow replacing, so the folder row shows that this permission covers files
  // only.
  for (const Case& c : cases) {
    for (unsigned flags : {kMoveReplaceExisting, kMoveReplaceExisting | kMoveWriteThrough}) {
      // A fresh error for each call, so neither the code nor the step can be left over from the
      // row before.
      FileError error;
      EXPECT_FALSE(MovePath(c.from, c.to, flags, error)) << c.name;
      EXPECT_EQ(error.code, c.code) << c.name << ": " << error.Text();
      EXPECT_FALSE(error.step.empty()) << c.name;
    }
  }
  // The source of the failed moves must still be in place with its content.
  EXPECT_EQ(test::ReadBinaryFile(HostPath(u"file")), "x");
}

#ifdef _WIN32
// A file the game holds open without delete sharing cannot be replaced, and the code says
// why: Windows reports a sharing violation (32), Wine 8 access denied (5).
TEST_F(FileOps, MoveOntoALockedTargetIsASharingViolation) {
  test::WriteBinaryFile(HostPath(u"part"), "new");
  test::WriteBinaryFile(HostPath(u"target"), "old");
  // Sharing is limited to reading, so for as long as this handle is open the system refuses to
  // replace or delete the file.
  HANDLE held = CreateFileW(reinterpret_cast<const wchar_t*>(At(u"target").c_str()), GENERIC_READ,
                            FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  FileError error;
  EXPECT_FALSE(MovePath(At(u"part"), At(u"target"), kMoveReplaceExisting | kMoveWriteThrough, error));
  EXPECT_TRUE(error.code == 32u || error.code == 5u) << error.Text();
  EXPECT_EQ(error.step, "MoveFileExW");
  // The handle must be closed before the second move, which repeats the same call and succeeds
  // only because the target is free again.
  CloseHandle(held);
  EXPECT_EQ(test::ReadBinaryFile(HostPath(u"target")), "old");
  ASSERT_TRUE(MovePath(At(u"part"), At(u"target"), kMoveReplaceExisting | kMoveWriteThrough, error))
      << error.Text();
  EXPECT_EQ(test::ReadBinaryFile(HostPath(u"target")), "new");
}
#endif

// Every reader of a file's write time gives the same 100 ns ticks since 1601 (what the
// check cache stores, and what the C++ library's clock says too): the status, the folder
// listing, the one-pass scan and an open file.
TEST_F(FileOps, EveryReaderGivesTheWriteTimeInTicksSince1601) {
  test::WriteBinaryFile(HostPath(u"f"), "abc");
#ifdef _WIN32
  const std::uint64_t chosen = 132539328070000000ULL;  // 2021-01-01 00:00:07 UTC: MinGW's library sets whole seconds
#else
  // The fraction uses all seven digits, so a reader that rounds to microseconds, milliseconds or
  // seconds gives a different number.
  const std::uint64_t chosen = 132539328001234567ULL;  // 2021-01-01 00:00:00.1234567 UTC
#endif
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
  // The subtracted ticks are the span from 1601 to 1970, 11644473600 seconds. For the value ending
  // in 1234567 the result is 16094592001234567 ticks, or 1609459200.1234567 seconds of Unix time.
  const std::chrono::sys_time<Ticks> sys(Ticks(static_cast<std::int64_t>(chosen) - 116444736000000000LL));
  fs::last_write_time(HostPath(u"f"), std::chrono::file_clock::from_sys(sys));
  FileError error;
  FileStatus status;
  ASSERT_TRUE(ReadStatus(At(u"f"), status, error)) << error.Text();
  EXPECT_EQ(status.writeTime, chosen) << "ReadStatus";
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(ListFolder(root_, entries, error)) << error.Text();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].writeTime, chosen) << "ListFolder";
  std::uint64_t scanned = 0;
  bool missing = false;
  // The folder holds a single file, so the one value kept by the callback belongs to it.
  ASSERT_TRUE(ScanFolder(root_, [&](const ScannedEntry& entry) { scanned = entry.writeTime; }, missing, error))
      << error.Text();
  EXPECT_EQ(scanned, chosen) << "ScanFolder";
  InputFile input;
  ASSERT_TRUE(input.Open(At(u"f"), error)) << error.Text();
  EXPECT_EQ(input.Opened().writeTime, chosen) << "InputFile";
}

TEST_F(FileOps, StatusOfFilesFoldersAndNothing) {
  test::WriteBinaryFile(HostPath(u"file"), std::string(1234, 'a'));
  fs::create_directories(HostPath(u"folder"));
  FileStatus status;
  FileError error;
  ASSERT_TRUE(ReadStatus(At(u"file"), status, error)) << error.Text();
  EXPECT_EQ(status.kind, EntryKind::File);
  EXPECT_EQ(status.size, 1234u);
  EXPECT_FALSE(status.isLink);
  // A fresh file's time is now, in ticks since 1601 (from the C library's Unix time).
  const std::uint64_t now = static_cast<std::uint64_t>(std::time(nullptr)) + 11644473600ULL;
  // Whole seconds are compared with some slack: the file's time may be up to 5 seconds ahead of
  // the clock read after it, or up to 60 behind.
  EXPECT_LE(status.writeTime / 10000000ULL, now + 5);
  EXPECT_GE(status.writeTime / 10000000ULL + 60, now);

  ASSERT_TRUE(ReadStatus(At(u"folder"), status, error)) << error.Text();
  EXPECT_EQ(status.kind, EntryKind::Folder);
  // A folder's size is given as 0 and not as the size some file systems record for the folder
  // itself.
  EXPECT_EQ(status.size, 0u);

  // Nothing there, also below a missing folder or below a file: not an error.
  for (const std::u16string& path :
       {At(u"missing"), JoinPath(At(u"no-folder"), u"x"), JoinPath(At(u"file"), u"x")}) {
    // Set to another kind before each call, so a Missing left by the previous path cannot pass for
    // a new answer.
    status.kind = EntryKind::Other;
    ASSERT_TRUE(ReadStatus(path, status, error)) << error.Text();
    EXPECT_EQ(status.kind, EntryKind::Missing);
  }
}

#ifndef _WIN32
TEST_F(FileOps, StatusFollowsLinksAndReportsDanglingOnes) {
  test::WriteBinaryFile(HostPath(u"target"), "12345");
  fs::create_symlink(HostPath(u"target"), HostPath(u"link"));
  fs::create_symlink(HostPath(u"gone"), HostPath(u"dangling"));
  FileStatus status;
  FileError error;
  ASSERT_TRUE(ReadStatus(At(u"link"), status, error)) << error.Text();
  EXPECT_EQ(status.kind, EntryKind::File);
  EXPECT_TRUE(status.isLink);
  // The five bytes are the target's content; the link is followed for kind and size, and isLink
  // alone tells that there was one.
  EXPECT_EQ(status.size, 5u);
  // A link to nothing is a failure, not Missing: an entry does exist under that name, and a caller
  // must not take the place for free.
  EXPECT_FALSE(ReadStatus(At(u"dangling"), status, error));
  EXPECT_EQ(error.code, kNotFound) << error.Text();
}
#endif

TEST_F(FileOps, RemoveDeletesFilesOnly) {
  test::WriteBinaryFile(HostPath(u"file"), "x");
  fs::create_directories(HostPath(u"folder"));
  FileError error;
  ASSERT_TRUE(RemoveFile(At(u"file"), error)) << error.Text();
  EXPECT_FALSE(fs::exists(HostPath(u"file")));
  // Removing what is already gone fails with the not-found code, whereas ReadStatus treats the
  // same absence as a normal answer.
  EXPECT_FALSE(RemoveFile(At(u"file"), error));
  EXPECT_EQ(error.code, kNotFound) << error.Text();
  // Even an empty folder is refused and has to stay.
  EXPECT_FALSE(RemoveFile(At(u"folder"), error));
  EXPECT_NE(error.code, 0u);
  EXPECT_TRUE(fs::is_directory(HostPath(u"folder")));
}

TEST_F(FileOps, MakeFoldersCreatesParentsAndStopsAtAFile) {
  FileError error;
  const std::u16string deep = JoinPath(JoinPath(At(u"a"), u"b"), u"c");
  ASSERT_TRUE(MakeFolders(deep, error)) << error.Text();
  EXPECT_TRUE(fs::is_directory(HostPath(u"a/b/c")));
  EXPECT_TRUE(MakeFolders(deep, error)) << "an existing folder is success";
  // Mixed separators, as install paths have them on Windows.
  ASSERT_TRUE(MakeFolders(At(u"a/x/y"), error)) << error.Text();
  EXPECT_TRUE(fs::is_directory(HostPath(u"a/x/y")));

  test::WriteBinaryFile(HostPath(u"file"), "x");
  // Cleared first, so that a nonzero code must come from the call that follows.
  error = FileError();
  // An existing entry counts as success only if it is a folder; a file in the place of the last or
  // of an inner folder stops the call and keeps its content.
  EXPECT_FALSE(MakeFolders(At(u"file"), error));
  EXPECT_NE(error.code, 0u);
  error = FileError();
  EXPECT_FALSE(MakeFolders(JoinPath(At(u"file"), u"sub"), error));
  EXPECT_NE(error.code, 0u);
  EXPECT_EQ(test::ReadBinaryFile(HostPath(u"file")), "x");
}

TEST_F(FileOps, FreeSpaceOfAnExistingFolderOnly) {
  std::uint64_t freeBytes = 0;
  FileError error;
  ASSERT_TRUE(FreeDiskSpace(root_, freeBytes, error)) << error.Text();
  EXPECT_GT(freeBytes, 0u);
  const auto host = fs::space(dir_);
  // Other programs write meanwhile: agree within 1 GiB.
  const std::uint64_t hostFree = host.available;
  // Both numbers are unsigned, so the smaller is taken from the larger; the other way round the
  // result would wrap to a huge value.
  const std::uint64_t difference = freeBytes > hostFree ? freeBytes - hostFree : hostFree - freeBytes;
  EXPECT_LT(difference, 1ULL << 30);

  // The call does not fall back to the nearest existing parent, so a caller has to pass a folder
  // that is already there.
  EXPECT_FALSE(FreeDiskSpace(JoinPath(At(u"missing"), u"deeper"), freeBytes, error));
  EXPECT_NE(error.code, 0u);
}

TEST_F(FileOps, ListFolderGivesSortedEntriesWithKinds) {
  test::WriteBinaryFile(HostPath(u"b.txt"), "bb");
  test::WriteBinaryFile(HostPath(u"a.vpak"), "a");
  fs::create_directories(HostPath(u"sub"));
  // Lies one level down, so the count of three entries below also proves that the listing does not
  // descend.
  test::WriteBinaryFile(HostPath(u"sub/inner"), "not listed");
  std::vector<FolderEntry> entries;
  FileError error;
  ASSERT_TRUE(ListFolder(root_, entries, error)) << error.Text();
  ASSERT_EQ(entries.size(), 3u);
  // The file b.txt was created first, so this order comes from sorting by name and not from the
  // order of creation.
  EXPECT_EQ(entries[0].name, u"a.vpak");
  EXPECT_EQ(entries[0].kind, EntryKind::File);
  EXPECT_EQ(entries[0].size, 1u);
  EXPECT_EQ(entries[0].path, At(u"a.vpak"));
  EXPECT_EQ(entries[1].name, u"b.txt");
  EXPECT_EQ(entries[1].size, 2u);
  FileStatus status;
  ASSERT_TRUE(ReadStatus(At(u"b.txt"), status, error)) << error.Text();
  // A listing and a single status must agree to the tick, or a file would look changed depending
  // on which of them read it.
  EXPECT_EQ(entries[1].writeTime, status.writeTime);
  EXPECT_EQ(entries[2].name, u"sub");
  EXPECT_EQ(entries[2].kind, EntryKind::Folder);

  // A missing folder is an error and not an empty list, so a caller can tell the two apart.
  EXPECT_FALSE(ListFolder(At(u"missing"), entries, error));
  EXPECT_NE(error.code, 0u);
}

// The stale-partial-file sweep: every ".part" outside folders named "data".
TEST_F(FileOps, WalkSkipsFoldersTheVisitorDeclinesAndAllowsDeletion) {
  // Covers a partial file at three depths, a data folder at two, a suffix in capitals and a
  // finished file. The names also serve as content.
  for (const char* name : {"top.part", "pack/a.vpak.11223344.part", "pack/deep/x.part",
                           "data/keep.part", "pack/data/keep.part", "pack/UPPER.PART",
                           "pack/a.vpak"}) {
    fs::create_directories((dir_ / name).parent_path());
    test::WriteBinaryFile(dir_ / name, name);
  }
  std::set<std::u16string> seen;
  FileError error;
  const bool walked = WalkFolder(
      root_,
      [&](const FolderEntry& entry) {
        seen.insert(entry.name);
        // For a folder the returned value decides whether the walk goes into it. The folder data
        // is thus reported itself, but nothing inside it is.
        if (entry.kind == EntryKind::Folder) return entry.name != u"data";
        const std::u16string& name = entry.name;
        // The length test comes first because size() - 5 would wrap for shorter names. The
        // comparison is exact, which is why UPPER.PART stays.
        if (name.size() > 5 && name.compare(name.size() - 5, 5, u".part") == 0) {
          FileError ignored;
          // Deletes the entry while its folder is still being walked; the walk must carry on and
          // return success all the same.
          RemoveFile(entry.path, ignored);
        }
        // Returning false for a file does not end the walk, as the files further on are still
        // visited.
        return false;
      },
      error);
  ASSERT_TRUE(walked) << error.Text();
  EXPECT_FALSE(fs::exists(dir_ / "top.part"));
  EXPECT_FALSE(fs::exists(dir_ / "pack/a.vpak.11223344.part"));
  EXPECT_FALSE(fs::exists(dir_ / "pack/deep/x.part"));
  EXPECT_TRUE(fs::exists(dir_ / "data/keep.part"));
  EXPECT_TRUE(fs::exists(dir_ / "pack/data/keep.part"));
  EXPECT_TRUE(fs::exists(dir_ / "pack/UPPER.PART"));
  EXPECT_TRUE(fs::exists(dir_ / "pack/a.vpak"));
  EXPECT_EQ(seen.count(u"keep.part"), 0u) << "a declined folder is not entered";
  EXPECT_EQ(seen.count(u"deep"), 1u);

  EXPECT_FALSE(WalkFolder(At(u"missing"), [](const FolderEntry&) { return true; }, error));
  EXPECT_NE(error.code, 0u);
}

#ifndef _WIN32
TEST_F(FileOps, WalkDoesNotFollowFolderLinks) {
  fs::create_directories(HostPath(u"real"));
  test::WriteBinaryFile(HostPath(u"real/x.part"), "x");
  fs::create_directory_symlink(HostPath(u"real"), HostPath(u"linked"));
  // A link back up would loop forever if it were followed.
  fs::create_directory_symlink(dir_, HostPath(u"real/loop"));
  std::vector<std::u16string> paths;
  FileError error;
  // The visitor accepts everything, links included, so it is the walk itself that must not enter a
  // linked folder.
  ASSERT_TRUE(WalkFolder(root_, [&](const FolderEntry& entry) {
    paths.push_back(entry.path);
    return true;
  }, error)) << error.Text();
  std::set<std::u16string> found(paths.begin(), paths.end());
  // The set drops duplicates, so equal sizes mean that no path was visited twice.
  EXPECT_EQ(found.size(), paths.size());
  EXPECT_TRUE(found.count(At(u"linked")));
  EXPECT_TRUE(found.count(JoinPath(At(u"real"), u"x.part")));
  EXPECT_FALSE(found.count(JoinPath(At(u"linked"), u"x.part")));
  EXPECT_TRUE(found.count(JoinPath(At(u"real"), u"loop")));
  // The four are real, linked, real/x.part and real/loop: both links are reported as entries, and
  // nothing is listed below them.
  EXPECT_EQ(paths.size(), 4u);
}
#endif

TEST_F(FileOps, WholeFilesAndAppends) {
  FileError error;
  ASSERT_TRUE(WriteWholeFile(At(u"f"), "first version", true, error)) << error.Text();
  // The new text is shorter than the first, so a write that did not cut the file would leave old
  // bytes at the end.
  ASSERT_TRUE(WriteWholeFile(At(u"f"), "2nd", false, error)) << error.Text();
  std::string bytes;
  ASSERT_TRUE(ReadRegularFile(At(u"f"), UINT64_MAX, bytes, error)) << error.Text();
  EXPECT_EQ(bytes, "2nd");
  ASSERT_TRUE(AppendToFile(At(u"f"), "+more", error)) << error.Text();
  // Appending creates a file that does not exist yet.
  ASSERT_TRUE(AppendToFile(At(u"new"), "created", error)) << error.Text();
  EXPECT_EQ(test::ReadBinaryFile(HostPath(u"f")), "2nd+more");
  EXPECT_EQ(test::ReadBinaryFile(HostPath(u"new")), "created");
  // Embedded zero bytes and a large body come back whole.
  std::string large(3 * 65536 + 17, '\0');
  // Multiplying by 7 runs through all 256 byte values, zero, line ends and 0x1a among them, before
  // repeating. The length of 196625 bytes is 17 more than three blocks of 64 KiB, so a short last
  // block is read as well.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(WriteWholeFile(At(u"large"), large, false, error)) << error.Text();
  ASSERT_TRUE(ReadRegularFile(At(u"large"), UINT64_MAX, bytes, error)) << error.Text();
  EXPECT_TRUE(bytes == large);

  EXPECT_FALSE(ReadRegularFile(At(u"missing"), UINT64_MAX, bytes, error));
  EXPECT_EQ(error.code, kNotFound) << error.Text();
  fs::create_directories(HostPath(u"folder"));
  EXPECT_FALSE(WriteWholeFile(At(u"folder"), "x", false, error));
  EXPECT_NE(error.code, 0u);
  EXPECT_FALSE(AppendToFile(At(u"folder"), "x", error));
  EXPECT_NE(error.code, 0u);
}

TEST_F(FileOps, OutputFileAppendsOrTruncatesAndSharesOnlyReading) {
  test::WriteBinaryFile(HostPath(u"part"), "0123");
  FileError error;
  {
    OutputFile out;
    std::uint64_t size = 0;
    ASSERT_TRUE(out.Resume(At(u"part"), size, error)) << error.Text();
    // Resume keeps what is there and reports its length, which tells the caller where to go on;
    // the next write lands after those 4 bytes.
    EXPECT_EQ(size, 4u);
    ASSERT_TRUE(out.Write("4567", 4, error)) << error.Text();
    // Others may read while the download runs.
    std::string bytes;
    // The new bytes must be visible while the file is still open for writing, not only after
    // Close.
    ASSERT_TRUE(ReadRegularFile(At(u"part"), UINT64_MAX, bytes, error)) << error.Text();
    EXPECT_EQ(bytes, "01234567");
#ifdef _WIN32
    // A second writer (another run on the same folder) is refused instead of mixing its
    // bytes in, and cannot remove the file either.
    OutputFile second;
    std::uint64_t held = 0;
    EXPECT_FALSE(second.Resume(At(u"part"), held, error));
    EXPECT_EQ(error.code, static_cast<std::uint32_t>(ERROR_SHARING_VIOLATION)) << error.Text();
    EXPECT_FALSE(AppendToFile(At(u"part"), "xx", error));
    EXPECT_EQ(error.code, static_cast<std::uint32_t>(ERROR_SHARING_VIOLATION)) << error.Text();
#endif
    ASSERT_TRUE(out.Close(error)) << error.Text();
    EXPECT_FALSE(out.Write("x", 1, error)) << "a closed file takes no more bytes";
  }
  // Works now that the writer has closed the file, so the handle was really given up.
  ASSERT_TRUE(AppendToFile(At(u"part"), "89", error)) << error.Text();
  EXPECT_EQ(test::ReadBinaryFile(HostPath(u"part")), "0123456789");
  {
    OutputFile out;
    // Unlike Resume, Create empties the existing file: of the ten bytes only the two written next
    // remain.
    ASSERT_TRUE(out.Create(At(u"part"), error)) << error.Text();
    ASSERT_TRUE(out.Write("ab", 2, error)) << error.Text();
  }  // closed by its owner
  EXPECT_EQ(test::ReadBinaryFile(HostPath(u"part")), "ab");

  OutputFile blocked;
  EXPECT_FALSE(blocked.Create(JoinPath(At(u"no-folder"), u"part"), error));
  EXPECT_EQ(error.code, kPathNotFound) << error.Text();
  // After a failed Create the object holds no file, so a write must report failure as it does
  // after Close.
  EXPECT_FALSE(blocked.Write("x", 1, error));
}

}  // namespace
}  // namespace vyr::patcher
