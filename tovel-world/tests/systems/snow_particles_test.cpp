// Snow and embers: which weather makes flakes, the effect group, the first probe of the
// build, the box a particle stays in, the ember's fade and the request's length field.
#include <gtest/gtest.h>

#include <bit>

#include "tovel/battle/camera.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/systems/items.h"
#include "tovel/world/systems/snow.h"
#include "world_fakes.h"

namespace tovel::systems::snow_particle_tests {
namespace {

// Particle fields hold float bits; this and the function below convert between them and the
// numbers in the tests.
constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }
float fl(std::uint32_t v) { return std::bit_cast<float>(v); }

// The light and heavy counts differ, so the number of particles alone shows which kind was built.
SnowParams flakes() {
  SnowParams p;
  p.names = {"EFF_flake0", "EFF_flake1", "EFF_flake2", "EFF_flake3"};
  p.light = 30;
  p.heavy = 60;
  return p;
}
// No names are given, because an ember's effect name does not come from the parameters.
SnowParams embers() {
  SnowParams p;
  p.embers = true;
  p.count = 12;
  return p;
}

// The first two values are the x and y around which the build scatters its particles.
FieldValues field_of(std::uint32_t type, std::uint32_t selector, std::uint32_t ground = 0) {
  FieldValues f;
  f.field_type = type;
  f.weather = selector;
  f.ground = ground;
  f.values = {f32(2000.0f), f32(3000.0f), 0, 0};
  return f;
}

// The box reaches far beyond the positions used here, so it does not get in the way of the tests.
AmbientContext view_at(float x, float y) {
  AmbientContext v;
  v.viewer = {f32(x), f32(y), 0, ps2f::kOne};
  v.box = {f32(-24000.0f), f32(-24000.0f), f32(24000.0f), f32(24000.0f)};
  return v;
}

TEST(Snow, TheWeatherPicksFlakesAndEmbersComeInAny) {
  const SnowParams flake = flakes(), ember = embers();
  struct Case {
    const char* name;
    const SnowParams* params;
    std::uint32_t type, selector;
    std::size_t count;
    std::int32_t kind;
  } kCases[] = {
      {"light snow", &flake, 5, 0, 30, kLightSnow},   {"heavy snow past the row", &flake, 6, 9, 60, kHeavySnow},
      {"fine", &flake, 4, 0, 0, 0},                   {"cloudy", &flake, 0, 3, 0, 0},
      {"rain", &flake, 4, 4, 0, 0},                   {"storm", &flake, 4, 6, 0, 0},
      {"embers on a fine day", &ember, 0, 0, 12, kEmber}, {"embers in a storm", &ember, 4, 6, 12, kEmber},
      {"embers in the snow", &ember, 6, 9, 12, kEmber},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rng rng{3, 0};
    // Neither group lists nor a ground are given, so heights count from 0.
    const SnowState s = snow_build(*c.params, field_of(c.type, c.selector), nullptr, GroundSource{}, rng);
    ASSERT_EQ(s.particles.size(), c.count);
    for (const SnowParticle& p : s.particles) {
      EXPECT_EQ(p.kind, c.kind);
      // Particles lie within 1300 of the field's point on each axis: 2000 gives 700 to 3300, and
      // 3000 gives 1700 to 4300. The upper end is left out.
      EXPECT_GE(fl(p.position.x), 700.0f);
      EXPECT_LT(fl(p.position.x), 3300.0f);
      EXPECT_GE(fl(p.position.y), 1700.0f);
      EXPECT_LT(fl(p.position.y), 4300.0f);
    }
    if (c.kind == kEmber) {
      EXPECT_EQ(s.particles[0].name, "EFF_sfa8fir1");
      EXPECT_EQ(s.particles[0].scale_x, f32(0.5f));
      // Embers rise and flakes fall, so the sign of the vertical speed tells them apart.
      EXPECT_GT(fl(s.particles[0].velocity.z), 0.0f);
      EXPECT_EQ(s.particles[0].range, f32(15.0f));
      // Seven draws an ember: timer, life, x, y, two drifts and the rise.
      EXPECT_EQ(rng.count, 7u * c.count);
    } else if (c.count != 0) {
      // The number of draws matters as much as the result, since whatever uses the generator next
      // depends on it. A light build takes 7 × 30 = 210 and a heavy one 8 × 60 = 480.
      EXPECT_LT(fl(s.particles[0].velocity.z), 0.0f);
      EXPECT_LT(fl(s.particles[0].position.z), 800.0f);
      EXPECT_EQ(s.particles[0].range, c.kind == kHeavySnow ? f32(200.0f) : f32(50.0f));
      // Eight draws a light flake: the name, x, y, two drifts, the fall and the height;
      // a heavy one draws its fall once more.
      EXPECT_EQ(rng.count, (c.kind == kHeavySnow ? 8u : 7u) * c.count);
    }
  }
}

TEST(Snow, TheGroupComesFromTheGroundsListOrIsTheFields) {
  SnowGroups groups;
  // Only type 5 is filled in, with a different name in each list. Type 6 therefore meets an empty
  // entry, and it, a type past the end and missing lists all fall back to the field's own group.
  groups.ground_two[5] = "field_snow2";
  groups.other[5] = "field_snow";
  struct Case {
    const char* name;
    const SnowGroups* groups;
    std::uint32_t type, ground;
    const char* group;
  } kCases[] = {
      {"ground 2", &groups, 5, 2, "field_snow2"}, {"another ground", &groups, 5, 1, "field_snow"},
      {"an empty entry", &groups, 6, 2, "field_eff"}, {"a type past the lists", &groups, 11, 2, "field_eff"},
      {"no lists", nullptr, 5, 2, "field_eff"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(snow_group(c.groups, c.type, c.ground), c.group);
  }
}

TEST(Snow, TheBuildAddsTheGroundOnlyWhenTheFirstProbeAnswers) {
  // The ground is 5000 high everywhere but on the probe's row y 1.0.
  struct Case {
    const char* name;
    std::uint32_t probe;
    bool added;
  } kCases[] = {{"the probe answers", f32(7.0f), true}, {"the probe answers 0", 0, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    GroundSource ground;
    ground.tag = GroundSource::Owner;
    // Only the row at y 1.0 gives the probe's answer. The particles lie between 1700 and 4300 in
    // y, so their own lookups always get 5000.
    ground.owner = [&](std::uint32_t, std::uint32_t y) { return y == ps2f::kOne ? c.probe : f32(5000.0f); };
    Rng rng{3, 0};
    const SnowState s = snow_build(flakes(), field_of(5, 0), nullptr, ground, rng);
    ASSERT_FALSE(s.particles.empty());
    for (const SnowParticle& p : s.particles) {
      // Flakes start less than 800 above their base. With the ground added they lie from 5000 up
      // to 5800, without it below 800, so the two outcomes cannot be confused.
      EXPECT_EQ(fl(p.position.z) >= 5000.0f, c.added);
      EXPECT_LT(fl(p.position.z), c.added ? 5800.0f : 800.0f);
    }
  }
}

// A particle that passes 1300 from the viewer is moved by the full width of 2600. East: 1299.5 +
// 1.0 = 1300.5, less 2600 is -1299.5. At 1299.0 it is still inside and stays.
TEST(Snow, AParticlePastTheBoxReappearsOnTheOtherSide) {
  struct Case {
    const char* name;
    float x, drift, expect;
  } kCases[] = {{"east", 1299.5f, 1.0f, -1299.5f}, {"west", -1299.5f, -1.0f, 1299.5f}, {"inside", 1298.0f, 1.0f, 1299.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rng rng{3, 0};
    SnowState s = snow_build(flakes(), field_of(5, 0), nullptr, GroundSource{}, rng);
    // Cut to one particle before the reference is taken, as resizing the list later could leave
    // the reference dangling.
    s.particles.resize(1);
    SnowParticle& p = s.particles[0];
    p.position = {f32(5000.0f + c.x), f32(5000.0f), f32(400.0f), ps2f::kOne};
    p.velocity = {f32(c.drift), 0, f32(-1.0f), ps2f::kOne};
    snow_step_all(s, 3, view_at(5000.0f, 5000.0f), rng);
    EXPECT_EQ(fl(p.position.x), 5000.0f + c.expect);
    // The drawn position must follow the move to the other side, or the flake would be drawn where
    // it no longer is.
    EXPECT_EQ(p.drawn.x, p.position.x);
    EXPECT_EQ(p.drawn.z, f32(399.0f));
  }
}

TEST(Snow, AFlakeBelowTheGroundFallsAgainFromAbove) {
  Rng rng{3, 0};
  SnowState s = snow_build(flakes(), field_of(6, 9), nullptr, GroundSource{}, rng);
  s.particles.resize(1);
  SnowParticle& p = s.particles[0];
  // The ground is at 0, so one step takes the flake from 0.5 to -0.5 and starts it again.
  p.position.z = f32(0.5f);
  p.velocity.z = f32(-1.0f);
  // The build has already taken draws, so only the difference belongs to this step. It is two
  // fewer than a heavy flake takes when built, because the name is kept and the height is fixed at
  // 800.
  const std::uint32_t before = rng.count;
  snow_step_all(s, 3, view_at(0, 0), rng);
  EXPECT_EQ(p.position.z, f32(800.0f));
  // x, y, two drifts, the fall, then the heavy flake's own fall.
  EXPECT_EQ(rng.count - before, 6u);
  EXPECT_LE(fl(p.velocity.z), -10.0f);
  EXPECT_GT(fl(p.velocity.z), -50.0f);
}

TEST(Snow, AnEmberFadesOverItsLastThirtyOneFrames) {
  Rng rng{3, 0};
  SnowState s = snow_build(embers(), field_of(0, 0), nullptr, GroundSource{}, rng);
  s.particles.resize(1);
  SnowParticle& p = s.particles[0];
  // The step lowers the life before working out the fade, so 32 gives 31 / 100 in the first frame
  // checked.
  p.life = 32;
  snow_step_all(s, 3, view_at(0, 0), rng);
  // The console's division truncates: one unit below the nearest 0.31.
  EXPECT_EQ(p.scale_z, ps2f::div(ps2f::from_i32(31), f32(100.0f)));
  EXPECT_NEAR(fl(p.scale_z), 0.31f, 1e-7f);
  // After each frame the life is 32 less the frame's number, which takes the scale from 0.30 down
  // to 0.01 without skipping a value.
  for (int frame = 2; frame <= 31; ++frame) {
    snow_step_all(s, 3, view_at(0, 0), rng);
    EXPECT_EQ(p.scale_z, ps2f::div(ps2f::from_i32(32 - frame), f32(100.0f))) << frame;
  }
  EXPECT_EQ(p.scale_z, ps2f::div(ps2f::kOne, f32(100.0f)));
  // Its life out, it starts again on the ground with 20 to 79 frames.
  snow_step_all(s, 3, view_at(0, 0), rng);
  EXPECT_GE(p.life, 20);
  EXPECT_LT(p.life, 80);
  // A new life below 32 is already inside the fading part: with 20 frames the scale starts at 0.20
  // and not at 1.
  EXPECT_EQ(p.scale_z, p.life < 32 ? ps2f::div(ps2f::from_i32(p.life), f32(100.0f)) : ps2f::kOne);
}

// The length is an unsigned 16-bit field, so mode 2's 65526 is the same bits as -10.
TEST(Snow, TheRequestModeGivesTheLengthField) {
  struct Case {
    std::uint8_t mode;
    std::uint16_t length;
  } kCases[] = {{3, 20}, {2, 65526}, {0, 0}, {1, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mode);
    Rng rng{3, 0};
    SnowState s = snow_build(flakes(), field_of(5, 0), nullptr, GroundSource{}, rng);
    snow_step_all(s, c.mode, view_at(0, 0), rng);
    // The second step shows that the requests are made anew each time. If they were only added,
    // there would be two for each particle.
    snow_step_all(s, c.mode, view_at(0, 0), rng);
    ASSERT_EQ(s.requests.size(), s.particles.size());
    for (std::size_t i = 0; i < s.requests.size(); ++i) {
      const EffectDraw& e = s.requests[i];
      EXPECT_EQ(e.length, c.length);
      EXPECT_EQ(e.group, "field_eff");
      // Request i belongs to particle i, so the two lists must keep the same order. The position
      // is the drawn one, not the particle's own.
      EXPECT_EQ(e.name, s.particles[i].name);
      EXPECT_EQ(e.position, s.particles[i].drawn);
      EXPECT_EQ(e.flags, (std::array<std::uint8_t, 2>{0, 1}));
      EXPECT_EQ(e.frame, 0);
    }
  }
}

TEST(Snow, TheFieldsFrameStepsTheFlakesAndDrawsThem) {
  const SnowParams params = flakes();
  // This record refers to the parameters by address, so they must live as long as the systems
  // built from it.
  const ParamRecord record{&params};
  BuildContext b;
  b.field = field_of(5, 0);
  // Both entries have the same system number, but the one without a record becomes an inert system
  // and adds no commands to the 30 below.
  const SystemDesc descs[] = {{11, &record}, {11, nullptr}};
  auto systems = Systems::from_descs(descs, b);
  ASSERT_TRUE(systems) << systems.error();
  EXPECT_TRUE(std::holds_alternative<Inert>(systems->entries[1].state));
  constexpr ScheduleStep kStep[] = {run(11)};
  world::testing::BareArea area(world::AreaType::Field);
  battle::Camera camera;
  FrameView view;
  view.camera = &camera;
  std::vector<DrawCommand> commands;
  Rng rng{5, 0};
  FrameContext frame;
  frame.area = &area;
  frame.view = &view;
  frame.commands = &commands;
  frame.rng = &rng;
  systems->update(kStep, frame);
  // A reference into the systems' own state, good only while they live.
  const auto& snow = *std::get<std::shared_ptr<SnowState>>(systems->entries[0].state);
  ASSERT_EQ(commands.size(), 30u);
  std::vector<DrawEntry> items;
  collect_draw_items(commands, *systems, frame, items);
  ASSERT_EQ(items.size(), 30u);
  // The fifth item must show the fifth request, so a draw command leads back to its particle by
  // index.
  EXPECT_EQ(std::get<EffectItem>(items[4]).effect, snow.requests[4]);
}

}  // namespace
}  // namespace tovel::systems::snow_particle_tests
