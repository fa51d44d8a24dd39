// The three commands of vyr-publish. Each returns false with one English message.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "patch/chunk_index.h"

namespace vyr::publish {

// Names keygen gives the two halves of a key pair.
inline constexpr char kPrivateKeyName[] = "manifest_private.pem";
inline constexpr char kPublicKeyName[] = "manifest_public.blob";
// The launcher reads at most this much of a manifest.
inline constexpr std::uintmax_t kMaxManifestBytes = 4 * 1024 * 1024;

struct PublishOptions {
  std::filesystem::path key_file;
  std::uint64_t version = 0;
  bool created_given = false;
  std::string created;
  std::string game = "VyrClient.exe";
  std::string patcher = "VyrPatcher.exe";
  std::string website;
  std::string discord;
  std::vector<std::string> news;
  // Files of at least this many bytes get a chunk index; UINT64_MAX gives none.
  std::uint64_t chunks_from = patch::kDefaultChunkThreshold;
  std::filesystem::path game_dir;
  std::filesystem::path out_dir;
};

// Makes DIR/manifest_private.pem (owner-only) and DIR/manifest_public.blob.
bool RunKeygen(const std::filesystem::path& dir, std::string& error);

// Stores every file of game_dir once under out_dir/files/<sha256>, with the chunk index of
// every file of at least chunks_from bytes stored the same way, and writes the signed
// out_dir/manifest.vyr in one step.
bool RunPublish(const PublishOptions& options, std::string& error);

// Checks a manifest as the launcher does and prints what it lists on stdout.
bool RunVerify(const std::filesystem::path& public_key, const std::filesystem::path& manifest,
               std::string& error);

// Reads a whole file of at most max_bytes.
bool ReadWholeFile(const std::filesystem::path& path, std::uintmax_t max_bytes, std::string& out,
                   std::string& error);

// A path as UTF-8 for messages.
std::string ShowPath(const std::filesystem::path& path);

}  // namespace vyr::publish
