#include "i18n/failure_text.h"

#include <cstdint>
#include <string>

#include "i18n/format.h"
#include "platform/ascii.h"

namespace vyr::patcher {

namespace {

// "200 MB": whole mebibytes, the form the free-space text has always had.
std::u16string Mebibytes(std::uint64_t bytes) {
  return Decimal(bytes / (1024 * 1024)) + u" MB";
}

}  // namespace

FailureWords WordsForFailure(const Failure& failure, AmountForm amounts) {
  switch (failure.kind) {
    case FailureKind::None:
    case FailureKind::Cancelled:
    case FailureKind::Unreachable: return {Text::ErrorUnreachable, {}};
    case FailureKind::NoAddress: return {Text::ErrorNoServer, {}};
    case FailureKind::ManifestTooLarge: return {Text::ErrorManifestTooLarge, {}};
    case FailureKind::ManifestEncoded: return {Text::ErrorManifestEncoded, {}};
    case FailureKind::NotSigned: return {Text::ErrorNotSigned, {}};
    case FailureKind::OlderVersion: return {Text::ErrorOlderVersion, {}};
    case FailureKind::NoDiskSpace:
      return {Text::ErrorDiskSpace, amounts == AmountForm::Screen ? FormatBytes(failure.bytes) : Mebibytes(failure.bytes)};
    case FailureKind::DiskFull: return {Text::ErrorDiskFull, failure.subject};
    case FailureKind::ReadOnly: return {Text::ErrorReadOnly, failure.subject};
    case FailureKind::InTheWay: return {Text::ErrorInTheWay, failure.subject};
    case FailureKind::TooManyOpenFiles: return {Text::ErrorTooManyFiles, failure.subject};
    case FailureKind::CannotWrite: return {Text::ErrorCannotWrite, failure.subject};
    case FailureKind::DownloadFailed: return {Text::ErrorDownload, failure.subject};
    case FailureKind::Damaged: return {Text::ErrorDamaged, failure.subject};
    case FailureKind::Busy: return {Text::ErrorBusy, {}};
    case FailureKind::StateUnreadable: return {Text::ErrorStateUnreadable, failure.subject};
    case FailureKind::FolderInTheWay: return {Text::ErrorFolderInTheWay, failure.subject};
    case FailureKind::FileInTheWay: return {Text::ErrorFileInTheWay, failure.subject};
    case FailureKind::Expired: return {Text::ErrorExpired, {}};
    case FailureKind::UnknownKey: return {Text::ErrorUnknownKey, {}};
    case FailureKind::KeyReplaced: return {Text::ErrorKeyReplaced, {}};
    case FailureKind::NoStatement: return {Text::ErrorNoStatement, {}};
    case FailureKind::OutOfMemory: return {Text::ErrorOutOfMemory, {}};
  }
  return {Text::ErrorUnreachable, {}};
}

}  // namespace vyr::patcher
