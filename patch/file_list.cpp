/*
 * Keeps files in the order they were added and finds them by path through an open-addressed hash
 * table. Path text and records sit in blocks of their own, while a slot holds just a number. Add
 * and Find share Probe, and EqualNoCase decides which paths count as the same.
 */
#include "patch/file_list.h"

#include "patch/no_case.h"

namespace vyr::patch {
namespace {

// A slot holds the file's index plus one in its low 24 bits and a hash tag in the top 8; 0 means
// empty.
constexpr std::uint32_t kIndexMask = 0x00FFFFFF;
constexpr std::size_t kMaxFiles = kIndexMask - 1;
// A power of two, and Grow doubles it, so size - 1 works as a mask.
constexpr std::size_t kFirstSlots = 64;

std::uint32_t TagOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 56) << 24; }

}  // namespace

FileView FileList::operator[](std::size_t i) const {
  const Record& r = RecordAt(i);
  return FileView{PathOf(r), r.size, r.sha256};
}

void FileList::clear() {
  records_.clear();
  paths_.clear();
  slots_.clear();
  count_ = 0;
}

// Returns the slot holding path, or the empty slot where it would go. The table needs at least one
// empty slot, or a missing path would loop forever.
std::size_t FileList::Probe(std::string_view path, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const std::uint32_t tag = TagOf(hash);
  for (std::size_t s = static_cast<std::size_t>(hash) & mask;; s = (s + 1) & mask) {
    const std::uint32_t slot = slots_[s];
    if (slot == 0) return s;
    if ((slot & ~kIndexMask) == tag && EqualNoCase(Path((slot & kIndexMask) - 1), path)) return s;
  }
}

// The first Add makes 64 slots and the 49th doubles them, as 49 * 4 = 196 exceeds 64 * 3 = 192.
void FileList::Grow() {
  slots_.assign(slots_.empty() ? kFirstSlots : slots_.size() * 2, 0);
  // In list order: the records and paths are read front to back.
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = 0; i < count_; ++i) {
    const std::uint64_t hash = HashNoCase(Path(i));
    std::size_t s = static_cast<std::size_t>(hash) & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = TagOf(hash) | static_cast<std::uint32_t>(i + 1);
  }
}

bool FileList::Add(std::string_view path, std::uint64_t size, const std::array<std::uint8_t, 32>& sha256) {
  if (path.size() > 255 || count_ >= kMaxFiles) return false;
  // At most three quarters full; the hash bits in each slot keep long probes cheap.
  if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
  const std::uint64_t hash = HashNoCase(path);
  // Probed after any Grow, which moves the slots; a duplicate is refused before anything is
  // stored.
  const std::size_t s = Probe(path, hash);
  if (slots_[s] != 0) return false;

  if (paths_.empty() || paths_.back().size() + path.size() > kPathBlock) {
    paths_.emplace_back();
    paths_.back().reserve(kPathBlock);
  }
  std::string& block = paths_.back();
  const std::uint32_t at = static_cast<std::uint32_t>((paths_.size() - 1) << kPathBlockBits | block.size());
  block.append(path);
  if ((count_ & (kRecordBlock - 1)) == 0) {
    records_.emplace_back();
    records_.back().reserve(kRecordBlock);
  }
  records_.back().push_back(Record{sha256, size, at, static_cast<std::uint8_t>(path.size())});
  ++count_;
  slots_[s] = TagOf(hash) | static_cast<std::uint32_t>(count_);
  return true;
}

std::size_t FileList::Find(std::string_view path) const {
  // Without slots, Probe's mask would wrap round and it would read past the end.
  if (slots_.empty()) return npos;
  const std::uint32_t slot = slots_[Probe(path, HashNoCase(path))];
  return slot == 0 ? npos : (slot & kIndexMask) - 1;
}

}  // namespace vyr::patch
