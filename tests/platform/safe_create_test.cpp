// Files created where something may already stand: links are never followed, only a
// plain file of one link is resumed, odd files are never read, read-only targets and
// long paths on Windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "test_env.h"
#include "test_files.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace vyr::patcher {
namespace {

constexpr char kOutside[] = "outside bytes";

// The launcher's name under test, at_, sits one level down in "inside", while outside_ lies beside
// that folder, so damage done through a link shows up in a file the tested call was never given.
// SetUp leaves both names free. A test that compares outside_ must call Reset first, because only
// Reset writes it.
class SafeCreate : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = test::ScratchDir(std::string("safe_create_") + info->name());
    outside_ = dir_ / "outside.txt";
    at_ = dir_ / "inside" / "name";
    fs::create_directories(at_.parent_path());
  }
  // Brings every loop pass back to the same start. at_ goes first: a hard link left there would
  // keep outside_ at two links. outside_ is then rewritten, so a case that changed it cannot spoil
  // the next one. Errors are ignored because at_ may not exist yet.
  void Reset() {
    std::error_code ignored;
    fs::remove_all(at_, ignored);
    fs::remove(at_, ignored);
    test::WriteBinaryFile(outside_, kOutside);
  }

  fs::path dir_, outside_, at_;
};

// plant expects at to be free and its folder to exist, and the hard link also needs outside to be
// there, so Reset comes before it. The name is more than a label: tests compare it with "plain
// file" to choose what they expect.
struct Planted {
  const char* name;
  std::function<void(const fs::path& at, const fs::path& outside)> plant;
};

std::vector<Planted> PlantedThings() {
  std::vector<Planted> things = {
      {"nothing", [](const fs::path&, const fs::path&) {}},
      {"plain file", [](const fs::path& at, const fs::path&) { test::WriteBinaryFile(at, "old bytes"); }},
      {"hard link", [](const fs::path& at, const fs::path& outside) { fs::create_hard_link(outside, at); }},
  };
#ifndef _WIN32
  things.push_back({"symbolic link", [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside, at); }});
  // "gone" is never created, so opening this link for writing in the ordinary way would create a
  // file beside outside_.
  things.push_back({"dangling link", [](const fs::path& at, const fs::path& outside) {
                      fs::create_symlink(outside.parent_path() / "gone", at);
                    }});
  // The link points at the scratch folder that holds both outside_ and the link itself, so a
  // recursive delete that followed it would take outside_ too.
  things.push_back({"link to a folder", [](const fs::path& at, const fs::path& outside) {
                      fs::create_symlink(outside.parent_path(), at);
                    }});
  // ASSERT_EQ returns only from this lambda; the test that called plant runs on after a failure
  // here.
  things.push_back({"fifo", [](const fs::path& at, const fs::path&) { ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); }});
#endif
  return things;
}

// Whatever stood at the name, a fresh file is what gets written, and nothing outside
// changes.
TEST_F(SafeCreate, FreshFilesReplaceWhateverStandsAtTheName) {
  using Writer = std::function<bool(const std::u16string&, FileError&)>;
  const std::vector<std::pair<const char*, Writer>> writers = {
      {"OutputFile::Create",
       [](const std::u16string& path, FileError& error) {
         OutputFile file;
         return file.Create(path, error) && file.Write("new", 3, error) && file.Close(error);
       }},
      {"WriteWholeFile", [](const std::u16string& path, FileError& error) { return WriteWholeFile(path, "new", true, error); }},
  };
  for (const auto& [writerName, write] : writers) {
    for (const Planted& planted : PlantedThings()) {
      SCOPED_TRACE(std::string(writerName) + " over " + planted.name);
      Reset();
      planted.plant(at_, outside_);
      FileError error;
      ASSERT_TRUE(write(at_.u16string(), error)) << error.Text();
      // symlink_status looks at the name itself. Without it a link to outside_ would count as a
      // regular file and pass.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at_)));
      // In the hard link case a count of 2 would mean the old file, shared with outside_, was
      // written in place.
      EXPECT_EQ(fs::hard_link_count(at_), 1u);
      EXPECT_EQ(test::ReadBinaryFile(at_), "new");
      EXPECT_EQ(test::ReadBinaryFile(outside_), kOutside);
      EXPECT_TRUE(fs::is_directory(dir_)) << "a linked folder was emptied";
    }
  }
}

