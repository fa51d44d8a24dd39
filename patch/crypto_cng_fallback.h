// The Windows 8.1 path of the CNG backend, reachable on its own so that tests on
// Windows 10 (and Wine) cover it too.
#pragma once

#include <cstddef>

#include "patch/crypto.h"

namespace vyr::patch {

// SHA-256 on a provider opened with BCryptOpenAlgorithmProvider instead of the
// Windows 10 pseudo-handle.
bool Sha256WithOpenedProvider(const void* data, std::size_t length, Sha256Digest& digest);

}  // namespace vyr::patch
