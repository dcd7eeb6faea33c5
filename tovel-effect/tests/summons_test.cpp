// A summon's opening: the wave's tint and generator, the column's id, heading and rise,
// the rings' turns and caps, the wave's spray of pieces, a full pool, the charge's rings,
// glyph and impact, the flash's palette and the water pieces' ids.
#include "tovel/effect/summons.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "golden_file.h"
#include "task_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/world.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::summons_opening {
namespace {

using test::bits;
using test::point;
using test::real;

// Wraps to 16 bits first, so callers may add turns freely: 0x1000 + 0x8000 = 0x9000 becomes a
// negative angle with the same direction.
std::uint32_t angle(std::int32_t units) { return chara::world_angle_to_radians(std::int16_t(units & 0xFFFF)); }

// Counts the random words taken while passing on the same sequence as TaskHost, so a test can
// check how many draws a call makes as well as what it builds.
class CountingHost : public test::TaskHost {
 public:
  std::size_t draws = 0;
  std::uint32_t random() override {
    ++draws;
    return TaskHost::random();
  }
};

// A world whose pool is stepped by hand, without the rest of the world's update, so that a test
// can read the elements after each single tick.
struct OpeningRig {
  effect::Effects world = test::particle_world();
  CountingHost host;
  OpeningRig() {
    auto& objects = world.files.particle_tables.objects;
    objects.resize(240);
    // Each object's number is its own row in the table, so a palette swap reads back as the rows
    // it was taken from: {1, 161, 162} means rows 161 and 162.
    for (std::size_t n = 0; n < objects.size(); ++n) objects[n].present = true, objects[n].object = std::uint32_t(n);
    host.set_view(test::forward_view());
  }
  EffectCx cx() { return world.context(host); }
  // One frame of the pool, each live slot once, in slot order.
  void frame() {
    EffectCx c = cx();
    // Liveness is read as the loop arrives at a slot. An element started during the frame is
    // therefore stepped in the same frame if its slot lies further on, and not until the next
    // frame if it lies behind.
    for (std::size_t i = 0; i < world.elements.slots.size(); ++i)
      if (world.elements.slots[i].live) world.elements.step(c, i);
  }
  // Both ends of the id range are included, and an element marked dead is left out even while its
  // slot is still live. The pointers go straight into the pool, so a test can hold them and watch
  // the same slots over later frames.
  std::vector<const Element*> live(EffectId first, EffectId last) const {
    std::vector<const Element*> out;
    for (const Element& e : world.elements.slots)
      if (e.live && !e.dead && e.effect_id >= first && e.effect_id <= last) out.push_back(&e);
    return out;
  }
  // Finds a generator's table row by its identity. A generator without a row, or with an unknown
  // one, gives the largest size_t, which cannot be mistaken for row 0.
  std::size_t row_of(const particle::Generator& g) const {
    const auto& rows = world.files.particle_tables.generators;
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (g.has_row() && rows[i].identity == g.row.identity) return i;
    return ~std::size_t{0};
  }
  std::vector<std::size_t> generator_rows() const {
    std::vector<std::size_t> out;
    for (const auto& g : world.particles.live) out.push_back(row_of(g));
    return out;
  }
  // Marks each slot live and changes nothing else, which is enough to leave no free slot and keeps
  // the old ids to compare with.
  void fill_pool() {
    for (Element& e : world.elements.slots) e.live = 1;
  }
};

// Water has no swap at all, while a mask with two bits and a mask with none share one colour and
// one generator. Palettes and generators are not in the same order: soil has the highest palette
// row here, 167, but the lowest generator row, 150.
TEST(SummonOpening, TheWaveTakesItsElementsPaletteAndGenerator) {
  struct Case {
    const char* name;
    std::uint32_t mask;
    OptionalClut swap;
    std::size_t row;
  } kCases[] = {{"water keeps its own look", 0x08, {}, 151},
                {"two bits take the colour none", 0x0C, {1, 161, 166}, 156},
                {"fire", 0x10, {1, 161, 162}, 152},
                {"soil", 0x04, {1, 161, 167}, 150},
                {"no bit", 0, {1, 161, 166}, 156}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OpeningRig rig;
    EffectCx cx = rig.cx();
    const StartResult r = summons::start_wave(rig.world.elements, cx, point(10, 20, 30), c.mask, 2, 0);
    ASSERT_TRUE(r.started);
    const Element& e = rig.world.elements.at(r.slot);
    EXPECT_EQ(e.effect_id, 56);
    EXPECT_EQ(e.life, 40);
    EXPECT_EQ(e.position, point(10, 20, 30));
    EXPECT_EQ(e.clut_swap, c.swap);
    EXPECT_EQ(rig.generator_rows(), std::vector<std::size_t>{c.row});
  }
}

// With a single bit in the mask the id follows the element. Without one the mode decides: 63 for
// mode 0, 164 for mode 1 and 165 for mode 2.
TEST(SummonOpening, TheColumnTakesItsIdTurnsIntoPlaceAndRises) {
  struct Case {
    const char* name;
    std::uint32_t mask;
    std::int32_t mode;
    EffectId id;
  } kCases[] = {{"dark", 0x80, 0, 62}, {"soil", 0x04, 1, 57},       {"no bit, charge", 0, 2, 165},
                {"no bit, creatures", 0, 1, 164}, {"two bits, element summon", 0x0C, 0, 63}};
  const std::uint32_t heading = angle(0x1000);
  // The heading is kept in angle units, as the radians come back from them.
  const std::int32_t units = chara::world_radians_to_angle(heading);
  // The column stands at height 100 and the caster is 80 tall. It starts at 100 + 40 = 140 and
  // ends at 100 + 80 + 50 = 230, so it climbs 90 in ten ticks and is at 185 on the fifth.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OpeningRig rig;
    EffectCx cx = rig.cx();
    const auto r = summons::start_column(rig.world.elements, cx, point(0, 0, 100), bits(80), heading, c.mask, c.mode);
    ASSERT_TRUE(r.started);
    const Element& e = rig.world.elements.at(r.slot);
    EXPECT_EQ(e.effect_id, c.id);
    EXPECT_EQ(e.life, 65);
    // Keyed by tick: the frame run for t = 0 leaves the values of tick 0.
    std::map<int, std::uint32_t> turn, height, alpha;
    for (int t = 0; t <= 21; ++t) {
      rig.frame();
      turn[t] = e.rotation.z, height[t] = e.position.z, alpha[t] = e.alpha;
    }
    EXPECT_EQ(turn[0], angle(units + 0x8000));  // half a turn round at the start
    EXPECT_EQ(turn[10], angle(units + 0x4000));
    // The half turn of 32768 units is taken off evenly over 20 ticks, 1638.4 each, so one tick
    // before the end 1638 whole units remain.
    EXPECT_EQ(turn[19], angle(units + 1638));
    EXPECT_EQ(turn[20], angle(units));
    EXPECT_EQ(turn[21], angle(units));
    // The heading went through whole angle units, about 0.0001 radians each, so it is near the one
    // given but need not equal it bit for bit.
    EXPECT_NEAR(real(turn[21]), real(heading), 1e-3);
    EXPECT_EQ(height[0], bits(140));  // the caster's middle
    EXPECT_EQ(height[5], bits(185));
    EXPECT_EQ(height[10], bits(230));  // 50 above the top
    EXPECT_EQ(height[21], bits(230));
    EXPECT_EQ(alpha[5], bits(0.5f));
    EXPECT_EQ(alpha[11], ps2f::kOne);
  }
}

