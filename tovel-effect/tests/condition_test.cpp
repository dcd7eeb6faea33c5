// Condition looks: the generators each type starts, the particle-effect rows, the
// ability element and the two endings.
#include <gtest/gtest.h>

#include <bit>

#include "task_fixture.h"
#include "tovel/effect/particle/condition.h"
#include "tovel/effect/particle/generator.h"

namespace tovel::effect {
namespace {

// The serial is kept beside the slot number so that an ending can tell whether the slot still
// holds the element this condition started.
constexpr std::uint32_t kChara = 4, kAbilitySlot = 3, kAbilitySerial = 77;

// A world whose ability starts answer slot 3, with a character 100.0 tall.
struct ConditionRig : test::TaskRig {
  // The world keeps a pointer to this map, and the lambdas in it capture the rig itself, so a rig
  // has to stay where it was built for as long as its world is used.
  KindStarts kinds = kind_starts();
  std::vector<std::string> abilities;
  ConditionRig() {
    for (std::string_view owner : {"ability::start", "ability::start_2"})
      kinds[owner] = [this, owner](Elements*, EffectCx&, const KindCall&) {
        // Records which of the two starts was called, since both answer with the same slot.
        abilities.emplace_back(owner);
        return StartResult{true, kAbilitySlot};
      };
    world.tasks.kinds = &kinds;
    world.elements.slots[kAbilitySlot].serial = kAbilitySerial;
    // The tests' numbers derive from these: half the height is 50.0, and a position raised by 5.0
    // has z 35.0.
    host.height[kChara] = test::bits(100.0f);
    host.position[kChara] = {test::bits(10.0f), test::bits(20.0f), test::bits(30.0f), ps2f::kOne};
  }
  ConditionFx start(std::int32_t type) {
    EffectCx c = cx();
    return condition::start(world.elements, c, kChara, type);
  }
  // A condition holds only ids, so the generator itself is looked up among the world's particles.
  const particle::Generator& generator(const ConditionFx& fx, std::size_t place) {
    const particle::Generator* g = world.particles.find_generator(fx.generators[place].id);
    if (g == nullptr) ADD_FAILURE() << "no generator in place " << place;
    return *g;
  }
  std::size_t places(const ConditionFx& fx) const {
    std::size_t n = 0;
    for (const ConditionPlace& p : fx.generators) n += p.present;
    return n;
  }
};

// A type can draw on two sources: generators of its own and the particle-effect row with its
// number. Default row entries start nothing, so type 1 keeps its two although row 1 exists. Type
// 40 has neither source, yet its mode is still recorded.
TEST(ConditionLooks, EachTypeStartsItsGeneratorsAndElement) {
  struct Case {
    const char* name;
    std::int32_t type;
    std::size_t generators;
    bool element;
  } kCases[] = {
      {"type 1: two generators and an ability", 1, 2, true},
      {"type -1: three generators and no element", -1, 3, false},
      {"type 2: five generators", 2, 5, true},
      {"type 19: its particle-effect row only", 19, 1, false},
      {"type 40 past the 30 rows: nothing", 40, 0, false},
      {"type -2: nothing at all", -2, 0, false},
      {"type 20: the last place and its row", 20, 2, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ConditionRig rig;
    auto& tables = rig.world.files.particle_tables;
    tables.effects.assign(30, {});
    tables.effects[19].generators[1] = 12;
    tables.effects[20].generators[0] = 12;
    const ConditionFx fx = rig.start(c.type);
    EXPECT_EQ(fx.mode, c.type);
    EXPECT_EQ(rig.places(fx), c.generators);
    EXPECT_EQ(rig.world.particles.live.size(), c.generators);
    EXPECT_EQ(fx.element.has_value(), c.element);
    EXPECT_EQ(fx.serial, c.element ? kAbilitySerial : 0u);
    // Two places are filled in all, so for type 20 places 1 to 3 stay empty: code that walks the
    // places must test present and not stop at the first gap.
    if (c.type == 20) {
      EXPECT_EQ(fx.generators[0].present, 1u);
      EXPECT_EQ(fx.generators[4].present, 1u);
      EXPECT_EQ(rig.abilities, std::vector<std::string>{"ability::start_2"});
    }
  }
}

// Both generators use row 198 and the same link, so only the texture override tells them apart.
TEST(ConditionLooks, TypeOneLinksTwoTexturedGeneratorsAtHalfTheHeight) {
  ConditionRig rig;
  const ConditionFx fx = rig.start(1);
  const std::int16_t textures[] = {158, 143};
  for (std::size_t k = 0; k < 2; ++k) {
    const particle::Generator& g = rig.generator(fx, k);
    EXPECT_EQ(g.texture_override, textures[k]);
    EXPECT_EQ(g.position_link, (EffectLink{link::kChara, 0xFFFF, std::int32_t(kChara), 0}));
    EXPECT_EQ(g.position_offset, (ps2f::Vec4{0, 0, test::bits(50.0f), 0}));
    EXPECT_EQ(g.state, particle::state::kFollowed);
    EXPECT_EQ(g.row.identity, rig.world.files.particle_tables.generators[198].identity);
  }
  EXPECT_EQ(rig.abilities, std::vector<std::string>{"ability::start"});
}

TEST(ConditionLooks, TypeMinusOneRaisesItsThirdAndSwapsTheFirstTwosForceFields) {
  ConditionRig rig;
  auto& fields = rig.world.files.particle_tables.force_fields;
  // Indices up to 108 are read, so the table must be at least 109 long. Each identity is 1000 plus
  // the index: 1105 is field 105.
  fields.resize(110);
  for (std::size_t k = 0; k < fields.size(); ++k) fields[k].identity = std::uint32_t(1000 + k);
  const ConditionFx fx = rig.start(-1);
  EXPECT_EQ(rig.generator(fx, 0).force_fields[0]->identity, 1105u);
  EXPECT_EQ(rig.generator(fx, 0).force_fields[1]->identity, 1107u);
  EXPECT_EQ(rig.generator(fx, 1).force_fields[0]->identity, 1106u);
  EXPECT_EQ(rig.generator(fx, 1).force_fields[1]->identity, 1108u);
  // With a height of 100.0 the first generator sits at the full height and the third at one and a
  // half times it.
  EXPECT_EQ(rig.generator(fx, 0).position_offset.z, test::bits(100.0f));
  EXPECT_EQ(rig.generator(fx, 2).position_offset.z, test::bits(150.0f));
}

// A linked generator carries its placement in the offset and leaves its position at the default;
// an unlinked one does the reverse. Mode 2 adds the height only when linked: 100.0 + 5.0 = 105.0,
// while unlinked the character's z of 30.0 becomes 35.0.
TEST(ConditionLooks, ParticleEffectRowsLinkOrPlaceByTheRowsFlag) {
  struct Case {
    const char* name;
    std::uint8_t attached;
    std::int16_t mode;
    EffectLink link;
    ps2f::Vec4 offset, position;
  } kCases[] = {
      {"linked, mode 2: above the height", 1, 2, {link::kChara, 0xFFFF, std::int32_t(kChara), 0},
       {0, 0, test::bits(105.0f), 0}, effect::kUnitW},
      {"linked, mode 0: the value alone", 1, 0, {link::kChara, 0xFFFF, std::int32_t(kChara), 0},
       {0, 0, test::bits(5.0f), 0}, effect::kUnitW},
      {"unlinked, mode 2: the position raised by the value", 0, 2, {}, effect::kUnitW,
       {test::bits(10.0f), test::bits(20.0f), test::bits(35.0f), ps2f::kOne}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ConditionRig rig;
    auto& tables = rig.world.files.particle_tables;
    tables.generators[40].attached = c.attached;
    tables.effects.assign(30, {});
    // The third column is used on purpose: its generator still lands in place 0, as places are
    // filled in turn and not by column.
    tables.effects[9].generators[2] = 40;
    tables.effects[9].offsets[2] = test::bits(5.0f);
    tables.effects[9].modes[2] = c.mode;
    const ConditionFx fx = rig.start(9);
    ASSERT_EQ(rig.places(fx), 1u);
    const particle::Generator& g = rig.generator(fx, 0);
    EXPECT_EQ(g.position_link, c.link);
    EXPECT_EQ(g.position_offset, c.offset);
    EXPECT_EQ(g.position, c.position);
  }
}

TEST(ConditionLooks, AGeneratorRowPastTheTableIsSkipped) {
  ConditionRig rig;
  auto& tables = rig.world.files.particle_tables;
  tables.effects.assign(30, {});
  // The bad entries are mixed with good ones to show that a skipped entry takes no place and does
  // not stop those after it: 13 still starts.
  tables.effects[9].generators = {12, 5000, 13, 0x8000};
  const ConditionFx fx = rig.start(9);
  EXPECT_EQ(rig.places(fx), 2u);
  EXPECT_EQ(rig.world.particles.live.size(), 2u);
}

TEST(ConditionLooks, TheEndingsStopOrKillTheGeneratorsAndEndTheirOwnElementOnly) {
  struct Case {
    const char* name;
    bool kill;
    bool reused;
    std::uint8_t state;
    std::uint8_t dead;
  } kCases[] = {
      {"the second facade lets them finish", false, false, particle::state::kFinishing, 1},
      {"the third kills them", true, false, particle::state::kKilled, 1},
      {"a reused slot is left alone", false, true, particle::state::kFinishing, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ConditionRig rig;
    // The handle is the condition packed into words. The endings get nothing else, so the ids,
    // slot and serial must all survive the packing.
    const std::vector<std::uint32_t> handle = rig.world.set_condition(rig.host, kChara, 0);
    const ConditionFx fx = ConditionFx::from_words(handle);
    ASSERT_EQ(rig.places(fx), 2u);
    ASSERT_EQ(fx.element, std::optional<std::uint64_t>(kAbilitySlot));
    // Serial 78 no longer matches the 77 in the handle, as if another element had taken the slot.
    // The element must then stay alive, while the generators are still ended.
    if (c.reused) rig.world.elements.slots[kAbilitySlot].serial = kAbilitySerial + 1;
    if (c.kill)
      rig.world.set_condition_3(rig.host, handle);
    else
      rig.world.set_condition_2(rig.host, handle);
    for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(rig.generator(fx, k).state, c.state);
    EXPECT_EQ(rig.world.elements.slots[kAbilitySlot].dead, c.dead);
  }
}

TEST(ConditionLooks, EndingClearsThePlacesSoASecondEndingChangesNothing) {
  ConditionRig rig;
  ConditionFx fx = rig.start(0);
  const ConditionFx started = fx;
  fx.mode = 0;
  particle_condition(rig.world.elements, rig.world.particles, fx);
  EXPECT_EQ(rig.places(fx), 0u);
  // The state is put back by hand so that a second ending would show. The id comes from the copy
  // taken before, because ending cleared the places in fx.
  rig.world.particles.find_generator(started.generators[0].id)->state = particle::state::kFollowed;
  fx.mode = -1;
  particle_condition(rig.world.elements, rig.world.particles, fx);
  EXPECT_EQ(rig.generator(started, 0).state, particle::state::kFollowed);
  EXPECT_EQ(ConditionFx::from_words(started.words()), started);
  // A handle of a single word still decodes, and gives element slot 0 instead of no element.
  EXPECT_EQ(ConditionFx::from_words(std::vector<std::uint32_t>{1}).element, std::optional<std::uint64_t>(0));
}

}  // namespace
}  // namespace tovel::effect
