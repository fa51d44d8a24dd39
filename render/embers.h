// The drifting embers behind the launcher's panels: birth, motion and death. Portable;
// drawing them is the main screen's job.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace vyr::patcher {

// Positions in DIPs of the 1024 x 600 window, times in seconds.
struct EmberParticle {
  float x = 0;
  float y = 0;
  float driftX = 0;     // steady sideways speed, -5..5 DIPs/s
  float riseSpeed = 0;  // vertical speed, -14..-44 DIPs/s (negative: upwards)
  float age = 0;
  float lifetime = 0;   // 5..12 s
  float size = 0;       // 0.8..2.4, the drawing derives its radii from it
  float swayPhase = 0;  // radians
};

inline constexpr int kEmberCount = 46;
inline constexpr float kEmberBirthY = 608.0f;  // just below the bottom edge

// A uniform number in [0, 1): the top 24 bits of one 32-bit output, times 2^-24.
float EmberUniform(std::mt19937& generator);

// A generator seeded with one value from the system's nondeterministic source, so two
// launchers started together show different embers.
std::mt19937 MakeEmberGenerator();

// One step of dt seconds (dt 0: the initial fill at random heights and ages). clock is
// the animation clock already advanced for this frame. Moves every ember, removes the
// dead ones keeping the others' order, and appends births until there are kEmberCount.
void UpdateEmbers(std::vector<EmberParticle>& particles, std::mt19937& generator, float dt,
                  double clock);

}  // namespace vyr::patcher
