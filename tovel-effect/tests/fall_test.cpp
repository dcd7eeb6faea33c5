// Falls: levels by element, the drop schedule and its hits, a piece's fall and landing,
// the bolt, the flash's palette, the releases by selector, a full pool, the impacts of
// levels 3 and 4 and the boss bursts' rows.
#include "tovel/effect/fall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "task_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/thunder.h"
#include "tovel/effect/world.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;
using test::real;

// Stands in for the game's answers to a fall: a width as float bits and a time pair. The character
// number is ignored, so one width serves whoever is asked about.
class FallHost : public test::TaskHost {
 public:
  std::uint32_t width = 0x43160000u;  // 150.0
  std::array<std::uint32_t, 3> pair{1, 0, 0};
  std::uint32_t chara_width(std::uint32_t) override { return width; }
  std::array<std::uint32_t, 3> time_pair() override { return pair; }
};

// One world and its host, made fresh for a test or case so that no cast, element or request
// carries over. A test either casts a spell and runs frames, or calls a fall function directly
// with cx().
struct FallRig {
  effect::Effects world = test::particle_world();
  FallHost host;
  explicit FallRig(std::uint8_t volume = 0) {
    world.files.volume = volume;
    auto& t = world.tasks.tables;
    // The element bits are looked up by spell number; 300 entries cover 276, the highest number
    // cast here. The level is the spell less a base for its bit: 193 - 192 = 1, 226 - 224 = 2, 259
    // - 256 = 3, 276 - 272 = 4.
    t.elements.assign(300, 0);
    for (int s = 193; s <= 196; ++s) t.elements[std::size_t(s)] = 0x04;
    for (int s = 225; s <= 228; ++s) t.elements[std::size_t(s)] = 0x10;
    for (int s = 257; s <= 260; ++s) t.elements[std::size_t(s)] = 0x40;
    for (int s = 273; s <= 276; ++s) t.elements[std::size_t(s)] = 0x80;
    // Two bits at once, 0x04 and 0x10: this spell is the case that gets level 0.
    t.elements[200] = 0x14;
    // Entry level - 1 is used, so spell 193 drops three pieces, 10 frames apart.
    t.fall.pieces = {3, 2, 2, 2};
    t.fall.delay = {10, -1, 0, 0};
  }
  EffectCx cx() { return world.context(host); }
  // Valid after cast_spell, as back() on an empty list is undefined.
  SpellCast& cast() { return world.tasks.spells.back(); }
  void cast_spell(std::int32_t spell, std::uint32_t release_mode = 0) {
    world.start_spell_2(host, 7, spell, release_mode, 1, 1, 1, 2);
  }
  // One battle frame: the spell, then the world's update; the frame's request tags.
  std::vector<std::uint32_t> run_frame(int f) {
    // The rig writes the frame number before the spell runs, so the test decides which frame the
    // spell sees.
    cast().frame = std::uint32_t(f);
    world.requests.clear();
    world.start_spell(host, 7);
    world.update(host);
    std::vector<std::uint32_t> tags;
    for (const HostRequest& r : world.requests) tags.push_back(r.tag());
    return tags;
  }
  // Runs frames 0 to last inclusive, but stops after the frame that finishes the spell. Frames
  // without a request get no entry, so rbegin() is the last frame that sent something, and an
  // empty trace has none.
  std::map<int, std::vector<std::uint32_t>> run(int last) {
    std::map<int, std::vector<std::uint32_t>> out;
    for (int f = 0; f <= last && cast().finished == 0; ++f)
      if (auto tags = run_frame(f); !tags.empty()) out[f] = std::move(tags);
    return out;
  }
  std::size_t live(EffectId id) const {
    std::size_t n = 0;
    for (const Element& e : world.elements.slots) n += e.live && e.effect_id == id;
    return n;
  }
};

// The map runs in ascending frames, so this is the first frame that sent the tag, or -1 if none
// did.
int frame_of(const std::map<int, std::vector<std::uint32_t>>& trace, std::uint32_t tag) {
  for (const auto& [f, tags] : trace)
    for (std::uint32_t t : tags)
      if (t == tag) return f;
  return -1;
}

