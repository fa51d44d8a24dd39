#include "platform/patch_log.h"

#include <cstdio>
#include <mutex>

#include "platform/file_ops.h"
#include "platform/install_layout.h"
#include "platform/local_clock.h"
#include "platform/paths.h"
#include "platform/utf.h"

namespace vyr::patcher {
namespace {

// Serializes every writer of this process: lines never interleave, and the size check
// and the append act as one step.
std::mutex& LogLock() {
  static std::mutex lock;
  return lock;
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

PatchLog::PatchLog(const std::u16string& launcherDir) : path_(LogFilePath(launcherDir)) {}

void PatchLog::Write(const std::u16string& message) const {
  std::lock_guard<std::mutex> hold(LogLock());
  FileError ignored;
  MakeFolders(ParentPath(path_), ignored);
  // Only a file has a size to judge; anything else there (a folder, a pipe) is removed
  // when it can be, as is a file past the limit.
  FileStatus status;
  const bool known = ReadStatus(path_, status, ignored);
  if (!known || (status.kind != EntryKind::Missing &&
                 (status.kind != EntryKind::File || status.size > kSizeLimit))) {
    RemoveFile(path_, ignored);
  }
  AppendToFile(path_, LineBytes(message), ignored);
}

}  // namespace vyr::patcher
