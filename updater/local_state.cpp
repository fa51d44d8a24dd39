#include "updater/local_state.h"

#include <algorithm>
#include <string_view>

#include "patch/hex.h"
#include "patch/manifest.h"
#include "platform/file_ops.h"
#include "platform/replace_file.h"

namespace vyr::patcher {
namespace {

// Far above what a real state or cache file holds (a cache line per listed file), yet
// small enough to read whole.
constexpr std::uint64_t kMaxStateBytes = 1u << 20;
constexpr std::uint64_t kMaxCacheBytes = 32u << 20;

// The file's text as a Windows text stream reads it: CR LF becomes LF. Only a regular
// file of at most maxBytes is read; anything else there (a FIFO, a device, a huge file)
// reads as absent.
std::string ReadText(const std::u16string& path, std::uint64_t maxBytes, bool& ok) {
  std::string text;
  FileError error;
  ok = ReadRegularFile(path, maxBytes, text, error);
  // Compacted in place a line at a time: the cache can be megabytes.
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

// Reads the rest of a text the way a stream's >> and getline do.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  void SkipSpace() {
    while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
  }

  // The next white-space separated word; false at the end of the text.
  bool Word(std::string_view& word) {
    SkipSpace();
    const std::size_t start = at_;
    while (at_ < text_.size() && !IsSpace(text_[at_])) ++at_;
    word = text_.substr(start, at_ - start);
    return !word.empty();
  }

  // An unsigned decimal word that fits in 64 bits.
  bool Number(std::uint64_t& value) {
    std::string_view word;
    if (!Word(word)) return false;
    value = 0;
    for (char c : word) {
      if (!IsDigit(c)) return false;
      const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
      if (value > (UINT64_MAX - digit) / 10) return false;
      value = value * 10 + digit;
    }
    return true;
  }

  // The rest of the current line (without its line feed); false at the end of the text.
  bool RestOfLine(std::string_view& line) {
    if (at_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', at_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(at_, end - at_);
    at_ = end < text_.size() ? end + 1 : end;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};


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

CheckCache ReadCheckCache(const std::u16string& path) {
  CheckCache cache;
  bool ok = false;
  const std::string text = ReadText(path, kMaxCacheBytes, ok);
  if (!ok) return cache;
  Reader reader(text);
  for (;;) {
    std::string_view digest;
    std::string_view filePath;
    CacheEntry entry;
    if (!reader.Word(digest) || !reader.Number(entry.size) || !reader.Number(entry.writeTime)) {
      break;
    }
    reader.SkipSpace();
    if (!reader.RestOfLine(filePath)) break;
    if (!vyr::patch::DecodeHex(digest, entry.sha256.data(), entry.sha256.size())) continue;
    if (!vyr::patch::IsAllowedFilePath(filePath)) continue;
    // The file is written in key order, so each key usually goes at the end.
    cache.insert_or_assign(cache.end(), vyr::patch::ToLowerAscii(filePath), entry);
  }
  return cache;
}

bool WriteCheckCache(const std::u16string& path, const CheckCache& cache) {
  std::string text;
  for (const auto& [key, entry] : cache) {
    text += vyr::patch::ToHex(entry.sha256.data(), entry.sha256.size());
    text += ' ';
    text += std::to_string(entry.size);
    text += ' ';
    text += std::to_string(entry.writeTime);
    text += ' ';
    text += key;
    text += "\r\n";
  }
  // The cache only saves work: a crash that loses it costs a rehash, so no flush.
  ReplaceFileOptions options;
  options.writeThrough = false;
  FileError error;
  return ReplaceFileContents(path, text, options, error);
}

}  // namespace vyr::patcher
