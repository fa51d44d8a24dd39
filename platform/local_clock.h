// The local wall-clock time, for the log's time prefix.
#pragma once

namespace vyr::patcher {

struct LocalTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

LocalTime LocalTimeNow();

}  // namespace vyr::patcher
