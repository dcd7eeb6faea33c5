// The summoned bodies' programs other than fire's: the soil body's charging rocks, the
// water body's eruption and the goblin body's descent, each from its cast to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "summoned_rig.h"
#include "tovel/effect/particle_model.h"
#include "tovel/effect/summoned.h"

namespace tovel::effect::summoned {
namespace {

using test::bits;

// Steps summon casts through their frames and checks the bodies they build and the requests,
// models and debris they leave behind. A whole cast goes through CastWatch: cast() runs it to its
// end while noting models and element ids, and count() and hits() then search the requests the
// host has gathered. body_of instead builds one body after the cast's first 30 frames, so its
// pieces can be read before they move. The remaining tests call a single step on a State or Piece
// filled in by hand.
struct CastWatch {
  BodyRig s;
  std::set<EffectId> debris;              // the element ids that were live after a frame
  std::vector<std::size_t> new_models;    // per frame, the "CMP_x037" models that appeared
  std::set<std::uint32_t> seen;

  // The cast of `row` from frame 0 until it ends, watching the pool and the tasks.
  void cast(std::int32_t row, int last = 600) {
    s.cast_at(row);
    // Stops when the cast ends or after frame `last`. Running out of frames raises no failure
    // here, so callers check finished themselves.
    for (int f = 0; f <= last && s.cast().finished == 0; ++f) {
      // One frame per call, so that the pool and the tasks can be looked at after each frame;
      // something made and gone within one frame is not noticed.
      s.run(f, f);
      // A model stays in its slot for many frames. Its serial goes into `seen` the first time, so
      // it is counted in the frame it appeared and not again.
      std::size_t models = 0;
      for (const TaskSlot& slot : s.w().tasks.slots)
        if (const auto* m = std::get_if<std::unique_ptr<ParticleModel>>(&slot.task))
          if ((*m)->object_name == particle_model_names(190).object && seen.insert((*m)->header.serial).second)
            ++models;
      new_models.push_back(models);
      // The set tells that an id was live at some point, not how many elements had it.
      for (const Element& e : s.w().elements.slots)
        if (e.live != 0) debris.insert(e.effect_id);
    }
  }
  // Matches the tag and the code in word 5, and word 6 as well when a value is given; without one,
  // any value matches. The tag matters too: the same code under kSoundAt and under kSoundAtWith is
  // counted apart.
  std::size_t count(std::uint32_t tag, std::uint32_t code, std::optional<std::uint32_t> value = {}) {
    return std::size_t(std::ranges::count_if(s.w().requests, [&](const HostRequest& q) {
      return q.tag() == tag && q.words[5] == code && (!value || q.words[6] == *value);
    }));
  }
  std::size_t hits() {
    const auto hit = [](const HostRequest& q) { return q.tag() == tag::kHitB; };
    return std::size_t(std::ranges::count_if(s.w().requests, hit));
  }
};

// Runs frames 0 to 29 of a fresh cast and then builds a body for it directly. The cast just added
// is the last in the list, hence size() - 1. The cast has moved on by then, so tests that also
// need a full run use a second rig.
Body body_of(BodyRig& s, std::int32_t row, std::uint32_t mask, std::uint32_t level) {
  s.cast_at(row);
  s.run(0, 29);
  EffectCx cx = s.cx();
  return new_body(cx, s.w().tasks.spells.size() - 1, mask, level);
}

TEST(SummonedPrograms, TheRocksWaitInPairsAndFlyInFromAfar) {
  BodyRig s;
  // One count per level, so level 4 reads the last entry and gets six rocks.
  s.w().tasks.systems.summoned.soil = {0, 0, 4, 6};
  const Body body = body_of(s, 208, 0x04, 4);
  ASSERT_EQ(body.state.pieces.size(), 6u);
  // Each pair waits 5 frames longer than the one before: rocks 2 and 3 wait 5, rocks 4 and 5 wait
  // 10.
  const std::int32_t delays[] = {0, 0, 5, 5, 10, 10};
  const ps2f::Vec4 centre{kTarget.x, kTarget.y, bits(180), ps2f::kOne};
  EXPECT_EQ(body.state.centre, centre);
  for (std::size_t i = 0; i < 6; ++i) {
    const ElementDraw& d = body.state.pieces[i].draw;
    EXPECT_EQ(body.state.pieces[i].delay, delays[i]);
    EXPECT_EQ(d.tag(), 2);
    EXPECT_EQ(d.bolt_end, centre);
    // A rock begins at the start of its path, whose end is the shared centre.
    EXPECT_EQ(d.position, d.bolt_start);
    // With every word 0 a rock starts 1000 out along x.
    EXPECT_EQ(d.position, (ps2f::Vec4{bits(1000), kTarget.y, bits(180), ps2f::kOne}));
    EXPECT_EQ(d.scale, (ps2f::Vec4{bits(3), bits(3), bits(3), ps2f::kOne}));
    EXPECT_EQ(d.velocity, (ps2f::Vec4{bits(50), bits(50), bits(50), ps2f::kOne}));
    // Alpha 0 with the fade switched on: a rock is unseen when it is made and fades in from there.
    EXPECT_EQ(d.alpha, 0u);
    EXPECT_EQ(d.fading, 1u);
  }
}

TEST(SummonedPrograms, EachRockBurstsWithItsSoundAndOnlyTheFirstHits) {
  struct Case {
    std::int32_t row;
    std::size_t rocks;
  } kCases[] = {{207, 4}, {208, 6}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.row);
    CastWatch r;
    r.s.w().tasks.systems.summoned.soil = {0, 0, 4, 6};
    r.cast(c.row);
    ASSERT_EQ(r.s.cast().finished, 1u);
    // The sounds grow with the number of rocks, 4 or 6, while the hit stays at one for the whole
    // cast.
    EXPECT_EQ(r.count(tag::kSoundAt, 65), c.rocks);
    EXPECT_EQ(r.hits(), 1u);
    EXPECT_TRUE(std::ranges::any_of(r.debris, [](EffectId id) { return id >= 134 && id <= 137; }));
  }
}

TEST(SummonedPrograms, TheWaterBodyAtLevelThreeCarriesAShowerAndNoDraws) {
  struct Case {
    std::int32_t row;
    std::uint32_t level;
    bool shower;
    std::size_t draws;
  } kCases[] = {{223, 3, true, 0}, {224, 4, false, 9}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.row);
    BodyRig s;
    // Level 3 has a count of 2 here and still gets no pieces, so the count matters to the level 4
    // body alone.
    s.w().tasks.systems.summoned.water = {0, 0, 2, 9};
    const Body body = body_of(s, c.row, 0x08, c.level);
    EXPECT_EQ(body.state.fall != nullptr, c.shower);
    ASSERT_EQ(body.state.pieces.size(), c.draws);
    for (std::size_t i = 0; i < c.draws; ++i) {
      // Integer division staggers the draws unevenly: i = 0, 1, 2, 3 give 1, 3, 6, 8, and the
      // last, i = 8, gives 21.
      EXPECT_EQ(body.state.pieces[i].delay, std::int32_t(5 * i / 2 + 1));
      EXPECT_EQ(body.state.pieces[i].draw.scale, (ps2f::Vec4{bits(10), bits(10), bits(10), ps2f::kOne}));
      // With every word 0 the distance is 100, no absolute value taken.
      EXPECT_EQ(body.state.pieces[i].draw.position, (ps2f::Vec4{bits(100), kTarget.y, bits(280), ps2f::kOne}));
    }
    if (c.shower) {
      // The shower runs at level 4 although the body carrying it is level 3.
      EXPECT_EQ(body.state.fall->level, 4u);
      EXPECT_EQ(body.state.fall->mask, 0x08u);
      EXPECT_EQ(body.state.fall->go, 1u);
    }
  }
}

