// Replacing a file through a temporary one: a reader sees the old or the new bytes, and
// no failure leaves a temporary file or a damaged old file behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/replace_file.h"
#include "test_env.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace vyr::patcher {
namespace {

struct ReplaceCase {
  const char* name;
  bool oldFileThere;
  bool replaceExisting;
  bool folderAtTemporary;  // the temporary name is taken by a folder: the write fails
  bool folderAtTarget;     // the target is a folder: the move fails
  bool succeeds;
  const char* contentAfter;  // what the target holds afterwards; nullptr when not a file
};

const ReplaceCase kCases[] = {
    {"new_file", false, true, false, false, true, "new"},
    {"replaces_old", true, true, false, false, true, "new"},
    {"keeps_old_without_replace", true, false, false, false, false, "old"},
    {"temporary_blocked_keeps_old", true, true, true, false, false, "old"},
    {"target_is_folder", false, true, false, true, false, nullptr},
};

TEST(ReplaceFile, CasesLeaveOldOrNewAndNoTemporary) {
  for (const ReplaceCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = test::ScratchDir(std::string("replace_file_") + c.name);
    const fs::path target = dir / "state.txt";
    const fs::path temporary = dir / "state.txt.tmp";
    if (c.oldFileThere) test::WriteBinaryFile(target, "old");
    if (c.folderAtTarget) fs::create_directory(target);
    if (c.folderAtTemporary) fs::create_directory(temporary);

    ReplaceFileOptions options;
    options.replaceExisting = c.replaceExisting;
    FileError error;
    EXPECT_EQ(ReplaceFileContents(target.u16string(), "new", options, error), c.succeeds);
    if (!c.succeeds) {
      EXPECT_FALSE(error.step.empty());
    }
    if (c.contentAfter) {
      EXPECT_EQ(test::ReadBinaryFile(target), c.contentAfter);
    } else {
      EXPECT_TRUE(fs::is_directory(target));
    }
    // A blocking folder is not ours to remove; a temporary file of ours never stays.
    EXPECT_EQ(fs::exists(temporary), c.folderAtTemporary);
  }
}

TEST(ReplaceFile, UsesTheGivenTemporarySuffix) {
  const fs::path dir = test::ScratchDir("replace_file_suffix");
  const fs::path target = dir / "manifest.vyr";
  // A folder at the default name does not matter when another name is asked for.
  fs::create_directory(dir / "manifest.vyr.tmp");
  ReplaceFileOptions options;
  options.temporarySuffix = u".0a1b2c3d.tmp";
  FileError error;
  ASSERT_TRUE(ReplaceFileContents(target.u16string(), "body", options, error)) << error.Text();
  EXPECT_EQ(test::ReadBinaryFile(target), "body");
  EXPECT_FALSE(fs::exists(dir / "manifest.vyr.0a1b2c3d.tmp"));
}

}  // namespace
}  // namespace vyr::patcher
