// Milliseconds since the system started: the changing query of every manifest request.
#pragma once

#include <cstdint>

namespace vyr::patcher {

std::uint64_t MillisecondsSinceBoot();

}  // namespace vyr::patcher
