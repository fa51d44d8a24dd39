// How a text is set: face, size, weight, alignment, wrapping, fitting. Portable.
#pragma once

#include <cstdint>

namespace vyr::patcher {

enum class Face : std::uint8_t {
  Display,    // Palatino Linotype (or its look-alike): titles, headings, the status line
  Interface,  // Segoe UI (or its look-alike): labels, buttons, small print
};

enum class TextAlign : std::uint8_t { Leading, Centre, Trailing };

struct TextStyle {
  Face face = Face::Display;
  float size = 14.0f;             // nominal size in DIPs
  bool bold = false;              // weight 600 instead of 400
  TextAlign align = TextAlign::Leading;
  bool centerVertically = false;  // otherwise the paragraph starts at the box's top
  bool wrap = false;              // otherwise one line, cut with an ellipsis
  bool shrinkToFit = false;       // reduce the size (down to Renderer::kShrinkFloor) until it fits its box
  float letterSpacing = 0.0f;     // extra advance after every character, DIPs at the nominal size

  bool operator==(const TextStyle&) const = default;
};

}  // namespace vyr::patcher
