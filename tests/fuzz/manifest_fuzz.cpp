// libFuzzer target: any downloaded body through the signature split and the parser, with
// the properties the updater relies on checked on every accepted manifest.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "patch/crypto.h"
#include "patch/manifest.h"

namespace {

using namespace vyr::patch;

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckParse(std::string_view text) {
  Manifest manifest;
  std::string error;
  if (!ParseManifest(text, manifest, error)) {
    Require(!error.empty());
    return;
  }
  Require(error.empty());
  Require(manifest.version != 0 && !manifest.files.empty());
  Require(manifest.news.size() <= kMaxNewsItems);
  Require(IsAllowedFilePath(manifest.game) && manifest.game.find('/') == std::string::npos);
  Require(IsAllowedFilePath(manifest.patcher) && manifest.patcher.find('/') == std::string::npos);
  Require(manifest.website.empty() || IsAllowedLinkUrl(manifest.website));
  Require(manifest.discord.empty() || IsAllowedLinkUrl(manifest.discord));
  std::set<std::string> lowered;
  for (const FileEntry& file : manifest.files) {
    Require(IsAllowedFilePath(file.path));
    Require(file.size <= kMaxFileSize);
    Require(lowered.insert(ToLowerAscii(file.path)).second);
  }
  Require(lowered.count(ToLowerAscii(manifest.game)) == 1);
  for (const NewsItem& item : manifest.news) {
    for (const std::string* part : {&item.date, &item.title, &item.text}) {
      for (char c : *part) Require(static_cast<unsigned char>(c) >= 0x20);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  std::string_view signed_part;
  ManifestSignature signature;
  if (SplitManifestSignature(body, signed_part, signature)) {
    Require(signed_part.data() == body.data() && signed_part.size() < body.size());
    Require(!signed_part.empty() && signed_part.back() == '\n');
    CheckParse(signed_part);
  }
  CheckParse(body);
  (void)IsAllowedLinkUrl(body);
  return 0;
}