TEST(SummonedPrograms, TheEruptionsSoundsComeEveryFourthDrawAndItsModelsWithTheOdd) {
  CastWatch r;
  // The count of nine gives draws 0 to 8, on which the sound and model totals below depend.
  r.s.w().tasks.systems.summoned.water = {0, 0, 2, 9};
  r.cast(224);
  ASSERT_EQ(r.s.cast().finished, 1u);
  // Draws 0, 4 and 8 sound; 1, 3, 5 and 7 each bring a model of the water's colour.
  EXPECT_EQ(r.count(tag::kSoundAtWith, 66, 52), 3u);
  // The models are noted per frame, so they are summed to compare the total over the whole cast.
  std::size_t models = 0;
  for (const std::size_t n : r.new_models) models += n;
  EXPECT_EQ(models, 4u);
  EXPECT_EQ(r.hits(), 1u);
  EXPECT_TRUE(std::ranges::any_of(r.debris, [](EffectId id) { return id >= 155 && id <= 158; }));
}

TEST(SummonedPrograms, TheLevelThreeEruptionEndsWithItsShower) {
  CastWatch r;
  r.s.w().tasks.systems.summoned.water = {0, 0, 2, 9};
  r.cast(223);
  ASSERT_EQ(r.s.cast().finished, 1u);
  EXPECT_GE(r.hits(), 1u);
  // The eruption's sound belongs to the draws, and level 3 has none.
  EXPECT_EQ(r.count(tag::kSoundAtWith, 66, 52), 0u);
}

