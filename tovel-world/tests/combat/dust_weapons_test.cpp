/*
 * Checks dust_step and weapon_step by queueing combat events by hand, running a step from a given
 * start index and reading back the queue and the CombatState. ScriptedRules stands in for the
 * battle's data, so rows, dust points, bursts and weapon items are known numbers that the
 * expectations can be worked out from. The dust tests look at what is inserted behind a trigger,
 * the weapon tests at the state kept per slot. The last tests cover the default rules and a start
 * index beyond the queue.
 */
#include "tovel/world/combat/dust_weapons.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "body_fixture.h"
#include "tovel/battle/entry_object.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/combat.h"

namespace tovel::world {
namespace dust_weapons_test {

using battle::enemy_motion::foe_command;

// The battle's side scripted: weapon block "e1x1WpInfo" of three rows, two dust points
// (the second on the hand), bursts of two events counting on the source's first
// counter, and weapon runs that yield `items` (each run's hit aimed at the run's number).
class ScriptedRules final : public DustWeaponRules {
 public:
  std::vector<qrEnemyWpInfo> rows = std::vector<qrEnemyWpInfo>(3);
  // Index 0 names a node the fixture's body lacks and index 1 one it has, so the two tell a failed
  // node lookup from a failed index lookup.
  std::vector<DustPoint> points{{"OBJ_t0 none", {1, 2}}, {"OBJ_t0 r hand", {3, 4}}};
  // A default WeaponItem ends a run, so unless a test replaces this list a run does nothing.
  std::vector<WeaponItem> items{WeaponItem{}};
  // Mutable because run() is const in the interface, yet the tests need to count its calls.
  mutable std::uint32_t runs = 0;

