// What the status area and the action button show for one Snapshot: the texts, the
// kind of progress bar and the button's state. Pure data, so it can be checked
// without drawing anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "i18n/catalogue.h"
#include "updater/snapshot.h"

namespace vyr::patcher {

enum class ProgressBarKind {
  Indeterminate,  // a glint travels along the empty track
  Fraction,       // golden fill up to `fraction`
  FailedFraction, // red fill up to `fraction`, no sheen, no end glow
};

struct StatusView {
  std::u16string statusLine;
  bool failed = false;       // the status line is the failure text (wrapped, in Ember)
  bool ready = false;        // the status line is drawn in PaleGold
  ProgressBarKind bar = ProgressBarKind::Indeterminate;
  float fraction = 0;        // 0..1 where the bar shows a fraction
  bool still = false;        // a held download: the fill stands, without its travelling sheen
  std::u16string percent;    // empty where no percentage is shown
  std::u16string detail;     // empty where the detail line shows nothing
  bool showDetail = true;    // false in Failed: the detail line is not drawn at all
  std::u16string footer;
};

// Text that comes from outside the catalogue (a file name, the manifest's date, a
// news item) between first-strong isolate marks, so that it keeps its own reading
// order inside a sentence of the other direction: an English news item under the
// Arabic interface keeps its final full stop at its end, and a date after an Arabic
// word is not turned around. Empty text stays empty.
std::u16string IsolateData(std::u16string_view text);

// A name too long for a line (a file name of 175 characters) shortened in its middle
// with "…" to at most maxLength code units, keeping its start and its end (the
// extension); never splits a surrogate pair. Shorter names stay as they are.
std::u16string ShortenMiddle(std::u16string_view name, std::size_t maxLength = 60);

// The news panel shows every item of the manifest, this many to a page.
inline constexpr std::size_t kNewsPerPage = 3;
// Pages for that many items; at least 1.
constexpr std::int32_t NewsPageCount(std::size_t items) {
  return items <= kNewsPerPage ? 1 : static_cast<std::int32_t>((items + kNewsPerPage - 1) / kNewsPerPage);
}

// doneBytes / totalBytes in double, then float; 0 when totalBytes is 0.
float ProgressFraction(const Snapshot& snapshot);

StatusView ComposeStatus(const Snapshot& snapshot);

// The footer: "Patch <created>" and the launcher version, or the launcher version
// alone before a manifest was accepted.
std::u16string FooterText(const Snapshot& snapshot);

enum class ActionState {
  Busy,      // UPDATING, not clickable
  Ready,     // PLAY (also in Failed when the install may be played as it is)
  Failed,    // RETRY
  Starting,  // STARTING, not clickable
  Pausable,  // PAUSE: downloading
  Paused,    // RESUME: the downloads are held
};

ActionState ActionStateFor(const Snapshot& snapshot, bool gameStarting);
// Failed with an install that may be played as it is: beside PLAY a small RETRY.
bool OffersRetryBesidePlay(const Snapshot& snapshot, bool gameStarting);
bool ActionClickable(ActionState state);
Text ActionLabel(ActionState state);

// Strength of the glow around the button: the PLAY pulse restarts at readyTime.
// Busy has no glow (0).
float ActionGlowStrength(ActionState state, double clock, double readyTime);

}  // namespace vyr::patcher
