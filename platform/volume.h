// Which volume holds a path, so that free space is judged where the bytes will go (a
// "pack" folder moved to another drive through a link counts against that drive).
#pragma once

#include <string>

#include "platform/file_ops.h"

namespace vyr::patcher {

// An identity of the volume that holds path (which must exist; links followed), the same
// for every path on that volume.
bool VolumeOf(const std::u16string& path, std::u16string& volume, FileError& error);

}  // namespace vyr::patcher