  // The span views this object's own rows, so the rules must outlive its use and rows must not be
  // resized meanwhile. Any other table name yields an empty block.
  std::span<const qrEnemyWpInfo> weapon_rows(std::uint8_t, std::string_view table) const override {
    return table == "e1x1WpInfo" ? std::span<const qrEnemyWpInfo>(rows) : std::span<const qrEnemyWpInfo>();
  }
  std::optional<DustPoint> dust_point(std::uint8_t, const StageNote& note) const override {
    const std::int32_t i = note.words[0];
    if (i < 0 || static_cast<std::size_t>(i) >= points.size()) return std::nullopt;
    return points[static_cast<std::size_t>(i)];
  }
  // The row count comes from the note's first word, which must not be negative. A note with 5
  // there gives five rows, which burst_items turns into events valued 5 and 6.
  std::vector<DustInfoRow> block_table(std::uint8_t, const StageNote& note) const override {
    return std::vector<DustInfoRow>(static_cast<std::size_t>(note.words[0]));
  }
  std::vector<CombatEvent> burst_items(std::span<const DustInfoRow> dust, std::vector<std::uint16_t>& counters,
                                       const StageNote&) const override {
    // Counters are empty when the source was registered with a negative count, so the first one
    // may only be touched after this check.
    if (!counters.empty()) ++counters[0];
    const auto n = static_cast<std::uint32_t>(dust.size());
    return {CombatEvent{.tag = 11, .value = n}, CombatEvent{.tag = 11, .value = n + 1}};
  }
  std::vector<WeaponItem> run(WeaponState&, const WeaponRun&) const override {
    std::vector<WeaponItem> out = items;
    // The number is taken before the increment, so the first run's hits carry 0 and the
    // thousandth's 999.
    for (WeaponItem& item : out) item.hit.target = runs;
    ++runs;
    return out;
  }
};

// The slot is written both on the outer event and on the entry inside it, keeping the two in
// agreement.
CombatEvent battle_event(battle::Slot slot, std::uint8_t kind, std::int32_t value = 0, std::string table = {}) {
  return CombatEvent{.tag = 3, .slot = slot, .entry = battle::EntryEvent{.slot = slot, .kind = kind, .value = value,
                                                                        .table = std::move(table)}};
}

CombatEvent note(battle::Slot slot, std::uint16_t kind, std::array<std::int32_t, 6> words = {}, std::string data = {}) {
  battle::FoeEvent e{.kind = kind, .target = slot};
  e.words = words;
  e.name = std::move(data);
  return CombatEvent{.tag = 4, .slot = slot, .command = foe_command(e)};
}

CombatEvent other(std::uint32_t value) { return CombatEvent{.tag = 10, .value = value}; }

CombatState fight() { return CombatState::make(std::make_shared<combat::CombatSetup>(), 1); }

// The hand of the body fixture's figure for the slot's member record.
void give_body(CombatState& s, battle::Slot slot) {
  const test::Figure f = test::figure();
  auto part = chara::prop_by_object_name(f.file, "CMP_trall");
  ASSERT_TRUE(part.has_value());
  auto record = MemberRecord::make(std::make_shared<const chara::Prop>(std::move(*part)), "ANM_pose", 2, 1,
                                   {0, 0, 0, ps2f::kOne}, {}, {});
  ASSERT_TRUE(record.has_value());
  s.members.insert_or_assign(slot, std::move(*record));
}

// Flattens the queue to one number per event so that order can be compared at once: the entry's
// kind for tag 3, 100 for a note, otherwise the tag itself.
std::vector<std::uint8_t> tags(const CombatState& s) {
  std::vector<std::uint8_t> out;
  for (const CombatEvent& e : s.events) out.push_back(e.tag == 3 ? e.entry->kind : e.tag == 4 ? 100 : e.tag);
  return out;
}

TEST(DustStep, WithoutATriggerLeavesTheQueueAsItWas) {
  const ScriptedRules rules;
  CombatState s = fight();
  s.events = {other(1), battle_event(2, kWeaponSetUp, 3, "e1x1WpInfo"), note(2, kWeaponActsNote), other(2),
              battle_event(2, kMemberLeaves)};
  const std::vector<CombatEvent> before = s.events;
  // Equal contents could also come from a rebuilt queue; comparing the storage address shows that
  // the vector was neither replaced nor reallocated.
  const CombatEvent* storage = s.events.data();
  dust_step(s, 0, rules);
  EXPECT_EQ(s.events, before);
  EXPECT_EQ(s.events.data(), storage);
  EXPECT_EQ(s.dust_count, 0u);
  // Triggers before the start are not looked at either.
  s.events.insert(s.events.begin(), battle_event(2, kDustSource, 4));
  dust_step(s, 1, rules);
  EXPECT_TRUE(s.dust_sources.empty());
}

TEST(DustStep, BurstsFollowTheirNotes) {
  const ScriptedRules rules;
  CombatState s = fight();
  s.events = {other(1),
              battle_event(2, kDustSource, 3),
              other(2),
              note(2, kDustBurstNote, {5, 0, 0, 0, 1, 0}, "e1x1DustInfo"),
              other(3),
              note(4, kDustBurstNote, {5, 0, 0, 0, 1, 0}, "e1x1DustInfo"),
              note(2, kDustBurstNote, {5, 0, 0, 0, 0, 0}, "e1x1DustInfo"),
              note(2, kDustBurstNote, {5, 0, 0, 0, 1, 0})};
  // Starting at 1 skips the first filler event but still meets the source, which has to be
  // registered before its burst note is reached.
  dust_step(s, 1, rules);
  // The source's burst right behind its note; a note of a slot without a source, an
  // inactive note and nothing else raise nothing; a note without data bursts on no rows.
  EXPECT_EQ(tags(s), (std::vector<std::uint8_t>{10, 9, 10, 100, 11, 11, 10, 100, 100, 100, 11, 11}));
  // Index 4 is the first event of the burst with five rows. Index 10 opens the burst of the note
  // without data, valued 0 although its first word is 5.
  EXPECT_EQ(s.events[4].value, 5u);
  EXPECT_EQ(s.events[10].value, 0u);
  // Two bursts of two events make 4, and each burst raised the first of the source's three
  // counters by one, giving {2, 0, 0}.
  EXPECT_EQ(s.dust_count, 4u);
  EXPECT_EQ(s.dust_sources.at(2), (std::vector<std::uint16_t>{2, 0, 0}));
  // A source registered anew starts over; a negative count gives no counters.
  s.events = {battle_event(2, kDustSource, -1)};
  dust_step(s, 0, rules);
  EXPECT_TRUE(s.dust_sources.at(2).empty());
}

TEST(DustStep, DustPointsRiseFromTheNamedNode) {
  struct Case {
    const char* name;
    std::int32_t index;
    bool body;
    bool raised;
  } kCases[] = {
      {"a point on the hand", 1, true, true},
      {"a point past the list", 2, true, false},
      {"a negative index", -1, true, false},
      {"a node the body lacks", 0, true, false},
      {"a slot without a member record", 1, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ScriptedRules rules;
    CombatState s = fight();
    if (c.body) give_body(s, 3);
    s.events = {note(3, kDustPointNote, {c.index, 0, 0x12345, 0, 0, 0}, "eet1DustInfo"), other(1)};
    dust_step(s, 0, rules);
    // The size must hold before s.events[1] is read below. A failure here leaves the whole test,
    // so the remaining cases are not run.
    ASSERT_EQ(s.events.size(), c.raised ? 3u : 2u);
    EXPECT_EQ(s.events[0].tag, 4);
    EXPECT_EQ(s.dust_count, c.raised ? 1u : 0u);
    if (!c.raised) continue;
    const battle::EntryEvent& burst = *s.events[1].entry;
    EXPECT_EQ(burst.kind, kDustPointBurst);
    EXPECT_EQ(burst.slot, 3u);
    // Positions are compared as the bit patterns of 32-bit floats: 0x42C80000 is 100.0 and
    // 0x42480000 is 50.0.
    EXPECT_EQ(burst.position.x, 0x42C80000u);  // the hand stands at (100, 50, 0)
    EXPECT_EQ(burst.position.y, 0x42480000u);
    // 3 and 4 are the pair stored with the scripted point at index 1.
    EXPECT_EQ(burst.value, 3);
    EXPECT_EQ(burst.index, 4);
    // Only the low 16 bits of the note's third word survive: 0x12345 becomes 0x2345.
    EXPECT_EQ(burst.cycle, 0x2345);
  }
}

TEST(WeaponStep, TheSecondSetUpOfASlotIsTheOneKept) {
  const ScriptedRules rules;
  CombatState s = fight();
  s.events = {battle_event(1, kWeaponSetUp, 1, "e1x1WpInfo"), battle_event(1, kWeaponSetUp, 5, "e1x1WpInfo"),
              battle_event(2, kWeaponSetUp, -4, "e1x1WpInfo"), note(1, kWeaponValuesNote, {6, 7, 0, 0, 0, 0}),
              note(9, kWeaponValuesNote, {6, 7, 0, 0, 0, 0})};
  weapon_step(s, 0, {}, rules);
  // Slots 1 and 2 only: the values note for slot 9, which has no weapon, must not create one.
  ASSERT_EQ(s.weapons.size(), 2u);
  // At most the block's three rows; none for a negative count.
  EXPECT_EQ(s.weapons.at(1).rows.size(), 3u);
  EXPECT_EQ(s.weapons.at(1).values, (std::array<std::int32_t, 2>{6, 7}));
  EXPECT_TRUE(s.weapons.at(2).rows.empty());
  EXPECT_EQ(s.weapons.at(2).values, (std::array<std::int32_t, 2>{}));
}

TEST(WeaponStep, ALeavingMemberTakesOnlyItsOwnPieces) {
  ScriptedRules rules;
  WeaponItem put{.kind = 0, .id = 1};
  WeaponItem again{.kind = 1, .id = 2};
  // The default item ends the run, so the piece with id 3 behind it must never appear.
  rules.items = {put, again, WeaponItem{}, WeaponItem{.kind = 0, .id = 3}};
  CombatState s = fight();
  give_body(s, 1);
  // Only slot 1 gets a member record with an aim, which is why only slot 1 ends up with a hit
  // shape, carrying the aim's 77.
  s.members.at(1).aims[0] = MemberAim{1, {}, 77};
  s.events = {battle_event(1, kWeaponSetUp, 1, "e1x1WpInfo"), battle_event(2, kWeaponSetUp, 1, "e1x1WpInfo"),
              note(1, kWeaponActsNote), note(2, kWeaponActsNote), note(3, kWeaponActsNote)};
  weapon_step(s, 0, {}, rules);
  // Nothing after a run's end; a slot without a weapon does not run.
  EXPECT_EQ(rules.runs, 2u);
  // Two runs leave the pieces with ids 1 and 2 each, kept apart by slot.
  EXPECT_EQ(s.weapon_pieces.size(), 4u);
  EXPECT_EQ(s.hit_shapes.at(1).value, 77u);
  EXPECT_FALSE(s.hit_shapes.contains(2));
  // Taken before the new events are pushed, so the second step handles just those two and does not
  // repeat the earlier set-ups and runs.
  const std::size_t from = s.events.size();
  rules.items = {WeaponItem{.kind = 2, .id = 1}, WeaponItem{}};
  s.events.push_back(note(2, kWeaponActsNote));
  s.events.push_back(battle_event(1, kMemberLeaves));
  weapon_step(s, from, {}, rules);
  EXPECT_FALSE(s.weapons.contains(1));
  EXPECT_FALSE(s.hit_shapes.contains(1));
  // Of the four pieces, the kind 2 item takes id 1 of slot 2 and the leaving member takes both of
  // slot 1, which leaves id 2 of slot 2.
  ASSERT_EQ(s.weapon_pieces.size(), 1u);
  EXPECT_TRUE(s.weapon_pieces.contains({2, 2}));
}

TEST(WeaponStep, AThousandRunsKeepTheirLastRecordsAndExactCounts) {
  ScriptedRules rules;
  WeaponSummary summary;
  // Three results in two lists, so a thousand runs add up to 3000 in weapon_results.
  summary.results = {std::vector<std::uint64_t>{1, 2}, std::vector<std::uint64_t>{3}};
  rules.items = {WeaponItem{.kind = 3}, WeaponItem{.kind = WeaponItem::kSummary, .summary = summary}, WeaponItem{},
                 WeaponItem{.kind = 4}};
  CombatState s = fight();
  s.events = {battle_event(1, kWeaponSetUp, 1, "e1x1WpInfo")};
  weapon_step(s, 0, {}, rules);
  for (int i = 0; i < 1000; ++i) {
    s.events.push_back(note(1, kWeaponActsNote));
    // The queue is never emptied here, so each step starts at the note just pushed; starting at 0
    // would set the weapon up again and rerun every earlier note.
    weapon_step(s, s.events.size() - 1, {}, rules);
  }
  // size() is what is still held, at most 256, while count() goes on counting records already
  // dropped. Index 0 is the oldest kept, hence 1000 - 256 = 744 below.
  EXPECT_EQ(s.weapon_hits.size(), 256u);
  EXPECT_EQ(s.weapon_hits.count(), 1000u);
  EXPECT_EQ(s.weapon_summaries.size(), 256u);
  EXPECT_EQ(s.weapon_summaries.count(), 1000u);
  EXPECT_EQ(s.weapon_results, 3000u);
  // The oldest kept hit is run 744's, the newest run 999's.
  EXPECT_EQ(s.weapon_hits[0].target, 744u);
  EXPECT_EQ(s.weapon_hits[255].target, 999u);
  EXPECT_EQ(s.weapon_summaries[255], summary);
}

// With the default rules a run consists of the end item alone and a burst is empty, while
// set_values still stores its pair in the weapon.
TEST(WeaponStep, ARunningGameShowsNoPiecesHitsOrDust) {
  const DustWeaponRules& rules = default_dust_weapon_rules();
  WeaponState weapon;
  const std::vector<WeaponItem> items = rules.run(weapon, WeaponRun{});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].kind, WeaponItem::kEnd);
  std::vector<std::uint16_t> counters(2);
  EXPECT_TRUE(rules.burst_items({}, counters, StageNote{}).empty());
  rules.set_values(weapon, 3, 4);
  EXPECT_EQ(weapon.values, (std::array<std::int32_t, 2>{3, 4}));
}

TEST(DustWeaponSteps, AStartPastTheQueueStops) {
  CombatState s = fight();
  // EXPECT_DEATH runs the statement in a child process, so s is unchanged for the second check.
  // The message is matched too, so dying for another reason does not pass.
  EXPECT_DEATH(dust_step(s, 1), "past the 0 combat events");
  EXPECT_DEATH(weapon_step(s, 2, {}), "past the 0 combat events");
}

}  // namespace dust_weapons_test
}  // namespace tovel::world
