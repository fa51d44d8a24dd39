// File times as the engine keeps them on every platform: 100 ns ticks since 1601-01-01 UTC,
// the base Windows counts from. The check cache stores them, so both platforms' backends
// convert to this one base the same way.
#pragma once

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace vyr::patcher {

inline constexpr std::int64_t kUnixEpochSecondsSince1601 = 11644473600;
inline constexpr std::int64_t kTicksPerSecond = 10000000;

// A Unix time (seconds and nanoseconds since 1970-01-01 UTC) in ticks; 0 before 1601.
constexpr std::uint64_t TicksFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
  const std::int64_t since1601 = seconds + kUnixEpochSecondsSince1601;
  if (since1601 < 0) return 0;
  return static_cast<std::uint64_t>(since1601) * kTicksPerSecond + static_cast<std::uint64_t>(nanoseconds) / 100;
}

// A Windows FILETIME, given as its two halves, in ticks (the same base already).
constexpr std::uint64_t TicksFromHalves(std::uint32_t high, std::uint32_t low) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

#ifdef _WIN32
inline std::uint64_t TicksOf(const FILETIME& time) { return TicksFromHalves(time.dwHighDateTime, time.dwLowDateTime); }
#else
// The last write of what st describes.
inline std::uint64_t WriteTicks(const struct stat& st) { return TicksFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec); }
#endif

}  // namespace vyr::patcher
