/*
 * Checks a manifest against a public key and prints what it holds. RunVerify takes the key either
 * as the manifest's signer or as a root; for a root, CertifiedKey first finds the signer through
 * the statement that the manifest names. The signature is then checked, the signed part parsed and
 * the expiry compared with the clock, and the listing is printed only after all of these pass.
 */
#include <cstdio>

#include "patch/crypto.h"
#include "patch/manifest.h"
#include "patch/statement.h"
#include "tools/vyr-publish/commands.h"
#include "tools/vyr-publish/statement_file.h"

namespace vyr::publish {
namespace {

// The key that signed the manifest, as a launcher built with that root finds it: the
// statement the manifest names, from statements/ beside it, certified by the root now.
bool CertifiedKey(const std::filesystem::path& manifest_path, const std::string& body,
                  const patch::PublicKeyBlob& root, patch::PublicKeyBlob& key, std::string& error) {
  std::string_view signed_part;
  patch::ManifestSignature signature;
  patch::Manifest unverified;
  std::string ignored;
  // The manifest's signature cannot be checked yet, because the key for it is what is being looked
  // up. This parse serves only to learn the statement's hash; RunVerify parses again after
  // verifying.
  if (patch::SplitManifestSignature(body, signed_part, signature)) patch::ParseManifest(signed_part, unverified, ignored);
  if (!unverified.hasStatement) {
    error = ShowPath(manifest_path) + ": the manifest names no signing statement (it is signed directly)";
    return false;
  }
  const std::string name = patch::ToHex(unverified.statement.data(), unverified.statement.size());
  const std::filesystem::path path = StatementPath(manifest_path.parent_path(), name);
  std::string statement;
  if (!ReadWholeFile(path, patch::kMaxStatementBytes, statement, error)) {
    error = "the signing statement the manifest names: " + error;
    return false;
  }
  patch::Sha256Digest digest;
  // Ties the file to the manifest by content: the path was built from this hash, but a file of
  // that name could hold other bytes.
  if (!patch::Sha256(statement.data(), statement.size(), digest) || digest != unverified.statement) {
    error = ShowPath(path) + ": its content does not match its name";
    return false;
  }
  const patch::StatementCheck check = patch::CheckStatement(statement, root, patch::UtcNow(), 0);
  if (check.verdict != patch::StatementVerdict::Accepted) {
    error = ShowPath(path) + ": " + check.detail;
    return false;
  }
  // Printed before the manifest itself is checked, so this line may appear even when RunVerify
  // then fails.
  std::printf("statement serial %llu, valid until %s\n", static_cast<unsigned long long>(check.statement.serial),
              patch::FormatUtcTime(check.statement.validUntil).c_str());
  // Assigned only after the last use of root, which lets the caller pass one object as both root
  // and key.
  key = check.statement.key;
  return true;
}

}  // namespace

bool RunVerify(const std::filesystem::path& public_key, bool key_is_root, const std::filesystem::path& manifest_path,
               std::string& error) {
  std::string key;
  // The cap is well above the 72 bytes expected, so a file of, say, 100 bytes gets the message
  // about the format below rather than one about its size.
  if (!ReadWholeFile(public_key, 1024, key, error)) return false;
  // The size is tested first, so the copy into signer below has a known length. 72 bytes are the
  // 4-byte magic, a 4-byte length and the 64-byte point.
  if (key.size() != patch::kManifestPublicKeyLength || key.compare(0, 4, "ECS1") != 0) {
    error = ShowPath(public_key) + ": not a 72-byte P-256 public key blob (ECS1)";
    return false;
  }
  std::string body;
  if (!ReadWholeFile(manifest_path, kMaxManifestBytes, body, error)) return false;

  patch::PublicKeyBlob signer;
  std::copy(key.begin(), key.end(), signer.begin());
  // signer goes in as the root and comes out as the key that the statement certifies. Without
  // key_is_root the given key has to be the manifest's direct signer.
  if (key_is_root && !CertifiedKey(manifest_path, body, signer, signer, error)) return false;
  std::string_view signed_part;
  if (!patch::VerifySignedManifest(body, signer.data(), signer.size(), signed_part)) {
    error = ShowPath(manifest_path) + ": manifest signature does not match";
    return false;
  }
  patch::Manifest manifest;
  std::string parse_error;
  // Only signed_part is parsed, the bytes that the signature covers.
  if (!patch::ParseManifest(signed_part, manifest, parse_error)) {
    error = ShowPath(manifest_path) + ": manifest: " + parse_error;
    return false;
  }
  const patch::UtcSeconds now = patch::UtcNow();
  // The expiry second itself already counts as expired: with expires at 1000, a clock at 999
  // passes and one at 1000 is refused.
  if (manifest.hasExpiry && now >= manifest.expires) {
    error = ShowPath(manifest_path) + ": the manifest expired at " + patch::FormatUtcTime(manifest.expires) +
            "; the clock reads " + patch::FormatUtcTime(now);
    return false;
  }

  std::printf("signature ok\n");
  std::printf("version %llu\n", static_cast<unsigned long long>(manifest.version));
  std::printf("created %s\n", manifest.created.c_str());
  if (manifest.hasExpiry) std::printf("expires %s\n", patch::FormatUtcTime(manifest.expires).c_str());
  std::printf("game %s\n", manifest.game.c_str());
  std::printf("patcher %s\n", manifest.patcher.c_str());
  for (const std::string& mirror : manifest.mirrors) std::printf("mirror %s\n", mirror.c_str());
  if (!manifest.website.empty()) std::printf("link website %s\n", manifest.website.c_str());
  if (!manifest.discord.empty()) std::printf("link discord %s\n", manifest.discord.c_str());
  for (const patch::NewsItem& item : manifest.news) {
    std::printf("news %s|%s|%s\n", item.date.c_str(), item.title.c_str(), item.text.c_str());
  }
  std::uint64_t total = 0;
  for (const patch::FileView file : manifest.files) {
    // The path is copied into a std::string because %s needs a terminating zero, which a view does
    // not promise.
    std::printf("file %s %llu %s\n", patch::ToHex(file.sha256.data(), file.sha256.size()).c_str(),
                static_cast<unsigned long long>(file.size), std::string(file.path).c_str());
    total += file.size;
  }
  for (const patch::ChunkIndexRef& ref : manifest.chunkIndexes) {
    // ref.file refers to an entry in manifest.files, whose path labels the line.
    std::printf("chunks %s %llu %s\n", patch::ToHex(ref.sha256.data(), ref.sha256.size()).c_str(),
                static_cast<unsigned long long>(ref.size), std::string(manifest.files.Path(ref.file)).c_str());
  }
  // total sums the file entries alone, not the chunk indexes: files of 100 and 50 bytes give "2
  // files, 150 bytes".
  std::printf("%zu files, %llu bytes\n", manifest.files.size(), static_cast<unsigned long long>(total));
  return true;
}

}  // namespace vyr::publish
