/*
 * Makes a signing statement, in which a root key vouches for another public key under a serial and
 * an expiry. RunCertify checks its inputs, compares the serial with those already stored, signs
 * the statement's digest, reads the result back and only then writes it. Nothing is created on
 * disk before that read-back succeeds, so a refusal up to there leaves out_dir as it was.
 */
#include <cstdio>
#include <system_error>

#include "patch/crypto.h"
#include "patch/statement.h"
#include "platform/file_ops.h"
#include "tools/vyr-publish/commands.h"
#include "tools/vyr-publish/expiry.h"
#include "tools/vyr-publish/file_ops.h"
#include "tools/vyr-publish/key_pair.h"
#include "tools/vyr-publish/statement_file.h"

namespace vyr::publish {
namespace {

namespace fs = std::filesystem;

bool ReadPublicBlob(const fs::path& path, PublicBlob& blob, std::string& error) {
  std::string bytes;
  // The 1024-byte cap bounds the read. The exact size is tested before the copy below, which would
  // otherwise run past the end of blob.
  if (!ReadWholeFile(path, 1024, bytes, error)) return false;
  if (bytes.size() != blob.size() ||
      !patch::IsP256PublicKey(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) {
    error = ShowPath(path) + ": not a 72-byte P-256 public key blob (ECS1)";
    return false;
  }
  std::copy(bytes.begin(), bytes.end(), blob.begin());
  return true;
}

// The highest serial among the statements this root already made in out_dir; launchers
// that saw it refuse anything lower.
std::uint64_t HighestSerial(const fs::path& out_dir, const PublicBlob& root, std::string& holder) {
  std::uint64_t highest = 0;
  std::error_code ec;
  // A missing statements folder sets ec, so the loop is skipped and the result is 0, which lets
  // the first statement through with any serial from 1.
  for (fs::directory_iterator it(out_dir / "statements", ec), end; !ec && it != end; it.increment(ec)) {
    StatementFile file;
    std::string ignored;
    // Entries that cannot be read as statements are passed over and their messages dropped.
    // Statements of other roots do not count either: serials are compared per root.
    if (!it->is_regular_file(ec) || !ReadStatementFile(it->path(), file, ignored)) continue;
    if (file.statement.root == root && file.statement.serial > highest) {
      highest = file.statement.serial;
      holder = ShowPath(it->path());
    }
  }
  return highest;
}

}  // namespace

bool RunCertify(const CertifyOptions& o, std::string& error) {
  // Zero is also the default in CertifyOptions, so a serial that was never set ends here.
  if (o.serial == 0) {
    error = "--serial must be a number from 1 to 18446744073709551615";
    return false;
  }
  const patch::UtcSeconds now = patch::UtcNow();
  patch::SigningStatement statement;
  statement.serial = o.serial;
  if (!ParseExpiry(o.expires, now, statement.validUntil, error)) {
    error = "--expires: " + error;
    return false;
  }
  if (!ReadPublicBlob(o.signing_public, statement.key, error)) return false;
  KeyPair root;
  if (!LoadPrivateKey(o.root_key, root, error)) return false;
  statement.root = MakePublicBlob(root);
  if (statement.root == statement.key) {
    error = "the root key would certify itself; make a signing key with keygen --signing and certify that";
    return false;
  }
  std::string holder;
  const std::uint64_t highest = HighestSerial(o.out_dir, statement.root, holder);
  // With 7 as the highest stored serial, 6 is refused while 7 and 8 pass.
  if (o.serial < highest) {
    error = holder + " already has serial " + std::to_string(highest) + "; refusing the lower serial " +
            std::to_string(o.serial) + " (launchers that saw the higher one refuse it)";
    return false;
  }

  const std::string text = patch::StatementText(statement);
  patch::Sha256Digest digest;
  patch::ManifestSignature signature;
  if (!patch::Sha256(text.data(), text.size(), digest) || !SignDigest(root, digest, signature, error)) {
    // Sha256 has no error text of its own, so an empty error here points to the digest step.
    if (error.empty()) error = "SHA-256 failed";
    return false;
  }
  StatementFile file;
  // Reading the finished text back checks the signature before anything is stored, and fills
  // file.name and file.body, which the steps below use.
  if (!ReadStatementBody(text + "signature " + patch::ToHex(signature.data(), signature.size()) + "\n",
                         "the new statement", file, error)) {
    error = ShowPath(o.root_key) + ": the signature does not verify with the key's own public half; the key file is damaged";
    return false;
  }
  const fs::path path = StatementPath(o.out_dir, file.name);
  patcher::FileError failure;
  // The temporary file is made beside path, so the folder has to exist before the write.
  if (!patcher::MakeFolders(path.parent_path().u16string(), failure)) {
    error = ShowPath(path.parent_path()) + ": cannot create the folder (" + failure.Text() + ")";
    return false;
  }
  // The name is the content's digest: a file already there holds these very bytes.
  std::error_code ec;
  if (!fs::exists(path, ec) && !WriteFileInOneStep(path, file.body, false, error)) return false;
  std::printf("statement serial %llu, valid until %s: %s\npublish with --key <its signing key> --statement %s\n",
              static_cast<unsigned long long>(o.serial), patch::FormatUtcTime(statement.validUntil).c_str(),
              ShowPath(path).c_str(), ShowPath(path).c_str());
  return true;
}

}  // namespace vyr::publish
