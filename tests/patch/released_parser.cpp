// A copy of patch/manifest_parser.cpp as released; see released_parser.h.
#include <cstdint>

#include "platform/ascii.h"
#include "released_parser.h"
#include "patch/no_case.h"

namespace vyr::patch::released {
namespace {

static_assert(kMaxPathLength < 256, "path lengths index folderLengths_ and fit a FileList record");

bool HasControlByte(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) return true;
  }
  return false;
}

bool IsProgramName(std::string_view value) {
  return IsAllowedFilePath(value) && value.find('/') == std::string_view::npos;
}

std::string_view FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

}  // namespace

std::size_t ManifestParser::FolderHash::operator()(std::string_view text) const {
  return static_cast<std::size_t>(HashNoCase(text));
}

bool ManifestParser::FolderEqual::operator()(std::string_view a, std::string_view b) const {
  return EqualNoCase(a, b);
}

ManifestParser::ManifestParser(Manifest& manifest) : manifest_(manifest) { manifest_ = Manifest{}; }

bool ManifestParser::AddLine(std::string_view text) {
  if (!failure_.empty()) return false;
  ++lineNumber_;
  const std::string_view line = TrimBlanks(text);
  if (line.empty() || line.front() == '#') return true;

  std::string_view keyword, value;
  SplitKeyword(line, keyword, value);
  const char* failure = nullptr;
  if (!headerSeen_) {
    std::uint64_t format = 0;
    if (keyword != "vyr-patch" || !patcher::ParseDecimal(value, format)) {
      failure = "not a patch manifest";
    } else if (format != 1) {
      failure = "made for another patcher version";
    } else {
      headerSeen_ = true;
    }
  } else {
    failure = Apply(keyword, value);
  }
  if (failure == nullptr) return true;
  failure_ = std::string(failure) + " (line " + std::to_string(lineNumber_) + ")";
  return false;
}

bool ManifestParser::Finish(std::string& error) {
  if (!failure_.empty()) {
    error = failure_;
    return false;
  }
  if (!headerSeen_) {
    error = "empty manifest";
    return false;
  }
  if (manifest_.version == 0 || manifest_.files.empty()) {
    error = "manifest without version or files";
    return false;
  }
  if (manifest_.files.Find(manifest_.game) == FileList::npos) {
    error = "manifest does not list the game";
    return false;
  }
  return true;
}

// What one line after the header does to the manifest; null means success.
const char* ManifestParser::Apply(std::string_view keyword, std::string_view value) {
  // The file lines first: a manifest is almost all of them.
  if (keyword == "file") return ApplyFile(value);
  if (keyword == "version") {
    if (!patcher::ParseDecimal(value, manifest_.version)) return "bad version";
  } else if (keyword == "created") {
    if (HasControlByte(value)) return "bad date";
    manifest_.created.assign(value);
  } else if (keyword == "game" || keyword == "patcher") {
    if (!IsProgramName(value)) return "bad program name";
    (keyword == "game" ? manifest_.game : manifest_.patcher).assign(value);
  } else if (keyword == "link") {
    ApplyLink(value);
  } else if (keyword == "news") {
    return ApplyNews(value);
  }
  return nullptr;
}

void ManifestParser::ApplyLink(std::string_view value) {
  std::string_view name, url;
  SplitKeyword(value, name, url);
  if (!IsAllowedLinkUrl(url)) return;
  if (name == "website") manifest_.website.assign(url);
  if (name == "discord") manifest_.discord.assign(url);
}

const char* ManifestParser::ApplyNews(std::string_view value) {
  if (HasControlByte(value)) return "bad news line";
  std::size_t first = value.find('|');
  std::size_t second = first == std::string_view::npos ? first : value.find('|', first + 1);
  if (second == std::string_view::npos) return "news needs date|title|text";
  if (manifest_.news.size() >= kMaxNewsItems) return nullptr;
  NewsItem item;
  item.date.assign(TrimBlanks(value.substr(0, first)));
  item.title.assign(TrimBlanks(value.substr(first + 1, second - first - 1)));
  item.text.assign(TrimBlanks(value.substr(second + 1)));
  manifest_.news.push_back(std::move(item));
  return nullptr;
}

const char* ManifestParser::ApplyFile(std::string_view value) {
  std::string_view hash, rest, size_text, path;
  SplitKeyword(value, hash, rest);
  SplitKeyword(rest, size_text, path);
  std::array<std::uint8_t, 32> sha256;
  std::uint64_t size = 0;
  if (!DecodeHex(hash, sha256.data(), sha256.size())) return "bad file hash";
  if (!patcher::ParseDecimal(size_text, size) || size > kMaxFileSize) return "bad file size";
  if (!IsAllowedFilePath(path)) return "file path not allowed";
  // A path that is listed twice can never also clash with a folder (its first listing
  // would have), so the order of these two checks changes no message.
  if (!FitsBesideTheOthers(path)) return "file path is also a folder";
  if (!manifest_.files.Add(path, size, sha256)) return "file listed twice";
  return nullptr;
}

// No listed file may stand where another one needs a folder ("pack" beside
// "pack/base.vpak"): no install could ever hold both. Folder names compare without regard
// to case, as Windows does.
bool ManifestParser::FitsBesideTheOthers(std::string_view path) {
  if (folderLengths_[path.size()] && folders_.find(path) != folders_.end()) return false;
  const std::string_view folder = FolderOf(path);
  // The prefixes of the last file's folder were checked and recorded when it was added,
  // and every file added since lies inside that folder, deeper than any of its prefixes.
  if (anyFile_ && EqualNoCase(folder, lastFolder_)) return true;
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
    if (manifest_.files.Find(path.substr(0, slash)) != FileList::npos) return false;
  }
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
    const std::string_view prefix = path.substr(0, slash);
    if (folders_.find(prefix) == folders_.end()) folders_.emplace(prefix);
    folderLengths_[prefix.size()] = true;
  }
  lastFolder_.assign(folder);
  anyFile_ = true;
  return true;
}

bool ParseManifest(std::string_view text, Manifest& manifest, std::string& error) {
  ManifestParser parser(manifest);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    if (!parser.AddLine(text.substr(pos, end - pos))) break;
    pos = end + 1;
  }
  return parser.Finish(error);
}

}  // namespace vyr::patch::released
