/*
 * Forwards to GetTickCount64, whose 64-bit count does not wrap after 49.7 days.
 */
#include "platform/boot_clock.h"

#include <windows.h>

namespace vyr::patcher {

std::uint64_t MillisecondsSinceBoot() { return GetTickCount64(); }

}  // namespace vyr::patcher
