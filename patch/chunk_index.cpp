#include "patch/chunk_index.h"

#include <cstring>

namespace vyr::patch {
namespace {

constexpr char kMagic[4] = {'V', 'Y', 'R', 'C'};
constexpr std::uint16_t kVersion = 1;
constexpr std::uint8_t kHashBytes = 8;
constexpr unsigned kStartEveryBits = 8;  // a kept start offset every 256 chunks

std::uint64_t Read(const char* at, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(at[i]);
  return value;
}

void Append(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

bool Refuse(std::string& error, const char* why) {
  error = why;
  return false;
}

}  // namespace

std::uint32_t ChunkIndex::Length(std::size_t i) const {
  return static_cast<std::uint32_t>(Read(bytes_.data() + kChunkIndexHeaderSize + i * kChunkIndexEntrySize, 2)) + 1;
}

ChunkHash ChunkIndex::Hash(std::size_t i) const {
  return Read(bytes_.data() + kChunkIndexHeaderSize + i * kChunkIndexEntrySize + 2, 8);
}

std::uint64_t ChunkIndex::Start(std::size_t i) const {
  std::size_t from = (i >> kStartEveryBits) << kStartEveryBits;
  std::uint64_t at = starts_[i >> kStartEveryBits];
  for (; from < i; ++from) at += Length(from);
  return at;
}

std::uint64_t MaxChunkIndexSize(std::uint64_t fileSize) {
  return kChunkIndexHeaderSize + kChunkIndexEntrySize * (fileSize / kSmallestIndexChunk + 1);
}

bool ReadChunkIndex(std::string bytes, ChunkIndex& index, std::string& error, const std::uint64_t* expectSize,
                    const Sha256Digest* expectSha) {
  index = ChunkIndex();
  if (bytes.size() < kChunkIndexHeaderSize) return Refuse(error, "chunk index too short");
  const char* h = bytes.data();
  if (std::memcmp(h, kMagic, 4) != 0) return Refuse(error, "not a chunk index");
  if (Read(h + 4, 2) != kVersion) return Refuse(error, "chunk index of another format version");
  if (Read(h + 6, 1) != kHashBytes || Read(h + 7, 1) != 0) return Refuse(error, "chunk index of another layout");
  ChunkParams params;
  params.min = static_cast<std::uint32_t>(Read(h + 8, 4));
  params.avg = static_cast<std::uint32_t>(Read(h + 12, 4));
  params.max = static_cast<std::uint32_t>(Read(h + 16, 4));
  const std::uint64_t count = Read(h + 20, 4);
  const std::uint64_t fileSize = Read(h + 24, 8);
  if (!UsableChunkParams(params) || params.min < kSmallestIndexChunk) {
    return Refuse(error, "chunk index with unusable chunk sizes");
  }
  if (count == 0 || fileSize == 0) return Refuse(error, "chunk index of an empty file");
  if ((bytes.size() - kChunkIndexHeaderSize) / kChunkIndexEntrySize != count ||
      (bytes.size() - kChunkIndexHeaderSize) % kChunkIndexEntrySize != 0) {
    return Refuse(error, "chunk index length does not match its chunk count");
  }
  if (count - 1 > fileSize / params.min) return Refuse(error, "chunk index holds more chunks than its file can");
  if (expectSize && fileSize != *expectSize) return Refuse(error, "chunk index of a file of another size");
  Sha256Digest fileSha;
  std::memcpy(fileSha.data(), h + 32, 32);
  if (expectSha && fileSha != *expectSha) return Refuse(error, "chunk index of another file");

  std::vector<std::uint64_t> starts;
  starts.reserve(static_cast<std::size_t>((count >> kStartEveryBits) + 1));
  std::uint64_t at = 0;
  const char* entry = h + kChunkIndexHeaderSize;
  for (std::uint64_t i = 0; i < count; ++i, entry += kChunkIndexEntrySize) {
    if ((i & ((1u << kStartEveryBits) - 1)) == 0) starts.push_back(at);
    const std::uint64_t length = Read(entry, 2) + 1;
    if (length > params.max) return Refuse(error, "chunk index holds a chunk above its maximum size");
    if (length < params.min && i + 1 != count) return Refuse(error, "chunk index holds a chunk below its minimum size");
    at += length;
    if (at > fileSize) return Refuse(error, "chunk index chunks run past the file's end");
  }
  if (at != fileSize) return Refuse(error, "chunk index chunks do not add up to the file size");

  index.params_ = params;
  index.fileSize_ = fileSize;
  index.fileSha_ = fileSha;
  index.count_ = static_cast<std::size_t>(count);
  index.bytes_ = std::move(bytes);
  index.starts_ = std::move(starts);
  return true;
}

ChunkIndexBuilder::ChunkIndexBuilder(const ChunkParams& params)
    : params_(params),
      stream_(params, [this](std::uint64_t, std::uint32_t length, ChunkHash hash) {
        fileSize_ += length;
        ++count_;
        Append(entries_, length - 1, 2);
        Append(entries_, hash, 8);
      }) {}

bool ChunkIndexBuilder::Finish(const Sha256Digest& fileSha, std::string& bytes) {
  if (!stream_.Finish()) return false;
  bytes.clear();
  bytes.reserve(kChunkIndexHeaderSize + entries_.size());
  bytes.append(kMagic, 4);
  Append(bytes, kVersion, 2);
  Append(bytes, kHashBytes, 1);
  Append(bytes, 0, 1);
  Append(bytes, params_.min, 4);
  Append(bytes, params_.avg, 4);
  Append(bytes, params_.max, 4);
  Append(bytes, count_, 4);
  Append(bytes, fileSize_, 8);
  bytes.append(reinterpret_cast<const char*>(fileSha.data()), fileSha.size());
  bytes += entries_;
  return true;
}

}  // namespace vyr::patch
