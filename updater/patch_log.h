// The updater's plain-text trace: data/patcher_log.txt beside the launcher, one line per
// event, opened and closed for every line.
#pragma once

#include <cstdint>
#include <string>

namespace vyr::patcher {

class PatchLog {
 public:
  // A log larger than this is deleted before the next line is written.
  static constexpr std::uint64_t kSizeLimit = 524288;

  // Appends "YYYY-MM-DD hh:mm:ss " (local time), the message in UTF-8 and CR LF. Never
  // fails towards the caller: when the file cannot be written the line is lost.
  static void Write(const std::u16string& message);

  // Points the log at another launcher directory (tests, the command-line front end).
  // Empty: back to the folder of the running executable.
  static void SetLauncherDir(const std::u16string& launcherDir);

  // The file the next line goes to.
  static std::u16string Path();
};

}  // namespace vyr::patcher
