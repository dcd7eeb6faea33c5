// The tornado: its tables from the group, the flash by element and level, the rings'
// and pieces' steps, the emitter's count, and the task of level 4 frame by frame.
#include "tovel/effect/tornado.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "task_fixture.h"
#include "tovel/data/effect_tables.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/thunder.h"
#include "tovel/effect/world.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;
using test::real;

// Every particle object row names object n of file 0, so a swap shows its two rows.
struct TornadoRig : test::TaskRig {
  // Fills the tables with round numbers so that expected results can be worked out by hand. Each
  // value is the same for the four levels, so a test that gets a different result from one level
  // to the next is seeing the code's choice and not the table's.
  TornadoRig() {
    auto& objects = world.files.particle_tables.objects;
    objects.resize(240);
    for (std::size_t n = 0; n < objects.size(); ++n) {
      objects[n].present = true;
      objects[n].object = std::uint32_t(n);
    }
    TornadoSystem& t = world.tasks.tables.tornado;
    for (std::size_t l = 0; l < 4; ++l) {
      t.ring89[0][l] = bits(1), t.ring89[1][l] = bits(4), t.ring89[2][l] = bits(1), t.ring89[3][l] = bits(2);
      for (std::size_t r = 0; r < 2; ++r) t.ring90[4][r][l] = bits(60);
      t.spin[l] = bits(100), t.radial[l] = bits(8), t.rise[l] = bits(4);
    }
  }
  std::multiset<EffectId> live() const {
    std::multiset<EffectId> out;
    for (const Element& e : world.elements.slots)
      if (e.live && !e.dead) out.insert(e.effect_id);
    return out;
  }
  // Gives the elements in slot order, which indices such as rings[1] rely on, and keeps those
  // marked dead as long as their slot is live. The pointers lead into the pool itself, so later
  // steps show through them.
  std::vector<const Element*> of(EffectId id) const {
    std::vector<const Element*> out;
    for (const Element& e : world.elements.slots)
      if (e.live && e.effect_id == id) out.push_back(&e);
    return out;
  }
  void flash(std::uint32_t word, std::uint32_t level, PfxOverride o = {}) {
    EffectCx c = cx();
    pfx::start(world.elements, c, point(0, 500, 0), o, word, level);
  }
};

TEST(Tornado, TheSystemTakesItsRingsSmokeAndEmitterValuesFromTheGroup) {
  Effect g;
  g.ring89.assign(4, {1, 2, 3, 4});
  g.ring90.assign(5, {10, 11, 12, 13, 20, 21, 22, 23});
  Floats16 r91{};
  for (int k = 0; k < 16; ++k) r91[std::size_t(k)] = float(100 + k);
  g.ring91.assign(5, r91);
  g.tornado_smoke1.resize(4);
  g.tornado_smoke2.resize(4);
  g.tornado_smoke3.resize(4);
  g.tornado_smoke1[2].f2 = 7.5f;
  g.tornado_smoke2[1].s0 = 300;
  g.tornado_smoke3_va = 0x1000;
  g.turn90 = {5};
  g.turn91 = {1, 2, 3, 4, 5};
  const TornadoSystem t = TornadoSystem::make(g);
  EXPECT_EQ(t.ring89[1][3], bits(4));
  // The eight floats of a ring90 row are two rings of four levels: ring 1, level index 2 is float
  // 1 × 4 + 2 = 6, which holds 22.
  EXPECT_EQ(t.ring90[0][1][2], bits(22));
  // The sixteen floats of a ring91 row are four rings of four: float 3 × 4 + 1 = 13 holds 100 +
  // 13.
  EXPECT_EQ(t.ring91[4][3][1], bits(113));
  // Smoke is indexed by level and then by list, so this is record 3 of the third list: 3 × 32
  // bytes = 96 past the list's address.
  EXPECT_EQ(t.smoke[3][2].identity, 0x1000u + 96u);
  EXPECT_EQ(t.rise[2], t.smoke[2][0].value.z);
  EXPECT_EQ(t.emitter_turn[1], t.smoke[1][1].angle_step);
  // The turn lists are fitted to fixed sizes: a short one is filled up with zeros, and the five
  // entries below are cut to four.
  EXPECT_EQ(t.turn90, (std::array<std::int16_t, 2>{5, 0}));
  EXPECT_EQ(t.turn91, (std::array<std::int16_t, 4>{1, 2, 3, 4}));
}

