// Hit effects: mark sizes and sounds, the slash's alternating sides and its sparks, the
// flashes' fade and bounce, the character flash's colours, the impact's mark and the
// impact that cannot play, the view test and the facades that reach them.
#include "tovel/effect/hit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <optional>

#include "particle_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;
using test::real;
using hit::HitEntry;

// Characters stand where the test puts them; the rest are gone.
class HitHost : public test::ScriptedHost {
 public:
  // Presence in this map is what makes a character exist: chara_flag answers from it, so a test
  // moves a character by writing its entry and removes it by erasing that entry. The two start 100
  // apart along x at the same y, which makes the heading from 1 to 2 zero.
  std::map<std::uint32_t, ps2f::Vec4> at{{1, point(0, 500, 0)}, {2, point(100, 500, 0)}};
  std::uint32_t size_class = 0;
  std::int32_t param = 0;
  std::uint32_t face = 0;  // radians, as float bits
  bool known(std::uint32_t c) const { return at.contains(c); }
  // The lookup is guarded because at[c] on an absent key would insert it, and known would then
  // answer true for a character the test had left out.
  ps2f::Vec4 chara_position(std::uint32_t c) override { return known(c) ? at[c] : point(0, 0, 0); }
  // The facing sits in z, and the answer is the same whatever object is asked about.
  ps2f::Vec4 object_position(std::uint32_t) override { return {0, 0, face, 0}; }
  // Several expected heights come from this 40: half of it is the 20 at which slashes, flashes and
  // impacts sit, and 40 + 15 is the 55 of a raised flash generator.
  std::uint32_t chara_height(std::uint32_t) override { return bits(40); }
  std::uint32_t chara_width(std::uint32_t) override { return bits(10); }
  bool chara_flag(std::uint32_t c) override { return known(c); }
  std::uint32_t chara_size_class(std::uint32_t) override { return size_class; }
  std::int32_t chara_param(std::uint32_t, std::uint32_t) override { return param; }
  ps2f::Vec4 subject_position() override { return point(0, 0, 0); }
  ps2f::Vec4 bounds() override { return {bits(-24000), bits(-24000), bits(24000), bits(24000)}; }
};

// The particle objects' rows 190, 191 and 237 to 242 name objects the fixture's file has.
void hit_colour_rows(Effect& g) {
  // Growing to 243 rows makes index 242 valid. The rows filled in on the way name the object none,
  // which the tests below treat as one that is not found.
  g.qrs_anm.resize(243, {"xeffect", "none"});
  g.qrs_anm[190] = {"xeffect", "CMP_ring"};
  g.qrs_anm[191] = {"xeffect", "SPR_spark"};
  // Row 240 names a different object from its neighbours, so the palette expected for parameter 5
  // cannot pass for the one of parameter 4 or 6.
  for (std::size_t r = 237; r <= 242; ++r) g.qrs_anm[r] = {"xeffect", r == 240 ? "ANM_loop" : "SPR_spark"};
  // The flashes draw the fixture's sprite.
  for (const std::size_t id : {150, 151, 152, 153, 154, 169}) g.rows[id] = g.rows2[id] = {"xeffect", "SPR_spark", 3};
}

// One world and one scripted host for a test. Elements, particles, marks and requests live in
// rig.world, so a context made by cx() sees whatever earlier calls left there. The adjust function
// is passed on to the rig and changes the effect tables its world works from.
struct HitRig {
  test::ParticleRig rig;
  HitHost host;
  explicit HitRig(const std::function<void(Effect&)>& adjust = hit_colour_rows) : rig(16, false, adjust) {
    host.set_view(test::forward_view());
  }
  EffectCx cx() { return rig.world.context(host); }
  Elements& pool() { return rig.world.elements; }
  Element& at(std::size_t i) { return pool().at(i); }
  std::vector<HostRequest>& requests() { return rig.world.requests; }
  // Nothing in this rig clears the request list, so the count covers the whole time since it was
  // built. Word 0 holds the tag, words 1 to 4 the place and word 5 the sound code.
  std::size_t sounds(std::uint32_t code) {
    std::size_t n = 0;
    for (const HostRequest& r : requests())
      if (r.words[0] == tag::kSoundAt && r.words[5] == code) ++n;
    return n;
  }
  void step(std::size_t i) {
    EffectCx c = cx();
    pool().step(c, i);
  }
};

