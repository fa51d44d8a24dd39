// Writing a file that no reader may ever see half-written: the bytes go to a temporary
// name beside it, are flushed, and the temporary file is moved over the old one in one
// step. A reader (or a crash) sees the old file or the new one, never a mix.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_ops.h"

namespace vyr::patcher {

struct ReplaceFileOptions {
  // Appended to the path for the temporary file. Callers that may run beside another
  // writer of the same file pass a unique one (e.g. "." + random hex + ".tmp").
  std::u16string temporarySuffix = u".tmp";
  // Flush the data before the move and return once the move is on disk.
  bool writeThrough = true;
  // Without it an existing file at path makes the move fail and stays as it was.
  bool replaceExisting = true;
};

// Writes bytes to path as above. On failure the temporary file is removed, the old file
// at path is untouched, and error names the failed step.
bool ReplaceFileContents(const std::u16string& path, std::string_view bytes,
                         const ReplaceFileOptions& options, FileError& error);

}  // namespace vyr::patcher
