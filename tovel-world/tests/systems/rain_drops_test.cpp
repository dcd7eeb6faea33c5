// The rain's drops: which weather makes them, the streaks they are built with, how many
// numbers a frame draws, where the drops land and when a splash starts and ends.
#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <string>

#include "tovel/data/ps2f.h"
#include "tovel/battle/camera.h"
#include "tovel/world/systems/items.h"
#include "tovel/world/systems/rain.h"
#include "tovel/world/systems/tables.h"
#include "world_fakes.h"

namespace tovel::systems::rain_drop_tests {
namespace {

// Positions are kept as the bit patterns of floats, so these two convert between them without
// rounding and the tests can compare exactly.
constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }
float fl(std::uint32_t v) { return std::bit_cast<float>(v); }

FieldValues weather_of(std::uint32_t type, std::uint32_t selector) {
  FieldValues f;
  f.field_type = type;
  f.weather = selector;
  return f;
}

// A built rain with all that an update needs. The frame and the view hold pointers to members of
// this same object, so a copy would still write to the first one's lists and generator.
struct Shower {
  RainState rain;
  std::vector<DrawCommand> commands;
  std::vector<world::EffectNote> requests;
  Rng rng{77, 0};
  FrameContext frame;
  GroundSource ground;
  RainView view;

