// The one click rule every control follows, the drag rule of the sliders, the keys, and
// the per-frame bookkeeping of the input state. A click is a press and a release inside
// the same rectangle; the first control in drawing order that claims it consumes it.
#pragma once

#include "screens/input_state.h"

namespace vyr::patcher {

// left <= x < right and top <= y < bottom.
bool Contains(const RectF& rect, DipPoint point);

// The rectangles below are the layout's; input.mirror maps them onto the window, where
// the pointer is, and the hot rectangles are kept in window coordinates.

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
// value follows the pointer (left and right are the layout's); true when it changed.
bool DragSliderValue(const InputState& input, int id, float left, float right, float& value);

// Whether a point lies in a rectangle registered by the last finished frame (the hand
// cursor and the exclusion from the window's drag strip).
bool InLastHotRects(const InputState& input, DipPoint point);

// The window procedure's side: adds an event to the queue. A move right after a move
// replaces it; beyond kMaxQueuedEvents the oldest events are dropped.
inline constexpr std::size_t kMaxQueuedEvents = 256;
void QueueInput(InputState& input, const InputEvent& event);

// Start of a frame: no hot rectangles yet, and the frame's share of the queue applied in
// order. A frame takes at most one button change or key, so that a press and its
// release (or two keys) that arrived between two frames are seen one frame after the
// other, as if the frames had been fast: a quick click on a slider still moves it.
// A key that waited longer than kKeyLifetime (no frame was drawn: the window was hidden,
// or frames failed) is dropped: it was meant for what the screen showed back then, and an
// Enter pressed during a download must not start the game once it is ready.
inline constexpr double kKeyLifetime = 1.0;
void BeginInputFrame(InputState& input, double now = 0);

// Whether events wait in the queue for the frames to come.
bool InputWaiting(const InputState& input);

// The key was pressed this frame and the layer being drawn takes input: true once,
// and the key is taken.
bool TakeKey(InputState& input, Key key);

// End of a drawn frame: this frame's hot rectangles become the last ones, and a press,
// click or key that no control took is dropped.
void EndInputFrame(InputState& input);

}  // namespace vyr::patcher