// The caps in the table follow the level: 0.5 + 0.5 x level across and the level itself upward for
// the inner rings, and 0.5 + 0.34 x level across for the outer one. Level 4 gives 2.5, 4 and 1.86.
TEST(SummonOpening, TheMiddleRingTurnsAgainstTheOthersAndTheLevelCapsTheirGrowth) {
  struct Case {
    const char* name;
    std::int8_t level;
    float flat_cap, tall_cap, outer_flat_cap;
  } kCases[] = {{"level 1", 1, 1.0f, 1.0f, 0.84f}, {"level 2", 2, 1.5f, 2.0f, 1.18f},
                {"level 4", 4, 2.5f, 4.0f, 1.86f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OpeningRig rig;
    auto& w = rig.world.tasks.tables.summons_wave;
    w = {point(0.5f, 0.5f, 0.5f), point(3, 3, 3), point(0, 0, 0), point(5, 5, 5)};
    for (auto& row : w) row.w = 0;
    EffectCx cx = rig.cx();
    // The result names only the outer ring's slot; the three inner rings have to be found by their
    // id, 64.
    const StartResult outer = summons::start_wave_rings(rig.world.elements, cx, point(0, 0, 0), 0x10, c.level);
    ASSERT_TRUE(outer.started);
    const auto inner = rig.live(64, 64);
    ASSERT_EQ(inner.size(), 3u);
    const Element& o = rig.world.elements.at(outer.slot);
    EXPECT_EQ(o.effect_id, 65);
    EXPECT_EQ(o.clut_swap, (OptionalClut{1, 210, 211}));
    rig.frame();
    for (std::uint32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(inner[k]->work[0], k);
      EXPECT_EQ(inner[k]->clut_swap, (OptionalClut{1, 217, 218}));
      // One tick turns a ring by 819 units, an eightieth of a full turn cut to whole units. Ring
      // 1, the middle one, turns the other way.
      EXPECT_EQ(inner[k]->rotation.z, angle(k == 1 ? -819 : 819)) << k;
      EXPECT_EQ(inner[k]->scale.x, bits(0.5f)) << k;
    }
    EXPECT_EQ(o.rotation.z, angle(819));
    // With the first frame above this makes 20 frames, by which the inner rings are at their caps.
    // The outer ring is read only after 19 more, 39 in all.
    for (int t = 1; t <= 19; ++t) rig.frame();
    for (std::uint32_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(real(inner[k]->scale.x), c.flat_cap, 1e-5) << k;
      EXPECT_NEAR(real(inner[k]->scale.z), c.tall_cap, 1e-5) << k;
    }
    for (int t = 20; t <= 38; ++t) rig.frame();
    EXPECT_NEAR(real(o.scale.x), c.outer_flat_cap, 1e-5);
  }
}

// Only mode 0 scatters pieces, and their number is 6 + 2 x level: 10 at level 2 and 14 at level 4.
// Water spreads over the four ids 70 to 73, while fire uses 74 alone.
TEST(SummonOpening, OnlyAnElementSummonsWaveScattersItsPieces) {
  struct Case {
    const char* name;
    std::uint32_t mask;
    std::int32_t level, mode;
    EffectId first, last;
    std::size_t pieces;
  } kCases[] = {{"water, level 2", 0x08, 2, 0, 70, 73, 10}, {"fire, level 4", 0x10, 4, 0, 74, 74, 14},
                {"the creatures' wave", 0x08, 2, 1, 66, 78, 0}, {"the charge's wave", 0x08, 2, 2, 66, 78, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OpeningRig rig;
    EffectCx cx = rig.cx();
    summons::start_wave(rig.world.elements, cx, point(0, 0, 0), c.mask, c.level, c.mode);
    // Ticks 0 to 21 must pass without a piece, and the single frame further down is tick 22, when
    // they all come at once.
    for (int t = 0; t <= 21; ++t) rig.frame();
    EXPECT_TRUE(rig.live(66, 78).empty());
    EXPECT_EQ(rig.live(64, 65).size(), 4u);  // the rings came at tick 12
    rig.frame();
    // The range covers the pieces' ids of the other elements too, so a piece of the wrong element
    // would be found here and fail the id checks below.
    const auto pieces = rig.live(66, 78);
    EXPECT_EQ(pieces.size(), c.pieces);
    for (const Element* p : pieces) {
      EXPECT_GE(p->effect_id, c.first);
      EXPECT_LE(p->effect_id, c.last);
      EXPECT_EQ(p->life, 45);
      EXPECT_EQ(p->fogged, c.mask == 0x08 ? 1 : 0);
      if (c.mask == 0x08) {
        EXPECT_EQ(p->scale.x, bits(0.3f));
      }
      EXPECT_EQ(p->work[2], bits(40));
    }
  }
}

// Random words come from one sequence, so a piece that cannot start must still take its usual
// words or later draws would shift. With 3 passed as the number of pieces, fire takes one word
// each and soil two, pool full or not. Tree takes three each with room, 9 in all, but two each
// without, 6 in all: its third word is drawn only for a piece that got a slot.
TEST(SummonOpening, AFullPoolStartsNothingButThePiecesStillDrawTheirWords) {
  struct Case {
    const char* name;
    std::uint32_t mask;
    std::size_t free_words, full_words;
  } kCases[] = {{"tree", 0x20, 9, 6}, {"soil", 0x04, 6, 6}, {"fire", 0x10, 3, 3}, {"none", 0, 3, 3}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const bool full : {false, true}) {
      OpeningRig rig;
      if (full) rig.fill_pool();
      // A copy taken before any call, so the loop at the end can show that no occupied slot was
      // given to a new element.
      const std::vector<Element> before = rig.world.elements.slots;
      EffectCx cx = rig.cx();
      const StartResult r = summons::scatter_pieces(rig.world.elements, cx, point(0, 0, 0),
                                                    {angle(0xC000), 0, 0, ps2f::kOne}, bits(40), 3, c.mask);
      EXPECT_EQ(r.started, !full);
      EXPECT_EQ(rig.host.draws, full ? c.full_words : c.free_words);
      if (!full) continue;
      EXPECT_FALSE(summons::start_wave(rig.world.elements, cx, point(0, 0, 0), c.mask, 2, 0).started);
      EXPECT_FALSE(summons::start_column(rig.world.elements, cx, point(0, 0, 0), 0, 0, c.mask, 0).started);
      EXPECT_FALSE(summons::start_wave_rings(rig.world.elements, cx, point(0, 0, 0), c.mask, 2).started);
      EXPECT_FALSE(summons::start_flash(rig.world.elements, cx, point(0, 0, 0), 1).started);
      // A wave that finds no slot must not leave its particle generator running on its own.
      EXPECT_TRUE(rig.world.particles.added.empty() && rig.world.particles.live.empty());
      for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(rig.world.elements.slots[i].effect_id, before[i].effect_id);
    }
  }
}

// The charge is driven by a controller element, started here by hand with a life of 80. Its rings
// come on ticks 30, 35 and so on to 65, the glyph moves on one frame every five ticks from 30, and
// the impact falls on tick 80.
TEST(SummonOpening, TheChargeGrowsEightRingsAdvancesItsGlyphAndEndsInAnImpact) {
  OpeningRig rig;
  EffectCx cx = rig.cx();
  const ps2f::Vec4 p = point(0, 800, 50);
  const auto slot = rig.world.elements.free_slot();
  rig.world.elements.reset_slot(cx, *slot, negative_id(26));
  Element& controller = rig.world.elements.at(*slot);
  controller.life = 80;
  controller.position = p;
  struct Ring {
    int tick;
    std::int16_t life;
    std::uint32_t n, target;
  };
  std::vector<Ring> rings;
  std::map<int, std::uint16_t> glyph_frame;
  std::map<int, std::vector<std::uint32_t>> sounds;
  std::vector<std::uint32_t> seen;  // serials, since a later ring may take a spent ring's slot
  // Tick 80 is included, which makes 81 frames; the impact comes in the last of them.
  for (int t = 0; t <= 80; ++t) {
    // Cleared each tick so that the sounds collected below belong to this tick alone.
    rig.host.requests.clear();
    rig.frame();
    for (const Element* e : rig.live(172, 172)) {
      if (std::ranges::find(seen, e->serial) != seen.end()) continue;
      // A ring is recorded once, on the tick it is first seen, with its life as it stands after
      // that frame.
      seen.push_back(e->serial);
      rings.push_back({t, e->life, e->work[0], e->anchor.x});
    }
    if (const auto glyph = rig.live(167, 167); !glyph.empty()) glyph_frame[t] = glyph[0]->frame;
    for (const HostRequest& r : rig.host.requests)
      if (r.tag() == tag::kSoundAt) sounds[t].push_back(r.words[5]);
  }
  ASSERT_EQ(rings.size(), 8u);
  // The rings are counted from 1, and their target scale grows by a half each time, from 1 for the
  // first to 4.5 for the eighth. The last has a life of 20 where the others have 9, so it stays on
  // as the final ring.
  for (std::size_t n = 0; n < 8; ++n) {
    EXPECT_EQ(rings[n].tick, 30 + 5 * int(n));
    EXPECT_EQ(rings[n].life, n == 7 ? 20 : 9);
    EXPECT_EQ(rings[n].n, n + 1);
    EXPECT_EQ(rings[n].target, bits(1.0f + 0.5f * float(n)));
  }
  EXPECT_EQ(sounds[0], std::vector<std::uint32_t>{102});
  EXPECT_EQ(sounds[30], std::vector<std::uint32_t>{103});
  EXPECT_EQ(sounds[65], std::vector<std::uint32_t>{103});
  // Asked with contains, since indexing the map at 70 would itself add an empty entry. Eight rings
  // end at tick 65, so no ninth sound may follow.
  EXPECT_FALSE(sounds.contains(70));
  EXPECT_EQ(sounds[80], std::vector<std::uint32_t>{35});
  EXPECT_EQ(glyph_frame[30], 0);
  EXPECT_EQ(glyph_frame[34], 0);
  EXPECT_EQ(glyph_frame[35], 1);
  EXPECT_EQ(glyph_frame[39], 1);
  EXPECT_EQ(glyph_frame[40], 2);
  // Fifty ticks after tick 30, at five ticks a step, the glyph is on frame 10.
  EXPECT_EQ(glyph_frame[80], 10);
  // The flash and the core belong to the impact, so they are looked up only after the last tick.
  // The swap 190 to 191 is the one start_flash gives for colour 1.
  const auto flash = rig.live(171, 171);
  ASSERT_EQ(flash.size(), 1u);
  EXPECT_EQ(flash[0]->clut_swap, (OptionalClut{1, 190, 191}));
  const auto core = rig.live(166, 166);
  ASSERT_EQ(core.size(), 1u);
  EXPECT_EQ(core[0]->own_priority, 60);
}

// The target scale sits in anchor.x, set by hand here as the controller would set it. The scale
// must rise on each frame and never pass the target. Nine frames bring it to within 5 percent, and
// the last ring's 20 frames to within 0.1 percent.
TEST(SummonOpening, AChargeRingGrowsTowardItsScale) {
  struct Case {
    std::uint32_t n;
    int frames;
    float target;
  } kCases[] = {{1, 9, 1.0f}, {4, 9, 2.5f}, {7, 9, 4.0f}, {8, 20, 4.5f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.n);
    OpeningRig rig;
    EffectCx cx = rig.cx();
    const auto slot = rig.world.elements.free_slot();
    rig.world.elements.reset_slot(cx, *slot, 172);
    Element& e = rig.world.elements.at(*slot);
    e.life = std::int16_t(c.frames);
    e.anchor = {bits(c.target), 0, 0, 0};
    // Starts at zero, so even the first frame must show a ring with some size.
    float last = 0;
    for (int t = 0; t < c.frames; ++t) {
      rig.frame();
      EXPECT_GT(real(e.scale.x), last);
      last = real(e.scale.x);
    }
    EXPECT_GT(last, c.target * (c.frames == 9 ? 0.95f : 0.999f));
    EXPECT_LE(last, c.target);
  }
}

// Colours 1 to 6 swap row 190 for row 190 + a, so 6 gives 196. Outside that range, at 0 and 7, the
// flash still starts but keeps its own palette.
TEST(SummonOpening, TheFlashSwapsOnlyForTheSixColoursAndTheWaterPiecesCycle) {
  struct Case {
    std::int32_t a;
    OptionalClut swap;
  } kCases[] = {{0, {}}, {1, {1, 190, 191}}, {6, {1, 190, 196}}, {7, {}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.a);
    OpeningRig rig;
    EffectCx cx = rig.cx();
    const StartResult r = summons::start_flash(rig.world.elements, cx, point(0, 0, 0), c.a);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(rig.world.elements.at(r.slot).clut_swap, c.swap);
    EXPECT_EQ(rig.world.elements.at(r.slot).life, 20);
  }
  struct Piece {
    std::uint32_t e;
    EffectId id;
  } kPieces[] = {{0, 122}, {1, 123}, {2, 124}, {15, 122}};
  // The ids come round again: piece 15 has the same id as piece 0, so any index is accepted,
  // however large.
  for (const Piece& p : kPieces) EXPECT_EQ(summons::water_piece_id(p.e), p.id) << p.e;
  EXPECT_EQ(summons::fire_piece_id(7), 126);
  EXPECT_EQ(summons::dark_piece_id(7), 129);
}

}  // namespace
}  // namespace tovel::effect::summons_opening

