#include "patch/manifest.h"
#include "patch/no_case.h"
#include "platform/ascii.h"
#include "platform/install_layout.h"

namespace vyr::patch {
namespace {

// Letters, digits, "-", ".", "_" and "/": one lookup per byte.
struct PathCharacters {
  bool allowed[256];
  constexpr PathCharacters() : allowed() {
    for (int c = 0; c < 256; ++c) {
      allowed[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                   c == '.' || c == '_' || c == '/';
    }
  }
};
constexpr PathCharacters kPathCharacters;

// Windows opens these as devices whatever folder or extension they carry: con, prn, aux,
// nul, com1-com9, lpt1-lpt9 in any case.
bool IsReservedDeviceName(std::string_view stem) {
  if (stem.size() != 3 && stem.size() != 4) return false;
  char lowered[3];
  for (std::size_t i = 0; i < 3; ++i) lowered[i] = patcher::LowerAscii(stem[i]);
  const std::string_view head(lowered, 3);
  if (stem.size() == 3) return head == "con" || head == "prn" || head == "aux" || head == "nul";
  return (head == "com" || head == "lpt") && stem[3] >= '1' && stem[3] <= '9';
}

// The rules one segment (a name between slashes) must meet.
bool IsAllowedSegment(std::string_view segment, std::size_t stemLength, bool first) {
  if (segment.empty() || segment.back() == '.') return false;
  if (IsReservedDeviceName(segment.substr(0, stemLength))) return false;
  // The launcher keeps its own files in "data".
  return !(first && EqualNoCase(segment, patcher::kDataFolderName));
}

}  // namespace

// One pass and no copy: the check runs on every line of a manifest and of the check cache.
bool IsAllowedFilePath(std::string_view text) {
  if (text.empty() || text.size() > kMaxPathLength) return false;
  std::size_t start = 0;           // of the current segment
  std::size_t stem = std::string_view::npos;  // length of its name before the first "."
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!kPathCharacters.allowed[static_cast<unsigned char>(c)]) return false;
    if (c == '.' && stem == std::string_view::npos) {
      stem = i - start;
    } else if (c == '/') {
      if (!IsAllowedSegment(text.substr(start, i - start), stem, start == 0)) return false;
      start = i + 1;
      stem = std::string_view::npos;
    }
  }
  if (!IsAllowedSegment(text.substr(start), stem, start == 0)) return false;
  // The updater's partial downloads and its self-replacement use these names.
  return !patcher::EndsWithNoCase(text, ".part") && !patcher::EndsWithNoCase(text, ".old.exe") &&
         !patcher::EndsWithNoCase(text, ".new.exe");
}

bool IsAllowedLinkUrl(std::string_view text) {
  if (text.size() > kMaxLinkLength) return false;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  const std::string lowered = patcher::ToLowerAscii(text.substr(0, 8));
  if (lowered.rfind("https://", 0) != 0 && lowered.rfind("http://", 0) != 0) return false;
  for (char c : text) {
    if (c == ' ' || c == '"' || c == '<' || c == '>') return false;
  }
  return true;
}

bool IsAllowedMirrorUrl(std::string_view text) {
  if (text.size() > kMaxLinkLength || text.empty() || text.back() != '/') return false;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Names are appended as they stand: no query, fragment or user name either.
    if (byte <= 0x20 || byte >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '?' || c == '#' ||
        c == '@') {
      return false;
    }
  }
  const std::string lowered = patcher::ToLowerAscii(text);
  const bool secure = lowered.rfind("https://", 0) == 0;
  if (!secure && lowered.rfind("http://", 0) != 0) return false;
  const std::size_t start = secure ? 8 : 7;
  const std::size_t slash = lowered.find('/', start);
  const std::string_view authority = std::string_view(lowered).substr(start, slash - start);
  if (authority.empty()) return false;
  if (secure) return true;
  // Plain HTTP only to this machine, as the HTTP client allows it.
  // The host is the authority without a final ":port".
  std::string_view host = authority;
  const std::size_t colon = host.rfind(':');
  if (colon != std::string_view::npos && colon + 1 < host.size() &&
      host.find_first_not_of("0123456789", colon + 1) == std::string_view::npos) {
    host = host.substr(0, colon);
  }
  return host == "localhost" || host == "127.0.0.1" || host == "[::1]";
}

}  // namespace vyr::patch
