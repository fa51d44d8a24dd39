// The commands of vyr-publish. Each returns false with one English message.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "patch/chunk_index.h"

namespace vyr::publish {

// Names keygen gives the two halves of a key pair that signs manifests directly.
inline constexpr char kPrivateKeyName[] = "manifest_private.pem";
inline constexpr char kPublicKeyName[] = "manifest_public.blob";
// The launcher reads at most this much of a manifest.
inline constexpr std::uintmax_t kMaxManifestBytes = 4 * 1024 * 1024;

// What a key pair is for: signing manifests directly (the older way), certifying signing
// keys (the root, kept offline), or signing manifests under a root's statement.
enum class KeyRole { Manifest, Root, Signing };

struct KeyFileNames {
  const char* privateName;
  const char* publicName;
};
KeyFileNames NamesOf(KeyRole role);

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
  // The statement that certifies key_file's public half; empty: the manifest is signed
  // directly, for launchers built with that key.
  std::filesystem::path statement;
  // "--expires": a duration ("30d", "12h", "45m") from now or a UTC time; empty: none.
  std::string expires;
  std::vector<std::string> mirrors;
  // Files of at least this many bytes get a chunk index; UINT64_MAX gives none.
  std::uint64_t chunks_from = patch::kDefaultChunkThreshold;
  std::filesystem::path game_dir;
  std::filesystem::path out_dir;
};

struct CertifyOptions {
  std::filesystem::path root_key;        // the root's private key
  std::filesystem::path signing_public;  // the signing key's public blob
  std::uint64_t serial = 0;
  std::string expires;                   // as for publish; required
  std::filesystem::path out_dir;
};

// Makes the two files of a key pair of that role in dir; never replaces a key.
bool RunKeygen(const std::filesystem::path& dir, KeyRole role, std::string& error);

// Stores every file of game_dir once under out_dir/files/<sha256>, with the chunk index of
// every file of at least chunks_from bytes stored the same way, and writes the signed
// out_dir/manifest.vyr in one step.
bool RunPublish(const PublishOptions& options, std::string& error);

// Writes out_dir/statements/<sha256>: the root's signed statement that the signing key is
// valid, under that serial, until the expiry.
bool RunCertify(const CertifyOptions& options, std::string& error);

// Checks a manifest as a launcher built with that key does (key_is_root: a root key,
// the statement read from statements/ beside the manifest) and prints what it lists.
bool RunVerify(const std::filesystem::path& public_key, bool key_is_root, const std::filesystem::path& manifest,
               std::string& error);

// Reads a whole file of at most max_bytes.
bool ReadWholeFile(const std::filesystem::path& path, std::uintmax_t max_bytes, std::string& out,
                   std::string& error);

// A path as UTF-8 for messages.
std::string ShowPath(const std::filesystem::path& path);

}  // namespace vyr::publish