namespace tovel::effect::summons_creatures {
namespace {

using test::bits;
using test::point;
using test::real;

// Flat ground at height 0, or none (the query answers the asked height).
class GroundHost : public test::TaskHost {
 public:
  bool flat = true;
  // Heights travel as float bits, and the integer 0 is also the bits of 0.0, so it can be returned
  // as it is.
  std::uint32_t ground_query_mask(const ps2f::Vec4& p, std::uint32_t) override { return flat ? 0 : p.z; }
};

// The volume is set before anything starts, because it decides the creatures' life and whether the
// caster's point is written back.
struct CreatureRig {
  effect::Effects world = test::particle_world();
  GroundHost host;
  explicit CreatureRig(std::uint8_t volume) {
    world.files.volume = volume;
    host.set_view(test::forward_view());
  }
  EffectCx cx() { return world.context(host); }
  // Lists the slots of live creatures, id 168, in slot order. A creature that has ended drops out,
  // so a test that follows them to the end must take the list once at the start.
  std::vector<std::size_t> creatures() const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < world.elements.slots.size(); ++i)
      if (world.elements.slots[i].live && world.elements.slots[i].effect_id == 168) out.push_back(i);
    return out;
  }
};

// Positions are rounded to two decimals, but the facing and the pitch are printed as raw bits, so
// the transcript catches the smallest change in an angle. The state is the element's first work
// word.
std::string line_of(int frame, std::uint32_t k, const Element& e) {
  return fmt::format("frame {} creature {} state {} at {:.2f} {:.2f} {:.2f} facing {:08x} pitch {:08x} pose {}", frame, k,
                     e.work[0], real(e.position.x), real(e.position.y), real(e.position.z), e.rotation.z,
                     e.rotation.x, e.frame);
}

