// The settings panel's actions on the UI state, apart from drawing: opening, Save,
// Cancel, Repair, the language preview and the size stepper; the notice; the keys the
// screens answer. Portable: what needs the disk or the display runs in the window after
// the frame (ReadPanelContents, the save), asked for through ui.requests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screens/screen_context.h"

namespace vyr::patcher {

// The gear: asks the window to read what the panel shows. Nothing while the panel is
// open or being opened.
void RequestOpenSettings(UiState& ui);

// File and display work for the panel (off the frame): the game's settings file, the
// offered window sizes and the desktop's size.
PanelContents ReadPanelContents(std::u16string_view launcherDir);

// The window's answer to RequestOpenSettings: the working copy starts from the file
// (its language, when it names none, is currentLanguage), the windowed size snaps to the
// nearest offered mode, and the panel opens.
void OpenPanel(UiState& ui, PanelContents contents, int currentLanguage);

// Discards the working copy and asks for the language the panel was opened with.
void CancelSettings(UiState& ui);

// Takes the working copy as saved, asks the window to write it and closes the panel. The
// previewed language stays, also when writing fails.
void SaveSettings(UiState& ui);

// The window wrote (or failed to write) the file: the saved or failed notice, in the
// language shown now.
void SettingsSaveEnded(UiState& ui, bool written, double now);

// Closes the panel (edits dropped, language restored) and asks for a repair run; during
// a run the repair waits for its end (TakeQueuedRepair) and a notice says so.
void RepairFromSettings(UiState& ui, bool updaterRunning, double now);
// The repair that waited, asked for once no run is in progress; true when it was.
bool TakeQueuedRepair(UiState& ui, bool updaterRunning);

// The download limits the panel offers, bytes per second: off, 1, 2, 5, 10 and 25 MB/s.
inline constexpr std::uint64_t kDownloadLimits[] = {0, 1u << 20, 2u << 20, 5u << 20, 10u << 20, 25u << 20};
// "Off", "2 MB/s" (in the language's units).
std::u16string DownloadLimitText(std::uint64_t bytesPerSecond);
// The offered limit at or below bytesPerSecond (its index in kDownloadLimits).
std::int32_t DownloadLimitChoice(std::uint64_t bytesPerSecond);
// One offered limit down (-1) or up (+1); false at either end.
bool StepDownloadLimit(LauncherSettings& settings, int direction);

// A language tile was clicked: the working copy takes it and the launcher shows it from
// the next frame on.
void ChooseLanguage(UiState& ui, int language);

// Whether a display mode exists in direction -1 (left) or +1 (right) of the shown one.
bool CanStepDisplayMode(const SettingsPanelState& panel, int direction);
// Moves the shown mode one step; false when there is none in that direction.
bool StepDisplayMode(SettingsPanelState& panel, int direction);

// The size the stepper shows: the selected mode in windowed mode (the desktop when the
// list is empty), else the desktop.
DisplayMode ShownDisplaySize(const SettingsPanelState& panel);

// In windowed mode the shown size is the working copy's window size.
void SyncWindowedSize(SettingsPanelState& panel);

// "—" when muted, else the volume in whole percent.
std::u16string VolumeText(float volume, bool muted);

// A language tile's words: the native name, and under it the country where the name
// alone does not tell two tiles apart ("Português" / "Brasil"), from the part of the
// native name in parentheses; empty region otherwise.
struct LanguageTileText {
  std::u16string name;
  std::u16string region;
};
LanguageTileText LanguageTileName(int language);

// "1280 × 720".
std::u16string DisplaySizeText(DisplayMode size);

// Sets the notice box's text and colours; it shows for seconds of the steady clock from now.
void ShowNotice(UiState& ui, std::u16string text, bool isError, double seconds, double now);

// The notice's opacity at now: 1 until its last 0.4 s, then down to 0; 0 when there is none.
float NoticeOpacity(const NoticeState& notice, double now);

// The keys the screens answer, taken from the frame's input before anything is drawn:
// Tab moves the focus; Escape cancels the open panel; Enter starts the game whenever
// PLAY shows, the panel is closed and no control has the focus. Other keys stay for the
// controls.
void TakeScreenKeys(ScreenContext& ctx);

}  // namespace vyr::patcher