// A full turn is 65536 units, so 0x4000 is a quarter turn and 4096 is 22.5 degrees. The cast wraps
// larger values into the signed range: 0x8000 becomes -32768, and 0xC000 becomes -16384.
std::uint32_t hit_turn(std::int32_t angle) { return chara::world_angle_to_radians(std::int16_t(angle)); }

// The reference points into the element, so a read after a step sees the new values. std::get
// throws if the element holds another kind of drawable.
EffectSprite& hit_sprite(Element& e) { return std::get<SpriteDrawable>(e.drawable).sprite; }

// A size of -1 asks for the character's class: 4 gives size 0, 3 gives size 1 and 1 gives size 2.
// The id is then 19 + size, plus 3 when sounded, so class 1 with sound is 19 + 2 + 3 = 24. Any
// other size outside 0 to 2 is refused without falling back on the class, as sizes 3 and -2 show
// with class 4.
TEST(Hit, MarksTakeTheirSizeFromTheCallOrTheCharacter) {
  struct Case {
    const char* name;
    std::int32_t size;
    std::uint32_t size_class;
    bool sound;
    int id;  // -1: nothing
  } cases[] = {
      {"class 4 quiet", -1, 4, false, 19}, {"class 4 sounded", -1, 4, true, 22}, {"class 3", -1, 3, false, 20},
      {"class 1", -1, 1, true, 24},        {"class 2 starts nothing", -1, 2, true, -1},
      {"class 0 starts nothing", -1, 0, false, -1}, {"size 2 given", 2, 2, false, 21},
      {"size 3 starts nothing", 3, 4, true, -1},    {"size -2 starts nothing", -2, 4, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HitRig h;
    h.host.size_class = c.size_class;
    EffectCx cx = h.cx();
    const StartResult r = hit::start(h.pool(), cx, 2, c.sound, c.size);
    ASSERT_EQ(r.started, c.id >= 0);
    // A refused call must stay silent even when sound was asked for, so the sound belongs after
    // the checks on size.
    EXPECT_EQ(h.sounds(80), c.sound && c.id >= 0 ? 1u : 0u);
    if (!r.started) continue;
    const Element& e = h.at(r.slot);
    EXPECT_EQ(e.effect_id, c.id);
    EXPECT_EQ(e.marked, 1u);
    EXPECT_EQ(e.marked_chara, 2);
    EXPECT_EQ(e.anchor, h.host.at[2]);
    // The link names character 2 and no slot. The anchor above holds the same character's position
    // at the start.
    EXPECT_EQ(e.position_link, (EffectLink{link::kChara, 0xFFFF, 2, 0}));
  }
}

// The two kinds of mark sound at different times: a sounded one asks for sound 80 when it starts,
// a quiet one for sound 79 later on.
TEST(Hit, AQuietMarkSoundsOnceAtAgeThirtyAndASoundedOneNever) {
  for (const bool sounded : {false, true}) {
    SCOPED_TRACE(sounded);
    HitRig h;
    EffectCx cx = h.cx();
    const StartResult r = hit::start(h.pool(), cx, 1, sounded, 0);
    ASSERT_TRUE(r.started);
    h.at(r.slot).life = -1;
    // These thirty steps run ages 0 to 29, so the single step after them is the one at age 30. The
    // forty that follow show that the sound is not repeated.
    for (int f = 0; f < 30; ++f) h.step(r.slot);
    EXPECT_EQ(h.sounds(79), 0u);
    h.step(r.slot);
    EXPECT_EQ(h.sounds(79), sounded ? 0u : 1u);
    for (int f = 0; f < 40; ++f) h.step(r.slot);
    EXPECT_EQ(h.sounds(79), sounded ? 0u : 1u);
  }
}

// The side flips between starts by the same attacker, so the order of the calls matters here. The
// slash is turned about z by the heading plus a quarter turn, and its spark lies a quarter turn to
// one side of that: 0x4000 - 0x4000 = 0 on the first slash, 0x4000 + 0x4000 = 0x8000 on the
// second.
TEST(Hit, SlashesAlternateTheirSideAndTurnTheirSparks) {
  HitRig h;
  EffectCx cx = h.cx();
  // Character 2 stands along +x of character 1: the heading is 0.
  const std::int32_t sides[] = {4096, -4096, 4096};
  const std::int32_t spark_turns[] = {0, 0x8000, 0};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const std::size_t before = h.rig.world.particles.added.size();
    const StartResult r = hit::start_2(h.pool(), cx, 1, 2);
    ASSERT_TRUE(r.started);
    const Element& slash = h.at(r.slot);
    EXPECT_EQ(slash.effect_id, hit::kSlash);
    EXPECT_EQ(slash.rotation, (ps2f::Vec4{0, hit_turn(sides[k]), hit_turn(0x4000), 0}));
    // Ten units out of the attacker towards the target, half its height up.
    EXPECT_NEAR(real(slash.position.x), 10.0f, 1e-4);
    EXPECT_EQ(slash.position.y, bits(500));
    EXPECT_EQ(slash.position.z, bits(20));
    EXPECT_EQ(h.rig.world.particles.added.size(), before + 1);  // the row-1 generator
    // One call starts two elements, and the result names the slash. Nothing is stepped or freed in
    // this test, so the spark lands in the very next slot.
    const Element& spark = h.at(r.slot + 1);
    EXPECT_EQ(spark.effect_id, hit::kSpark);
    EXPECT_EQ(spark.rotation, (ps2f::Vec4{hit_turn(-4096), hit_turn(sides[k]), hit_turn(spark_turns[k]), 0}));
  }
  // The other attacker keeps its own side.
  const StartResult other = hit::start_2(h.pool(), cx, 2, 1);
  // Character 1 has made three slashes and would be due -4096 next. Character 2 still begins at
  // 4096, so the side is kept per attacker and not as one shared toggle.
  EXPECT_EQ(h.at(other.slot).rotation.y, hit_turn(4096));
}

