#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <system_error>

#include "patch/chunk_index.h"
#include "patch/crypto.h"
#include "patch/manifest.h"
#include "platform/ascii.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/utf.h"
#include "tools/vyr-publish/chunk_indexes.h"
#include "tools/vyr-publish/commands.h"
#include "tools/vyr-publish/expiry.h"
#include "tools/vyr-publish/file_ops.h"
#include "tools/vyr-publish/key_pair.h"
#include "tools/vyr-publish/progress.h"
#include "tools/vyr-publish/statement_file.h"

namespace vyr::publish {
namespace {

namespace fs = std::filesystem;

// "signature", a space, 128 hex digits and a line feed.
constexpr std::size_t kSignatureLineLength = 10 + 128 + 1;

// The lines that say who may vouch for the manifest and for how long.
struct TrustLines {
  std::string statement;  // the statement's name, empty when signed directly
  patch::UtcSeconds published = 0;
  bool has_expiry = false;
  patch::UtcSeconds expires = 0;
};

struct SourceFile {
  fs::path path;         // on disk
  std::string relative;  // as the manifest lists it
  std::uint64_t size = 0;
  patch::Sha256Digest digest{};
  // Its chunk index, stored like any file, when it is large enough to have one.
  bool indexed = false;
  IndexBlob index;
};

bool HasControlByte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Refuses what the launcher would refuse or silently drop.
bool CheckOptions(const PublishOptions& o, std::string& error) {
  if (o.version == 0) {
    error = "--version must be a number from 1 to 18446744073709551615";
    return false;
  }
  if (HasControlByte(o.created)) {
    error = "--created must not hold control characters";
    return false;
  }
  for (const std::string* name : {&o.game, &o.patcher}) {
    if (!patch::IsAllowedFilePath(*name) || name->find('/') != std::string::npos) {
      error = "\"" + *name + "\" is not an allowed program name (a top-level file name of A-Z a-z 0-9 - . _)";
      return false;
    }
  }
  for (const std::string* url : {&o.website, &o.discord}) {
    if (!url->empty() && !patch::IsAllowedLinkUrl(*url)) {
      error = "\"" + *url + "\" is not an allowed link (http:// or https://, at most 300 bytes, no spaces, quotes or <>)";
      return false;
    }
  }
  if (o.news.size() > patch::kMaxNewsItems) {
    error = "at most " + std::to_string(patch::kMaxNewsItems) + " --news items are shown";
    return false;
  }
  for (const std::string& item : o.news) {
    if (HasControlByte(item) || std::count(item.begin(), item.end(), '|') < 2) {
      error = "--news \"" + item + "\" must be 'date|title|text' on one line";
      return false;
    }
    // The launcher skips an item with nothing to read rather than draw an empty one.
    const std::size_t first = item.find('|');
    const std::size_t second = item.find('|', first + 1);
    if (patch::TrimBlanks(std::string_view(item).substr(first + 1, second - first - 1)).empty() &&
        patch::TrimBlanks(std::string_view(item).substr(second + 1)).empty()) {
      error = "--news \"" + item + "\" has neither a title nor a text";
      return false;
    }
  }
  if (o.mirrors.size() > patch::kMaxMirrors) {
    error = "at most " + std::to_string(patch::kMaxMirrors) + " --mirror addresses are read";
    return false;
  }
  for (const std::string& url : o.mirrors) {
    if (!patch::IsAllowedMirrorUrl(url)) {
      error = "--mirror \"" + url +
              "\" is not an allowed update address (https://, or http:// to localhost only; ending in /; at most 300 "
              "bytes; no spaces, quotes, <>, \\, ?, # or @)";
      return false;
    }
  }
  return true;
}

// The statement that certifies the signing key, checked as launchers will check it, and
// the expiry; both judged against the clock now.
bool ReadTrustLines(const PublishOptions& o, const KeyPair& pair, patch::UtcSeconds now, TrustLines& lines,
                    StatementFile& statement, std::string& error) {
  lines.published = now;
  if (!o.expires.empty()) {
    if (!ParseExpiry(o.expires, now, lines.expires, error)) {
      error = "--expires: " + error;
      return false;
    }
    lines.has_expiry = true;
  }
  if (o.statement.empty()) return true;
  if (!ReadStatementFile(o.statement, statement, error)) return false;
  if (statement.statement.key != MakePublicBlob(pair)) {
    error = ShowPath(o.statement) + " certifies another signing key than " + ShowPath(o.key_file);
    return false;
  }
  if (statement.statement.validUntil <= now) {
    error = ShowPath(o.statement) + " was valid until " + patch::FormatUtcTime(statement.statement.validUntil) +
            "; certify the key again with a new --expires";
    return false;
  }
  if (!lines.has_expiry || lines.expires > statement.statement.validUntil) {
    std::fprintf(stderr, "vyr-publish: warning: launchers refuse this manifest from %s on, when its statement ends\n",
                 patch::FormatUtcTime(statement.statement.validUntil).c_str());
  }
  lines.statement = statement.name;
  return true;
}

// The manifest already in out_dir; its version is 0 when there is none.
bool ExistingManifest(const fs::path& manifest_path, patch::Manifest& manifest, std::string& error) {
  manifest.version = 0;
  patcher::FileStatus status;
  patcher::FileError failure;
  if (patcher::ReadStatus(manifest_path.u16string(), status, failure) && status.kind == patcher::EntryKind::Missing) {
    return true;
  }
  std::string body;
  if (!ReadWholeFile(manifest_path, kMaxManifestBytes, body, error)) return false;
  std::string_view signed_part;
  patch::ManifestSignature signature;
  std::string parse_error;
  if (!patch::SplitManifestSignature(body, signed_part, signature) ||
      !patch::ParseManifest(signed_part, manifest, parse_error)) {
    error = ShowPath(manifest_path) + ": cannot read the version of the published manifest" +
            (parse_error.empty() ? std::string() : " (" + parse_error + ")") +
            "; move it away to publish anyway";
    return false;
  }
  return true;
}

bool IsInside(const fs::path& inner, const fs::path& outer) {
  std::error_code ec;
  const fs::path a = fs::weakly_canonical(inner, ec);
  const fs::path b = fs::weakly_canonical(outer, ec);
  auto mismatch = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
  return mismatch.first == b.end();
}

// What a walked entry names, links followed: a missing target or anything but a file or a
// folder is Other.
patcher::FileStatus Target(const patcher::FolderEntry& entry) {
  patcher::FileStatus status;
  status.kind = entry.kind;
  status.size = entry.size;
  if (!entry.isLink) return status;
  patcher::FileError failure;
  if (!patcher::ReadStatus(entry.path, status, failure)) status.kind = patcher::EntryKind::Other;
  if (status.kind == patcher::EntryKind::Missing) status.kind = patcher::EntryKind::Other;
  return status;
}

// The entry's path below the walked root as the manifest writes it: "/" between names.
std::string RelativePath(const std::u16string& root, const std::u16string& path) {
  std::u16string relative = path.substr(root.size() + 1);
  for (char16_t& c : relative) {
    if (c == patcher::kPathSeparator) c = u'/';
  }
  return patcher::ToUtf8(relative);
}

// Every regular file under game_dir, checked against the launcher's rules, sorted by path.
bool CollectFiles(const PublishOptions& o, std::vector<SourceFile>& files, std::string& error) {
  const std::u16string root = o.game_dir.u16string();
  patcher::FileStatus root_status;
  patcher::FileError failure;
  if (!patcher::ReadStatus(root, root_status, failure) || root_status.kind != patcher::EntryKind::Folder) {
    error = ShowPath(o.game_dir) + ": not a folder";
    return false;
  }
  std::map<std::string, std::string> lowered;  // lowercased path -> path as written
  std::map<std::string, std::string> folders;  // lowercased folder -> a file path under it
  bool refused = false;
  auto refuse = [&](std::string message) {
    error = std::move(message);
    refused = true;
    return false;
  };
  const bool walked = patcher::WalkFolder(
      root,
      [&](const patcher::FolderEntry& entry) {
        if (refused) return false;
        const fs::path path(entry.path);
        const patcher::FileStatus target = Target(entry);
        if (target.kind == patcher::EntryKind::Folder) {
          // The walk does not follow links to folders; say so rather than leave files out.
          if (entry.isLink) return refuse(ShowPath(path) + ": a link to a folder; copy the folder in instead");
          return true;
        }
        const std::string relative = RelativePath(root, entry.path);
        if (target.kind != patcher::EntryKind::File) return refuse(ShowPath(path) + ": not a regular file");
        if (!patch::IsAllowedFilePath(relative)) {
          return refuse(ShowPath(path) + ": \"" + relative +
                        "\" breaks the launcher's path rule (1-200 bytes of A-Z a-z 0-9 - . _ /, no segment ending in "
                        "\".\", no device names, not under data/, not ending in .part, .old.exe or .new.exe)");
        }
        auto [previous, inserted] = lowered.emplace(patcher::ToLowerAscii(relative), relative);
        if (!inserted) {
          return refuse(ShowPath(path) + ": \"" + relative + "\" and \"" + previous->second +
                        "\" differ only in case; Windows cannot hold both");
        }
        // On a case-sensitive disk "Pack" may be a file beside a folder "pack"; Windows
        // cannot hold both, and the launcher refuses such a manifest.
        const std::string key = patcher::ToLowerAscii(relative);
        for (std::size_t slash = key.find('/'); slash != std::string::npos; slash = key.find('/', slash + 1)) {
          auto file = lowered.find(key.substr(0, slash));
          if (file != lowered.end()) {
            return refuse(ShowPath(path) + ": \"" + file->second + "\" is a file, and \"" + relative +
                          "\" needs a folder of that name; Windows cannot hold both");
          }
          folders.emplace(key.substr(0, slash), relative);
        }
        if (auto folder = folders.find(key); folder != folders.end()) {
          return refuse(ShowPath(path) + ": \"" + relative + "\" is a file, and \"" + folder->second +
                        "\" needs a folder of that name; Windows cannot hold both");
        }
        if (target.size > patch::kMaxFileSize) {
          return refuse(ShowPath(path) + ": " + std::to_string(target.size) +
                        " bytes; the launcher takes at most 8 GiB");
        }
        SourceFile file;
        file.path = path;
        file.relative = relative;
        file.size = target.size;
        files.push_back(std::move(file));
        return false;
      },
      failure);
  if (refused) return false;
  if (!walked) {
    error = ShowPath(o.game_dir) + ": cannot list the folder (" + failure.Text() + ")";
    return false;
  }
  if (lowered.count(patcher::ToLowerAscii(o.game)) == 0) {
    error = ShowPath(o.game_dir / o.game) + ": the game program is not in the game folder";
    return false;
  }
  std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.relative < b.relative; });
  return true;
}

