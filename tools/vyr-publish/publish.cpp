#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <system_error>

#include "patch/crypto.h"
#include "patch/manifest.h"
#include "tools/vyr-publish/commands.h"
#include "tools/vyr-publish/file_ops.h"
#include "tools/vyr-publish/key_pair.h"
#include "tools/vyr-publish/progress.h"

namespace vyr::publish {
namespace {

namespace fs = std::filesystem;

struct SourceFile {
  fs::path path;         // on disk
  std::string relative;  // as the manifest lists it
  std::uint64_t size = 0;
  patch::Sha256Digest digest{};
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
  }
  return true;
}

bool LoadKey(const fs::path& path, KeyPair& pair, std::string& error) {
  std::string pem;
  if (!ReadWholeFile(path, 64 * 1024, pem, error)) return false;
  if (OthersMayRead(path)) {
    std::fprintf(stderr, "vyr-publish: warning: %s is readable by others; chmod 600 it\n", ShowPath(path).c_str());
  }
  bool ok = DecodePrivateKeyPem(pem, pair, error);
  WipeBytes(pem.data(), pem.size());
  if (!ok) error = ShowPath(path) + ": " + error;
  return ok;
}

// The version of the manifest already in out_dir, 0 when there is none.
bool ExistingVersion(const fs::path& manifest_path, std::uint64_t& version, std::string& error) {
  version = 0;
  std::error_code ec;
  if (!fs::exists(manifest_path, ec)) return true;
  std::string body;
  if (!ReadWholeFile(manifest_path, kMaxManifestBytes, body, error)) return false;
  std::string_view signed_part;
  patch::ManifestSignature signature;
  patch::Manifest manifest;
  std::string parse_error;
  if (!patch::SplitManifestSignature(body, signed_part, signature) ||
      !patch::ParseManifest(signed_part, manifest, parse_error)) {
    error = ShowPath(manifest_path) + ": cannot read the version of the published manifest" +
            (parse_error.empty() ? std::string() : " (" + parse_error + ")") +
            "; move it away to publish anyway";
    return false;
  }
  version = manifest.version;
  return true;
}

bool IsInside(const fs::path& inner, const fs::path& outer) {
  std::error_code ec;
  const fs::path a = fs::weakly_canonical(inner, ec);
  const fs::path b = fs::weakly_canonical(outer, ec);
  auto mismatch = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
  return mismatch.first == b.end();
}

// Every regular file under game_dir, checked against the launcher's rules, sorted by path.
bool CollectFiles(const PublishOptions& o, std::vector<SourceFile>& files, std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(o.game_dir, ec)) {
    error = ShowPath(o.game_dir) + ": not a folder";
    return false;
  }
  std::map<std::string, std::string> lowered;  // lowercased path -> path as written
  fs::recursive_directory_iterator it(o.game_dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::error_code type_ec;
    if (entry.is_directory(type_ec)) {
      // The walk does not follow links to folders; say so rather than leave files out.
      if (entry.is_symlink(type_ec)) {
        error = ShowPath(entry.path()) + ": a link to a folder; copy the folder in instead";
        return false;
      }
      continue;
    }
    const std::u8string rel8 = entry.path().lexically_relative(o.game_dir).generic_u8string();
    const std::string relative(rel8.begin(), rel8.end());
    if (!entry.is_regular_file(type_ec)) {
      error = ShowPath(entry.path()) + ": not a regular file";
      return false;
    }
    if (!patch::IsAllowedFilePath(relative)) {
      error = ShowPath(entry.path()) + ": \"" + relative +
              "\" breaks the launcher's path rule (1-200 bytes of A-Z a-z 0-9 - . _ /, no segment ending in \".\", "
              "no device names, not under data/, not ending in .part, .old.exe or .new.exe)";
      return false;
    }
    auto [previous, inserted] = lowered.emplace(patch::ToLowerAscii(relative), relative);
    if (!inserted) {
      error = ShowPath(entry.path()) + ": \"" + relative + "\" and \"" + previous->second +
              "\" differ only in case; Windows cannot hold both";
      return false;
    }
    SourceFile file;
    file.path = entry.path();
    file.relative = relative;
    file.size = entry.file_size(type_ec);
    if (type_ec) {
      error = ShowPath(entry.path()) + ": cannot read its size (" + type_ec.message() + ")";
      return false;
    }
    if (file.size > patch::kMaxFileSize) {
      error = ShowPath(entry.path()) + ": " + std::to_string(file.size) + " bytes; the launcher takes at most 8 GiB";
      return false;
    }
    files.push_back(std::move(file));
  }
  if (ec) {
    error = ShowPath(o.game_dir) + ": cannot list the folder (" + ec.message() + ")";
    return false;
  }
  if (lowered.count(patch::ToLowerAscii(o.game)) == 0) {
    error = ShowPath(o.game_dir / o.game) + ": the game program is not in the game folder";
    return false;
  }
  std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.relative < b.relative; });
  return true;
}

