// Whose manifests an install accepts: keys certified by the root's signing statements,
// with their serials remembered; expiry judged against a clock that cannot be set back
// past what was seen; a key built in to sign directly, as before. Every refusal names its
// rule, installs nothing and leaves the previous install as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine_fixture.h"
#include "patch/crypto.h"
#include "patch/hex.h"
#include "patch/statement.h"
#include "platform/install_layout.h"
#include "tools/vyr-publish/key_pair.h"
#include "updater/trust_state.h"

namespace vyr::test {
namespace {

using patcher::FailureKind;
using patcher::Phase;
using patch::UtcSeconds;

namespace fs = std::filesystem;

constexpr UtcSeconds kDay = 86400;
constexpr UtcSeconds kStart = 1900000000;  // 2030-03-17

struct TestKey {
  publish::KeyPair pair;
  patch::PublicKeyBlob blob{};
};

std::unique_ptr<TestKey> MakeKey() {
  auto key = std::make_unique<TestKey>();
  std::string error;
  EXPECT_TRUE(publish::GenerateKeyPair(key->pair, error)) << error;
  key->blob = publish::MakePublicBlob(key->pair);
  return key;
}

// text followed by its "signature" line, made with key.
std::string SignWith(const std::string& text, const TestKey& key) {
  patch::Sha256Digest digest;
  patch::ManifestSignature signature;
  std::string error;
  EXPECT_TRUE(patch::Sha256(text.data(), text.size(), digest));
  EXPECT_TRUE(publish::SignDigest(key.pair, digest, signature, error)) << error;
  return text + "signature " + patch::ToHex(signature.data(), signature.size()) + "\n";
}

class TrustTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    root = MakeKey();
    signing = MakeKey();
  }

  // A statement of root for key, served under its digest; the manifest line naming it.
  std::string ServeStatement(const TestKey& by, const TestKey& key, std::uint64_t serial, UtcSeconds validUntil) {
    patch::SigningStatement s;
    s.root = by.blob;
    s.key = key.blob;
    s.serial = serial;
    s.validUntil = validUntil;
    return ServeStatementBody(SignWith(patch::StatementText(s), by));
  }
  std::string ServeStatementBody(const std::string& body) {
    patch::Sha256Digest digest;
    EXPECT_TRUE(patch::Sha256(body.data(), body.size(), digest));
    const std::string hex = patch::ToHex(digest.data(), digest.size());
    ServeBytes("statements/" + hex, body);
    return "statement " + hex + "\n";
  }

  std::string Times(UtcSeconds published, UtcSeconds expires) {
    return "published " + patch::FormatUtcTime(published) + "\nexpires " + patch::FormatUtcTime(expires) + "\n";
  }

  // Patch `version` with one pack of its own, signed by key under lines.
  void Publish(std::uint64_t version, const TestKey& key, const std::string& lines) {
    ServeBytes("manifest.vyr", SignWith(PatchText(version, {Serve("pack/p" + std::to_string(version) + ".vpak",
                                                                  Pattern(3000, static_cast<unsigned>(version)))},
                                                  lines),
                                        key));
  }

  patcher::UpdaterOptions Options(bool direct, bool certified, UtcSeconds clock) {
    patcher::UpdaterOptions options;
    patcher::TrustedKeys keys;
    keys.hasDirect = direct;
    keys.direct = signing->blob;
    keys.hasRoot = certified;
    keys.root = root->blob;
    options.keys = keys;
    options.clock = [clock] { return clock; };
    return options;
  }

  patcher::Snapshot Run(UtcSeconds clock, bool direct = false, bool certified = true) {
    ClearLog();
    return RunToEnd(*MakeUpdater(false, Options(direct, certified, clock)));
  }

