// The one click rule every control follows, the drag rule of the sliders, and the
// per-frame bookkeeping of the input state. A click is a press and a release inside
// the same rectangle; the first control in drawing order that claims it consumes it.
#pragma once

#include "screens/input_state.h"

namespace vyr::patcher {

// left <= x < right and top <= y < bottom.
bool Contains(const RectF& rect, DipPoint point);

// The layer reacts and the pointer is over rect.
bool IsHovered(const InputState& input, const RectF& rect);

// The click rule: nothing while input is disabled; otherwise rect becomes hot, and a
// pending click whose press and release both lie in rect is taken (true).
bool ClickedIn(InputState& input, const RectF& rect);

// The drag rule's first half: while input is enabled the hit area is hot, and a
// pending press inside it is taken and gives the capture to id.
void TakeDragPress(InputState& input, int id, const RectF& hitArea);

// The slider value under pointer x on a track from left to right: clamped to 0..1
// and rounded to hundredths (halves away from zero).
float SliderValueAt(float x, float left, float right);

// The drag rule's second half: while id holds the capture and the button is down,
// value follows the pointer; true when it changed.
bool DragSliderValue(const InputState& input, int id, float left, float right, float& value);

// Whether a point lies in a rectangle registered by the last finished frame (the hand
// cursor and the exclusion from the window's drag strip).
bool InLastHotRects(const InputState& input, DipPoint point);

// Start of the drawn layers of a frame: no hot rectangles yet.
void BeginInputFrame(InputState& input);

// End of a drawn frame: this frame's hot rectangles become the last ones, and a press
// or click that no control took is dropped.
void EndInputFrame(InputState& input);

}  // namespace vyr::patcher
