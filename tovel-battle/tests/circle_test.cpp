/*
 * Drives a magic circle frame by frame and checks its phases, its ring of particles and the counts
 * it leaves in the save. CircleArea spawns the circle into an area whose CircleWorld gives fixed
 * answers, and frame() writes the distance before calling entry::step_circle. Nearness takes the
 * circle from phase 0 to 1, phases 1 and 2 run for a set number of frames, phase 3 waits for the
 * body clip to wrap, and phase 4 ends with the circle closing. Events pile up in the context until
 * a test clears them.
 */
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "entry_kit.h"
#include "float_bits.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/spawn.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/data/savedata.h"

namespace tovel::battle {
namespace {

using testkit::EntryArea;
using testkit::point;

using testkit::f32;

// A world whose camera always sees the circle at full brightness, and whose body clip
// wraps when told to.
class CircleWorld final : public EntryWorld {
 public:
  // Phase 3 lasts until the pose call reports a wrap, so a test holds the circle there by leaving
  // this false.
  bool wraps = false;
  std::vector<std::string> objects;
  bool in_camera_arc(const ps2f::Vec4&, std::uint16_t) override { return true; }
  std::uint32_t camera_approach(const ps2f::Vec4&, std::uint32_t, std::uint32_t, std::uint32_t,
                                std::uint32_t) override {
    return ps2f::kOne;
  }
  std::uint8_t advance_member_pose(Slot, bool, std::uint32_t) override { return wraps ? 1 : 0; }
  void set_member_object(Slot, bool, std::span<const std::uint8_t> name) override {
    objects.emplace_back(name.begin(), name.end());
  }
};

// One circle in an area, with or without a player standing in the party list.
struct CircleArea {
  EntryArea a;
  CircleWorld world;
  Slot circle = 0;
  explicit CircleArea(bool player, std::int32_t group_word = 0) {
    // The context keeps a pointer to the `world` beside it, so a CircleArea has to stay where it
    // was built; a copy would still point at the first one's world.
    a.cx.world = &world;
    if (player) {
      a.cx.player_slot = a.scene.push(Chara::new_inline({}, {}), 0);
      a.states.resize(1);
    }
    // Made once the world and player are in the context it is built from, and before the spawn,
    // which needs the chains.
    a.chains = EntryChains::make(a.cx);
    EntryPlacement p = a.at(100, 100, 1, kCircleKind);
    p.group_mode = 1;
    p.group_kind = 5;
    p.group_size = 1;
    p.group_word = group_word;
    circle = entry::spawn_circle(a.chains, a.cx, p);
  }
  EntryBoxState& box() { return *a.chains.boxed(circle); }
  // One frame at the distance; true when the circle closed.
  bool frame(std::uint32_t distance) {
    // Distances are the bits of a float, so a plain 0 means 0.0. `near` is set on each call, while
    // `far` stays as the test left it.
    box().distance = distance;
    box().near = 1;
    return entry::step_circle(a.chains, a.cx, a.hooks, circle);
  }
  std::size_t live() {
    return static_cast<std::size_t>(std::ranges::count_if(box().circle.particles, [](const CircleParticle& p) {
      return p.kind != 0;
    }));
  }
  std::size_t events(std::uint8_t kind) const {
    return static_cast<std::size_t>(std::ranges::count_if(a.cx.events, [&](const EntryEvent& e) {
      return e.kind == kind;
    }));
  }
};

// 3000.0002f is the next float above 3000.0, so the first two cases pin the limit as inclusive to
// the last bit. A negative distance opens the circle too, as the comparison heeds the sign.
TEST(MagicCircle, OpensWithinExactlyThreeThousand) {
  struct Case {
    const char* name;
    std::uint32_t distance;
    std::int32_t phase;
  } kCases[] = {
      {"exactly 3000.0", f32(3000.0f), 1},
      {"3000.0002", f32(3000.0002f), 0},
      {"standing on it", 0, 1},
      {"a negative distance", f32(-5.0f), 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CircleArea area(true);
    EXPECT_FALSE(area.frame(c.distance));
    EXPECT_EQ(area.box().circle.phase, c.phase);
    EXPECT_EQ(area.events(3), c.phase == 1 ? 2u : 0u) << "cues 216 and 217";
  }
}

TEST(MagicCircle, WithoutAPlayerItIdlesEmittingThreeParticlesAFrameAndLightsItsRing) {
  CircleArea area(false);
  for (std::size_t n = 1; n <= 10; ++n) {
    area.frame(f32(6999.0f));
    ASSERT_EQ(area.live(), 3 * n);
  }
  EXPECT_EQ(area.box().circle.phase, 0);
  EXPECT_EQ(area.events(13), 1u) << "shown once";
  EXPECT_EQ(area.events(15), 10u) << "a brightness every frame within 7000.0";
  // One event per live particle and frame, new particles included: 3 + 6 + ... + 30 = 165 over the
  // ten frames.
  EXPECT_EQ(area.events(16), 3u * (1 + 10) * 10 / 2);
  area.a.cx.events.clear();
  area.frame(f32(7000.0f));
  EXPECT_EQ(area.events(15), 0u) << "no ring at 7000.0";
  // Far away while waiting it hides and stops.
  area.box().far = 1;
  const std::size_t live = area.live();
  entry::step_circle(area.a.chains, area.a.cx, area.a.hooks, area.circle);
  // The list was cleared above, so this single event 13 is the hiding one, which carries the value
  // 0.
  EXPECT_EQ(area.events(13), 1u);
  EXPECT_EQ(area.a.cx.events.back().value, 0);
  EXPECT_EQ(area.live(), live);
}

// Fifty frames emit 150 particles into 128 places. `next` stands still until the ring is full,
// then moves on once for each particle overwritten, 22 times in all.
TEST(MagicCircle, TheRingHoldsAtMostOneHundredAndTwentyEightAndOverwritesTheOldest) {
  CircleArea area(false);
  for (int n = 0; n < 50; ++n) area.frame(f32(9000.0f));
  EXPECT_EQ(area.live(), CircleState::kParticles);
  EXPECT_EQ(area.box().circle.next, 150 - 128);
}

// The ring moves its steady particles together; every frame must leave each particle as
// stepping the live ones one at a time in ring order would, draws included, through every
// phase and so every kind of particle. The frame of the release draws for its group, so
// it is only carried over.
TEST(MagicCircle, TheRingMovesAsItsParticlesOneAtATimeWould) {
  CircleArea area(true);
  // This has to be an Lcg64: the loop casts the area's generator to that type by reference, which
  // throws for any other.
  area.a.use_random(std::make_unique<Lcg64>(1234));
  int compared = 0;
  for (int frame = 0; frame < 260; ++frame) {
    // The ring and the generator are both copied before the frame, so the shadow starts from the
    // same particles and the same point in the draws. Fresh copies each time keep a skipped frame
    // from upsetting later comparisons.
    CircleState shadow = area.box().circle;
    Lcg64 random = dynamic_cast<Lcg64&>(*area.a.random);
    const std::int32_t phase = shadow.phase;
    area.world.wraps = frame > 160;
    // At 5000.0 the circle stays in phase 0 for 60 frames, then 2000.0 opens it. The clip wraps
    // from frame 161 on, which lets phase 3 end.
    area.frame(f32(frame < 60 ? 5000.0f : 2000.0f));
    const CircleState& after = area.box().circle;
    if (after.phase == 4 && after.counter > 60) break;
    // Frames that change the phase are passed over, except the opening one, which starts from
    // phase 0.
    if (phase != 0 && phase != after.phase) continue;
    // The phase as the frame left it, its particles emitted and stepped one by one.
    shadow.phase = after.phase;
    shadow.counter = after.counter;
    EntryCx cx = area.a.cx;
    cx.random = &random;
    shadow.emit_particles(area.a.scene.at(area.circle).pos);
    for (CircleParticle& p : shadow.particles) {
      if (p.kind != 0) p.step(cx, true);
    }
    for (std::size_t i = 0; i < CircleState::kParticles; ++i) {
      // Taking `last` from the real ring leaves that one field out of the comparison.
      shadow.particles[i].last = after.particles[i].last;
      ASSERT_EQ(shadow.particles[i], after.particles[i]) << "frame " << frame << ", particle " << i;
    }
    // Equal generators show that both ways took the same number of draws, which equal particles
    // alone would not.
    ASSERT_EQ(random, dynamic_cast<Lcg64&>(*area.a.random)) << frame;
    ++compared;
  }
  EXPECT_EQ(area.box().circle.phase, 4);
  EXPECT_GT(compared, 200);
}

// A new particle takes its turn in one go from the three angles' sines and cosines; that
// must be the identity turned about x, then y, then z by the same 16-bit angles. Every
// angle goes through each axis, the other two drawn, after the quarter and half turns.
TEST(MagicCircle, ANewParticlesTurnInOneGoIsTheIdentityTurnedThreeTimes) {
  using ps2f::Mat4;
  auto chain = [](const std::array<std::uint16_t, 3>& u) {
    // The cast makes the upper half of the range negative: 0xC000 becomes -0x4000, a quarter turn
    // back.
    auto turn = [&](std::size_t axis) { return angle_to_radians(static_cast<std::int16_t>(u[axis])); };
    return Mat4::rotate_z(Mat4::rotate_y(Mat4::rotate_x(Mat4::identity(), turn(0)), turn(1)), turn(2));
  };
  auto in_one_go = [](const std::array<std::uint16_t, 3>& u) {
    std::array<ps2f::SinCos, 3> turns;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      turns[axis] = ps2f::sin_cos(angle_to_radians(static_cast<std::int16_t>(u[axis])));
    }
    return Mat4::from_srt_xyz_by({0, 0, 0, 0}, turns, {ps2f::kOne, ps2f::kOne, ps2f::kOne, ps2f::kOne});
  };
  struct Case {
    const char* name;
    std::array<std::uint16_t, 3> angles;
  } kCases[] = {
      {"no turn", {0, 0, 0}},
      {"quarter turns", {0x4000, 0x4000, 0x4000}},
      {"half turns", {0x8000, 0x8000, 0x8000}},
      {"back quarter turns", {0xC000, 0xC000, 0xC000}},
      {"the smallest turns", {1, 0xFFFF, 1}},
      {"mixed", {0x4000, 0x8000, 0xC000}},
  };
  for (const Case& c : kCases) EXPECT_EQ(in_one_go(c.angles), chain(c.angles)) << c.name;
  Lcg64 random(77);
  int wrong = 0;
  // Three axes of 65,536 angles make 196,608 comparisons. Mismatches are counted, so a broken turn
  // reports one failure with a total instead of one for each angle.
  for (std::size_t axis = 0; axis < 3; ++axis) {
    for (std::uint32_t u = 0; u < 0x10000; ++u) {
      std::array<std::uint16_t, 3> angles{static_cast<std::uint16_t>(random.next_u32()),
                                          static_cast<std::uint16_t>(random.next_u32()),
                                          static_cast<std::uint16_t>(random.next_u32())};
      angles[axis] = static_cast<std::uint16_t>(u);
      if (!(in_one_go(angles) == chain(angles))) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// New particles take the first free places on from `next`, then the oldest of a full
// ring, each place looked for as if it were the only one: a free kind leaves its place
// free for the next one, even one it took over in a full ring.
TEST(MagicCircle, NewParticlesTakeTheFreePlacesOnFromNextThenTheOldest) {
  ps2f::Mat4 at_circle = ps2f::Mat4::identity();
  at_circle[3].x = f32(12.0f);
  // The model to compare with: it works on its own copy and searches afresh from `next` for each
  // particle. In a ring with 3 and 90 free and next at 40, four particles go to 90, 3, 40 and 41,
  // and next ends at 42.
  auto one_by_one = [&](CircleState c, std::uint32_t kind, std::int32_t n) {
    for (std::int32_t k = 0; k < n; ++k) {
      std::size_t at = CircleState::kParticles;
      for (std::size_t i = 0; i < CircleState::kParticles; ++i) {
        const std::size_t j = (static_cast<std::size_t>(c.next) + i) % CircleState::kParticles;
        if (c.particles[j].kind == 0) {
          at = j;
          break;
        }
      }
      if (at == CircleState::kParticles) {
        // A takeover in a full ring moves `next`; filling a free place does not. With kind 0 and
        // next at 127, the first particle frees place 127 and moves next to 0, and the other two
        // then find 127 free again.
        at = static_cast<std::size_t>(c.next);
        c.next = (c.next + 1) % static_cast<std::int32_t>(CircleState::kParticles);
      }
      CircleParticle& p = c.particles[at];
      // The place's cycle_length survives the takeover, while the other fields start again from
      // their defaults.
      const std::uint16_t length = p.cycle_length;
      p = CircleParticle{};
      p.kind = kind;
      p.matrix = at_circle;
      p.cycle_length = length;
      p.spawn_counter = static_cast<std::int16_t>(c.counter);
    }
    return c;
  };
  struct Case {
    const char* name;
    bool all_free;
    std::vector<std::size_t> free;
    std::int32_t next;
    std::uint32_t kind;
    std::int32_t n;
  } kCases[] = {
      {"an empty ring", true, {}, 0, 1, 5},
      {"a full ring wrapping its oldest", false, {}, 126, 1, 4},
      {"two free among a full ring", false, {3, 90}, 40, 2, 4},
      {"free places behind next come last", false, {10, 50, 127}, 60, 4, 3},
      {"no particles", false, {5}, 0, 3, 0},
      {"the free kind in a full ring", false, {}, 127, 0, 3},
      {"the free kind with one free place", false, {7}, 20, 0, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CircleState ring;
    ring.reset(9);
    ring.next = c.next;
    ring.counter = 17;
    for (std::size_t i = 0; i < CircleState::kParticles; ++i) {
      const bool free = c.all_free || std::ranges::count(c.free, i) != 0;
      ring.particles[i].kind = free ? 0 : static_cast<std::uint32_t>(1 + i % 4);
      // Each place gets its own age, so a particle put in the wrong place shows in the comparison.
      ring.particles[i].age = static_cast<std::int16_t>(i);
    }
    const CircleState want = one_by_one(ring, c.kind, c.n);
    ring.add_particles(c.kind, at_circle, c.n);
    EXPECT_EQ(ring, want);
  }
}

// A group word of -1 makes the circle count and 0 does not. At 10000 the overall count stays put,
// yet the dungeon count still goes from 0 to 1 and event 5 is still sent.
TEST(MagicCircle, TheLastCountedCircleOfADungeonCountsOverallAndForDungeons) {
  struct Case {
    const char* name;
    std::int32_t group_word;
    std::uint16_t circles_before;
    std::uint16_t circles_after, dungeon_after;
    std::size_t completed;
  } kCases[] = {
      {"counted", -1, 7, 8, 1, 1},
      {"held at 10000", -1, 10000, 10000, 1, 1},
      {"a circle the area placed itself", 0, 7, 7, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CircleArea area(true, c.group_word);
    area.a.cx.area_kind = 2;
    area.a.save.set_u16(entry_save::kCircles, c.circles_before);
    area.frame(0);
    ASSERT_EQ(area.box().circle.phase, 1);
    // The cap of 100 in this loop and the later ones keeps a circle stuck in a phase from hanging
    // the test.
    int frames = 0;
    while (area.box().circle.phase == 1 && frames < 100) area.frame(0), ++frames;
    EXPECT_EQ(frames, 32);
    EXPECT_EQ(area.world.objects.back(), "ANM_xmagcir2");
    frames = 0;
    while (area.box().circle.phase == 2 && frames < 100) area.frame(0), ++frames;
    EXPECT_EQ(frames, 22);
    EXPECT_EQ(area.a.chains.walk(EntryChains::kObjects).size(), 1u) << "the group it brings";
    area.frame(0);
    EXPECT_EQ(area.box().circle.phase, 3);
    area.world.wraps = true;
    area.frame(0);
    area.frame(0);
    ASSERT_EQ(area.box().circle.phase, 4);
    // Starts at 1 because the closing frame ends the loop without an increment: 65 increments and
    // that frame make 66.
    frames = 1;
    while (!area.frame(0) && frames < 100) ++frames;
    EXPECT_EQ(frames, 66);
    EXPECT_EQ(area.a.save.u16_at(entry_save::kCircles), c.circles_after);
    EXPECT_EQ(area.a.save.u16_at(entry_save::kDungeonCircles), c.dungeon_after);
    EXPECT_EQ(area.events(5), c.completed);
  }
}

// A draw of 11 brings an object just as 3 does, so the draw is not compared whole. The group size
// is 1, so its one member lands in either the object chain or the foe chain.
TEST(MagicCircle, AGroupOfNoSetModeBringsAnObjectOnADrawOfThree) {
  struct Case {
    std::uint32_t draw;
    std::size_t objects, foes;
  } kCases[] = {{3, 1, 0}, {11, 1, 0}, {4, 0, 1}, {0, 0, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.draw);
    EntryArea a;
    a.use_random(std::make_unique<testkit::CountingRand>(c.draw));
    a.chains = EntryChains::make(a.cx);
    EntryPlacement origin = a.at(0, 0, 1, kCircleKind);
    origin.group_mode = -1;
    origin.group_kind = 2;
    origin.group_size = 1;
    entry::spawn_circle_group(a.chains, a.cx, a.hooks, origin, 0);
    EXPECT_EQ(a.chains.walk(EntryChains::kObjects).size(), c.objects);
    EXPECT_EQ(a.chains.walk(EntryChains::kFoes).size(), c.foes);
  }
}

// The word under test is the low 16 bits. The 12 above it is the same in each case, so the word
// alone decides.
TEST(MagicCircle, OnlyCircleWordsOfZeroAndOneGivePlacements) {
  EntryArea a;
  for (const std::uint64_t low : {0u, 1u, 2u, 0xFFFFu}) {
    EXPECT_EQ(circle_placement(low | (std::uint64_t{12} << 16), {}, point(0, 0), a.cx).has_value(), low <= 1) << low;
  }
}

TEST(MagicCircleDeathTest, AFoeInTheCircleChainIsNoMagicCircle) {
  EntryArea a;
  a.chains = EntryChains::make(a.cx);
  a.scene.push(Chara::new_inline({}, {}), 1);
  // Slot 0 needs its entry before a foe can be written there. step_circle then finds an entry of
  // the wrong type and dies with the message instead of stepping it.
  a.chains.cover(0);
  a.chains.entries[0] = FoeEntry{};
  EXPECT_DEATH(entry::step_circle(a.chains, a.cx, a.hooks, 0), "not a magic circle");
}

}  // namespace
}  // namespace tovel::battle
