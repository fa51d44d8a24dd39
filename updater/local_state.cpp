/*
 * Extracts a version number from each of two state files, combines the two into the rollback floor
 * and writes numbers back. A file passes through a status check, an open, encoding detection on
 * its first piece and then, character by character, a state machine that stops once the answer is
 * settled. Both readings are kept side by side, so later steps can tell an absent file from a
 * damaged one. The write check works from readings taken earlier, whereas the final recording
 * reads the files afresh.
 */
#include "updater/local_state.h"

#include <algorithm>
#include <cstddef>

#include "platform/ascii.h"
#include "platform/file_ops.h"
#include "platform/input_file.h"
#include "platform/install_layout.h"
#include "platform/paths.h"
#include "platform/replace_file.h"
#include "platform/utf.h"

namespace vyr::patcher {
namespace {

constexpr std::size_t kPiece = 64 * 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Finds the version line in a stream of characters. Only ASCII matters: every other
// character arrives as 0x80, which matches nothing.
class VersionLine {
 public:
  // False once the reading is decided (see Result).
  bool Feed(char c) {
    // For " Version = 12" and CR the states run LineStart, Key at "V", BeforeEquals after "n",
    // BeforeDigits at "=", Digits at "1" and Done at the CR, with value_ 12.
    switch (state_) {
      case State::LineStart:
        if (IsBlank(c) || IsLineEnd(c)) return true;
        if (LowerAscii(c) == kKey[0]) {
          matched_ = 1;
          state_ = State::Key;
        } else {
          state_ = State::Skip;
        }
        return true;
      case State::Key:
        if (LowerAscii(c) == kKey[matched_]) {
          // sizeof counts the terminating zero, so the key is complete at 7 matched characters.
          if (++matched_ == sizeof kKey - 1) state_ = State::BeforeEquals;
          return true;
        }
        // A line end must lead straight back to LineStart: in Skip, the whole next line would be
        // passed over as the rest of this one.
        state_ = IsLineEnd(c) ? State::LineStart : State::Skip;
        return true;
      case State::BeforeEquals:
        if (IsBlank(c)) return true;
        if (c == '=') {
          state_ = State::BeforeDigits;
        } else {
          // A longer key such as "versions=3" ends up here at its "s" and is skipped.
          state_ = IsLineEnd(c) ? State::LineStart : State::Skip;
        }
        return true;
      case State::BeforeDigits:
        if (IsBlank(c)) return true;
        // The first key line decides. "version=" with a line end after it stops the scan, even if
        // a later line holds a number.
        if (!IsDigit(c)) {
          state_ = State::NoDigits;
          return false;
        }
        state_ = State::Digits;
        // The character just seen is the first digit and still has to be added to value_.
        [[fallthrough]];
      case State::Digits:
        if (!IsDigit(c)) {
          state_ = State::Done;
          return false;
        }
        {
          // The test is made before multiplying, so nothing wraps: 1844674407370955161 followed by
          // 5 gives exactly UINT64_MAX, followed by 6 it is capped. A capped value stays capped
          // for all further digits.
          const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
          // Too many digits: the largest number, so the floor is never lowered by accident.
          value_ = value_ > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value_ * 10 + digit;
        }
        return true;
      case State::Skip:
        if (IsLineEnd(c)) state_ = State::LineStart;
        return true;
      case State::NoDigits:
      case State::Done:
        return false;
    }
    return false;
  }

  // The reading once the stream has ended or Feed returned false. complete: the whole
  // file was fed.
  StateReading Result(bool complete) const {
    StateReading reading;
    // State Digits covers a file that ends right after its number, without a line end.
    if (state_ == State::Digits || state_ == State::Done) {
      reading.kind = StateKind::Number;
      reading.version = value_;
      return reading;
    }
    reading.kind = StateKind::Unreadable;
    if (state_ == State::NoDigits || state_ == State::BeforeDigits) {
      reading.why = u"no number after \"version=\"";
    } else if (complete) {
      reading.why = u"no \"version=\" line";
    } else {
      reading.why = u"no \"version=\" line in its first " + Decimal(kStateScanBytes >> 20) + u" MiB";
    }
    return reading;
  }

