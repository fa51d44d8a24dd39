// What the last finished run left installed (data/patcher_installed.txt): the patch's
// own fields (number, date, game program, links, news) and every game file with the
// size and write time it had when the run vouched for it. A later run that cannot get or
// accept a manifest reads it to tell whether the install is still whole, and so may be
// played as it is, and what to show meanwhile.
//
// The fields are written in the manifest's own syntax and read back through its parser,
// so they obey the same rules; each file is one line "installed SIZE TIME PATH".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "patch/manifest.h"
#include "platform/file_ops.h"

namespace vyr::patcher {

struct InstalledFile {
  std::string path;  // the manifest's path
  std::uint64_t size = 0;
  std::uint64_t writeTime = 0;  // as the file check reads it (CheckedWriteTime)
};

struct InstallRecord {
  std::uint64_t version = 0;
  std::string created;
  std::string game;
  std::string website;
  std::string discord;
  std::vector<patch::NewsItem> news;
  std::vector<InstalledFile> files;
};

std::string FormatInstallRecord(const InstallRecord& record);
// False for a text that is not a whole record (no patch number or no game program among
// the files, a line that does not read).
bool ParseInstallRecord(std::string_view text, InstallRecord& record);

// Reads launcherDir's record; false when there is none that reads.
bool ReadInstallRecord(const std::u16string& launcherDir, InstallRecord& record);
// Replaces the record in one step, unless it already holds exactly this.
bool WriteInstallRecord(const std::u16string& launcherDir, const InstallRecord& record, FileError& error);
// Forgets the record: from the moment files start to change, the old one no longer holds.
void RemoveInstallRecord(const std::u16string& launcherDir);

// True when every file of the record is in place with its recorded size and write time;
// otherwise the first one that is not names the reason in why.
bool InstallIsWhole(const std::u16string& launcherDir, const InstallRecord& record, std::u16string& why);

}  // namespace vyr::patcher