TEST(SummonedPrograms, TheDescentFallsOntoTheGroundAndThrowsPlainDebris) {
  BodyRig s;
  const Body body = body_of(s, 293, 0xFC, 3);
  ASSERT_EQ(body.state.pieces.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    const Piece& p = body.state.pieces[i];
    // The pieces follow one another at 5 frames, from 0 for the first to 35 for the eighth.
    EXPECT_EQ(p.delay, std::int32_t(5 * i));
    EXPECT_EQ(p.draw.tag(), 14);
    // With no ground below, the landing is the high point's x and y at the target's height.
    EXPECT_EQ(p.draw.position, (ps2f::Vec4{bits(100), kTarget.y, bits(680), ps2f::kOne}));
    EXPECT_EQ(p.draw.bolt_end, (ps2f::Vec4{bits(100), kTarget.y, 0, ps2f::kOne}));
    EXPECT_EQ(p.draw.velocity.z, bits(-10));
    EXPECT_EQ(p.pull.z, bits(-10));
  }
  CastWatch r;
  r.cast(293);
  ASSERT_EQ(r.s.cast().finished, 1u);
  // Each of the eight pieces sounds once, but they share a single hit.
  EXPECT_EQ(r.count(tag::kSoundAt, 75), 8u);
  EXPECT_EQ(r.hits(), 1u);
  EXPECT_TRUE(r.debris.contains(163));
}

TEST(SummonedPrograms, TheFourthLevelDescentEndsAfterItsVolleysFrames) {
  BodyRig s;
  const Body body = body_of(s, 294, 0xFC, 4);
  ASSERT_EQ(body.state.pieces.size(), 8u);
  for (const Piece& p : body.state.pieces) {
    const particle::Generator* g = s.w().particles.find_generator(p.generator);
    ASSERT_NE(g, nullptr);
    // The generators are already in the pool when the body is built, but paused, so they wait for
    // their pieces.
    EXPECT_EQ(g->paused, 1);
    EXPECT_EQ(g->texture_override, 109);
    EXPECT_EQ(p.draw.bolt_end, (ps2f::Vec4{kTarget.x, kTarget.y, bits(680), ps2f::kOne}));
  }
  CastWatch r;
  r.cast(294);
  ASSERT_EQ(r.s.cast().finished, 1u);
  EXPECT_EQ(r.hits(), 1u);
}

