/*
 * Turns a snapshot of the run into text: ProgressLine for people, JsonLine for scripts. Both let a
 * pause or a retry replace the phase only during a transfer, with the pause taking precedence. The
 * words for people come mostly from the English catalogue, while the phase words for scripts are
 * fixed here. Nothing is kept between calls, so each line depends on its snapshot alone.
 */
#include "tools/vyr-update/progress_view.h"

#include <cstdio>

#include "i18n/catalogue.h"
#include "i18n/failure_text.h"
#include "platform/ascii.h"

namespace vyr::update_tool {

using patcher::Phase;
using patcher::Text;

namespace {

constexpr int kEnglish = 0;

// The phases whose line gets amounts; Installing is one of them.
bool ShowsBytes(Phase phase) {
  return phase == Phase::UpdatingLauncher || phase == Phase::Checking || phase == Phase::Downloading ||
         phase == Phase::Installing;
}

// Outside these two phases the paused and retry fields do not alter the wording, so a pause asked
// for while checking still reads as checking.
bool InTransfer(const patcher::Snapshot& s) {
  return s.phase == Phase::Downloading || s.phase == Phase::UpdatingLauncher;
}

// "{1} of {2}" filled in English.
std::u16string Filled(Text id, const std::u16string& first, const std::u16string& second) {
  std::u16string text = patcher::GetTextIn(id, kEnglish);
  for (const auto& [mark, value] : {std::pair{u"{1}", first}, std::pair{u"{2}", second}}) {
    const std::size_t at = text.find(mark);
    // The 3 is the length of a mark. A text without the mark stays as it is, and the value is
    // dropped.
    if (at != std::u16string::npos) text.replace(at, 3, value);
  }
  return text;
}

}  // namespace

std::u16string PhaseText(const patcher::Snapshot& s) {
  if (InTransfer(s) && s.paused) return patcher::GetTextIn(Text::StatusPaused, kEnglish);
  if (InTransfer(s) && s.retryAttempt > 0) {
    return Filled(Text::StatusRetrying, patcher::Decimal(static_cast<std::uint64_t>(s.retryAttempt)),
                  patcher::Decimal(static_cast<std::uint64_t>(s.retryCount)));
  }
  switch (s.phase) {
    case Phase::Connecting: return patcher::GetTextIn(Text::StatusConnecting, kEnglish);
    case Phase::UpdatingLauncher: return patcher::GetTextIn(Text::StatusSelfUpdate, kEnglish);
    case Phase::Checking:
      return patcher::GetTextIn(s.repair ? Text::StatusCheckingAll : Text::StatusChecking, kEnglish);
    case Phase::Downloading: return patcher::GetTextIn(Text::StatusDownloading, kEnglish);
    case Phase::Installing: return patcher::GetTextIn(Text::StatusInstalling, kEnglish);
    case Phase::Ready: return patcher::GetTextIn(Text::StatusReady, kEnglish);
    case Phase::Failed: return FailureText(s);
    case Phase::Restarting: return u"The launcher was updated: " + s.newLauncher;
  }
  // Reached only by a value outside the cases above; the switch has no default.
  return u"";
}

std::u16string FailureText(const patcher::Snapshot& s) { return FailureText(s.failure); }

std::u16string FailureText(const patcher::Failure& failure) {
  const patcher::FailureWords words = patcher::WordsForFailure(failure);
  std::u16string text = patcher::GetTextIn(words.text, kEnglish);
  std::size_t at = text.find(u"{1}");
  if (at != std::u16string::npos) text.replace(at, 3, words.arg);
  return text;
}

std::u16string FormatBytes(std::uint64_t bytes) {
  char buffer[32];
  // 13107200 bytes give "12.5 MB". ProgressLine cuts the last three characters, so the " MB"
  // ending must keep its length. Even the largest 64-bit amount, 17592186044416.0 MB, fits the
  // buffer.
  std::snprintf(buffer, sizeof buffer, "%.1f MB", static_cast<double>(bytes) / 1048576.0);
  return patcher::Ascii16(buffer);
}

std::u16string FormatDuration(std::uint64_t seconds) {
  char buffer[48];
  if (seconds < 60) {
    std::snprintf(buffer, sizeof buffer, "%llu s", static_cast<unsigned long long>(seconds));
  } else {
    // Minutes are not carried into hours: 7200 seconds read "120 min 0 s".
    std::snprintf(buffer, sizeof buffer, "%llu min %llu s", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
  }
  return patcher::Ascii16(buffer);
}

std::u16string ProgressLine(const patcher::Snapshot& s, int barWidth) {
  std::u16string line = PhaseText(s);
  if (!ShowsBytes(s.phase)) return line;
  // The total can be 0, which must not be divided by; the bar is then empty.
  double fraction = s.totalBytes ? static_cast<double>(s.doneBytes) / static_cast<double>(s.totalBytes) : 0.0;
  // Without this cap, more bytes done than expected would make barWidth - filled negative, and its
  // cast to size_t a huge string length.
  if (fraction > 1) fraction = 1;
  if (barWidth > 0) {
    // Rounds down, so the bar is full only at the whole amount: 0.48 of 30 cells gives 14 '#' and
    // 16 '-'.
    int filled = static_cast<int>(fraction * barWidth);
    line += u" [" + std::u16string(static_cast<std::size_t>(filled), u'#') +
            std::u16string(static_cast<std::size_t>(barWidth - filled), u'-') + u"]";
  }
  // "1.4 of 2.9 MB": the unit once.
  std::u16string done = FormatBytes(s.doneBytes);
  line += u" " + done.substr(0, done.size() - 3) + u" of " + FormatBytes(s.totalBytes);
  // A held or retrying transfer shows no rate or time left. The check for a rate above 0 also
  // guards the division below.
  if (s.bytesPerSecond > 0 && !s.paused && s.retryAttempt == 0) {
    line += u", " + FormatBytes(static_cast<std::uint64_t>(s.bytesPerSecond)) + u"/s";
    // Unsigned subtraction would wrap if done passed the total. With 1572864 bytes left at 524288
    // a second, the line says "3 s left".
    std::uint64_t left = s.totalBytes > s.doneBytes ? s.totalBytes - s.doneBytes : 0;
    line += u", " + FormatDuration(static_cast<std::uint64_t>(static_cast<double>(left) / s.bytesPerSecond)) +
            u" left";
  }
  if (s.fileCount > 1 && s.phase != Phase::UpdatingLauncher) {
    line += u" (" + patcher::Decimal(static_cast<std::uint64_t>(s.fileIndex)) + u"/" +
            patcher::Decimal(static_cast<std::uint64_t>(s.fileCount)) + u")";
  }
  return line;
}

// Scripts match these words through JsonLine, so they are kept apart from the catalogue, where
// wording may change.
std::u16string PhaseName(Phase phase) {
  switch (phase) {
    case Phase::Connecting: return u"connecting";
    case Phase::UpdatingLauncher: return u"updating-launcher";
    case Phase::Checking: return u"checking";
    case Phase::Downloading: return u"downloading";
    case Phase::Installing: return u"installing";
    case Phase::Ready: return u"ready";
    case Phase::Failed: return u"failed";
    case Phase::Restarting: return u"restarting";
  }
  return u"unknown";
}

namespace {

// A JSON string literal; what is not ASCII stays as it is (the output is UTF-8).
std::u16string JsonString(const std::u16string& text) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::u16string out = u"\"";
  for (char16_t c : text) {
    if (c == u'"' || c == u'\\') {
      out += u'\\';
      out += c;
    } else if (c < 0x20) {
      out += u"\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      // Surrogate pairs pass through unit by unit and stay in order.
      out += c;
    }
  }
  return out + u"\"";
}

}  // namespace

std::u16string JsonLine(const patcher::Snapshot& s) {
  // Keeps the order of PhaseText, so both outputs name the same state.
  const std::u16string phase = InTransfer(s) && s.paused          ? u"paused"
                               : InTransfer(s) && s.retryAttempt > 0 ? u"retrying"
                                                                      : PhaseName(s.phase);
  // The phase needs no escaping, being one of the fixed words; the file name goes through
  // JsonString. A rate that is not positive is written as 0, since converting a negative one to
  // unsigned would not be meaningful.
  std::u16string line = u"{\"phase\":\"" + phase + u"\",\"bytes\":" + patcher::Decimal(s.doneBytes) +
                        u",\"total\":" + patcher::Decimal(s.totalBytes) + u",\"rate\":" +
                        patcher::Decimal(s.bytesPerSecond > 0 ? static_cast<std::uint64_t>(s.bytesPerSecond) : 0) +
                        u",\"file\":" + JsonString(s.phase == Phase::Restarting ? s.newLauncher : s.file);
  if (s.phase == Phase::Failed) line += u",\"error\":" + JsonString(FailureText(s));
  return line + u"}";
}

}  // namespace vyr::update_tool