// Holds one entry per request, in ascending order: a tag sent twice in frame 20 gives 20 twice,
// which lets the tests count hits.
std::vector<int> frames_of(const std::map<int, std::vector<std::uint32_t>>& trace, std::uint32_t tag) {
  std::vector<int> out;
  for (const auto& [f, tags] : trace)
    for (std::uint32_t t : tags)
      if (t == tag) out.push_back(f);
  return out;
}

TEST(Fall, EachLevelledBitTakesItsBaseOffTheSpell) {
  struct Case {
    std::int32_t spell;
    std::uint32_t level;
  } kCases[] = {{193, 1}, {226, 2}, {259, 3}, {276, 4}, {200, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.spell);
    FallRig rig;
    rig.cast_spell(c.spell);
    rig.run(0);
    EXPECT_EQ(rig.cast().level, c.level);
  }
}

TEST(Fall, ALevelOneFallDropsEveryTenFramesAndEndsWhenTheLastPieceIsReported) {
  FallRig rig;
  rig.cast_spell(193);
  const auto trace = rig.run(200);
  EXPECT_EQ(rig.cast().dropped, 3);
  // A drop sound at 20, 30 and 40 (the landing sounds are the element's own, also tag 2).
  std::vector<int> sounds = frames_of(trace, tag::kSoundAt);
  // A count of exactly one also shows that no landing sound falls on a drop's frame, since both
  // have the same tag.
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 20), 1);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 30), 1);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 40), 1);
  const std::vector<int> hits = frames_of(trace, tag::kHitB);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_LT(hits[0], hits[1]);
  EXPECT_EQ(rig.cast().finished, 1u);
  EXPECT_EQ(trace.rbegin()->first, hits[2]);
  EXPECT_EQ(frame_of(trace, tag::kRelease), 0);  // the first volume frees the caster at once
}

TEST(Fall, TheSelectorHoldsTheReleaseUntilAgeOneTwentyOrTheEnd) {
  struct Case {
    const char* name;
    std::int16_t pieces;
    // -2 stands for the last frame of the trace, which is known only after the run.
    int release;
  } kCases[] = {{"a short fall ends first", 1, -2}, {"a long fall reaches 120", 12, 120}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FallRig rig(1);
    // One piece drops at 20 and the fall is over before 120. Twelve pieces drop from 20 to 20 + 11
    // * 10 = 130, so the spell is still running at age 120.
    rig.world.tasks.tables.fall.pieces[0] = c.pieces;
    rig.cast_spell(193);
    rig.cast().fixed_aim = rig.cast().aim;
    const auto trace = rig.run(400);
    const std::vector<int> releases = frames_of(trace, tag::kRelease);
    ASSERT_EQ(releases.size(), 1u);
    const int want = c.release == -2 ? trace.rbegin()->first : c.release;
    EXPECT_EQ(releases[0], want);
  }
}

TEST(Fall, PiecesStartBetweenAThirdAndTheWholeOfTheTargetsReach) {
  struct Case {
    float width;
    std::uint32_t roll;  // (random >> 3) mod 101
    // At roll 0 the radius is 240 for width 150 and the width itself for 250. Roll 100 leaves 0.3
    // of it: 240 * 0.3 = 72 and 250 * 0.3 = 75.
    float radius;
  } kCases[] = {{150, 0, 240}, {150, 100, 72}, {250, 0, 250}, {250, 100, 75}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.width);
    FallRig rig;
    rig.host.width = bits(c.width);
    // Undoes the shift by 3 in the roll: 100 << 3 is 800, and (800 >> 3) mod 101 gives 100 back.
    rig.host.random_value = c.roll << 3;
    rig.cast_spell(193);
    EffectCx cx = rig.cx();
    const std::uint32_t l = rig.host.random_value.value() >> 3;
    ASSERT_EQ(l % 101, c.roll);
    fall::drop_piece(rig.world.elements, cx, 0, 2, 0x04);
    const Element& e = rig.world.elements.at(0);
    const float h = std::hypot(real(e.offset.x), real(e.offset.y));
    // The same random number sets the elevation. For l of 0 or 100 the mask 0x3F00 leaves 0, so
    // these cases share the angle -4096, and the flat distance is the radius times its cosine.
    const float elevation = real(chara::world_angle_to_radians(std::int16_t(std::int32_t(l & 0x3F00u) - 4096)));
    EXPECT_NEAR(h, c.radius * std::cos(elevation), 0.05f);
  }
}

