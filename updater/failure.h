// Why a run ended, as the engine knows it: filled in where the failure happens and carried
// up unchanged, so that the log line names the kind, the file or server, the step and the
// system's own error. The engine has no words for the player; the screens and vyr-update
// choose them from the kind (i18n/failure_text.h).
#pragma once

#include <cstdint>
#include <string>

namespace vyr::patcher {

struct FileError;

// Fixed values: they travel in the Snapshot and the front ends map them to their texts.
// A new kind goes at the end, with its log words in failure.cpp and its text in
// i18n/failure_text.cpp.
enum class FailureKind : std::int32_t {
  None = 0,              // nothing failed (a new Updater, a run still going)
  NoAddress = 1,         // built without an update address
  Unreachable = 2,       // the manifest request failed: network, HTTP status, time-out
  ManifestTooLarge = 3,  // the manifest is bigger than the engine holds in memory
  ManifestEncoded = 4,   // the manifest arrived compressed (gzip), which is never accepted
  NotSigned = 5,         // the manifest's signature does not verify, or it does not parse
  OlderVersion = 6,      // the manifest offers an older patch than the installed one
  NoDiskSpace = 7,       // the free-space check before the downloads; bytes: what is needed
  DiskFull = 8,          // the disk filled up while writing (ENOSPC, ERROR_DISK_FULL)
  ReadOnly = 9,          // the file system is read-only (EROFS, ERROR_WRITE_PROTECT)
  InTheWay = 10,         // a folder where a file must go, or a file where a folder must be
  TooManyOpenFiles = 11, // the process ran out of file handles (EMFILE, ENFILE)
  CannotWrite = 12,      // any other write, move or flush failure (access, sharing, I/O)
  DownloadFailed = 13,   // a file was not delivered within its attempts
  Damaged = 14,          // a file kept arriving with the wrong digest
  Busy = 15,             // another update holds the folder
  Cancelled = 16,        // the user stopped the run; never shown as a failure
  StateUnreadable = 17,  // a state file is there, but neither it nor its copy gives the floor
  FolderInTheWay = 18,   // a folder the run may not remove stands where a file must be written
  FileInTheWay = 19,     // a file stands where a folder must be; subject: that file
  Expired = 20,          // the manifest's expiry or its signing statement's validity end passed
  UnknownKey = 21,       // the signing statement is made by another root, or its root signature fails
  KeyReplaced = 22,      // a lower signing-key serial than one accepted before, or a key signing
                         // directly after this install accepted certified ones
  NoStatement = 23,      // the signing statement the manifest names is missing or damaged
  OutOfMemory = 24,      // the system refused the run memory or a thread of its own
};

struct Failure {
  FailureKind kind = FailureKind::None;
  // What failed: the game file's manifest path ("pack/a.vpak"), the launcher's file
  // name, a local file's name (the state file), or the manifest's address.
  std::u16string subject;
  // What was being done, in a few English words: "opening the partial file".
  std::u16string step;
  // The file on disk the step worked on when it is not the subject itself (the partial
  // file of a game file, the target of a move); empty otherwise.
  std::u16string path;
  // The system call that failed ("open", "MoveFileExW"), its error code (errno or
  // GetLastError; 0 when the failure is not the system's) and the system's words for it.
  std::string call;
  std::uint32_t systemCode = 0;
  std::u16string systemText;
  // Anything else worth logging: an HTTP error, a parser message, the numbers compared.
  std::u16string detail;
  // NoDiskSpace: the bytes the downloads need on the fullest volume.
  std::uint64_t bytes = 0;

  bool failed() const { return kind != FailureKind::None; }
  // The whole log line: "ERROR: " (or "cancelled" for a cancelled run), the kind's
  // words, the subject, the step and its path, the system's error and the detail.
  std::u16string LogLine() const;
};

// The kind a system error code names: the causes a player can act on (full disk,
// read-only disk, something in the way, too many open files) by themselves, every other
// code as otherwise. Per platform: errno on POSIX, GetLastError on Windows.
FailureKind KindOfSystemError(std::uint32_t code, FailureKind otherwise);

// The system's own words for an error code ("No space left on device"), without a final
// full stop; empty for 0.
std::u16string SystemErrorText(std::uint32_t code);

// A failure of a file operation, classified at the point where it happened: the kind
// from the error's code (or otherwise), and the subject, step and path as given. path is
// where a file was to be read or written: a folder there, or a file where one of its
// folders must be, is something in the way whatever the code (Windows reports these as
// access denied or a missing path).
Failure FileFailure(const std::u16string& subject, const std::u16string& step, const std::u16string& path,
                    const FileError& error, FailureKind otherwise = FailureKind::CannotWrite);

// A failure that is not the system's: kind, subject, step and detail.
Failure PlainFailure(FailureKind kind, std::u16string subject, std::u16string step, std::u16string detail = {});

}  // namespace vyr::patcher
