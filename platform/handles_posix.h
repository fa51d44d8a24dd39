// Owners for the POSIX handles the platform holds (platform/owned_handle.h).
#pragma once

#include <dirent.h>
#include <unistd.h>

#include "platform/owned_handle.h"

namespace vyr::patcher {

struct DescriptorTraits {
  using Value = int;
  // 0 is a valid descriptor, so none is -1, which a failed open also returns.
  static constexpr Value None() { return -1; }
  static bool Close(int fd) { return close(fd) == 0; }
};
using Descriptor = OwnedHandle<DescriptorTraits>;

struct DirStreamTraits {
  using Value = DIR*;
  static constexpr Value None() { return nullptr; }
  // Also closes the descriptor that dirfd gives, so that one must never get a Descriptor of its
  // own.
  static bool Close(DIR* dir) { return closedir(dir) == 0; }
};
using DirStream = OwnedHandle<DirStreamTraits>;

}  // namespace vyr::patcher
