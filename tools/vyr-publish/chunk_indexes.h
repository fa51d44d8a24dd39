// The chunk indexes vyr-publish stores beside the files: one per file of at least the
// threshold's size, made from a read the publisher does anyway (the check of a freshly
// stored copy) or kept from the manifest already published when the file did not change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "patch/chunk_index.h"
#include "patch/manifest.h"

namespace vyr::publish {

// A stored index: the digest that names its blob, and its size.
struct IndexBlob {
  patch::Sha256Digest digest{};
  std::uint64_t size = 0;
};

// The indexes a published manifest names, by the digest of the file each describes; only
// those still stored in blob_dir and cut with params (the header says so) are kept.
std::map<patch::Sha256Digest, IndexBlob> PublishedIndexes(const patch::Manifest& published,
                                                           const std::filesystem::path& blob_dir,
                                                           const patch::ChunkParams& params);

// Stores index bytes as blob_dir/<their SHA-256> unless that blob exists.
bool StoreIndex(const std::string& bytes, const std::filesystem::path& blob_dir, IndexBlob& blob, bool& stored,
                std::string& error);

}  // namespace vyr::publish
