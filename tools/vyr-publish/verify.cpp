#include <cstdio>

#include "patch/crypto.h"
#include "patch/manifest.h"
#include "tools/vyr-publish/commands.h"

namespace vyr::publish {

bool RunVerify(const std::filesystem::path& public_key, const std::filesystem::path& manifest_path,
               std::string& error) {
  std::string key;
  if (!ReadWholeFile(public_key, 1024, key, error)) return false;
  if (key.size() != patch::kManifestPublicKeyLength || key.compare(0, 4, "ECS1") != 0) {
    error = ShowPath(public_key) + ": not a 72-byte P-256 public key blob (ECS1)";
    return false;
  }
  std::string body;
  if (!ReadWholeFile(manifest_path, kMaxManifestBytes, body, error)) return false;

  std::string_view signed_part;
  if (!patch::VerifySignedManifest(body, reinterpret_cast<const std::uint8_t*>(key.data()), key.size(),
                                   signed_part)) {
    error = ShowPath(manifest_path) + ": manifest signature does not match";
    return false;
  }
  patch::Manifest manifest;
  std::string parse_error;
  if (!patch::ParseManifest(signed_part, manifest, parse_error)) {
    error = ShowPath(manifest_path) + ": manifest: " + parse_error;
    return false;
  }

  std::printf("signature ok\n");
  std::printf("version %llu\n", static_cast<unsigned long long>(manifest.version));
  std::printf("created %s\n", manifest.created.c_str());
  std::printf("game %s\n", manifest.game.c_str());
  std::printf("patcher %s\n", manifest.patcher.c_str());
  if (!manifest.website.empty()) std::printf("link website %s\n", manifest.website.c_str());
  if (!manifest.discord.empty()) std::printf("link discord %s\n", manifest.discord.c_str());
  for (const patch::NewsItem& item : manifest.news) {
    std::printf("news %s|%s|%s\n", item.date.c_str(), item.title.c_str(), item.text.c_str());
  }
  std::uint64_t total = 0;
  for (const patch::FileView file : manifest.files) {
    std::printf("file %s %llu %s\n", patch::ToHex(file.sha256.data(), file.sha256.size()).c_str(),
                static_cast<unsigned long long>(file.size), std::string(file.path).c_str());
    total += file.size;
  }
  for (const patch::ChunkIndexRef& ref : manifest.chunkIndexes) {
    std::printf("chunks %s %llu %s\n", patch::ToHex(ref.sha256.data(), ref.sha256.size()).c_str(),
                static_cast<unsigned long long>(ref.size), std::string(manifest.files.Path(ref.file)).c_str());
  }
  std::printf("%zu files, %llu bytes\n", manifest.files.size(), static_cast<unsigned long long>(total));
  return true;
}

}  // namespace vyr::publish
