// What one frame of the screens reads and edits: the snapshot copy, the frame's input,
// the one UI-state record, the two clocks and the drawing device. The window fills one
// of these per frame; the screens never see the window itself and make no system
// calls: what only the window can do they ask for in ui.requests.
#pragma once

#include <vector>

#include "screens/input_state.h"
#include "screens/ui_state.h"
#include "updater/snapshot.h"

namespace vyr::patcher {

class Renderer;
class ImageSlot;
struct EmberParticle;

// The two pictures, owned by the window; null or empty draws nothing in their place.
struct ScreenImages {
  const ImageSlot* background = nullptr;
  const ImageSlot* emblem = nullptr;
};

struct ScreenContext {
  // Null only where no drawing happens (tests of the screens' logic).
  Renderer* renderer = nullptr;
  const Snapshot& snapshot;  // this frame's copy
  InputState& input;
  UiState& ui;
  double clock = 0;  // animation clock, seconds: embers, pulses, glints
  double now = 0;    // steady clock, seconds: notices and other real-world delays
  bool updaterRunning = false;  // a run is in progress (Repair waits for it)
  ScreenImages images;
  const std::vector<EmberParticle>* particles = nullptr;  // drawn by the background layer
};

}  // namespace vyr::patcher
