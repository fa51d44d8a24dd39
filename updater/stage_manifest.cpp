// The first stage of a run: fetch the signed manifest, trust it only if the publisher's
// signature verifies and it parses, refuse an older patch, and show its news and links.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "patch/crypto.h"
#include "patch/manifest.h"
#include "patch/manifest_stream.h"
#include "platform/ascii.h"
#include "platform/boot_clock.h"
#include "updater/in_the_way.h"
#include "updater/install_record.h"
#include "platform/install_layout.h"
#include "updater/local_files.h"
#include "updater/local_state.h"
#include "updater/update_run.h"
#include "updater/updater.h"
#include "updater/trust_state.h"

namespace vyr::patcher {

namespace {

// A bigger body is refused while it arrives: the manifest is held in memory whole.
constexpr std::uint64_t kMaxManifestBytes = 4194304;

// What the screen shows of a patch (its date, links, game and news), from the manifest or
// from the record of the installed patch, converted before any lock is taken.
template <typename Patch>
Snapshot PatchFields(const Patch& source) {
  Snapshot fields;
  fields.created = ToUtf16(source.created);
  fields.website = ToUtf16(source.website);
  fields.discord = ToUtf16(source.discord);
  fields.game = ToUtf16(source.game);
  for (const patch::NewsItem& item : source.news) {
    fields.news.push_back({ToUtf16(item.date), ToUtf16(item.title), ToUtf16(item.text)});
  }
  return fields;
}

}  // namespace

void Updater::RememberTrust(const TrustState& trust, std::uint64_t certifiedSerial, const patch::Manifest& manifest) {
  TrustState learned = trust;
  if (certifiedSerial > learned.serial) learned.serial = certifiedSerial;
  if (manifest.hasPublished && manifest.published > learned.published) learned.published = manifest.published;
  learned.mirrors = manifest.mirrors;
  if (learned == trust) return;
  FileError error;
  if (!WriteTrustState(TrustFilePath(launcherDir), learned, error)) {
    log.Write(u"cannot record what the manifest taught: " + ToUtf16(error.Text()));
  }
}

bool Updater::FailWithInstalled(Failure failure) {
  InstallRecord record;
  // A record of another patch than the one recorded as installed is not this install's.
  const RollbackFloor floor = ReadRollbackFloor(StatePathsOf(launcherDir));
  if (!ReadInstallRecord(launcherDir, record) || !floor.Known() || floor.Version() != record.version) {
    return Fail(std::move(failure));
  }
  std::u16string why;
  const bool whole = InstallIsWhole(launcherDir, record, why);
  // Logged before the failure, so that the run's log still ends with its ERROR line.
  log.Write(whole ? u"patch " + Decimal(record.version) + u" is installed whole and can be played as it is"
                  : u"patch " + Decimal(record.version) + u" cannot be played as it is: " + why);
  Fail(std::move(failure));
  if (!endEdit) return false;
  Snapshot fields = PatchFields(record);
  // What the screen shows of the installed patch stays, whole or not; PLAY only when whole.
  PublishAtEnd([failed = std::move(endEdit), fields = std::move(fields), version = record.version,
                whole](Snapshot& s) {
    failed(s);
    s.offlinePlay = whole;
    s.patchVersion = version;
    s.created = fields.created;
    s.website = fields.website;
    s.discord = fields.discord;
    s.game = fields.game;
    s.news = fields.news;
  });
  return false;
}

bool Updater::ManifestStage(UpdateRun& run) {
  for (const std::u16string& address : updateAddresses) run.mirrors.Add(address);
  if (run.mirrors.empty()) return Fail(PlainFailure(FailureKind::NoAddress, {}, {}));
  // What the install learned before: the mirrors the last manifest listed come after the
  // update addresses, so that the manifest itself may come from one of them.
  const TrustState trust = ReadTrustState(TrustFilePath(launcherDir));
  for (const std::string& mirror : trust.mirrors) run.mirrors.Add(ToUtf16(mirror));

  run.http.emplace();
  run.http->Throttle(&rateLimit);
  // The query changes with every run so that no cache between us and the server answers.
  const std::u16string name = u"manifest.vyr?t=" + Decimal(MillisecondsSinceBoot());
  // Hashed and parsed as it arrives: the body is never held whole. Each mirror asked
  // starts a new one.
  std::optional<patch::ManifestStream> stream;
  std::uint64_t received = 0;
  std::string head;  // the first bytes, to tell a compressed body from a damaged one
  const MirrorAnswer answer = FetchFromMirrors(
      run.mirrors, name,
      [&](const std::u16string& url) {
        stream.emplace(run.manifest);
        received = 0;
        head.clear();
        return run.http->Get(
            url, 0,
            [&](const char* data, std::uint64_t n) {
              if (head.size() < 2) head.append(data, static_cast<std::size_t>(n < 2 ? n : 2));
              received += n;
              if (received > kMaxManifestBytes) return false;
              stream->Add(data, static_cast<std::size_t>(n));
              return true;
            },
            cancel);
      },
      cancel, [&](const std::u16string& url, const HttpResult& result) { SkippedMirror(url, result); });
  const std::u16string& url = answer.url;
  if (!answer.result.ok) {
    // A cancel is logged by the run as such; it is not the server's fault.
    if (cancel.load()) return false;
    if (received > kMaxManifestBytes) {
      return FailWithInstalled(PlainFailure(FailureKind::ManifestTooLarge, url, u"fetching the manifest",
                               u"more than " + Decimal(kMaxManifestBytes) + u" bytes"));
    }
    return FailWithInstalled(PlainFailure(FailureKind::Unreachable, url, u"fetching the manifest", answer.result.error));
  }
  if (head.compare(0, 2, "\x1f\x8b") == 0) {
    // A server that compresses its answers whatever the request says: the signature
    // covers the plain text, so a gzip stream can never verify.
    return FailWithInstalled(PlainFailure(FailureKind::ManifestEncoded, url, u"reading the manifest", u"gzip data"));
  }

  patch::Sha256Digest digest;
  patch::ManifestSignature signature;
  if (!stream->End(digest, signature)) {
    return FailWithInstalled(PlainFailure(FailureKind::NotSigned, {}, u"checking the signature", u"manifest signature does not match"));
  }
  // The clock is never taken to be earlier than the latest signed publishing time seen.
  const patch::UtcSeconds clock = options.clock ? options.clock() : patch::UtcNow();
  const patch::UtcSeconds now = clock > trust.published ? clock : trust.published;
  std::uint64_t certifiedSerial = 0;
  if (!TrustManifest(run, digest, signature, trust, now, certifiedSerial)) return false;
  std::string error;
  if (!stream->Parsed(error)) {
    return FailWithInstalled(PlainFailure(FailureKind::NotSigned, {}, u"reading the manifest", ToUtf16(error)));
  }
  const patch::Manifest& manifest = run.manifest;
  if (manifest.hasExpiry && now >= manifest.expires) {
    std::u16string detail = u"the manifest expired at " + ToUtf16(patch::FormatUtcTime(manifest.expires)) +
                            u"; the clock reads " + ToUtf16(patch::FormatUtcTime(clock));
    if (now != clock) detail += u", but a manifest published at " + ToUtf16(patch::FormatUtcTime(now)) + u" was seen";
    return FailWithInstalled(PlainFailure(FailureKind::Expired, url, u"checking the expiry", detail));
  }

  // The rollback floor. Unknown, it cannot be kept: nothing is installed then.
  const StatePaths statePaths = StatePathsOf(launcherDir);
  // An empty folder at either name holds no number: it goes, and the name reads as absent.
  for (const std::u16string* path : {&statePaths.state, &statePaths.copy}) {
    Obstacle obstacle;
    if (!MakeWayForFile(launcherDir, *path, log, obstacle)) return Fail(InTheWay(obstacle));
  }
  const RollbackFloor floor = ReadRollbackFloor(statePaths);
  if (!floor.Known()) {
    const std::u16string& unreadable = floor.state.kind == StateKind::Unreadable ? statePaths.state : statePaths.copy;
    return Fail(PlainFailure(FailureKind::StateUnreadable, BelowRoot(launcherDir, unreadable),
                             u"reading the installed patch", floor.Why(statePaths)));
  }
  const std::uint64_t installed = floor.Version();
  if (manifest.version < installed) {
    return FailWithInstalled(PlainFailure(FailureKind::OlderVersion, {}, u"comparing the patch numbers",
                             u"offered " + Decimal(manifest.version) + u", installed " + Decimal(installed)));
  }
  // A run that installs and then cannot record the patch would leave the floor behind
  // the files: find that out before anything is installed.
  std::u16string stateFailed;
  FileError stateError;
  if (!CheckStateWritable(statePaths, floor, manifest.version, stateFailed, stateError)) {
    const Obstacle obstacle = FindFileInTheWay(launcherDir, ParentPath(stateFailed), stateError);
    if (obstacle.kind != ObstacleKind::None) return Fail(InTheWay(obstacle));
    return Fail(FileFailure(FileNameOf(stateFailed), u"checking that the installed patch can be recorded", stateFailed,
                            stateError));
  }

  // Converted before the lock: an edit is only assignments.
  Snapshot fields = PatchFields(manifest);
  Publish([&](Snapshot& s) {
    s.patchVersion = manifest.version;
    s.created = std::move(fields.created);
    s.website = std::move(fields.website);
    s.discord = std::move(fields.discord);
    s.game = std::move(fields.game);
    s.news = std::move(fields.news);
  });
  for (const std::string& mirror : manifest.mirrors) run.mirrors.Add(ToUtf16(mirror));
  RememberTrust(trust, certifiedSerial, manifest);
  log.Write(u"manifest " + Decimal(manifest.version) + u" ok, " + Decimal(manifest.files.size()) + u" files, from " +
            HostOf(answer.url));
  return true;
}

}  // namespace vyr::patcher
