// A field's weather from its type and selector, and the thunder of a storm: where a bolt
// strikes, how long it shows, the screen flash and the roll heard after it.
#include "tovel/world/systems/rain.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "tovel/data/ps2f.h"

namespace tovel::systems::rain_tests {
namespace {

// Checks what weather and time of day a field's type and selector give, then runs the thunder of a
// storm frame by frame. Storm sets up two linked systems: the thunder, and a rain whose state
// holds the countdowns that the thunder reads and rewrites on a step. A countdown that runs out
// makes a bolt strike or the screen flash, and the flash is followed later by a sound request.
// Random results are checked by choosing a seed, by their range, and by the number of draws taken.
constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }
// Positions hold floats as raw 32-bit patterns, so they must be turned back before hypot can
// measure them.
float fl(std::uint32_t v) { return std::bit_cast<float>(v); }

TEST(FieldWeather, FollowsTheTypesRowAndItsDefault) {
  struct Case {
    std::uint32_t type;
    // The position in the row is the selector: for type 4, selectors 4 and 5 give 2, 6 and 7 give
    // 3, and 8 falls back to 0.
    std::array<std::uint32_t, 10> weather;  // selectors 0 to 9
  } kCases[] = {
      {0, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},  {3, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
      {4, {0, 0, 0, 1, 2, 2, 3, 3, 0, 0}},  {5, {4, 4, 4, 4, 5, 5, 5, 5, 5, 5}},
      {6, {4, 4, 4, 4, 5, 5, 5, 5, 5, 5}},  {7, {0, 0, 0, 1, 2, 2, 3, 3, 0, 0}},
      {10, {0, 0, 0, 1, 2, 2, 3, 3, 0, 0}}, {11, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type);
    for (std::uint32_t s = 0; s < 10; ++s) EXPECT_EQ(field_weather(c.type, s), c.weather[s]) << s;
  }
  // Zero is a real answer here and differs from none: type 4 gives 0 at selector 6 but nullopt at
  // 7, while type 5 already stops at 5.
  EXPECT_EQ(field_time_of_day(4, 6), 0u);
  EXPECT_EQ(field_time_of_day(4, 5), 2u);
  EXPECT_EQ(field_time_of_day(4, 7), std::nullopt);
  EXPECT_EQ(field_time_of_day(5, 4), 0u);
  EXPECT_EQ(field_time_of_day(5, 5), std::nullopt);
  EXPECT_EQ(field_time_of_day(0, 2), 2u);
}

TEST(Thunder, StrikesOnlyInAStorm) {
  struct Case {
    std::uint32_t type, selector;
    std::uint8_t state;
  } kCases[] = {{4, 6, 0}, {4, 7, 0}, {4, 8, 2}, {4, 5, 2}, {5, 6, 2}, {6, 7, 2}, {9, 6, 0}};
  for (const Case& c : kCases) {
    // Joins both inputs into one trace number, so type 4 with selector 6 shows as 406.
    SCOPED_TRACE(c.type * 100 + c.selector);
    FieldValues field;
    field.field_type = c.type;
    field.weather = c.selector;
    const Thunder t = thunder_build(field);
    EXPECT_EQ(t.bolts[0].state, c.state);
    EXPECT_EQ(t.bolts[3].object, "EFF_sfp8thu4");
    EXPECT_FALSE(t.output.shown);
  }
}

// The frame points at this object's own vectors and generator, so a Storm has to stay where it was
// built; a copy's frame would still point into the original.
struct Storm {
  std::vector<SystemEntry> entries;
  std::vector<DrawCommand> commands;
  std::vector<world::EffectNote> requests;
  AmbientContext view;
  Rng rng;
  FrameContext frame;

  explicit Storm(std::uint32_t seed) : rng{seed, 0} {
    FieldValues field;
    field.field_type = 4;
    field.weather = 6;
    entries.push_back({17, std::make_shared<Thunder>(thunder_build(field))});
    RainState rain;
    // At 1 the flash count runs out on the first step, while 750 keeps the roll out of the short
    // bolt test.
    rain.thunder.flash = 1;
    rain.thunder.roll = 750;
    entries.push_back({16, std::move(rain)});
    view.focus = {f32(100.0f), f32(200.0f), 0, ps2f::kOne};
    frame.commands = &commands;
    frame.requests = &requests;
    frame.rng = &rng;
  }
  Thunder& thunder() { return *std::get<std::shared_ptr<Thunder>>(entries[0].state); }
  // std::get throws if entry 1 no longer holds a RainState, so this can't be called once the rain
  // is replaced.
  ThunderFields& timers() { return std::get<RainState>(entries[1].state).thunder; }
  void step() {
    // Commands are cleared for each step and so count one frame, whereas requests pile up over the
    // whole test.
    commands.clear();
    thunder_update(thunder(), UpdateMessage::kStep, frame, view, OtherSystems(entries, 0));
  }
};

// A seed whose second draw is h with h % 6000 == want.
std::uint32_t seed_for(std::uint32_t want) {
  // Has no upper bound: want must be below 6000, or no remainder matches and the search never
  // returns.
  for (std::uint32_t s = 0;; ++s) {
    if (Rng::step(Rng::step(s)) % 6000 == want) return s;
  }
}

TEST(Thunder, ABoltStrikesAtItsDistanceForFourFrames) {
  struct Case {
    std::uint32_t h;
    float distance;
  } kCases[] = {{0, 15000.0f}, {5999, 9001.0f}, {3000, 12000.0f}};
  // The distance is 15000 less the remainder, so 5999 gives 9001 and 3000 gives 12000.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.h);
    Storm s(seed_for(c.h));
    s.step();
    const Thunder& t = s.thunder();
    const ps2f::Vec4& at = t.bolts[t.bolt].position;
    EXPECT_NEAR(std::hypot(fl(at.x), fl(at.y)), c.distance, 1.0f);
    EXPECT_EQ(at.z, f32(900.0f));
    EXPECT_EQ(s.rng.count, 4u);
    // The next strike is at least 30 frames off, so the five steps taken here see just one bolt.
    EXPECT_GE(*s.timers().flash, 30u);
    EXPECT_LE(*s.timers().flash, 59u);
    // Shown at the focus for four frames, asked for each of them.
    auto bolt = thunder_effect(t);
    ASSERT_TRUE(bolt);
    EXPECT_EQ(bolt->position.x, ps2f::add(at.x, f32(100.0f)));
    EXPECT_EQ(bolt->group, "field_eff");
    EXPECT_EQ(s.commands.size(), 1u);
    // The step above was the first shown frame; these three make four, and the step after them
    // draws nothing.
    for (int frame = 1; frame < 4; ++frame) s.step();
    EXPECT_EQ(s.commands.size(), 1u);
    s.step();
    EXPECT_TRUE(s.commands.empty());
    EXPECT_FALSE(thunder_effect(s.thunder()));
  }
}

TEST(Thunder, TheScreenFlashesAndTheThunderRollsAfterIt) {
  struct Case {
    std::uint8_t volume;
    std::uint32_t sound;
  } kCases[] = {{0, 236}, {1, 235}, {3, 235}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.volume);
    Storm s(9);
    s.view.precision = c.volume;
    // A flash count of 500 outlasts the 50 steps this case can take, so no strike adds its own
    // draws or commands.
    s.timers().flash = 500;
    s.timers().roll = 1;
    s.step();
    ASSERT_EQ(s.requests.size(), 1u);
    EXPECT_EQ(s.requests[0].kind, 6u);
    EXPECT_EQ(s.requests[0].value, 10u);
    EXPECT_EQ(s.requests[0].words[0], 0x80FFFFFFu);
    EXPECT_EQ(s.requests[0].words[3], f32(512.0f));
    EXPECT_GE(s.timers().roll, 900);
    EXPECT_LE(s.timers().roll, 1499);
    const std::int32_t delay = s.timers().echo;
    EXPECT_GE(delay, 30);
    EXPECT_LE(delay, 49);
    // Runs one step short of the delay: for 30, 29 steps stay silent and the thirtieth sends the
    // sound.
    for (std::int32_t f = 1; f < delay; ++f) s.step();
    EXPECT_EQ(s.requests.size(), 1u);
    s.step();
    ASSERT_EQ(s.requests.size(), 2u);
    EXPECT_EQ(s.requests[1].kind, 2u);
    EXPECT_EQ(s.requests[1].value, c.sound);
    EXPECT_EQ(s.timers().echo_pending, 0);
  }
}

