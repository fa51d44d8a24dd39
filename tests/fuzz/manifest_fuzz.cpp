// libFuzzer target: any downloaded body through the signature split and the parser, with
// the properties the updater relies on checked on every accepted manifest, and through
// the streaming reader, which must come to exactly the same result.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "patch/crypto.h"
#include "patch/manifest.h"
#include "patch/manifest_stream.h"
#include "platform/ascii.h"

namespace {

using namespace vyr::patch;
using vyr::patcher::ToLowerAscii;

// Traps rather than using assert, so a broken property stops the fuzzer in builds with NDEBUG too,
// and arguments that do work, such as the Sha256 call in CheckStream, are still evaluated.
void Require(bool condition) {
  if (!condition) __builtin_trap();
}

// Takes accepted and refused text alike: a refusal must give a reason and ends the check, an
// acceptance must leave the error empty and meet every rule below.
void CheckParse(std::string_view text) {
  Manifest manifest;
  std::string error;
  if (!ParseManifest(text, manifest, error)) {
    Require(!error.empty());
    return;
  }
  Require(error.empty());
  Require(manifest.version != 0 && !manifest.files.empty());
  Require(manifest.news.size() <= kMaxNewsItems);
  Require(IsAllowedFilePath(manifest.game) && manifest.game.find('/') == std::string::npos);
  Require(IsAllowedFilePath(manifest.patcher) && manifest.patcher.find('/') == std::string::npos);
  Require(manifest.website.empty() || IsAllowedLinkUrl(manifest.website));
  Require(manifest.discord.empty() || IsAllowedLinkUrl(manifest.discord));
  Require(manifest.mirrors.size() <= kMaxMirrors);
  for (const std::string& mirror : manifest.mirrors) Require(IsAllowedMirrorUrl(mirror) && mirror.back() == '/');
  // Twenty characters fit a four-digit year, as in 2030-03-17T17:46:40Z; a longer year would not.
  if (manifest.hasExpiry) Require(FormatUtcTime(manifest.expires).size() == 20);
  std::set<std::string> lowered;
  for (const FileView file : manifest.files) {
    Require(IsAllowedFilePath(file.path));
    Require(file.size <= kMaxFileSize);
    // insert reports false for a name already in the set, so listing both Pack/A.vpak and
    // pack/a.vpak traps here.
    Require(lowered.insert(ToLowerAscii(file.path)).second);
    Require(manifest.files.Find(ToLowerAscii(file.path)) != FileList::npos);
  }
  Require(lowered.count(ToLowerAscii(manifest.game)) == 1);
  // Chunk indexes: one at most per listed file, in file order.
  for (std::size_t i = 0; i < manifest.chunkIndexes.size(); ++i) {
    Require(manifest.chunkIndexes[i].file < manifest.files.size());
    // Strictly rising file numbers rule out duplicates as well as disorder.
    Require(i == 0 || manifest.chunkIndexes[i - 1].file < manifest.chunkIndexes[i].file);
    // Compares addresses: the lookup must return this very element, not an equal one.
    Require(FindChunkIndex(manifest, manifest.chunkIndexes[i].file) == &manifest.chunkIndexes[i]);
  }
  for (const NewsItem& item : manifest.news) {
    for (const std::string* part : {&item.date, &item.title, &item.text}) {
      // Without the cast, bytes of 0x80 and up would be negative where char is signed, and UTF-8
      // text would trap.
      for (char c : *part) Require(static_cast<unsigned char>(c) >= 0x20);
    }
  }
}

std::vector<std::string> PathsOf(const Manifest& manifest) {
  std::vector<std::string> paths;
  for (const FileView file : manifest.files) paths.emplace_back(file.path);
  return paths;
}

// The body fed to the streaming reader in pieces whose sizes come from the body itself,
// against the split, hash and parse of the whole body.
void CheckStream(std::string_view body) {
  std::string_view signed_part;
  ManifestSignature whole_signature;
  const bool split = SplitManifestSignature(body, signed_part, whole_signature);

  Manifest streamed;
  ManifestStream stream(streamed);
  std::size_t at = 0;
  // Seeding from the body keeps the split repeatable, so a crashing input fails the same way when
  // replayed.
  unsigned seed = body.empty() ? 1u : static_cast<unsigned char>(body[0]) + 1u;
  while (at < body.size()) {
    seed = seed * 1103515245u + 12345u;
    // A piece is 1 to 97 bytes, never zero, so the loop ends. A body starting with 'v' (118) gives
    // seed 119, then 2469307620 after wrapping; its upper half 37678 leaves 42 modulo 97, so the
    // first piece is 43 bytes, or the whole body if shorter.
    const std::size_t piece = std::min<std::size_t>(body.size() - at, 1 + (seed >> 16) % 97);
    stream.Add(body.data() + at, piece);
    at += piece;
  }
  Sha256Digest digest;
  ManifestSignature signature;
  const bool ended = stream.End(digest, signature);
  Require(ended == split);
  if (!split) return;
  Sha256Digest whole_digest;
  Require(Sha256(signed_part.data(), signed_part.size(), whole_digest));
  Require(digest == whole_digest && signature == whole_signature);
  Require(stream.signedBytes() == signed_part.size());

  Manifest whole;
  std::string whole_error, stream_error;
  const bool parsed = ParseManifest(signed_part, whole, whole_error);
  // Refusals must agree too, down to the error text.
  Require(stream.Parsed(stream_error) == parsed && stream_error == whole_error);
  if (parsed) {
    Require(PathsOf(streamed) == PathsOf(whole) && streamed.version == whole.version);
    Require(streamed.chunkIndexes.size() == whole.chunkIndexes.size());
  }
  // Stands outside the parsed branch, so both readers must hold the same statement even when the
  // manifest is refused.
  Require(streamed.hasStatement == whole.hasStatement && streamed.statement == whole.statement);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  std::string_view signed_part;
  ManifestSignature signature;
  if (SplitManifestSignature(body, signed_part, signature)) {
    // The signed part is a view into the body, so it is valid only as long as the body is.
    Require(signed_part.data() == body.data() && signed_part.size() < body.size());
    Require(!signed_part.empty() && signed_part.back() == '\n');
    CheckParse(signed_part);
  }
  // The unsplit body is parsed as well, so inputs without a signature line still reach the parser.
  CheckParse(body);
  CheckStream(body);
  (void)IsAllowedLinkUrl(body);
  return 0;
}
