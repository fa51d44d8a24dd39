/*
 * Changes the settings panel's state and turns the player's choices into entries in ui.requests,
 * which the window carries out after the frame. Opening takes two steps: RequestOpenSettings
 * raises a request, and OpenPanel later receives what ReadPanelContents loaded. From then on edits
 * go to the edited copies, while the saved copies change only in SaveSettings; cancelling or
 * repairing leaves the edits behind. The language is the exception, since it is previewed at once
 * and has to be asked back on closing. The same UI state holds the single notice and the queued
 * repair.
 */
#include "screens/settings_edit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "i18n/format.h"
#include "platform/install_layout.h"
#include "screens/click_rule.h"
#include "screens/focus.h"
#include "screens/status_view.h"

namespace vyr::patcher {
namespace {

constexpr double kNoticeSeconds = 4.5;
// The fade is part of the notice's time, not added to it: a notice of 4.5 s is fully opaque for
// 4.1 s.
constexpr double kNoticeFadeSeconds = 0.4;

// The selected index made safe against a list that changed under it.
std::size_t SelectedIndex(const SettingsPanelState& panel) {
  // For an empty list the 0 is not a valid index, so callers check for that first. Otherwise the
  // result is in range: a selectedMode of 5 with three modes gives 2.
  if (panel.displayModes.empty() || panel.selectedMode < 0) return 0;
  const auto index = static_cast<std::size_t>(panel.selectedMode);
  return index < panel.displayModes.size() ? index : panel.displayModes.size() - 1;
}

// ChooseLanguage has already switched the language shown, so closing alone would leave the preview
// in place. The edited copies may stay as they are, because OpenPanel overwrites them.
void ClosePanelRestoringLanguage(UiState& ui) {
  ui.requests.language = ui.panel.languageWhenOpened;
  ui.panel.open = false;
}

}  // namespace

void RequestOpenSettings(UiState& ui) {
  // opening stays set until OpenPanel clears it, so further clicks while the contents are being
  // read raise no second request.
  if (ui.panel.open || ui.panel.opening) return;
  ui.panel.opening = true;
  ui.requests.openSettings = true;
}

PanelContents ReadPanelContents(std::u16string_view launcherDir) {
  return PanelContents{LoadGameSettings(launcherDir), LoadLauncherSettings(std::u16string(launcherDir)),
                       ListDisplayModes(), DesktopSize()};
}

void OpenPanel(UiState& ui, PanelContents contents, int currentLanguage) {
  SettingsPanelState& panel = ui.panel;
  panel.saved = std::move(contents.settings);
  // Filled in before the copy to edited, so that both start with the same real language and Save
  // writes that one.
  if (panel.saved.language < 0) panel.saved.language = currentLanguage;
  panel.edited = panel.saved;
  panel.displayModes = std::move(contents.displayModes);
  panel.desktop = contents.desktop;
  // Only the index is chosen here; the edited width and height keep the file's values until
  // SyncWindowedSize replaces them.
  panel.selectedMode = static_cast<std::int32_t>(
      NearestDisplayMode(panel.displayModes, panel.edited.window_width, panel.edited.window_height));
  // The language on screen, which may differ from the one in the file: cancelling returns to what
  // the player saw.
  panel.languageWhenOpened = currentLanguage;
  panel.savedLauncher = contents.launcher;
  panel.editedLauncher = contents.launcher;
  panel.opening = false;
  panel.open = true;
}

void CancelSettings(UiState& ui) { ClosePanelRestoringLanguage(ui); }

void SaveSettings(UiState& ui) {
  // saved takes the edits before any write is tried, and a failed write does not roll it back; the
  // next OpenPanel replaces it with what was read.
  ui.panel.saved = ui.panel.edited;
  ui.panel.savedLauncher = ui.panel.editedLauncher;
  ui.requests.saveSettings = ui.panel.saved;
  ui.requests.saveLauncherSettings = ui.panel.savedLauncher;
  ui.panel.open = false;
}

void SettingsSaveEnded(UiState& ui, bool written, double now) {
  if (written) {
    ShowNotice(ui, GetText(Text::SettingsSaved), false, kNoticeSeconds, now);
  } else {
    ShowNotice(ui, FormatText(Text::ErrorCannotWrite, kGameSettingsFileName), true, kNoticeSeconds, now);
  }
}

void RepairFromSettings(UiState& ui, bool updaterRunning, double now) {
  ClosePanelRestoringLanguage(ui);
  if (updaterRunning) {
    // Not lost: it runs once this run has ended, and the player is told so.
    ui.repairQueued = true;
    // In the language the panel gives back, which the next frame shows.
    ShowNotice(ui, GetTextIn(Text::RepairQueued, ui.panel.languageWhenOpened), false, kNoticeSeconds, now);
    return;
  }
  ui.requests.repair = true;
}

bool TakeQueuedRepair(UiState& ui, bool updaterRunning) {
  if (!ui.repairQueued || updaterRunning) return false;
  // Cleared as the request is raised, so a queued repair is asked for once.
  ui.repairQueued = false;
  ui.requests.repair = true;
  return true;
}

std::u16string DownloadLimitText(std::uint64_t bytesPerSecond) {
  if (bytesPerSecond == 0) return GetText(Text::ValueOff);
  const std::uint64_t mebibytes = bytesPerSecond / (1024 * 1024);
  std::u16string amount;
  // Multiplying back tests for a whole number of MB: 2097152 gives 2 and matches, while 1500000
  // gives 1, which makes 1048576 and does not.
  if (mebibytes * 1024 * 1024 == bytesPerSecond) {
    amount = FormatText(Text::SizeMB, FormatCount(static_cast<std::int32_t>(mebibytes)));
  } else {
    amount = FormatBytes(bytesPerSecond);  // a value written by hand: as it is
  }
  return FormatText(Text::PerSecond, amount);
}

std::int32_t DownloadLimitChoice(std::uint64_t bytesPerSecond) {
  // Relies on kDownloadLimits rising from 0. 3 MB/s passes 1 and 2 but not 5, giving index 2;
  // anything under 1 MB/s gives 0, and anything above 25 gives the last index.
  std::int32_t nearest = 0;
  for (std::int32_t i = 1; i < static_cast<std::int32_t>(std::size(kDownloadLimits)); ++i) {
    if (kDownloadLimits[i] <= bytesPerSecond) nearest = i;
  }
  return nearest;
}

bool StepDownloadLimit(LauncherSettings& settings, int direction) {
  const std::int32_t last = static_cast<std::int32_t>(std::size(kDownloadLimits)) - 1;
  const std::int32_t at = DownloadLimitChoice(settings.downloadLimit);
  // A hand-written value between two choices steps to the one in that direction.
  const bool between = kDownloadLimits[at] != settings.downloadLimit;
  // From 3 MB/s, at is the 2 MB/s entry: down lands on it, up goes to 5. From exactly 2, down goes
  // to 1. Above 25, down gives 25, and up returns false with the value unchanged.
  const std::int32_t next = direction < 0 ? (between ? at : at - 1) : at + 1;
  if (next < 0 || next > last) return false;
  settings.downloadLimit = kDownloadLimits[next];
  return true;
}

void ChooseLanguage(UiState& ui, int language) {
  ui.panel.edited.language = language;
  ui.requests.language = language;
}

bool CanStepDisplayMode(const SettingsPanelState& panel, int direction) {
  if (panel.displayModes.empty()) return false;
  const std::size_t index = SelectedIndex(panel);
  if (direction < 0) return index > 0;
  return index + 1 < panel.displayModes.size();
}

bool StepDisplayMode(SettingsPanelState& panel, int direction) {
  if (!CanStepDisplayMode(panel, direction)) return false;
  // Steps from the corrected index, not the raw one: a stale 5 in a list of three counts as 2, so
  // left gives 1. The edited size follows only through SyncWindowedSize.
  panel.selectedMode = static_cast<std::int32_t>(SelectedIndex(panel)) + (direction < 0 ? -1 : 1);
  return true;
}

DisplayMode ShownDisplaySize(const SettingsPanelState& panel) {
  if (panel.edited.window_mode == 0 && !panel.displayModes.empty()) return panel.displayModes[SelectedIndex(panel)];
  return panel.desktop;
}

void SyncWindowedSize(SettingsPanelState& panel) {
  // Outside windowed mode the shown size is the desktop's, and copying it would overwrite the
  // player's window size. SaveSettings takes edited as it stands, so this has to run before it.
  if (panel.edited.window_mode != 0) return;
  const DisplayMode shown = ShownDisplaySize(panel);
  panel.edited.window_width = shown.width;
  panel.edited.window_height = shown.height;
}

std::u16string VolumeText(float volume, bool muted) {
  if (muted) return u"\u2014";
  // Rounded, not cut off: 0.756 shows as 76, not 75.
  return FormatText(Text::PercentValue, FormatCount(static_cast<std::int32_t>(std::lround(volume * 100.0f))));
}

LanguageTileText LanguageTileName(int language) {
  LanguageTileText tile{GetLanguage(language).native_name, {}};
  const std::size_t cut = tile.name.find(u" (");
  if (cut != std::u16string::npos && tile.name.back() == u')') {
    // The 3 counts the two characters of " (" and the closing bracket: "Português (Brasil)" has 18
    // characters and cut 9, which leaves 6 for "Brasil". The region must be copied before resize
    // drops it.
    tile.region = tile.name.substr(cut + 2, tile.name.size() - cut - 3);
    tile.name.resize(cut);
  }
  return tile;
}

std::u16string DisplaySizeText(DisplayMode size) {
  std::u16string text = FormatCount(size.width);
  text += u" \u00D7 ";
  text += FormatCount(size.height);
  return text;
}

void ShowNotice(UiState& ui, std::u16string text, bool isError, double seconds, double now) {
  ui.notice.text = std::move(text);
  ui.notice.isError = isError;
  // An end time on the caller's clock, so NoticeOpacity must be given the same clock. A new notice
  // replaces the one showing, along with its remaining time.
  ui.notice.until = now + seconds;
}

float NoticeOpacity(const NoticeState& notice, double now) {
  if (notice.text.empty() || now > notice.until) return 0.0f;
  // With until at 10, the opacity is 1 at 9, 0.5 at 9.8 and 0 at 10.
  return static_cast<float>(std::min((notice.until - now) / kNoticeFadeSeconds, 1.0));
}

void TakeScreenKeys(ScreenContext& ctx) {
  UiState& ui = ctx.ui;
  // Runs first, so that a Tab in this frame has already moved the focus when Enter is judged
  // below.
  MoveFocus(ctx.input, ui.focus, ui.panel.open);
  if (ui.panel.open) {
    // The return that follows applies even when Escape has just closed the panel, so an Enter in
    // the same frame cannot start the game.
    if (TakeKey(ctx.input, Key::Escape)) CancelSettings(ui);
    return;
  }
  // With a control focused, Enter is that control's; without, it plays whenever PLAY shows.
  if (ui.focus.index < 0 && ActionStateFor(ctx.snapshot, ui.gameStarting) == ActionState::Ready &&
      TakeKey(ctx.input, Key::Enter)) {
    // TakeKey comes last in the condition, so Enter is taken from the input only when it really
    // starts the game.
    ui.requests.startGame = true;
  }
}

}  // namespace vyr::patcher