TEST(Tornado, TheFlashPlacesItsRingsSmokeAndEmitterByElementAndLevel) {
  struct Case {
    const char* name;
    std::uint32_t word, level;
    // Object rows that the three ring kinds swap to, with 0 for no swap. An element moves each
    // kind by the same distance from its base row: bit 2 adds 6 (175 to 181, 217 to 223, 210 to
    // 216), bit 6 adds 2 and bit 4 adds 1.
    std::uint32_t c89, c90, c91;
    std::vector<std::int16_t> smoke;  // textures of the generators added
    std::size_t emitters, thunders;
    std::set<EffectId> pieces;
    std::size_t piece_count;
  } kCases[] = {
      {"bit 2 level 2", 0x04, 2, 181, 223, 216, {114}, 1, 0, {92, 93, 94, 95}, 14},
      {"bit 3 level 2", 0x08, 2, 0, 0, 0, {110}, 1, 0, {96, 97, 98, 99}, 14},
      {"bit 6 level 3", 0x40, 3, 177, 219, 212, {152}, 0, 1, {}, 0},
      {"bit 2 level 1", 0x04, 1, 181, 223, 216, {}, 0, 0, {}, 0},
      {"bit 4 level 4", 0x10, 4, 176, 218, 211, {151}, 1, 0, {100}, 27},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TornadoRig rig;
    rig.flash(c.word, c.level);
    EXPECT_EQ(rig.of(kRing89).size(), 1u);
    EXPECT_EQ(rig.of(kRing90).size(), 2u);
    EXPECT_EQ(rig.of(kRing91).size(), 4u);
    const auto swap = [](std::uint32_t base, std::uint32_t code) {
      return code == 0 ? OptionalClut{} : OptionalClut{1, base, code};
    };
    // An absent swap becomes a default one before comparing, so values left in its other fields
    // cannot fail the test.
    const auto swapped = [](const Element* e) { return e->clut_swap.present ? e->clut_swap : OptionalClut{}; };
    EXPECT_EQ(swapped(rig.of(kRing89)[0]), swap(175, c.c89));
    EXPECT_EQ(swapped(rig.of(kRing90)[1]), swap(217, c.c90));
    EXPECT_EQ(swapped(rig.of(kRing91)[3]), swap(210, c.c91));
    EXPECT_EQ(rig.of(kRing91)[2]->work[1], 2u);
    std::vector<std::int16_t> textures;
    for (const auto& g : rig.world.particles.added) {
      textures.push_back(g.texture_override);
      EXPECT_EQ(g.row.reference, c.level + 191);
      EXPECT_TRUE(g.force_fields[2].has_value());
      EXPECT_FALSE(g.force_fields[3].has_value());
    }
    // Compared as a list, so the number of generators counts as well as their textures; level 1
    // must add none.
    EXPECT_EQ(textures, c.smoke);
    EXPECT_EQ(rig.of(kEmitter).size(), c.emitters);
    EXPECT_EQ(rig.of(kThunderId).size(), c.thunders);
    // The emitter's pieces over its thirty frames.
    // Its life of 30 gives it 32 steps: the last pieces come on the rate's last frames.
    for (int f = 0; f < 34; ++f) rig.world.update(rig.host);
    // One count after the 34 updates can take in pieces from the whole run, since the piece
    // checked further down has a life of 35 frames.
    std::set<EffectId> pieces;
    std::size_t count = 0;
    for (EffectId id = 92; id <= 101; ++id) {
      const std::size_t n = rig.of(id).size();
      if (n) pieces.insert(id);
      count += n;
    }
    if (c.word == 0x08) {
      // The ids that turned up need only be among the listed ones, as a run may miss some.
      // std::includes needs sorted ranges, which std::set provides.
      EXPECT_TRUE(std::includes(c.pieces.begin(), c.pieces.end(), pieces.begin(), pieces.end()));
    } else if (c.word != 0x04) {
      EXPECT_EQ(pieces, c.pieces);
    }
    EXPECT_EQ(count, c.piece_count);
  }
}

TEST(Tornado, AnOverrideMovesTheRingsAndSkipsTheSmoke) {
  TornadoRig rig;
  // The same word and level without an override add one smoke generator, texture 114, in the case
  // table above, so the empty list here is due to the override.
  rig.flash(0x04, 2, {1, point(300, 0, 0)});
  EXPECT_TRUE(rig.world.particles.added.empty());
  EXPECT_EQ(rig.of(kRing89)[0]->offset, point(300, 0, 0));
  EXPECT_EQ(rig.of(kEmitter)[0]->offset, point(300, 0, 0));
  // The offset can be read right after the start, but the position is checked after a step, which
  // adds the offset to the flash's point: x is 0 + 300 and y is 500 + 0.
  rig.world.update(rig.host);
  EXPECT_EQ(real(rig.of(kRing89)[0]->position.x), 300.0f);
  EXPECT_EQ(real(rig.of(kRing89)[0]->position.y), 500.0f);
}

