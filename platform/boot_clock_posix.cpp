/*
 * Reads CLOCK_BOOTTIME, which on Linux also counts suspended time, and cuts it to whole
 * milliseconds.
 */
#include "platform/boot_clock.h"

#include <ctime>

namespace vyr::patcher {

std::uint64_t MillisecondsSinceBoot() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

}  // namespace vyr::patcher
