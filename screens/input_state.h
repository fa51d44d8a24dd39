// The input the screens read: the window procedure queues what arrives (pointer moves,
// button presses and releases, keys), and each frame takes its share of the queue at its
// start, so the whole frame sees one consistent state. Positions are client DIPs; the
// pending press and click of this frame, the keys not yet taken, the drag control holding
// the capture and the rectangles that react to the pointer live here too.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "render/draw_types.h"

namespace vyr::patcher {

// A point in client DIPs; (-1, -1) means "nowhere in the window".
struct DipPoint {
  float x = -1.0f;
  float y = -1.0f;

  bool operator==(const DipPoint&) const = default;
};

// The keys the screens react to; every other key arrives as Other.
enum class Key : std::uint8_t { Enter, Escape, Tab, Space, Left, Right, Up, Down, Other };

struct KeyPress {
  Key key = Key::Other;
  bool shift = false;  // Shift was held (Shift+Tab goes backwards)

  bool operator==(const KeyPress&) const = default;
};

enum class InputEventKind : std::uint8_t {
  Move,     // the pointer is at pos
  Press,    // the left button went down at pos
  Release,  // the left button went up at pos
  Leave,    // the pointer left the window
  KeyDown,  // key (auto-repeat included)
};

struct InputEvent {
  InputEventKind kind = InputEventKind::Move;
  DipPoint pos;
  KeyPress key;
  double queuedAt = 0;  // steady seconds when a key was queued; 0: unknown, never too old
};

struct InputState {
  DipPoint mousePos;    // (-1, -1) after the pointer left while no button was held
  DipPoint pressPos;    // last left-button-down
  DipPoint releasePos;  // last left-button-up
  bool mouseDown = false;
  bool clickPending = false;  // a button-up this frame that no control has taken yet
  bool pressPending = false;  // a button-down this frame that no drag control has taken yet
  bool inputEnabled = true;   // the controls of the layer being drawn react to input
  std::int32_t captureId = -1;  // the slider that took the press; -1 none
  // The layout's mirror for this frame: controls give their rectangles in the layout's
  // coordinates, the pointer and the hot rectangles are in the window's. Set with the
  // renderer's by DrawScreens, so that clicks follow what is drawn.
  HorizontalMirror mirror;
  std::vector<KeyPress> keys;   // this frame's key presses that no layer has taken yet
  std::vector<RectF> hotRects;      // registered by the controls of the frame being drawn
  std::vector<RectF> lastHotRects;  // of the last finished frame: hand cursor, drag strip
  std::deque<InputEvent> queue;     // arrived from the window, not yet taken by a frame
};

}  // namespace vyr::patcher
