// Icon buttons, text buttons and the window buttons of the header.
#include <cmath>

#include "screens/click_rule.h"
#include "screens/controls.h"
#include "screens/focus.h"
#include "screens/palette.h"
#include "screens/screens.h"
#include "screens/settings_edit.h"

namespace vyr::patcher {

// Hover, click and focus are settled before anything is painted, so a hover change shows in the
// same frame. While the layer's input is disabled all three come back false, and the button still
// draws in its resting colours.
bool DrawIconButton(ScreenContext& ctx, const RectF& rect, Icon icon, bool danger) {
  Renderer& r = *ctx.renderer;
  const bool hovered = IsHovered(ctx.input, rect);
  bool clicked = ClickedIn(ctx.input, rect);
  // FocusStop stands left of the || so that it runs even after a mouse click; skipping it would
  // leave this button uncounted and shift the Tab number of every later control in the frame.
  clicked = FocusStop(ctx.input, ctx.ui.focus, rect).pressed || clicked;
  if (hovered) r.FillRect(rect, danger ? ColorF{0.7f, 0.16f, 0.12f, 0.85f} : Alpha(kWhite, 0.07f));
  const ColorF colour = hovered ? (danger ? kParchment : kPaleGold) : kStone;
  // The glyphs are placed from the centre, so the rectangle sets only the hit area and the hover
  // fill. For 972..1012 by 6..40 the centre is (992, 23) and the cross spans 987..997 by 18..28.
  const float cx = (rect.left + rect.right) / 2;
  const float cy = (rect.top + rect.bottom) / 2;
  switch (icon) {
    case Icon::Cross:
      r.DrawLine(cx - 5, cy - 5, cx + 5, cy + 5, colour, 1.4f);
      r.DrawLine(cx + 5, cy - 5, cx - 5, cy + 5, colour, 1.4f);
      break;
    case Icon::Bar:
      r.DrawLine(cx - 6, cy + 1, cx + 6, cy + 1, colour, 1.4f);
      break;
    case Icon::Gear: {
      // The gear turns slowly under the pointer and snaps back when it leaves; a
      // mirrored layout moves it but does not turn it the other way.
      const Renderer::KeepOrientation keep(r, rect);
      // The angle is read from the clock, not accumulated, so no state is kept per button; at
      // clock 2 it is 1.6 radians.
      const float turn = hovered ? 0.8f * static_cast<float>(ctx.clock) : 0.0f;
      if (hovered) ctx.ui.requests.fullRate = true;
      for (int k = 0; k < 8; ++k) {
        // Eight teeth stand an eighth of a turn (0.785398 radians) apart.
        const float a = static_cast<float>(k) * 0.785398f + turn;
        r.DrawLine(cx + 5 * std::cos(a), cy + 5 * std::sin(a), cx + 8.6f * std::cos(a), cy + 8.6f * std::sin(a),
                   colour, 2.6f);
      }
      // A circle of radius 5.6 on its centre line: the outline lies inside its rect.
      const float outer = 5.6f + 2.2f / 2;
      r.DrawRoundedRectOutline(RectF{cx - outer, cy - outer, cx + outer, cy + outer}, 5.6f, colour, 2.2f);
      break;
    }
  }
  return clicked;
}

bool DrawTextButton(ScreenContext& ctx, std::u16string_view label, const RectF& rect, bool primary) {
  Renderer& r = *ctx.renderer;
  const bool hovered = IsHovered(ctx.input, rect);
  bool clicked = ClickedIn(ctx.input, rect);
  // Called unconditionally, as in DrawIconButton, to keep the focus numbering steady.
  clicked = FocusStop(ctx.input, ctx.ui.focus, rect).pressed || clicked;
  if (primary) {
    if (hovered) {
      r.FillVerticalGradient(rect, ColorFromRgb(0x6C4C1C, 1), ColorFromRgb(0x2E2010, 1));
    } else {
      r.FillVerticalGradient(rect, ColorFromRgb(0x4E3816, 1), ColorFromRgb(0x231A0D, 1));
    }
    r.DrawRectOutline(rect, kGold, 1);
  } else {
    r.FillRect(rect, hovered ? Alpha(kWhite, 0.07f) : Alpha(kBlack, 0.35f));
    r.DrawRectOutline(rect, hovered ? kGold : kBronze, 1);
  }
  // The label box is 6 DIPs narrower on each side, and a long translation shrinks to fit it.
  const TextStyle style{.face = Face::Interface, .size = 12.5f, .bold = true, .align = TextAlign::Centre, .centerVertically = true,
                        .wrap = false, .shrinkToFit = true, .letterSpacing = 0.6f};
  r.DrawText(label, RectF{rect.left + 6, rect.top, rect.right - 6, rect.bottom}, style,
             primary || hovered ? kPaleGold : kParchment);
  return clicked;
}

// Drawing order is also Tab order: close, minimize, settings. The rectangles share edges, but the
// right edge is exclusive, so x = 972 belongs to the cross alone.
void DrawWindowButtons(ScreenContext& ctx) {
  if (DrawIconButton(ctx, RectF{972, 6, 1012, 40}, Icon::Cross, true)) ctx.ui.requests.close = true;
  if (DrawIconButton(ctx, RectF{932, 6, 972, 40}, Icon::Bar, false)) ctx.ui.requests.minimize = true;
  if (DrawIconButton(ctx, RectF{892, 6, 932, 40}, Icon::Gear, false)) RequestOpenSettings(ctx.ui);
  ctx.renderer->DrawLine(884, 14, 884, 32, kBronze, 1);
}

}  // namespace vyr::patcher
