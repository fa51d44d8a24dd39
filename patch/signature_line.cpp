/*
 * Splits a signed body into its signed lines and the signature on its last line, then checks that
 * signature against the SHA-256 of those lines.
 */
#include "patch/crypto.h"
#include "patch/manifest.h"

namespace vyr::patch {

bool ParseSignatureLine(std::string_view line, ManifestSignature& signature) {
  std::string_view keyword, value;
  SplitKeyword(line, keyword, value);
  if (keyword != "signature" || value.size() != 2 * signature.size()) return false;
  return DecodeHex(value, signature.data(), signature.size());
}

bool SplitManifestSignature(std::string_view body, std::string_view& signed_part,
                            ManifestSignature& signature) {
  std::size_t end = body.size();
  while (end > 0 && (body[end - 1] == '\r' || body[end - 1] == '\n')) --end;
  if (end == 0) return false;
  std::size_t last_feed = body.rfind('\n', end - 1);
  // A body of one line has no signed part.
  if (last_feed == std::string_view::npos) return false;
  if (!ParseSignatureLine(body.substr(last_feed + 1, end - last_feed - 1), signature)) return false;
  // The line feed before the signature line belongs to the hashed bytes: for "a\nsignature ...\n"
  // the signed part is "a\n", with its bytes unchanged.
  signed_part = body.substr(0, last_feed + 1);
  return true;
}

bool VerifySignedManifest(std::string_view body, const std::uint8_t* key, std::size_t key_length,
                          std::string_view& signed_part) {
  std::string_view split;
  ManifestSignature signature;
  Sha256Digest digest;
  if (!SplitManifestSignature(body, split, signature) || !Sha256(split.data(), split.size(), digest) ||
      !VerifyManifestSignature(key, key_length, digest, signature)) {
    return false;
  }
  // Written only once the signature verified, so on false the caller's view still holds what it
  // held before.
  signed_part = split;
  return true;
}

}  // namespace vyr::patch
