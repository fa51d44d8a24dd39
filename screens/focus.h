// Keyboard focus: Tab and Shift+Tab walk the controls of the layer that takes input, in
// the order they are drawn; Space and Enter press the focused one, and a focused slider
// or stepper also takes Left and Right. Each control registers itself as a stop while it
// draws; the window draws a ring around the focused one. Portable.
#pragma once

#include "screens/input_state.h"
#include "screens/ui_state.h"

namespace vyr::patcher {

struct FocusStopResult {
  bool focused = false;  // this control has the focus (draw it as such, take its arrows)
  bool pressed = false;  // Space or Enter pressed it this frame
};

// Registers rect as the next stop of the frame. Nothing while the layer being drawn
// ignores input.
FocusStopResult FocusStop(InputState& input, FocusState& focus, const RectF& rect);

// Before anything is drawn: a pointer press or another layer (the settings panel opened
// or closed) drops the focus; Tab and Shift+Tab move it over the stops of the last frame.
void MoveFocus(InputState& input, FocusState& focus, bool panelOpen);

// After the frame: its stops are the ones Tab walks next.
void EndFocusFrame(FocusState& focus);

}  // namespace vyr::patcher
