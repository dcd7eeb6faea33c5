/*
 * Tests the firefly swarms from the bottom up: the looping curves that move them, spawning, the
 * per-frame step, the effect requests and the draw commands made from those. Random draws are part
 * of the behaviour under test, so many checks compare the generator's count as well as the
 * results; an extra or reordered draw would shift what follows. A swarm is spawned, stepped each
 * frame and then asked for requests, which list its head, its trail and its sparks in that order.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "tovel/world/field/firefly.h"
#include "tovel/world/systems/items.h"

namespace tovel::field::firefly_tests {
namespace {

using systems::AmbientContext;

constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }
float real(std::uint32_t w) { return std::bit_cast<float>(w); }

// A view around the origin whose box reaches 24000 each way, as a field's does.
AmbientContext open_view() {
  AmbientContext c;
  c.viewer = {0, 0, 0, ps2f::kOne};
  c.box = {f32(-24000.0f), f32(-24000.0f), f32(24000.0f), f32(24000.0f)};
  return c;
}

TEST(SwarmCurve, PassesItsKnotsHoldsItsTailAndLoopsForOneFrame) {
  // Five knots over 300 frames leave four gaps of 300 / 4 = 75 frames. The last knot opens a tail
  // of 10 more, so a full pass takes 310.
  const std::array<std::uint32_t, 5> knots{f32(1200), f32(600), f32(0), f32(600), f32(1200)};
  Curve c = build_curve(knots, 300);
  ASSERT_EQ(c.segments.size(), 5u);
  const std::int32_t starts[] = {0, 75, 150, 225, 300};
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(c.segments[k].start, starts[k]);
    EXPECT_EQ(real(c.segments[k].duration), k == 4 ? 10.0f : 75.0f);
  }
  // Each knot is reached on the frame its segment starts.
  struct Seen {
    std::int32_t frame;
    float value;
  } kSeen[] = {{75, 600}, {150, 0}, {225, 600}, {300, 1200}};
  std::int32_t frame = 0;
  for (const Seen& s : kSeen) {
    std::uint32_t v = 0;
    while (frame < s.frame) {
      // A step moves the time on before it reads the curve, so the 75th call returns the knot that
      // starts at 75.
      v = curve_step(c);
      ++frame;
      EXPECT_EQ(c.looped, 0) << frame;
    }
    EXPECT_FLOAT_EQ(real(v), s.value) << "frame " << s.frame;
  }
  // These steps cross the tail, frames 301 to 309, without raising the loop mark.
  for (; frame < 309; ++frame) {
    curve_step(c);
    EXPECT_EQ(c.looped, 0);
  }
  // Frame 310 wraps to the start for one frame's loop mark.
  EXPECT_FLOAT_EQ(real(curve_step(c)), 1200.0f);
  EXPECT_EQ(c.looped, 1);
  EXPECT_EQ(c.time, 0);
  EXPECT_EQ(c.index, 0u);
  curve_step(c);
  EXPECT_EQ(c.looped, 0);
  EXPECT_EQ(c.time, 1);
}

TEST(SwarmCurve, StartsOnTheChordAndWeighsTheTangentsByDuration) {
  const std::array<std::uint32_t, 4> knots{f32(100), f32(400), f32(200), f32(100)};
  const Curve c = build_curve(knots, 300);
  // The chord is 400 - 100 = 300. The first knot has no segment before it to weigh in.
  EXPECT_FLOAT_EQ(real(c.segments[0].a1), 300.0f);  // v1 - v0, not a mean
  // Knot 1: (75 * 300 + 75 * -200) / 150.
  EXPECT_FLOAT_EQ(real(c.segments[1].a1), 50.0f);
  EXPECT_FLOAT_EQ(real(c.segments[0].a0), 100.0f);
  // The tail segment runs from the last knot back to itself, ending flat.
  const CurveSegment& tail = c.segments[3];
  EXPECT_FLOAT_EQ(real(tail.a0), 100.0f);
  // With u running from 0 to 1 the curve is a0 + a1 u + a2 u^2 + a3 u^3. A zero sum here means it
  // ends at a0 again, and the zero sum below means its slope there is 0.
  EXPECT_NEAR(real(tail.a3) + real(tail.a2) + real(tail.a1), 0.0f, 1e-4);
  EXPECT_NEAR(3 * real(tail.a3) + 2 * real(tail.a2) + real(tail.a1), 0.0f, 1e-4);
}

TEST(Swarm, SpawningDrawsInItsOrderAndTakesTheVariantsTable) {
  const systems::GroundSource ground{};
  struct Case {
    bool digital;
    const char* head;
    std::int32_t loop;
    std::uint64_t capacity;
    std::int32_t period;
    float head_size, last_trail;
  } kCases[] = {
      {false, "EFF_sfpfir_1", 300, 8, 1, 1.0f, 0.0f},
      {true, "EFF_sfzdigi0", 600, 16, 6, 2.4f, 2.4f},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.head);
    Rng rng{77, 0};
    // The copy starts in the same state, so its draws foretell what spawning will take from rng:
    // the counter, x, y and the raise, in that order.
    Rng copy = rng;
    const std::uint32_t r1 = copy.next(), r2 = copy.next(), r3 = copy.next(), raise = copy.next();
    const Swarm s = spawn_swarm(k.digital, f32(48000.0f), f32(48000.0f), ground, rng);
    EXPECT_EQ(rng.count, 13u);  // three to place it, one to raise it, nine for its knots
    EXPECT_EQ(s.counter, static_cast<std::int32_t>(r1 % 100));
    EXPECT_FLOAT_EQ(real(s.centre.x), static_cast<float>(r2 % 48000));
    EXPECT_FLOAT_EQ(real(s.centre.y), static_cast<float>(r3 % 48000));
    // The raise lands between 100 and 299, and with an empty ground source it is the whole height.
    EXPECT_FLOAT_EQ(real(s.centre.z), static_cast<float>(raise % 200 + 100));
    EXPECT_EQ(s.previous, s.centre);
    EXPECT_EQ(s.head, k.head);
    EXPECT_EQ(s.offsets[0].length, k.loop);
    EXPECT_EQ(s.offsets[0].segments.size(), 5u);
    EXPECT_EQ(s.offsets[1].segments.size(), 4u);
    // The last knot repeats the first, so the curve closes without a jump when it loops.
    EXPECT_EQ(s.offsets[1].segments[3].knot, s.offsets[1].segments[0].knot);
    EXPECT_EQ(s.trail_capacity, k.capacity);
    EXPECT_EQ(s.trail_countdown, k.period);
    EXPECT_FLOAT_EQ(real(s.head_size), k.head_size);
    // Ordinary trail sizes fall from 0.6 to 0 at index 15, while digital ones stay at 2.4. An
    // ordinary swarm keeps 8 trail entries and so uses only the first half of that range.
    EXPECT_FLOAT_EQ(real(s.trail_sizes[0]), k.digital ? 2.4f : 0.6f);
    EXPECT_NEAR(real(s.trail_sizes[15]), k.last_trail, 1e-5);
  }
}

// A swarm that stays on its centre: every curve is flat at 0.
Swarm resting_swarm(bool digital, const ps2f::Vec4& centre) {
  // The random draws of making the swarm come from this local generator, so the callers' counts
  // start at 0. The curves and centre are then overwritten, which leaves nothing random in the
  // motion.
  Rng rng{1, 0};
  Swarm s = make_swarm(digital, 0, centre, rng);
  const std::array<std::uint32_t, 2> flat{0, 0};
  for (Curve& c : s.offsets) c = build_curve(flat, 300);
  s.centre = s.previous = centre;
  return s;
}

TEST(Swarm, MovesNearTheCameraOnlyOnceItIsFartherThan3000) {
  const AmbientContext view = open_view();
  // Adding 1 to the bit pattern gives the next float above 3000, about 0.00024 more, so the two
  // cases pin the limit as strictly greater.
  const std::uint32_t at = f32(3000.0f);
  struct Case {
    const char* name;
    std::uint32_t x;
    bool moved;
  } kCases[] = {{"at 3000", at, false}, {"one step further", at + 1, true}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    // A digital swarm throws no sparks, so no spark draws can blur the count checked below.
    Swarm s = resting_swarm(true, {k.x, 0, f32(50.0f), 0});
    s.fade = f32(0.5f);
    Rng rng{9, 0};
    step_swarm(s, view, rng);
    EXPECT_EQ(rng.count, k.moved ? 2u : 0u);
    if (k.moved) {
      // A moved swarm starts again from no fade, while one that stays gains 0.1 in the step, from
      // 0.5 to 0.6.
      EXPECT_EQ(s.fade, 0u);
      EXPECT_LT(std::fabs(real(s.centre.x)), 2500.5f);
      EXPECT_EQ(s.centre.z, 0u);  // no ground in this view
    } else {
      EXPECT_FLOAT_EQ(real(s.fade), 0.6f);
      EXPECT_EQ(s.centre.x, k.x);
    }
  }
}

TEST(Swarm, KeepsAtMostThreeSparksAndNoneWhenDigital) {
  const AmbientContext view = open_view();
  // With three sparks that will not turn this frame, a step draws nothing at all.
  Swarm full = resting_swarm(false, {0, 0, 0, 0});
  for (auto& slot : full.sparks) {
    SwarmSpark k;
    k.timer = 100;
    k.life = 100;
    slot = k;
  }
  // The count is held apart from the slots and has to be set with them; the loop further down
  // asserts that the two agree after each step.
  full.active_sparks = 3;
  Rng rng{3, 0};
  step_swarm(full, view, rng);
  EXPECT_EQ(rng.count, 0u);

  // Over many frames the ordinary swarm throws sparks but never more than three; the
  // digital one throws none.
  for (const bool digital : {false, true}) {
    SCOPED_TRACE(digital ? "digital" : "ordinary");
    Swarm s = resting_swarm(digital, {0, 0, 0, 0});
    Rng r{11, 0};
    bool any = false;
    for (int frame = 0; frame < 2000; ++frame) {
      step_swarm(s, view, r);
      std::int32_t held = 0;
      for (const auto& slot : s.sparks) held += slot ? 1 : 0;
      ASSERT_EQ(held, s.active_sparks);
      ASSERT_LE(s.active_sparks, 3);
      any = any || s.active_sparks > 0;
    }
    // This keeps the limit check from passing emptily: the ordinary swarm must have thrown at
    // least one spark, and the digital one none.
    EXPECT_EQ(any, !digital);
  }
}

TEST(Swarm, TrailFillsToItsCapacityAndRequestsFollowTheVariant) {
  const AmbientContext view = open_view();
  for (const bool digital : {false, true}) {
    SCOPED_TRACE(digital ? "digital" : "ordinary");
    Rng rng{21, 0};
    Swarm s = spawn_swarm(digital, f32(2000.0f), f32(2000.0f), systems::GroundSource{}, rng);
    ps2f::Vec4 before;
    // A digital trail takes a copy every 6 steps, so its 16 slots need about 96; 200 steps fill
    // either variant.
    for (int frame = 0; frame < 200; ++frame) {
      // The trail's newest entry is where the swarm stood before the step, so the position is
      // saved ahead of it.
      before = s.position;
      step_swarm(s, view, rng);
    }
    EXPECT_EQ(s.trail_length, s.trail_capacity);
    if (!digital) {
      EXPECT_EQ(s.trail[0], before);  // a copy a frame, the newest first
    }
    std::vector<systems::EffectDraw> out;
    const std::uint32_t drawn_before = rng.count;
    swarm_requests(s, view, "EFF_sfpfir_1", rng, out);
    std::size_t sparks = 0;
    for (const auto& slot : s.sparks) sparks += slot ? 1 : 0;
    // One head, the trail and then the sparks: the loops below rely on this order, with trail
    // entry k - 1 at out[k].
    ASSERT_EQ(out.size(), 1 + s.trail_capacity + sparks);
    // The digital variant draws one number for each of its 16 trail entries to pick a frame below
    // 15, so even making requests advances the generator.
    EXPECT_EQ(rng.count - drawn_before, digital ? 16u : 0u);
    EXPECT_EQ(out[0].name, s.head);
    EXPECT_EQ(out[0].flags, (std::array<std::uint8_t, 2>{0, 1}));
    EXPECT_EQ(out[0].frame, digital ? 0 : s.counter);
    EXPECT_EQ(out[0].scale_z, s.fade);
    for (std::size_t k = 1; k <= s.trail_capacity; ++k) {
      EXPECT_EQ(out[k].name, s.trail_name);
      EXPECT_EQ(out[k].group, "field_eff");
      EXPECT_EQ(out[k].scale_x, s.trail_sizes[k - 1]);
      EXPECT_EQ(out[k].length, 20);
      if (digital) {
        EXPECT_LT(out[k].frame, 15);
      }
    }
    for (std::size_t k = 1 + s.trail_capacity; k < out.size(); ++k) {
      EXPECT_EQ(out[k].name, "EFF_sfpfir_1");
      EXPECT_EQ(out[k].flags, (std::array<std::uint8_t, 2>{1, 1}));
    }
    // A hidden swarm asks for nothing.
    s.centre.z = f32(-500.0f);
    out.clear();
    swarm_requests(s, view, "EFF_sfpfir_1", rng, out);
    EXPECT_TRUE(out.empty());
  }
}

TEST(SwarmList, AnAreasSwarmsReachTheDrawItemsAndNoListGrows) {
  systems::BuildContext b;
  b.dungeon = std::make_shared<systems::DungeonModelSet>();
  auto list = std::make_shared<SwarmList>("EFF_sfzfir1");
  // The factory hands back the list the test already holds, so swarms spawned through it are the
  // ones the system steps.
  auto built = systems::area_fireflies_new({10, nullptr}, b, [&] { return list; });
  ASSERT_TRUE(built);
  Rng rng{5, 0};
  for (int i = 0; i < 5; ++i) list->spawn(i == 4, f32(48000.0f), f32(48000.0f), systems::GroundSource{}, rng);
  systems::Systems systems;
  systems.entries.push_back({10, std::make_shared<systems::AreaFireflies>(std::move(*built))});
  auto& s = *std::get<std::shared_ptr<systems::AreaFireflies>>(systems.entries[0].state);
  std::vector<systems::DrawCommand> commands;
  systems::FrameContext frame;
  frame.commands = &commands;
  const AmbientContext view = open_view();
  std::size_t most = 0;
  for (int step = 0; step < 10000; ++step) {
    // Emptied before each update, so the size compared below is that of a single step's commands.
    commands.clear();
    systems::area_fireflies_update(s, 0, view, &rng, frame);
    ASSERT_EQ(commands.size(), list->requests()->size());
    most = std::max(most, commands.size());
  }
  // Five heads, four trails of 8 and one of 16, and at most three sparks for each of four.
  EXPECT_LE(most, 5u + 4 * 8 + 16 + 4 * 3);
  for (const Swarm& w : list->swarms()) EXPECT_LE(w.trail_length, kTrailSlots);
  ASSERT_FALSE(commands.empty());
  // The item is looked up through the entry with id 10 and the requests of the latest update, so
  // the last command must lead to the last request.
  const auto item = systems::make_draw_item(commands.back(), systems, frame);
  ASSERT_TRUE(item);
  const auto* effect = std::get_if<systems::EffectItem>(&*item);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->effect, list->requests()->back());
}

}  // namespace
}  // namespace tovel::field::firefly_tests
