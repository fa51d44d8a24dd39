// What the command line shows of a run: the phase in English words and, while bytes move,
// a progress bar with amount, rate and time left.
#pragma once

#include <cstdint>
#include <string>

#include "updater/snapshot.h"

namespace vyr::update_tool {

// The English status words of a phase, as the window would show them.
std::u16string PhaseText(const patcher::Snapshot& snapshot);
// The failure text of a Failed snapshot in English, "{1}" filled with its argument.
std::u16string FailureText(const patcher::Snapshot& snapshot);
// The same for any failure (one found before a run, such as a busy folder).
std::u16string FailureText(const patcher::Failure& failure);
// "12.5 MB" style amounts (1 MB = 1,048,576 bytes).
std::u16string FormatBytes(std::uint64_t bytes);
// "7 s", "3 min 20 s".
std::u16string FormatDuration(std::uint64_t seconds);
// One line: words, then for Checking/Downloading/UpdatingLauncher a bar of barWidth cells,
// done of total, the rate and the time left when a rate is known.
std::u16string ProgressLine(const patcher::Snapshot& snapshot, int barWidth);
// The phase as a fixed lowercase word for scripts: "connecting", "updating-launcher",
// "checking", "downloading", "installing", "ready", "failed", "restarting".
std::u16string PhaseName(patcher::Phase phase);
// One JSON object on one line (no newline): phase (PhaseName, or "paused" and "retrying"
// for a held or broken-off transfer), bytes, total, rate (bytes per second, whole), file;
// "error" with the English text when the run failed.
std::u16string JsonLine(const patcher::Snapshot& snapshot);

}  // namespace vyr::update_tool
