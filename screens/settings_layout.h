// Where the settings panel's controls sit, in DIPs of the 1024 x 600 window. One
// place for the rectangles that the drawing and the click tests both use.
#pragma once

#include "render/draw_types.h"

namespace vyr::patcher::settings_layout {

inline constexpr RectF kPanel{162, 62, 862, 538};
inline constexpr RectF kCloseCross{816, 72, 852, 104};
inline constexpr RectF kWindowModeSegments{282, 158, 500, 186};
inline constexpr RectF kSizeBox{282, 198, 500, 226};
inline constexpr RectF kSizeLeftArrow{282, 198, 312, 226};
inline constexpr RectF kSizeRightArrow{470, 198, 500, 226};
inline constexpr RectF kSizeText{312, 198, 470, 226};
inline constexpr RectF kQualitySegments{282, 238, 500, 266};
inline constexpr RectF kShadowsSwitch{282, 282, 326, 302};
inline constexpr RectF kVSyncSwitch{282, 322, 326, 342};
inline constexpr float kUpdatesHeadingY = 238;
inline constexpr float kDownloadLimitRowY = 262;
inline constexpr RectF kLimitBox{644, 262, 834, 290};
inline constexpr RectF kLimitLeftArrow{644, 262, 674, 290};
inline constexpr RectF kLimitRightArrow{804, 262, 834, 290};
inline constexpr RectF kLimitText{674, 262, 804, 290};
inline constexpr RectF kRepairButton{534, 302, 834, 334};
inline constexpr RectF kCancelButton{562, 486, 692, 520};
inline constexpr RectF kSaveButton{704, 486, 834, 520};
inline constexpr float kMusicRowY = 158;
inline constexpr float kEffectsRowY = 198;

// Segment i of count equal parts of rect, over its full height.
constexpr RectF Segment(const RectF& rect, int i, int count) {
  const float w = (rect.right - rect.left) / static_cast<float>(count);
  return RectF{rect.left + static_cast<float>(i) * w, rect.top, rect.left + static_cast<float>(i + 1) * w, rect.bottom};
}

// A switch reacts over its On/Off label too.
constexpr RectF SwitchHitArea(const RectF& rect) { return RectF{rect.left, rect.top, rect.right + 90, rect.bottom}; }

// The slider's track of the volume row at y; its hit area is 8 larger on every side.
constexpr RectF SliderTrack(float rowY) { return RectF{644, rowY + 9, 786, rowY + 19}; }

// Language tile i of nine, from x = 190 with gaps of 8.
inline constexpr float kTileWidth = (700.0f - 56.0f - 64.0f) / 9.0f;
constexpr RectF LanguageTile(int i) {
  const float left = 190 + static_cast<float>(i) * (kTileWidth + 8);
  return RectF{left, 392, left + kTileWidth, 454};
}

}  // namespace vyr::patcher::settings_layout
