/*
 * Turns the whole manifest text into a Manifest in one pass. ParseManifest cuts and numbers the
 * lines, requires the header first and hands later lines to LineParser::Apply, which writes
 * straight into the caller's manifest. A refusal travels up as a constant string, null meaning
 * success; ParseManifest adds the line number and stops at the first one. What no single line can
 * show, such as a missing version or game, is checked once all lines are in.
 */
#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "patch/manifest.h"

namespace vyr::patch {
namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Paths are kept as views into the manifest text and compared as ToLowerAscii would
// lower them, so checking a path costs no copy.
struct NoCaseHash {
  // Hashes the lowered bytes because keys that NoCaseEqual calls equal must hash alike: "Pack" and
  // "pack" have to meet in one bucket.
  std::size_t operator()(std::string_view text) const {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (char c : text) {
      hash ^= static_cast<unsigned char>(LowerAscii(c));
      hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
  }
};

struct NoCaseEqual {
  bool operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
  }
};

using NoCaseSet = std::unordered_set<std::string_view, NoCaseHash, NoCaseEqual>;

bool HasControlByte(std::string_view text) {
  for (char c : text) {
    // Without the cast, a signed char would make UTF-8 bytes of 0x80 and up negative, and they
    // would count as control bytes.
    if (static_cast<unsigned char>(c) < 0x20) return true;
  }
  return false;
}

bool IsProgramName(std::string_view value) {
  return IsAllowedFilePath(value) && value.find('/') == std::string_view::npos;
}

// What one line after the header does to the manifest; an empty result means success.
class LineParser {
 public:
  // text must outlive the parser: the path sets point into it.
  LineParser(Manifest& manifest, std::string_view text) : manifest_(manifest) {
    // An upper bound on the files, as each takes a line: "a\nb" has one feed and two lines. With
    // this room paths_ never rehashes while it fills.
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    manifest_.files.reserve(lines);
    paths_.reserve(lines);
  }

  // A repeated single-value keyword replaces the earlier value, while news and file lines add up.
  // A keyword matched by no branch counts as success.
  const char* Apply(std::string_view keyword, std::string_view value) {
    if (keyword == "version") {
      if (!ParseDecimal(value, manifest_.version)) return "bad version";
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
    } else if (keyword == "file") {
      return ApplyFile(value);
    }
    return nullptr;
  }

  bool ListsFile(std::string_view path) const { return paths_.count(path) != 0; }

 private:
  void ApplyLink(std::string_view value) {
    std::string_view name, url;
    SplitKeyword(value, name, url);
    // A refused URL costs only this line: the field keeps what it had and parsing goes on.
    if (!IsAllowedLinkUrl(url)) return;
    if (name == "website") manifest_.website.assign(url);
    if (name == "discord") manifest_.discord.assign(url);
  }

  const char* ApplyNews(std::string_view value) {
    if (HasControlByte(value)) return "bad news line";
    std::size_t first = value.find('|');
    // With no first bar, second becomes npos too, so one test covers both. Bars after the second
    // stay in the text: "a|b|c|d" gives the text "c|d".
    std::size_t second = first == std::string_view::npos ? first : value.find('|', first + 1);
    if (second == std::string_view::npos) return "news needs date|title|text";
    // Comes after the format checks, so a malformed news line is refused even when the list is
    // full.
    if (manifest_.news.size() >= kMaxNewsItems) return nullptr;
    NewsItem item;
    item.date.assign(TrimBlanks(value.substr(0, first)));
    item.title.assign(TrimBlanks(value.substr(first + 1, second - first - 1)));
    item.text.assign(TrimBlanks(value.substr(second + 1)));
    manifest_.news.push_back(std::move(item));
    return nullptr;
  }

  const char* ApplyFile(std::string_view value) {
    std::string_view hash, rest, size_text, path;
    SplitKeyword(value, hash, rest);
    SplitKeyword(rest, size_text, path);
    FileEntry entry;
    if (!DecodeHex(hash, entry.sha256.data(), entry.sha256.size())) return "bad file hash";
    if (!ParseDecimal(size_text, entry.size) || entry.size > kMaxFileSize) return "bad file size";
    if (!IsAllowedFilePath(path)) return "file path not allowed";
    // The set keeps the path even if the next check refuses it; that does no harm, since the first
    // refusal ends the parse.
    if (!paths_.insert(path).second) return "file listed twice";
    if (!FitsBesideTheOthers(path)) return "file path is also a folder";
    entry.path.assign(path);
    manifest_.files.push_back(std::move(entry));
    return nullptr;
  }

  // No listed file may stand where another one needs a folder ("pack" beside
  // "pack/base.vpak"): no install could ever hold both. Folder names compare without
  // regard to case, as Windows does.
  bool FitsBesideTheOthers(std::string_view path) {
    // Catches "pack" listed after "pack/base.vpak"; the loop below catches the opposite order, so
    // the result does not depend on the order of lines.
    if (folders_.count(path) != 0) return false;
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
      if (paths_.count(path.substr(0, slash)) != 0) return false;
    }
    // Records every proper prefix: "a/b/c.vpak" adds "a" and "a/b". A folder already in the set is
    // left as it is.
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
      folders_.insert(path.substr(0, slash));
    }
    return true;
  }

  Manifest& manifest_;
  NoCaseSet paths_;    // every listed file
  NoCaseSet folders_;  // every folder a listed file needs
};

}  // namespace

bool ParseManifest(std::string_view text, Manifest& manifest, std::string& error) {
  manifest = Manifest{};
  if (text.empty()) {
    error = "empty manifest";
    return false;
  }
  LineParser parser(manifest, text);
  bool header_seen = false;
  std::uint64_t line_number = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // A last line without a feed runs to the end of the text; pos then becomes size + 1, which
    // ends the loop.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = TrimBlanks(text.substr(pos, end - pos));
    pos = end + 1;
    // Counted before blank and comment lines are skipped, so the number in an error matches the
    // line in the text.
    ++line_number;
    if (line.empty() || line.front() == '#') continue;

    std::string_view keyword, value;
    SplitKeyword(line, keyword, value);
    const char* failure = nullptr;
    if (!header_seen) {
      std::uint64_t format = 0;
      if (keyword != "vyr-patch" || !ParseDecimal(value, format)) {
        failure = "not a patch manifest";
      } else if (format != 1) {
        failure = "made for another patcher version";
      } else {
        header_seen = true;
      }
    } else {
      failure = parser.Apply(keyword, value);
    }
    if (failure) {
      error = std::string(failure) + " (line " + std::to_string(line_number) + ")";
      return false;
    }
  }
  if (!header_seen) {
    error = "empty manifest";
    return false;
  }
  if (manifest.version == 0 || manifest.files.empty()) {
    error = "manifest without version or files";
    return false;
  }
  // Without a "game" line this looks for the default name. The comparison ignores case, and the
  // patcher's name is not looked up.
  if (!parser.ListsFile(manifest.game)) {
    error = "manifest does not list the game";
    return false;
  }
  return true;
}

}  // namespace vyr::patch
