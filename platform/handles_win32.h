// Owners for the Win32 handles the platform and the window hold (platform/owned_handle.h).
#pragma once

#include <windows.h>

#include "platform/owned_handle.h"

namespace vyr::patcher {

// What CreateFileW gives: INVALID_HANDLE_VALUE when it failed.
struct Win32FileTraits {
  using Value = HANDLE;
  static Value None() { return INVALID_HANDLE_VALUE; }
  static bool Close(HANDLE file) { return CloseHandle(file) != FALSE; }
};
using Win32File = OwnedHandle<Win32FileTraits>;

// Other kernel objects (events, mutexes, processes): nullptr when there is none.
struct KernelHandleTraits {
  using Value = HANDLE;
  static constexpr Value None() { return nullptr; }
  static bool Close(HANDLE object) { return CloseHandle(object) != FALSE; }
};
using KernelHandle = OwnedHandle<KernelHandleTraits>;

// A FindFirstFileW search.
struct FindSearchTraits {
  using Value = HANDLE;
  static Value None() { return INVALID_HANDLE_VALUE; }
  static bool Close(HANDLE search) { return FindClose(search) != FALSE; }
};
using FindSearch = OwnedHandle<FindSearchTraits>;

}  // namespace vyr::patcher
