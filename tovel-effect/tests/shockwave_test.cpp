// Shock waves: the group's debris and rings by element, its sound and shake, a ring that
// finds no slot, and the four rings' sizes, turns, rise and fades.
#include "tovel/effect/shockwave.h"

#include <gtest/gtest.h>

#include <set>

#include "task_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/world.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;
using test::real;

// Starts shock wave groups in a particle world and reads the elements and host requests they leave
// behind. The rig marks 240 table objects present, so the palette codes used here, up to 222, have
// entries. It then sorts live elements into rings, with ids 79 to 81, and debris, which is
// everything else. Later tests set ages by hand and call the step functions directly, so a size or
// fade can be checked at one chosen frame.
struct WaveRig : test::TaskRig {
  WaveRig() {
    auto& objects = world.files.particle_tables.objects;
    objects.resize(240);
    for (std::size_t n = 0; n < objects.size(); ++n) objects[n].present = true, objects[n].object = std::uint32_t(n);
    host.set_view(test::forward_view());
  }
  std::vector<const Element*> rings() const {
    std::vector<const Element*> out;
    for (const Element& e : world.elements.slots)
      if (e.live && (e.effect_id == 79 || e.effect_id == 80 || e.effect_id == 81)) out.push_back(&e);
    return out;
  }
  std::set<EffectId> debris() const {
    std::set<EffectId> out;
    for (const Element& e : world.elements.slots)
      if (e.live && e.effect_id != 79 && e.effect_id != 80 && e.effect_id != 81) out.insert(e.effect_id);
    return out;
  }
};

TEST(ShockWave, TheGroupThrowsItsElementsDebrisAndPlacesFiveRings) {
  struct Case {
    const char* name;
    std::uint32_t word;
    std::array<std::uint32_t, 3> codes;
    bool debris;
  } kCases[] = {{"no element", 0, {166, 222, 215}, false}, {"bit 3", 0x08, {0, 0, 0}, true},
                {"bit 2", 0x04, {167, 219, 212}, true},    {"bit 7", 0x80, {165, 221, 214}, true},
                {"two bits", 0x0C, {166, 222, 215}, false}};
  // A word with no element bit or with two takes the same default codes and throws no debris. Bit
  // 3 has debris but zero codes, meaning its rings keep their own palettes.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WaveRig rig;
    EffectCx cx = rig.cx();
    debris::start_group(rig.world.elements, cx, point(0, 500, 0), c.word);
    const auto rings = rig.rings();
    // Needed before the indexing below. The rings are listed in slot order, which here is the
    // order they were placed in.
    ASSERT_EQ(rings.size(), 5u);
    const std::array<EffectId, 5> ids{79, 80, 80, 81, 81};
    const std::array<std::uint32_t, 5> bases{161, 217, 217, 210, 210};
    const std::array<std::int16_t, 5> lives{15, 15, 15, 20, 20};
    for (std::size_t k = 0; k < 5; ++k) {
      EXPECT_EQ(rings[k]->effect_id, ids[k]);
      EXPECT_EQ(rings[k]->life, lives[k]);
      // Marks the second ring of each pair; the step functions use it to tell the two apart.
      EXPECT_EQ(rings[k]->work[0], k == 2 || k == 4 ? 1u : 0u);
      // The first ring takes code 0, the pair of 80s code 1 and the pair of 81s code 2.
      const std::uint32_t code = c.codes[k == 0 ? 0 : k < 3 ? 1 : 2];
      const OptionalClut want = code ? OptionalClut{1, bases[k], code} : OptionalClut{};
      // An absent swap is compared as an empty one, so whatever its other fields hold doesn't
      // matter.
      EXPECT_EQ(rings[k]->clut_swap.present ? rings[k]->clut_swap : OptionalClut{}, want);
    }
    EXPECT_EQ(!rig.debris().empty(), c.debris);
    if (c.word == 0x08) {
      const auto d = rig.debris();
      EXPECT_TRUE(d.contains(122) || d.contains(123) || d.contains(124));
    }
    bool sound = false;
    for (const HostRequest& r : rig.host.requests) sound |= r.tag() == tag::kSoundAt && r.words[5] == shockwave::kSound;
    EXPECT_TRUE(sound);
    // The sound is the last request and the screen shake comes just before it, so this pair of
    // checks also fixes their order.
    EXPECT_EQ(rig.host.requests.back(), (HostRequest{{tag::kSoundAt, 0, bits(500), 0, bits(1), 35}}));
    EXPECT_EQ(rig.host.requests[rig.host.requests.size() - 2], (HostRequest{{tag::kScreen, 0, 2, 10, 0}}));
  }
}

