// Whole-file reads and writes for the tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdint>
#include <string>

namespace vyr::test {

// size bytes of a seeded xorshift generator: the same for the same seed, incompressible.
inline std::string SeededBytes(std::size_t size, std::uint64_t seed) {
  std::string out(size, '\0');
  std::uint64_t s = seed * 0x9e3779b97f4a7c15ull + 1;
  for (char& c : out) {
    s ^= s << 13, s ^= s >> 7, s ^= s << 17;
    c = static_cast<char>(s >> 32);
  }
  return out;
}

inline std::string ReadBinaryFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBinaryFile(const std::filesystem::path& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

}  // namespace vyr::test
