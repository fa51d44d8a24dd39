// libFuzzer target: any downloaded body through the signing statement's reader and check,
// with the properties the updater relies on checked on every statement it accepts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "patch/statement.h"

namespace {

using namespace vyr::patch;

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

// The lines as a writer would put them, read back to the same statement.
void CheckRoundTrip(const SigningStatement& s) {
  SigningStatement again;
  std::string error;
  Require(ParseStatement(StatementText(s), again, error));
  Require(again.root == s.root && again.key == s.key && again.serial == s.serial && again.validUntil == s.validUntil);
  Require(s.serial != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  // The length chooses the clock and the serial remembered before (line feeds after the
  // signature change it and nothing else); the root is the one the statement names, so
  // that a real statement among the seeds is accepted and the fuzzer reaches the serial
  // and time rules.
  const UtcSeconds now = static_cast<UtcSeconds>(size % 8) * 600000000;
  const std::uint64_t highest = size / 8 % 4;
  SigningStatement parsed;
  std::string error;
  std::string_view signedPart;
  ManifestSignature signature;
  PublicKeyBlob root{};
  if (SplitManifestSignature(body, signedPart, signature) && ParseStatement(signedPart, parsed, error)) {
    CheckRoundTrip(parsed);
    root = parsed.root;
  }
  const StatementCheck check = CheckStatement(body, root, now, highest);
  Require(!check.detail.empty() || check.verdict == StatementVerdict::Accepted);
  if (check.verdict == StatementVerdict::Accepted) {
    Require(body.size() <= kMaxStatementBytes);
    Require(check.statement.root == root && check.statement.serial >= highest && now < check.statement.validUntil);
  }
  if (check.verdict != StatementVerdict::Unreadable) CheckRoundTrip(check.statement);
  UtcSeconds seconds = 0;
  if (ParseUtcTime(body, seconds)) Require(FormatUtcTime(seconds) == body);
  return 0;
}