 private:
  static constexpr char kKey[] = "version";
  enum class State { LineStart, Key, BeforeEquals, BeforeDigits, Digits, Skip, NoDigits, Done };
  State state_ = State::LineStart;
  std::size_t matched_ = 0;
  std::uint64_t value_ = 0;
};

enum class Encoding { Bytes, Utf16Le, Utf16Be };

// The encoding from the first bytes, and how many of them are a byte-order mark. A state
// file starts with ASCII, so a zero byte beside the first one means UTF-16 without a mark.
Encoding Detect(const unsigned char* bytes, std::size_t size, std::size_t& skip) {
  skip = 0;
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    skip = 3;
    return Encoding::Bytes;
  }
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    skip = 2;
    return Encoding::Utf16Le;
  }
  if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    skip = 2;
    return Encoding::Utf16Be;
  }
  // "v" then 00 is little endian, 00 then "v" big endian. skip stays 0, so that first character is
  // fed as well.
  if (size >= 2 && bytes[0] != 0 && bytes[1] == 0) return Encoding::Utf16Le;
  if (size >= 2 && bytes[0] == 0 && bytes[1] != 0) return Encoding::Utf16Be;
  return Encoding::Bytes;
}

// Keeping just the low byte would turn U+0176 into "v" (0x76) and could fake a key; 0x80 cannot
// match.
char Narrow(unsigned unit) { return unit < 0x80 ? static_cast<char>(unit) : static_cast<char>(0x80); }

bool Unreadable(StateReading& reading, const std::u16string& why) {
  reading.kind = StateKind::Unreadable;
  reading.why = why;
  return false;
}

}  // namespace

StateReading ReadStateFile(const std::u16string& path) {
  StateReading reading;
  FileStatus status;
  FileError error;
  if (!ReadStatus(path, status, error)) {
    Unreadable(reading, ToUtf16(error.Text()));
    return reading;
  }
  // Absent, the default kind, is returned only for a path known to be missing. A failed status
  // query was made Unreadable above, so it cannot pass for a first install.
  if (status.kind == EntryKind::Missing) return reading;
  if (status.kind != EntryKind::File) {
    Unreadable(reading, status.kind == EntryKind::Folder ? u"a folder" : u"not a regular file");
    return reading;
  }
  // Opened without blocking and checked again through the handle: a FIFO swapped in
  // cannot hold the reader.
  InputFile file;
  if (!file.Open(path, error)) {
    Unreadable(reading, ToUtf16(error.Text()));
    return reading;
  }

  VersionLine line;
  unsigned char buffer[kPiece];
  std::uint64_t scanned = 0;
  bool first = true;
  Encoding encoding = Encoding::Bytes;
  int pending = -1;  // the first byte of a UTF-16 unit split between two pieces
  bool deciding = true;
  bool complete = false;
  while (deciding) {
    if (scanned >= kStateScanBytes) break;
    std::size_t got = 0;
    // The last piece is shortened so that the total never exceeds kStateScanBytes.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, kStateScanBytes - scanned));
    if (!file.Read(buffer, want, got, error)) {
      Unreadable(reading, ToUtf16(error.Text()));
      return reading;
    }
    if (got == 0) {
      complete = true;
      break;
    }
    scanned += got;
    std::size_t at = 0;
    if (first) {
      // Detection runs once and moves at past a byte-order mark, which would otherwise be fed as
      // the start of the first line.
      encoding = Detect(buffer, got, at);
      first = false;
    }
    for (; at < got && deciding; ++at) {
      if (encoding == Encoding::Bytes) {
        deciding = line.Feed(static_cast<char>(buffer[at]));
      } else if (pending < 0) {
        pending = buffer[at];
      } else {
        const unsigned unit = encoding == Encoding::Utf16Le ? static_cast<unsigned>(pending) | (buffer[at] << 8)
                                                            : (static_cast<unsigned>(pending) << 8) | buffer[at];
        // Emptied for the next unit. As pending outlives the piece, a unit may straddle two reads.
        pending = -1;
        deciding = line.Feed(Narrow(unit));
      }
    }
  }
  return line.Result(complete);
}

