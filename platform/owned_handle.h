// One owner for every kind of system handle: closed exactly once, when the owner ends, is
// reset, or is closed on purpose (Close gives the system's verdict, which matters for a
// file that was written). Traits name the handle's type, the value that means "none" and
// how it is closed: platform/handles_win32.h and platform/handles_posix.h for files,
// folders and kernel objects, app/win_handles.h for GDI.
#pragma once

namespace vyr::patcher {

template <typename Traits>
class OwnedHandle {
 public:
  using Value = typename Traits::Value;

  OwnedHandle() = default;
  explicit OwnedHandle(Value value) : value_(value) {}
  ~OwnedHandle() { Reset(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  OwnedHandle(OwnedHandle&& other) noexcept : value_(other.Release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  Value Get() const { return value_; }
  bool Valid() const { return value_ != Traits::None(); }
  explicit operator bool() const { return Valid(); }

  // Closes the handle held (if any) and holds value instead.
  void Reset(Value value = Traits::None()) {
    if (Valid()) Traits::Close(value_);
    value_ = value;
  }
  // Closes now; false when the system reports that it could not (a write it lost).
  bool Close() {
    if (!Valid()) return true;
    const bool closed = Traits::Close(value_);
    value_ = Traits::None();
    return closed;
  }
  // Gives the handle up without closing it.
  Value Release() {
    const Value value = value_;
    value_ = Traits::None();
    return value;
  }

 private:
  Value value_ = Traits::None();
};

// The file handle that the classes of file_ops.h and input_file.h hold, named without the
// system's headers; closed by the backend of file_ops.
struct NativeFileTraits {
#ifdef _WIN32
  using Value = void*;  // HANDLE; nullptr, never INVALID_HANDLE_VALUE, when none
  static constexpr Value None() { return nullptr; }
#else
  using Value = int;  // a file descriptor
  static constexpr Value None() { return -1; }
#endif
  static bool Close(Value file);
};
using NativeFile = OwnedHandle<NativeFileTraits>;

}  // namespace vyr::patcher