TEST(Fall, APieceFallsFromTwentyGainingThreePointTwoAFrameAndLands) {
  FallRig rig;
  EffectCx cx = rig.cx();
  const StartResult r = fall::start_piece(rig.world.elements, cx, point(0, 0, 100), 2, 0x04);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(rig.world.elements.at(r.slot).effect_id, 87);
  EXPECT_EQ(rig.world.elements.at(r.slot).life, 300);
  std::vector<float> heights;
  for (int f = 0; f < 8; ++f) {
    // Stepped directly, with no world update between, so the changes in height and age come from
    // step_drop itself.
    fall::step_drop(rig.world.elements, cx, r.slot);
    heights.push_back(real(rig.world.elements.at(r.slot).offset.z));
  }
  // 100 - 23.2 - 26.4 - 29.6 = 20.8, then -11.6: landed on the frame after.
  EXPECT_NEAR(heights[0], 76.8f, 1e-3f);
  EXPECT_NEAR(heights[1], 50.4f, 1e-3f);
  EXPECT_NEAR(heights[3], -12.0f, 1e-3f);
  const Element& e = rig.world.elements.at(r.slot);
  EXPECT_EQ(e.words[2], 0u);  // no longer falling
  // Landing moves the age close to the life of 300; eight plain steps could not have brought it
  // there.
  EXPECT_EQ(e.age, 297);
  EXPECT_EQ(heights[7], heights[4]);
  EXPECT_EQ(rig.live(kFallPart), 1u);
}

TEST(Fall, ABoltStrikesAtAgeTwentyAndEnds) {
  FallRig rig;
  EffectCx cx = rig.cx();
  const StartResult r = fall::start_piece(rig.world.elements, cx, point(0, 0, 600), 2, 0x40);
  Element& e = rig.world.elements.at(r.slot);
  EXPECT_EQ(e.effect_id, kFallBolt);
  EXPECT_EQ(e.scale.x, bits(4));
  fall::step_bolt(rig.world.elements, cx, r.slot);
  // The first step, before age 20, takes no slot, so 0 is still the free one. The strike then
  // takes it and 1 becomes the next free.
  EXPECT_EQ(free_thunder_slot(rig.world.tasks.fall_slots), 0u);
  e.age = 20;
  fall::step_bolt(rig.world.elements, cx, r.slot);
  EXPECT_EQ(free_thunder_slot(rig.world.tasks.fall_slots), 1u);
  ASSERT_FALSE(rig.host.requests.empty());
  EXPECT_EQ(rig.host.requests[0].words[5], 41u);
  EXPECT_EQ(rig.world.elements.at(r.slot).elapsed, 300);
  EXPECT_EQ(rig.live(kFallPart), 1u);
}

TEST(Fall, TheFlashTakesItsMembersPalettesWhenBothAreFound) {
  struct Case {
    std::uint32_t member;
    bool swapped;
  } kCases[] = {{1, true}, {6, true}, {0, false}, {7, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.member);
    FallRig rig;
    auto& objects = rig.world.files.particle_tables.objects;
    // Member 6 needs objects 190 and 196. Objects 190 and 197 exist too, so members 0 and 7 are
    // turned down for their number and not for an absent object.
    objects.resize(200);
    for (std::size_t n = 0; n < objects.size(); ++n) objects[n].present = true, objects[n].object = std::uint32_t(n);
    EffectCx cx = rig.cx();
    const StartResult r = fall::start_part(rig.world.elements, cx, point(0, 0, 0), c.member);
    const Element& e = rig.world.elements.at(r.slot);
    EXPECT_EQ(e.life, 15);
    EXPECT_EQ(e.clut_swap.present, c.swapped ? 1u : 0u);
    if (c.swapped) {
      EXPECT_EQ(e.clut_swap.base, 190u);
      EXPECT_EQ(e.clut_swap.swap, 190u + c.member);
    }
  }
}