// Stores a file as files/<sha256> unless that blob exists; a stored blob is never rewritten.
// A stored copy is read back to check it, and tee (optional) gets the bytes of that read.
bool StoreBlob(const SourceFile& file, const fs::path& blob_dir, const patch::FileBytes& tee, bool& stored,
               std::string& error) {
  stored = false;
  const fs::path blob = blob_dir / patch::ToHex(file.digest.data(), file.digest.size());
  bool present = false;
  if (!CheckStoredBlob(blob, file.size, present, error)) return false;
  if (present) return true;
  patcher::FileError failure;
  std::uint8_t tag[4];
  patch::RandomBytes(tag, sizeof tag);
  fs::path temporary = blob;
  temporary += "." + patch::ToHex(tag, sizeof tag) + ".tmp";
  std::error_code ec;
  // The shared file layer has no copy; the standard library's keeps large files cheap.
  if (!fs::copy_file(file.path, temporary, fs::copy_options::none, ec)) {
    error = ShowPath(temporary) + ": cannot copy " + ShowPath(file.path) + " (" + ec.message() + ")";
    patcher::RemoveFile(temporary.u16string(), failure);
    return false;
  }
  // The copy is what players will download: make sure it is what was hashed.
  patch::Sha256Digest copied{};
  std::uint64_t copied_size = 0;
  if (!patch::Sha256FileWith(temporary.u16string(), tee, copied, copied_size) || copied != file.digest ||
      copied_size != file.size) {
    error = ShowPath(file.path) + ": changed while it was being published";
    patcher::RemoveFile(temporary.u16string(), failure);
    return false;
  }
  if (!patcher::MovePath(temporary.u16string(), blob.u16string(), patcher::kMoveReplaceExisting, failure)) {
    error = ShowPath(blob) + ": cannot store the blob (" + failure.Text() + ")";
    patcher::RemoveFile(temporary.u16string(), failure);
    return false;
  }
  stored = true;
  return true;
}

