// The ember simulation: population, birth values and draw order, motion, death.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "render/embers.h"

namespace vyr::patcher {
namespace {

std::vector<EmberParticle> InitialFill(std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<EmberParticle> particles;
  UpdateEmbers(particles, generator, 0.0f, 0.0);
  return particles;
}

TEST(EmberUniform, IsTheTop24BitsOfOneOutput) {
  std::mt19937 generator;  // default seed 5489: first output 3499211612
  std::mt19937 reference;
  const float first = EmberUniform(generator);
  EXPECT_EQ(first, static_cast<float>(3499211612u >> 8) / 16777216.0f);
  reference();
  EXPECT_EQ(generator(), reference());  // exactly one output was used
  // The largest output stays below 1.
  EXPECT_LT(static_cast<float>(0xFFFFFFFFu >> 8) / 16777216.0f, 1.0f);
}

TEST(Embers, InitialFillHas46AtRandomHeightsAndAges) {
  const std::vector<EmberParticle> particles = InitialFill(7);
  ASSERT_EQ(particles.size(), 46u);
  for (const EmberParticle& e : particles) {
    EXPECT_GE(e.y, 0.0f);
    EXPECT_LT(e.y, 600.0f);
    EXPECT_GE(e.age, 0.0f);
    EXPECT_LT(e.age, e.lifetime);
    EXPECT_GE(e.x, 0.0f);
    EXPECT_LT(e.x, 1024.0f);
    EXPECT_GE(e.driftX, -5.0f);
    EXPECT_LT(e.driftX, 5.0f);
    EXPECT_LE(e.riseSpeed, -14.0f);
    EXPECT_GT(e.riseSpeed, -44.0f);
    EXPECT_GE(e.lifetime, 5.0f);
    EXPECT_LT(e.lifetime, 12.0f);
    EXPECT_GE(e.size, 0.8f);
    EXPECT_LT(e.size, 2.4f);
    EXPECT_GE(e.swayPhase, 0.0f);
    EXPECT_LT(e.swayPhase, 6.28f);
  }
}

// The draws of a birth happen in a fixed order, so one seed gives one pattern.
TEST(Embers, BirthsDrawInTheFixedOrder) {
  std::mt19937 reference(99);
  auto u = [&] { return static_cast<float>(reference() >> 8) / 16777216.0f; };
  const std::vector<EmberParticle> filled = InitialFill(99);
  // Initial fill: x, y, driftX, riseSpeed, lifetime, age, size, swayPhase.
  EmberParticle first;
  first.x = u() * 1024.0f;
  first.y = u() * 600.0f;
  first.driftX = (u() - 0.5f) * 10.0f;
  first.riseSpeed = -(u() * 30.0f + 14.0f);
  first.lifetime = u() * 7.0f + 5.0f;
  first.age = u() * first.lifetime;
  first.size = u() * 1.6f + 0.8f;
  first.swayPhase = u() * 6.28f;
  EXPECT_EQ(filled[0].x, first.x);
  EXPECT_EQ(filled[0].y, first.y);
  EXPECT_EQ(filled[0].driftX, first.driftX);
  EXPECT_EQ(filled[0].riseSpeed, first.riseSpeed);
  EXPECT_EQ(filled[0].lifetime, first.lifetime);
  EXPECT_EQ(filled[0].age, first.age);
  EXPECT_EQ(filled[0].size, first.size);
  EXPECT_EQ(filled[0].swayPhase, first.swayPhase);

  // A later birth draws six numbers: no height and no age.
  std::mt19937 generator(5);
  reference.seed(5);
  std::vector<EmberParticle> particles;
  UpdateEmbers(particles, generator, 0.1f, 0.0);
  ASSERT_EQ(particles.size(), 46u);
  const float x = u() * 1024.0f;
  const float drift = (u() - 0.5f) * 10.0f;
  const float rise = -(u() * 30.0f + 14.0f);
  const float lifetime = u() * 7.0f + 5.0f;
  const float size = u() * 1.6f + 0.8f;
  const float phase = u() * 6.28f;
  EXPECT_EQ(particles[0].x, x);
  EXPECT_EQ(particles[0].y, 608.0f);
  EXPECT_EQ(particles[0].driftX, drift);
  EXPECT_EQ(particles[0].riseSpeed, rise);
  EXPECT_EQ(particles[0].lifetime, lifetime);
  EXPECT_EQ(particles[0].age, 0.0f);
  EXPECT_EQ(particles[0].size, size);
  EXPECT_EQ(particles[0].swayPhase, phase);
}

TEST(Embers, SameSeedRepeatsAndOtherSeedsDiffer) {
  auto run = [](std::mt19937 generator) {
    std::vector<EmberParticle> particles;
    UpdateEmbers(particles, generator, 0.0f, 0.0);
    for (int frame = 1; frame <= 200; ++frame) {
      UpdateEmbers(particles, generator, 0.1f, frame * 0.1);
    }
    return particles;
  };
  const auto a = run(std::mt19937(1234));
  const auto b = run(std::mt19937(1234));
  const auto c = run(std::mt19937(1235));
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].x, b[i].x);
    EXPECT_EQ(a[i].y, b[i].y);
    EXPECT_EQ(a[i].age, b[i].age);
  }
  EXPECT_NE(a[0].x, c[0].x);
  // Two launchers seed independently.
  EXPECT_NE(MakeEmberGenerator()(), MakeEmberGenerator()());
}

