// Very large packs for bench/delta/run, generated rather than stored twice:
//   delta_big make FILE SIZE SEED
//       SIZE bytes of a seeded generator's output (incompressible, like compressed assets)
//   delta_big edit FILE PERCENT SEED
//       overwrites PERCENT% of FILE in place, in 256 KiB stretches spread over it
//   delta_big patch KEY SIZE PERCENT SEED INSTALL_DIR SERVER_DIR
//       INSTALL_DIR/pack/huge.vpak gets the pack `make` writes; SERVER_DIR gets a signed
//       patch (version 2) whose pack is that one after `edit`, without the new pack ever
//       being written whole: its digest and chunk index come from a stream of the new
//       content, and files/<its digest> is a sparse file holding only the edited regions
//       and a MiB around each (every byte an update by chunks asks for; a whole download of
//       it would fail its check).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "patch/chunk_index.h"
#include "patch/crypto.h"
#include "patch/hex.h"
#include "tools/vyr-publish/commands.h"
#include "tools/vyr-publish/key_pair.h"

namespace {

namespace fs = std::filesystem;
using namespace vyr;

constexpr std::size_t kBlock = 1u << 20;
constexpr std::uint64_t kStretch = 256u << 10;

// The generator's bytes for the block of the stream starting at offset (a multiple of kBlock).
void Generate(std::uint64_t seed, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  std::uint64_t s = (offset / kBlock + 1) * 0x9e3779b97f4a7c15ull ^ seed * 0xbf58476d1ce4e5b9ull;
  for (std::size_t i = 0; i < size; i += 8) {
    s ^= s << 13, s ^= s >> 7, s ^= s << 17;
    for (std::size_t b = 0; b < 8 && i + b < size; ++b) out[i + b] = static_cast<std::uint8_t>(s >> (8 * b));
  }
}

// The edited stretches: PERCENT% of size in kStretch pieces, evenly spread.
std::vector<std::uint64_t> Stretches(std::uint64_t size, double percent) {
  const std::uint64_t count = static_cast<std::uint64_t>(static_cast<double>(size) * percent / 100.0 / kStretch);
  std::vector<std::uint64_t> at;
  for (std::uint64_t i = 0; i < count; ++i) at.push_back((size / count) * i + (size / count) / 3);
  return at;
}

// New content of an edited stretch: another seed's bytes.
void Edit(std::uint64_t seed, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  Generate(seed ^ 0x5a5a5a5a5a5a5a5aull, offset, out, size);
}

// The new content of [block, block + n) of a pack of `size` bytes.
void NewBlock(std::uint64_t seed, const std::vector<std::uint64_t>& stretches, std::uint64_t block,
              std::uint8_t* out, std::size_t n) {
  Generate(seed, block, out, n);
  std::vector<std::uint8_t> edited(n);
  Edit(seed, block, edited.data(), n);
  for (std::uint64_t at : stretches) {
    const std::uint64_t from = std::max(at, block), to = std::min(at + kStretch, block + n);
    for (std::uint64_t i = from; i < to; ++i) out[i - block] = edited[i - block];
  }
}

bool WriteAll(int fd, const void* data, std::size_t size, std::uint64_t at) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = pwrite(fd, p, size, static_cast<off_t>(at));
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
    at += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool Make(const fs::path& path, std::uint64_t size, std::uint64_t seed) {
  fs::create_directories(path.parent_path());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  std::vector<std::uint8_t> block(kBlock);
  for (std::uint64_t at = 0; at < size; at += kBlock) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, size - at));
    Generate(seed, at, block.data(), n);
    if (!WriteAll(fd, block.data(), n, at)) return false;
  }
  return close(fd) == 0;
}

bool EditFile(const fs::path& path, double percent, std::uint64_t seed) {
  const std::uint64_t size = fs::file_size(path);
  const int fd = open(path.c_str(), O_WRONLY);
  if (fd < 0) return false;
  std::vector<std::uint8_t> piece(kStretch);
  for (std::uint64_t at : Stretches(size, percent)) {
    // Each seed edits a little further along: later patches do not edit the same bytes.
    at = std::min(at + (seed % 16) * 8192, size - piece.size());
    Edit(seed, at, piece.data(), piece.size());
    if (!WriteAll(fd, piece.data(), piece.size(), at)) return false;
  }
  return close(fd) == 0;
}

