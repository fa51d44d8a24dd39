// Signs test manifests with the build's development key (the PEM in VYR_TEST_PRIVATE_KEY),
// which the engine's built-in key accepts.
#pragma once

#include <string>

namespace vyr::test {

// Appends the "signature" line for signedPart; false with a message when signing failed.
bool SignManifest(const std::string& signedPart, std::string& body, std::string& error);

// The 32-byte private scalar and the 64-byte public point (X then Y) of the SEC1 PEM.
bool ReadDevelopmentKey(std::string& scalar, std::string& point, std::string& error);

}  // namespace vyr::test
