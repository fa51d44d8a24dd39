/*
 * Keeps a crowd of embers alive, drawing its variety from one random generator that the caller
 * owns. Each step ages and moves the embers, drops the dead and tops the list up to kEmberCount,
 * so the first call on an empty list fills it. No state is kept here between calls.
 */
#include "render/embers.h"

#include <cmath>
#include <vector>

namespace vyr::patcher {

float EmberUniform(std::mt19937& generator) {
  return static_cast<float>(generator() >> 8) * (1.0f / 16777216.0f);
}

std::mt19937 MakeEmberGenerator() {
  std::random_device source;
  return std::mt19937(static_cast<std::uint32_t>(source()));
}

// The draws happen in this order so that a seed gives one pattern on every build.
static EmberParticle BornEmber(std::mt19937& generator, bool initialFill) {
  EmberParticle e;
  e.x = EmberUniform(generator) * 1024.0f;
  e.y = initialFill ? EmberUniform(generator) * 600.0f : kEmberBirthY;
  e.driftX = (EmberUniform(generator) - 0.5f) * 10.0f;
  e.riseSpeed = -(EmberUniform(generator) * 30.0f + 14.0f);
  e.lifetime = EmberUniform(generator) * 7.0f + 5.0f;
  e.age = initialFill ? EmberUniform(generator) * e.lifetime : 0.0f;
  e.size = EmberUniform(generator) * 1.6f + 0.8f;
  e.swayPhase = EmberUniform(generator) * 6.28f;
  return e;
}

void UpdateEmbers(std::vector<EmberParticle>& particles, std::mt19937& generator, float dt,
                  double clock) {
  if (particles.capacity() < static_cast<std::size_t>(kEmberCount)) {
    particles.reserve(kEmberCount);
  }
  const float t = static_cast<float>(clock);
  for (EmberParticle& e : particles) {
    e.age += dt;
    e.x += (std::sin(t * 0.9f + e.swayPhase) * 6.0f + e.driftX) * dt;
    e.y += e.riseSpeed * dt;
  }
  // Born at 608 and rising at most 44 a second for 12 s, an ember climbs 528 and dies of age; the
  // height test catches those of the initial fill.
  std::erase_if(particles,
                [](const EmberParticle& e) { return e.age >= e.lifetime || e.y < -10.0f; });
  while (particles.size() < static_cast<std::size_t>(kEmberCount)) {
    particles.push_back(BornEmber(generator, dt == 0.0f));
  }
}

}  // namespace vyr::patcher