// What one run leaves for the checks: the transcript lines, written only when a state changes, and
// the events and counts that the laws below are tested on.
struct Trace {
  std::vector<std::string> lines;
  std::vector<std::pair<int, std::uint32_t>> runs;  // frame and creature of each running sound
  std::vector<std::vector<std::uint32_t>> landings;  // the request tags of each landing frame
  std::map<std::uint32_t, std::uint32_t> speed;       // each creature's leap speed
  std::map<std::uint32_t, int> leap_frames;           // frames each was in the air
};

// Starts the five creatures around the target and steps the pool for 260 frames, comparing each
// creature's state with the one it had a frame earlier. State 7 is the leap, so a change from 6 to
// 7 is the take-off and one from 7 to 8 the landing.
Trace trace(CreatureRig& rig, std::int32_t size_class) {
  Trace t;
  EffectCx cx = rig.cx();
  ps2f::Vec4 caster = point(0, 300, 0);
  summons::start_creatures(rig.world.elements, cx, caster, point(0, 800, 0), size_class);
  const auto slots = rig.creatures();
  std::map<std::size_t, std::uint32_t> last;
  // No state has this value, so the first frame counts as a change and the starting state is
  // written too.
  for (std::size_t s : slots) last[s] = ~0u;
  for (int frame = 0; frame < 260; ++frame) {
    rig.host.requests.clear();
    EffectCx c = rig.cx();
    for (std::size_t i = 0; i < rig.world.elements.slots.size(); ++i)
      if (rig.world.elements.slots[i].live) rig.world.elements.step(c, i);
    std::vector<std::uint32_t> tags;
    for (const HostRequest& r : rig.host.requests) {
      tags.push_back(r.tag());
      if (r.tag() == tag::kSoundAt && r.words[5] == 100) {
        // The request does not say which creature made it, so it is matched by the exact bits of
        // x, the sound being placed where the creature stands.
        for (std::size_t s : slots)
          if (rig.world.elements.slots[s].position.x == r.words[1]) t.runs.push_back({frame, rig.world.elements.slots[s].words[2]});
      }
    }
    for (std::size_t s : slots) {
      const Element& e = rig.world.elements.slots[s];
      const std::uint32_t k = e.words[2];
      // The take-off frame is counted as well, since the state is read after the step.
      if (e.work[0] == 7) ++t.leap_frames[k];
      // The leap's speed is in anchor.x once the creature has taken off, so it is read on that one
      // frame.
      if (e.work[0] == 7 && last[s] == 6) t.speed[k] = e.anchor.x;
      // The tags are those of the whole frame, not of this creature alone, which is why the test
      // searches for its pair among them.
      if (e.work[0] == 8 && last[s] == 7) t.landings.push_back(tags);
      if (e.work[0] != last[s]) t.lines.push_back(line_of(frame, k, e));
      last[s] = e.work[0];
    }
  }
  return t;
}

