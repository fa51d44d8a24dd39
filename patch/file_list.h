// The files a manifest lists, kept compact for lists of tens of thousands: fixed-size
// records over blocks of path bytes (no string per file, and nothing moves as the list
// grows), with an index by path that ignores ASCII case, as the manifest's paths do.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vyr::patch {

// An owning copy of one listed file, for lists that outlive their manifest.
struct FileEntry {
  std::string path;  // relative to the install folder, "/" separated, case as written
  std::uint64_t size = 0;
  std::array<std::uint8_t, 32> sha256{};
};

// One listed file as its list holds it; path stays valid while the list lives.
struct FileView {
  std::string_view path;
  std::uint64_t size = 0;
  std::array<std::uint8_t, 32> sha256{};

  FileEntry ToEntry() const { return FileEntry{std::string(path), size, sha256}; }
};

class FileList {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  class Iterator {
   public:
    Iterator(const FileList* list, std::size_t at) : list_(list), at_(at) {}
    FileView operator*() const { return (*list_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    const FileList* list_;
    std::size_t at_;
  };

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  FileView operator[](std::size_t i) const;
  std::string_view Path(std::size_t i) const { return PathOf(RecordAt(i)); }
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, count_); }

  void clear();
  // Appends a file, unless the list holds its path already (ignoring ASCII case): then
  // nothing changes and the result is false. A path is at most 255 bytes.
  bool Add(std::string_view path, std::uint64_t size, const std::array<std::uint8_t, 32>& sha256);
  // The index of the file whose path equals path ignoring ASCII case; npos when none.
  std::size_t Find(std::string_view path) const;

 private:
  struct Record {
    std::array<std::uint8_t, 32> sha256;
    std::uint64_t size;
    std::uint32_t pathAt;  // block << kPathBlockBits | offset in the block
    std::uint8_t pathLength;
  };
  static constexpr unsigned kRecordBlockBits = 12;
  static constexpr std::size_t kRecordBlock = std::size_t{1} << kRecordBlockBits;
  static constexpr unsigned kPathBlockBits = 16;
  static constexpr std::size_t kPathBlock = std::size_t{1} << kPathBlockBits;

  const Record& RecordAt(std::size_t i) const { return records_[i >> kRecordBlockBits][i & (kRecordBlock - 1)]; }
  std::string_view PathOf(const Record& r) const {
    const std::string& block = paths_[r.pathAt >> kPathBlockBits];
    return std::string_view(block.data() + (r.pathAt & (kPathBlock - 1)), r.pathLength);
  }
  // The slot holding path, or the empty slot where it would go.
  std::size_t Probe(std::string_view path, std::uint64_t hash) const;
  void Grow();

  std::vector<std::vector<Record>> records_;  // blocks of kRecordBlock, each reserved whole
  std::vector<std::string> paths_;            // blocks of kPathBlock bytes, each reserved whole
  std::size_t count_ = 0;
  // Open addressing: 0 is empty, else the top 8 bits are hash bits and the rest index + 1.
  std::vector<std::uint32_t> slots_;
};

}  // namespace vyr::patch
