/*
 * Writes, parses and judges signing statements. CheckStatement cuts off the signature line, lets
 * ParseStatement read the lines before it through ApplyLine into one SigningStatement, then
 * compares root, signature, serial and time, and returns at the first check that fails. Until the
 * signature has verified, the parsed fields are only what the text claims.
 */
#include "patch/statement.h"

#include "patch/manifest.h"
#include "platform/ascii.h"

namespace vyr::patch {
namespace {

constexpr std::uint32_t kFormat = 1;

// The length is compared before decoding because DecodeHex writes into a blob of fixed size. On a
// wrong header the blob has already been overwritten.
bool ParseKeyBlob(std::string_view hex, PublicKeyBlob& blob) {
  if (hex.size() != 2 * blob.size() || !DecodeHex(hex, blob.data(), blob.size())) return false;
  // "ECS1" and a key length of 32, little-endian: a P-256 public key blob.
  return blob[0] == 'E' && blob[1] == 'C' && blob[2] == 'S' && blob[3] == '1' && blob[4] == 32 && blob[5] == 0 &&
         blob[6] == 0 && blob[7] == 0;
}

// What one line does to the statement; null means success. seen: bit per keyword.
const char* ApplyLine(std::string_view keyword, std::string_view value, SigningStatement& s, unsigned& seen) {
  struct Keyword {
    std::string_view name;
    unsigned bit;
  };
  // One bit per keyword, so seen can both spot a repeat and show at the end that all four came: 1
  // + 2 + 4 + 8 = 15.
  constexpr Keyword kKeywords[] = {{"root", 1}, {"key", 2}, {"serial", 4}, {"valid-until", 8}};
  unsigned bit = 0;
  for (const Keyword& k : kKeywords) {
    if (keyword == k.name) bit = k.bit;
  }
  if (bit == 0) return "not a line of a signing statement";
  // Tested before the value is parsed, so a repeated line cannot overwrite the first one's value.
  if (seen & bit) return "line given twice";
  seen |= bit;
  switch (bit) {
    case 1:
      return ParseKeyBlob(value, s.root) ? nullptr : "bad root key";
    case 2:
      return ParseKeyBlob(value, s.key) ? nullptr : "bad signing key";
    case 4:
      return patcher::ParseDecimal(value, s.serial) && s.serial != 0 ? nullptr : "bad serial";
    default:
      return ParseUtcTime(value, s.validUntil) ? nullptr : "bad validity end";
  }
}

}  // namespace

// Ends right where a signature line can be appended; SplitManifestSignature then gives back
// exactly this text as the signed part. A serial of 0 is written but refused by ParseStatement.
std::string StatementText(const SigningStatement& s) {
  return "vyr-statement " + std::to_string(kFormat) + "\nroot " + ToHex(s.root.data(), s.root.size()) + "\nkey " +
         ToHex(s.key.data(), s.key.size()) + "\nserial " + std::to_string(s.serial) + "\nvalid-until " +
         FormatUtcTime(s.validUntil) + "\n";
}

bool ParseStatement(std::string_view text, SigningStatement& statement, std::string& error) {
  statement = SigningStatement{};
  bool headerSeen = false;
  unsigned seen = 0;
  std::uint64_t lineNumber = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = TrimBlanks(text.substr(pos, end - pos));
    // Without a final line feed this lands one past the size, which ends the loop just the same.
    pos = end + 1;
    // Counted before blank and "#" lines are skipped, so the number in an error is the line's
    // place in the text.
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;
    std::string_view keyword, value;
    SplitKeyword(line, keyword, value);
    const char* failure = nullptr;
    // The first line with content must be the header. A second header goes to ApplyLine, which
    // does not know the keyword and refuses it.
    if (!headerSeen) {
      std::uint64_t format = 0;
      if (keyword != "vyr-statement" || !patcher::ParseDecimal(value, format)) {
        failure = "not a signing statement";
      } else if (format != kFormat) {
        failure = "signing statement made for another patcher version";
      } else {
        headerSeen = true;
      }
    } else {
      failure = ApplyLine(keyword, value, statement, seen);
    }
    if (failure != nullptr) {
      error = std::string(failure) + " (line " + std::to_string(lineNumber) + ")";
      return false;
    }
  }
  if (!headerSeen) {
    error = "empty signing statement";
    return false;
  }
  // A statement without its key line, for example, ends with 1 + 4 + 8 = 13.
  if (seen != 15) {
    error = "signing statement without root, key, serial or validity end";
    return false;
  }
  return true;
}

StatementCheck CheckStatement(std::string_view body, const PublicKeyBlob& root, UtcSeconds now,
                              std::uint64_t highestSerial) {
  // The verdict starts as Unreadable, so the early returns below set only the detail.
  StatementCheck check;
  if (body.size() > kMaxStatementBytes) {
    check.detail = "signing statement of " + std::to_string(body.size()) + " bytes; at most " +
                   std::to_string(kMaxStatementBytes) + " are read";
    return check;
  }
  std::string_view signedPart;
  ManifestSignature signature;
  if (!SplitManifestSignature(body, signedPart, signature)) {
    check.detail = "signing statement without a signature line";
    return check;
  }
  std::string error;
  if (!ParseStatement(signedPart, check.statement, error)) {
    check.detail = "signing statement: " + error;
    return check;
  }
  const SigningStatement& s = check.statement;
  // Compared before the signature, so that a statement of another root is reported as such and not
  // as a bad signature. The check below uses the caller's root, not the one in the text.
  if (s.root != root) {
    check.verdict = StatementVerdict::OtherRoot;
    check.detail = "signing statement made by another root key than this launcher trusts";
    return check;
  }
  Sha256Digest digest;
  if (!Sha256(signedPart.data(), signedPart.size(), digest) ||
      !VerifyManifestSignature(root.data(), root.size(), digest, signature)) {
    check.verdict = StatementVerdict::BadSignature;
    check.detail = "signing statement's root signature does not match";
    return check;
  }
  // An equal serial passes, so the same statement can be checked again: with 5 accepted before, 5
  // goes on and 4 is Replaced. Keeping the highest serial is up to the caller.
  if (s.serial < highestSerial) {
    check.verdict = StatementVerdict::Replaced;
    check.detail = "signing statement serial " + std::to_string(s.serial) + " is lower than serial " +
                   std::to_string(highestSerial) + " accepted before: its key was replaced";
    return check;
  }
  // The end is exclusive: a clock reading exactly validUntil is already too late.
  if (now >= s.validUntil) {
    check.verdict = StatementVerdict::Expired;
    check.detail = "signing statement serial " + std::to_string(s.serial) + " was valid until " +
                   FormatUtcTime(s.validUntil) + "; the clock reads " + FormatUtcTime(now);
    return check;
  }
  check.verdict = StatementVerdict::Accepted;
  return check;
}

}  // namespace vyr::patch
