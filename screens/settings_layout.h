// Where the settings panel's controls sit, in DIPs of the 1024 x 600 window. One
// place for the rectangles that the drawing and the click tests both use.
#pragma once

#include "render/draw_types.h"

namespace vyr::patcher::settings_layout {

inline constexpr RectF kPanel{132, 62, 892, 538};
// Everything inside keeps 28 DIPs from the panel's sides.
inline constexpr float kInnerLeft = 160;
inline constexpr float kInnerRight = 864;
inline constexpr RectF kCloseCross{846, 72, 882, 104};

// Two columns. Each row has its label from the column's left edge to kLabelWidth, then
// its control 6 DIPs on: room for labels such as "Dimensiunea ecranului" or
// "Звуковые эффекты" at their full size.
inline constexpr float kLabelWidth = 116;
inline constexpr float kLeftColumn = kInnerLeft;
inline constexpr float kLeftColumnRight = 520;
inline constexpr float kRightColumn = 548;
inline constexpr float kControlLeft = kLeftColumn + kLabelWidth + 6;  // 282
inline constexpr float kRowLabelLeft = kLeftColumn;
inline constexpr float kRowLabelRight = kLeftColumn + kLabelWidth;
// The window mode's segments are taller, so that a long mode ("Pantalla completa") can
// take two lines at its full size.
inline constexpr RectF kWindowModeSegments{kControlLeft, 154, kLeftColumnRight, 190};
inline constexpr RectF kSizeBox{kControlLeft, 198, kLeftColumnRight, 226};
inline constexpr RectF kSizeLeftArrow{kControlLeft, 198, kControlLeft + 30, 226};
inline constexpr RectF kSizeRightArrow{kLeftColumnRight - 30, 198, kLeftColumnRight, 226};
inline constexpr RectF kSizeText{kControlLeft + 30, 198, kLeftColumnRight - 30, 226};
inline constexpr RectF kQualitySegments{kControlLeft, 238, kLeftColumnRight, 266};
inline constexpr RectF kShadowsSwitch{kControlLeft, 282, kControlLeft + 44, 302};
inline constexpr RectF kVSyncSwitch{kControlLeft, 322, kControlLeft + 44, 342};
// The updates section under the sound rows: its heading, the download limit's row with
// the limit between two arrows, then the repair button.
inline constexpr float kUpdatesHeadingY = 238;
inline constexpr float kDownloadLimitRowY = 262;
inline constexpr RectF kLimitBox{kRightColumn + kLabelWidth + 6, 262, kInnerRight, 290};
inline constexpr RectF kLimitLeftArrow{kLimitBox.left, 262, kLimitBox.left + 30, 290};
inline constexpr RectF kLimitRightArrow{kInnerRight - 30, 262, kInnerRight, 290};
inline constexpr RectF kLimitText{kLimitBox.left + 30, 262, kInnerRight - 30, 290};
inline constexpr RectF kRepairButton{kRightColumn, 302, kInnerRight, 334};
inline constexpr RectF kCancelButton{kInnerRight - 272, 486, kInnerRight - 142, 520};
inline constexpr RectF kSaveButton{kInnerRight - 130, 486, kInnerRight, 520};
inline constexpr float kMusicRowY = 158;
inline constexpr float kEffectsRowY = 198;
// A volume row: label, slider track, and the value at the column's right end.
inline constexpr float kSliderLeft = kRightColumn + kLabelWidth + 6;
inline constexpr float kSliderRight = kInnerRight - 54;
inline constexpr float kVolumeValueLeft = kInnerRight - 52;

// Segment i of count equal parts of rect, over its full height.
constexpr RectF Segment(const RectF& rect, int i, int count) {
  const float w = (rect.right - rect.left) / static_cast<float>(count);
  return RectF{rect.left + static_cast<float>(i) * w, rect.top, rect.left + static_cast<float>(i + 1) * w, rect.bottom};
}

// A switch reacts over its On/Off label too.
constexpr RectF SwitchHitArea(const RectF& rect) { return RectF{rect.left, rect.top, rect.right + 90, rect.bottom}; }

// The slider's track of the volume row at y; its hit area is 8 larger on every side.
constexpr RectF SliderTrack(float rowY) { return RectF{kSliderLeft, rowY + 9, kSliderRight, rowY + 19}; }

// Language tile i of nine across the panel, with gaps of 8: the flag, the name and, where
// two tiles share a name, the country under it.
inline constexpr float kTileWidth = (kInnerRight - kInnerLeft - 8 * 8) / 9.0f;
constexpr RectF LanguageTile(int i) {
  const float left = kInnerLeft + static_cast<float>(i) * (kTileWidth + 8);
  return RectF{left, 392, left + kTileWidth, 466};
}

}  // namespace vyr::patcher::settings_layout
