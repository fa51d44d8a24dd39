#include "updater/check_cache.h"

#include <algorithm>
#include <charconv>

#include "patch/hex.h"
#include "patch/manifest.h"
#include "patch/no_case.h"
#include "platform/ascii.h"
#include "platform/input_file.h"
#include "platform/replace_file.h"

namespace vyr::patcher {
namespace {

// Far above what a real cache holds (a line per listed file), yet a bound on what a
// damaged or planted file can make the reader go through.
constexpr std::uint64_t kMaxCacheBytes = 32u << 20;
constexpr std::size_t kReadPiece = 64 * 1024;
// More runs than this and the lines are sorted from scratch.
constexpr std::size_t kMostRuns = 64;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One record read from the text in the buffer the way a text stream's >> and getline read
// it after CR LF became LF. Short means the buffer ended inside the record before the end
// of the file: the caller reads more and starts the record again.
enum class Step { Record, Stop, Short };

class RecordReader {
 public:
  RecordReader(std::string_view text, bool final) : text_(text), final_(final) {}

  Step Next(std::string_view& digest, CacheEntry& entry, std::string_view& filePath) {
    Step step = Word(digest);
    if (step == Step::Record) step = Number(entry.size);
    if (step == Step::Record) step = Number(entry.writeTime);
    if (step != Step::Record) return step;
    SkipSpace();
    if (at_ >= text_.size()) return final_ ? Step::Stop : Step::Short;
    std::size_t end = text_.find('\n', at_);
    if (end == std::string_view::npos) {
      if (!final_) return Step::Short;
      end = text_.size();
    }
    filePath = text_.substr(at_, end - at_);
    // The CR of a CR LF line end is not part of the path.
    if (end < text_.size() && !filePath.empty() && filePath.back() == '\r') filePath.remove_suffix(1);
    at_ = end < text_.size() ? end + 1 : end;
    return Step::Record;
  }

  std::size_t at() const { return at_; }

 private:
  void SkipSpace() {
    while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
  }

  Step Word(std::string_view& word) {
    SkipSpace();
    const std::size_t start = at_;
    while (at_ < text_.size() && !IsSpace(text_[at_])) ++at_;
    // A word that reaches the end of the buffer may go on in the next piece.
    if (at_ >= text_.size() && !final_) return Step::Short;
    word = text_.substr(start, at_ - start);
    return word.empty() ? Step::Stop : Step::Record;
  }

  Step Number(std::uint64_t& value) {
    std::string_view word;
    const Step step = Word(word);
    if (step != Step::Record) return step;
    return ParseDecimal(word, value) ? Step::Record : Step::Stop;
  }

