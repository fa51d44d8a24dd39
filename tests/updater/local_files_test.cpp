// Paths of the installation and file times.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "patch/manifest.h"
#include "test_env.h"
#include "platform/file_ops.h"
#include "updater/local_files.h"

namespace vyr::patcher {
namespace {

std::u16string Dir(const std::filesystem::path& path) { return path.u16string(); }

vyr::patch::FileEntry Entry(std::string path, std::uint8_t first) {
  vyr::patch::FileEntry entry;
  entry.path = std::move(path);
  entry.size = 5;
  for (std::size_t i = 0; i < entry.sha256.size(); ++i) {
    entry.sha256[i] = static_cast<std::uint8_t>(first + i * 0x11);
  }
  return entry;
}

TEST(InstallPath, JoinsWithOneSeparatorAndKeepsSlashes) {
#ifdef _WIN32
  const std::u16string dir = u"C:\\Games\\X";
  EXPECT_EQ(InstallPath(dir, "pack/base.vpak"), u"C:\\Games\\X\\pack/base.vpak");
#else
  const std::u16string dir = u"/games/x";
  EXPECT_EQ(InstallPath(dir, "pack/base.vpak"), u"/games/x/pack/base.vpak");
#endif
  EXPECT_EQ(InstallPath(dir, "VyrClient.exe"), dir + kPathSeparator + u"VyrClient.exe");
  EXPECT_EQ(InstallPath(dir, "maps/\xD0\x9A.vpak"), dir + kPathSeparator + u"maps/\u041A.vpak");
}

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
  EXPECT_EQ(ParentPath(u"plain"), u"");
  EXPECT_EQ(FileNameOf(u"plain"), u"plain");
#ifdef _WIN32
  // Install paths mix both separators.
  EXPECT_EQ(FileNameOf(u"C:\\Games\\X\\pack/base.vpak"), u"base.vpak");
  EXPECT_EQ(ParentPath(u"C:\\Games\\X\\pack/base.vpak"), u"C:\\Games\\X\\pack");
#endif
}

TEST(ModulePath, NamesThisProgramAndItsFolder) {
  const std::u16string module = ModulePath();
  ASSERT_FALSE(module.empty());
  const std::u16string name = FileNameOf(module);
#ifdef _WIN32
  EXPECT_EQ(name, u"updater_local_tests.exe");
#else
  EXPECT_EQ(name, u"updater_local_tests");
#endif
  EXPECT_EQ(LauncherDirectory(), ParentPath(module));
  FileStatus status;
  FileError error;
  ASSERT_TRUE(ReadStatus(module, status, error)) << error.Text();
  EXPECT_EQ(status.kind, EntryKind::File);
  ASSERT_TRUE(ReadStatus(LauncherDirectory(), status, error)) << error.Text();
  EXPECT_EQ(status.kind, EntryKind::Folder);
}

TEST(LastWriteTime, IsZeroForAMissingFile) {
  const auto dir = Dir(test::ScratchDir("last_write_missing"));
  EXPECT_EQ(LastWriteTime(JoinPath(dir, u"missing.bin")), 0u);
  EXPECT_EQ(LastWriteTime(JoinPath(JoinPath(dir, u"no-folder"), u"missing.bin")), 0u);
}

TEST(LastWriteTime, CountsTicksSince1601) {
  const auto dir = Dir(test::ScratchDir("last_write_ticks"));
  const std::u16string file = JoinPath(dir, u"file.bin");
  FileError error;
  ASSERT_TRUE(WriteWholeFile(file, "abc", false, error)) << error.Text();
  // Seconds since 1601 of now, from the C library's Unix time.
  const std::uint64_t now = static_cast<std::uint64_t>(std::time(nullptr)) + 11644473600ULL;
  const std::uint64_t seconds = LastWriteTime(file) / 10000000ULL;
  EXPECT_LE(seconds, now + 5);
  EXPECT_GE(seconds + 60, now);

  // A chosen time reads back to the tick (2021-01-01 00:00:00.1234567 UTC).
  const std::uint64_t chosen = 132539328001234567ULL;
  ASSERT_TRUE(SetWriteTime(file, chosen, error)) << error.Text();
  EXPECT_EQ(LastWriteTime(file), chosen);
}

}  // namespace
}  // namespace vyr::patcher