TEST(SummonedPrograms, TheThunderBodyAlwaysHasSixBoltsTheFirstLarge) {
  struct Case {
    std::int32_t row;
    std::uint32_t level;
  } kCases[] = {{271, 3}, {272, 4}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.row);
    BodyRig s;
    // The ring counts differ from six on purpose: the number of bolts must stay the same whatever
    // this table says.
    s.w().tasks.systems.summoned.thunder_rings = {0, 0, 1, 2};
    const Body body = body_of(s, c.row, 0x40, c.level);
    ASSERT_EQ(body.state.pieces.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
      const ElementDraw& d = body.state.pieces[i].draw;
      EXPECT_EQ(d.tag(), 5);
      // The first bolt gets a scale of 5; the others must keep whatever a default draw has, so the
      // expected value is read from one.
      const std::uint32_t scale = i == 0 ? bits(5) : ElementDraw{}.scale.x;
      EXPECT_EQ(d.scale.x, scale);
      // With every word 0 each bolt drops straight from 2000 above the centre.
      EXPECT_EQ(d.bolt_start, (ps2f::Vec4{kTarget.x, kTarget.y, bits(2280), ps2f::kOne}));
      EXPECT_EQ(d.bolt_end, kTarget);
    }
  }
}

TEST(SummonedPrograms, TheThunderBodyHitsOnceAndSoundsItsFirstLandingOnce) {
  struct Case {
    std::int32_t row;
    std::uint8_t volume;
  } kCases[] = {{271, 0}, {272, 0}, {272, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.row << " on volume " << int(c.volume));
    // The rig is the first member, so it can be given here with its volume while the sets and
    // lists start empty.
    CastWatch r{BodyRig(c.volume)};
    r.cast(c.row);
    ASSERT_EQ(r.s.cast().finished, 1u);
    EXPECT_EQ(r.hits(), 1u);
    // Six bolts come down, but this sound is given once.
    EXPECT_EQ(r.count(tag::kSoundAtWith, 68, 72), 1u);
    // The rain's pairs: frames 0, 8, ... 56 of the program at level 4.
    EXPECT_EQ(r.count(tag::kSoundAt, 41), c.row == 272 ? 8u : 0u);
  }
}

TEST(SummonedPrograms, ARainRoundWithEveryEntryTakenStartsNoMeteor) {
  BodyRig s;
  EffectCx cx = s.cx();
  State st;
  st.program = Program::kMeteors;
  st.phase = 4;
  // Marks every entry as taken, with a reference to slot 1000 and serial 77 that matches no task
  // in the pool. The rain finds no free entry, so no new draw may appear.
  for (Meteor& m : st.meteors) m.ref = {true, 1000, 77};
  step_meteors(st, cx);
  EXPECT_TRUE(s.tasks_of<ElementDraw>(task_kind::kElementDraw).empty());
  // The pair's element letter and sound come all the same.
  const auto sounds = [&](std::uint32_t code) {
    return std::ranges::count_if(s.w().requests,
                                 [&](const HostRequest& q) { return q.tag() == tag::kSoundAt && q.words[5] == code; });
  };
  EXPECT_EQ(sounds(41), 1);
  EXPECT_EQ(sounds('D'), 1);  // thunder's letter
}

TEST(SummonedPrograms, OnlyTheFirstSixEntriesBurstWhereTheyLand) {
  BodyRig s;
  EffectCx cx = s.cx();
  auto bolt = std::make_unique<ElementDraw>(particle_model_x012(cx));
  // Phase 1 is what the step takes as landed. It has to be set before the bolt is moved into the
  // task list.
  std::get<shape::Bolt>(bolt->shape).phase = 1;
  const StartResult r = s.w().tasks.insert(task_kind::kElementDraw, std::move(bolt));
  // The reference carries the slot's serial as well as its index, so it holds for this very task
  // and not for a later one in the same slot.
  const TaskRef ref{true, r.slot, serial_of(s.w().tasks.slots[r.slot])};
  State st;
  st.program = Program::kMeteors;
  st.phase = 4;
  st.frame = 1;  // not a frame of the rain
  // Entries 5 and 6 sit on either side of the limit and 15 is the last of the list. All four refer
  // to the same landed bolt, so the index alone decides which of them burst.
  for (const std::size_t k : {0u, 5u, 6u, 15u}) st.meteors[k].ref = ref;
  step_meteors(st, cx);
  EXPECT_TRUE(st.meteors[0].landed);
  EXPECT_TRUE(st.meteors[5].landed);
  EXPECT_FALSE(st.meteors[6].landed);
  EXPECT_FALSE(st.meteors[15].landed);
  // Two landings, two bursts.
  EXPECT_EQ(s.tasks_of<ElementDraw>(task_kind::kElementDraw).size(), 3u);
}