TEST(Thunder, NeedsTheRainAndTheAreasGenerator) {
  struct Case {
    const char* name;
    bool rain, rng;
    std::uint8_t operation;
  } kCases[] = {{"no rain", false, true, 0}, {"no generator", true, false, 0}, {"a draw-only frame", true, true, 7}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Storm s(9);
    if (!c.rain) s.entries[1].state = Inert{};
    if (!c.rng) s.frame.rng = nullptr;
    thunder_update(s.thunder(), c.operation, s.frame, s.view, OtherSystems(s.entries, 0));
    EXPECT_EQ(s.rng.count, 0u);
    // The timers exist only while the rain does. A flash count still at 1 shows that the update
    // left it alone.
    if (c.rain) {
      EXPECT_EQ(s.timers().flash, 1u);
    }
    EXPECT_TRUE(s.commands.empty());
  }
  // A rain that has not counted yet leaves the strikes waiting.
  Storm s(9);
  s.timers().flash.reset();
  s.step();
  // An unset count ends at 0xFFFFFFFF, which is where 0 less 1 wraps to, so it is far from running
  // out and nothing is drawn.
  EXPECT_EQ(s.timers().flash, 0xFFFFFFFFu);
  EXPECT_EQ(s.rng.count, 0u);
}

}  // namespace
}  // namespace tovel::systems::rain_tests
