/*
 * Drives world.talk_lookup frame by frame over a small hand-built world and reads what it leaves
 * behind: the candidates in talk_scratch, the chosen target in talk.current and the queued
 * host_requests. Candidates come from two sources, the targets a cast offers and the characters
 * listed in the combat scene. Tests of an outcome take two frames, one without buttons that picks
 * the target and one with 0x0040 pressed that acts on it. The last tests call WorldTalkHost and
 * WorldCameraServices directly on the same world.
 */
#include <gtest/gtest.h>

#include "support/combat_fakes.h"
#include "support/load_fakes.h"
#include "support/talk_fakes.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/systems/npc_cast.h"
#include "tovel/world/talk_host.h"

namespace tovel::world {
namespace {

using testing::fbits;

// A cast of NPCs that offers each of its targets to the talk step.
class TalkingCast final : public NpcCast {
 public:
  void talk_targets(TalkTargets& targets) override {
    // Counts the calls, so a test can tell a lookup that stopped early from one that found nobody.
    ++asked;
    targets.list.insert(targets.list.end(), offered.begin(), offered.end());
  }
  std::vector<TalkTarget> offered;
  int asked = 0;
};

// A world whose player stands in slot 0 of the party list, with a follow record facing
// +x, the key configuration at its defaults and every talk gate open.
struct LookupFixture {
  WorldState world;
  // Shared with world.combat, so a test can read back the calls the world made.
  std::shared_ptr<testing::RecordingCombatOps> ops = std::make_shared<testing::RecordingCombatOps>();
  TalkingCast cast;
  LookupFixture() {
    world.save_record.save = SaveData::zeroed();
    world.area = std::make_unique<testing::RecordingArea>(AreaType::Field, 0);
    world.place.kind = 1;
    world.combat.ops = ops;
    auto& scene = world.combat.scene;
    // Four slots, 0 to 3; a list that names a higher one ends the process, as a test further down
    // shows.
    scene.slots.resize(4);
    scene.slots[0].head().flags = 0x01;
    scene.slots[0].head().char_id = 0;
    scene.party = {0};
    world.combat.player_slot = 0;
    // A quarter turn is +x here, so an NPC offered at a positive x lies straight ahead.
    world.combat.party_ai.follow_ais[0].rot.z = fbits(1.5707963f);
    world.combat.party.members[0] = 0;
    world.combat.party.count = 1;
    world.talk.settle = 5;
  }
  // x goes into the target's offset as it stands, while scene characters get theirs by subtracting
  // the player's position.
  void offer_npc(std::int32_t id, float x, std::uint32_t flags) {
    TalkTarget t;
    t.kind = static_cast<std::uint16_t>(CharTag::Npc);
    t.id = id;
    t.offset = {fbits(x), 0, 0, fbits(1.0f)};
    t.flags = flags;
    cast.offered.push_back(t);
  }
  void frame(std::uint32_t buttons = 0) { world.talk_lookup(buttons, 0, cast); }
};

TEST(TalkLookup, NothingHappensWithoutAPlayerOrAnArea) {
  struct Case {
    const char* name;
    bool player;
    bool area;
  } kCases[] = {{"no player", false, true}, {"no area", true, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    LookupFixture f;
    if (!c.player) f.world.combat.player_slot.reset();
    if (!c.area) f.world.area.reset();
    f.frame(0x40);
    // Both cases stop before the cast is even asked for its targets.
    EXPECT_EQ(f.cast.asked, 0);
    EXPECT_TRUE(f.world.host_requests.empty());
  }
}

TEST(TalkLookup, TheCastsCandidatesKeepWhatTheFilterReads) {
  LookupFixture f;
  TalkTarget t;
  t.kind = static_cast<std::uint16_t>(CharTag::Npc);
  t.id = 12;
  t.offset = {fbits(80.0f), 0, 0, fbits(1.0f)};
  t.flags = 0x08;
  t.radius = fbits(3.0f);
  t.group = 17;
  // State 2 bars the target from being picked but not from the list, which is why it can be read
  // in full below.
  t.state = 2;
  t.busy = {1, 2, 3, 4};
  t.action_code = 13;
  f.cast.offered.push_back(t);
  f.frame();
  const auto& candidates = f.world.talk_scratch.candidates;
  ASSERT_EQ(candidates.size(), 1u);
  const TalkCandidate& c = candidates[0];
  EXPECT_EQ(c.who.tag(), CharTag::Npc);
  EXPECT_EQ(c.who.id(), 12);
  EXPECT_EQ(c.flags, 0x08u);
  EXPECT_EQ(c.radius, fbits(3.0f));
  EXPECT_EQ(c.group, 17);
  EXPECT_EQ(c.state, 2);
  EXPECT_EQ(c.busy, (std::array<std::uint16_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(c.action_code, 13);
  EXPECT_TRUE(f.world.talk.current.is_none()) << "a candidate in state 2 is never picked";
}

TEST(TalkLookup, AScenesCandidateReadsItsHeadAndTheCommandItCarriesOut) {
  struct Case {
    const char* name;
    std::int16_t skill;
    std::uint16_t skill_mode;
    std::uint16_t clip_ended;
    std::int16_t motion;
  } kCases[] = {
      {"idle", 0, 0, 0, 2},
      {"a skill started the second way", 31, 9, 0, 7},
      {"a clip that has ended", 4, 1, 1, 14},
      {"a negative command code", -1, 0, 0, -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    LookupFixture f;
    battle::Chara foe = battle::Chara::new_foe({.head = {.flags = 0x40, .body_radius = fbits(12.5f), .char_id = 33}});
    foe.pos = {fbits(300.0f), fbits(-40.0f), fbits(5.0f), fbits(1.0f)};
    foe.state = 4;
    foe.skill = c.skill;
    foe.skill_mode = c.skill_mode;
    foe.clip_ended = c.clip_ended;
    foe.motion = c.motion;
    auto& scene = f.world.combat.scene;
    scene.slots[0].pos = {fbits(100.0f), fbits(10.0f), 0, fbits(1.0f)};
    scene.slots[2] = std::move(foe);
    scene.foes = {2};
    f.frame();
    const auto& candidates = f.world.talk_scratch.candidates;
    ASSERT_EQ(candidates.size(), 1u);
    const TalkCandidate& t = candidates[0];
    EXPECT_EQ(t.who.slot(), 2u);
    // The player's position is taken off x, y and z: 300 - 100 = 200, -40 - 10 = -50 and 5 - 0 =
    // 5. The w of 1.0 stays.
    EXPECT_EQ(t.offset, (ps2f::Vec4{fbits(200.0f), fbits(-50.0f), fbits(5.0f), fbits(1.0f)}));
    EXPECT_EQ(t.flags, 0x40u);
    EXPECT_EQ(t.radius, fbits(12.5f));
    EXPECT_EQ(t.group, 33);
    EXPECT_EQ(t.state, 4);
    // The words are the skill, its mode and the clip flag, then a 0. Signed codes keep their bits:
    // -1 is stored as 0xFFFF, here and in action_code.
    EXPECT_EQ(t.busy, (std::array<std::uint16_t, 4>{static_cast<std::uint16_t>(c.skill), c.skill_mode, c.clip_ended, 0}));
    EXPECT_EQ(t.action_code, static_cast<std::uint16_t>(c.motion));
  }
}

TEST(TalkLookup, ThePlayerIsNeverACandidate) {
  LookupFixture f;
  // The player's slot is listed twice and a member stands beside it.
  f.world.combat.scene.party = {0, 1, 0};
  f.world.combat.scene.slots[1].head().flags = 0x01;
  f.world.combat.scene.slots[1].head().char_id = 7;
  f.world.combat.scene.slots[1].pos = {fbits(100.0f), 0, 0, 0};
  f.frame();
  const auto& candidates = f.world.talk_scratch.candidates;
  // Both mentions of slot 0 drop out and slot 1 remains, known by its char_id 7 and not by its
  // slot number.
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0].who.tag(), CharTag::Member);
  EXPECT_EQ(candidates[0].who.id(), 7);
}

TEST(TalkLookup, AKeyConfigurationWordOfZeroActsAsItsDefault) {
  struct Case {
    const char* name;
    std::size_t word;
    std::uint16_t config;
    std::uint32_t buttons;
    std::uint16_t kind;
    std::uint16_t code;
  } kCases[] = {
      {"0x0080 opens menu code 3 by default", 2, 0, 0x0080, 9, 3},
      {"0x0800 opens menu code 12 by default", 3, 0, 0x0800, 9, 12},
      {"0x0010 opens the exit menu by default", 1, 0, 0x0010, 9, 1},
      {"a remapped word no longer answers the default", 2, 0x0001, 0x0080, HostRequest::kEnd, 0},
      {"a remapped word answers its own bit", 2, 0x0001, 0x0001, 9, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    LookupFixture f;
    // The key words are 16 bits each from 0x8404 on, so word 2 is at 0x8408.
    f.world.save_record.save.set_u16(0x8404 + 2 * c.word, c.config);
    f.frame(c.buttons);
    // kEnd in the table stands for no request at all.
    if (c.kind == HostRequest::kEnd) {
      EXPECT_TRUE(f.world.host_requests.empty());
      continue;
    }
    ASSERT_EQ(f.world.host_requests.size(), 1u);
    EXPECT_EQ(f.world.host_requests[0].kind, c.kind);
    EXPECT_EQ(f.world.host_requests[0].half, c.code);
  }
  // Flag 1 (0x0040) with nobody near opens nothing.
  LookupFixture f;
  f.frame(0x0040);
  EXPECT_TRUE(f.world.host_requests.empty());
}

TEST(TalkLookup, TheEntryByteOfTheDungeonIndex) {
  struct Case {
    std::int32_t index;
    std::uint16_t code;
  } kCases[] = {{-1, 1}, {0, 1}, {2, 2}, {3, 2}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.index);
    LookupFixture f;
    f.world.place.kind = 2;
    f.world.place.section = c.index;
    f.world.area_record.floors = {8, 0, 0};
    // Entry byte 8 (index 0, or a negative index) exits with code 1; others with 2.
    f.frame(0x0010);
    ASSERT_EQ(f.world.host_requests.size(), 1u);
    EXPECT_EQ(f.world.host_requests[0].half, c.code);
  }
}

TEST(TalkLookup, OutcomesBecomeHostRequests) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    // Decides where the number in the request comes from: kind 0 uses the entry's own 5, kind 2
    // the 900 from npc_number, and kind 3 sends 0. The blocked and generic cases carry none of
    // these.
    std::int32_t entry_kind;
    std::int32_t number;
    bool blocked;
    HostRequest request;
  } kCases[] = {
      {"blocked", 0x08 | 0x100, 0, 5, true,
       {8, 4, 4, (std::uint64_t{4} << 32) | (std::uint64_t{4} << 16) | 3, 4}},
      {"menu 22 with the record's number", 0x08, 0, 5, false, {5, 4, 1, std::uint64_t{4} << 32, 5}},
      {"menu 22 from the people table", 0x08, 2, 5, false, {5, 4, 0, std::uint64_t{4} << 32, 900}},
      {"menu 24: service 2", 0x400, 0, 5, false, {6, 4, 4, 5, 2}},
      {"menu 25: service 4, no number of kind 3", 0x1000, 3, 5, false, {6, 4, 4, 0, 4}},
      {"menu 26: service 1", 0x200, 0, 5, false, {6, 4, 4, 5, 1}},
      {"generic: menu 23", 0x10, 0, 5, false, {3, 4, 4, 4, 23}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    LookupFixture f;
    f.offer_npc(4, 100, c.flags);
    // The entry belongs to NPC 4, and its 11 is the value that the block below names.
    f.cast.entries.push_back({c.entry_kind, {4, 11, c.number}});
    if (c.blocked) f.world.talk_blocks.push_back({8, 0, 11});
    // Answers 900 for NPC 4, which tells the people table apart from the entry's own number 5.
    f.world.npc_number = [](std::uint8_t, std::int32_t id) { return id == 4 ? 900 : 0; };
    // Picks the target with no button down; the next frame presses 0x0040 and acts on that pick.
    f.frame();
    ASSERT_EQ(f.world.talk.current.id(), 4);
    f.frame(0x0040);
    ASSERT_EQ(f.world.host_requests.size(), 1u);
    EXPECT_EQ(f.world.host_requests[0], c.request);
    // The talk engages the player.
    EXPECT_EQ(f.world.combat.scene.slots[0].motion_flags & 1u, 1u);
  }
}

TEST(TalkLookup, ThePromptGateQueuesKindTenEachFrameWithoutPrompt) {
  LookupFixture f;
  // A nonzero gate 3 holds the prompt back. The request is queued anew on each frame and not
  // merged with the one before, so three frames leave three.
  f.world.talk_gates[3] = 1;
  for (int i = 0; i < 3; ++i) f.frame();
  ASSERT_EQ(f.world.host_requests.size(), 3u);
  for (const HostRequest& r : f.world.host_requests) EXPECT_EQ(r, (HostRequest{.kind = 10}));
  EXPECT_EQ(f.world.flags.talk_prompt, 0);
}

TEST(TalkLookup, ADownedPartyHaltsTheWorldWhateverTheEngagedValue) {
  LookupFixture f;
  // The player is the sole party member, so state 3 in slot 0 puts the whole party down.
  f.world.combat.scene.slots[0].state = 3;
  f.frame();
  EXPECT_EQ(f.world.flags.halt, (std::array<std::uint8_t, 2>{1, 1}));
  EXPECT_EQ(f.world.combat.scene.slots[0].motion_flags & 1u, 1u);
  EXPECT_TRUE(f.world.talk.suspended);
}

TEST(TalkLookup, AnActionAgainstAFoeStartsThroughWorldCombat) {
  LookupFixture f;
  auto& scene = f.world.combat.scene;
  scene.slots[2].head().flags = 0x20;
  scene.slots[2].pos = {fbits(100.0f), 0, 0, 0};
  scene.foes = {2};
  f.frame();
  // A foe is held by its scene slot, and that slot is what the action receives as its target.
  ASSERT_EQ(f.world.talk.current.slot(), 2u);
  f.frame(0x0040);
  ASSERT_EQ(f.ops->actions.size(), 1u);
  EXPECT_EQ(f.ops->actions[0].first, 0u);
  EXPECT_EQ(f.ops->actions[0].second, std::optional<battle::Slot>(2));
}

TEST(TalkLookupDeath, AListedSlotPastTheSceneStopsTheProcess) {
  LookupFixture f;
  // The scene has four slots, so 9 must end the process with a message naming it, not read past
  // the slots.
  f.world.combat.scene.foes = {9};
  EXPECT_DEATH(f.frame(), "scene slot 9");
}

TEST(TalkHost, MenuBansAndTheFirstMenuAsked) {
  LookupFixture f;
  // Bit n bans menu code n. Codes outside 0 to 63 have no bit, so -5 and 4128 are allowed.
  f.world.menu_ban = (1ull << 10) | (1ull << 63);
  WorldTalkHost host(f.world, f.world.area->base_edit());
  EXPECT_TRUE(host.menu_allowed(-5));
  EXPECT_EQ(f.world.first_menu, -1);
  EXPECT_FALSE(host.menu_allowed(10));
  EXPECT_TRUE(host.menu_allowed(11));
  EXPECT_FALSE(host.menu_allowed(63));
  EXPECT_TRUE(host.menu_allowed(4128));
  // The -5 left it at -1, 10 set it although that menu was refused, and the later codes did not
  // replace it.
  EXPECT_EQ(f.world.first_menu, 10);
  f.ops->action = 2;
  EXPECT_EQ(host.player_action_state(), 2);
}

TEST(TalkHost, StatusTimersCountDownAndApplyWithinTheAreasBounds) {
  struct Case {
    const char* name;
    std::int32_t kind;
    Bounds bounds;
  } kCases[] = {
      {"a dungeon: 0 to 60000", 2, {0, 0, 0x476A6000u, 0x476A6000u}},
      {"elsewhere: -24000 to 24000", 1, {0xC6BB8000u, 0xC6BB8000u, 0x46BB8000u, 0x46BB8000u}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    LookupFixture f;
    f.world.place.kind = c.kind;
    auto& scene = f.world.combat.scene;
    // With the party emptied, slot 0 is in no list, which ends timer 3 at once although its count
    // is 5.
    scene.party.clear();
    scene.others = {1, 2, 3};
    scene.slots[3].state = 4;
    auto& timers = f.world.combat.status_timers;
    // A timer holds whether it runs, the slot it is for, the value pair and the calls left. A
    // count of 2 drops to 1 on the first hook and applies on the second; a count of 1 applies on
    // the first.
    timers[0] = {true, 1, {5, 6}, 2};
    timers[1] = {true, 2, {7, 8}, 1};
    timers[2] = {true, 3, {9, 9}, 1};  // down: ends without a status
    timers[3] = {true, 0, {1, 1}, 5};  // the player is not listed: ends
    WorldTalkHost host(f.world, f.world.area->base_edit());
    host.frame_hook();
    ASSERT_EQ(f.ops->statuses.size(), 1u);
    EXPECT_EQ(f.ops->statuses[0].target, 2u);
    EXPECT_EQ(f.ops->statuses[0].kind, 7u);
    EXPECT_EQ(f.ops->statuses[0].value, (std::array<std::int32_t, 2>{7, 8}));
    EXPECT_EQ(f.ops->statuses[0].bounds, c.bounds);
    EXPECT_TRUE(timers[0].active);
    EXPECT_EQ(timers[0].count, 1);
    EXPECT_FALSE(timers[1].active);
    EXPECT_FALSE(timers[2].active);
    EXPECT_FALSE(timers[3].active);
    // Timer 0 alone is still running: its count runs out here and brings the total to two
    // statuses.
    host.frame_hook();
    ASSERT_EQ(f.ops->statuses.size(), 2u);
    EXPECT_EQ(f.ops->statuses[1].target, 1u);
  }
}

TEST(EventCamera, MarkerPointSearchesTheFirstFifteenPlacementRecords) {
  LookupFixture f;
  for (std::int32_t i = 0; i < 20; ++i) {
    f.world.placement_records.push_back({.position = {static_cast<std::uint32_t>(i), 0, 0, 0}, .id = i});
  }
  WorldCameraServices cam(f.world, {}, {});
  EXPECT_EQ(cam.marker_point(14), (ps2f::Vec4{14, 0, 0, 0}));
  // A record with id 15 exists but is the sixteenth, past the ones that are searched.
  EXPECT_EQ(cam.marker_point(15), std::nullopt);
  // In a place of kind 3 the search gives nothing, even for an id within the first fifteen.
  f.world.place.kind = 3;
  EXPECT_EQ(cam.marker_point(1), std::nullopt);
}

TEST(EventCamera, PlayerPositionAndAimFallBackWithoutAPlayer) {
  LookupFixture f;
  f.world.combat.scene.slots[0].pos = {1, 2, 3, 4};
  f.world.entry_place.facing = 0x4000;
  WorldCameraServices cam(f.world, {}, ps2f::Vec4{9, 9, 9, 9});
  EXPECT_EQ(cam.player_position(), (ps2f::Vec4{1, 2, 3, 4}));
  EXPECT_EQ(cam.aim_point().z, fbits(1.5707963f));
  f.world.combat.player_slot.reset();
  // The same cam now answers differently, so it reads the world at each call; the fallback is the
  // position passed at its construction.
  EXPECT_EQ(cam.player_position(), (ps2f::Vec4{9, 9, 9, 9}));
  // The entry place's quarter turn, in radians.
  EXPECT_EQ(cam.aim_point().z, chara::world_angle_to_radians(0x4000));
}

}  // namespace
}  // namespace tovel::world
