/*
 * Writes files by way of a temporary name and checks blobs that are already stored.
 * CheckStoredBlob gives two answers: the return value says whether the check went well, present
 * whether a fitting blob exists. A caller should write only after true with present false.
 */
#include "tools/vyr-publish/file_ops.h"

#include "patch/crypto.h"
#include "patch/hex.h"
#include "platform/replace_file.h"
#include "platform/utf.h"
#include "tools/vyr-publish/commands.h"

namespace vyr::publish {

bool WriteFileInOneStep(const std::filesystem::path& path, std::string_view data, bool replace,
                        std::string& error) {
  // Four random bytes become eight hex digits: 0a 1b 2c 3d gives the suffix .0a1b2c3d.tmp.
  std::uint8_t tag[4] = {};
  if (!patch::RandomBytes(tag, sizeof tag)) {
    error = "random bytes for a temporary name failed";
    return false;
  }
  patcher::ReplaceFileOptions options;
  // A unique temporary name, so that two publishers never write into one another's file.
  options.temporarySuffix = u"." + patcher::ToUtf16(patch::ToHex(tag, sizeof tag)) + u".tmp";
  options.replaceExisting = replace;
  patcher::FileError failure;
  if (!patcher::ReplaceFileContents(path.u16string(), data, options, failure)) {
    error = ShowPath(path) + ": " + failure.Text();
    return false;
  }
  return true;
}

bool CheckStoredBlob(const std::filesystem::path& blob, std::uint64_t size, bool& present, std::string& error) {
  patcher::FileStatus existing;
  patcher::FileError failure;
  present = false;
  if (!patcher::ReadStatus(blob.u16string(), existing, failure)) {
    error = ShowPath(blob) + ": cannot check the stored blob (" + failure.Text() + ")";
    return false;
  }
  if (existing.kind == patcher::EntryKind::Missing) return true;
  // Only kind and size are compared; the content is not read. A folder under that name ends in the
  // same message.
  if (existing.kind != patcher::EntryKind::File || existing.size != size) {
    error = ShowPath(blob) + ": already stored with a different size; the blob is damaged, remove it and publish again";
    return false;
  }
  present = true;
  return true;
}

}  // namespace vyr::publish
