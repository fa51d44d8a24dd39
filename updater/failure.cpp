/*
 * Builds Failure records and turns them into log text. FileFailure takes the call and code from a
 * FileError and settles the kind from the code first, then, if that names no cause of its own,
 * from what stands on disk. PlainFailure leaves the system fields at their defaults. LogLine only
 * formats the fields that are set, so the disk check belongs to the moment the record is built.
 */
#include "updater/failure.h"

#include <utility>

#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/ascii.h"
#include "platform/utf.h"

namespace vyr::patcher {

namespace {

// The log's words for a kind; each reads before the subject ("cannot write pack/a.vpak").
const char16_t* KindWords(FailureKind kind) {
  // There is no default case, so a compiler that checks enum switches can point out a kind without
  // words; a value outside the enum reaches the last return.
  switch (kind) {
    case FailureKind::None: return u"failure";
    case FailureKind::NoAddress: return u"no update address";
    case FailureKind::Unreachable: return u"cannot reach the update server at";
    case FailureKind::ManifestTooLarge: return u"manifest too large at";
    case FailureKind::ManifestEncoded: return u"compressed manifest at";
    case FailureKind::NotSigned: return u"manifest not trusted";
    case FailureKind::OlderVersion: return u"older patch offered";
    case FailureKind::NoDiskSpace: return u"not enough disk space";
    case FailureKind::DiskFull: return u"disk full writing";
    case FailureKind::ReadOnly: return u"read-only file system writing";
    case FailureKind::InTheWay: return u"something in the way of";
    case FailureKind::TooManyOpenFiles: return u"too many open files writing";
    case FailureKind::CannotWrite: return u"cannot write";
    case FailureKind::DownloadFailed: return u"cannot download";
    case FailureKind::Damaged: return u"damaged download of";
    case FailureKind::Busy: return u"another update is running in";
    case FailureKind::Cancelled: return u"cancelled";
    case FailureKind::StateUnreadable: return u"cannot read the installed patch from";
    case FailureKind::FolderInTheWay: return u"a folder is in the way at";
    case FailureKind::FileInTheWay: return u"a file is in the way at";
    case FailureKind::Expired: return u"out-of-date patch information";
    case FailureKind::UnknownKey: return u"signing key not certified";
    case FailureKind::KeyReplaced: return u"signing key replaced";
    case FailureKind::NoStatement: return u"signing statement missing or damaged";
    case FailureKind::OutOfMemory: return u"out of memory";
  }
  return u"failure";
}

// A folder stands at path, or a file where one of its folders must be: what Windows
// reports only as access denied or a missing path.
bool IsInTheWay(const std::u16string& path) {
  FileStatus status;
  FileError ignored;
  // A status that cannot be read counts as not in the way, which leaves FileFailure with the kind
  // it had.
  if (path.empty() || !ReadStatus(path, status, ignored)) return false;
  if (status.kind == EntryKind::Folder) return true;
  // Climbs only while nothing exists: for a missing a/b/c with a/b missing too and a being a file,
  // it passes a/b and returns true at a. The first real folder ends the climb with false.
  for (std::u16string folder = ParentPath(path); !folder.empty() && status.kind == EntryKind::Missing;) {
    if (!ReadStatus(folder, status, ignored)) return false;
    if (status.kind == EntryKind::File || status.kind == EntryKind::Other) return true;
    const std::u16string up = ParentPath(folder);
    // A root that is its own parent would otherwise loop forever.
    if (up == folder) break;
    folder = up;
  }
  return false;
}

}  // namespace

std::u16string Failure::LogLine() const {
  std::u16string line = kind == FailureKind::Cancelled ? u"" : u"ERROR: ";
  line += KindWords(kind);
  if (!subject.empty()) line += u" " + subject;
  // The path is written only after a step; without one it is left out of the line.
  if (!step.empty()) {
    line += u": " + step;
    if (!path.empty()) line += u" " + path;
  }
  // Call "open", code 13 and text "Permission denied" give ": open failed (13, Permission
  // denied)"; with no call the words are "system error".
  if (!call.empty() || systemCode != 0) {
    line += u": " + (call.empty() ? std::u16string(u"system error") : ToUtf16(call) + u" failed") + u" (" +
            Decimal(systemCode);
    if (!systemText.empty()) line += u", " + systemText;
    line += u")";
  }
  if (!detail.empty()) line += u": " + detail;
  return line;
}

Failure FileFailure(const std::u16string& subject, const std::u16string& step, const std::u16string& path,
                    const FileError& error, FailureKind otherwise) {
  Failure failure;
  failure.kind = KindOfSystemError(error.code, otherwise);
  // A kind the code names by itself stands; only the fallback is worth looking at the disk for.
  if (failure.kind == otherwise && IsInTheWay(path)) failure.kind = FailureKind::InTheWay;
  failure.subject = subject;
  failure.step = step;
  failure.path = path;
  failure.call = error.step;
  failure.systemCode = error.code;
  failure.systemText = SystemErrorText(error.code);
  return failure;
}

Failure PlainFailure(FailureKind kind, std::u16string subject, std::u16string step, std::u16string detail) {
  Failure failure;
  failure.kind = kind;
  failure.subject = std::move(subject);
  failure.step = std::move(step);
  failure.detail = std::move(detail);
  return failure;
}

}  // namespace vyr::patcher
