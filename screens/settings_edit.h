// The settings panel's actions on the working copy, apart from drawing: opening,
// Save, Cancel, Repair, the language preview and the size stepper.
#pragma once

#include <string>

#include "screens/screen_context.h"

namespace vyr::patcher {

// Discards the working copy and puts back the language the panel was opened with.
void CancelSettings(ScreenContext& ctx);

// Writes the working copy to the game's settings file and closes the panel with the
// saved or failed notice. The previewed language stays, also when writing failed.
void SaveSettings(ScreenContext& ctx);

// Starts a repair run and closes the panel (edits dropped, language restored), unless a
// run is in progress: then nothing happens and false is returned.
bool RepairFromSettings(ScreenContext& ctx);

// A language tile was clicked: the working copy takes it and the launcher shows it now.
void ChooseLanguage(ScreenContext& ctx, int language);

// Whether a display mode exists in direction -1 (left) or +1 (right) of the shown one.
bool CanStepDisplayMode(const ScreenContext& ctx, int direction);
// Moves the shown mode one step; false when there is none in that direction.
bool StepDisplayMode(ScreenContext& ctx, int direction);

// The size the stepper shows: the selected mode in windowed mode (the desktop when the
// list is empty), else the desktop.
DisplayMode ShownDisplaySize(const ScreenContext& ctx);

// In windowed mode the shown size is the working copy's window size.
void SyncWindowedSize(ScreenContext& ctx);

// "—" when muted, else the volume in whole percent.
std::u16string VolumeText(float volume, bool muted);

// The native name of a language as its tile shows it: cut before " (", so both
// Portuguese tiles read "Português".
std::u16string LanguageTileName(int language);

// "1280 × 720".
std::u16string DisplaySizeText(DisplayMode size);

// Sets the notice box's text, colours and end time.
void ShowNotice(ScreenContext& ctx, std::u16string text, bool isError, double seconds);

}  // namespace vyr::patcher