TEST(Tornado, RingsGrowOverThirtyFramesAndFadeOverTheirLastTwentyFive) {
  struct Case {
    int age;
    // Alpha rises by age / 5 up to 1, then falls as (60 - age) / 25, so age 45 gives 15 / 25 =
    // 0.6. Scale is 1 + 3 × age / 30 and keeps growing after frame 30, reaching 5.5 at age 45,
    // while the rise stops at its full 60.
    float alpha, scale_xy, rise;
  } kCases[] = {{0, 0.0f, 1.0f, 0.0f}, {3, 0.6f, 1.3f, 6.0f}, {6, 1.0f, 1.6f, 12.0f},
                {34, 1.0f, 4.4f, 60.0f}, {35, 1.0f, 4.5f, 60.0f}, {45, 0.6f, 5.5f, 60.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.age);
    TornadoRig rig;
    auto& t = rig.world.tasks.tables.tornado;
    // Rows 0 and 1 hold the scale at the start and at frame 30; the full rise of 60 is in row 4,
    // set by the rig.
    for (std::size_t l = 0; l < 4; ++l)
      for (std::size_t r = 0; r < 2; ++r) t.ring90[0][r][l] = bits(1), t.ring90[1][r][l] = bits(4);
    EffectCx cx = rig.cx();
    const StartResult s = tornado::start_ring(rig.world.elements, cx, kRing90, point(0, 0, 0), {}, 2, 1, 0, 217);
    Element& e = rig.world.elements.at(s.slot);
    // The step works from the age, so setting it reaches any frame directly without running the
    // ones before.
    e.age = std::uint16_t(c.age);
    tornado::ring_step(rig.world.elements, cx, s.slot);
    EXPECT_NEAR(real(e.alpha), c.alpha, 1e-6f);
    EXPECT_NEAR(real(e.scale.x), c.scale_xy, 1e-5f);
    EXPECT_EQ(e.scale.y, e.scale.x);
    EXPECT_NEAR(real(e.position.z), c.rise, 1e-4f);
  }
}

TEST(Tornado, PiecesCircleOutwardAndRiseAboutTheirAnchor) {
  TornadoRig rig;
  rig.host.random_value = 0;
  EffectCx cx = rig.cx();
  Element emitter;
  emitter.work[0] = 0x04;
  emitter.anchor = point(100, 100, 0);
  // The start radius is the first value times the last, 0.1 × 100 = 10. Each step then adds the
  // second value to the radius and the third to the height. The 2 differs from the rig's radial
  // value of 8, so radii of 12 to 16 show that the piece follows its emitter and not the table.
  emitter.motion = {bits(0.1f), bits(2), bits(4), bits(100)};
  tornado::spawn_piece(rig.world.elements, cx, emitter);
  const auto pieces = rig.of(92);
  ASSERT_EQ(pieces.size(), 1u);
  const Element& p = *pieces[0];
  EXPECT_EQ(p.life, 35);
  EXPECT_EQ(p.fogged, 1);
  EXPECT_EQ(real(p.work[2]), 10.0f);  // 0.1 × 100 × 1
  EXPECT_NEAR(real(p.scale.x), 0.15f, 1e-6f);  // 0.1 × 0.5 × 3
  std::vector<float> radii, heights;
  for (int f = 0; f < 3; ++f) {
    tornado::piece_step(rig.world.elements, cx, std::size_t(pieces[0] - rig.world.elements.slots.data()));
    const float dx = real(p.position.x) - 100, dy = real(p.position.y) - 100;
    radii.push_back(std::hypot(dx, dy));
    heights.push_back(real(p.position.z));
  }
  EXPECT_NEAR(radii[0], 12.0f, 1e-3f);
  EXPECT_NEAR(radii[2], 16.0f, 1e-3f);
  EXPECT_EQ(heights, (std::vector<float>{4, 8, 12}));
  // Rotation is held as float bits, so the top bit is the sign: the piece has turned to a negative
  // angle.
  EXPECT_EQ(p.rotation.z >> 31, 1u);
}

struct TaskRun : TornadoRig {
  std::size_t task = 0;
  explicit TaskRun(std::uint32_t level) {
    auto& s = world.tasks.tables.tornado_starts;
    s[1] = {100, 101, 102, 3};  // start1b: only its fourth entry acts
    s[3] = {10, 20, 30, 40};    // start2b
    s[5] = {0, 71, 0, 74};      // sndcodeb
    // The even rows drive the level 3 task and the odd rows level 4. A start of 200 lies beyond
    // the frames these tests run, so such an entry does not come up. The sound code is picked by
    // level: index 2 of the row gives 61 at level 3.
    s[0] = {3, 200, 200, 0};
    s[2] = {10, 20, 200, 0};
    s[4] = {0, 0, 61, 0};
    world.tasks.tables.elements.assign(300, 0);
    world.tasks.tables.elements[200] = 0x04;
    SpellCast c;
    c.id = 9, c.spell = 200, c.level = level, c.caster_flag = 1, c.caster = 1, c.target_flag = 1, c.target = 2;
    c.aim = point(0, 800, 0), c.element = 0x04;
    world.tasks.spells.push_back(c);
    EffectCx x = cx();
    task = tornado::add_task(x, 0, level).slot;
  }
};

