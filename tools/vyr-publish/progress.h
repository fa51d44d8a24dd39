// Progress of a long hashing pass on stderr: one redrawn line on a terminal, an
// occasional plain line otherwise (for logs of build machines).
#pragma once

#include <chrono>
#include <cstdint>

namespace vyr::publish {

class ProgressLine {
 public:
  ProgressLine(std::uint64_t total_files, std::uint64_t total_bytes);
  // files finished and bytes hashed so far; draws at most a few times a second.
  void Update(std::uint64_t files, std::uint64_t bytes);
  // Draws the final state and ends the line.
  void Finish(std::uint64_t files, std::uint64_t bytes);

 private:
  void Draw(std::uint64_t files, std::uint64_t bytes, bool final);

  std::uint64_t total_files_;
  std::uint64_t total_bytes_;
  bool terminal_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace vyr::publish