std::string TodayUtc() {
  std::time_t now = std::time(nullptr);
  char text[16] = "";
  if (const std::tm* utc = std::gmtime(&now)) std::strftime(text, sizeof text, "%Y-%m-%d", utc);
  return text;
}

std::string ManifestText(const PublishOptions& o, const TrustLines& trust, const std::vector<SourceFile>& files) {
  std::string text = "vyr-patch 1\nversion " + std::to_string(o.version) + "\n";
  if (!trust.statement.empty()) text += "statement " + trust.statement + "\n";
  if (trust.has_expiry) text += "expires " + patch::FormatUtcTime(trust.expires) + "\n";
  text += "published " + patch::FormatUtcTime(trust.published) + "\n";
  for (const std::string& url : o.mirrors) text += "mirror " + url + "\n";
  const std::string created = o.created_given ? o.created : TodayUtc();
  if (!created.empty()) text += "created " + created + "\n";
  text += "game " + o.game + "\npatcher " + o.patcher + "\n";
  if (!o.website.empty()) text += "link website " + o.website + "\n";
  if (!o.discord.empty()) text += "link discord " + o.discord + "\n";
  for (const std::string& item : o.news) text += "news " + item + "\n";
  for (const SourceFile& file : files) {
    text += "file " + patch::ToHex(file.digest.data(), file.digest.size()) + " " + std::to_string(file.size) + " " +
            file.relative + "\n";
  }
  // After every file line: a launcher that knows no chunk indexes ignores these lines.
  for (const SourceFile& file : files) {
    if (!file.indexed) continue;
    text += "chunks " + patch::ToHex(file.index.digest.data(), file.index.digest.size()) + " " +
            std::to_string(file.index.size) + " " + file.relative + "\n";
  }
  return text;
}

}  // namespace