TEST(SummonedPrograms, TheTreesGroundPointIsTheTargetWhenNoRayHits) {
  BodyRig s;
  const Body body = body_of(s, 256, 0x20, 4);
  ASSERT_TRUE(body.state.colossus.has_value());
  const Colossus& c = *body.state.colossus;
  // The rig's own host reports no ground, so the target stands in for the missing point, and the
  // centre follows it.
  EXPECT_EQ(c.ground, kTarget);
  EXPECT_EQ(body.state.centre, kTarget);
  // The eight points stand 100 round it, the first along x.
  EXPECT_EQ(c.at[0], (ps2f::Vec4{bits(100), kTarget.y, kTarget.z, ps2f::kOne}));
  for (const ps2f::Vec4& at : c.at) {
    const float dx = test::real(at.x) - test::real(kTarget.x), dy = test::real(at.y) - test::real(kTarget.y);
    // Measured in the plane alone, with a tolerance because the points round the circle are
    // rounded.
    EXPECT_NEAR(std::hypot(dx, dy), 100.0f, 0.01f);
  }
  ASSERT_EQ(body.state.pieces.size(), 32u);
  for (const Piece& p : body.state.pieces) {
    EXPECT_EQ(p.delay, 15);  // a word of 0
    EXPECT_EQ(p.draw.position, (ps2f::Vec4{kTarget.x, kTarget.y, bits(500), ps2f::kOne}));
    EXPECT_EQ(p.draw.bolt_end, (ps2f::Vec4{kTarget.x, kTarget.y, bits(90), ps2f::kOne}));
    EXPECT_EQ(p.arc[0], (ps2f::Vec4{kTarget.x, kTarget.y, bits(1000), ps2f::kOne}));
  }
  // Level 3 builds no falling pieces. It gets its own rig because the first one already holds a
  // cast.
  BodyRig three;
  EXPECT_TRUE(body_of(three, 255, 0x20, 3).state.pieces.empty());
}

// A host whose ground query gives a fixed point through `out` and returns 0. The body takes the
// point from `out`, and the mask it asks with is checked on each call.
class GroundHost : public BodyHost {
 public:
  std::uint32_t ground_hit(const ps2f::Vec4&, ps2f::Vec4& out, std::uint32_t mask) override {
    EXPECT_EQ(mask, 0x20000000u);
    out = test::point(0, 800, 40);
    return 0;
  }
};

TEST(SummonedPrograms, TheTreesGroundPointIsWhereTheRayLeavesIt) {
  BodyRig s;
  GroundHost ground;
  ground.set_view(test::forward_view());
  s.cast_at(256);
  s.run(0, 29);
  // The first 30 frames ran on the rig's own host; this context swaps in the other one, so the
  // ground query made by new_body reaches it.
  EffectCx cx = s.w().context(ground);
  const Body body = new_body(cx, s.w().tasks.spells.size() - 1, 0x20, 3);
  EXPECT_EQ(body.state.colossus->ground, test::point(0, 800, 40));
}

TEST(SummonedPrograms, TheTreeBodyHitsOnce) {
  for (const std::int32_t row : {255, 256}) {
    SCOPED_TRACE(row);
    CastWatch r;
    // This cast gets up to frame 900, more than the default 600.
    r.cast(row, 900);
    ASSERT_EQ(r.s.cast().finished, 1u);
    EXPECT_EQ(r.hits(), 1u);
    // Level 4's tree parts each give the tree's letter as they fade.
    EXPECT_EQ(r.count(tag::kSoundAt, 'C'), row == 256 ? 32u : 0u);
  }
}