bool Store(const fs::path& dir, const std::string& bytes, patch::Sha256Digest& digest) {
  if (!patch::Sha256(bytes.data(), bytes.size(), digest)) return false;
  fs::create_directories(dir / "files");
  std::FILE* f = std::fopen((dir / "files" / patch::ToHex(digest.data(), 32)).c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

bool Patch(const fs::path& key, std::uint64_t size, double percent, std::uint64_t seed, const fs::path& install,
           const fs::path& server) {
  if (!Make(install / "pack" / "huge.vpak", size, seed)) return false;
  const std::string client(64 * 1024, 'c');
  fs::create_directories(install);
  patch::Sha256Digest clientSha;
  if (!Store(server, client, clientSha)) return false;
  {
    std::FILE* f = std::fopen((install / "VyrClient.exe").c_str(), "wb");
    std::fwrite(client.data(), 1, client.size(), f);
    std::fclose(f);
  }
  // The new pack as a stream: its digest and index, and its edited regions on the server.
  const std::vector<std::uint64_t> stretches = Stretches(size, percent);
  patch::Sha256Stream sha;
  patch::ChunkIndexBuilder builder;
  std::vector<std::uint8_t> block(kBlock);
  for (std::uint64_t at = 0; at < size; at += kBlock) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, size - at));
    NewBlock(seed, stretches, at, block.data(), n);
    sha.Update(block.data(), n);
    builder.Add(block.data(), n);
  }
  patch::Sha256Digest packSha;
  std::string index;
  if (!sha.Finish(packSha) || !builder.Finish(packSha, index)) return false;
  fs::create_directories(server / "files");
  const fs::path blob = server / "files" / patch::ToHex(packSha.data(), 32);
  const int fd = open(blob.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return false;
  for (std::uint64_t at : stretches) {
    const std::uint64_t from = (at > kBlock ? at - kBlock : 0) / kBlock * kBlock;
    const std::uint64_t to = std::min(size, at + kStretch + 2 * kBlock);
    for (std::uint64_t b = from; b < to; b += kBlock) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, size - b));
      NewBlock(seed, stretches, b, block.data(), n);
      if (!WriteAll(fd, block.data(), n, b)) return false;
    }
  }
  if (close(fd) != 0) return false;
  patch::Sha256Digest indexSha;
  if (!Store(server, index, indexSha)) return false;

  const std::string text = "vyr-patch 1\nversion 2\ngame VyrClient.exe\nfile " + patch::ToHex(clientSha.data(), 32) +
                           " " + std::to_string(client.size()) + " VyrClient.exe\nfile " +
                           patch::ToHex(packSha.data(), 32) + " " + std::to_string(size) + " pack/huge.vpak\nchunks " +
                           patch::ToHex(indexSha.data(), 32) + " " + std::to_string(index.size()) + " pack/huge.vpak\n";
  std::string pem, error;
  publish::KeyPair pair;
  patch::Sha256Digest digest;
  patch::ManifestSignature signature;
  if (!publish::ReadWholeFile(key, 64 * 1024, pem, error) || !publish::DecodePrivateKeyPem(pem, pair, error) ||
      !patch::Sha256(text.data(), text.size(), digest) || !publish::SignDigest(pair, digest, signature, error)) {
    std::fprintf(stderr, "signing: %s\n", error.c_str());
    return false;
  }
  const std::string body = text + "signature " + patch::ToHex(signature.data(), signature.size()) + "\n";
  std::FILE* f = std::fopen((server / "manifest.vyr").c_str(), "wb");
  if (f == nullptr) return false;
  std::fwrite(body.data(), 1, body.size(), f);
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  bool ok = false;
  if (a.size() == 4 && a[0] == "make") {
    ok = Make(a[1], std::strtoull(a[2].c_str(), nullptr, 10), std::strtoull(a[3].c_str(), nullptr, 10));
  } else if (a.size() == 4 && a[0] == "edit") {
    ok = EditFile(a[1], std::atof(a[2].c_str()), std::strtoull(a[3].c_str(), nullptr, 10));
  } else if (a.size() == 7 && a[0] == "patch") {
    ok = Patch(a[1], std::strtoull(a[2].c_str(), nullptr, 10), std::atof(a[3].c_str()),
               std::strtoull(a[4].c_str(), nullptr, 10), a[5], a[6]);
  } else {
    std::fprintf(stderr, "usage: see the top of bench/delta/delta_big.cpp\n");
    return 2;
  }
  if (!ok) std::fprintf(stderr, "delta_big: failed\n");
  return ok ? 0 : 1;
}
