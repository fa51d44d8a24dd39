// The patch manifest: its records, the parser, and the text rules other parts reuse
// (the path rule also guards the check cache; SplitKeyword also splits the signature line).
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "patch/file_list.h"
#include "patch/hex.h"
#include "patch/utc_time.h"

namespace vyr::patch {

// Largest file a manifest may list: 8 GiB.
inline constexpr std::uint64_t kMaxFileSize = 0x200000000ULL;
// News lines after this many are dropped.
inline constexpr std::size_t kMaxNewsItems = 8;
// Longest path the path rule accepts, in bytes.
inline constexpr std::size_t kMaxPathLength = 200;
// Longest URL the link rule accepts, in bytes.
inline constexpr std::size_t kMaxLinkLength = 300;
// Mirror lines a manifest may hold.
inline constexpr std::size_t kMaxMirrors = 16;

struct NewsItem {
  std::string date;
  std::string title;
  std::string text;
};

// A "chunks" line: the chunk index of a listed file (patch/chunk_index.h), stored on the
// server like any file under the SHA-256 of its bytes.
struct ChunkIndexRef {
  std::size_t file = 0;  // index in Manifest::files
  std::array<std::uint8_t, 32> sha256{};
  std::uint64_t size = 0;
};

// All byte strings are UTF-8 exactly as the manifest wrote them.
struct Manifest {
  std::uint64_t version = 0;  // 0: the manifest named no version
  std::string created;
  std::string game = "VyrClient.exe";
  std::string patcher = "VyrPatcher.exe";
  std::string website;
  std::string discord;
  std::vector<NewsItem> news;
  FileList files;
  // The signed "expires" time: refused once the clock is past it.
  bool hasExpiry = false;
  UtcSeconds expires = 0;
  // The signed time it was published at (the studio's clock): a launcher never takes its
  // own clock to be earlier than the latest one it accepted.
  bool hasPublished = false;
  UtcSeconds published = 0;
  // The SHA-256 of the signing statement that certifies the key the manifest is signed
  // with. Read from its line even when an earlier line was refused, since the signature
  // is judged before the parser's verdict.
  bool hasStatement = false;
  std::array<std::uint8_t, 32> statement{};
  // Further update addresses, each passing IsAllowedMirrorUrl, in manifest order.
  std::vector<std::string> mirrors;
  // Sorted by file; at most one per file. Lines that cannot be used (malformed, or naming
  // no listed file) are counted in ignoredChunkLines and leave the file to be fetched
  // whole: launchers that know no "chunks" lines ignore them all the same.
  std::vector<ChunkIndexRef> chunkIndexes;
  std::size_t ignoredChunkLines = 0;
};

// The chunk index of files[file], or null.
const ChunkIndexRef* FindChunkIndex(const Manifest& manifest, std::size_t file);

// Fills a manifest from the lines of its signed part as they come, so that a download
// can be parsed while it arrives. The manifest must outlive the parser.
class ManifestParser {
 public:
  // Resets manifest.
  explicit ManifestParser(Manifest& manifest);
  ManifestParser(const ManifestParser&) = delete;
  ManifestParser& operator=(const ManifestParser&) = delete;

  // The next line, without its line feed. False once a line has been refused; the lines
  // after it are then ignored.
  bool AddLine(std::string_view line);
  // After the last line: false, with error set, when a line was refused or the manifest
  // lacks what every manifest needs.
  bool Finish(std::string& error);

 private:
  const char* Apply(std::string_view keyword, std::string_view value);
  void ApplyLink(std::string_view value);
  const char* ApplyNews(std::string_view value);
  const char* ApplyFile(std::string_view value);
  const char* ApplyStatement(std::string_view value);
  void ApplyChunks(std::string_view value);
  bool FitsBesideTheOthers(std::string_view path);

  struct FolderHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const;
  };
  struct FolderEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };

  Manifest& manifest_;
  bool headerSeen_ = false;
  std::uint64_t lineNumber_ = 0;
  std::string failure_;  // the refused line's message, with its number
  // Every folder a listed file needs, compared without regard to case, and which lengths
  // they have: a path of another length needs no look in the set.
  std::unordered_set<std::string, FolderHash, FolderEqual> folders_;
  std::bitset<256> folderLengths_;
  // The folder of the last file added: a file in the same folder needs no new prefixes.
  std::string lastFolder_;
  bool anyFile_ = false;
  // "chunks" lines as read; matched with the files once all lines are in.
  struct ChunkLine {
    std::string path;
    std::array<std::uint8_t, 32> sha256;
    std::uint64_t size;
  };
  std::vector<ChunkLine> chunkLines_;
};

// Resets manifest and fills it from the signed part of a manifest. On false, error holds
// one English message (with " (line N)" for a line's fault) and manifest is partial.
bool ParseManifest(std::string_view text, Manifest& manifest, std::string& error);

// Relative "/"-separated path of plain ASCII names, 1..200 bytes, no "." or ".." segments,
// no device names, not inside "data", not named like the updater's own temporary files.
bool IsAllowedFilePath(std::string_view text);

// An http:// or https:// address of at most 300 bytes with no control byte, space,
// double quote, "<" or ">".
bool IsAllowedLinkUrl(std::string_view text);

// An update address a manifest may add: https:// (plain http:// only to localhost,
// 127.0.0.1 or [::1]), at most 300 bytes of printable ASCII without spaces, quotes, <>,
// backslashes, "?", "#" or "@", ending in "/".
bool IsAllowedMirrorUrl(std::string_view text);

// The line trimmed of space, tab and CR at both ends.
std::string_view TrimBlanks(std::string_view line);

// Keyword: the trimmed line up to its first space; value: the rest, trimmed. A line
// without a space is all keyword with an empty value. Both are views into line.
void SplitKeyword(std::string_view line, std::string_view& keyword, std::string_view& value);

}  // namespace vyr::patch