// The radius is 300, 400 or 500 by size class. The three runs go into one transcript, while the
// checks beside it hold for each class whatever the transcript says.
TEST(SummonCreatures, FiveCreaturesRiseRunAndLeapInTurnForEachSizeClass) {
  struct Case {
    std::int32_t size_class;
    float radius;
  } kCases[] = {{0, 300}, {1, 400}, {2, 500}};
  std::vector<std::string> golden;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.size_class);
    CreatureRig rig(2);
    const Trace t = trace(rig, c.size_class);
    golden.push_back(fmt::format("size class {}", c.size_class));
    golden.insert(golden.end(), t.lines.begin(), t.lines.end());
    // Every creature passes through every state to the end; the pool frees it in the
    // frame after state 9, so the inert state 10 is never stepped.
    for (std::uint32_t k = 0; k < 5; ++k)
      for (std::uint32_t s = 0; s <= 9; ++s) {
        // The closing space matters: without it, state 1 would also be found in a line for state
        // 10.
        const std::string want = fmt::format("creature {} state {} ", k, s);
        EXPECT_TRUE(std::ranges::any_of(t.lines, [&](const std::string& l) { return l.find(want) != l.npos; }))
            << want;
      }
    // Only the first creature's feet sound, on its run's ticks 1 and 26.
    ASSERT_EQ(t.runs.size(), 2u);
    EXPECT_EQ(t.runs[0].second, 0u);
    EXPECT_EQ(t.runs[1].second, 0u);
    EXPECT_EQ(t.runs[1].first - t.runs[0].first, 25);
    // The leap: R - 25 over two climbs of 30 at 3.5 a frame; it sets out 53.5 above the
    // ground, so the take-off frame and 19 more pass before it comes down on the 20th.
    for (std::uint32_t k = 0; k < 5; ++k) {
      // For size class 0 that is 275 / 17.14, about 16.04 a frame, and for class 2 it is 475 /
      // 17.14, about 27.71. A wider ring makes the leap faster and not longer, so the frames in
      // the air are 20 for every class.
      EXPECT_NEAR(real(t.speed.at(k)), (c.radius - 25) / (2 * (30 / 3.5f)), 1e-3) << k;
      EXPECT_EQ(t.leap_frames.at(k), 20) << k;
    }
    // Each landing: the element's sound, then the signal, in order.
    ASSERT_EQ(t.landings.size(), 5u);
    for (const auto& tags : t.landings) {
      const std::vector<std::uint32_t> want{tag::kSoundAt, tag::kSignal};
      // The search wants the two tags side by side in this order, with others allowed before and
      // after.
      EXPECT_FALSE(std::ranges::search(tags, want).empty());
      golden.push_back(fmt::format("landing requests {}", fmt::join(tags, " ")));
    }
  }
  test::expect_golden(golden, "summons_creatures.txt");
}

