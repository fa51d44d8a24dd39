#include "screens/settings_edit.h"

#include <cmath>
#include <utility>

#include "i18n/format.h"
#include "platform/install_layout.h"
#include "screens/screens.h"

namespace vyr::patcher {
namespace {

constexpr double kNoticeSeconds = 4.5;

void Apply(const ScreenContext& ctx, int language) {
  if (ctx.actions.applyLanguage) ctx.actions.applyLanguage(language);
}

// The selected index made safe against a list that changed under it.
std::size_t SelectedIndex(const ScreenContext& ctx) {
  if (ctx.displayModes.empty() || ctx.selectedMode < 0) return 0;
  const auto index = static_cast<std::size_t>(ctx.selectedMode);
  return index < ctx.displayModes.size() ? index : ctx.displayModes.size() - 1;
}

}  // namespace

void OpenSettings(ScreenContext& ctx) {
  ctx.settings = LoadGameSettings(ctx.launcherDir);
  if (ctx.settings.language < 0) ctx.settings.language = CurrentLanguage();
  ctx.editedSettings = ctx.settings;
  ctx.displayModes = ListDisplayModes();
  ctx.selectedMode = static_cast<std::int32_t>(
      NearestDisplayMode(ctx.displayModes, ctx.editedSettings.window_width, ctx.editedSettings.window_height));
  ctx.savedLanguage = CurrentLanguage();
  ctx.settingsOpen = true;
}

void CancelSettings(ScreenContext& ctx) {
  Apply(ctx, ctx.savedLanguage);
  ctx.settingsOpen = false;
}

void SaveSettings(ScreenContext& ctx) {
  ctx.settings = ctx.editedSettings;
  if (SaveGameSettings(ctx.launcherDir, ctx.settings)) {
    ShowNotice(ctx, GetText(Text::SettingsSaved), false, kNoticeSeconds);
  } else {
    ShowNotice(ctx, FormatText(Text::ErrorCannotWrite, kGameSettingsFileName), true, kNoticeSeconds);
  }
  ctx.settingsOpen = false;
}

bool RepairFromSettings(ScreenContext& ctx) {
  if (ctx.updaterRunning) return false;
  Apply(ctx, ctx.savedLanguage);
  ctx.settingsOpen = false;
  if (ctx.actions.repair) ctx.actions.repair();
  return true;
}

void ChooseLanguage(ScreenContext& ctx, int language) {
  ctx.editedSettings.language = language;
  Apply(ctx, language);
}

bool CanStepDisplayMode(const ScreenContext& ctx, int direction) {
  if (ctx.displayModes.empty()) return false;
  const std::size_t index = SelectedIndex(ctx);
  if (direction < 0) return index > 0;
  return index + 1 < ctx.displayModes.size();
}

bool StepDisplayMode(ScreenContext& ctx, int direction) {
  if (!CanStepDisplayMode(ctx, direction)) return false;
  ctx.selectedMode = static_cast<std::int32_t>(SelectedIndex(ctx)) + (direction < 0 ? -1 : 1);
  return true;
}

DisplayMode ShownDisplaySize(const ScreenContext& ctx) {
  if (ctx.editedSettings.window_mode == 0 && !ctx.displayModes.empty()) return ctx.displayModes[SelectedIndex(ctx)];
  return DesktopSize();
}

void SyncWindowedSize(ScreenContext& ctx) {
  if (ctx.editedSettings.window_mode != 0) return;
  const DisplayMode shown = ShownDisplaySize(ctx);
  ctx.editedSettings.window_width = shown.width;
  ctx.editedSettings.window_height = shown.height;
}

std::u16string VolumeText(float volume, bool muted) {
  if (muted) return u"\u2014";
  return FormatText(Text::PercentValue, FormatCount(static_cast<std::int32_t>(std::lround(volume * 100.0f))));
}

std::u16string LanguageTileName(int language) {
  std::u16string name = GetLanguage(language).native_name;
  const std::size_t cut = name.find(u" (");
  if (cut != std::u16string::npos) name.resize(cut);
  return name;
}

std::u16string DisplaySizeText(DisplayMode size) {
  std::u16string text = FormatCount(size.width);
  text += u" \u00D7 ";
  text += FormatCount(size.height);
  return text;
}

void ShowNotice(ScreenContext& ctx, std::u16string text, bool isError, double seconds) {
  ctx.notice = std::move(text);
  ctx.noticeIsError = isError;
  ctx.noticeUntil = ctx.clock + seconds;
}

bool HandleKey(ScreenContext& ctx, ScreenKey key) {
  if (key == ScreenKey::Escape && ctx.settingsOpen) {
    CancelSettings(ctx);
    return true;
  }
  if (key == ScreenKey::Enter && !ctx.settingsOpen && ctx.snapshot.phase == Phase::Ready && !ctx.gameStarting) {
    if (ctx.actions.startGame) ctx.actions.startGame(ctx.snapshot);
    return true;
  }
  return false;
}

}  // namespace vyr::patcher