StatePaths StatePathsOf(const std::u16string& launcherDir) {
  return StatePaths{StateFilePath(launcherDir), FloorCopyPath(launcherDir)};
}

// One number is enough, whatever the other file looks like. Without any, both files must be
// absent: absent plus unreadable is unknown.
bool RollbackFloor::Known() const {
  if (state.kind == StateKind::Number || copy.kind == StateKind::Number) return true;
  return state.kind == StateKind::Absent && copy.kind == StateKind::Absent;
}

// With 41 in one file and 42 in the other the floor is 42. A result of 0 may also mean an unknown
// floor, which only Known tells apart.
std::uint64_t RollbackFloor::Version() const {
  std::uint64_t version = 0;
  if (state.kind == StateKind::Number) version = state.version;
  if (copy.kind == StateKind::Number) version = std::max(version, copy.version);
  return version;
}

std::u16string RollbackFloor::Why(const StatePaths& paths) const {
  std::u16string why;
  for (const auto& [reading, path] : {std::pair(&state, &paths.state), std::pair(&copy, &paths.copy)}) {
    if (!why.empty()) why += u"; ";
    why += *path + u": " + (reading->kind == StateKind::Absent ? u"missing" : reading->why);
  }
  return why;
}

RollbackFloor ReadRollbackFloor(const StatePaths& paths) {
  RollbackFloor floor;
  floor.state = ReadStateFile(paths.state);
  floor.copy = ReadStateFile(paths.copy);
  return floor;
}

bool WriteInstalledVersion(const std::u16string& path, std::uint64_t version) {
  FileError error;
  return WriteInstalledVersion(path, version, error);
}

bool WriteInstalledVersion(const std::u16string& path, std::uint64_t version, FileError& error) {
  // The floor against rollbacks: written through a temporary file and flushed, so that a
  // crash or a full disk leaves the old number rather than none.
  return ReplaceFileContents(path, "version=" + std::to_string(version) + "\r\n", {}, error);
}

namespace {

// An absent or unreadable file holds no version, not even 0.
bool Holds(const StateReading& reading, std::uint64_t version) {
  return reading.kind == StateKind::Number && reading.version == version;
}

}  // namespace

// Files that already hold the number are not rewritten, so repeating the call after a failure
// resumes with what is left. If the second write fails after an upgrade, the first file already
// has the higher number, and the floor follows it.
bool RecordInstalledVersion(const StatePaths& paths, std::uint64_t version, std::u16string& failedPath,
                            FileError& error) {
  for (const std::u16string* path : {&paths.state, &paths.copy}) {
    if (Holds(ReadStateFile(*path), version)) continue;
    if (!WriteInstalledVersion(*path, version, error)) {
      failedPath = *path;
      return false;
    }
  }
  return true;
}

// Writes the current floor, not next, so a run that fails later has not raised it: with 5 in the
// state file, a damaged copy and next 6, both files are rewritten as 5. Call it with a known floor
// only, because Version() is 0 for an unknown one and that 0 would replace the unreadable file.
bool CheckStateWritable(const StatePaths& paths, const RollbackFloor& floor, std::uint64_t next,
                        std::u16string& failedPath, FileError& error) {
  for (const auto& [reading, path] : {std::pair(&floor.state, &paths.state), std::pair(&floor.copy, &paths.copy)}) {
    if (Holds(*reading, next)) continue;
    bool written = false;
    if (reading->kind == StateKind::Absent) {
      // The same temporary file the real write makes, removed again at once.
      const std::u16string temporary = *path + u".tmp";
      written = WriteWholeFile(temporary, "version=" + std::to_string(floor.Version()) + "\r\n", true, error);
      FileError ignored;
      // Removal is tried even after a failed write, which may have left part of the file. Its own
      // error is reported only if the write succeeded, so the first cause is not overwritten.
      if (!RemoveFile(temporary, ignored) && written) {
        error = ignored;
        written = false;
      }
    } else {
      written = WriteInstalledVersion(*path, floor.Version(), error);
    }
    if (!written) {
      failedPath = *path;
      return false;
    }
  }
  return true;
}

}  // namespace vyr::patcher