// A resumed file goes on from its end only when it is a plain file of one link; anything
// else is replaced by a fresh file, and the size says which.
TEST_F(SafeCreate, ResumeGoesOnOnlyFromAPlainFile) {
  for (const Planted& planted : PlantedThings()) {
    for (bool throughAppend : {false, true}) {
      SCOPED_TRACE(std::string(planted.name) + (throughAppend ? " (AppendToFile)" : " (OutputFile::Resume)"));
      Reset();
      planted.plant(at_, outside_);
      // A hard link is a regular file too, but its second name is outside_, so appending to it
      // would change that file. It is expected to start afresh, like the links.
      const bool plain = std::string(planted.name) == "plain file";
      FileError error;
      if (throughAppend) {
        ASSERT_TRUE(AppendToFile(at_.u16string(), "+more", error)) << error.Text();
      } else {
        OutputFile file;
        // 99 is neither of the expected sizes, so the check below passes only if Resume sets the
        // value itself.
        std::uint64_t size = 99;
        ASSERT_TRUE(file.Resume(at_.u16string(), size, error)) << error.Text();
        // "old bytes" is 9 bytes long, so the 5 bytes of "+more" follow it and give 14; in the
        // other cases the file starts at 0 and holds only those 5.
        EXPECT_EQ(size, plain ? 9u : 0u);
        ASSERT_TRUE(file.Write("+more", 5, error)) << error.Text();
        ASSERT_TRUE(file.Close(error)) << error.Text();
      }
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at_)));
      EXPECT_EQ(test::ReadBinaryFile(at_), plain ? "old bytes+more" : "+more");
      EXPECT_EQ(test::ReadBinaryFile(outside_), kOutside);
    }
  }
}

TEST_F(SafeCreate, AFolderAtTheNameStaysAndIsAnError) {
  // The child makes the folder non-empty, so its survival at the end shows that none of the four
  // calls cleared the folder out to make room.
  fs::create_directories(at_ / "kept");
  FileError error;
  OutputFile file;
  std::uint64_t size = 0;
  EXPECT_FALSE(file.Create(at_.u16string(), error));
  EXPECT_FALSE(file.Resume(at_.u16string(), size, error));
  EXPECT_FALSE(WriteWholeFile(at_.u16string(), "x", false, error));
  EXPECT_FALSE(ClearOddEntry(at_.u16string(), error));
  EXPECT_TRUE(fs::is_directory(at_ / "kept"));
}

// ClearOddEntry keeps a plain file and removes the rest: the link itself, never its target.
TEST_F(SafeCreate, ClearOddEntryRemovesLinksNotWhatTheyName) {
  for (const Planted& planted : PlantedThings()) {
    SCOPED_TRACE(planted.name);
    Reset();
    planted.plant(at_, outside_);
    FileError error;
    ASSERT_TRUE(ClearOddEntry(at_.u16string(), error)) << error.Text();
    const bool plain = std::string(planted.name) == "plain file";
    // exists on the path alone would follow a dangling link and report false, hiding a link that
    // was left behind. With nothing planted the call must still succeed.
    EXPECT_EQ(fs::exists(fs::symlink_status(at_)), plain);
    EXPECT_EQ(test::ReadBinaryFile(outside_), kOutside);
    // Planting the hard link raised this count to 2; it falls back to 1 when only the name at_ is
    // removed.
    EXPECT_EQ(fs::hard_link_count(outside_), 1u);
  }
}

