// Sha256File throughput on a 1 GiB file beside sha256sum and openssl dgst -sha256 on the
// same file, in one run, from the page cache (each reader gets one warm-up pass).
// Usage: hash_bench [FILE]   without FILE, a 1 GiB file is made in the working folder.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "patch/crypto.h"
#include "patch/hex.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Deleter for a stream opened with popen. pclose, unlike fclose, also waits for the child process
// to end.
struct PipeClose {
  void operator()(std::FILE* pipe) const { pclose(pipe); }
};

constexpr std::uint64_t kSize = 1ULL << 30;

// Fills the file from a xorshift generator with a fixed seed, so each run makes the same bytes.
// kSize is a whole number of 1 MiB blocks: 1024 writes give exactly the size that main tests for.
bool MakeFile(const fs::path& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<char> block(1 << 20);
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  for (std::uint64_t written = 0; written < kSize; written += block.size()) {
    for (std::size_t i = 0; i < block.size(); i += 8) {
      // The state must never be zero, since xorshift would then give only zeros; starting from a
      // nonzero seed keeps it so.
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      for (int b = 0; b < 8; ++b) block[i + b] = static_cast<char>(state >> (8 * b));
    }
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  // A failed open or write leaves the stream in its failed state and turns later writes into
  // nothing, so one test after the loop is enough.
  return static_cast<bool>(out);
}

// Runs a command and gives the first 64 hex digits it prints and the seconds it took.
bool RunTool(const std::string& command, std::string& hex, double& seconds) {
  // Started before popen, so the time includes starting the shell and the tool, a cost that the
  // Sha256File call in main does not have.
  const auto start = Clock::now();
  std::unique_ptr<std::FILE, PipeClose> pipe(popen(command.c_str(), "r"));
  if (!pipe) return false;
  std::string output;
  char buffer[512];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, got);
  // Closed by hand before the clock is read, because pclose returns only when the tool has ended.
  pipe.reset();
  seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const std::size_t at = output.find_first_of("0123456789abcdef");
  // openssl prints "SHA2-256(file)= hex"; sha256sum prints "hex  file".
  const std::size_t eq = output.find("= ");
  // The "= " form goes first because the first hex digit in openssl's line belongs to the
  // algorithm's name. In "SHA2-256(a)= 9f..." that digit is at 3, while "= " is at 11 and the
  // digest starts at 13.
  const std::size_t from = eq != std::string::npos ? eq + 2 : at;
  if (from == std::string::npos || output.size() < from + 64) return false;
  hex = output.substr(from, 64);
  return true;
}

// Needs at least one run. The fastest is taken because other load on the machine can only make a
// run slower.
double Best(const std::vector<double>& runs) {
  double best = runs.front();
  for (double r : runs) best = r < best ? r : best;
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path file = argc > 1 ? fs::path(argv[1]) : fs::path("hash_bench_1GiB.bin");
  const bool made = argc <= 1;
  // A file left by a run that ended early is used again if its size is exact. A file named by the
  // user is neither made here nor removed at the end.
  if (made && (!fs::exists(file) || fs::file_size(file) != kSize)) {
    std::printf("making %s (1 GiB)...\n", file.c_str());
    if (!MakeFile(file)) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      return 1;
    }
  }
  const double mib = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
  // The quotes keep a path with spaces as one argument in the shell that popen starts.
  const std::string quoted = "'" + file.string() + "'";
  constexpr int kRuns = 3;

  std::vector<double> ours, sha256sum, openssl;
  std::string our_hex, sum_hex, ssl_hex;
  for (int run = 0; run <= kRuns; ++run) {  // run 0 warms the cache
    vyr::patch::Sha256Digest digest;
    const auto start = Clock::now();
    if (!vyr::patch::Sha256File(file.u16string(), digest)) {
      std::fprintf(stderr, "Sha256File failed on %s\n", file.c_str());
      return 1;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    our_hex = vyr::patch::ToHex(digest.data(), digest.size());
    double sum_seconds = 0, ssl_seconds = 0;
    if (!RunTool("sha256sum " + quoted, sum_hex, sum_seconds) ||
        !RunTool("openssl dgst -sha256 " + quoted, ssl_hex, ssl_seconds)) {
      std::fprintf(stderr, "sha256sum or openssl failed\n");
      return 1;
    }
    if (run == 0) continue;
    ours.push_back(seconds);
    sha256sum.push_back(sum_seconds);
    openssl.push_back(ssl_seconds);
  }
  // Each round overwrites the digests, so these are from the last one. They are compared before
  // any figure is printed.
  if (our_hex != sum_hex || our_hex != ssl_hex) {
    std::fprintf(stderr, "digests differ: ours %s, sha256sum %s, openssl %s\n", our_hex.c_str(), sum_hex.c_str(),
                 ssl_hex.c_str());
    return 1;
  }
  std::printf("file: %s, %.0f MiB, digest %s (all three agree)\n", file.c_str(), mib, our_hex.c_str());
  std::printf("best of %d runs, file in the page cache:\n", kRuns);
  std::printf("  Sha256File            %8.1f MiB/s\n", mib / Best(ours));
  // All readers hash the same bytes, so the tool's time over ours is the ratio of throughputs: 2.0
  // s against 1.0 s prints 2.00, and above 1 Sha256File is the faster.
  std::printf("  sha256sum             %8.1f MiB/s   Sha256File/sha256sum = %.2f\n", mib / Best(sha256sum),
              Best(sha256sum) / Best(ours));
  std::printf("  openssl dgst -sha256  %8.1f MiB/s   Sha256File/openssl   = %.2f\n", mib / Best(openssl),
              Best(openssl) / Best(ours));
  if (made) fs::remove(file);
  return 0;
}
