// The keys a launcher trusts: a key that signs manifests directly, and the studio's root
// key, whose signing statements certify the keys that sign manifests. The build's
// settings give them (cmake/ManifestKey.cmake); a test may put others in their place.
#pragma once

#include <algorithm>

#include "patch/crypto.h"
#include "vyr/build_config.h"

namespace vyr::patcher {

struct TrustedKeys {
  bool hasDirect = false;
  patch::PublicKeyBlob direct{};
  bool hasRoot = false;
  patch::PublicKeyBlob root{};
};

inline TrustedKeys BuildKeys() {
  TrustedKeys keys;
  keys.hasDirect = build::kHasManifestPublicKey;
  std::copy(std::begin(build::kManifestPublicKey), std::end(build::kManifestPublicKey), keys.direct.begin());
  keys.hasRoot = build::kHasRootPublicKey;
  std::copy(std::begin(build::kRootPublicKey), std::end(build::kRootPublicKey), keys.root.begin());
  return keys;
}

}  // namespace vyr::patcher
