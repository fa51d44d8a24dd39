/*
 * Splits the system time into local calendar fields, all 0 when the conversion fails.
 */
#include <time.h>

#include "platform/local_clock.h"

namespace vyr::patcher {

LocalTime LocalTimeNow() {
  time_t now = time(nullptr);
  struct tm parts;
  if (!localtime_r(&now, &parts)) return LocalTime{};
  // tm_year 125 and tm_mon 0 become 2025 and 1.
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                   parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

}  // namespace vyr::patcher
