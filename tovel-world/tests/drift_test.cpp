/*
 * Steps drifting objects one call at a time and checks where they land, how they turn and when
 * they start over. The objects hold floats as raw 32-bit words, so expectations are converted to
 * bits or back before they are compared. The generator doubles as a probe: a step that leaves its
 * count at 0 did not respawn the object. To check a respawn, a second generator with the same seed
 * repeats the expected draws in order, and both must end in the same state.
 */
#include <gtest/gtest.h>

#include <bit>

#include "tovel/world/drift.h"

namespace tovel::world {
namespace {

std::uint32_t dbits(float f) { return std::bit_cast<std::uint32_t>(f); }
float dfloat(std::uint32_t b) { return std::bit_cast<float>(b); }

// Gives the same height for whatever point it is asked about, so the tests need not track the
// object's position. The height is a float's bits; the starting 0 is 0.0f.
class FlatGround final : public GroundHeight {
 public:
  std::uint32_t height = 0;
  std::uint32_t height_at(std::uint32_t, std::uint32_t) const override { return height; }
};

// The limit itself still counts as within reach: 4990 + 10 = 5000 stays, 4990 + 11 = 5001
// respawns. Type 1 is tested along y in the negative direction, where -24990 - 10 = -25000 stays.
TEST(DriftObjects, RespawnOnlyBeyondTheirReach) {
  struct Case {
    const char* name;
    std::uint32_t type;
    float x, y;
    std::int32_t speed;
    bool respawned;
  } cases[] = {
      {"type 0 at exactly 5000", 0, 4990, 0, 10, false},
      {"type 0 just beyond", 0, 4990, 0, 11, true},
      {"type 3 at exactly 3000", 3, 2990, 0, 10, false},
      {"type 3 just beyond", 3, 2990, 0, 11, true},
      {"type 1 at -25000", 1, 0, -24990, 10, false},
      {"type 1 below", 1, 0, -24990, 11, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriftObject o;
    o.type = c.type;
    o.x = dbits(c.x);
    o.y = dbits(c.y);
    o.speed = c.speed;
    o.period = 4;
    Rng rng{12345, 0};
    drift_step(o, {0, 0, 0, dbits(1.0f)}, rng, nullptr);
    EXPECT_EQ(rng.count != 0, c.respawned);
    if (c.respawned) {
      EXPECT_LT(o.counter, 4);
      EXPECT_EQ(o.scale_x, dbits(2.0f));
    }
  }
}

// Types 0 and 3 are placed around the player, while the expected x and y of types 1 and 2 leave
// the player's 1000 and -1000 out.
TEST(DriftObjects, RespawnsDrawInTheirOrder) {
  const ps2f::Vec4 player{dbits(1000.0f), dbits(-1000.0f), dbits(50.0f), dbits(1.0f)};
  for (std::uint32_t type : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(type);
    DriftObject o;
    o.type = type;
    o.period = 0;
    Rng rng{777, 0}, peer{777, 0};
    drift_respawn(o, player, rng);
    auto r = [&peer] { return peer.next(); };
    switch (type) {
      case 0: {
        // The cast comes before the subtraction so that the offset can go negative: a remainder of
        // 0 gives 1000 - 2500 = -1500, one of 4999 gives 3499.
        const float x = 1000.0f + float(std::int32_t(r() % 5000) - 2500);
        const float y = -1000.0f + float(std::int32_t(r() % 5000) - 2500);
        const float z = 50.0f + float(std::int32_t(r() % 400) - 200);
        EXPECT_EQ(dfloat(o.x), x);
        EXPECT_EQ(dfloat(o.y), y);
        EXPECT_EQ(dfloat(o.z), z);
        EXPECT_EQ(o.speed, std::int32_t(r() % 15 + 5));
        EXPECT_EQ(o.alpha, dbits(0.8f));
        break;
      }
      case 1: {
        EXPECT_EQ(dfloat(o.x), float(std::int32_t(r() % 25000) - 12500));
        EXPECT_EQ(dfloat(o.y), float(std::int32_t(r() % 25000) - 12500));
        EXPECT_EQ(dfloat(o.z), -float(r() % 300) - 800.0f);
        EXPECT_EQ(o.speed, std::int32_t(r() % 100 + 100));
        break;
      }
      case 2: {
        EXPECT_EQ(o.scale_x, dbits(0.5f));
        EXPECT_EQ(dfloat(o.x), float(std::int32_t(r() % 15000) - 7500));
        EXPECT_EQ(dfloat(o.y), float(std::int32_t(r() % 15000) - 7500));
        // The height is fixed and takes no draw, so the speed uses the one right after y.
        EXPECT_EQ(o.z, 0u);
        EXPECT_EQ(o.speed, std::int32_t(r() % 20 + 60));
        break;
      }
      case 3: {
        // Each axis takes two draws, a distance of 500 to 1499 and then a side, so the object
        // starts at least 500 from the player on both axes.
        const float dx = float(r() % 1000 + 500);
        const float x = r() % 100 < 51 ? 1000.0f - dx : 1000.0f + dx;
        const float dy = float(r() % 1000 + 500);
        const float y = r() % 100 < 51 ? -1000.0f - dy : -1000.0f + dy;
        EXPECT_EQ(dfloat(o.x), x);
        EXPECT_EQ(dfloat(o.y), y);
        EXPECT_EQ(dfloat(o.z), 50.0f + float(std::int32_t(r() % 400) - 200));
        EXPECT_EQ(o.speed, std::int32_t(r() % 15 + 20));
        break;
      }
    }
    EXPECT_EQ(dfloat(o.angle), float(r() % 360));
    r();  // the counter's draw, modulo a period of 0 taken as 1
    EXPECT_EQ(o.counter, 0);
    EXPECT_EQ(rng, peer);
  }
}

// The test is for equality, not for reaching 360: 359.5 + 1 = 360.5 steps over it and is kept.
TEST(DriftObjects, AnglesRestartOnlyAtExactly360) {
  struct Case {
    float angle, step, after;
  } cases[] = {{359.0f, 1.0f, 0.0f}, {359.5f, 1.0f, 360.5f}, {90.0f, 0.5f, 90.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    DriftObject o;
    o.type = 2;
    o.angle = dbits(c.angle);
    o.angle_step = dbits(c.step);
    Rng rng{1, 0};
    drift_step(o, {}, rng, nullptr);
    EXPECT_EQ(dfloat(o.angle), c.after);
  }
  DriftObject o;
  o.type = 2;
  o.angle = dbits(179.0f);
  o.angle_step = dbits(1.0f);
  Rng rng{1, 0};
  drift_step(o, {}, rng, nullptr);
  // 179 + 1 = 180 degrees is pi, so the radians follow the angle after the step; 179 degrees would
  // be about 3.124.
  EXPECT_NEAR(dfloat(o.radians), 3.14159f, 1e-3);
}

TEST(DriftObjects, GroundHuggersWrapAroundThePlayerAndSitOnTheGround) {
  FlatGround ground;
  ground.height = dbits(-5.0f);
  DriftObject o;
  o.type = 2;
  o.x = dbits(-23995.0f);
  o.y = dbits(100.0f);
  o.speed = 10;
  Rng rng{1, 0};
  drift_step(o, {0, 0, 0, dbits(1.0f)}, rng, &ground);
  // -23995 less the speed of 10 is -24005, and 48000 more is 23995; y merely drops by 10.
  EXPECT_EQ(dfloat(o.x), 23995.0f);
  EXPECT_EQ(dfloat(o.y), 90.0f);
  // Ground below zero does not pull the object down, though ground at 33 lifts it.
  EXPECT_EQ(o.z, 0u);
  ground.height = dbits(33.0f);
  drift_step(o, {0, 0, 0, dbits(1.0f)}, rng, &ground);
  EXPECT_EQ(o.z, dbits(33.0f));
  // Wrapping draws nothing, which sets it apart from a respawn.
  EXPECT_EQ(rng.count, 0u);
}

TEST(DriftObjects, CountersWrapAtTheirPeriodAndAPeriodOfZeroCountsAsOne) {
  DriftObject o;
  o.type = 2;
  o.period = 3;
  o.counter = 2;
  Rng rng{1, 0};
  drift_step(o, {}, rng, nullptr);
  EXPECT_EQ(o.counter, 0);
  o.period = 0;
  o.counter = 0;
  drift_step(o, {}, rng, nullptr);
  EXPECT_EQ(o.counter, 0);
}

}  // namespace
}  // namespace tovel::world
