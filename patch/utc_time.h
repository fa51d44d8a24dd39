// UTC times in signed documents: "YYYY-MM-DDTHH:MM:SSZ", as seconds since 1970-01-01.
// One spelling only, so that a time means the same to every reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vyr::patch {

// Seconds since 1970-01-01T00:00:00Z, leap seconds not counted (as system clocks count).
using UtcSeconds = std::int64_t;

// Exactly "YYYY-MM-DDTHH:MM:SSZ" with a real calendar date in the years 1970 to 9999;
// nothing else (no offsets, no fractions, no lower-case t or z, no second 60).
bool ParseUtcTime(std::string_view text, UtcSeconds& seconds);

// The same form; seconds before 1970 or after 9999 are clamped to those ends.
std::string FormatUtcTime(UtcSeconds seconds);

// The system clock now.
UtcSeconds UtcNow();

}  // namespace vyr::patch
