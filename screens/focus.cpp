/*
 * Numbers the controls as they draw and gives the keyboard to the one whose number matches the
 * focus index. MoveFocus must run after the frame's input is taken and before drawing, and
 * EndFocusFrame after the last control.
 */
#include "screens/focus.h"

#include "screens/click_rule.h"

namespace vyr::patcher {

FocusStopResult FocusStop(InputState& input, FocusState& focus, const RectF& rect) {
  FocusStopResult result;
  if (!input.inputEnabled) return result;
  // Counts this stop even when it is not focused; index -1 matches none.
  if (focus.drawn++ != focus.index) return result;
  result.focused = true;
  focus.ring = rect;
  focus.ringDrawn = true;
  result.pressed = TakeKey(input, Key::Space) || TakeKey(input, Key::Enter);
  return result;
}

void MoveFocus(InputState& input, FocusState& focus, bool panelOpen) {
  focus.drawn = 0;
  focus.ringDrawn = false;
  if (input.pressPending || focus.layerOpen != panelOpen) focus.index = -1;
  focus.layerOpen = panelOpen;
  bool backwards = false;
  for (const KeyPress& key : input.keys) {
    // Shift is read first because TakeKey removes the key press.
    if (key.key == Key::Tab) backwards = key.shift;
  }
  if (!TakeKey(input, Key::Tab) || focus.stops <= 0) return;
  // With three stops and no focus, Tab goes to 0 and Shift+Tab to 2.
  if (backwards) {
    focus.index = focus.index <= 0 ? focus.stops - 1 : focus.index - 1;
  } else {
    focus.index = focus.index + 1 >= focus.stops ? 0 : focus.index + 1;
  }
}

void EndFocusFrame(FocusState& focus) {
  focus.stops = focus.drawn;
  if (focus.index >= focus.stops) focus.index = focus.stops > 0 ? focus.stops - 1 : -1;
}

}  // namespace vyr::patcher
