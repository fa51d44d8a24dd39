// The check cache: what the updater remembers of the files it verified, so that a file
// whose size and write time have not changed since is not hashed again. On disk one line
// per file, "<sha256 hex> <size> <write time> <path lowered>" CR LF, in byte order of the
// lowered paths; older launchers read and write the same text.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "patch/file_list.h"
#include "platform/ascii.h"

namespace vyr::patcher {

struct CacheEntry {
  std::array<std::uint8_t, 32> sha256{};  // digest when last verified or installed
  std::uint64_t size = 0;                 // size at that moment
  std::uint64_t writeTime = 0;            // write time at that moment (ReadStatus: links followed)
};

// Reads the cache file a piece at a time (never whole) and calls record for each line
// with a well-formed digest, in file order, with the path as the line writes it (a view
// valid during the call) and not yet checked against the path rule. Malformed digests are
// skipped; a field that is not a number ends the reading. False when there is no cache to
// read (missing, not a regular file, over 32 MiB, a read error): whatever record was
// given is then void.
bool ReadCacheRecords(const std::u16string& path,
                      const std::function<void(std::string_view filePath, const CacheEntry& entry)>& record);

// The whole cache by ToLowerAscii of each allowed path; the last line for a path wins.
// Empty when the file is missing or unreadable.
using CheckCache = std::map<std::string, CacheEntry>;
CheckCache ReadCheckCache(const std::u16string& path);

// Replaces the cache file in one step through path + ".tmp". False (old file kept) when
// the new file could not be written or moved into place.
bool WriteCheckCache(const std::u16string& path, const CheckCache& cache);

// The cache as an update run holds it: an entry per file of its manifest, read straight
// into place. Lines for paths the manifest does not list are not kept; as the file would
// lose them when next written, they count as a change. A digest equal to the manifest's
// (nearly all of them) is not stored twice: a slot is 17 bytes, not 49.
class ManifestCache {
 public:
  // Reads path for files (which must outlive this object unchanged).
  void Read(const std::u16string& path, const patch::FileList& files);
  // The entry of files[i] into entry; false when there is none.
  bool Find(std::size_t i, CacheEntry& entry) const;
  // The entry of files[i] from now on; an index past the list (FileList::npos) changes nothing.
  void Set(std::size_t i, const CacheEntry& entry);
  // True when the file on disk no longer says what this holds.
  bool changed() const { return changed_; }
  // Writes every entry as WriteCheckCache does.
  bool Write(const std::u16string& path) const;

 private:
  enum class Digest : std::uint8_t { None, Listed, Other };
  struct Slot {
    std::uint64_t size = 0;
    std::uint64_t writeTime = 0;
  };
  void Store(std::size_t i, const CacheEntry& entry);

  const patch::FileList* files_ = nullptr;
  std::vector<Slot> slots_;
  std::vector<Digest> digests_;  // None: no entry; Listed: the manifest's digest; Other: in others_
  std::unordered_map<std::size_t, std::array<std::uint8_t, 32>> others_;
  bool changed_ = false;
};

}  // namespace vyr::patcher
