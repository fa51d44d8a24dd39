// What an update by chunks would fetch from one tree to another, for several chunk sizes
// and thresholds, without a server: the figures that chose the publisher's defaults.
// For each file of NEW_DIR (compared by content with OLD_DIR):
//   unchanged at its path             nothing
//   the same content at another path  a local copy, nothing fetched
//   below the threshold               the whole file
//   else                              its chunk index plus every chunk of it found neither
//                                     in the old file at its path nor in an old file that
//                                     the new tree no longer has (a moved pack), in
//                                     ranges of neighbouring chunks
// Usage: delta_sim [--params MIN:AVG:MAX]... [--threshold BYTES]... OLD_DIR NEW_DIR
//        delta_sim --repair OFFSET LENGTH [--params ...] FILE
//            (FILE damaged by LENGTH bytes at OFFSET: what its repair fetches)
//        delta_sim --small
//            (files of 128 KiB to 8 MiB with one 8 KiB edit: whole against by chunks)
//        delta_sim --trials N [--params ...] FILE
//            (the mean over N seeded patches of FILE, made in memory, of each of two kinds:
//            24 overwrites of 8 to 120 KiB, and 3 insertions of 256, 32 and 4 KiB)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "patch/chunk_index.h"
#include "patch/chunk_stream.h"
#include "patch/crypto.h"

namespace {

namespace fs = std::filesystem;
using namespace vyr::patch;

struct Chunk {
  std::uint64_t offset;
  std::uint32_t length;
  ChunkHash hash;
};

// The chunks of a file (or of a file with some bytes replaced), and its SHA-256.
std::vector<Chunk> ChunksOfBytes(const std::string& bytes, const ChunkParams& params) {
  std::vector<Chunk> chunks;
  ChunkStream stream(params, [&](std::uint64_t o, std::uint32_t l, ChunkHash h) { chunks.push_back({o, l, h}); });
  stream.Add(bytes.data(), bytes.size());
  stream.Finish();
  return chunks;
}

std::vector<Chunk> ChunksOf(const fs::path& path, const ChunkParams& params, Sha256Digest* sha = nullptr,
                            std::uint64_t damageAt = 0, std::uint64_t damageLength = 0) {
  std::vector<Chunk> chunks;
  ChunkStream stream(params, [&](std::uint64_t o, std::uint32_t l, ChunkHash h) { chunks.push_back({o, l, h}); });
  Sha256Stream whole;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  std::vector<std::uint8_t> buffer(1 << 20);
  std::uint64_t at = 0;
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0; at += got) {
    for (std::uint64_t i = 0; i < got; ++i) {
      if (at + i >= damageAt && at + i < damageAt + damageLength) buffer[i] ^= 0x5a;
    }
    stream.Add(buffer.data(), got);
    if (sha) whole.Update(buffer.data(), got);
  }
  std::fclose(in);
  stream.Finish();
  if (sha) whole.Finish(*sha);
  return chunks;
}

Sha256Digest ShaOf(const fs::path& path) {
  Sha256Digest digest{};
  std::uint64_t size = 0;
  Sha256File(path.u16string(), digest, &size);
  return digest;
}

std::map<std::string, fs::path> FilesUnder(const fs::path& root) {
  std::map<std::string, fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).generic_string()] = entry.path();
  }
  return files;
}

struct Cost {
  std::uint64_t index = 0;    // chunk index bytes
  std::uint64_t ranges = 0;   // chunk bytes fetched by ranges
  std::uint64_t whole = 0;    // whole files fetched
  std::uint64_t requests = 0; // GET requests
  std::uint64_t copied = 0;   // bytes of local copies
};

// What fetching new by chunks costs, with the chunks of the local files given.
void ChunkCost(const std::vector<Chunk>& want, const std::unordered_set<ChunkHash>& local, Cost& cost) {
  cost.index += kChunkIndexHeaderSize + kChunkIndexEntrySize * want.size();
  cost.requests += 1;
  std::unordered_set<ChunkHash> fetched;
  bool inRun = false;
  for (const Chunk& c : want) {
    const bool have = local.count(c.hash) != 0 || fetched.count(c.hash) != 0;
    if (!have) {
      cost.ranges += c.length;
      if (!inRun) ++cost.requests;
      fetched.insert(c.hash);
    }
    inRun = !have;
  }
}