TEST(SummonedPrograms, TheDarkBodyAtLevelFourHasExactlyFourTrails) {
  struct Case {
    std::int32_t row;
    std::uint32_t level;
    std::size_t pieces, trails;
  } kCases[] = {{287, 3, 32, 0}, {288, 4, 4, 4}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.row);
    BodyRig s;
    auto& counts = s.w().tasks.systems.summoned;
    // Every other count is set to 9, so a number of trails taken from one of these lists would
    // show up at once.
    counts.fire = counts.water = counts.soil = counts.thunder_rings = counts.tree_rings = {9, 9, 9, 9};
    const Body body = body_of(s, c.row, 0x80, c.level);
    ASSERT_EQ(body.state.pieces.size(), c.pieces);
    // A piece without a trail has a negative generator handle.
    const auto trails = std::ranges::count_if(body.state.pieces, [](const Piece& p) { return p.generator >= 0; });
    EXPECT_EQ(std::size_t(trails), c.trails);
    // A handle alone proves little, so each one is also looked up in the pool; equal totals mean
    // that every trail has a generator behind it.
    const auto added = std::ranges::count_if(
        body.state.pieces, [&](const Piece& p) { return s.w().particles.find_generator(p.generator) != nullptr; });
    EXPECT_EQ(std::size_t(added), c.trails);
    for (const Piece& p : body.state.pieces)
      if (const auto* g = s.w().particles.find_generator(p.generator)) {
        EXPECT_EQ(g->paused, 1);
        EXPECT_EQ(g->texture_override, 31);
        EXPECT_EQ(g->distance_fade, 0);
        EXPECT_EQ(p.rate, bits(0.04f));
      }
    // Both levels have the central draw, kept apart from the pieces and so not part of their
    // count.
    ASSERT_TRUE(body.state.central.has_value());
    EXPECT_EQ(body.state.central->tag(), 15);
    EXPECT_EQ(body.state.central->scale.x, bits(50));
    EXPECT_EQ(body.state.central->position, (ps2f::Vec4{kTarget.x, kTarget.y, bits(580), ps2f::kOne}));
  }
}

TEST(SummonedPrograms, EachHopperLandsAfterFourHopsAndTheLastHits) {
  struct Case {
    std::int32_t row;
    // Level 3 makes no landing sounds, while level 4 has one for each of its four hoppers.
    std::size_t landings;
  } kCases[] = {{287, 0}, {288, 4}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.row);
    CastWatch r;
    r.cast(c.row, 900);
    ASSERT_EQ(r.s.cast().finished, 1u);
    EXPECT_EQ(r.hits(), 1u);
    EXPECT_EQ(r.count(tag::kSoundAt, 57), c.landings);
    EXPECT_EQ(r.count(tag::kSoundAtWith, 35, 55), c.landings);
    // Unlike the landing sounds, this one comes once in the cast, however many hoppers land.
    EXPECT_EQ(r.count(tag::kSoundAtWith, 174, 36), c.landings == 0 ? 0u : 1u);
  }
}

TEST(SummonedPrograms, AHoppersLastHopEndsOnItsTarget) {
  BodyRig s;
  EffectCx cx = s.cx();
  Piece p;
  p.draw.position = test::point(0, 800, 580);
  p.draw.bolt_end = test::point(50, 850, 0);
  // Three hops are done, so the next is the fourth and last: its arc must end on the piece's own
  // bolt_end and not on a drawn point.
  p.hops = 3;
  hopper_next_hop(cx, p, test::point(0, 800, 580), kTarget);
  EXPECT_EQ(p.arc[0], test::point(0, 800, 580));
  EXPECT_EQ(p.arc[1], test::point(50, 850, 0));
  // The place along the arc goes back to 0, so the new hop starts from its beginning.
  EXPECT_EQ(p.t, 0u);
  // The first hop leaves for a point 300 to 500 out from the centre in each lane.
  p.hops = 0;
  hopper_next_hop(cx, p, test::point(0, 800, 580), kTarget);
  // The words are 0, which gives the shortest distance, 300, added to the centre in each lane: 0 +
  // 300, 800 + 300 and 580 + 300.
  EXPECT_EQ(p.arc[1], test::point(300, 1100, 880));
}

}  // namespace
}  // namespace tovel::effect::summoned
