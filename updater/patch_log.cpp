#include "updater/patch_log.h"

#include <cstdio>
#include <mutex>

#include "platform/file_ops.h"
#include "platform/local_clock.h"
#include "updater/local_files.h"

namespace vyr::patcher {
namespace {

// Serializes every writer of this process: lines never interleave, and the size check
// and the append act as one step.
std::mutex& LogLock() {
  static std::mutex lock;
  return lock;
}

// Guarded by LogLock(). Empty: the folder of the running executable.
std::u16string& LauncherDirOverride() {
  static std::u16string dir;
  return dir;
}

// Empty when the launcher directory is unknown: then there is nowhere to write.
std::u16string LogPathLocked() {
  const std::u16string& chosen = LauncherDirOverride();
  const std::u16string dir = chosen.empty() ? LauncherDirectory() : chosen;
  if (dir.empty()) return std::u16string();
  return JoinPath(DataDirectory(dir), u"patcher_log.txt");
}

// The message as a text stream on Windows writes it: every line feed becomes CR LF.
std::string LineBytes(const std::u16string& message) {
  const LocalTime now = LocalTimeNow();
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "%04d-%02d-%02d %02d:%02d:%02d ", now.year, now.month,
                now.day, now.hour, now.minute, now.second);
  std::string line = prefix;
  for (char c : ToUtf8(message)) {
    if (c == '\n') line += '\r';
    line += c;
  }
  line += "\r\n";
  return line;
}

}  // namespace

void PatchLog::Write(const std::u16string& message) {
  std::lock_guard<std::mutex> hold(LogLock());
  const std::u16string path = LogPathLocked();
  if (path.empty()) return;
  FileError ignored;
  MakeFolders(ParentPath(path), ignored);
  // Only a file has a size to judge; anything else there (a folder, a pipe) is removed
  // when it can be, as is a file past the limit.
  FileStatus status;
  const bool known = ReadStatus(path, status, ignored);
  if (!known || (status.kind != EntryKind::Missing &&
                 (status.kind != EntryKind::File || status.size > kSizeLimit))) {
    RemoveFile(path, ignored);
  }
  AppendToFile(path, LineBytes(message), ignored);
}

void PatchLog::SetLauncherDir(const std::u16string& launcherDir) {
  std::lock_guard<std::mutex> hold(LogLock());
  LauncherDirOverride() = launcherDir;
}

std::u16string PatchLog::Path() {
  std::lock_guard<std::mutex> hold(LogLock());
  return LogPathLocked();
}

}  // namespace vyr::patcher
