// How a text is set: face, size, weight, alignment, wrapping, fitting. Portable.
#pragma once

namespace vyr::patcher {

struct TextStyle {
  int font = 0;                   // 0: the display face (Palatino); otherwise the interface face (Segoe UI)
  float size = 14.0f;             // nominal size in DIPs
  bool bold = false;              // weight 600 instead of 400
  int align = 0;                  // 0 leading, 1 centred, 2 trailing (anything else: leading)
  bool centerVertically = false;  // otherwise the paragraph starts at the box's top
  bool wrap = false;              // otherwise one line, cut with an ellipsis
  bool shrinkToFit = false;       // reduce the size (down to Renderer::kShrinkFloor) until it fits its box
  float letterSpacing = 0.0f;     // extra advance after every character, DIPs at the nominal size
};

}  // namespace vyr::patcher
