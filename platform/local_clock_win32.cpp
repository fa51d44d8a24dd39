/*
 * Copies the system's local time, whose months already run from 1 to 12.
 */
#include <windows.h>

#include "platform/local_clock.h"

namespace vyr::patcher {

LocalTime LocalTimeNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return LocalTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

}  // namespace vyr::patcher
