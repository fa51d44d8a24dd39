// Whose key signed the manifest. A build trusts a key that signs manifests directly, the
// studio's root key, or both. With a root, the manifest names a signing statement by its
// digest; the statement, fetched from the mirrors, must be made by that root, carry a
// serial no lower than any this install accepted before, and still be valid; the key it
// certifies must have signed the manifest. A higher serial is remembered at once, so that
// the replaced key is refused from then on.
#include <string>

#include "net/http_client.h"
#include "patch/crypto.h"
#include "patch/hex.h"
#include "patch/statement.h"
#include "platform/ascii.h"
#include "platform/install_layout.h"
#include "platform/utf.h"
#include "updater/mirrors.h"
#include "updater/update_run.h"
#include "updater/updater.h"

namespace vyr::patcher {

namespace {

FailureKind KindOf(patch::StatementVerdict verdict) {
  switch (verdict) {
    case patch::StatementVerdict::OtherRoot:
    case patch::StatementVerdict::BadSignature: return FailureKind::UnknownKey;
    case patch::StatementVerdict::Replaced: return FailureKind::KeyReplaced;
    case patch::StatementVerdict::Expired: return FailureKind::Expired;
    case patch::StatementVerdict::Unreadable:
    case patch::StatementVerdict::Accepted: break;
  }
  return FailureKind::NoStatement;
}

}  // namespace

bool Updater::FetchStatement(UpdateRun& run, const std::array<std::uint8_t, 32>& name, std::string& body,
                             std::u16string& url) {
  bool tooLarge = false;
  const MirrorAnswer answer = FetchFromMirrors(
      run.mirrors, u"statements/" + Ascii16(patch::ToHex(name.data(), name.size())),
      [&](const std::u16string& address) {
        body.clear();
        tooLarge = false;
        return run.http->Get(
            address, 0,
            [&](const char* data, std::uint64_t n) {
              tooLarge = body.size() + n > patch::kMaxStatementBytes;
              if (tooLarge) return false;
              body.append(data, static_cast<std::size_t>(n));
              return true;
            },
            cancel);
      },
      cancel, [&](const std::u16string& address, const HttpResult& result) { SkippedMirror(address, result); });
  url = answer.url;
  if (!answer.result.ok) {
    if (cancel.load()) return false;
    const std::u16string step = u"fetching the signing statement";
    if (tooLarge) {
      return FailWithInstalled(PlainFailure(FailureKind::NoStatement, url, step,
                               u"more than " + Decimal(patch::kMaxStatementBytes) + u" bytes"));
    }
    if (answer.result.status == 403 || answer.result.status == 404) {
      return FailWithInstalled(PlainFailure(FailureKind::NoStatement, url, step, u"no mirror has it: " + answer.result.error));
    }
    return FailWithInstalled(PlainFailure(FailureKind::Unreachable, url, step, answer.result.error));
  }
  patch::Sha256Digest digest;
  if (!patch::Sha256(body.data(), body.size(), digest) || digest != name) {
    return FailWithInstalled(PlainFailure(FailureKind::NoStatement, url, u"checking the signing statement",
                             u"its content does not match its name"));
  }
  return true;
}

bool Updater::TrustManifest(UpdateRun& run, const patch::Sha256Digest& digest, const patch::ManifestSignature& signature,
                            const TrustState& trust, patch::UtcSeconds now, std::uint64_t& certifiedSerial) {
  certifiedSerial = 0;
  const TrustedKeys keys = options.keys ? *options.keys : BuildKeys();
  // Read before the signature is judged: it only says where to find the key.
  const patch::Manifest& unverified = run.manifest;
  const std::u16string checking = u"checking the signature";

  if (keys.hasRoot && unverified.hasStatement) {
    std::string body;
    std::u16string url;
    if (!FetchStatement(run, unverified.statement, body, url)) return false;
    const patch::StatementCheck check = patch::CheckStatement(body, keys.root, now, trust.serial);
    if (check.verdict != patch::StatementVerdict::Accepted) {
      return FailWithInstalled(PlainFailure(KindOf(check.verdict), url, u"checking the signing statement", ToUtf16(check.detail)));
    }
    const patch::PublicKeyBlob& key = check.statement.key;
    if (!patch::VerifyManifestSignature(key.data(), key.size(), digest, signature)) {
      return FailWithInstalled(PlainFailure(FailureKind::NotSigned, {}, checking,
                               u"manifest signature does not match the key its signing statement certifies"));
    }
    certifiedSerial = check.statement.serial;
    log.Write(u"signing key certified by statement serial " + Decimal(certifiedSerial) + u", valid until " +
              ToUtf16(patch::FormatUtcTime(check.statement.validUntil)));
    if (certifiedSerial > trust.serial) {
      // The replaced keys are refused from now on, whatever becomes of this run.
      TrustState learned = trust;
      learned.serial = certifiedSerial;
      FileError error;
      if (!WriteTrustState(TrustFilePath(launcherDir), learned, error)) {
        log.Write(u"cannot record signing-key serial " + Decimal(certifiedSerial) + u": " + ToUtf16(error.Text()));
      }
    }
    return true;
  }
  if (!keys.hasDirect) {
    return FailWithInstalled(PlainFailure(FailureKind::NotSigned, {}, checking,
                             u"the manifest names no signing statement, and this launcher trusts certified keys only"));
  }
  if (!patch::VerifyManifestSignature(keys.direct.data(), keys.direct.size(), digest, signature)) {
    return FailWithInstalled(PlainFailure(FailureKind::NotSigned, {}, checking, u"manifest signature does not match"));
  }
  if (keys.hasRoot && trust.serial > 0) {
    // Once certified keys have been seen, the key built in for the changeover is retired.
    return FailWithInstalled(PlainFailure(FailureKind::KeyReplaced, {}, checking,
                             u"signed with the built-in key, which this install no longer takes: it accepted "
                             u"certified keys up to serial " + Decimal(trust.serial)));
  }
  return true;
}

}  // namespace vyr::patcher
