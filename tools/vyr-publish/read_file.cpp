#include <fstream>
#include <system_error>

#include "tools/vyr-publish/commands.h"

namespace vyr::publish {

bool ReadWholeFile(const std::filesystem::path& path, std::uintmax_t max_bytes, std::string& out,
                   std::string& error) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = ShowPath(path) + ": cannot read (" + ec.message() + ")";
    return false;
  }
  if (size > max_bytes) {
    error = ShowPath(path) + ": larger than " + std::to_string(max_bytes) + " bytes";
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = ShowPath(path) + ": cannot open";
    return false;
  }
  out.assign(static_cast<std::size_t>(size), '\0');
  file.read(out.data(), static_cast<std::streamsize>(out.size()));
  const bool complete = static_cast<std::size_t>(file.gcount()) == out.size();
  // A byte more than expected means the file grew while being read.
  const bool grew = complete && file.peek() != std::ifstream::traits_type::eof();
  if (!complete || grew) {
    error = ShowPath(path) + ": read failed or the file changed while being read";
    return false;
  }
  return true;
}

std::string ShowPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace vyr::publish
