// What an install learned to trust, kept between runs in data/patcher_trust.txt:
//   serial=N      the highest signing-key serial accepted: a statement with a lower one
//                 names a key that was replaced, and is refused
//   published=T   the latest signed publishing time of an accepted manifest, in seconds
//                 since 1970: the clock is never taken to be earlier than that, so a
//                 clock set back cannot bring an expired manifest back to life
//   mirror=URL    the mirrors the last accepted manifest listed, one line each, tried
//                 after the update addresses when the next run fetches its manifest
// Lines end in CR LF; unknown lines are ignored. Written whole through a temporary file,
// like the state file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "patch/utc_time.h"
#include "platform/file_ops.h"

namespace vyr::patcher {

struct TrustState {
  std::uint64_t serial = 0;
  patch::UtcSeconds published = 0;
  std::vector<std::string> mirrors;  // each passes patch::IsAllowedMirrorUrl
};

// An absent or unreadable file reads as nothing learned yet; a mirror line that breaks
// the mirror rule is dropped.
TrustState ReadTrustState(const std::u16string& path);

bool WriteTrustState(const std::u16string& path, const TrustState& state, FileError& error);

bool operator==(const TrustState& a, const TrustState& b);

}  // namespace vyr::patcher
