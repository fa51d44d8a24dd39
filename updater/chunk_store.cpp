/*
 * Keeps chunk indexes as files named by the hex digest of the content they describe. Load and Save
 * build that name through PathOf, and KeepOnly decodes it again to decide what stays. Failures to
 * save or clear are not reported, as callers can do without a stored index.
 */
#include "updater/chunk_store.h"

#include <vector>

#include "patch/hex.h"
#include "platform/file_ops.h"
#include "platform/install_layout.h"
#include "platform/replace_file.h"
#include "updater/local_files.h"

namespace vyr::patcher {

ChunkStore::ChunkStore(std::u16string launcherDir) : folder_(ChunkStoreFolder(launcherDir)) {}

std::u16string ChunkStore::PathOf(const patch::Sha256Digest& file) const {
  return JoinPath(folder_, ToUtf16(patch::ToHex(file.data(), file.size())));
}

bool ChunkStore::Load(const patch::Sha256Digest& file, std::uint64_t size, patch::ChunkIndex& index) const {
  std::string bytes;
  FileError error;
  // The file size bounds how much is read, so an oversized index file is not taken into memory.
  if (!ReadRegularFile(PathOf(file), patch::MaxChunkIndexSize(size), bytes, error)) return false;
  std::string why;
  // Size and digest go along so that the index is held against the file it was asked for; the
  // reason for a refusal is dropped.
  return patch::ReadChunkIndex(std::move(bytes), index, why, &size, &file);
}

void ChunkStore::Save(const patch::ChunkIndex& index) const {
  FileError error;
  if (!MakeFolders(folder_, error)) return;
  // Not flushed: an index cut short by a crash does not read back, and is only missed.
  ReplaceFileOptions options;
  options.writeThrough = false;
  ReplaceFileContents(PathOf(index.fileSha()), index.bytes(), options, error);
}

void ChunkStore::KeepOnly(const std::set<patch::Sha256Digest>& contents) const {
  std::vector<FolderEntry> entries;
  FileError error;
  // If the folder cannot be listed, nothing is removed.
  if (!ListFolder(folder_, entries, error)) return;
  for (const FolderEntry& entry : entries) {
    patch::Sha256Digest digest{};
    const std::string name = ToUtf8(entry.name);
    // A name must decode to a full digest and be in the set to stay, so an empty set clears every
    // file.
    if (entry.kind == EntryKind::File && patch::DecodeHex(name, digest.data(), digest.size()) &&
        contents.count(digest) != 0) {
      continue;
    }
    // Anything else here (a leftover temporary file, a stranger's file) is ours to clear.
    if (entry.kind != EntryKind::Folder) RemoveFile(entry.path, error);
  }
}

void KeepChunkIndexesOf(const std::u16string& launcherDir, const patch::Manifest& manifest) {
  std::set<patch::Sha256Digest> contents;
  // Files with equal content collapse into one digest and share one stored index.
  for (const patch::FileView file : manifest.files) contents.insert(file.sha256);
  ChunkStore(launcherDir).KeepOnly(contents);
}

}  // namespace vyr::patcher