// The start height is -96.5 in each case, also without ground, because the query then answers with
// the height it was asked about. The first volume differs in the life, -1 where the later one has
// 600, and in what is left in the caster's point.
TEST(SummonCreatures, TheRingStandsAtTheSizeClassRadiusBelowTheGround) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    bool flat;
    std::int32_t size_class;
    float radius, start_z;
  } kCases[] = {{"later volume, size 2", 2, true, 2, 500, -96.5f},
                {"later volume, size 1", 2, true, 1, 400, -96.5f},
                {"later volume, no ground", 2, false, 0, 300, -96.5f},
                {"first volume, size 0", 0, true, 0, 300, -96.5f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CreatureRig rig(c.volume);
    rig.host.flat = c.flat;
    EffectCx cx = rig.cx();
    // Not const, because start_creatures may write to it.
    ps2f::Vec4 caster = point(0, 300, 0);
    const ps2f::Vec4 target = point(0, 800, 0);
    summons::start_creatures(rig.world.elements, cx, caster, target, c.size_class);
    const auto slots = rig.creatures();
    ASSERT_EQ(slots.size(), 5u);
    for (std::size_t s : slots) {
      const Element& e = rig.world.elements.at(s);
      // Distances are measured from the target at (0, 800), the centre of the ring.
      const float dx = real(e.position.x) - 0, dy = real(e.position.y) - 800;
      EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), c.radius, 1e-2);
      EXPECT_EQ(e.position.z, bits(c.start_z));
      EXPECT_EQ(e.life, c.volume == 0 ? -1 : 600);
      EXPECT_EQ(e.rotation_order, 0);
    }
    // The first stands between the target and the caster.
    EXPECT_LT(real(rig.world.elements.at(slots[0]).position.y), 800);
    // The first volume leaves the caster's point where the last creature set out.
    const Element& last = rig.world.elements.at(slots.back());
    EXPECT_EQ(caster == last.position, c.volume == 0);
  }
}

