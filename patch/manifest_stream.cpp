#include "patch/manifest_stream.h"

#include <cstring>

namespace vyr::patch {
namespace {

constexpr std::size_t kHashPiece = 64 * 1024;

bool HasText(std::string_view line) {
  for (char c : line) {
    if (c != '\r' && c != '\n') return true;
  }
  return false;
}

}  // namespace

ManifestStream::ManifestStream(Manifest& manifest) : parser_(manifest) {
  staged_.reserve(kHashPiece);
}

void ManifestStream::Add(const char* data, std::size_t size) {
  while (size > 0) {
    const char* feed = static_cast<const char*>(std::memchr(data, '\n', size));
    if (feed == nullptr) {
      partial_.append(data, size);
      return;
    }
    const std::size_t length = static_cast<std::size_t>(feed - data) + 1;
    if (partial_.empty()) {
      Line(std::string_view(data, length));
    } else {
      partial_.append(data, length);
      Line(partial_);
      partial_.clear();
    }
    data += length;
    size -= length;
  }
}

void ManifestStream::Line(std::string_view line) {
  if (!HasText(line)) {
    held_.append(line);
    return;
  }
  // A line with text follows: everything held is signed, up to its last line feed.
  Commit();
  held_.assign(line);
  sawText_ = true;
}

void ManifestStream::Commit() {
  Hash(held_);
  std::string_view rest = held_;
  while (!rest.empty()) {
    const std::size_t feed = rest.find('\n');
    parser_.AddLine(rest.substr(0, feed));
    rest.remove_prefix(feed + 1);
  }
  held_.clear();
}

void ManifestStream::Hash(std::string_view bytes) {
  signedBytes_ += bytes.size();
  if (staged_.size() + bytes.size() > kHashPiece && !staged_.empty()) {
    hashFailed_ = hashFailed_ || !sha_.Update(staged_.data(), staged_.size());
    staged_.clear();
  }
  if (bytes.size() >= kHashPiece) {
    hashFailed_ = hashFailed_ || !sha_.Update(bytes.data(), bytes.size());
  } else {
    staged_.append(bytes);
  }
}

bool ManifestStream::End(Sha256Digest& digest, ManifestSignature& signature) {
  // A last line without a line feed.
  if (!partial_.empty()) {
    if (HasText(partial_)) {
      Commit();
      held_.swap(partial_);
      sawText_ = true;
    } else {
      held_.append(partial_);
    }
    partial_.clear();
  }
  if (!staged_.empty()) {
    hashFailed_ = hashFailed_ || !sha_.Update(staged_.data(), staged_.size());
    staged_.clear();
  }
  if (hashFailed_ || !sha_.Finish(digest)) return false;
  // A body of one line (or of none) has no signed part.
  if (!sawText_ || signedBytes_ == 0) return false;
  // The first line held is the last with text; the CRs at its end are blanks to the split.
  return ParseSignatureLine(std::string_view(held_).substr(0, held_.find('\n')), signature);
}

bool ManifestStream::Parsed(std::string& error) { return parser_.Finish(error); }

}  // namespace vyr::patch
