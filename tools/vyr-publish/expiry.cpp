/*
 * Turns an expiry value into an absolute time after now, trying the UTC form first and a number
 * with a unit second.
 */
#include "tools/vyr-publish/expiry.h"

#include "patch/manifest.h"
#include "platform/ascii.h"

namespace vyr::publish {

bool ParseExpiry(const std::string& text, patch::UtcSeconds now, patch::UtcSeconds& at, std::string& error) {
  const std::string wanted = "\"" + text +
                             "\" is neither a duration (a number followed by d, h or m: 30d, 12h) nor a UTC time "
                             "(2027-01-31T00:00:00Z)";
  if (patch::ParseUtcTime(text, at)) {
    if (at > now) return true;
    error = text + " has already passed (the clock reads " + patch::FormatUtcTime(now) + ")";
    return false;
  }
  // A duration needs at least one digit and a unit; this also keeps back() off an empty string.
  if (text.size() < 2) {
    error = wanted;
    return false;
  }
  std::uint64_t count = 0;
  const char unit = text.back();
  // An unknown unit gives 0, which the test below catches before it divides. The cap is 100000
  // days in any unit, so 2400000 with h and 144000000 with m, and count * seconds cannot overflow.
  const std::uint64_t seconds = unit == 'd' ? 86400 : unit == 'h' ? 3600 : unit == 'm' ? 60 : 0;
  // At most about 270 years: within the four-digit years of the time form.
  if (seconds == 0 || !patcher::ParseDecimal(text.substr(0, text.size() - 1), count) || count == 0 ||
      count > 100000ULL * 86400 / seconds) {
    error = wanted;
    return false;
  }
  at = now + static_cast<patch::UtcSeconds>(count * seconds);
  return true;
}

}  // namespace vyr::publish