TEST(Fall, AFullPoolStillCountsTheDrop) {
  FallRig rig;
  rig.cast_spell(193);
  // With no slot to take, the piece cannot start, yet the drop counters go on. The record's flag
  // stays 0 because there is no element behind it.
  for (Element& e : rig.world.elements.slots) e.live = 1;
  EffectCx cx = rig.cx();
  fall::drop_piece(rig.world.elements, cx, 0, 2, 0x04);
  EXPECT_EQ(rig.cast().dropped, 1);
  EXPECT_EQ(rig.cast().next_piece, 1);
  EXPECT_EQ(rig.cast().system_slots[0].flag, 0u);
}

TEST(Fall, TheImpactsOfTheTopLevelsRunAsBoxesAndSendTheirHits) {
  struct Case {
    const char* name;
    std::int32_t spell;
    std::int64_t kind;
    // The shower's 1 + 5 = 6 and 3 + 5 = 8 are even and are met twice, while 2 + 5 = 7 and 4 + 5 =
    // 9 are odd: 4 + 2 = 6 hits.
    std::size_t hits;
  } kCases[] = {// The shower's ending counts 0, 2, 4, ... and meets frames 1 + 5 and 3 + 5 again.
                {"storm", 259, task_kind::kDrawGroup, 4}, {"shower", 227, task_kind::kFall, 6}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FallRig rig;
    auto& t = rig.world.tasks.tables.fall;
    t.storm_strikes = {0, 0, 3, 4};
    t.shower_pieces = {0, 0, 3, 4};
    t.storm_hits = {10, 12, 14, 16};
    t.shower_hits = {1, 2, 3, 4};
    rig.cast_spell(c.spell);
    std::int64_t kind = task_kind::kFree;
    std::map<int, std::vector<std::uint32_t>> trace;
    // The frames are run one by one and not through run(), as the task's kind has to be read while
    // the task exists: task_made is 0 again at the end.
    for (int f = 0; f <= 300 && rig.cast().finished == 0; ++f) {
      const auto part = rig.run_frame(f);
      trace[f] = part;
      if (rig.cast().task_made) kind = rig.world.tasks.slots[rig.cast().task_slot].kind;
    }
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(rig.cast().finished, 1u);
    EXPECT_EQ(rig.cast().task_made, 0u);
    const std::size_t hits = frames_of(trace, tag::kHitB).size();
    EXPECT_EQ(hits, c.hits);
  }
}

TEST(Fall, BossBurstsPickTheirRowsByIdentity) {
  struct Case {
    std::uint32_t a, v;
    std::uint32_t row;
    std::uint32_t first_field;
    std::uint8_t flag;
  } kCases[] = {{0, 1, 0x5EEAB0u + 56u, 0x5EEBD0u, 1}, {0, 5, 0x5EEB90u, 0x5EEC30u, 0}, {1, 0, 0x5EEC50u, 0x5EEC90u, 0},
                {2, 2, 0x5EED60u, 0x5EEE30u, 0}, {3, 3, 0x5EED98u, 0x5EEE90u, 1}, {2, 9, 0x5EEDD0u, 0x5EEEB0u, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.row);
    FallRig rig;
    // Just the wanted row and force field are filed here, so a burst that looks up another
    // identity cannot meet the checks below.
    auto& boss = rig.world.files.boss_generators;
    particle::GeneratorRow row;
    row.identity = c.row;
    boss.rows[c.row] = row;
    particle::ForceField f;
    f.identity = c.first_field;
    boss.force_fields[c.first_field] = f;
    EffectCx cx = rig.cx();
    fall::start_boss_burst(cx, c.a, c.v, point(1, 2, 3));
    ASSERT_EQ(rig.world.particles.added.size(), 1u);
    const auto& g = rig.world.particles.added[0];
    EXPECT_EQ(g.row.identity, c.row);
    ASSERT_TRUE(g.force_fields[0].has_value());
    EXPECT_EQ(g.force_fields[0]->identity, c.first_field);
    EXPECT_EQ(g.distance_fade, c.flag);
    EXPECT_EQ(g.position, point(1, 2, 3));
  }
}

}  // namespace
}  // namespace tovel::effect