// Attacker and target at one point give no direction between them, so the z of object_position
// stands in for the heading.
TEST(Hit, ASlashAtOneselfFollowsTheFacing) {
  HitRig h;
  h.host.face = bits(1.0f);
  EffectCx cx = h.cx();
  const std::int16_t f = chara::world_radians_to_angle(bits(1.0f));
  for (const std::int32_t turn : {0xC000, 0x4000}) {
    const StartResult r = hit::start_2(h.pool(), cx, 1, 1);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(h.at(r.slot).rotation.z, bits(1.0f));
    // The slash keeps the facing's float bits exactly, but the spark's angle goes through 16-bit
    // units. One radian is about 10430 units; adding 0xC000 gives 59582, which wraps to -5954. The
    // turns again take a quarter off the first time and add one the second.
    EXPECT_EQ(h.at(r.slot + 1).rotation.z, hit_turn(f + turn));
  }
}

// Character 9 is in neither role's favour: whichever side is absent, the start must refuse before
// it adds a generator, takes a slot or sets a mark, since nothing would undo those later.
TEST(Hit, SlashesAndImpactsNeedBothCharacters) {
  for (const auto& [a, b] : {std::pair{1u, 9u}, std::pair{9u, 1u}}) {
    HitRig h;
    EffectCx cx = h.cx();
    EXPECT_FALSE(hit::start_2(h.pool(), cx, a, b).started);
    EXPECT_FALSE(hit::start_4(h.pool(), cx, a, b).started);
    EXPECT_TRUE(h.rig.world.particles.added.empty());
    EXPECT_FALSE(h.pool().at(0).live);
    EXPECT_TRUE(h.rig.world.marks.map.empty());
  }
}

