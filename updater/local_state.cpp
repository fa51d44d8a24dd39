#include "updater/local_state.h"

#include <algorithm>
#include <string_view>

#include "platform/file_ops.h"
#include "platform/replace_file.h"

namespace vyr::patcher {
namespace {

// Far above what a real state file holds, yet small enough to read whole.
constexpr std::uint64_t kMaxStateBytes = 1u << 20;

// The file's text as a Windows text stream reads it: CR LF becomes LF. Only a regular
// file of at most maxBytes is read; anything else there (a FIFO, a device, a huge file)
// reads as absent.
std::string ReadText(const std::u16string& path, std::uint64_t maxBytes, bool& ok) {
  std::string text;
  FileError error;
  ok = ReadRegularFile(path, maxBytes, text, error);
  // Compacted in place a line at a time.
  std::size_t kept = text.find("\r\n");
  if (kept == std::string::npos) return text;
  std::size_t from = kept + 1;  // the line feed stays
  for (;;) {
    const std::size_t next = text.find("\r\n", from);
    const std::size_t end = next == std::string::npos ? text.size() : next;
    std::copy(text.begin() + from, text.begin() + end, text.begin() + kept);
    kept += end - from;
    if (next == std::string::npos) break;
    from = next + 1;
  }
  text.resize(kept);
  return text;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::uint64_t ReadInstalledVersion(const std::u16string& path) {
  bool ok = false;
  const std::string text = ReadText(path, kMaxStateBytes, ok);
  if (!ok) return 0;
  constexpr std::string_view kKey = "version=";
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + 1;
    if (line.size() < kKey.size() || line.substr(0, kKey.size()) != kKey) continue;
    std::size_t at = kKey.size();
    while (at < line.size() && IsSpace(line[at])) ++at;
    std::uint64_t value = 0;
    for (; at < line.size() && IsDigit(line[at]); ++at) {
      const std::uint64_t digit = static_cast<std::uint64_t>(line[at] - '0');
      // Too many digits: the largest number, so the floor is never lowered by accident.
      if (value > (UINT64_MAX - digit) / 10) return UINT64_MAX;
      value = value * 10 + digit;
    }
    return value;
  }
  return 0;
}

bool WriteInstalledVersion(const std::u16string& path, std::uint64_t version) {
  FileError error;
  return WriteInstalledVersion(path, version, error);
}

bool WriteInstalledVersion(const std::u16string& path, std::uint64_t version, FileError& error) {
  // The floor against rollbacks: written through a temporary file and flushed, so that a
  // crash or a full disk leaves the old number rather than none.
  return ReplaceFileContents(path, "version=" + std::to_string(version) + "\r\n", {}, error);
}

}  // namespace vyr::patcher
