// The town's chimney smoke each frame: laid out once on the first frame when deferred,
// each emitter stepped, and only those ahead of the camera and near the player drawn.
#include "tovel/world/town_smoke.h"

#include <gtest/gtest.h>

#include <bit>

namespace tovel::world::town_smoke_tests {
namespace {

constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }

// Lays out the given emitters with one draw and counts the steps.
class RecordingEmitters final : public SmokeEmitterSteps {
 public:
  std::vector<SmokeEmitter> emitters;
  int layouts = 0, steps = 0;
  std::uint32_t count = 0;
  std::uint16_t variant = 0;
  std::vector<SmokeEmitter> layout(std::uint32_t n, std::uint16_t v, Rng& rng) override {
    ++layouts;
    count = n;
    variant = v;
    (void)rng.next();
    return emitters;
  }
  void step(SmokeEmitter&, Rng*) override { ++steps; }
};

SmokeEmitter at(float x, float y) { return {{f32(x), f32(y), 0, f32(1.0f)}}; }

TEST(TownSmoke, LaysItsDeferredEmittersOutOnceFromTheAreasGenerator) {
  RecordingEmitters steps;
  steps.emitters = {at(0, 100), at(0, 200)};
  SmokeSystem s;
  s.marker = 12;
  s.descriptor = {false, 0, 0, true, 8};
  std::vector<systems::DrawCommand> commands;
  systems::FrameContext frame;
  frame.commands = &commands;
  town_smoke_update(s, 1, frame, {}, steps);
  EXPECT_EQ(steps.layouts, 0);  // no generator yet
  Rng rng{3, 0};
  frame.rng = &rng;
  town_smoke_update(s, 1, frame, {}, steps);
  town_smoke_update(s, 1, frame, {}, steps);
  EXPECT_EQ(steps.layouts, 1);
  EXPECT_EQ(steps.count, 8u);
  EXPECT_EQ(steps.variant, 12);
  EXPECT_EQ(rng.count, 1u);
  EXPECT_EQ(s.emitters.size(), 2u);
  EXPECT_EQ(s.started, 1);
}

TEST(TownSmoke, DrawsOnlyTheSmokeAheadAndNear) {
  // The player at the origin looks along +y.
  const SmokeView view{{0, 0, 0, f32(1.0f)}, {0, f32(100.0f), 0, f32(1.0f)}};
  struct Case {
    const char* name;
    SmokeEmitter emitter;
    bool drawn;
  } kCases[] = {
      {"ahead", at(0, 3000), true},          {"ahead at 6999", at(0, 6999), true},
      {"ahead at 7000", at(0, 7000), false}, {"behind", at(0, -3000), false},
      {"to the side", at(3000, 0), false},   {"a little off", at(1000, 3000), true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordingEmitters steps;
    SmokeSystem s;
    s.emitters = {c.emitter};
    std::vector<systems::DrawCommand> commands;
    systems::FrameContext frame;
    frame.commands = &commands;
    town_smoke_update(s, 0, frame, view, steps);
    EXPECT_EQ(steps.steps, 1);
    ASSERT_EQ(commands.size(), c.drawn ? 1u : 0u);
    if (c.drawn) {
      EXPECT_EQ(commands[0].code, 9);
      EXPECT_EQ(commands[0].kind, 5);
    }
  }
}

}  // namespace
}  // namespace tovel::world::town_smoke_tests
