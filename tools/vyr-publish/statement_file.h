// Signing statement files as vyr-publish makes and reads them: named by the SHA-256 of
// their bytes, in statements/ beside manifest.vyr.
#pragma once

#include <filesystem>
#include <string>

#include "patch/statement.h"

namespace vyr::publish {

struct StatementFile {
  std::string body;
  patch::SigningStatement statement;
  std::string name;  // 64 hex digits of the SHA-256 of body
};

// Reads a statement of at most patch::kMaxStatementBytes whose lines parse and whose
// signature verifies with the root key it names (a damaged file is refused; whether that
// root is the right one is for the caller to judge).
bool ReadStatementFile(const std::filesystem::path& path, StatementFile& file, std::string& error);
// The same over bytes already read; shown names them in messages.
bool ReadStatementBody(std::string body, const std::string& shown, StatementFile& file, std::string& error);

// out_dir/statements/<name>, where launchers fetch it.
std::filesystem::path StatementPath(const std::filesystem::path& out_dir, const std::string& name);

}  // namespace vyr::publish
