// Paths of the installation and of the program.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "patch/manifest.h"
#include "test_env.h"
#include "platform/file_ops.h"
#include "updater/local_files.h"

namespace vyr::patcher {
namespace {

// Digest bytes climb from the first one in steps of 0x11 and wrap at 256: from 0x1A they run 1A,
// 2B, 3C, 4D, and the last, 0x1A + 31 * 0x11 = 0x229, is kept as 0x29.
vyr::patch::FileEntry Entry(std::string path, std::uint8_t first) {
  vyr::patch::FileEntry entry;
  entry.path = std::move(path);
  entry.size = 5;
  for (std::size_t i = 0; i < entry.sha256.size(); ++i) {
    entry.sha256[i] = static_cast<std::uint8_t>(first + i * 0x11);
  }
  return entry;
}

// Only the joint gets the platform's separator; slashes inside the listed path stay, so a Windows
// result mixes both kinds.
TEST(InstallPath, JoinsWithOneSeparatorAndKeepsSlashes) {
#ifdef _WIN32
  const std::u16string dir = u"C:\\Games\\X";
  EXPECT_EQ(InstallPath(dir, "pack/base.vpak"), u"C:\\Games\\X\\pack/base.vpak");
#else
  const std::u16string dir = u"/games/x";
  EXPECT_EQ(InstallPath(dir, "pack/base.vpak"), u"/games/x/pack/base.vpak");
#endif
  EXPECT_EQ(InstallPath(dir, "VyrClient.exe"), dir + kPathSeparator + u"VyrClient.exe");
  // D0 9A is the UTF-8 form of the single character U+041A: the path is decoded, since widening it
  // byte by byte would give two characters.
  EXPECT_EQ(InstallPath(dir, "maps/\xD0\x9A.vpak"), dir + kPathSeparator + u"maps/\u041A.vpak");
}

// The partial file lies beside its target, and only four digest bytes tell its name apart, as
// eight hex digits.
TEST(PartPath, AppendsTheFirstFourDigestBytesInLowerCaseHex) {
  vyr::patch::FileEntry entry = Entry("pack/base.vpak", 0x1A);
  entry.sha256[0] = 0x1A;
  entry.sha256[1] = 0x2B;
  entry.sha256[2] = 0x3C;
  entry.sha256[3] = 0x4D;
#ifdef _WIN32
  EXPECT_EQ(PartPath(u"C:\\Games\\X", entry), u"C:\\Games\\X\\pack/base.vpak.1a2b3c4d.part");
#else
  EXPECT_EQ(PartPath(u"/games/x", entry), u"/games/x/pack/base.vpak.1a2b3c4d.part");
#endif
  // Another expected content gets another partial file.
  entry.sha256[3] = 0xFE;
  EXPECT_EQ(FileNameOf(PartPath(u"dir", entry)), u"base.vpak.1a2b3cfe.part");
}

TEST(PathParts, ParentAndFileName) {
  EXPECT_EQ(ParentPath(JoinPath(u"a", u"b.txt")), u"a");
  EXPECT_EQ(FileNameOf(JoinPath(u"a", u"b.txt")), u"b.txt");
  // Without a separator the whole text is the file name and the parent is empty.
  EXPECT_EQ(ParentPath(u"plain"), u"");
  EXPECT_EQ(FileNameOf(u"plain"), u"plain");
#ifdef _WIN32
  // Install paths mix both separators.
  EXPECT_EQ(FileNameOf(u"C:\\Games\\X\\pack/base.vpak"), u"base.vpak");
  // The last separator of either kind splits the path.
  EXPECT_EQ(ParentPath(u"C:\\Games\\X\\pack/base.vpak"), u"C:\\Games\\X\\pack");
#endif
}

TEST(ModulePath, NamesThisProgramAndItsFolder) {
  const std::u16string module = ModulePath();
  ASSERT_FALSE(module.empty());
  const std::u16string name = FileNameOf(module);
#ifdef _WIN32
  // The expected name is that of the test program itself, so renaming the program means changing
  // it here too.
  EXPECT_EQ(name, u"updater_local_tests.exe");
#else
  EXPECT_EQ(name, u"updater_local_tests");
#endif
  FileStatus status;
  FileError error;
  ASSERT_TRUE(ReadStatus(module, status, error)) << error.Text();
  EXPECT_EQ(status.kind, EntryKind::File);
  ASSERT_TRUE(ReadStatus(ParentPath(module), status, error)) << error.Text();
  EXPECT_EQ(status.kind, EntryKind::Folder);
}

}  // namespace
}  // namespace vyr::patcher