  // Installed is what patch `version` brought, and nothing of a later one.
  void ExpectInstalled(std::uint64_t version) {
    EXPECT_EQ(ReadFile(install / "data" / "patcher_state.txt"), "version=" + std::to_string(version) + "\r\n");
    EXPECT_EQ(ReadFile(Installed("pack/p" + std::to_string(version) + ".vpak")), Pattern(3000, static_cast<unsigned>(version)));
    EXPECT_FALSE(fs::exists(Installed("pack/p" + std::to_string(version + 1) + ".vpak")));
  }

  bool LogContains(const std::string& part) {
    for (const std::string& line : LogLines()) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

  std::unique_ptr<TestKey> root, signing;
};

TEST_F(TrustTest, ExpiryInThePastInTheFutureAndAClockSetBack) {
  const std::string statement = ServeStatement(*root, *signing, 1, kStart + 400 * kDay);
  Publish(1, *signing, statement + Times(kStart, kStart + 30 * kDay));
  const std::string first = ReadFile(site / "manifest.vyr");
  // Past its expiry: refused. Before it: accepted.
  patcher::Snapshot s = Run(kStart + 31 * kDay);
  ASSERT_EQ(s.phase, Phase::Failed);
  EXPECT_EQ(s.failure.kind, FailureKind::Expired);
  EXPECT_TRUE(LogContains("the manifest expired at 2030-04-16T") && LogContains("; the clock reads 2030-04-17T"));
  EXPECT_FALSE(fs::exists(install / "data" / "patcher_state.txt")) << "nothing installed";
  ASSERT_EQ(Run(kStart + kDay).phase, Phase::Ready);
  ExpectInstalled(1);

  // A later patch is seen; then the old manifest comes back with the clock set back to
  // a time it would still have been good for.
  Publish(2, *signing, statement + Times(kStart + 40 * kDay, kStart + 70 * kDay));
  ASSERT_EQ(Run(kStart + 41 * kDay).phase, Phase::Ready);
  ExpectInstalled(2);
  ServeBytes("manifest.vyr", first);
  s = Run(kStart + kDay);
  ASSERT_EQ(s.phase, Phase::Failed);
  EXPECT_EQ(s.failure.kind, FailureKind::Expired);
  EXPECT_TRUE(LogContains("but a manifest published at 2030-04-26T")) << "the floor, not the clock, refused it";
  ExpectInstalled(2);

  // The statement's validity end is judged the same way.
  Publish(3, *signing, statement + Times(kStart + 50 * kDay, kStart + 900 * kDay));
  s = Run(kStart + 401 * kDay);
  ASSERT_EQ(s.phase, Phase::Failed);
  EXPECT_EQ(s.failure.kind, FailureKind::Expired);
  EXPECT_TRUE(LogContains("signing statement serial 1 was valid until"));
  ExpectInstalled(2);
  ASSERT_EQ(Run(kStart + 60 * kDay).phase, Phase::Ready);
  ExpectInstalled(3);
}

// Hostile statements and manifests, each after a good install: refused with its rule,
// nothing installed, the previous install as it was.
TEST_F(TrustTest, HostileStatementsAndManifestsInstallNothing) {
  const UtcSeconds clock = kStart + kDay;
  const UtcSeconds valid = kStart + 400 * kDay;
  Publish(1, *signing, ServeStatement(*root, *signing, 2, valid));
  ASSERT_EQ(Run(clock).phase, Phase::Ready);
  ExpectInstalled(1);
  EXPECT_EQ(patcher::ReadTrustState(patcher::TrustFilePath(U16(install))).serial, 2u) << "the serial is remembered";

  auto otherRoot = MakeKey();
  auto otherKey = MakeKey();
  patch::SigningStatement genuine;
  genuine.root = root->blob;
  genuine.key = signing->blob;
  genuine.serial = 2;
  genuine.validUntil = valid;
  std::string tampered = SignWith(patch::StatementText(genuine), *root);
  tampered.replace(tampered.find("serial 2"), 8, "serial 7");
  const std::string garbage = "\x89PNG\r\n\x1a\n" + std::string(200, 'x') + "\n";
  struct Case {
    const char* name;
    std::function<void()> publish;
    FailureKind kind;
    const char* log;
  };
  const Case cases[] = {
      {"another root", [&] { Publish(2, *signing, ServeStatement(*otherRoot, *signing, 2, valid)); },
       FailureKind::UnknownKey, "made by another root key than this launcher trusts"},
      {"changed statement", [&] { Publish(2, *signing, ServeStatementBody(tampered)); }, FailureKind::UnknownKey,
       "root signature does not match"},
      {"expired statement", [&] { Publish(2, *signing, ServeStatement(*root, *signing, 2, clock - 1)); },
       FailureKind::Expired, "was valid until"},
      {"lower serial", [&] { Publish(2, *signing, ServeStatement(*root, *signing, 1, valid)); },
       FailureKind::KeyReplaced, "serial 1 is lower than serial 2 accepted before"},
      {"key that did not sign", [&] { Publish(2, *otherKey, ServeStatement(*root, *signing, 2, valid)); },
       FailureKind::NotSigned, "does not match the key its signing statement certifies"},
      {"garbage statement", [&] { Publish(2, *signing, ServeStatementBody(garbage)); }, FailureKind::NoStatement,
       "signing statement without a signature line"},
      {"oversized statement",
       [&] { Publish(2, *signing, ServeStatementBody(std::string(patch::kMaxStatementBytes + 1, '\n'))); },
       FailureKind::NoStatement, "more than 4096 bytes"},
      {"missing statement", [&] { Publish(2, *signing, "statement " + std::string(64, 'e') + "\n"); },
       FailureKind::NoStatement, "no mirror has it: HTTP 404"},
      {"expiry that does not parse",
       [&] { Publish(2, *signing, ServeStatement(*root, *signing, 2, valid) + "expires next tuesday\n"); },
       FailureKind::NotSigned, "bad expiry time"},
      {"plain-HTTP mirror",
       [&] { Publish(2, *signing, ServeStatement(*root, *signing, 2, valid) + "mirror http://cdn.example/patch/\n"); },
       FailureKind::NotSigned, "mirror address not allowed"},
      {"the built-in key after certified ones", [&] { Publish(2, *signing, ""); }, FailureKind::KeyReplaced,
       "it accepted certified keys up to serial 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.publish();
    // A changeover build: the signing key is also built in to sign directly.
    const patcher::Snapshot s = Run(clock, /*direct=*/true);
    EXPECT_EQ(s.phase, Phase::Failed);
    EXPECT_EQ(s.failure.kind, c.kind);
    EXPECT_TRUE(LogContains(c.log)) << LogLines().back();
    ExpectInstalled(1);
  }
  EXPECT_EQ(patcher::ReadTrustState(patcher::TrustFilePath(U16(install))).serial, 2u);
}

// Manifests signed directly keep working for builds that trust the key directly; a build
// with only a root takes certified keys only.
TEST_F(TrustTest, BuildsThatTrustTheKeyDirectlyAcceptTodaysManifests) {
  Publish(1, *signing, "");
  ASSERT_EQ(Run(kStart, /*direct=*/true, /*certified=*/false).phase, Phase::Ready);
  ExpectInstalled(1);
  Publish(2, *signing, "");
  ASSERT_EQ(Run(kStart, /*direct=*/true, /*certified=*/true).phase, Phase::Ready) << "nothing certified seen yet";
  ExpectInstalled(2);
  Publish(3, *signing, "");
  patcher::Snapshot s = Run(kStart, /*direct=*/false, /*certified=*/true);
  EXPECT_EQ(s.failure.kind, FailureKind::NotSigned);
  EXPECT_TRUE(LogContains("the manifest names no signing statement, and this launcher trusts certified keys only"));
  ExpectInstalled(2);
  // The build's own key: the development key every other test signs with.
  PublishPatch(3, {Serve("pack/p3.vpak", Pattern(3000, 3))});
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  ExpectInstalled(3);
}

}  // namespace
}  // namespace vyr::test