// The swap needs rows 190 and 191 of the table. With 191 rows the last index is 190, so the second
// lookup is past the end; in the third case the row exists but its object is not found. Both leave
// the swap absent.
TEST(Hit, TheSlashSwapsItsColoursOnlyWhenBothRowsAreFound) {
  struct Case {
    const char* name;
    std::function<void(Effect&)> adjust;
    bool swapped;
  } cases[] = {
      {"both rows", hit_colour_rows, true},
      {"a table of 191 rows", [](Effect& g) { hit_colour_rows(g), g.qrs_anm.resize(191); }, false},
      {"the swap row missing", [](Effect& g) { hit_colour_rows(g), g.qrs_anm[191] = {"xeffect", "none"}; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HitRig h(c.adjust);
    EffectCx cx = h.cx();
    const StartResult r = hit::start_2(h.pool(), cx, 1, 2);
    EXPECT_EQ(h.at(r.slot).clut_swap.present, c.swapped ? 1u : 0u);
  }
}

// With a life of 16 the listed widths are 0.5 + age / 8 and the height is four fifths of the
// width. Alpha is (life - age) / 8 held between 0 and 1: at age 12 that is 4 / 8 = 0.5, and at age
// 20 it stays at 0 while the scale goes on growing.
TEST(Hit, TheSlashGrowsAndFadesOverItsLastEightFrames) {
  HitRig h;
  EffectCx cx = h.cx();
  const StartResult r = hit::start_2(h.pool(), cx, 1, 2);
  Element& e = h.at(r.slot);
  e.life = 16;
  struct Case {
    std::uint16_t age;
    float xz, y, alpha;
  } cases[] = {{0, 0.5f, 0.4f, 1.0f}, {8, 1.5f, 1.2f, 1.0f}, {12, 2.0f, 1.6f, 0.5f}, {16, 2.5f, 2.0f, 0.0f},
               {20, 3.0f, 2.4f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    e.age = c.age;
    // The step is called directly and the age set by hand, so each case stands on its own. It
    // returns false even past the life: ending the element is not signalled through this result at
    // the ages tried.
    EXPECT_FALSE(hit::slash_step(h.pool(), cx, r.slot));
    EXPECT_NEAR(real(e.scale.x), c.xz, 1e-5);
    EXPECT_EQ(e.scale.z, e.scale.x);
    EXPECT_NEAR(real(e.scale.y), c.y, 1e-5);
    EXPECT_FLOAT_EQ(real(e.alpha), c.alpha);
  }
}

// A slash is given the life it grows over: its clip's length when it plays one, else a
// short swing; either way its slot comes free again.
TEST(Hit, ASlashLivesAsLongAsItsClipAndThenFreesItsSlot) {
  struct Case {
    const char* name;
    std::optional<tovel::EffectRow> row;
    std::int16_t life;
  } cases[] = {{"a ten-frame clip", tovel::EffectRow{"xeffect", "ANM_loop", 1}, 9},
               {"a clump", tovel::EffectRow{"xeffect", "CMP_ring", 0}, 16},
               {"nothing to draw", std::nullopt, 16}};
  // The life is the index of the clip's last frame, so ten frames give 9. A clump or an empty row
  // has no clip length to offer and gets 16.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HitRig h([&](Effect& g) {
      hit_colour_rows(g);
      for (auto* rows : {&g.rows, &g.rows2}) {
        // A table too short for the slash's row is grown first, since indexing past the end would
        // be undefined. The filler rows name neither file nor object.
        if (rows->size() <= hit::kSlash) rows->resize(hit::kSlash + 1, tovel::EffectRow{std::nullopt, std::nullopt, 6});
        (*rows)[hit::kSlash] = c.row.value_or(tovel::EffectRow{std::nullopt, std::nullopt, 6});
      }
    });
    EffectCx cx = h.cx();
    const StartResult r = hit::start_2(h.pool(), cx, 1, 2);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(h.at(r.slot).life, c.life);
    int steps = 0;
    // The limit of 100 turns a slash that never frees its slot into a failed count instead of an
    // endless loop.
    while (h.at(r.slot).live && steps < 100) {
      h.pool().step(cx, r.slot);
      ++steps;
    }
    // The slot comes free three steps beyond the life: 12 steps for a life of 9, and 19 for a life
    // of 16.
    EXPECT_EQ(steps, c.life + 3);
  }
}

// The spark makes ten particles over its two frames when there is room. With a pool of 7 it fills
// the seven slots and the rest are dropped.
TEST(Hit, ASparkLivesTwoFramesAndStartsUpToTenParticles) {
  for (const std::size_t pool : {16u, 7u}) {
    SCOPED_TRACE(pool);
    HitRig h;
    // The pool is replaced before the slash starts, because start_2 adds a generator to the
    // particles and a later replacement would discard it.
    h.rig.world.particles = particle::Particles::make(pool, false, h.rig.world.files.particle_tables);
    EffectCx cx = h.cx();
    const StartResult r = hit::start_2(h.pool(), cx, 1, 2);
    const std::size_t spark = r.slot + 1;
    h.at(spark).position = point(0, 500, 0);
    // Four steps are more than the two frames that emit, which leaves time for the spark's slot to
    // come free as well.
    for (int f = 0; f < 4; ++f) h.step(spark);
    EXPECT_EQ(h.rig.live_slots().size(), std::min<std::size_t>(pool, 10));
    EXPECT_FALSE(h.at(spark).live);
    const particle::StaticId photon = h.rig.world.particles.static_ids[particle::Particles::kPhotonA];
    for (const std::size_t s : h.rig.live_slots()) {
      const particle::Particle& p = h.rig.world.particles.pool[s];
      EXPECT_EQ(p.fade_up, 1024);
      EXPECT_EQ(p.fade_down, 113);
      EXPECT_EQ(p.has_generator, photon.present);
      EXPECT_EQ(p.generator, photon.id);
      EXPECT_LE(real(p.speed), 30.0f);
      EXPECT_GE(real(p.speed), 9.0f);
      EXPECT_NEAR(std::hypot(real(p.direction.x), real(p.direction.y), real(p.direction.z)), 1.0, 1e-3);
    }
  }
}