// Only a regular file within the bound is read; anything else fails at once, without
// waiting for a writer or reading without end.
TEST_F(SafeCreate, ReadRegularFileReadsOnlyBoundedRegularFiles) {
  Reset();
  std::string bytes;
  FileError error;
  test::WriteBinaryFile(at_, "0123456789");
  EXPECT_TRUE(ReadRegularFile(at_.u16string(), 10, bytes, error));
  EXPECT_EQ(bytes, "0123456789");
  // The bound is inclusive: ten bytes pass with a limit of 10 and fail with 9. bytes still holds
  // the ten digits from the call before, so the next check shows that a failed read empties it.
  EXPECT_FALSE(ReadRegularFile(at_.u16string(), 9, bytes, error));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(ReadRegularFile(dir_.u16string(), 1000, bytes, error));
  EXPECT_FALSE(ReadRegularFile((dir_ / "missing").u16string(), 1000, bytes, error));
#ifndef _WIN32
  fs::remove(at_);
  fs::create_symlink(outside_, at_);
  EXPECT_TRUE(ReadRegularFile(at_.u16string(), 1000, bytes, error));  // links to files are read
  EXPECT_EQ(bytes, kOutside);
  // Neither device is a regular file. /dev/zero would never reach an end, and /dev/null would pass
  // for an empty file if only the bytes read were judged.
  for (const char* device : {"/dev/zero", "/dev/null"}) {
    fs::remove(at_);
    fs::create_symlink(device, at_);
    EXPECT_FALSE(ReadRegularFile(at_.u16string(), 1u << 20, bytes, error)) << device;
  }
  fs::remove(at_);
  // The pipe has no writer, so a plain blocking open for reading would hang here instead of
  // failing.
  ASSERT_EQ(mkfifo(at_.c_str(), 0666), 0);
  EXPECT_FALSE(ReadRegularFile(at_.u16string(), 1000, bytes, error));
#endif
}

#ifdef _WIN32
TEST_F(SafeCreate, LongPathForms) {
  // Windows does not normalise a path that starts with \\?\, so forward slashes have to be turned
  // into backslashes beforehand.
  EXPECT_EQ(Win32LongPath(u"C:\\Games/VYR\\pack/a.vpak"), u"\\\\?\\C:\\Games\\VYR\\pack\\a.vpak");
  EXPECT_EQ(Win32LongPath(u"\\\\server\\share\\x/y"), u"\\\\?\\UNC\\server\\share\\x\\y");
  EXPECT_EQ(Win32LongPath(u"\\\\?\\C:\\already"), u"\\\\?\\C:\\already");
  // The prefix needs a full path, so a relative one is made absolute. What comes in between
  // depends on the current folder, so only the prefix and the last 13 characters, "\rel\file.txt",
  // are checked.
  const std::u16string relative = Win32LongPath(u"rel/file.txt");
  EXPECT_EQ(relative.rfind(u"\\\\?\\", 0), 0u);
  EXPECT_EQ(relative.substr(relative.size() - 13), u"\\rel\\file.txt");
}

// Windows refuses to replace or delete a read-only file; the file layer clears the flag.
TEST_F(SafeCreate, ReadOnlyTargetsAreReplacedAndRemoved) {
  auto readOnly = [](const fs::path& path) {
    SetFileAttributesW(path.wstring().c_str(), FILE_ATTRIBUTE_READONLY);
  };
  FileError error;
  test::WriteBinaryFile(at_, "old");
  readOnly(at_);
  test::WriteBinaryFile(dir_ / "new", "new");
  ASSERT_TRUE(MovePath((dir_ / "new").u16string(), at_.u16string(), kMoveReplaceExisting, error)) << error.Text();
  EXPECT_EQ(test::ReadBinaryFile(at_), "new");
  // The flag belongs to the file, and the move put a different file at this name, so it has to be
  // set again before the removal.
  readOnly(at_);
  ASSERT_TRUE(RemoveFile(at_.u16string(), error)) << error.Text();
  EXPECT_FALSE(fs::exists(at_));
  test::WriteBinaryFile(at_, "old");
  readOnly(at_);
  ASSERT_TRUE(WriteWholeFile(at_.u16string(), "fresh", false, error)) << error.Text();
  EXPECT_EQ(test::ReadBinaryFile(at_), "fresh");
}
#endif

}  // namespace
}  // namespace vyr::patcher
