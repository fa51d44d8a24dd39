// The launcher's plain-text trace (data/patcher_log.txt of an install folder): one line
// per event, opened and closed for every line. The engine owns one for its folder; the
// game start writes to the same file.
#pragma once

#include <cstdint>
#include <string>

namespace vyr::patcher {

class PatchLog {
 public:
  // A log larger than this is deleted before the next line is written.
  static constexpr std::uint64_t kSizeLimit = 524288;

  // The log of the install folder launcherDir (install_layout.h); its data folder is made
  // when the first line is written.
  explicit PatchLog(const std::u16string& launcherDir);

  // Appends "YYYY-MM-DD hh:mm:ss " (local time), the message in UTF-8 and CR LF. Never
  // fails towards the caller: when the file cannot be written the line is lost. Writers of
  // one process, to this log or another, take turns: lines never interleave.
  void Write(const std::u16string& message) const;

  // The file the lines go to.
  const std::u16string& Path() const { return path_; }

 private:
  std::u16string path_;
};

}  // namespace vyr::patcher
