/*
 * Turns the record of an installed patch into text and back, stores it for the launcher folder,
 * and compares the recorded files with the disk. FormatInstallRecord and ParseInstallRecord must
 * agree on the keywords, since one reads what the other wrote. InstallIsWhole looks at size and
 * write time only and hashes nothing.
 */
#include "updater/install_record.h"

#include "platform/ascii.h"
#include "platform/install_layout.h"
#include "platform/paths.h"
#include "platform/replace_file.h"
#include "platform/utf.h"
#include "updater/local_files.h"

namespace vyr::patcher {
namespace {

// Far above a record of the largest manifest (a few MiB), small enough to read whole.
constexpr std::uint64_t kMaxRecordBytes = 64ull << 20;
constexpr std::string_view kInstalled = "installed";

void AddLine(std::string& out, std::string_view keyword, std::string_view value) {
  out.append(keyword);
  out += ' ';
  out.append(value);
  out += '\n';
}

// "SIZE TIME PATH".
bool ParseInstalled(std::string_view value, InstalledFile& file) {
  std::string_view size, rest, time, path;
  // "1024 77 maps/m.bin" gives size 1024, time 77 and path maps/m.bin.
  patch::SplitKeyword(value, size, rest);
  patch::SplitKeyword(rest, time, path);
  // InstallIsWhole later joins this path to the launcher folder, so one disallowed path rejects
  // the whole record.
  if (!patcher::ParseDecimal(size, file.size) || !patcher::ParseDecimal(time, file.writeTime) ||
      !patch::IsAllowedFilePath(path)) {
    return false;
  }
  file.path.assign(path);
  return true;
}

}  // namespace

// The text depends on nothing but the record, so equal records give equal text; WriteInstallRecord
// relies on this to skip a write. Optional fields that are empty get no line.
std::string FormatInstallRecord(const InstallRecord& record) {
  std::string out = "vyr-patch 1\n";
  AddLine(out, "version", std::to_string(record.version));
  if (!record.created.empty()) AddLine(out, "created", record.created);
  AddLine(out, "game", record.game);
  if (!record.website.empty()) AddLine(out, "link", "website " + record.website);
  if (!record.discord.empty()) AddLine(out, "link", "discord " + record.discord);
  for (const patch::NewsItem& item : record.news) AddLine(out, "news", item.date + "|" + item.title + "|" + item.text);
  for (const InstalledFile& file : record.files) {
    AddLine(out, kInstalled, std::to_string(file.size) + " " + std::to_string(file.writeTime) + " " + file.path);
  }
  return out;
}

// Resets record first. On false it may already hold some files but none of the other fields, so
// callers must not use it then.
bool ParseInstallRecord(std::string_view text, InstallRecord& record) {
  record = InstallRecord{};
  patch::Manifest fields;
  patch::ManifestParser parser(fields);
  bool gameListed = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a newline is still read: "a\nb" loses 2 characters, then 1, and the loop
    // ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::string_view keyword, value;
    patch::SplitKeyword(patch::TrimBlanks(line), keyword, value);
    // Installed lines are kept from the manifest parser; it gets every other line, the header
    // included.
    if (keyword == kInstalled) {
      InstalledFile file;
      if (!ParseInstalled(value, file)) return false;
      record.files.push_back(std::move(file));
    } else if (!parser.AddLine(line)) {
      return false;
    }
  }
  // The comparison is exact, so a path differing only in case does not count as the game program.
  for (const InstalledFile& file : record.files) gameListed = gameListed || file.path == fields.game;
  if (fields.version == 0 || !gameListed) return false;
  record.version = fields.version;
  record.created = std::move(fields.created);
  record.game = std::move(fields.game);
  record.website = std::move(fields.website);
  record.discord = std::move(fields.discord);
  record.news = std::move(fields.news);
  return true;
}

bool ReadInstallRecord(const std::u16string& launcherDir, InstallRecord& record) {
  std::string text;
  FileError error;
  return ReadRegularFile(InstallRecordPath(launcherDir), kMaxRecordBytes, text, error) &&
         ParseInstallRecord(text, record);
}

bool WriteInstallRecord(const std::u16string& launcherDir, const InstallRecord& record, FileError& error) {
  const std::u16string path = InstallRecordPath(launcherDir);
  const std::string text = FormatInstallRecord(record);
  std::string old;
  // An old record that cannot be read is no error here; it just leads to a write.
  FileError ignored;
  // Most runs find the install as the last one left it: no write, no flush.
  if (ReadRegularFile(path, kMaxRecordBytes, old, ignored) && old == text) return true;
  return ReplaceFileContents(path, text, {}, error);
}

void RemoveInstallRecord(const std::u16string& launcherDir) {
  FileError ignored;
  RemoveFile(InstallRecordPath(launcherDir), ignored);
}

// Stops at the first mismatch and leaves why untouched on success. An empty file list would pass,
// but ParseInstallRecord accepts none, as the game must be listed.
bool InstallIsWhole(const std::u16string& launcherDir, const InstallRecord& record, std::u16string& why) {
  for (const InstalledFile& file : record.files) {
    FileStatus status;
    FileError error;
    const std::u16string path = InstallPath(launcherDir, file.path);
    // A folder at the path, or a status that cannot be read, is also reported as missing.
    if (!ReadStatus(path, status, error) || status.kind != EntryKind::File) {
      why = ToUtf16(file.path) + u" is missing";
      return false;
    }
    // A file recorded as 1024 bytes at time 77 counts as changed at time 78, even with the same
    // contents.
    if (status.size != file.size || status.writeTime != file.writeTime) {
      why = ToUtf16(file.path) + u" changed since it was installed";
      return false;
    }
  }
  return true;
}

}  // namespace vyr::patcher
