// The screens' named colours.
#pragma once

#include "render/renderer.h"

namespace vyr::patcher {

inline constexpr ColorF kInk{0.043f, 0.039f, 0.031f, 1.0f};
inline constexpr ColorF kSoot{0.06f, 0.05f, 0.04f, 1.0f};  // the notice box
inline constexpr ColorF kUmber{0.173f, 0.145f, 0.106f, 1.0f};
inline constexpr ColorF kBronze{0.29f, 0.239f, 0.153f, 1.0f};
inline constexpr ColorF kGold{0.824f, 0.678f, 0.357f, 1.0f};
inline constexpr ColorF kPaleGold{0.945f, 0.839f, 0.561f, 1.0f};
inline constexpr ColorF kParchment{0.925f, 0.89f, 0.824f, 1.0f};
inline constexpr ColorF kStone{0.663f, 0.608f, 0.514f, 1.0f};
inline constexpr ColorF kAsh{0.459f, 0.412f, 0.353f, 1.0f};
inline constexpr ColorF kEmber{0.886f, 0.392f, 0.353f, 1.0f};

inline constexpr ColorF kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr ColorF kBlack{0.0f, 0.0f, 0.0f, 1.0f};

// The colour with another alpha: Alpha(kGold, 0) is transparent gold.
constexpr ColorF Alpha(ColorF colour, float alpha) { return ColorF{colour.r, colour.g, colour.b, alpha}; }

// The rect grown (or, for negative d, shrunk) by d on every side.
constexpr RectF Inflate(RectF r, float d) { return RectF{r.left - d, r.top - d, r.right + d, r.bottom + d}; }

}  // namespace vyr::patcher
