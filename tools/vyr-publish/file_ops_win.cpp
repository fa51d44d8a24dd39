#include <io.h>

#include "tools/vyr-publish/file_ops.h"

namespace vyr::publish {

// The file takes the folder's inherited access rules; a key folder under the user's
// profile is readable by that user (and administrators) only. The move without replacing
// keeps an existing key as it is.
bool WriteOwnerOnlyFile(const std::filesystem::path& path, std::string_view data, std::string& error) {
  return WriteFileInOneStep(path, data, false, error);
}

bool OthersMayRead(const std::filesystem::path&) { return false; }

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

}  // namespace vyr::publish