// This variant differs from the ordinary spark step in the static id its particles carry and in
// handing on the element's own priority. One call makes five particles.
TEST(Hit, TheCutSceneSparksObeyPhotonBAndTakeTheElementsPriority) {
  HitRig h;
  EffectCx cx = h.cx();
  const StartResult r = hit::start_2(h.pool(), cx, 1, 2);
  const std::size_t spark = r.slot + 1;
  Element& e = h.at(spark);
  e.own_priority_flag = 1;
  e.own_priority = 77;
  hit::spark_step_2(h.pool(), cx, spark);
  const particle::StaticId photon = h.rig.world.particles.static_ids[particle::Particles::kPhotonB];
  ASSERT_EQ(h.rig.live_slots().size(), 5u);
  for (const std::size_t s : h.rig.live_slots()) {
    const particle::Particle& p = h.rig.world.particles.pool[s];
    EXPECT_EQ(p.has_generator, photon.present);
    EXPECT_EQ(p.generator, photon.id);
    EXPECT_EQ(p.priority_flag, 1);
    EXPECT_EQ(p.priority, 77);
    EXPECT_EQ(p.group, 1);
  }
  // Age 2 is the first past the spark's two frames: the step marks the element dead and adds
  // nothing, so the five particles from age 0 are still the only ones.
  e.age = 2;
  hit::spark_step_2(h.pool(), cx, spark);
  EXPECT_EQ(e.dead, 1);
  EXPECT_EQ(h.rig.live_slots().size(), 5u);
}

