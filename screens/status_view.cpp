/*
 * Turns one updater Snapshot into the words, bar and button state that the screen shows.
 * ComposeStatus first fills a StatusView by phase, then lets a pause or a retry replace the status
 * line, and last adds the percentage and the footer. ActionStateFor reduces the same snapshot to
 * one ActionState, from which the button's label, glow and clickability follow. Names are
 * shortened before they are isolated, so that the cut cannot remove a direction mark.
 */
#include "screens/status_view.h"

#include <algorithm>
#include <cmath>

#include "i18n/failure_text.h"
#include "i18n/format.h"
#include "platform/ascii.h"

namespace vyr::patcher {

std::u16string IsolateData(std::u16string_view text) {
  if (text.empty()) return {};
  std::u16string isolated;
  isolated.reserve(text.size() + 2);
  isolated += u'\u2068';  // FIRST STRONG ISOLATE
  isolated += text;
  isolated += u'\u2069';  // POP DIRECTIONAL ISOLATE
  return isolated;
}

std::u16string ShortenMiddle(std::u16string_view name, std::size_t maxLength) {
  // A limit below 8 gives the name back whole. From 8 up, head is at least 2 and tail at least 5,
  // so the index arithmetic below stays inside the name.
  if (name.size() <= maxLength || maxLength < 8) return std::u16string(name);
  // Two fifths of the room for the start, the rest for the end, where names differ most.
  std::size_t head = (maxLength - 1) * 2 / 5;
  // The one unit taken off is the ellipsis. With the default of 60, head is 59 * 2 / 5 = 23 and
  // tail is 36, which makes 60 with the ellipsis.
  std::size_t tail = maxLength - 1 - head;
  const auto high = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
  if (high(name[head - 1])) --head;                                    // a pair stays whole
  // A high surrogate just before the tail means that the tail starts with its other half, so that
  // half is dropped as well. The result is then one unit shorter than the limit.
  if (high(name[name.size() - tail - 1])) --tail;
  return std::u16string(name.substr(0, head)) + u"\u2026" + std::u16string(name.substr(name.size() - tail));
}

float ProgressFraction(const Snapshot& snapshot) {
  if (snapshot.totalBytes == 0) return 0;
  return static_cast<float>(static_cast<double>(snapshot.doneBytes) / static_cast<double>(snapshot.totalBytes));
}

std::u16string FooterText(const Snapshot& snapshot) {
  if (snapshot.patchVersion == 0) return LauncherVersionText();
  // The first 16 characters of created ("2025-03-01 18:30"), never half a surrogate pair.
  std::size_t length = std::min<std::size_t>(snapshot.created.size(), 16);
  // A high surrogate in the last kept place has its partner in the part cut off. With exactly 16
  // characters nothing is cut, hence the second size test.
  if (length == 16 && snapshot.created.size() > 16 && snapshot.created[15] >= 0xD800 &&
      snapshot.created[15] <= 0xDBFF) {
    length = 15;
  }
  const std::u16string patch =
      FormatText(Text::PatchVersion, IsolateData(std::u16string_view(snapshot.created).substr(0, length)));
  const std::u16string launcher = LauncherVersionText();
  return JoinStatusPieces({patch, launcher});
}

StatusView ComposeStatus(const Snapshot& s) {
  StatusView view;
  const float f = ProgressFraction(s);
  view.fraction = f;
  switch (s.phase) {
    case Phase::Connecting:
      view.statusLine = GetText(Text::StatusConnecting);
      view.bar = ProgressBarKind::Indeterminate;
      break;
    case Phase::UpdatingLauncher:
      view.statusLine = GetText(Text::StatusSelfUpdate);
      view.bar = ProgressBarKind::Fraction;
      view.detail = TransferredAmountText(s.doneBytes, s.totalBytes);
      break;
    case Phase::Checking:
      view.statusLine = GetText(s.repair ? Text::StatusCheckingAll : Text::StatusChecking);
      view.bar = ProgressBarKind::Fraction;
      view.detail = JoinStatusPieces({FileCounterText(s.fileIndex, s.fileCount), IsolateData(ShortenMiddle(s.file))});
      break;
    case Phase::Downloading: {
      view.statusLine = GetText(Text::StatusDownloading);
      view.bar = ProgressBarKind::Fraction;
      const std::u16string amount = TransferredAmountText(s.doneBytes, s.totalBytes);
      const std::u16string counter = FileCounterText(s.fileIndex, s.fileCount);
      // While the transfer is held, retrying or hardly moving, a speed and a remaining time would
      // mislead, so only the amount and the file counter are shown.
      if (s.bytesPerSecond > 1.0 && !s.paused && s.retryAttempt == 0) {
        view.detail = JoinStatusPieces({amount, SpeedText(s.bytesPerSecond),
                                        RemainingTimeText(s.doneBytes, s.totalBytes, s.bytesPerSecond), counter});
      } else {
        view.detail = JoinStatusPieces({amount, counter});
      }
      break;
    }
    case Phase::Installing:
      view.statusLine = GetText(Text::StatusInstalling);
      view.bar = ProgressBarKind::Fraction;
      view.detail = JoinStatusPieces({FileCounterText(s.fileIndex, s.fileCount), IsolateData(ShortenMiddle(s.file))});
      break;
    case Phase::Ready:
      view.statusLine = GetText(Text::StatusReady);
      view.ready = true;
      view.bar = ProgressBarKind::Fraction;
      // Set by hand because a run with nothing to transfer can have totalBytes 0, for which
      // ProgressFraction gives 0; the finished bar has to be full.
      view.fraction = 1;
      break;
    case Phase::Failed: {
      FailureWords words = WordsForFailure(s.failure, AmountForm::Screen);
      // A file's name in the sentence is shortened, never the sentence shrunk past reading.
      words.arg = ShortenMiddle(words.arg);
      const std::u16string patch = IsolateData(Decimal(s.patchVersion));
      // Three wordings: unreachable but playable has a sentence of its own, any other playable
      // failure gets the failure followed by the offer to play, and the rest get the failure
      // alone.
      if (s.offlinePlay && s.failure.kind == FailureKind::Unreachable) {
        view.statusLine = FormatText(Text::OfflineUnreachable, patch);
      } else if (s.offlinePlay) {
        view.statusLine = FormatText(words.text, IsolateData(words.arg)) + u" " + FormatText(Text::PlayInstalled, patch);
      } else {
        view.statusLine = FormatText(words.text, IsolateData(words.arg));
      }
      view.failed = true;
      view.bar = ProgressBarKind::FailedFraction;
      view.showDetail = false;
      break;
    }
    case Phase::Restarting:
      view.statusLine = GetText(Text::StatusSelfUpdate);
      view.bar = ProgressBarKind::Indeterminate;
      break;
    default:
      // A phase this build does not know: say nothing rather than guess.
      view.bar = ProgressBarKind::Indeterminate;
      break;
  }
  // A held or broken-off transfer says so in place of what it was doing.
  const bool transfer = s.phase == Phase::Downloading || s.phase == Phase::UpdatingLauncher;
  // This runs after the switch because it replaces only the status line; the bar and the detail
  // chosen there remain. Paused is tested first, so a held transfer does not claim to be retrying.
  if (transfer && s.paused) {
    view.statusLine = GetText(Text::StatusPaused);
    view.still = true;
  } else if (transfer && s.retryAttempt > 0) {
    view.statusLine = FormatText(Text::StatusRetrying, Decimal(static_cast<std::uint32_t>(s.retryAttempt)),
                                 Decimal(static_cast<std::uint32_t>(s.retryCount)));
  }
  // Has to follow the switch, which settles the kind of bar and, for Ready, the fraction. A failed
  // bar has its own kind and so gets no percentage.
  if (view.bar == ProgressBarKind::Fraction) view.percent = PercentText(view.fraction);
  view.footer = FooterText(s);
  return view;
}

ActionState ActionStateFor(const Snapshot& snapshot, bool gameStarting) {
  // Tested first, since the snapshot can still say Ready while the game starts and would otherwise
  // offer a clickable PLAY again.
  if (gameStarting) return ActionState::Starting;
  if (snapshot.phase == Phase::Ready) return ActionState::Ready;
  if (snapshot.phase == Phase::Failed) return snapshot.offlinePlay ? ActionState::Ready : ActionState::Failed;
  // Only Downloading gives a pause or resume button. UpdatingLauncher falls through to Busy, even
  // when its status line says it is paused.
  if (snapshot.phase == Phase::Downloading) return snapshot.paused ? ActionState::Paused : ActionState::Pausable;
  return ActionState::Busy;
}

bool OffersRetryBesidePlay(const Snapshot& snapshot, bool gameStarting) {
  return !gameStarting && snapshot.phase == Phase::Failed && snapshot.offlinePlay;
}

bool ActionClickable(ActionState state) { return state != ActionState::Busy && state != ActionState::Starting; }

Text ActionLabel(ActionState state) {
  switch (state) {
    case ActionState::Ready: return Text::ButtonPlay;
    case ActionState::Failed: return Text::ButtonRetry;
    case ActionState::Starting: return Text::ButtonStarting;
    case ActionState::Pausable: return Text::ButtonPause;
    case ActionState::Paused: return Text::ButtonResume;
    case ActionState::Busy: break;
  }
  return Text::ButtonUpdating;
}

float ActionGlowStrength(ActionState state, double clock, double readyTime) {
  switch (state) {
    case ActionState::Ready: {
      // A readyTime of -1, meaning not yet ready, counts as 0. The pulse starts at 0.5, swings
      // between 0 and 1, and repeats about every 2.4 seconds (2π / 2.6).
      const float since = static_cast<float>(clock - std::max(readyTime, 0.0));
      return 0.5f + 0.5f * std::sin(2.6f * since);
    }
    case ActionState::Failed:
    case ActionState::Starting:
    case ActionState::Paused: return 0.3f;
    case ActionState::Pausable: return 0.1f;
    case ActionState::Busy: break;
  }
  return 0;
}

}  // namespace vyr::patcher
