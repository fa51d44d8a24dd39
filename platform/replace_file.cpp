#include "platform/replace_file.h"

namespace vyr::patcher {

bool ReplaceFileContents(const std::u16string& path, std::string_view bytes,
                         const ReplaceFileOptions& options, FileError& error) {
  const std::u16string temporary = path + options.temporarySuffix;
  FileError ignored;
  if (!WriteWholeFile(temporary, bytes, options.writeThrough, error)) {
    RemoveFile(temporary, ignored);
    return false;
  }
  unsigned flags = 0;
  if (options.replaceExisting) flags |= kMoveReplaceExisting;
  if (options.writeThrough) flags |= kMoveWriteThrough;
  if (!MovePath(temporary, path, flags, error)) {
    RemoveFile(temporary, ignored);
    return false;
  }
  return true;
}

}  // namespace vyr::patcher
