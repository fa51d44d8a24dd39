// The manifest parser exactly as launchers already in players' hands have it (before
// "chunks" lines existed), kept so that tests can show that what the publisher writes
// today is still read by them as before. Do not change it to follow the real parser.
#pragma once

#include <bitset>
#include <string>
#include <string_view>
#include <unordered_set>

#include "patch/manifest.h"

namespace vyr::patch::released {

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
};

bool ParseManifest(std::string_view text, Manifest& manifest, std::string& error);

}  // namespace vyr::patch::released
