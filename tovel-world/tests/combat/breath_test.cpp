// Breaths in the field: started by entry events, aimed and stepped by posted commands,
// dropped with their character.
#include <gtest/gtest.h>

#include <bit>

#include "boss_fixture.h"
#include "tovel/data/combat_tables.h"
#include "tovel/world/combat/breath.h"

namespace tovel::world {
// Its own namespace: the test programs are built in batches of sources.
namespace breath_test {

// The slot that owns a member record in the field. Slot 4, used beside it, has none, which shows
// that a breath can be filed without a record.
constexpr battle::Slot kFoe = 3;
constexpr std::uint32_t kMiss = 0xBF800000u;  // -1.0

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// A field whose ground stands high over every point, so that particles touch it at once;
// the ray may append an event to the queue while the step runs.
class HighGround final : public battle::BattleWorld {
 public:
  std::uint32_t ground_height(const ps2f::Vec4&, std::uint32_t) override { return bits(100.0f); }
  std::uint32_t ray_distance(const ps2f::Vec4&, const ps2f::Vec4&, std::uint32_t, bool) override {
    ++rays;
    // Growing the queue here can move its storage while the step is still walking it, so the step
    // must not hold a reference or iterator into the events across this call.
    if (append) append->events.push_back(start_event(7, 1));
    return kMiss;
  }
  static CombatEvent start_event(battle::Slot slot, std::int32_t row) {
    // The value serves as both the table row and the breath's id, so start_event(kFoe, 1) files
    // the key {kFoe, 1}.
    battle::EntryEvent e{.slot = slot, .kind = 10, .value = row, .table = "elBrInfo"};
    return CombatEvent{.tag = 3, .slot = slot, .entry = e};
  }
  CombatState* append = nullptr;
  int rays = 0;
};

CombatEvent left_fight(battle::Slot slot) {
  // Entry kind 7 takes the character out of the fight, and with it the breaths filed under its
  // slot, whatever their ids.
  return CombatEvent{.tag = 3, .slot = slot, .entry = battle::EntryEvent{.slot = slot, .kind = 7}};
}

const BreathAim kBlow{.table = 0, .row = 0, .on = 1, .strength = bits(1.0f), .frame = 4};

struct BreathField {
  CombatState state = CombatState::make(nullptr, 1);
  HighGround world;
  BreathField() {
    auto combat = std::make_shared<Combat>();
    // The two rows differ in what the tests look for. Row 0 names a node the model lacks and has a
    // second effect; row 1 names a node it has and no second effect. The e1 values 9 and 8 come
    // back as the owner of a hit.
    combat->el_br_info = {qrEnemyBrInfo{.e0 = 1, .e1 = 9, .e2 = "OBJ_mouth", .e3 = "fire", .e4 = "smoke"},
                          qrEnemyBrInfo{.e0 = 1, .e1 = 8, .e2 = "OBJ_hand", .e3 = "ice", .e4 = std::nullopt}};
    combat->el_br_param = {BreathParamRow{.e0 = 30, .e1 = 0, .e2 = 100, .e3 = 0, .e4 = 10.0f, .e7 = 5.0f}};
    auto shared = std::make_shared<combat::CombatSetup>();
    // The tables are filled before this point because the pointer is moved away here and is null
    // afterwards.
    shared->combat = std::move(combat);
    state.shared = std::move(shared);
    state.scene.slots.resize(8);
    state.members.insert_or_assign(kFoe, *MemberRecord::make(test::boss_model("b00"), "ANM_stand", 6, 0, {}, {}, {}));
  }
  void run(std::vector<CombatEvent> events, std::size_t first = 0) {
    // The queue is replaced on each run while the breaths stay in the state, so a second run
    // carries on with the particles of the first.
    state.events = std::move(events);
    combat_breath_step(state, first, world);
  }
  std::vector<BreathKey> keys() const {
    std::vector<BreathKey> out;
    for (const auto& [key, breath] : state.breaths) out.push_back(key);
    return out;
  }
};

TEST(Breaths, StartsRestartsRemovalsAndUnknownKeys) {
  using Keys = std::vector<BreathKey>;
  struct Case {
    const char* name;
    std::vector<CombatEvent> events;
    Keys keys;
    std::uint64_t effects;
  } kCases[] = {
      {"a start files the breath under its slot and id", {HighGround::start_event(kFoe, 1)}, Keys{{kFoe, 1}}, 0},
      {"a step for a key the map lacks does nothing",
       {HighGround::start_event(kFoe, 0), breath_step_event(kFoe, 1), breath_step_event(4, 0)}, Keys{{kFoe, 0}}, 0},
      {"leaving the fight drops every breath of the slot",
       {HighGround::start_event(kFoe, 0), HighGround::start_event(kFoe, 1), HighGround::start_event(4, 0),
        left_fight(kFoe)},
       Keys{{4, 0}}, 0},
      {"an aimed and stepped breath draws", {HighGround::start_event(kFoe, 0), breath_aim_event(kFoe, 0, kBlow),
                                             breath_step_event(kFoe, 0)},
       Keys{{kFoe, 0}}, 1},
      {"events before the first index are passed over",
       {HighGround::start_event(4, 0), HighGround::start_event(kFoe, 0)}, Keys{{kFoe, 0}}, 0},
  };
  for (Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BreathField f;
    // The start index is picked by the case's name, so renaming that case changes what it tests.
    // With index 1 the start for slot 4 is skipped and the one for kFoe is carried out.
    const std::size_t first = std::string_view(c.name).starts_with("events before") ? 1 : 0;
    f.run(std::move(c.events), first);
    EXPECT_EQ(f.keys(), c.keys);
    // The counter and the list must agree: a drawn effect raises the first counter by one and adds
    // one entry.
    EXPECT_EQ(f.state.breath_counters[0], c.effects);
    EXPECT_EQ(f.state.breath_effects.size(), c.effects);
  }
}

TEST(Breaths, ARestartUnderTheSameKeyReplacesTheBreath) {
  BreathField f;
  f.run({HighGround::start_event(kFoe, 0), breath_aim_event(kFoe, 0, kBlow)});
  // The aim alone launches a particle, before any step. Without one in flight, the zero checked
  // after the restart would prove nothing.
  ASSERT_EQ(f.state.breaths.at({kFoe, 0}).state.live, 1);
  // Row 1 under id 0: the entry's value names both, so the restart comes as a direct start.
  start_breath(f.state, kFoe, 0, "elBrInfo", 1);
  const BreathRecord& again = f.state.breaths.at({kFoe, 0});
  EXPECT_EQ(again.state.live, 0) << "the old particles went with the old breath";
  EXPECT_EQ(again.first_effect, "ice");
  EXPECT_FALSE(again.second_effect);
  EXPECT_EQ(f.state.breaths.size(), 1u);
}

TEST(Breaths, AnUnknownTableOrRowGivesABreathThatShowsNothing) {
  // Row 7 lies past the two rows of a known table, and the second pair names no known table. Both
  // end in a breath with empty fields rather than in a failure.
  for (const auto& [table, row] : {std::pair{"elBrInfo", 7}, std::pair{"noSuchInfo", 0}}) {
    SCOPED_TRACE(table);
    BreathField f;
    // Started directly, because start_event fixes the table name and would use the row 7 as the id
    // too. The events below address id 0.
    start_breath(f.state, kFoe, 0, table, static_cast<std::size_t>(row));
    f.run({breath_aim_event(kFoe, 0, kBlow), breath_step_event(kFoe, 0)});
    const BreathRecord& b = f.state.breaths.at({kFoe, 0});
    EXPECT_EQ(b.first_effect, "");
    EXPECT_FALSE(b.node);
    // Its particle flies, but the effect it asks for has no name and no second one.
    ASSERT_EQ(f.state.breath_effects.size(), 1u);
    EXPECT_EQ(f.state.breath_effects[0].first_effect, "");
    EXPECT_EQ(f.state.breath_effects[0].second, 0);
    EXPECT_EQ(f.state.breath_effects[0].second_effect, "");
  }
}

TEST(Breaths, EventsAppendedDuringTheStepAreNotLookedAt) {
  BreathField f;
  f.world.append = &f.state;
  f.run({HighGround::start_event(kFoe, 0), breath_aim_event(kFoe, 0, kBlow), breath_step_event(kFoe, 0)});
  // One particle stepped once casts one ray, so exactly one event is appended: three queued events
  // become four. The appended start is for slot 7, row 1, and would have filed the key {7, 1} had
  // the step read the queue's size again.
  EXPECT_EQ(f.world.rays, 1);
  EXPECT_EQ(f.state.events.size(), 4u) << "the ray appended one";
  EXPECT_EQ(f.keys(), (std::vector<BreathKey>{{kFoe, 0}})) << "its start was not carried out";
}

TEST(Breaths, TheAimUsesTheNodeOrTheIdentityAndTheStepRecordsEffectsAndHits) {
  struct Case {
    const char* name;
    std::int32_t row;
    bool at_origin;
  } kCases[] = {{"a node the model lacks aims with the identity", 0, true},
                {"the hand's node places the particle", 1, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BreathField f;
    // The start uses the row as the id, so the aim and the later steps must be addressed with the
    // row as well or they would find no breath.
    f.run({HighGround::start_event(kFoe, c.row), breath_aim_event(kFoe, static_cast<std::uint64_t>(c.row), kBlow)});
    const battle::BreathParticle& p = f.state.breaths.at({kFoe, static_cast<std::uint64_t>(c.row)}).state.particles[0];
    ASSERT_EQ(p.active, 1);
    // With the identity the particle starts at the origin, (0, 0, 0, 1). The hand's matrix moves
    // it elsewhere.
    EXPECT_EQ(p.position == (ps2f::Vec4{0, 0, 0, ps2f::kOne}), c.at_origin);
    f.run({breath_step_event(kFoe, static_cast<std::uint64_t>(c.row))});
    ASSERT_EQ(f.state.breath_effects.size(), 1u);
    const BreathEffect& e = f.state.breath_effects[0];
    // The flag follows the row's second name: 1 for row 0, which has "smoke", and 0 for row 1,
    // which has none.
    EXPECT_EQ(e.second, c.row == 0 ? 1 : 0);
    EXPECT_EQ(e.first_effect, c.row == 0 ? "fire" : "ice");
    EXPECT_EQ(e.model, "b00");
    EXPECT_EQ(e.value, 256);
    EXPECT_EQ(e.life, 20);
    // The ground stops the particle on its first frame; it hurts on the next.
    EXPECT_EQ(f.state.breath_hits.count(), 0u);
    f.run({breath_step_event(kFoe, static_cast<std::uint64_t>(c.row))});
    ASSERT_EQ(f.state.breath_hits.count(), 1u);
    EXPECT_EQ(f.state.breath_hits[0].owner, c.row == 0 ? 9u : 8u);
    // Two steps have drawn two effects but recorded a single hit, since the first step brought
    // none.
    EXPECT_EQ(f.state.breath_counters, (std::array<std::uint64_t, 2>{2, 1}));
  }
}

TEST(Breaths, InterningGivesTheSameCopyForEqualNames) {
  // Two strings with equal text in separate buffers, so equal addresses can come only from the
  // interning and not from the arguments.
  const std::string a = "fire", b = "fire";
  const std::string_view first = intern_name(a);
  EXPECT_EQ(first.data(), intern_name(b).data());
  EXPECT_NE(first.data(), intern_name("ice").data());
  EXPECT_EQ(first, "fire");
  EXPECT_NE(first.data(), a.data()) << "a copy of its own";
}

TEST(Breaths, AStartIndexPastTheQueueStopsTheProgram) {
  BreathField f;
  f.state.events.clear();
  // The queue is empty, so index 2 is past its end. That stops the program with a message instead
  // of being treated as nothing to do.
  EXPECT_DEATH(combat_breath_step(f.state, 2, f.world), "event index 2 is past the 0 events");
}

}  // namespace breath_test
}  // namespace tovel::world
