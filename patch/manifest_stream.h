// A downloaded manifest read as it arrives, piece by piece: the signed part is hashed and
// parsed a line at a time and the final "signature" line kept aside, so the body is never
// held whole and no byte of it is looked at twice. It splits and parses exactly as
// SplitManifestSignature and ParseManifest do on the whole body; nothing it parsed may be
// used before the signature has been verified over its digest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "patch/crypto.h"
#include "patch/manifest.h"

namespace vyr::patch {

class ManifestStream {
 public:
  // Resets manifest, which fills as the lines come and must outlive the stream.
  explicit ManifestStream(Manifest& manifest);
  ManifestStream(const ManifestStream&) = delete;
  ManifestStream& operator=(const ManifestStream&) = delete;

  // The next bytes of the body.
  void Add(const char* data, std::size_t size);
  // After the last piece: splits off the signature line as SplitManifestSignature would.
  // False when the body has none (or the hash failed); else digest is the SHA-256 of the
  // signed part, which is signedBytes long.
  bool End(Sha256Digest& digest, ManifestSignature& signature);
  // After End: the parser's verdict on the signed part, as ParseManifest gives it.
  bool Parsed(std::string& error);
  std::uint64_t signedBytes() const { return signedBytes_; }

 private:
  void Line(std::string_view line);  // a whole line, with its line feed
  void Commit();                     // held_ belongs to the signed part: hash and parse it
  void Hash(std::string_view bytes);

  ManifestParser parser_;
  Sha256Stream sha_;
  bool hashFailed_ = false;
  std::string staged_;   // signed bytes not yet hashed, fed to the hash in large pieces
  std::string partial_;  // the start of a line whose line feed has not come yet
  // What may still turn out to be the signature line: the last line with something besides
  // CR and LF in it, then the lines of only CR and LF after it. Committed once a line with
  // other bytes follows.
  std::string held_;
  bool sawText_ = false;  // held_ starts with such a line
  std::uint64_t signedBytes_ = 0;
};

}  // namespace vyr::patch
