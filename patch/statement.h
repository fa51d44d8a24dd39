// The signing statement: a few lines, signed by the studio's offline root key, that
// certify one signing key until a given time under a serial number. It is laid out like a
// manifest (lines, then a final "signature" line over the SHA-256 of the lines before it):
//
//   vyr-statement 1
//   root <144 hex digits: the root public key blob that signs this statement>
//   key <144 hex digits: the signing public key blob it certifies>
//   serial <decimal, 1 or more>
//   valid-until <YYYY-MM-DDTHH:MM:SSZ>
//   signature <128 hex digits>
//
// A manifest names its statement by the SHA-256 of the whole file; the file is served as
// statements/<64 hex digits> beside manifest.vyr.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "patch/crypto.h"
#include "patch/utc_time.h"

namespace vyr::patch {

// A statement is a few hundred bytes; anything much larger is not one.
inline constexpr std::size_t kMaxStatementBytes = 4096;

struct SigningStatement {
  PublicKeyBlob root{};
  PublicKeyBlob key{};
  std::uint64_t serial = 0;
  UtcSeconds validUntil = 0;
};

// The signed part of a statement, ending with a line feed; the root's signature over its
// SHA-256 goes on a final "signature" line.
std::string StatementText(const SigningStatement& statement);

// Fills statement from a statement's signed part. Every line but blank and "#" ones is
// one of the five keywords, each exactly once, header first. On false, error holds one
// English message (with " (line N)" for a line's fault).
bool ParseStatement(std::string_view text, SigningStatement& statement, std::string& error);

enum class StatementVerdict {
  Accepted,
  Unreadable,    // too large, no signature line, or the lines do not parse
  OtherRoot,     // made by a root key this launcher does not trust
  BadSignature,  // names the trusted root, but its signature does not verify
  Replaced,      // its serial is lower than one accepted before: its key was replaced
  Expired,       // its validity ended before now
};

struct StatementCheck {
  StatementVerdict verdict = StatementVerdict::Unreadable;
  // English, for the log: what was wrong, with the numbers and times compared.
  std::string detail;
  // Filled once the lines parsed, whatever the verdict.
  SigningStatement statement;
};

// Judges a downloaded statement body, in this order: size, layout, root, signature,
// serial against the highest accepted so far, validity end against now.
StatementCheck CheckStatement(std::string_view body, const PublicKeyBlob& root, UtcSeconds now,
                              std::uint64_t highestSerial);

}  // namespace vyr::patch