bool RunPublish(const PublishOptions& o, std::string& error) {
  if (!CheckOptions(o, error)) return false;
  KeyPair pair;
  if (!LoadPrivateKey(o.key_file, pair, error)) return false;
  TrustLines trust;
  StatementFile statement;
  if (!ReadTrustLines(o, pair, patch::UtcNow(), trust, statement, error)) return false;

  const fs::path manifest_path = o.out_dir / "manifest.vyr";
  patch::Manifest previous;
  if (!ExistingManifest(manifest_path, previous, error)) return false;
  const std::uint64_t published = previous.version;
  if (o.version < published) {
    error = ShowPath(manifest_path) + " already offers version " + std::to_string(published) +
            "; refusing to publish the lower version " + std::to_string(o.version) + " (launchers never go back)";
    return false;
  }
  if (IsInside(o.out_dir, o.game_dir)) {
    error = ShowPath(o.out_dir) + ": the output folder must not be inside the game folder";
    return false;
  }

  std::vector<SourceFile> files;
  if (!CollectFiles(o, files, error)) return false;
  // Digests do not change the length and an index is at most MaxChunkIndexSize: the size
  // is known, to a few digits, before anything is hashed.
  for (SourceFile& file : files) {
    file.indexed = file.size > 0 && file.size >= o.chunks_from;
    file.index.size = patch::MaxChunkIndexSize(file.size);
  }
  const std::size_t body_size = ManifestText(o, trust, files).size() + kSignatureLineLength;
  if (body_size > kMaxManifestBytes) {
    error = "the manifest would be " + std::to_string(body_size) + " bytes; the launcher reads at most " +
            std::to_string(kMaxManifestBytes) + " (fewer files or shorter paths)";
    return false;
  }

  const fs::path blob_dir = o.out_dir / "files";
  patcher::FileError failure;
  if (!patcher::MakeFolders(blob_dir.u16string(), failure)) {
    error = ShowPath(blob_dir) + ": cannot create the folder (" + failure.Text() + ")";
    return false;
  }

  std::uint64_t total_bytes = 0;
  for (const SourceFile& file : files) total_bytes += file.size;
  ProgressLine progress(files.size(), total_bytes);
  const std::map<patch::Sha256Digest, IndexBlob> known = PublishedIndexes(previous, blob_dir, patch::kDefaultChunkParams);
  std::uint64_t done_bytes = 0, done_files = 0, new_blobs = 0, indexes = 0, index_bytes = 0;
  for (SourceFile& file : files) {
    const std::uint64_t before = done_bytes;
    std::uint64_t size = 0;
    if (!patch::Sha256File(file.path.u16string(), file.digest, &size, [&](std::uint64_t hashed) {
          progress.Update(done_files, before + hashed);
          return true;
        })) {
      error = ShowPath(file.path) + ": cannot read the file";
      return false;
    }
    if (size != file.size) {
      error = ShowPath(file.path) + ": changed while it was being published";
      return false;
    }
    // An unchanged file keeps its index; another one is cut while its stored copy is read
    // back, or, when the copy was stored before, in a read of its own.
    auto same = known.find(file.digest);
    std::optional<patch::ChunkIndexBuilder> builder;
    if (file.indexed && same != known.end()) {
      file.index = same->second;
    } else if (file.indexed) {
      builder.emplace();
    }
    const patch::FileBytes tee = [&](const std::uint8_t* data, std::size_t n) { builder->Add(data, n); };
    bool stored = false;
    if (!StoreBlob(file, blob_dir, builder ? tee : patch::FileBytes(), stored, error)) return false;
    new_blobs += stored ? 1 : 0;
    if (builder) {
      patch::Sha256Digest again{};
      std::uint64_t again_size = 0;
      if (!stored && (!patch::Sha256FileWith(file.path.u16string(), tee, again, again_size) || again != file.digest ||
                      again_size != file.size)) {
        error = ShowPath(file.path) + ": changed while it was being published";
        return false;
      }
      std::string index;
      if (!builder->Finish(file.digest, index)) {
        error = ShowPath(file.path) + ": cannot hash its chunks";
        return false;
      }
      if (!StoreIndex(index, blob_dir, file.index, stored, error)) return false;
      new_blobs += stored ? 1 : 0;
    }
    if (file.indexed) {
      ++indexes;
      index_bytes += file.index.size;
    }
    done_bytes += file.size;
    ++done_files;
    progress.Update(done_files, done_bytes);
  }
  progress.Finish(done_files, done_bytes);

  const std::string text = ManifestText(o, trust, files);
  patch::Sha256Digest digest;
  patch::ManifestSignature signature;
  if (!patch::Sha256(text.data(), text.size(), digest) || !SignDigest(pair, digest, signature, error)) {
    if (error.empty()) error = "SHA-256 failed";
    return false;
  }
  // Check the result exactly as the launcher will before anyone can download it.
  const PublicBlob blob = MakePublicBlob(pair);
  const std::string body = text + "signature " + patch::ToHex(signature.data(), signature.size()) + "\n";

  std::string_view signed_part;
  patch::Manifest check;
  std::string parse_error;
  if (!patch::VerifySignedManifest(body, blob.data(), blob.size(), signed_part) || signed_part != text) {
    error = ShowPath(o.key_file) + ": the signature does not verify with the key's own public half; the key file is damaged";
    return false;
  }
  if (!patch::ParseManifest(signed_part, check, parse_error)) {
    error = "the manifest would be refused: " + parse_error;
    return false;
  }
  // Launchers fetch the statement before they can check the manifest: it goes first. Its
  // name is its digest, so a file already there holds these very bytes.
  if (!trust.statement.empty()) {
    const fs::path served = StatementPath(o.out_dir, statement.name);
    std::error_code ec;
    if (!patcher::MakeFolders(served.parent_path().u16string(), failure)) {
      error = ShowPath(served.parent_path()) + ": cannot create the folder (" + failure.Text() + ")";
      return false;
    }
    if (!fs::exists(served, ec) && !WriteFileInOneStep(served, statement.body, false, error)) return false;
  }
  if (!WriteFileInOneStep(manifest_path, body, true, error)) return false;
  std::printf("published version %llu: %zu files, %llu bytes, %llu chunk indexes of %llu bytes, %llu new in %s\n",
              static_cast<unsigned long long>(o.version), files.size(), static_cast<unsigned long long>(total_bytes),
              static_cast<unsigned long long>(indexes), static_cast<unsigned long long>(index_bytes),
              static_cast<unsigned long long>(new_blobs), ShowPath(blob_dir).c_str());
  return true;
}

}  // namespace vyr::publish
