// Paths and settings that ctest hands to every test program.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vyr::test {

// The value of an environment variable, empty when unset.
inline std::string EnvText(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// A host path from the environment as this program must open it. Under Wine the
// host's "/" is the drive Z:.
inline std::filesystem::path EnvPath(const char* name) {
  std::string text = EnvText(name);
#ifdef _WIN32
  if (!text.empty() && text[0] == '/') text = "Z:" + text;
#endif
  return std::filesystem::path(text);
}

inline std::filesystem::path SourceDir() { return EnvPath("VYR_TEST_SOURCE_DIR"); }
inline std::filesystem::path BinaryDir() { return EnvPath("VYR_TEST_BINARY_DIR"); }

// The scratch folders made since the test entry point last removed them: it removes a
// passing test's folders (and a passing suite's) so that a full run does not fill the
// disk, and keeps a failing one's to look at.
inline std::vector<std::filesystem::path>& ScratchMade() {
  static std::vector<std::filesystem::path> made;
  return made;
}

// A fresh, empty folder for one test under the build folder's scratch area.
inline std::filesystem::path ScratchDir(const std::string& name) {
  std::filesystem::path dir = BinaryDir() / "scratch" / name;
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  std::filesystem::create_directories(dir);
  ScratchMade().push_back(dir);
  return dir;
}

}  // namespace vyr::test
