#include "tools/vyr-publish/progress.h"

#include <cstdio>

#include "tools/vyr-publish/file_ops.h"

namespace vyr::publish {
namespace {

double Mebibytes(std::uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace

ProgressLine::ProgressLine(std::uint64_t total_files, std::uint64_t total_bytes)
    : total_files_(total_files),
      total_bytes_(total_bytes),
      terminal_(IsTerminal(stderr)),
      last_(std::chrono::steady_clock::now()) {}

void ProgressLine::Update(std::uint64_t files, std::uint64_t bytes) {
  const auto now = std::chrono::steady_clock::now();
  // A terminal shows the line at once; a log gets one only when the work takes a while.
  if (terminal_ && !drawn_) {
    last_ = now;
    Draw(files, bytes, false);
    return;
  }
  const auto interval = terminal_ ? std::chrono::milliseconds(200) : std::chrono::milliseconds(5000);
  if (now - last_ < interval) return;
  last_ = now;
  Draw(files, bytes, false);
}

void ProgressLine::Finish(std::uint64_t files, std::uint64_t bytes) {
  // A log stays quiet about quick runs.
  if (drawn_) Draw(files, bytes, true);
}

void ProgressLine::Draw(std::uint64_t files, std::uint64_t bytes, bool final) {
  const int percent = total_bytes_ ? static_cast<int>(100.0 * static_cast<double>(bytes) /
                                                      static_cast<double>(total_bytes_))
                                   : 100;
  std::fprintf(stderr, "%shashing: %llu/%llu files, %.1f/%.1f MiB (%d%%)%s", terminal_ ? "\r" : "",
               static_cast<unsigned long long>(files), static_cast<unsigned long long>(total_files_),
               Mebibytes(bytes), Mebibytes(total_bytes_), percent,
               terminal_ ? (final ? "\033[K\n" : "\033[K") : "\n");
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace vyr::publish