ChunkParams ParseParams(const std::string& text) {
  ChunkParams p{};
  // Larger chunks than the index format stores (64 KiB) are allowed here, to compare.
  if (std::sscanf(text.c_str(), "%u:%u:%u", &p.min, &p.avg, &p.max) != 3 || p.min < 64 || p.min >= p.avg ||
      p.avg >= p.max || (p.avg & (p.avg - 1)) != 0) {
    std::fprintf(stderr, "bad --params %s\n", text.c_str());
    std::exit(2);
  }
  return p;
}

std::string Size(const ChunkParams& p) {
  return std::to_string(p.min / 1024) + "/" + std::to_string(p.avg / 1024) + "/" + std::to_string(p.max / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<ChunkParams> params;
  std::vector<std::uint64_t> thresholds;
  std::vector<std::string> positional;
  bool repair = false;
  int trials = 0;
  bool small = false;
  std::uint64_t damageAt = 0, damageLength = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--params" && i + 1 < argc) {
      params.push_back(ParseParams(argv[++i]));
    } else if (a == "--threshold" && i + 1 < argc) {
      thresholds.push_back(std::strtoull(argv[++i], nullptr, 10));
    } else if (a == "--small") {
      small = true;
    } else if (a == "--trials" && i + 1 < argc) {
      trials = std::atoi(argv[++i]);
    } else if (a == "--repair" && i + 2 < argc) {
      repair = true;
      damageAt = std::strtoull(argv[++i], nullptr, 10);
      damageLength = std::strtoull(argv[++i], nullptr, 10);
    } else {
      positional.push_back(a);
    }
  }
  if (params.empty()) params.push_back(kDefaultChunkParams);
  if (thresholds.empty()) thresholds.push_back(kDefaultChunkThreshold);

  if (small) {
    std::uint64_t s = 12345;
    auto next = [&] {
      s ^= s << 13, s ^= s >> 7, s ^= s << 17;
      return s;
    };
    for (std::size_t size = 128u << 10; size <= (8u << 20); size *= 2) {
      double fetched = 0;
      const int rounds = 16;
      for (int r = 0; r < rounds; ++r) {
        std::string original(size, '\0');
        for (char& c : original) c = static_cast<char>(next());
        std::string patched = original;
        const std::size_t at = next() % (size - 8192);
        for (std::size_t b = 0; b < 8192; ++b) patched[at + b] = static_cast<char>(next());
        std::unordered_set<ChunkHash> local;
        for (const Chunk& c : ChunksOfBytes(original, params[0])) local.insert(c.hash);
        Cost cost;
        ChunkCost(ChunksOfBytes(patched, params[0]), local, cost);
        fetched += static_cast<double>(cost.index + cost.ranges);
      }
      std::printf("%5zu KiB file, one 8 KiB edit: whole %8zu bytes in 1 request, by chunks %8.0f bytes in 2 (%.0f%%)\n",
                  size >> 10, size, fetched / rounds, 100.0 * fetched / rounds / static_cast<double>(size));
    }
    return 0;
  }

  if (trials > 0) {
    if (positional.size() != 1) return 2;
    std::string original;
    {
      std::FILE* in = std::fopen(positional[0].c_str(), "rb");
      if (!in) return 1;
      char buffer[1 << 16];
      for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) original.append(buffer, got);
      std::fclose(in);
    }
    for (const ChunkParams& p : params) {
      const std::vector<Chunk> old = ChunksOfBytes(original, p);
      std::unordered_set<ChunkHash> local;
      for (const Chunk& c : old) local.insert(c.hash);
      for (const char* kind : {"overwrite", "insert"}) {
        double sum = 0, sumSquares = 0, index = 0;
        for (int t = 0; t < trials; ++t) {
          std::uint64_t s = 0x9e3779b97f4a7c15ull * static_cast<std::uint64_t>(t + 1);
          auto next = [&] {
            s ^= s << 13, s ^= s >> 7, s ^= s << 17;
            return s;
          };
          std::string patched = original;
          if (std::string(kind) == "overwrite") {
            for (int e = 0; e < 24; ++e) {
              const std::size_t length = 8192 + next() % (112 * 1024);
              const std::size_t at = next() % (patched.size() - length);
              for (std::size_t b = 0; b < length; ++b) patched[at + b] = static_cast<char>(next());
            }
          } else {
            for (std::size_t length : {256u << 10, 32u << 10, 4u << 10}) {
              std::string piece(length, '\0');
              for (char& c : piece) c = static_cast<char>(next());
              patched.insert(next() % patched.size(), piece);
            }
          }
          Cost cost;
          ChunkCost(ChunksOfBytes(patched, p), local, cost);
          const double total = static_cast<double>(cost.index + cost.ranges);
          sum += total;
          sumSquares += total * total;
          index += static_cast<double>(cost.index);
        }
        const double mean = sum / trials;
        const double spread = trials > 1 ? std::sqrt(std::max(0.0, sumSquares / trials - mean * mean)) : 0.0;
        std::printf("chunks %-9s %-9s mean fetched %10.0f (index %8.0f)  sd %8.0f over %d patches\n",
                    Size(p).c_str(), kind, mean, index / trials, spread, trials);
      }
    }
    return 0;
  }

  if (repair) {
    if (positional.size() != 1) return 2;
    for (const ChunkParams& p : params) {
      const std::vector<Chunk> good = ChunksOf(positional[0], p);
      const std::vector<Chunk> damaged = ChunksOf(positional[0], p, nullptr, damageAt, damageLength);
      std::unordered_set<ChunkHash> local;
      for (const Chunk& c : damaged) local.insert(c.hash);
      Cost cost;
      ChunkCost(good, local, cost);
      std::printf("chunks %-9s index %9llu  ranges %9llu  requests %4llu\n", Size(p).c_str(),
                  static_cast<unsigned long long>(cost.index), static_cast<unsigned long long>(cost.ranges),
                  static_cast<unsigned long long>(cost.requests));
    }
    return 0;
  }

  if (positional.size() != 2) {
    std::fprintf(stderr, "usage: delta_sim [--params MIN:AVG:MAX]... [--threshold BYTES]... OLD_DIR NEW_DIR\n");
    return 2;
  }
  const auto oldFiles = FilesUnder(positional[0]);
  const auto newFiles = FilesUnder(positional[1]);
  std::map<std::string, Sha256Digest> oldSha, newSha;
  std::set<Sha256Digest> oldContents;
  for (const auto& [name, path] : oldFiles) oldContents.insert(oldSha[name] = ShaOf(path));
  for (const auto& [name, path] : newFiles) newSha[name] = ShaOf(path);

  for (const ChunkParams& p : params) {
    // Chunks of the old files that the update reads: the file at each changed path and
    // the files the new tree no longer has.
    std::map<std::string, std::vector<Chunk>> oldChunks;
    std::unordered_set<ChunkHash> gone;
    for (const auto& [name, path] : oldFiles) {
      if (newFiles.count(name) == 0) {
        for (const Chunk& c : ChunksOf(path, p)) gone.insert(c.hash);
      }
    }
    for (std::uint64_t threshold : thresholds) {
      Cost cost;
      for (const auto& [name, path] : newFiles) {
        auto old = oldSha.find(name);
        if (old != oldSha.end() && old->second == newSha[name]) continue;
        const std::uint64_t size = fs::file_size(path);
        if (oldContents.count(newSha[name]) != 0) {
          cost.copied += size;
          continue;
        }
        if (size < threshold || size == 0) {
          cost.whole += size;
          cost.requests += 1;
          continue;
        }
        std::unordered_set<ChunkHash> local = gone;
        if (oldFiles.count(name) != 0) {
          for (const Chunk& c : ChunksOf(oldFiles.at(name), p)) local.insert(c.hash);
        }
        ChunkCost(ChunksOf(path, p), local, cost);
      }
      std::printf("chunks %-9s threshold %8llu  index %9llu  ranges %10llu  whole %10llu  total %10llu  requests %5llu"
                  "  copied %10llu\n",
                  Size(p).c_str(), static_cast<unsigned long long>(threshold),
                  static_cast<unsigned long long>(cost.index), static_cast<unsigned long long>(cost.ranges),
                  static_cast<unsigned long long>(cost.whole),
                  static_cast<unsigned long long>(cost.index + cost.ranges + cost.whole),
                  static_cast<unsigned long long>(cost.requests), static_cast<unsigned long long>(cost.copied));
    }
  }
  return 0;
}