// Each entry adds one generator, in the order given. The second member of an entry selects the
// height: true puts it above the head, false at half the character's height.
TEST(Hit, FlashesAreHiddenThenFadeInHoldAndFadeOut) {
  HitRig h;
  EffectCx cx = h.cx();
  const std::array<HitEntry, 2> entries{HitEntry{60, true}, HitEntry{206, false}};
  for (EffectId id = 150; id <= 154; ++id) {
    SCOPED_TRACE(id);
    const std::size_t before = h.rig.world.particles.added.size();
    const StartResult r = hit::start_3(h.pool(), cx, id, 2, entries);
    ASSERT_TRUE(r.started);
    Element& e = h.at(r.slot);
    EXPECT_EQ(e.effect_id, id);
    EXPECT_EQ(e.life, 50);
    EXPECT_EQ(e.own_priority_flag, 1);
    EXPECT_EQ(e.own_priority, 60);
    EXPECT_EQ(hit_sprite(e).test_word & 0x10000u, 0u);
    // The offset holds character 2's position, (100, 500), with z at half its height of 40.
    EXPECT_EQ(e.offset, (ps2f::Vec4{bits(100), bits(500), bits(20), bits(1)}));
    const auto& added = h.rig.world.particles.added;
    ASSERT_EQ(added.size(), before + 2);
    EXPECT_EQ(added[before].position_offset.z, bits(55));  // raised: 15 above the head
    EXPECT_EQ(added[before + 1].position_offset.z, bits(20));
    EXPECT_EQ(added[before].position_link, (EffectLink{link::kChara, 0xFFFF, 2, 0}));
  }
  // Started without entries, to follow the fade alone. The flash has scale 0 before age 3, then
  // 2.5. Alpha rises as (age - 3) / 3, so age 5 gives 2 / 3, and falls as (50 - age) / 5 over the
  // last five frames, so age 48 gives 0.4.
  const StartResult r = hit::start_3(h.pool(), cx, 150, 2, {});
  Element& e = h.at(r.slot);
  struct Case {
    std::uint16_t age;
    float scale, alpha;
  } cases[] = {{0, 0, 0}, {2, 0, 0}, {3, 2.5f, 0}, {5, 2.5f, 2.0f / 3}, {6, 2.5f, 1}, {44, 2.5f, 1},
               {45, 2.5f, 1}, {48, 2.5f, 0.4f}, {50, 2.5f, 0}, {55, 2.5f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    e.age = c.age;
    // Alpha is cleared before each case so that a value left by the previous age cannot satisfy
    // this one.
    e.alpha = 0;
    EXPECT_FALSE(hit::flash_step(h.pool(), cx, r.slot));
    EXPECT_EQ(real(hit_sprite(e).scale_x), c.scale);
    EXPECT_EQ(hit_sprite(e).scale_y, hit_sprite(e).scale_x);
    EXPECT_FLOAT_EQ(real(e.alpha), c.alpha);
  }
}

// Parameters 3 to 7 each have their own texture and palette row. Everything else tried, including
// -1 and values above 7, falls back to texture 209 and row 237, so an out-of-range parameter still
// gives a usable flash.
TEST(Hit, TheCharacterFlashTakesTheElementsTextureAndPalette) {
  struct Case {
    std::int32_t param;
    std::int16_t texture;
    std::size_t palette;
  } cases[] = {{0, 209, 237}, {1, 209, 237}, {2, 209, 237}, {3, 205, 238}, {4, 44, 239}, {5, 207, 240},
               {6, 206, 241}, {7, 208, 242}, {8, 209, 237}, {9, 209, 237}, {-1, 209, 237}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    HitRig h;
    h.host.param = c.param;
    EffectCx cx = h.cx();
    const StartResult r = hit::start_5(h.pool(), cx, 2);
    ASSERT_TRUE(r.started);
    Element& e = h.at(r.slot);
    EXPECT_EQ(e.effect_id, hit::kCharaFlash);
    EXPECT_EQ(e.marked_chara, 2);
    EXPECT_EQ(e.offset, (ps2f::Vec4{0, 0, bits(20), 0}));
    // The expected palette is read from the particle tables and not written out, so the check
    // follows whatever the row resolves to.
    const particle::ParticleObject& o = h.rig.world.files.particle_tables.objects[c.palette];
    EXPECT_EQ(hit_sprite(e).palette_override, 1u);
    EXPECT_EQ(hit_sprite(e).override_file, o.file);
    EXPECT_EQ(hit_sprite(e).override_palette, o.object);
    ASSERT_EQ(h.rig.world.particles.added.size(), 1u);
    const particle::Generator& g = h.rig.world.particles.added[0];
    EXPECT_EQ(g.texture_override, c.texture);
    // The generator is tied to the flash's slot and to no character (-1), so it follows the
    // element's anchor, which chara_flash_step moves.
    EXPECT_EQ(g.position_link, (EffectLink{link::kAnchor, 0xFFFF, -1, r.slot}));
  }
}

// Here the colour rows are left out and just the flash's own row is set. A palette that is not
// found does not stop the start; the override simply stays off.
TEST(Hit, TheCharacterFlashWithoutItsPaletteKeepsItsOwnAndShakesOnlyNearby) {
  HitRig h([](Effect& g) { g.rows[169] = g.rows2[169] = {"xeffect", "SPR_spark", 3}; });
  EffectCx cx = h.cx();
  const StartResult near = hit::start_5(h.pool(), cx, 1);
  EXPECT_EQ(hit_sprite(h.at(near.slot)).palette_override, 0u);
  ASSERT_EQ(h.requests().size(), 1u);
  EXPECT_EQ(h.requests()[0].words[0], tag::kScreen);
  h.host.at[1] = point(0, 5000, 0);
  const StartResult far = hit::start_5(h.pool(), cx, 1);
  ASSERT_TRUE(far.started);
  // The second flash starts at 5000 but asks for no screen request, so the count is still the one
  // from the near flash.
  EXPECT_EQ(h.requests().size(), 1u);
}

// While the character exists, a step copies its current position into the anchor. Once it is gone
// the anchor must stay: this host answers the origin for a missing character, and copying that
// would make the flash jump there.
TEST(Hit, TheCharacterFlashFollowsItsCharacterWhileItIsThere) {
  HitRig h;
  EffectCx cx = h.cx();
  const StartResult r = hit::start_5(h.pool(), cx, 2);
  Element& e = h.at(r.slot);
  e.age = 10;
  h.host.at[2] = point(300, 600, 0);
  hit::chara_flash_step(h.pool(), cx, r.slot);
  EXPECT_EQ(e.anchor, point(300, 600, 0));
  h.host.at.erase(2);
  hit::chara_flash_step(h.pool(), cx, r.slot);
  EXPECT_EQ(e.anchor, point(300, 600, 0));
}

// Both the arc and the distance have to pass. The point behind is just 500 away yet fails on
// direction; the one at the side is about 1503 away, within range, but some 86 degrees off the
// line of sight.
TEST(Hit, NearViewIsInViewAndNearerThanTwoThousand) {
  HitRig h;
  EffectCx cx = h.cx();
  struct Case {
    const char* name;
    ps2f::Vec4 at;
    bool near;
  } cases[] = {{"ahead", point(0, 500, 0), true},
               {"ahead, 1999 away", point(0, 1999, 0), true},
               {"ahead, 2001 away", point(0, 2001, 0), false},
               {"behind", point(0, -500, 0), false},
               {"far to the side", point(1500, 100, 0), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hit::near_view(cx, c.at), c.near);
  }
}

// Element word work[2] holds the amplitude and words[2] the phase, both carried from call to call.
// Each half turn multiplies the amplitude by 0.7, and a result below 0.5 becomes exactly zero:
// 0.57648 x 0.7 is about 0.404, so the tenth value is 0.
TEST(Hit, TheCameraBounceDampsEachHalfTurnAndStopsBelowAHalf) {
  Element e = empty_element();
  e.work[2] = bits(10);
  const ps2f::Vec4 camera = point(0, 0, 0);
  std::vector<float> amplitudes{10.0f};
  for (int f = 0; f < 60; ++f) {
    const std::uint32_t before = e.work[2];
    // The phase is worked out before the call because camera_bounce advances it. A step of 13107
    // is a fifth of a turn, 72 degrees; from phase zero the third step reaches 39321, past the
    // half turn at 32768.
    const auto phase = std::int16_t(e.words[2] + 13107u);
    hit::camera_bounce(e, point(0, 1000, 0), camera, bits(250));
    // Placed 250 along the way to the point, moved down by the bounce before its damping.
    EXPECT_NEAR(real(e.position.y), 250.0f, 1e-3);
    EXPECT_NEAR(real(e.position.z), -real(before) * std::sin(phase * M_PI / 32768), 1e-3);
    // Bit patterns are compared, so a call that leaves the amplitude alone records nothing. Once
    // it is zero it no longer changes, and the remaining frames add no entries.
    if (e.work[2] != before) amplitudes.push_back(real(e.work[2]));
  }
  const std::vector<float> expected{10.0f, 7.0f, 4.9f, 3.43f, 2.401f, 1.6807f, 1.17649f, 0.823543f, 0.57648f, 0.0f};
  ASSERT_EQ(amplitudes.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(amplitudes[k], expected[k], 1e-4) << k;
  // Nine half turns: every 2.5 frames or so.
  EXPECT_EQ(e.work[2], 0u);
}

// One call is enough to clear these amplitudes, with no half turn needed, so the lower limit
// applies on every call and also catches negative values.
TEST(Hit, ANegativeOrTinyBounceIsZero) {
  for (const float b : {-3.0f, 0.0f, 0.49f}) {
    Element e = empty_element();
    e.work[2] = bits(b);
    hit::camera_bounce(e, point(0, 1000, 0), point(0, 0, 0), bits(250));
    EXPECT_EQ(e.work[2], 0u) << b;
  }
}

// This has the same shape as flash_step, with the delay and scale passed in. After a delay of 10,
// age 11 gives alpha 1 / 3; near the end of a life of 40, age 38 gives (40 - 38) / 5 = 0.4.
TEST(Hit, FadeAfterHidesUntilItsDelayThenFades) {
  Element e = empty_element();
  // The element needs a sprite before the call, as the scale is read back through std::get below.
  e.drawable = SpriteDrawable{};
  e.life = 40;
  struct Case {
    std::uint16_t age;
    float scale, alpha;
  } cases[] = {{4, 0, 0}, {10, 3, 0}, {11, 3, 1.0f / 3}, {13, 3, 1}, {14, 3, 1}, {35, 3, 1}, {38, 3, 0.4f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    e.age = c.age;
    e.alpha = 0;
    hit::fade_after(e, 10, bits(3));
    EXPECT_EQ(real(std::get<SpriteDrawable>(e.drawable).sprite.scale_x), c.scale);
    EXPECT_FLOAT_EQ(real(e.alpha), c.alpha);
  }
}

// The mark on the attacker acts as a lock: it is set on start, refuses another impact by that
// attacker, and is removed when the clip ends. Class 0 gets scale 1 here, whereas a mark started
// by class 0 is refused.
TEST(Hit, TheImpactMarksItsAttackerUntilItsClipEnds) {
  struct Case {
    std::uint32_t size_class;
    float scale;
  } cases[] = {{1, 3.5f}, {3, 2.0f}, {4, 1.0f}, {0, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size_class);
    HitRig h;
    h.host.size_class = c.size_class;
    const StartResult r = h.rig.world.start_hit(h.host, 1, 2, {});
    ASSERT_TRUE(r.started);
    Element& e = h.at(r.slot);
    EXPECT_EQ(e.effect_id, hit::kImpact);
    EXPECT_EQ(e.scale, (ps2f::Vec4{bits(c.scale), bits(c.scale), bits(c.scale), 0}));
    EXPECT_EQ(e.rotation, (ps2f::Vec4{0, 0, hit_turn(0x4000), 0}));
    EXPECT_EQ(e.position.z, bits(20));
    EXPECT_EQ(h.sounds(99), 1u);
    EXPECT_TRUE(h.rig.world.marks.find(1).found);
    // A marked attacker starts no second impact.
    EXPECT_FALSE(h.rig.world.start_hit(h.host, 1, 2, {}).started);
    // The clip in the fixture is short enough to end within three steps. Stepping stops as soon as
    // the slot is free, since a freed slot may be taken again.
    for (int f = 0; f < 3 && h.at(r.slot).live; ++f) h.step(r.slot);
    EXPECT_FALSE(h.rig.world.marks.find(1).found);
    EXPECT_TRUE(h.rig.world.start_hit(h.host, 1, 2, {}).started);
  }
}

// One object is not found; the other is found but is a sprite with no clip to run. A mark left
// behind in either case would have no clip end to remove it and would block the attacker's later
// impacts.
TEST(Hit, AnImpactThatCannotPlayIsNotStartedAndLeavesNoMark) {
  for (const char* object : {"none", "SPR_spark"}) {
    SCOPED_TRACE(object);
    HitRig h([object](Effect& g) { g.rows[170] = g.rows2[170] = {"xeffect", object, 1}; });
    EXPECT_FALSE(h.rig.world.start_hit(h.host, 1, 2, {}).started);
    EXPECT_FALSE(h.rig.world.marks.find(1).found);
    EXPECT_FALSE(h.at(0).live);
    EXPECT_EQ(h.sounds(99), 0u);
  }
}

// The words of the first array are character, sounded and size, so {2, 1, 0} gives 19 + 0 + 3 =
// 22. The second array is attacker, then target. All the starts share one world, so each takes
// further slots.
TEST(Hit, TheFacadesReachTheHitStarts) {
  HitRig h;
  Effects& w = h.rig.world;
  const std::array<std::uint32_t, 3> mark{2, 1, 0};
  EXPECT_EQ(h.at(w.start_hit_4(h.host, mark).slot).effect_id, 22);
  const std::array<std::uint32_t, 2> pair{1, 2};
  EXPECT_EQ(h.at(w.start_hit_6(h.host, pair).slot).effect_id, hit::kSlash);
  EXPECT_EQ(h.at(w.start_hit_2(h.host, 2, {}).slot).effect_id, hit::kCharaFlash);
  // These three facades differ in the flash id they pass on, so one loop calls them through member
  // pointers.
  for (const auto& [start, id] : {std::pair{&Effects::start_hit_3, 150}, std::pair{&Effects::start_hit_5, 151},
                                  std::pair{&Effects::start_hit_7, 152}}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(h.at((w.*start)(h.host, 2, {}).slot).effect_id, id);
  }
}

// Both characters are present, so the refusals come from the full pool alone. The empty request
// list shows that no sound or screen request goes out before a slot has been found.
TEST(Hit, AFullPoolStartsNoHit) {
  HitRig h;
  EffectCx cx = h.cx();
  for (Element& e : h.pool().slots) e.live = 1;
  EXPECT_FALSE(hit::start(h.pool(), cx, 1, true, 0).started);
  EXPECT_FALSE(hit::start_2(h.pool(), cx, 1, 2).started);
  EXPECT_FALSE(hit::start_3(h.pool(), cx, 150, 1, {}).started);
  EXPECT_FALSE(hit::start_4(h.pool(), cx, 1, 2).started);
  EXPECT_FALSE(hit::start_5(h.pool(), cx, 1).started);
  EXPECT_TRUE(h.requests().empty());
}

}  // namespace
}  // namespace tovel::effect
