#include <algorithm>
#include <bit>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "ride_fight.h"
#include "synthetic_fight.h"
#include "tovel/world/combat/frame.h"
#include "tovel/world/combat/play_hooks.h"

namespace tovel::world {
namespace {

using testing::SyntheticFight;
namespace fellow = battle::fellow;
namespace note = battle::note;
using battle::Who;

bool has_event(const std::vector<CombatEvent>& events, std::uint8_t tag, battle::Slot slot, std::uint32_t value) {
  return std::ranges::any_of(events, [&](const CombatEvent& e) { return e.tag == tag && e.slot == slot && e.value == value; });
}

TEST(PlayHooks, TheInstalledHooksRunEachMembersControlWhosePlaceReachesItsRecord) {
  const ps2f::Vec4 marker{7, 8, 9, 10};
  struct Case {
    const char* name;
    std::shared_ptr<FightHooks> hooks;
    bool members_run;
  } kCases[] = {
      {"none installed: the game's own", nullptr, true},
      {"hooks with nothing to do", std::make_shared<FightHooks>(), false},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    SyntheticFight fight;
    CombatState& c = fight.f.world.combat;
    c.fight = k.hooks;
    for (const battle::Slot member : {1u, 2u}) c.members.at(member).position = marker;
    fight.step();
    for (const battle::Slot member : {1u, 2u}) {
      const MemberRecord& m = c.members.at(member);
      if (k.members_run) {
        EXPECT_EQ(m.position, c.scene.at(member).pos);
        EXPECT_EQ(m.rotation, c.party_ai.follow_ais.at(member).rot);
      } else {
        EXPECT_EQ(m.position, marker);
      }
    }
    // The player's binding owns nothing past its frame, and the frame's context came back.
    EXPECT_EQ(c.members.size(), 3u);
  }
}

TEST(PlayHooks, ThePlayersControlWalksHimByTheStickAndTheFieldsUiHoldsAndReleasesHim) {
  SyntheticFight fight;
  CombatState& c = fight.f.world.combat;
  c.fight = std::make_shared<PlayFightHooks>();
  const battle::Slot player = c.player_slot.value();
  // The harness's tables walk no distance; the player walks 2.0 a frame here.
  auto setup = std::make_shared<combat::CombatSetup>(*c.shared);
  setup->player_motions.walk_speed = 0x40000000;
  c.shared = setup;
  c.player_input.stick_mag = 200;
  c.player_input.stick_dir = 0x40490FDBu;
  const ps2f::Vec4 before = c.scene.at(player).pos;
  fight.step();
  EXPECT_NE(c.scene.at(player).pos, before);
  EXPECT_NE(c.scene.at(player).motion_flags & battle::coryl::kMovingBit, 0u);
  EXPECT_EQ(c.player_view.look.x, c.scene.at(player).pos.x);
  c.player_input.stick_mag = 0;
  c.control_inputs = {0};
  fight.step();
  EXPECT_EQ(c.scene.at(player).motion, 25);
  c.control_inputs = {1};
  fight.step();
  EXPECT_EQ(c.scene.at(player).motion, 0);
  EXPECT_EQ(c.scene.at(player).motion_flags & battle::coryl::kBusyBit, 0u);
}

TEST(PlayHooks, ThePlayersSecondPositionFollowsHisWalkSoEveryGapToHimMeasuresWhereHeIs) {
  SyntheticFight fight;
  CombatState& c = fight.f.world.combat;
  c.fight = std::make_shared<PlayFightHooks>();
  const battle::Slot player = c.player_slot.value();
  auto setup = std::make_shared<combat::CombatSetup>(*c.shared);
  setup->player_motions.walk_speed = 0x40000000;
  c.shared = setup;
  // He came into the field far from where he now walks: his entry's second position is
  // all the fight had of him.
  battle::Chara& me = c.scene.at(player);
  me.pos = {std::bit_cast<std::uint32_t>(3000.0f), std::bit_cast<std::uint32_t>(-2000.0f), 0, ps2f::kOne};
  me.center = me.pos;
  c.player_input.stick_mag = 200;
  c.player_input.stick_dir = 0x40490FDBu;
  for (int n = 0; n < 30; ++n) fight.step();
  // Every slot's second position is its place as an offset from the player's, so the gap
  // between two of them is the gap between their places, to within two frames' walk.
  const battle::Chara& one = c.scene.at(1);
  const auto plane = [](std::uint32_t a, std::uint32_t b) {
    return std::bit_cast<float>(a) - std::bit_cast<float>(b);
  };
  EXPECT_NEAR(plane(one.center.x, me.center.x), plane(one.pos.x, me.pos.x), 4.5f);
  EXPECT_NEAR(plane(one.center.y, me.center.y), plane(one.pos.y, me.pos.y), 4.5f);
}

TEST(PlayHooks, AMembersOrderIsCarriedOutByItsControlAndItsNotesReachTheHandler) {
  SyntheticFight fight;
  CombatState& c = fight.f.world.combat;
  fight.hooks->members_play = true;
  // The foes walk in first; a member attacks only a foe standing in play.
  for (int n = 0; n < 31; ++n) fight.step();
  const battle::Slot foe = c.entry_chains.walk(battle::EntryChains::kFoes).front();
  ASSERT_EQ(c.scene.at(foe).state, 0);
  fight.hooks->orders.attack.insert(1);
  fight.hooks->member_notes[2] = {PlayerNote{43, std::nullopt, {5, 0}, {}}};
  fight.step();
  // The member attacks: its act starts with the value 1, relayed as the member's own.
  EXPECT_EQ(c.party_ai.follow_ais.at(1).follow_state, 15);
  EXPECT_EQ(c.party_ai.follow_ais.at(1).target, foe);
  const auto start = std::ranges::find_if(fight.handed, [](const CombatEvent& e) {
    return e.tag == 2 && e.slot == 1 && e.value == fellow::kActStart;
  });
  ASSERT_NE(start, fight.handed.end());
  EXPECT_EQ(start->bytes[0], 1);
  // The other member had no order; the script's report still follows its own.
  EXPECT_NE(c.party_ai.follow_ais.at(2).follow_state, 15);
  EXPECT_TRUE(has_event(fight.handed, 2, 2, 43));
  EXPECT_EQ(c.members.at(2).position, c.scene.at(2).pos);
}

TEST(PlayHooks, TheHarnesssMembersAttackWhenToldAndStandOtherwise) {
  SyntheticFight fight;
  std::map<battle::Slot, std::size_t> starts;
  for (std::uint32_t n = 0; n < 200; ++n) {
    fight.scripted_step(n);
    for (const CombatEvent& e : fight.handed) {
      if (e.tag == 2 && e.value == fellow::kActStart) ++starts[e.slot];
    }
  }
  // Orders at frames 11 (the foes still walking in, so it waits), 56, 101, 146 and 191,
  // the members taking turns.
  EXPECT_GT(starts[1], 0u);
  EXPECT_GT(starts[2], 0u);
  EXPECT_EQ(starts[0], 0u);
}

TEST(PlayHooks, AMembersReportKeepsEveryField) {
  const ps2f::Vec4 at{1, 2, 3, 4}, facing{5, 6, 7, 8};
  struct Case {
    const char* name;
    fellow::MemberNote note;
    PlayerNote report;
  } kCases[] = {
      {"a battle note", {.kind = 3, .note = note::Dying{Who::chara(1)}, .slot = 1},
       PlayerNote{3, note::Dying{Who::chara(1)}, {}, {}}},
      {"a skill's flags and code", {.kind = fellow::kSkillFlags, .value = 1, .code = 180, .slot = 2},
       PlayerNote{fellow::kSkillFlags, std::nullopt, {1, 180}, {}}},
      {"its place", {.kind = fellow::kPlace, .slot = 1, .position = at, .facing = facing},
       PlayerNote{fellow::kPlace, std::nullopt, {}, {at, facing}}},
      {"a negative value", {.kind = fellow::kClipEvent, .value = -2, .slot = 1},
       PlayerNote{fellow::kClipEvent, std::nullopt, {0xFFFFFFFEu, 0}, {}}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    const PlayerNote r = member_report(k.note);
    EXPECT_EQ(r.kind, k.report.kind);
    EXPECT_EQ(r.note, k.report.note);
    EXPECT_EQ(r.values, k.report.values);
    EXPECT_EQ(r.points, k.report.points);
  }
}

TEST(PlayHooks, TheFightsRideEndsOnlyInAnAreaOfKindZero) {
  struct Case {
    const char* name;
    std::int32_t area_kind;
    bool ends;
  } kCases[] = {
      {"kind 0 ends it", 0, true},
      {"kind 1 never does", 1, false},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    SyntheticFight fight;
    CombatState& c = fight.f.world.combat;
    c.fight.reset();
    fight.context.place.kind = k.area_kind;
    c.ride.active = 1;
    c.ride.ready = 1;
    c.ride.frames = 31;
    c.ride.target = RideTarget{.mode = 1};
    c.control_pending = 1;
    fight.step();
    EXPECT_EQ(c.ride.active == 0, k.ends);
    EXPECT_EQ(c.control_pending == 0, k.ends);
  }
}

TEST(PlayHooks, AMountInTheFieldBecomesTheRideThatCarriesThePlayer) {
  SyntheticFight fight;
  CombatState& c = fight.f.world.combat;
  c.fight.reset();
  c.ride.mount = PendingMount{.tables = testing::moggle_tables(), .model = testing::moggle_model()};
  c.ride.active = 1;
  c.ride.world_ride = 1;
  fight.step();
  ASSERT_TRUE(c.ride.record.has_value());
  EXPECT_FALSE(c.ride.mount.has_value());
  EXPECT_EQ(c.ride.frames, 1u);
  EXPECT_EQ(c.scene.at(0).pos, c.ride.record->state.position);
  const hit::HitSet* hits = fight.field->hit_set();
  ASSERT_NE(hits, nullptr);
  EXPECT_EQ(std::ranges::count(hits->bodies(), static_cast<std::int32_t>(battle::kRideVolumeId), &chara::HitEntry::id),
            1);
  fight.step();
  EXPECT_EQ(c.ride.frames, 2u) << "a field never ends the ride";
}

TEST(PlayHooks, NotesOutsideTheFrameStepsGoToTheNoteHandler) {
  struct Case {
    const char* name;
    battle::BattleNote note;
    std::size_t chat, timers, events;
  } kCases[] = {
      {"a chat-worthy note waits for party chat", note::ChatDamage{-30, 30, Who::chara(1)}, 1, 0, 1},
      {"a delayed status takes a timer", note::RecoveryReq{12, Who::chara(1)}, 0, 1, 0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    SyntheticFight fight;
    WorldState& w = fight.f.world;
    with_world_notes(w, [&](WorldNotes& notes) { notes.handle(k.note, w.wrap_bounds(), 0); });
    EXPECT_EQ(w.combat.chat_notes.size(), k.chat);
    EXPECT_EQ(std::ranges::count(w.combat.status_timers, true, &StatusTimer::active), static_cast<long>(k.timers));
    EXPECT_EQ(w.combat.events.size(), k.events);
    EXPECT_TRUE(w.combat.waiting_notes.empty());
  }
}

}  // namespace
}  // namespace tovel::world
