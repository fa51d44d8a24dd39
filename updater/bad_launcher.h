// A published launcher that failed to start in this install, kept in
// data/patcher_bad_launcher.txt ("version=N" and "sha256=HEX" lines): the self-update does
// not fetch that launcher again while the manifest of that patch still offers it.
#pragma once

#include <cstdint>
#include <string>

#include "patch/crypto.h"
#include "platform/file_ops.h"

namespace vyr::patcher {

struct BadLauncher {
  bool known = false;
  std::uint64_t version = 0;  // the manifest that offered it
  patch::Sha256Digest sha256{};
};

// Absent or unreadable: nothing known.
BadLauncher ReadBadLauncher(const std::u16string& path);
bool WriteBadLauncher(const std::u16string& path, const BadLauncher& bad, FileError& error);

}  // namespace vyr::patcher
