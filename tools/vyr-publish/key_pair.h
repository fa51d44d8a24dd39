// The publisher's ECDSA P-256 key pair, its PEM file form and its public blob, and the
// two operations the platform's cryptography does for it: making a pair and signing.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "patch/crypto.h"

namespace vyr::publish {

// Raw key material; the private scalar is wiped when the pair goes away.
struct KeyPair {
  std::array<std::uint8_t, 32> secret{};  // d, big-endian
  std::array<std::uint8_t, 64> point{};   // X then Y, big-endian
  KeyPair() = default;
  KeyPair(const KeyPair&) = delete;
  KeyPair& operator=(const KeyPair&) = delete;
  ~KeyPair();
};

using PublicBlob = patch::PublicKeyBlob;

// "ECS1", 32 little-endian, X, Y: the blob the launcher build takes.
PublicBlob MakePublicBlob(const KeyPair& pair);

// The pair as a SEC1 "EC PRIVATE KEY" PEM (the form openssl ecparam writes), with the
// curve and the public point.
std::string EncodePrivateKeyPem(const KeyPair& pair);

// Reads an unencrypted P-256 key from a SEC1 "EC PRIVATE KEY" or PKCS#8 "PRIVATE KEY" PEM.
// The public point must be present (openssl always writes it).
bool DecodePrivateKeyPem(std::string_view pem, KeyPair& pair, std::string& error);

// Reads a private key file as DecodePrivateKeyPem does, warning on stderr when others may
// read it; error names the file.
bool LoadPrivateKey(const std::filesystem::path& path, KeyPair& pair, std::string& error);

// A new random pair from the platform's generator.
bool GenerateKeyPair(KeyPair& pair, std::string& error);

// ECDSA P-256 over a SHA-256 digest, as r||s.
bool SignDigest(const KeyPair& pair, const patch::Sha256Digest& digest,
                patch::ManifestSignature& signature, std::string& error);

// Overwrites bytes in a way the compiler keeps.
void WipeBytes(void* data, std::size_t length);

}  // namespace vyr::publish
