/*
 * Turns queued window events into per-frame input state and lets controls claim clicks, drags and
 * keys from it. BeginInputFrame applies part of the queue, the controls then test and consume the
 * pending flags while they draw, and EndInputFrame discards what is left. Rectangles arrive in
 * layout coordinates and are mirrored before they meet the pointer, so the mirror must be set
 * before the first control is drawn.
 */
#include "screens/click_rule.h"

#include <algorithm>
#include <cmath>

namespace vyr::patcher {

bool Contains(const RectF& rect, DipPoint point) {
  return PointInRect(rect, point.x, point.y);
}

bool IsHovered(const InputState& input, const RectF& layoutRect) {
  return input.inputEnabled && Contains(input.mirror.Rect(layoutRect), input.mousePos);
}

bool ClickedIn(InputState& input, const RectF& layoutRect) {
  if (!input.inputEnabled) return false;
  const RectF rect = input.mirror.Rect(layoutRect);
  // Registered even without a click, since the cursor and drag strip need the area on every frame.
  input.hotRects.push_back(rect);
  // Testing both ends rejects a press that began elsewhere and was released here, and the reverse.
  if (input.clickPending && Contains(rect, input.releasePos) && Contains(rect, input.pressPos)) {
    input.clickPending = false;
    return true;
  }
  return false;
}

void TakeDragPress(InputState& input, int id, const RectF& layoutHitArea) {
  if (!input.inputEnabled) return;
  const RectF hitArea = input.mirror.Rect(layoutHitArea);
  input.hotRects.push_back(hitArea);
  if (input.pressPending && Contains(hitArea, input.pressPos)) {
    input.pressPending = false;
    input.captureId = id;
  }
}

// On a track from 100 to 300, x = 151.5 gives 0.2575 and returns 0.26. A track without width gives
// 0.
float SliderValueAt(float x, float left, float right) {
  const float width = right - left;
  float v = width > 0 ? (x - left) / width : 0.0f;
  if (!(v >= 0.0f)) v = 0.0f;  // also NaN
  if (v > 1.0f) v = 1.0f;
  return std::round(v * 100.0f) / 100.0f;
}

bool DragSliderValue(const InputState& input, int id, float left, float right, float& value) {
  if (input.captureId != id || !input.mouseDown) return false;
  // Under the mirror the track runs from the window's right: the value is read in the
  // layout's coordinates.
  const float v = SliderValueAt(input.mirror.LayoutX(input.mousePos.x), left, right);
  // Rounding makes the exact comparison useful: movement within one hundredth reports no change.
  if (v == value) return false;
  value = v;
  return true;
}

bool InLastHotRects(const InputState& input, DipPoint point) {
  return std::any_of(input.lastHotRects.begin(), input.lastHotRects.end(),
                     [&](const RectF& r) { return Contains(r, point); });
}

void QueueInput(InputState& input, const InputEvent& event) {
  // Only the newest entry is merged, so moves never cross a button or key event: Move, Press,
  // Move, Move is kept as Move, Press, Move.
  if (event.kind == InputEventKind::Move && !input.queue.empty() &&
      input.queue.back().kind == InputEventKind::Move) {
    input.queue.back() = event;
    return;
  }
  input.queue.push_back(event);
  while (input.queue.size() > kMaxQueuedEvents) input.queue.pop_front();
}

void BeginInputFrame(InputState& input, double now) {
  input.hotRects.clear();
  bool changed = false;  // a button change or a key is taken already
  while (!input.queue.empty()) {
    const InputEvent& event = input.queue.front();
    // Stale keys go before the one-change test, so they do not use up the frame's turn.
    if (event.kind == InputEventKind::KeyDown && event.queuedAt > 0 && now - event.queuedAt > kKeyLifetime) {
      input.queue.pop_front();
      continue;
    }
    const bool change = event.kind == InputEventKind::Press || event.kind == InputEventKind::Release ||
                        event.kind == InputEventKind::KeyDown;
    // The event stays queued for the next frame. With Press, Move, Release waiting, this frame
    // takes the first two and the next one takes Release.
    if (change && changed) break;
    changed = changed || change;
    switch (event.kind) {
      case InputEventKind::Move:
        input.mousePos = event.pos;
        break;
      case InputEventKind::Press:
        input.pressPending = true;
        input.mouseDown = true;
        input.mousePos = input.pressPos = event.pos;
        break;
      case InputEventKind::Release:
        input.mouseDown = false;
        input.clickPending = true;
        // The capture ends here wherever the pointer is, while pressPos stays for the click test.
        input.captureId = -1;
        input.releasePos = event.pos;
        break;
      case InputEventKind::Leave:
        // A held button keeps the last position, so a slider being dragged does not jump to an end
        // when the pointer leaves.
        if (!input.mouseDown) input.mousePos = DipPoint{-1.0f, -1.0f};
        break;
      case InputEventKind::KeyDown:
        input.keys.push_back(event.key);
        break;
    }
    input.queue.pop_front();
  }
}

bool InputWaiting(const InputState& input) { return !input.queue.empty(); }

bool TakeKey(InputState& input, Key key) {
  if (!input.inputEnabled) return false;
  const auto found = std::find_if(input.keys.begin(), input.keys.end(),
                                  [key](const KeyPress& press) { return press.key == key; });
  if (found == input.keys.end()) return false;
  input.keys.erase(found);
  return true;
}

void EndInputFrame(InputState& input) {
  // Copied before the next BeginInputFrame clears the list, so hit tests between frames have a
  // complete set.
  input.lastHotRects = input.hotRects;
  input.clickPending = false;
  input.pressPending = false;
  input.keys.clear();
}

}  // namespace vyr::patcher