TEST(ShockWave, ARingThatFindsNoSlotIsSkippedAndTheOthersPlaced) {
  WaveRig rig;
  auto& slots = rig.world.elements.slots;
  for (Element& e : slots) e.live = 1;
  // Four free slots for five rings. The group's word is 0, so no debris competes for them.
  for (const std::size_t k : {3u, 7u, 9u, 11u}) slots[k].live = 0;
  EffectCx cx = rig.cx();
  const StartResult r = debris::start_group(rig.world.elements, cx, point(0, 0, 0), 0);
  // The group counts as started though one ring is missing, and reports the slot of the last ring
  // it did place.
  EXPECT_EQ(r, (StartResult{true, 11}));
  EXPECT_EQ(slots[3].effect_id, 79);
  EXPECT_EQ(slots[11].effect_id, 81);
  EXPECT_EQ(slots[11].work[0], 0u);  // the last ring found none
}

TEST(ShockWave, RingsGrowTurnRiseAndFadeByTheirTables) {
  WaveRig rig;
  auto& t = rig.world.tasks.tables;
  t.wave2 = {bits(1), bits(2), bits(3), bits(4), bits(1), bits(1), bits(2), bits(2)};
  // Two turns packed in one word, the low half for k 0 and the high half for k 1. Three steps give
  // 3 * 0x200 = 0x600 and 3 * 0x400 = 0xC00.
  t.wave2_turn = 0x0200u | (0x0400u << 16);
  EffectCx cx = rig.cx();
  debris::start_group(rig.world.elements, cx, point(0, 0, 0), 0);
  auto& slots = rig.world.elements.slots;
  // Ring 79 at t = L - 2.
  slots[0].age = 13;
  shockwave::step_79(rig.world.elements, cx, 0);
  EXPECT_NEAR(real(slots[0].alpha), 0.4f, 1e-6f);
  // 0.5 + 13 * 2.3 / 15 is about 2.493.
  EXPECT_NEAR(real(slots[0].scale.x), 0.5f + 13 * 2.3f / 15, 1e-5f);
  // Ring 80: k 0 stays on the ground, k 1 rises 12.6 a frame.
  for (int f = 0; f < 3; ++f) {
    shockwave::step_80(rig.world.elements, cx, 1);
    shockwave::step_80(rig.world.elements, cx, 2);
  }
  EXPECT_EQ(slots[1].position.z, 0u);
  EXPECT_NEAR(real(slots[2].position.z), 37.8f, 1e-4f);
  // Kept in radians and truncated back to the grid each frame, a turn loses a unit a step.
  EXPECT_NEAR(chara::world_radians_to_angle(slots[1].rotation.z), 0x600, 3);
  EXPECT_NEAR(chara::world_radians_to_angle(slots[2].rotation.z), 0xC00, 3);
  slots[2].age = 5;
  shockwave::step_80(rig.world.elements, cx, 2);
  // Grows in a straight line from 2 to 4 over the life of 15: at age 5 that is about 2.667.
  EXPECT_NEAR(real(slots[2].scale.x), 2 + 5 * (4.0f - 2) / 15, 1e-5f);
  EXPECT_NEAR(real(slots[2].alpha), 1.0f, 1e-6f);
}

TEST(ShockWave, RingOneThirteenHoldsItsHeightBetweenItsRiseAndItsFall) {
  struct Case {
    int age;
    float z, alpha;
  } kCases[] = {{0, 2.5f, 0}, {4, 2.26f, 0.8f}, {10, 2.2f, 1}, {25, 2.2f, 1}, {35, 0.5f + 1.7f * 5 / 15, 1}};
  // Over the first five frames z shrinks from 2.5 to 2.2 while alpha climbs to 1, so age 4 gives
  // 2.26 and 0.8. It then holds until 15 frames remain, at age 25 of 40, and falls toward 0.5: age
  // 35 gives about 1.067.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.age);
    WaveRig rig;
    EffectCx cx = rig.cx();
    rig.world.elements.reset_slot(cx, 0, 113);
    Element& e = rig.world.elements.at(0);
    e.life = 40;
    e.age = std::uint16_t(c.age);
    shockwave::step_113(rig.world.elements, cx, 0);
    EXPECT_EQ(e.scale.x, bits(2.6f));
    EXPECT_NEAR(real(e.scale.z), c.z, 1e-5f);
    EXPECT_NEAR(real(e.alpha), c.alpha, 1e-6f);
  }
}

}  // namespace
}  // namespace tovel::effect
