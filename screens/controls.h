// The controls and frames the screens share. Each draws itself from the input state
// and reports in the same call whether it was clicked or changed.
#pragma once

#include <initializer_list>
#include <string_view>

#include "i18n/catalogue.h"
#include "screens/screen_context.h"

namespace vyr::patcher {

enum class Icon { Cross, Bar, Gear };

// A square icon button of the header or the panel; danger selects the red hover.
bool DrawIconButton(ScreenContext& ctx, const RectF& rect, Icon icon, bool danger);

// A labelled button; primary is the gold-filled kind (Save).
bool DrawTextButton(ScreenContext& ctx, std::u16string_view label, const RectF& rect, bool primary);

// The framed panel of the news and of the settings, and a heading with a rule after it.
void DrawPanel(ScreenContext& ctx, const RectF& rect, float alpha);
void DrawSectionHeading(ScreenContext& ctx, std::u16string_view text, float x, float y, float width);

// Close, minimize and settings, and the rule left of them.
void DrawWindowButtons(ScreenContext& ctx);

// The website and community links, right to left from the rule.
void DrawLinkButtons(ScreenContext& ctx);

// A row of segments of equal width; true when a click chose another one.
bool DrawSegments(ScreenContext& ctx, const RectF& rect, std::initializer_list<Text> labels, std::int32_t& value);

// An on/off switch with its On/Off label to the right; true when it flipped.
bool DrawSwitch(ScreenContext& ctx, const RectF& rect, bool& value);

// A horizontal slider of 0..1 taking the pointer by the drag rule; true when it moved.
bool DrawSlider(ScreenContext& ctx, int id, const RectF& rect, float& value);

}  // namespace vyr::patcher
