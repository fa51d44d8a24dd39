#include <set>

#include "patch/manifest.h"

namespace vyr::patch {
namespace {

bool IsPathCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '/';
}

// Windows opens these as devices whatever folder or extension they carry.
bool IsReservedDeviceName(std::string_view lowered_stem) {
  static const std::set<std::string, std::less<>> kNames = [] {
    std::set<std::string, std::less<>> names = {"con", "prn", "aux", "nul"};
    for (char digit = '1'; digit <= '9'; ++digit) {
      names.insert(std::string("com") + digit);
      names.insert(std::string("lpt") + digit);
    }
    return names;
  }();
  return kNames.find(lowered_stem) != kNames.end();
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

bool IsAllowedFilePath(std::string_view text) {
  if (text.empty() || text.size() > kMaxPathLength) return false;
  if (text.front() == '/' || text.back() == '/') return false;
  for (char c : text) {
    if (!IsPathCharacter(c)) return false;
  }
  const std::string lowered = ToLowerAscii(text);
  std::string_view rest = lowered;
  bool first = true;
  while (true) {
    std::size_t slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    if (segment.empty() || segment.back() == '.') return false;
    if (IsReservedDeviceName(segment.substr(0, segment.find('.')))) return false;
    // The launcher keeps its own files in "data".
    if (first && segment == "data") return false;
    first = false;
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  // The updater's partial downloads and its self-replacement use these names.
  return !EndsWith(lowered, ".part") && !EndsWith(lowered, ".old.exe") &&
         !EndsWith(lowered, ".new.exe");
}

bool IsAllowedLinkUrl(std::string_view text) {
  if (text.size() > kMaxLinkLength) return false;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  const std::string lowered = ToLowerAscii(text.substr(0, 8));
  if (lowered.rfind("https://", 0) != 0 && lowered.rfind("http://", 0) != 0) return false;
  for (char c : text) {
    if (c == ' ' || c == '"' || c == '<' || c == '>') return false;
  }
  return true;
}

}  // namespace vyr::patch
