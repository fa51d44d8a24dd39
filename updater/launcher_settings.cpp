/*
 * Loads and rewrites a small "key=value" text file, with one pair of line helpers behind both
 * directions so that loading and merging recognise a key alike. A save reads the present text,
 * merges the settings into it as a string and hands the result to a single replacing write.
 */
#include "updater/launcher_settings.h"

#include <vector>

#include "patch/manifest.h"
#include "platform/ascii.h"
#include "platform/file_ops.h"
#include "platform/install_layout.h"
#include "platform/replace_file.h"

namespace vyr::patcher {
namespace {

constexpr std::uint64_t kMaxBytes = 64 * 1024;
constexpr std::string_view kDownloadLimit = "download_limit";

// The lines of text without their CR LF or LF.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // A last line without LF is still returned, while a text that ends in LF gives no empty line
    // after it, so repeated merges add no blank lines.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The key of a "key=value" line, trimmed; empty for any other line.
std::string_view KeyOf(std::string_view line, std::string_view& value) {
  // The first "=" splits the line: "a = b=c" gives key "a" and value "b=c".
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {};
  value = patch::TrimBlanks(line.substr(equals + 1));
  return patch::TrimBlanks(line.substr(0, equals));
}

}  // namespace

LauncherSettings LoadLauncherSettings(const std::u16string& launcherDir) {
  LauncherSettings settings;
  std::string text;
  FileError error;
  if (!ReadRegularFile(LauncherSettingsPath(launcherDir), kMaxBytes, text, error)) return settings;
  for (std::string_view line : Lines(text)) {
    std::string_view value;
    std::uint64_t number = 0;
    // A value that does not parse leaves the number found so far; of several good lines the last
    // one counts.
    if (KeyOf(line, value) == kDownloadLimit && patcher::ParseDecimal(value, number)) settings.downloadLimit = number;
  }
  return settings;
}

std::string MergeLauncherSettings(std::string_view existing, const LauncherSettings& settings) {
  const std::string limitLine = std::string(kDownloadLimit) + "=" + std::to_string(settings.downloadLimit);
  std::string out;
  bool written = false;
  for (std::string_view line : Lines(existing)) {
    std::string_view value;
    if (KeyOf(line, value) == kDownloadLimit) {
      if (written) continue;  // one line per key
      out += limitLine;
      written = true;
    } else {
      out += line;
    }
    out += "\r\n";
  }
  // An empty existing text ends here too and becomes this one line.
  if (!written) out += limitLine + "\r\n";
  return out;
}

bool SaveLauncherSettings(const std::u16string& launcherDir, const LauncherSettings& settings) {
  const std::u16string path = LauncherSettingsPath(launcherDir);
  FileError error;
  MakeFolders(DataFolder(launcherDir), error);  // a failure shows in the write below
  std::string existing;
  ReadRegularFile(path, kMaxBytes, existing, error);
  return ReplaceFileContents(path, MergeLauncherSettings(existing, settings), {}, error);
}

}  // namespace vyr::patcher
