/*
 * Turns the bytes of a signing statement into a StatementFile, provided that they verify with the
 * root key written inside them. ReadStatementFile loads the bytes under a size cap and hands them
 * to ReadStatementBody, which splits, parses, verifies and then names them. The caller may use the
 * result only after a true return, since the statement is filled in before its signature is
 * checked.
 */
#include "tools/vyr-publish/statement_file.h"

#include "patch/crypto.h"
#include "tools/vyr-publish/commands.h"

namespace vyr::publish {

bool ReadStatementBody(std::string body, const std::string& shown, StatementFile& file, std::string& error) {
  std::string_view signed_part;
  patch::ManifestSignature signature;
  patch::Sha256Digest digest;
  std::string parse_error;
  if (!patch::SplitManifestSignature(body, signed_part, signature) ||
      !patch::ParseStatement(signed_part, file.statement, parse_error)) {
    error = shown + ": not a signing statement" + (parse_error.empty() ? std::string() : " (" + parse_error + ")");
    return false;
  }
  if (!patch::Sha256(signed_part.data(), signed_part.size(), digest) ||
      !patch::VerifyManifestSignature(file.statement.root.data(), file.statement.root.size(), digest, signature)) {
    error = shown + ": the statement's signature does not verify with the root key it names; the file is damaged";
    return false;
  }
  // Unlike the digest above, this one covers the signature too, since the name stands for the
  // whole file.
  if (!patch::Sha256(body.data(), body.size(), digest)) {
    error = "SHA-256 failed";
    return false;
  }
  file.name = patch::ToHex(digest.data(), digest.size());
  // Moved last, because signed_part is a view of body.
  file.body = std::move(body);
  return true;
}

bool ReadStatementFile(const std::filesystem::path& path, StatementFile& file, std::string& error) {
  std::string body;
  if (!ReadWholeFile(path, patch::kMaxStatementBytes, body, error)) return false;
  return ReadStatementBody(std::move(body), ShowPath(path), file, error);
}

std::filesystem::path StatementPath(const std::filesystem::path& out_dir, const std::string& name) {
  return out_dir / "statements" / name;
}

}  // namespace vyr::publish