  std::string_view text_;
  bool final_;
  std::size_t at_ = 0;
};

// One line; the key is lowered as it is copied. Built whole on the stack and appended
// once: the cache of a large install is tens of thousands of lines.
void AppendLine(std::string& text, std::string_view key, const CacheEntry& entry) {
  static constexpr char kDigits[] = "0123456789abcdef";
  char line[64 + 2 * (1 + 20) + 1 + 256 + 2];
  if (key.size() > 256) key = key.substr(0, 256);  // never so: the path rule allows 200
  char* at = line;
  for (std::uint8_t byte : entry.sha256) {
    *at++ = kDigits[byte >> 4];
    *at++ = kDigits[byte & 0x0F];
  }
  for (std::uint64_t value : {entry.size, entry.writeTime}) {
    *at++ = ' ';
    at = std::to_chars(at, at + 20, value).ptr;  // 20 digits hold any 64-bit number
  }
  *at++ = ' ';
  for (char c : key) *at++ = vyr::patcher::LowerAscii(c);
  *at++ = '\r';
  *at++ = '\n';
  text.append(line, static_cast<std::size_t>(at - line));
}

bool WriteCacheText(const std::u16string& path, const std::string& text) {
  // The cache only saves work: a crash that loses it costs a rehash, so no flush.
  ReplaceFileOptions options;
  options.writeThrough = false;
  FileError error;
  return ReplaceFileContents(path, text, options, error);
}

}  // namespace

bool ReadCacheRecords(const std::u16string& path,
                      const std::function<void(std::string_view filePath, const CacheEntry& entry)>& record) {
  InputFile file;
  FileError error;
  if (!file.Open(path, error) || file.Opened().size > kMaxCacheBytes) return false;
  std::string buffer;
  buffer.reserve(kReadPiece);
  std::size_t start = 0;  // where the next record begins in buffer
  std::uint64_t total = 0;
  bool final = false;
  for (;;) {
    // Keep the unread tail, then append the next piece. Only a record longer than a piece
    // makes the buffer grow, by doublings, so even a file of one endless record is gone
    // through a bounded number of times.
    buffer.erase(0, start);
    start = 0;
    const std::size_t kept = buffer.size();
    const std::size_t want = std::max(kReadPiece, kept);
    buffer.resize(kept + want);
    std::size_t got = 0;
    if (!file.Read(buffer.data() + kept, want, got, error)) return false;
    buffer.resize(kept + got);
    total += got;
    if (total > kMaxCacheBytes) return false;
    final = got == 0;

    RecordReader reader(buffer, final);
    for (;;) {
      std::string_view digest;
      std::string_view filePath;
      CacheEntry entry;
      const Step step = reader.Next(digest, entry, filePath);
      if (step == Step::Short) break;
      if (step == Step::Stop) return true;
      start = reader.at();
      if (vyr::patch::DecodeHex(digest, entry.sha256.data(), entry.sha256.size())) record(filePath, entry);
    }
  }
}

CheckCache ReadCheckCache(const std::u16string& path) {
  CheckCache cache;
  const bool read = ReadCacheRecords(path, [&](std::string_view filePath, const CacheEntry& entry) {
    if (vyr::patch::IsAllowedFilePath(filePath)) cache.insert_or_assign(vyr::patcher::ToLowerAscii(filePath), entry);
  });
  if (!read) cache.clear();
  return cache;
}

bool WriteCheckCache(const std::u16string& path, const CheckCache& cache) {
  std::string text;
  for (const auto& [key, entry] : cache) AppendLine(text, key, entry);
  return WriteCacheText(path, text);
}

void ManifestCache::Read(const std::u16string& path, const patch::FileList& files) {
  files_ = &files;
  slots_.assign(files.size(), Slot{});
  digests_.assign(files.size(), Digest::None);
  others_.clear();
  changed_ = false;
  // Both lists are usually in path order, so the file after the last one found is tried
  // first: a look at the next record rather than at a random place in the index.
  std::size_t next = 0;
  const bool read = ReadCacheRecords(path, [&](std::string_view filePath, const CacheEntry& entry) {
    const std::size_t i = next < files.size() && vyr::patch::EqualNoCase(files.Path(next), filePath)
                              ? next
                              : files.Find(filePath);
    if (i != patch::FileList::npos) {
      next = i + 1;
      // Equal to a listed path but for case: the path rule, blind to case, holds for it.
      Store(i, entry);
    } else if (vyr::patch::IsAllowedFilePath(filePath)) {
      changed_ = true;
    }
  });
  if (!read) {
    digests_.assign(files.size(), Digest::None);
    others_.clear();
    changed_ = false;
  }
}

void ManifestCache::Store(std::size_t i, const CacheEntry& entry) {
  slots_[i] = Slot{entry.size, entry.writeTime};
  if (entry.sha256 == (*files_)[i].sha256) {
    digests_[i] = Digest::Listed;
    others_.erase(i);
  } else {
    digests_[i] = Digest::Other;
    others_[i] = entry.sha256;
  }
}

bool ManifestCache::Find(std::size_t i, CacheEntry& entry) const {
  if (i >= digests_.size() || digests_[i] == Digest::None) return false;
  entry.sha256 = digests_[i] == Digest::Listed ? (*files_)[i].sha256 : others_.at(i);
  entry.size = slots_[i].size;
  entry.writeTime = slots_[i].writeTime;
  return true;
}

void ManifestCache::Set(std::size_t i, const CacheEntry& entry) {
  if (i >= digests_.size()) return;
  Store(i, entry);
  changed_ = true;
}

bool ManifestCache::Write(const std::u16string& path) const {
  std::vector<std::uint32_t> order;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < digests_.size(); ++i) {
    if (digests_[i] == Digest::None) continue;
    order.push_back(static_cast<std::uint32_t>(i));
    bytes += 64 + 2 * 21 + 4 + files_->Path(i).size();
  }
  // Lines go in the byte order of the lowered paths, as a map by lowered path keeps them.
  // A manifest in path order is in that order but for a few runs that capitals move, so
  // its runs are merged, front to back through the records; any other order is sorted.
  const auto less = [&](std::uint32_t a, std::uint32_t b) {
    return vyr::patch::LessNoCase(files_->Path(a), files_->Path(b));
  };
  std::vector<std::size_t> runs{0};
  for (auto at = order.begin(); at != order.end() && runs.size() <= kMostRuns;) {
    at = std::is_sorted_until(at, order.end(), less);
    runs.push_back(static_cast<std::size_t>(at - order.begin()));
  }
  if (runs.size() > kMostRuns) {
    std::sort(order.begin(), order.end(), less);
  } else {
    while (runs.size() > 2) {
      std::vector<std::size_t> merged{0};
      for (std::size_t r = 2; r < runs.size(); r += 2) {
        std::inplace_merge(order.begin() + static_cast<std::ptrdiff_t>(runs[r - 2]),
                           order.begin() + static_cast<std::ptrdiff_t>(runs[r - 1]),
                           order.begin() + static_cast<std::ptrdiff_t>(runs[r]), less);
        merged.push_back(runs[r]);
      }
      if (runs.size() % 2 == 0) merged.push_back(runs.back());
      runs.swap(merged);
    }
  }
  std::string text;
  text.reserve(bytes);
  CacheEntry entry;
  for (std::uint32_t i : order) {
    Find(i, entry);
    AppendLine(text, files_->Path(i), entry);
  }
  return WriteCacheText(path, text);
}

}  // namespace vyr::patcher
