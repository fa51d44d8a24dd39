/*
 * Keeps the trust record as key=value text and reads it back line by line, so a damaged line costs
 * only its own value. RememberTrust uses the comparison to skip a write that would change nothing.
 */
#include "updater/trust_state.h"

#include <string_view>

#include "patch/manifest.h"
#include "platform/ascii.h"
#include "platform/replace_file.h"

namespace vyr::patcher {
namespace {

// Far above what a real trust file holds (sixteen mirrors of at most 300 bytes).
constexpr std::uint64_t kMaxTrustBytes = 64 * 1024;

}  // namespace

TrustState ReadTrustState(const std::u16string& path) {
  TrustState state;
  std::string text;
  FileError error;
  if (!ReadRegularFile(path, kMaxTrustBytes, text, error)) return state;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = patch::TrimBlanks(rest.substr(0, end));
    // Without a final newline, end is npos, and npos + 1 would wrap to 0 and loop forever.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
    std::uint64_t number = 0;
    // The last valid serial line wins, while mirror lines add up in file order.
    if (key == "serial" && patcher::ParseDecimal(value, number)) state.serial = number;
    if (key == "published" && patcher::ParseDecimal(value, number) && number < (1ULL << 62)) {
      state.published = static_cast<patch::UtcSeconds>(number);
    }
    if (key == "mirror" && patch::IsAllowedMirrorUrl(value) && state.mirrors.size() < patch::kMaxMirrors) {
      state.mirrors.emplace_back(value);
    }
  }
  return state;
}

// Replaces everything on record, so a caller changing one field starts from a copy of the state it
// read, as TrustManifest does.
bool WriteTrustState(const std::u16string& path, const TrustState& state, FileError& error) {
  std::string text = "serial=" + std::to_string(state.serial) + "\r\npublished=" + std::to_string(state.published) + "\r\n";
  for (const std::string& mirror : state.mirrors) text += "mirror=" + mirror + "\r\n";
  return ReplaceFileContents(path, text, {}, error);
}

// Mirror order counts: the same addresses reordered compare unequal.
bool operator==(const TrustState& a, const TrustState& b) {
  return a.serial == b.serial && a.published == b.published && a.mirrors == b.mirrors;
}

}  // namespace vyr::patcher