// Stores a file as files/<sha256> unless that blob exists; a stored blob is never rewritten.
bool StoreBlob(const SourceFile& file, const fs::path& blob_dir, bool& stored, std::string& error) {
  stored = false;
  const fs::path blob = blob_dir / patch::ToHex(file.digest.data(), file.digest.size());
  std::error_code ec;
  if (fs::exists(blob, ec)) {
    const std::uintmax_t size = fs::file_size(blob, ec);
    if (ec || size != file.size) {
      error = ShowPath(blob) + ": already stored with a different size; the blob is damaged, remove it and publish again";
      return false;
    }
    return true;
  }
  std::uint8_t tag[4];
  patch::RandomBytes(tag, sizeof tag);
  fs::path temporary = blob;
  temporary += "." + patch::ToHex(tag, sizeof tag) + ".tmp";
  if (!fs::copy_file(file.path, temporary, fs::copy_options::none, ec)) {
    error = ShowPath(temporary) + ": cannot copy " + ShowPath(file.path) + " (" + ec.message() + ")";
    fs::remove(temporary, ec);
    return false;
  }
  // The copy is what players will download: make sure it is what was hashed.
  patch::Sha256Digest copied{};
  std::uint64_t copied_size = 0;
  if (!patch::Sha256File(temporary.u16string(), copied, &copied_size) || copied != file.digest ||
      copied_size != file.size) {
    error = ShowPath(file.path) + ": changed while it was being published";
    fs::remove(temporary, ec);
    return false;
  }
  if (fs::exists(blob, ec)) {
    fs::remove(temporary, ec);
    return true;
  }
  fs::rename(temporary, blob, ec);
  if (ec) {
    error = ShowPath(blob) + ": cannot store the blob (" + ec.message() + ")";
    fs::remove(temporary, ec);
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

std::string ManifestText(const PublishOptions& o, const std::vector<SourceFile>& files) {
  std::string text = "vyr-patch 1\nversion " + std::to_string(o.version) + "\n";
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
  return text;
}

}  // namespace

bool RunPublish(const PublishOptions& o, std::string& error) {
  if (!CheckOptions(o, error)) return false;
  KeyPair pair;
  if (!LoadKey(o.key_file, pair, error)) return false;

  const fs::path manifest_path = o.out_dir / "manifest.vyr";
  std::uint64_t published = 0;
  if (!ExistingVersion(manifest_path, published, error)) return false;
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

  const fs::path blob_dir = o.out_dir / "files";
  std::error_code ec;
  fs::create_directories(blob_dir, ec);
  if (ec) {
    error = ShowPath(blob_dir) + ": cannot create the folder (" + ec.message() + ")";
    return false;
  }

  std::uint64_t total_bytes = 0;
  for (const SourceFile& file : files) total_bytes += file.size;
  ProgressLine progress(files.size(), total_bytes);
  std::uint64_t done_bytes = 0, done_files = 0, new_blobs = 0;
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
    bool stored = false;
    if (!StoreBlob(file, blob_dir, stored, error)) return false;
    new_blobs += stored ? 1 : 0;
    done_bytes += size;
    ++done_files;
    progress.Update(done_files, done_bytes);
  }
  progress.Finish(done_files, done_bytes);

  const std::string text = ManifestText(o, files);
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
  patch::ManifestSignature split{};
  patch::Manifest check;
  std::string parse_error;
  if (!patch::SplitManifestSignature(body, signed_part, split) || signed_part != text ||
      !patch::VerifyManifestSignature(blob.data(), blob.size(), digest, split)) {
    error = ShowPath(o.key_file) + ": the signature does not verify with the key's own public half; the key file is damaged";
    return false;
  }
  if (!patch::ParseManifest(signed_part, check, parse_error)) {
    error = "the manifest would be refused: " + parse_error;
    return false;
  }
  if (!WriteFileReplacing(manifest_path, body, error)) return false;
  std::printf("published version %llu: %zu files, %llu bytes, %llu new in %s\n",
              static_cast<unsigned long long>(o.version), files.size(), static_cast<unsigned long long>(total_bytes),
              static_cast<unsigned long long>(new_blobs), ShowPath(blob_dir).c_str());
  return true;
}

}  // namespace vyr::publish