// Slots 0 to 2 are left free, so three of the five creatures start and the other two are dropped
// without disturbing them.
TEST(SummonCreatures, AFullPoolStartsOnlyTheFirstCreaturesAndAMissingFileShowsNone) {
  CreatureRig rig(2);
  auto& slots = rig.world.elements.slots;
  for (std::size_t i = 3; i < slots.size(); ++i) slots[i].live = 1;
  EffectCx cx = rig.cx();
  ps2f::Vec4 caster = point(0, 300, 0);
  summons::start_creatures(rig.world.elements, cx, caster, point(0, 800, 0), 0);
  const auto started = rig.creatures();
  ASSERT_EQ(started.size(), 3u);
  // No "x703" here: both poses are absent and the element has no model lent.
  for (std::size_t s : started) {
    ASSERT_TRUE(rig.world.tasks.creatures.contains(s));
    EXPECT_FALSE(rig.world.tasks.creatures[s].neutral.has_value());
    EXPECT_FALSE(rig.world.tasks.creatures[s].attack.has_value());
  }
  EffectCx c = rig.cx();
  rig.world.elements.step(c, started[0]);
  // Without a pose to lend, the step still runs; the element stays without a drawable and is not
  // fogged.
  EXPECT_TRUE(std::holds_alternative<NoDrawable>(rig.world.elements.at(started[0]).drawable));
  EXPECT_EQ(rig.world.elements.at(started[0]).fogged, 0);
}

}  // namespace
}  // namespace tovel::effect::summons_creatures

namespace tovel::effect::summons_creatures {
namespace {

// The same rule as above, reached through call_owner: the point written back is then the one kept
// in the spell and not a local variable.
TEST(SummonCreatures, TheOwnerLeavesTheCastersPointWhereTheLastCreatureSetOutOnlyOnTheFirstVolume) {
  for (const std::uint8_t volume : {0, 2}) {
    SCOPED_TRACE(int(volume));
    CreatureRig rig(volume);
    // The first word of the call is an index into the spells, so three must exist for index 2 to
    // be valid.
    rig.world.tasks.spells.resize(3);
    const ps2f::Vec4 caster = point(0, 300, 0), target = point(0, 800, 0);
    rig.world.tasks.spells[2].caster_position = caster;
    EffectCx cx = rig.cx();
    // In order: the spell's index, the caster's four words, the target's four words and the size
    // class.
    const std::vector<std::uint32_t> words{2, caster.x, caster.y, caster.z, caster.w, target.x, target.y, target.z, target.w, 1};
    call_owner(cx, &rig.world.elements, {"summons::start_creatures", words, {}, true});
    const auto slots = rig.creatures();
    ASSERT_EQ(slots.size(), 5u);
    const ps2f::Vec4 now = rig.world.tasks.spells[2].caster_position;
    EXPECT_EQ(now == rig.world.elements.at(slots.back()).position, volume == 0);
    EXPECT_EQ(now == caster, volume != 0);
    // Size class 1 has a radius of 400, and scale.w shows that the last word reached the
    // creatures.
    EXPECT_EQ(rig.world.elements.at(slots[0]).scale.w, bits(400));
  }
}

}  // namespace
}  // namespace tovel::effect::summons_creatures