  Shower(std::uint32_t type, std::uint32_t selector) {
    // The build has its own generator, so the count in rng covers the steps alone and starts at 0.
    Rng built{5, 0};
    rain = rain_build(weather_of(type, selector), built);
    frame.commands = &commands;
    frame.requests = &requests;
    frame.rng = &rng;
    ground.tag = GroundSource::Owner;
    // A slope: the height is a tenth of x, so a streak's height shows where it landed.
    ground.owner = [](std::uint32_t x, std::uint32_t) { return ps2f::div(x, f32(10.0f)); };
    view.ground = &ground;
    view.centre = {f32(1000.0f), f32(2000.0f), 0, ps2f::kOne};
    view.camera = {f32(1100.0f), f32(1900.0f), f32(300.0f), ps2f::kOne};
    view.box = {f32(-4000.0f), f32(-4000.0f), f32(4000.0f), f32(4000.0f)};
  }
  void step(std::uint8_t operation = UpdateMessage::kStep) {
    // Cleared before each update, so the commands are those of one step; the rain's own requests
    // are left for the update to replace.
    commands.clear();
    rain_update(rain, operation, frame, view);
  }
};

TEST(Rain, OnlyRainAndStormMakeDrops) {
  struct Case {
    const char* name;
    std::uint32_t type, selector;
    std::set<std::string> streaks;
  } kCases[] = {
      {"fine", 4, 0, {}},
      {"cloudy", 4, 3, {}},
      {"light snow", 5, 0, {}},
      {"heavy snow", 6, 9, {}},
      {"a plain type's selector past its row", 0, 6, {}},
      {"rain", 4, 4, {"EFF_sfp8rai1", "EFF_sfp8rai2", "EFF_sfp8rai3", "EFF_sfp8rai4"}},
      {"storm", 9, 7, {"EFF_sfp8rai7", "EFF_sfp8rai8", "EFF_sfp8rai9", "EFF_sfp8rai10"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rng rng{5, 0};
    const RainState s = rain_build(weather_of(c.type, c.selector), rng);
    EXPECT_EQ(s.thunder.flash, std::nullopt);
    EXPECT_EQ(s.thunder.roll, 750);
    EXPECT_EQ(s.thunder.echo, 0);
    EXPECT_EQ(s.thunder.echo_pending, 0);
    std::set<std::string> seen;
    for (const RainDrop& d : s.drops) {
      seen.emplace(d.streak);
      EXPECT_GE(d.streak_frame, 0);
      EXPECT_LT(d.streak_frame, 20);
      EXPECT_EQ(d.position, (ps2f::Vec4{}));
      EXPECT_EQ(d.streak_at, (ps2f::Vec4{0, 0, 0, ps2f::kOne}));
    }
    // Fifty drops from seed 5 reach all four names, so the sets can be compared whole.
    EXPECT_EQ(seen, c.streaks);
    EXPECT_EQ(s.drops.size(), c.streaks.empty() ? 0u : 50u);
    // Two numbers for each of the fifty drops, and none at all where the weather has no drops.
    EXPECT_EQ(rng.count, c.streaks.empty() ? 0u : 100u);
  }
}

TEST(Rain, ADropsTwoDrawsPickItsStreakAndItsFrame) {
  Rng rng{5, 0};
  const RainState s = rain_build(weather_of(4, 6), rng);
  Rng again{5, 0};
  for (const RainDrop& d : s.drops) {
    // The order of the two draws matters: the first picks the streak, the second the frame.
    // Swapping them would change every drop for a given seed.
    const std::uint32_t r1 = again.next();
    const std::uint32_t r2 = again.next();
    // The remainder splits into four bands of 1000: a draw of 2500 gives 2, and 2 + 7 names
    // EFF_sfp8rai9.
    EXPECT_EQ(d.streak, "EFF_sfp8rai" + std::to_string(r1 % 4000 / 1000 + 7));
    EXPECT_EQ(d.streak_frame, static_cast<std::int32_t>(r2 % 20));
  }
}

TEST(Rain, WeatherWithoutDropsAsksNothing) {
  Shower s(4, 0);
  s.step();
  EXPECT_EQ(s.rng.count, 0u);
  EXPECT_TRUE(s.rain.requests.empty());
  EXPECT_TRUE(s.commands.empty());
  EXPECT_EQ(s.rain.thunder.flash, std::nullopt);
}

TEST(Rain, AStepDrawsTwiceADropAndOnceMoreTheFirstTime) {
  Shower s(4, 4);
  s.step();
  // Two numbers for each of fifty drops, plus one for the thunder's flash, which is still unset.
  // It is set from then on, so the next step adds 100 and the count reaches 201.
  EXPECT_EQ(s.rng.count, 101u);
  ASSERT_TRUE(s.rain.thunder.flash);
  EXPECT_GE(*s.rain.thunder.flash, 60u);
  EXPECT_LE(*s.rain.thunder.flash, 119u);
  std::size_t splashes = 0;
  // The flag counts as 0 or 1, so the sum is the number of drops that also ask for a splash.
  for (const RainDrop& d : s.rain.drops) splashes += d.splash_active;
  EXPECT_EQ(s.rain.requests.size(), 50u + splashes);
  ASSERT_EQ(s.commands.size(), s.rain.requests.size());
  for (std::size_t i = 0; i < s.commands.size(); ++i) {
    EXPECT_EQ(s.commands[i].code, 9);
    // A command carries only its place in the request list, so the two lists must keep the same
    // order.
    EXPECT_EQ(s.commands[i].index, i);
    EXPECT_EQ(s.commands[i].kind, 16);
  }
  s.step();
  EXPECT_EQ(s.rng.count, 201u);
}

TEST(Rain, DropsLandAroundTheCameraOnTheGround) {
  Shower s(4, 4);
  s.rng = {77, 0};
  s.step();
  // A second generator with the same seed replays the step; its first number goes to the flash and
  // has to be skipped before the drops' pairs.
  Rng again{77, 0};
  (void)again.next();
  for (std::size_t i = 0; i < s.rain.drops.size(); ++i) {
    SCOPED_TRACE(i);
    const RainDrop& d = s.rain.drops[i];
    // The offset runs from -1500 to 1499 around the camera: a draw of 2000 gives 500, so x is 1600
    // and, on this slope, the streak's height 160.
    const auto x = static_cast<float>(static_cast<std::int32_t>(again.next() % 3000) - 1500);
    const auto y = static_cast<float>(static_cast<std::int32_t>(again.next() % 3000) - 1500);
    EXPECT_EQ(fl(d.position.x), x + 1100.0f);
    EXPECT_EQ(fl(d.position.y), y + 1900.0f);
    EXPECT_EQ(d.position.z, 0u);
    EXPECT_EQ(d.streak_at.x, d.position.x);
    EXPECT_EQ(d.streak_at.z, ps2f::div(d.position.x, f32(10.0f)));
    EXPECT_EQ(d.streak_at.w, ps2f::kOne);
  }
  // A small box brings every drop within it around the centre.
  s.view.box = {f32(-500.0f), f32(-500.0f), f32(500.0f), f32(500.0f)};
  s.step();
  for (const RainDrop& d : s.rain.drops) {
    EXPECT_GE(fl(d.streak_at.x), 500.0f);
    EXPECT_LT(fl(d.streak_at.x), 1500.0f);
    EXPECT_GE(fl(d.streak_at.y), 1500.0f);
    EXPECT_LT(fl(d.streak_at.y), 2500.0f);
  }
}

TEST(Rain, AStreakAtItsLastFrameSplashesForFifteenFrames) {
  Shower s(9, 6);
  // With every other streak at frame 0, none can reach frame 19 in the sixteen steps of this test,
  // so the only splash is drop 3's.
  for (RainDrop& d : s.rain.drops) d.streak_frame = 0;
  s.rain.drops[3].streak_frame = 19;
  s.step();
  // A reference, so the later checks see the drop as the following steps leave it.
  const RainDrop& d = s.rain.drops[3];
  // The request below still shows frame 19, because the streak is asked for before its frame moves
  // on and wraps to 0.
  EXPECT_EQ(d.streak_frame, 0);
  EXPECT_EQ(d.splash_active, 1);
  EXPECT_EQ(d.splash_origin.z, f32(10.0f));
  EXPECT_EQ(d.splash_origin.x, d.position.x);
  ASSERT_EQ(s.rain.requests.size(), 51u);
  // The streak's request, then its splash's, both 20 frames long.
  const EffectDraw& streak = s.rain.requests[3];
  EXPECT_EQ(streak.frame, 19);
  // Requests follow the drops, each splash right after its own streak: streaks 0 to 3 take places
  // 0 to 3 and this splash takes 4.
  const EffectDraw& splash = s.rain.requests[4];
  EXPECT_EQ(splash.group, "field_eff");
  EXPECT_EQ(splash.name, "EFF_sfp8rai6");
  EXPECT_EQ(splash.frame, 0);
  EXPECT_EQ(splash.length, 20);
  EXPECT_EQ(splash.flags, (std::array<std::uint8_t, 2>{1, 1}));
  // The splash lies on the slope as well: its origin's 10 plus a tenth of its x.
  EXPECT_EQ(splash.position.z, ps2f::add(f32(10.0f), ps2f::div(splash.position.x, f32(10.0f))));
  // Frame 0 was the first step's, so frames 1 to 14 make fifteen in all, though the request's
  // length says 20.
  for (int frame = 1; frame < 15; ++frame) {
    s.step();
    EXPECT_EQ(s.rain.requests.size(), 51u) << frame;
    EXPECT_EQ(s.rain.requests[4].frame, frame);
  }
  // The flag drops in the same step that asks for frame 14, so that request is still in the list;
  // the following step is the first without it.
  EXPECT_EQ(d.splash_active, 0);
  s.step();
  // The splash is over, and no other streak has reached its last frame yet.
  EXPECT_EQ(s.rain.requests.size(), 50u);
}

TEST(Rain, ADrawOnlyFrameOrNoGeneratorChangesNothing) {
  struct Case {
    const char* name;
    std::uint8_t operation;
    bool rng;
  } kCases[] = {{"message 7", 7, true}, {"message 1", 1, true}, {"no generator", 0, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Shower s(4, 5);
    // One real step first, so there are requests and positions that a stray update could change.
    s.step();
    const RainState before = s.rain;
    const Rng rng = s.rng;
    if (!c.rng) s.frame.rng = nullptr;
    s.step(c.operation);
    EXPECT_EQ(s.rng, rng);
    EXPECT_EQ(s.rain.requests, before.requests);
    EXPECT_EQ(s.rain.drops[0].streak_frame, before.drops[0].streak_frame);
    EXPECT_EQ(s.rain.drops[0].position, before.drops[0].position);
    // The requests stay as they were, but no commands are made from them, so nothing is drawn in
    // such a frame.
    EXPECT_TRUE(s.commands.empty());
  }
}

TEST(Rain, TheFieldBuildsItsRainFromItsWeather) {
  struct Case {
    std::uint32_t type, selector;
    std::size_t drops;
  } kCases[] = {{4, 6, 50}, {4, 0, 0}, {5, 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type * 100 + c.selector);
    BuildContext context;
    context.field = weather_of(c.type, c.selector);
    const auto entry = build_system({16, nullptr}, context);
    ASSERT_TRUE(entry);
    const auto* rain = std::get_if<RainState>(&entry->state);
    ASSERT_TRUE(rain);
    EXPECT_EQ(rain->drops.size(), c.drops);
    // The numbers come out of the build context's own generator, two for each drop, so the rain
    // shifts the draws of whatever is built after it.
    EXPECT_EQ(context.rng.count, 2 * c.drops);
  }
}

TEST(Rain, RunsInTheAreaItIsSteppedInAndDrawsItsRequests) {
  BuildContext b;
  b.field = weather_of(4, 4);
  const SystemDesc descs[] = {{16, nullptr}};
  auto systems = Systems::from_descs(descs, b);
  ASSERT_TRUE(systems) << systems.error();
  constexpr ScheduleStep kStep[] = {run(16)};
  world::testing::BareArea area(world::AreaType::Field);
  battle::Camera camera;
  FrameView view;
  view.camera = &camera;
  struct Case {
    const char* name;
    bool area, view;
  } kCases[] = {{"no area", false, true}, {"no view", true, false}, {"in an area", true, true}};
  // The same systems go through all three cases. The last still draws 101 numbers, the count of a
  // first step, so the two skipped updates must have left the flash unset.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<DrawCommand> commands;
    Rng rng{5, 0};
    FrameContext frame;
    frame.area = c.area ? &area : nullptr;
    frame.view = c.view ? &view : nullptr;
    frame.commands = &commands;
    frame.rng = &rng;
    systems->update(kStep, frame);
    // Both the area and the view are needed; without either the update draws no numbers at all.
    const bool runs = c.area && c.view;
    EXPECT_EQ(rng.count, runs ? 101u : 0u);
    if (!runs) continue;
    const auto& rain = std::get<RainState>(systems->entries[0].state);
    ASSERT_EQ(commands.size(), rain.requests.size());
    std::vector<DrawEntry> items;
    collect_draw_items(commands, *systems, frame, items);
    ASSERT_EQ(items.size(), commands.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto* effect = std::get_if<EffectItem>(&items[i]);
      ASSERT_TRUE(effect);
      // Each command turns into the request at its own index, so the items keep the order of the
      // list.
      EXPECT_EQ(effect->effect, rain.requests[i]);
    }
  }
}

}  // namespace
}  // namespace tovel::systems::rain_drop_tests
