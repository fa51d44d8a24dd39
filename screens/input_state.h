// The pointer state the window procedure records and the screens' controls read and
// consume: positions in client DIPs, the pending press and click of this frame, the
// drag control holding the capture, and the rectangles that react to the pointer.
#pragma once

#include <cstdint>
#include <vector>

#include "render/draw_types.h"

namespace vyr::patcher {

// A point in client DIPs; (-1, -1) means "nowhere in the window".
struct DipPoint {
  float x = -1.0f;
  float y = -1.0f;
};

struct InputState {
  DipPoint mousePos;    // (-1, -1) after the pointer left while no button was held
  DipPoint pressPos;    // last left-button-down
  DipPoint releasePos;  // last left-button-up
  bool mouseDown = false;
  bool clickPending = false;  // a button-up this frame that no control has taken yet
  bool pressPending = false;  // a button-down this frame that no drag control has taken yet
  bool inputEnabled = true;   // the controls of the layer being drawn react to the pointer
  std::int32_t captureId = -1;  // the slider that took the press; -1 none
  std::vector<RectF> hotRects;      // registered by the controls of the frame being drawn
  std::vector<RectF> lastHotRects;  // of the last finished frame: hand cursor, drag strip
};

}  // namespace vyr::patcher
