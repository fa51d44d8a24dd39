// A manifest read piece by piece as it arrives must split, hash and parse exactly as the
// whole body does, wherever the pieces happen to end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/crypto.h"
#include "patch/manifest.h"
#include "patch/manifest_stream.h"

namespace vyr::patch {
namespace {

std::string SignatureLine() {
  std::string hex;
  for (int i = 0; i < 64; ++i) {
    hex += "0123456789abcdef"[i >> 4];
    hex += "0123456789abcdef"[i & 15];
  }
  return "signature " + hex;
}

std::string FileLine(char digit, const std::string& path, int size = 10) {
  return "file " + std::string(64, digit) + " " + std::to_string(size) + " " + path;
}

// What the whole-body functions make of a body.
struct Reading {
  bool split = false;
  Sha256Digest digest{};
  ManifestSignature signature{};
  std::uint64_t signedBytes = 0;
  bool parsed = false;
  std::string error;
  std::vector<std::string> files;
};

std::vector<std::string> Paths(const Manifest& m) {
  std::vector<std::string> out;
  for (const FileView f : m.files) out.emplace_back(f.path);
  return out;
}

Reading Whole(const std::string& body) {
  Reading r;
  std::string_view signedPart;
  r.split = SplitManifestSignature(body, signedPart, r.signature);
  if (!r.split) return r;
  EXPECT_TRUE(Sha256(signedPart.data(), signedPart.size(), r.digest));
  r.signedBytes = signedPart.size();
  Manifest m;
  r.parsed = ParseManifest(signedPart, m, r.error);
  r.files = Paths(m);
  return r;
}

// Fed in pieces that end at each of ends (ascending), then the rest.
Reading StreamedAt(const std::string& body, const std::vector<std::size_t>& ends) {
  Reading r;
  Manifest m;
  ManifestStream stream(m);
  std::size_t at = 0;
  for (std::size_t end : ends) {
    stream.Add(body.data() + at, end - at);
    at = end;
  }
  stream.Add(body.data() + at, body.size() - at);
  r.split = stream.End(r.digest, r.signature);
  if (!r.split) return r;
  r.signedBytes = stream.signedBytes();
  r.parsed = stream.Parsed(r.error);
  r.files = Paths(m);
  return r;
}

Reading Streamed(const std::string& body, std::size_t piece) {
  std::vector<std::size_t> ends;
  for (std::size_t at = piece; at < body.size(); at += piece) ends.push_back(at);
  return StreamedAt(body, ends);
}

void ExpectSame(const Reading& streamed, const Reading& whole) {
  ASSERT_EQ(streamed.split, whole.split);
  if (!whole.split) return;
  EXPECT_EQ(streamed.digest, whole.digest);
  EXPECT_EQ(streamed.signature, whole.signature);
  EXPECT_EQ(streamed.signedBytes, whole.signedBytes);
  EXPECT_EQ(streamed.parsed, whole.parsed);
  EXPECT_EQ(streamed.error, whole.error);
  EXPECT_EQ(streamed.files, whole.files);
}

TEST(ManifestStream, ReadsEveryBodyAsTheWholeBodyReads) {
  const std::string sig = SignatureLine();
  const std::string head = "vyr-patch 1\nversion 7\n" + FileLine('a', "VyrClient.exe") + "\n";
  const std::string crlf = "vyr-patch 1\r\nversion 7\r\n" + FileLine('a', "VyrClient.exe") + "\r\n";
  std::string many = head;
  for (int i = 0; i < 300; ++i) many += FileLine('b', "pack/p" + std::to_string(i) + ".vpak") + "\n";
  const std::vector<std::string> bodies = {
      head + sig + "\n",
      head + sig,
      crlf + sig + "\r\n",
      head + sig + "\n\n\r\n\n\r",
      head + "\n\n" + sig + "\n",
      "\r\n\n" + head + sig + "\n",
      head + " \t" + sig + " \t\r\n",
      many + sig + "\n",
      head + "# a comment\n\n  \t\r\n" + FileLine('c', "maps/town.bin") + "\n" + sig + "\n",
      // Refused by the parser, with the line named: the numbers must agree.
      head + "\n\nversion nope\n" + sig + "\n",
      head + FileLine('d', "vyrclient.EXE") + "\n" + sig + "\n",
      head + FileLine('d', "pack") + "\n" + FileLine('e', "pack/a.vpak") + "\n" + sig + "\n",
      "vyr-patch 2\n" + sig + "\n",
      "version 7\n" + sig + "\n",
      "\n" + sig + "\n",
      // No signature to split off.
      head + sig + "\nversion 8\n",
      head + sig + "\n   \n",
      head + sig.substr(0, sig.size() - 1) + "\n",
      sig + "\n",
      sig + "\r\n\r\n",
      "",
      "\r\n\n\r",
      head,
      "vyr-patch 1",
  };
  for (std::size_t b = 0; b < bodies.size(); ++b) {
    const std::string& body = bodies[b];
    const Reading whole = Whole(body);
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{64}, body.size() + 1}) {
      SCOPED_TRACE("body " + std::to_string(b) + ", pieces of " + std::to_string(piece));
      ExpectSame(Streamed(body, piece), whole);
    }
    // Two pieces, split at every position (the long body only near its end, where the
    // signature line is told apart).
    const std::size_t from = body.size() > 2000 ? body.size() - 400 : 0;
    for (std::size_t cut = from; cut <= body.size(); ++cut) {
      SCOPED_TRACE("body " + std::to_string(b) + ", cut at " + std::to_string(cut));
      ExpectSame(StreamedAt(body, {cut}), whole);
      if (HasFatalFailure()) return;
    }
  }
}

// A line longer than any piece, and a signed part of megabytes: hashed in large steps
// rather than line by line, yet to the same digest.
TEST(ManifestStream, LongLinesAndLargeBodies) {
  std::string body = "vyr-patch 1\nversion 7\n" + FileLine('a', "VyrClient.exe") + "\n# " + std::string(300000, 'x') + "\n";
  for (int i = 0; i < 20000; ++i) body += FileLine('f', "d" + std::to_string(i % 40) + "/f" + std::to_string(i) + ".dat") + "\n";
  body += SignatureLine() + "\n";
  const Reading whole = Whole(body);
  ASSERT_TRUE(whole.split);
  ASSERT_TRUE(whole.parsed) << whole.error;
  for (std::size_t piece : {std::size_t{16384}, std::size_t{65536 + 13}, std::size_t{262144}}) {
    const Reading streamed = Streamed(body, piece);
    ASSERT_TRUE(streamed.split);
    EXPECT_EQ(streamed.digest, whole.digest) << piece;
    EXPECT_TRUE(streamed.parsed) << streamed.error;
    EXPECT_EQ(streamed.files, whole.files) << piece;
  }
}

}  // namespace
}  // namespace vyr::patch
