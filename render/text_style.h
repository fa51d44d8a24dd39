// How a text is set: face, size, weight, alignment, wrapping, fitting. Portable.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace vyr::patcher {

// Letters of the Arabic script (with its supplement, extensions and presentation forms).
// A text that holds any is set right to left, in the Arabic face.
constexpr bool IsArabicLetter(char16_t c) {
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
         (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

inline bool HasArabicLetters(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(), IsArabicLetter);
}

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
