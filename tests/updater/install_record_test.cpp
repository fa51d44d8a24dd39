// The record of the last finished install: what it keeps reads back the same, and a record
// that does not read as a whole one is no record (so nothing is played on its word).
#include <gtest/gtest.h>

#include "updater/install_record.h"

namespace vyr::patcher {
namespace {

TEST(InstallRecord, ReadsBackWhatWasKept) {
  InstallRecord record;
  record.version = 42;
  record.created = "2026-12-01 18:30";
  record.game = "VyrClient.exe";
  record.website = "https://example.com/vyr";
  record.news = {{"2026-12-01", "Patch 42", "Maps | fixes"}, {"", "", "Only a text"}};
  record.files = {{"VyrClient.exe", 10, 133000000000000000ull}, {"pack/a.vpak", 8589934592ull, 1}};
  InstallRecord back;
  ASSERT_TRUE(ParseInstallRecord(FormatInstallRecord(record), back));
  EXPECT_EQ(back.version, 42u);
  EXPECT_EQ(back.created, record.created);
  EXPECT_EQ(back.game, record.game);
  EXPECT_EQ(back.website, record.website);
  EXPECT_EQ(back.discord, "");
  ASSERT_EQ(back.news.size(), 2u);
  EXPECT_EQ(back.news[0].text, "Maps | fixes");
  EXPECT_EQ(back.news[1].text, "Only a text");
  ASSERT_EQ(back.files.size(), 2u);
  EXPECT_EQ(back.files[1].path, "pack/a.vpak");
  EXPECT_EQ(back.files[1].size, 8589934592ull);
  EXPECT_EQ(back.files[0].writeTime, 133000000000000000ull);
}

TEST(InstallRecord, WhatIsNotAWholeRecordIsNone) {
  const std::string head = "vyr-patch 1\nversion 3\n";
  const std::string game = "installed 10 5 VyrClient.exe\n";
  for (const std::string& text : std::vector<std::string>{
           "",
           "version 3\n" + game,                              // not in the record's form
           "vyr-patch 1\n" + game,                            // no patch number
           head + "installed 10 5 pack/a.vpak\n",             // the game program not among the files
           head + game + "installed 10 5 ../outside.exe\n",   // a path no manifest may list
           head + game + "installed ten 5 pack/a.vpak\n",
           head + game + "installed 10 pack/a.vpak\n",
           head + "game Other.exe\n" + game,
           head + "news a|b\n" + game}) {
    SCOPED_TRACE(text);
    InstallRecord record;
    EXPECT_FALSE(ParseInstallRecord(text, record));
  }
}

}  // namespace
}  // namespace vyr::patcher