TEST(Embers, PopulationStaysAt46AndNewbornsStartBelowTheEdge) {
  std::mt19937 generator(3);
  std::vector<EmberParticle> particles;
  UpdateEmbers(particles, generator, 0.0f, 0.0);
  const EmberParticle* storage = particles.data();
  double clock = 0;
  for (int frame = 0; frame < 1500; ++frame) {  // 150 s: every ember dies several times
    clock += 0.1;
    UpdateEmbers(particles, generator, 0.1f, clock);
    ASSERT_EQ(particles.size(), 46u);
    for (const EmberParticle& e : particles) {
      ASSERT_LT(e.age, e.lifetime);
      ASSERT_GE(e.y, -10.0f);
      if (e.age == 0.0f) {
        ASSERT_EQ(e.y, 608.0f);
      }
    }
  }
  // Compacted in place: never reallocated after the first fill.
  EXPECT_EQ(particles.data(), storage);
  // Embers born at the bottom never rise above y = 80.
  for (const EmberParticle& e : particles) EXPECT_GT(e.y, 80.0f);
}

TEST(Embers, MotionAndSwayBound) {
  std::mt19937 generator(11);
  std::vector<EmberParticle> particles;
  UpdateEmbers(particles, generator, 0.0f, 0.0);
  double clock = 0;
  for (int frame = 0; frame < 100; ++frame) {
    const std::vector<EmberParticle> before = particles;
    clock += 0.1;
    UpdateEmbers(particles, generator, 0.1f, clock);
    // Survivors keep their order; match them by their fixed lifetime and phase.
    std::size_t j = 0;
    for (const EmberParticle& old : before) {
      if (j < particles.size() && particles[j].lifetime == old.lifetime &&
          particles[j].swayPhase == old.swayPhase && particles[j].age > old.age) {
        const EmberParticle& now = particles[j++];
        EXPECT_LE(std::fabs(now.x - old.x), 1.1f + 1e-4f);
        const float expectedX =
            old.x + (std::sin(static_cast<float>(clock) * 0.9f + old.swayPhase) * 6.0f + old.driftX) * 0.1f;
        EXPECT_FLOAT_EQ(now.x, expectedX);
        EXPECT_FLOAT_EQ(now.y, old.y + old.riseSpeed * 0.1f);
      }
    }
  }
}

TEST(Embers, BornAt608RisingAt14For12SecondsEndsAt440) {
  std::mt19937 generator(1);
  EmberParticle slow;
  slow.x = 500;
  slow.y = 608;
  slow.riseSpeed = -14;
  slow.lifetime = 12;
  std::vector<EmberParticle> particles{slow};
  // Steps of 0.25 s add up exactly in floating point: 48 steps are 12 s.
  for (int step = 1; step <= 47; ++step) {
    UpdateEmbers(particles, generator, 0.25f, step * 0.25);
    ASSERT_EQ(particles[0].lifetime, 12.0f) << "step " << step;
    ASSERT_EQ(particles[0].y, 608.0f - 14.0f * 0.25f * static_cast<float>(step));
  }
  EXPECT_EQ(particles[0].y, 443.5f);
  // The step that brings it to 440 with age 12 ends its life.
  UpdateEmbers(particles, generator, 0.25f, 12.0);
  EXPECT_EQ(particles.size(), 46u);
  EXPECT_NE(particles[0].lifetime, 12.0f);
}

TEST(Embers, AnEmberAboveTheTopLineIsRemovedBeforeItsTime) {
  std::mt19937 generator(2);
  EmberParticle high;
  high.y = -9.0f;
  high.riseSpeed = -20.0f;
  high.lifetime = 10.0f;
  EmberParticle low = high;
  low.y = 300.0f;
  std::vector<EmberParticle> particles{high, low};
  UpdateEmbers(particles, generator, 0.1f, 0.1);
  ASSERT_EQ(particles.size(), 46u);
  EXPECT_FLOAT_EQ(particles[0].y, 298.0f);  // the high one is gone, order kept
  EXPECT_EQ(particles[1].y, 608.0f);
}

}  // namespace
}  // namespace vyr::patcher
