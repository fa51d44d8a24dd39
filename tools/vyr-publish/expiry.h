// "--expires" values: a duration from now ("30d", "12h", "45m") or a UTC time
// ("2027-01-31T00:00:00Z").
#pragma once

#include <string>

#include "patch/utc_time.h"

namespace vyr::publish {

// The time the value names, which must lie after now.
bool ParseExpiry(const std::string& text, patch::UtcSeconds now, patch::UtcSeconds& at, std::string& error);

}  // namespace vyr::publish
