// The read buffer of file hashing: one per thread, allocated on first use and reused for
// every later file, never zero-filled (the bytes read overwrite it).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vyr::patch {

inline constexpr std::size_t kHashReadPiece = 0x100000;  // 1 MiB

// This thread's buffer of kHashReadPiece bytes; null when it could not be allocated.
std::uint8_t* ThreadHashBuffer();

}  // namespace vyr::patch
