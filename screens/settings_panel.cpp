// The settings panel over the main screen and its controls: segments, switches,
// sliders, the size stepper and the language tiles.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "i18n/format.h"
#include "i18n/language.h"
#include "screens/click_rule.h"
#include "screens/controls.h"
#include "screens/focus.h"
#include "screens/palette.h"
#include "screens/screens.h"
#include "screens/settings_edit.h"
#include "screens/settings_layout.h"

namespace vyr::patcher {
namespace {

// With wrap off and shrinkToFit on, a long translation is made smaller to fit its one line in the
// label column instead of growing a second one.
constexpr TextStyle kLabelStyle{.face = Face::Interface, .size = 12.5f, .bold = false, .align = TextAlign::Leading,
                                .centerVertically = true, .wrap = false, .shrinkToFit = true, .letterSpacing = 0};

void DrawRowLabel(ScreenContext& ctx, Text label, float left, float y, float right, float height = 28) {
  ctx.renderer->DrawText(GetText(label), RectF{left, y, right, y + height}, kLabelStyle, kStone);
}

// s is the sign of the direction and flips only the horizontal offsets. With +1 the two strokes
// meet at cx + 3 and the arrow points right; with -1 they meet at cx - 3 and it points left.
void DrawChevron(Renderer& r, const RectF& arrow, float s, ColorF colour) {
  const float cx = (arrow.left + arrow.right) / 2;
  const float cy = (arrow.top + arrow.bottom) / 2;
  r.DrawLine(cx - 3 * s, cy - 5, cx + 3 * s, cy, colour, 1.6f);
  r.DrawLine(cx + 3 * s, cy, cx - 3 * s, cy + 5, colour, 1.6f);
}

// A stepper's arrow at rect pointing in direction: lit while it can step, hot under the
// pointer; true when it was clicked or pressed from the keyboard.
bool DrawStepArrow(ScreenContext& ctx, const RectF& rect, int direction, bool enabled) {
  Renderer& r = *ctx.renderer;
  const bool hovered = IsHovered(ctx.input, rect);
  const bool clicked = ClickedIn(ctx.input, rect);
  // FocusStop stands before the || so that it also runs in a frame with a click. Written the other
  // way round, a click would skip the call, and the stop would be missing from that frame's count.
  const bool pressed = FocusStop(ctx.input, ctx.ui.focus, rect).pressed || clicked;
  if (enabled && hovered) r.FillRect(rect, Alpha(kWhite, 0.06f));
  DrawChevron(r, rect, static_cast<float>(direction), !enabled ? kAsh : hovered ? kPaleGold : kGold);
  // The result does not look at enabled, which changes only the drawing. A press on a grey arrow
  // still reaches the caller, and with it the caller's step function.
  return pressed;
}

void DrawSizeStepper(ScreenContext& ctx) {
  Renderer& r = *ctx.renderer;
  SettingsPanelState& panel = ctx.ui.panel;
  const RectF box = settings_layout::kSizeBox;
  r.FillRect(box, Alpha(kBlack, 0.35f));
  r.DrawRectOutline(box, kBronze, 1);
  // Outside windowed mode the arrows are neither drawn nor registered as focus stops, so Tab
  // passes over the box and its size is plain grey text.
  const bool windowed = panel.edited.window_mode == 0;
  if (windowed) {
    const struct {
      RectF rect;
      int direction;
    } arrows[] = {{settings_layout::kSizeLeftArrow, -1}, {settings_layout::kSizeRightArrow, +1}};
    for (const auto& arrow : arrows) {
      // Whether an arrow is lit is asked inside the loop, so the right arrow is judged by the mode
      // that a step to the left has just chosen.
      if (DrawStepArrow(ctx, arrow.rect, arrow.direction, CanStepDisplayMode(panel, arrow.direction))) {
        StepDisplayMode(panel, arrow.direction);
      }
    }
    // Runs in every windowed frame, not just after a step. The mode segments are drawn before this
    // stepper, so a switch to windowed made in this same frame is covered too.
    SyncWindowedSize(panel);
  }
  const TextStyle style{.face = Face::Interface, .size = 13, .bold = windowed, .align = TextAlign::Centre, .centerVertically = true,
                        .wrap = false, .shrinkToFit = true, .letterSpacing = 0};
  r.DrawText(DisplaySizeText(ShownDisplaySize(panel)), settings_layout::kSizeText, style,
             windowed ? kPaleGold : kAsh);
}

// Off and the offered limits, stepped with the arrows; the launcher's own setting.
void DrawDownloadLimitStepper(ScreenContext& ctx) {
  Renderer& r = *ctx.renderer;
  // A reference into the working copy: the arrows change editedLauncher, while savedLauncher stays
  // as it was.
  LauncherSettings& limit = ctx.ui.panel.editedLauncher;
  const RectF box = settings_layout::kLimitBox;
  r.FillRect(box, Alpha(kBlack, 0.35f));
  r.DrawRectOutline(box, kBronze, 1);
  const struct {
    RectF rect;
    int direction;
  } arrows[] = {{settings_layout::kLimitLeftArrow, -1}, {settings_layout::kLimitRightArrow, +1}};
  for (const auto& arrow : arrows) {
    // StepDownloadLimit changes the settings it is given, and its result tells whether the arrow
    // is lit. The question is therefore put to a copy, taken afresh for each arrow, and only a
    // press steps the real limit.
    LauncherSettings probe = limit;
    if (DrawStepArrow(ctx, arrow.rect, arrow.direction, StepDownloadLimit(probe, arrow.direction))) {
      StepDownloadLimit(limit, arrow.direction);
    }
  }
  // A limit of 0 means off, and the text is then drawn in the plain weight and the quieter colour.
  const TextStyle style{.face = Face::Interface, .size = 13, .bold = limit.downloadLimit != 0,
                        .align = TextAlign::Centre, .centerVertically = true, .wrap = false, .shrinkToFit = true,
                        .letterSpacing = 0};
  r.DrawText(DownloadLimitText(limit.downloadLimit), settings_layout::kLimitText, style,
             limit.downloadLimit != 0 ? kPaleGold : kStone);
}

void DrawVolumeRow(ScreenContext& ctx, int id, float y, Text label, float& volume, bool& muted) {
  Renderer& r = *ctx.renderer;
  namespace L = settings_layout;
  DrawRowLabel(ctx, label, L::kRightColumn, y, L::kRightColumn + L::kLabelWidth);
  // Moving the slider is what unmutes a sound; nothing in this row mutes it. A key press that
  // changes nothing, such as Left at 0 in an unmirrored layout, does not count as a move and
  // leaves the mute on.
  if (DrawSlider(ctx, id, L::SliderTrack(y), volume)) muted = false;
  r.DrawText(VolumeText(volume, muted), RectF{L::kVolumeValueLeft, y, L::kInnerRight, y + 28},
             TextStyle{.face = Face::Interface, .size = 12.5f, .bold = true, .align = TextAlign::Trailing, .centerVertically = true,
                       .wrap = false, .shrinkToFit = true, .letterSpacing = 0},
             muted ? kAsh : kPaleGold);
}

void DrawLanguageTiles(ScreenContext& ctx) {
  Renderer& r = *ctx.renderer;
  for (int i = 0; i < kLanguageCount; ++i) {
    // Only the tile's rectangle comes from the layout. The heights of the glow, the flag and the
    // words are plain numbers below, so moving the row up or down means changing them as well.
    const RectF tile = settings_layout::LanguageTile(i);
    const float c = (tile.left + tile.right) / 2;
    // The loop index is also the stored language value, so tiles, GetLanguage and the setting must
    // keep the same order.
    const bool selected = i == ctx.ui.panel.edited.language;
    const bool hovered = IsHovered(ctx.input, tile);
    const bool clicked = ClickedIn(ctx.input, tile);
    // selected was read before this call, so the tile that was just clicked keeps its old look for
    // the rest of this frame. FocusStop comes first here too, so that a click does not skip it.
    if (FocusStop(ctx.input, ctx.ui.focus, tile).pressed || clicked) ChooseLanguage(ctx.ui, i);
    if (selected) {
      r.FillGlow(c, 414, 46, ColorF{0.95f, 0.7f, 0.3f, 0.2f});
      r.FillVerticalGradient(tile, ColorFromRgb(0x3A2C18, 0.9f), ColorFromRgb(0x1A140C, 0.9f));
      r.DrawRectOutline(tile, kGold, 1);
    } else {
      if (hovered) r.FillRect(tile, Alpha(kWhite, 0.05f));
      r.DrawRectOutline(tile, hovered ? kBronze : kUmber, 1);
    }
    const float d = hovered && !selected ? -1.5f : 0.0f;  // the flag lifts under the pointer
    r.DrawFlag(GetLanguage(i).code, RectF{c - 22, 400 + d, c + 22, 429 + d});
    const TextStyle style{.face = Face::Interface, .size = 10.5f, .bold = selected, .align = TextAlign::Centre,
                          .centerVertically = true, .wrap = false, .shrinkToFit = true, .letterSpacing = 0};
    const ColorF colour = selected ? kPaleGold : hovered ? kParchment : kStone;
    const LanguageTileText words = LanguageTileName(i);
    r.DrawText(words.name, RectF{tile.left + 2, 432, tile.right - 2, 448}, style, colour);
    // The region line starts from the name's style but stays smaller and never turns bold, so the
    // name stands out even on the selected tile.
    TextStyle regionStyle = style;
    regionStyle.size = 9.5f;
    regionStyle.bold = false;
    r.DrawText(words.region, RectF{tile.left + 2, 447, tile.right - 2, 461}, regionStyle, colour);
  }
}

}  // namespace

// value is the index of the chosen label, so the order of labels fixes what gets stored: for the
// window mode, index 0 has to stay windowed. A value outside the list highlights no segment until
// one is chosen. The result is true only when the value really changed.
bool DrawSegments(ScreenContext& ctx, const RectF& rect, std::initializer_list<Text> labels, std::int32_t& value) {
  Renderer& r = *ctx.renderer;
  r.FillRect(rect, Alpha(kBlack, 0.35f));
  const int count = static_cast<int>(labels.size());
  const std::int32_t shown = value;  // the look of this frame follows the value it began with
  bool changed = false;
  int i = 0;
  for (Text label : labels) {
    const RectF segment = settings_layout::Segment(rect, i, count);
    const bool hovered = IsHovered(ctx.input, segment);
    const bool clicked = ClickedIn(ctx.input, segment);
    // This compares with the live value, not with shown, so pressing the segment that is already
    // chosen reports no change.
    if ((FocusStop(ctx.input, ctx.ui.focus, segment).pressed || clicked) && i != value) {
      value = i;
      changed = true;
    }
    const bool selected = i == shown;
    if (selected) {
      r.FillVerticalGradient(segment, ColorFromRgb(0x3A2C18, 1), ColorFromRgb(0x201810, 1));
      r.DrawRectOutline(segment, kGold, 1);
    } else if (hovered) {
      r.FillRect(segment, Alpha(kWhite, 0.05f));
    }
    // Dividers are left out on both sides of the selected segment, where its gold outline already
    // marks the edge. With four segments and index 1 shown, 1 and 2 get none and only 3 draws a
    // line. Segment 0 never needs one, as the outer frame is there.
    if (i > 0 && !selected && shown != i - 1) {
      r.DrawLine(segment.left, segment.top + 6, segment.left, segment.bottom - 6, kUmber, 1);
    }
    // A label too long for one line may take two where the segment is tall enough.
    const TextStyle style{.face = Face::Interface, .size = 12, .bold = selected, .align = TextAlign::Centre, .centerVertically = true,
                          .wrap = true, .shrinkToFit = true, .letterSpacing = 0};
    r.DrawText(GetText(label), RectF{segment.left + 3, segment.top, segment.right - 3, segment.bottom}, style,
               selected ? kPaleGold : hovered ? kParchment : kStone);
    ++i;
  }
  // Drawn after the segments so that their fills and outlines do not cover the frame.
  r.DrawRectOutline(rect, kBronze, 1);
  return changed;
}

bool DrawSwitch(ScreenContext& ctx, const RectF& rect, bool& value) {
  Renderer& r = *ctx.renderer;
  // The pointer works on this separate hit area, while the focus stop uses the switch's own
  // rectangle.
  const RectF hit = settings_layout::SwitchHitArea(rect);
  const bool hovered = IsHovered(ctx.input, hit);
  bool flipped = ClickedIn(ctx.input, hit);
  // The click and the key press are merged into one flag, so both in the same frame flip the
  // switch once and not back again. FocusStop is on the left so that it always runs.
  flipped = FocusStop(ctx.input, ctx.ui.focus, rect).pressed || flipped;
  // Flipped before anything is drawn, so the switch shows its new state at once, unlike the
  // segments, which follow a frame later.
  if (flipped) value = !value;
  const bool on = value;
  const float radius = (rect.bottom - rect.top) / 2;
  r.FillRoundedRect(rect, radius, on ? ColorFromRgb(0x5A4420, 1) : Alpha(kBlack, 0.45f));
  r.DrawRoundedRectOutline(rect, radius, on ? kGold : hovered ? kStone : kBronze, 1);
  const float ky = rect.top + radius;
  // The knob's centre sits one radius in from either end. For a switch 40 wide and 20 high, the
  // radius is 10 and the centre is 10 from the left edge when off and 30 when on.
  float kx = rect.left + radius;
  if (on) {
    kx = rect.right - radius;
    r.FillGlow(kx, ky, 2.2f * radius, Alpha(kPaleGold, 0.35f));
  }
  r.FillCircle(kx, ky, radius - 3.5f, on ? kPaleGold : kStone);
  r.DrawText(GetText(on ? Text::ValueOn : Text::ValueOff),
             RectF{rect.right + 10, rect.top - 2, rect.right + 90, rect.bottom + 2},
             TextStyle{.face = Face::Interface, .size = 12, .bold = false, .align = TextAlign::Leading, .centerVertically = true,
                       .wrap = false, .shrinkToFit = true, .letterSpacing = 0},
             on ? kPaleGold : kStone);
  return flipped;
}

// value runs from 0 to 1 along the track. Dragging and the arrow keys are both handled before the
// drawing, so the knob is drawn at the new value. id must be unique among the sliders on the
// screen, as captureId is compared with it to tell whose drag is running.
bool DrawSlider(ScreenContext& ctx, int id, const RectF& rect, float& value) {
  Renderer& r = *ctx.renderer;
  // The larger area makes the thin track easier to catch, but the drag is still measured between
  // the track's own ends, so the extra margin does not stretch the scale.
  const RectF hit = Inflate(rect, 8);
  TakeDragPress(ctx.input, id, hit);
  bool changed = DragSliderValue(ctx.input, id, rect.left, rect.right, value);
  if (ctx.input.captureId == id) ctx.ui.requests.fullRate = true;  // the knob follows the pointer
  // Focused, the arrows move it in steps of five hundredths, the way the knob goes on the
  // screen: in a mirrored layout Left moves it up.
  if (FocusStop(ctx.input, ctx.ui.focus, hit).focused) {
    // This is the signed step of the Right key; the Left key gets its opposite in the loop below.
    const float right = ctx.input.mirror.Mirrored() ? -0.05f : 0.05f;
    for (const auto& [key, step] : {std::pair{Key::Left, -right}, std::pair{Key::Right, right}}) {
      if (!TakeKey(ctx.input, key)) continue;
      // Rounding to whole hundredths keeps float errors from piling up over many presses: 0.333
      // moves to 0.38, not 0.383. The clamp then holds the ends, so 0.98 goes to 1.
      const float moved = std::clamp(std::round((value + step) * 100.0f) / 100.0f, 0.0f, 1.0f);
      // changed may already be true from the drag and must not be lost. A key press at the end of
      // the track leaves the value as it was and reports nothing.
      changed = changed || moved != value;
      value = moved;
    }
  }
  const float cy = (rect.top + rect.bottom) / 2;
  const RectF track{rect.left, cy - 2.5f, rect.right, cy + 2.5f};
  r.FillRoundedRect(track, 2.5f, Alpha(kBlack, 0.55f));
  r.DrawRoundedRectOutline(track, 2.5f, kBronze, 1);
  const float kx = rect.left + (rect.right - rect.left) * value;
  // The fill starts one unit inside the track. Near 0 the knob has not passed that point, and the
  // rectangle would have no width or a negative one.
  if (kx > rect.left + 1) {
    r.FillHorizontalGradient(RectF{rect.left + 1, cy - 1.5f, kx, cy + 1.5f}, ColorFromRgb(0x8A6A2A, 1), kPaleGold);
  }
  const bool active = ctx.input.captureId == id || IsHovered(ctx.input, hit);
  if (active) r.FillGlow(kx, cy, 16, Alpha(kPaleGold, 0.45f));
  r.FillDiamond(kx, cy, active ? 7.5f : 6.5f, kPaleGold);
  r.FillDiamond(kx, cy, active ? 4.0f : 3.4f, ColorFromRgb(0x5A4420, 1));
  return changed;
}

// Each control here draws itself and takes its input in the same call, writing to the working
// copies. The order of the calls is therefore also the Tab order: the close cross first, Cancel
// and Save last.
void DrawSettingsPanel(ScreenContext& ctx) {
  Renderer& r = *ctx.renderer;
  GameSettings& edit = ctx.ui.panel.edited;
  const RectF panel = settings_layout::kPanel;
  {
    // The veil over the main screen, a layer of its own that the CPU draws.
    LayerScope veil(r, "veil", RectF{0, 0, 1024, 600});
    // The inner block ends the veil's layer before the panel's layer begins; the panel's layer
    // then lasts until the function returns.
    r.FillRect(RectF{0, 0, 1024, 600}, Alpha(kBlack, 0.62f));
  }
  // The panel with the glow that reaches above it.
  LayerScope layer(r, "panel", RectF{panel.left - 4, 0, panel.right + 4, panel.bottom + 4});

  DrawPanel(ctx, panel, 0.97f);
  r.FillGlow(512, 62, 260, ColorF{0.95f, 0.7f, 0.3f, 0.07f});
  namespace L = settings_layout;
  r.DrawGoldText(ToDisplayUpper(GetText(Text::SettingsTitle)), RectF{L::kInnerLeft, 76, L::kInnerLeft + 500, 106},
                 TextStyle{.face = Face::Display, .size = 19, .bold = true, .align = TextAlign::Leading, .centerVertically = true,
                           .wrap = false, .shrinkToFit = true, .letterSpacing = 3},
                 1.5f);
  // The click is only remembered here and acted on at the very end, so the panel is not closed
  // while its controls are still being drawn.
  const bool closeClicked = DrawIconButton(ctx, settings_layout::kCloseCross, Icon::Cross, true);
  r.FillHorizontalGradient3(RectF{panel.left + 20, 114, panel.right - 20, 115}, Alpha(kBronze, 0), kGold,
                            Alpha(kBronze, 0), 0.5f);

  // Display.
  DrawSectionHeading(ctx, GetText(Text::DisplayHeading), L::kLeftColumn, 130, L::kLeftColumnRight - L::kLeftColumn);
  const RectF modes = L::kWindowModeSegments;
  DrawRowLabel(ctx, Text::WindowModeLabel, L::kRowLabelLeft, modes.top, L::kRowLabelRight, modes.bottom - modes.top);
  // This may change window_mode, and the label and stepper below read it afterwards. They follow
  // the new mode in this frame, while the segment highlight follows in the next.
  DrawSegments(ctx, modes, {Text::ModeWindowed, Text::ModeMaximized, Text::ModeFullscreen}, edit.window_mode);
  // Windowed, the stepper chooses the window's size; maximized or full screen it shows
  // the screen's, which the game then takes.
  DrawRowLabel(ctx, edit.window_mode == 0 ? Text::ResolutionLabel : Text::ScreenSizeLabel, L::kRowLabelLeft, 198,
               L::kRowLabelRight);
  DrawSizeStepper(ctx);
  // The label heights in these rows are plain numbers, while the controls take their rectangles
  // from settings_layout. Moving a row means changing both.
  DrawRowLabel(ctx, Text::QualityLabel, L::kRowLabelLeft, 238, L::kRowLabelRight);
  DrawSegments(ctx, settings_layout::kQualitySegments,
               {Text::QualityLow, Text::QualityMedium, Text::QualityHigh, Text::QualityUltra}, edit.graphics_quality);
  DrawRowLabel(ctx, Text::ShadowsLabel, L::kRowLabelLeft, 278, L::kRowLabelRight);
  DrawSwitch(ctx, settings_layout::kShadowsSwitch, edit.shadows_enabled);
  DrawRowLabel(ctx, Text::VSyncLabel, L::kRowLabelLeft, 318, L::kRowLabelRight);
  DrawSwitch(ctx, settings_layout::kVSyncSwitch, edit.vsync);

  // Sound.
  DrawSectionHeading(ctx, GetText(Text::SoundHeading), L::kRightColumn, 130, L::kInnerRight - L::kRightColumn);
  DrawVolumeRow(ctx, 0, 158, Text::MusicLabel, edit.bgm_vol, edit.bgm_muted);
  DrawVolumeRow(ctx, 1, 198, Text::EffectsLabel, edit.sfx_vol, edit.sfx_muted);

  // Updates: the launcher's own download limit and the repair of the game's files.
  DrawSectionHeading(ctx, GetText(Text::UpdatesHeading), L::kRightColumn, L::kUpdatesHeadingY,
                     L::kInnerRight - L::kRightColumn);
  DrawRowLabel(ctx, Text::DownloadLimitLabel, L::kRightColumn, L::kDownloadLimitRowY, L::kRightColumn + L::kLabelWidth);
  DrawDownloadLimitStepper(ctx);

  // Handled on the spot, unlike the other buttons. The early return also means that a click on the
  // cross in the same frame is not looked at.
  if (DrawTextButton(ctx, GetText(Text::ButtonRepair), settings_layout::kRepairButton, false)) {
    // Repair drops every unsaved edit; the rest of the panel is not drawn this frame.
    RepairFromSettings(ctx.ui, ctx.updaterRunning, ctx.now);
    return;
  }

  DrawSectionHeading(ctx, GetText(Text::LanguageHeading), L::kInnerLeft, 366, L::kInnerRight - L::kInnerLeft);
  DrawLanguageTiles(ctx);

  r.FillHorizontalGradient3(RectF{panel.left + 20, 476, panel.right - 20, 477}, Alpha(kBronze, 0), kBronze,
                            Alpha(kBronze, 0), 0.5f);
  const bool cancelClicked = DrawTextButton(ctx, GetText(Text::ButtonCancel), settings_layout::kCancelButton, false);
  const bool saveClicked = DrawTextButton(ctx, GetText(Text::ButtonSave), settings_layout::kSaveButton, true);

  // Comes after all the controls, so a change made in this very frame is already in the working
  // copies when they are saved. Save wins if both it and a cancel arrive in one frame, and only
  // one of the two runs.
  if (saveClicked) {
    SaveSettings(ctx.ui);
  } else if (cancelClicked || closeClicked) {
    CancelSettings(ctx.ui);
  }
}

}  // namespace vyr::patcher
