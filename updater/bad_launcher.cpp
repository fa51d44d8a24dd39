/*
 * Stores one launcher's version and SHA-256 as two text lines and reads them back. The record
 * counts as known only when both lines parse.
 */
#include "updater/bad_launcher.h"

#include <string_view>

#include "patch/hex.h"
#include "patch/manifest.h"
#include "platform/ascii.h"
#include "platform/replace_file.h"

namespace vyr::patcher {

BadLauncher ReadBadLauncher(const std::u16string& path) {
  BadLauncher bad;
  std::string text;
  FileError error;
  if (!ReadRegularFile(path, 4096, text, error)) return bad;
  bool haveVersion = false, haveDigest = false;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = patch::TrimBlanks(rest.substr(0, end));
    // A last line without a newline is taken whole, and the loop still ends.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    // A repeated line overrides the earlier one, and a malformed repeat clears the flag again.
    if (line.rfind("version=", 0) == 0) haveVersion = patcher::ParseDecimal(line.substr(8), bad.version);
    if (line.rfind("sha256=", 0) == 0) haveDigest = patch::DecodeHex(line.substr(7), bad.sha256.data(), bad.sha256.size());
  }
  bad.known = haveVersion && haveDigest;
  return bad;
}

bool WriteBadLauncher(const std::u16string& path, const BadLauncher& bad, FileError& error) {
  // Lines end in "\r\n", so the reader, splitting at "\n", relies on TrimBlanks for the "\r".
  return ReplaceFileContents(path,
                             "version=" + std::to_string(bad.version) + "\r\nsha256=" +
                                 patch::ToHex(bad.sha256.data(), bad.sha256.size()) + "\r\n",
                             {}, error);
}

}  // namespace vyr::patcher