namespace tovel::effect::summons_creatures {
namespace {

// "x703" with the creature's two clips, each looping over a node of the 60-unit square.
std::vector<std::uint8_t> creature_qrs() {
  test::QrsBuilder q("x703");
  q.object("_");
  std::vector<test::QrsModelPart> square;
  // Given both faces, so the square does not depend on the side it is seen from.
  test::both_sides(square, {{{0, 0, 0}, {60, 0, 0}, {0, 0, 60}, {60, 0, 60}}});
  const std::int32_t sq = test::meshed(q, "OBJ_sq", std::move(square));
  // The clips share one square and differ only in name, which is enough for the pose test, as it
  // tells them apart by the name of the object lent.
  for (const char* clip : {"ANM_x703nut0", "ANM_x703atc0"}) {
    test::AnimBuilder a(q.object(clip), 10);
    a.frame(0).controller(sq, 1, {test::ctl::vec3({0, 0, 0})}).frame(0xFFFFFFFE);
    q.anim(a);
  }
  return q.build();
}

// A pose belongs to the creature's record and is lent to the element for drawing. The kind step
// moves it into the element and the late step moves it back, so between the two the record is one
// pose short, and after both it is whole again.
TEST(SummonCreatures, EachFrameLendsTheCreatureThePoseOfItsStateAndTakesItBack) {
  const test::EffectGroup g = test::effect_group({"PARTICLE.QRS", "X703.QRS"});
  auto made = Effects::make(g.tables(), *test::effect_archive({{"particle.qrs", test::particle_qrs()},
                                                               {"x703.qrs", creature_qrs()}}), 2);
  ASSERT_TRUE(made) << made.error().display();
  CreatureRig rig(2);
  rig.world = std::move(*made);
  // The move above replaced the whole world, including the volume the rig had set, so it is set
  // again before any creature starts.
  rig.world.files.volume = 2;
  EffectCx cx = rig.cx();
  ps2f::Vec4 caster = point(0, 300, 0);
  summons::start_creatures(rig.world.elements, cx, caster, point(0, 800, 0), 0);
  const std::size_t s = rig.creatures().front();
  rig.world.elements.at(s).words[3] = 1;  // it rises on its second frame
  const CreaturePoses& poses = rig.world.tasks.creatures.at(s);
  ASSERT_TRUE(poses.neutral && poses.attack);
  // Names the clip inside a drawable by looking up its object in the file, or gives "none" when
  // the drawable is not a posed one.
  const auto clip_of = [&](const ElementDrawable& d) {
    const auto* p = std::get_if<PosedDrawable>(&d);
    return p == nullptr ? std::string("none") : rig.world.files.file(p->file).index.objects[p->object].name;
  };
  struct Step {
    int frame;
    std::uint32_t state;
    const char* lent;  // the pose the record lacks after the frame: the one lent
  } kSteps[] = {{0, 0, "ANM_x703nut0"}, {1, 1, "ANM_x703atc0"}, {21, 2, "ANM_x703nut0"}};
  int frame = 0;
  for (const Step& st : kSteps) {
    SCOPED_TRACE(st.frame);
    EffectCx c = rig.cx();
    // Step only the creature, with the pool's kind step and its late step.
    const auto* row = step_row(*rig.world.elements.steps, 168);
    ASSERT_NE(row, nullptr);
    // The counter runs on from one row to the next, so the third row steps frames 2 to 21. The
    // attack pose is lent from frame 1, and the neutral one is back by frame 21.
    for (; frame <= st.frame; ++frame) {
      Element& e = rig.world.elements.at(s);
      ASSERT_FALSE(row->kind(rig.world.elements, c, s));
      EXPECT_EQ(e.fogged, 1);
      // While lent, the record keeps only the other pose.
      const bool attack = e.frame != 0;
      EXPECT_EQ(clip_of(e.drawable), attack ? "ANM_x703atc0" : "ANM_x703nut0");
      EXPECT_TRUE(attack ? !poses.attack : !poses.neutral);
      row->after(rig.world.elements, c, s);
      // The loop calls the row's two steps itself instead of the pool's step, so it also has to
      // advance the age.
      ++e.age;
    }
    const Element& e = rig.world.elements.at(s);
    EXPECT_EQ(e.work[0], st.state);
    EXPECT_EQ(e.fogged, 0);
    // After the late step the element again holds the kind of drawable it had before the loan, and
    // no fog flag is left behind.
    EXPECT_EQ(e.drawable.index(), poses.base.index());
    EXPECT_TRUE(poses.neutral && poses.attack);
  }
}

}  // namespace
}  // namespace tovel::effect::summons_creatures