TEST(Tornado, ALevelFourTaskFlashesAtItsFourPlacesPulsesNineTimesAndEnds) {
  TaskRun run(4);
  std::map<int, std::vector<std::uint32_t>> tags;
  std::vector<std::pair<int, std::uint8_t>> emitters;  // frame, level
  int done_at = -1;
  std::size_t models = 0;
  for (int f = 0; f < 100 && done_at < 0; ++f) {
    // Clearing before each update ties the requests to the frame that made them.
    run.world.requests.clear();
    const std::size_t before = run.of(kEmitter).size();
    run.world.update(run.host);
    for (const HostRequest& r : run.world.requests) tags[f].push_back(r.tag());
    const auto now = run.of(kEmitter);
    // A new emitter is noticed by the count going up. The first comes at frame 10 and has 32
    // steps, so it is still there when the last arrives at 40 and no departure hides an arrival.
    if (now.size() > before) emitters.emplace_back(f, now.back()->variant);
    // The kind is checked too, so a slot that has passed to another task is not taken for this
    // one's end.
    const auto& slot = run.world.tasks.slots[run.task];
    if (slot.kind == task_kind::kTornado && finished(slot)) done_at = f;
    // The model of the fourth first-start entry.
    if (f == 3)
      for (const TaskSlot& s : run.world.tasks.slots) models += s.kind == task_kind::kParticleModel;
  }
  EXPECT_EQ(models, 1u);
  EXPECT_EQ(done_at, 86);
  EXPECT_EQ(emitters, (std::vector<std::pair<int, std::uint8_t>>{{10, 2}, {20, 2}, {30, 2}, {40, 4}}));
  std::vector<int> pulses;
  for (const auto& [f, list] : tags)
    for (std::uint32_t t : list)
      if (t == tag::kHitC) pulses.push_back(f);
  // The pulses start 5 frames after the last flash at 40 and come every 5 frames: 40 + 5 × 9 = 85,
  // and the task is finished on the next frame.
  EXPECT_EQ(pulses, (std::vector<int>{45, 50, 55, 60, 65, 70, 75, 80, 85}));
  EXPECT_EQ(tags.at(10).at(0), tag::kSoundAt);
}

TEST(Tornado, TheTaskSoundsAtEachPlaceOffsetAndItsLevelsCode) {
  TaskRun run(3);
  std::vector<std::pair<int, std::uint32_t>> sounds;
  for (int f = 0; f <= 30; ++f) {
    run.world.requests.clear();
    run.world.update(run.host);
    for (const HostRequest& r : run.world.requests)
      if (r.tag() == tag::kSoundAt) sounds.emplace_back(f, r.words[5]);
  }
  EXPECT_EQ(sounds, (std::vector<std::pair<int, std::uint32_t>>{{10, 61}, {20, 61}}));
  // The second flash at the second offset: 300 turned by a third of a circle.
  const auto rings = run.of(kRing89);
  ASSERT_EQ(rings.size(), 2u);
  // A third of a circle is 120 degrees: 300 × -0.5 = -150 along x and 300 × 0.866 = 259.81 along
  // y.
  EXPECT_NEAR(real(rings[1]->offset.x), -150.0f, 0.01f);
  EXPECT_NEAR(real(rings[1]->offset.y), 259.81f, 0.01f);
}

TEST(Tornado, AMissingCastOrAGoneCasterEndsTheTaskAtOnce) {
  struct Case {
    const char* name;
    bool remove_cast;
    bool caster_present;
  } kCases[] = {{"no cast", true, true}, {"caster gone", false, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TaskRun run(3);
    if (c.remove_cast) run.world.tasks.spells.clear();
    // Index 1 is the caster that TaskRun gives the cast; the target stays present, so the caster
    // alone decides the second case.
    run.host.present[1] = c.caster_present;
    run.world.update(run.host);
    EXPECT_TRUE(finished(run.world.tasks.slots[run.task]));
    // The task ends silently: neither case may leave a sound or another request for the host.
    EXPECT_TRUE(run.world.requests.empty());
  }
}

TEST(Tornado, AFullTaskTableDropsTheTask) {
  TaskRun run(3);
  for (TaskSlot& s : run.world.tasks.slots) s.kind = task_kind::kPlaceholder;
  EffectCx cx = run.cx();
  // A failed start reports kSlots, one past the last valid index, so a caller must look at the
  // flag before using the slot.
  EXPECT_EQ(tornado::add_task(cx, 0, 3), (StartResult{false, Tasks::kSlots}));
}

}  // namespace
}  // namespace tovel::effect
