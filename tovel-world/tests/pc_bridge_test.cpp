/*
 * Runs PC commands through the world's bridge and checks what reaches the event-party routines and
 * what the bridge does with their answer. The routines are replaced by a recorder that returns a
 * preset answer and leaves the world alone, so changes to the talk's pending character come from
 * the bridge itself. Each test builds a new world with one registered member, 5, and one placement
 * record, then compares the recorder's log, the call it was given and the talk references.
 */
#include "tovel/world/pc_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/world_fakes.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// Event-party routines that answer as a test sets them and record each call.
class RecordingEventParty final : public EventParty {
 public:
  EventPartyAnswer answer;
  bool act_done = false;
  std::vector<std::string> log;
  std::vector<EventPartyCall> calls;

  // Logs the command in its text form, so tests compare readable lines, and keeps the call itself
  // for checks on ids, points and area.
  EventPartyAnswer run(WorldState&, const PcCommand& command, const EventPartyCall& call) override {
    log.push_back("run " + pc_command_text(command));
    calls.push_back(call);
    return answer;
  }
  bool act(WorldState&, std::int16_t pc, std::int16_t act, AreaCommon*) override {
    log.push_back("act " + std::to_string(pc) + " " + std::to_string(act));
    return act_done;
  }
  void mode(WorldState&, std::int16_t pc, std::int16_t param) override {
    log.push_back("mode " + std::to_string(pc) + " " + std::to_string(param));
  }
  // Only recorded, so its position in the log shows when the bridge refreshes the party.
  void refresh_party(WorldState&) override { log.push_back("refresh"); }
};

struct PcWorld {
  WorldState world;
  // Points at the recorder owned by world.event_party, so it is valid only while the world keeps
  // that object. Moving the PcWorld does not disturb it, since the recorder stays where it is on
  // the heap.
  RecordingEventParty* party = nullptr;
};

PcWorld pc_world() {
  TownParts parts{.volume = 1, .town = std::make_unique<testing::BareArea>()};
  PcWorld w{WorldState::make(std::move(parts))};
  auto party = std::make_unique<RecordingEventParty>();
  // Taken before the move below, which leaves the local pointer null.
  w.party = party.get();
  w.world.event_party = std::move(party);
  w.world.party.cast_entries.entries[1] = {5, 1, 0};
  w.world.placement_records = {PlacementRecord{{1, 2, 3, 4}, 7, 8, 9}};
  return w;
}

// Fields not given are zero, and run is 0 unless a test sets it.
PcCommand pc_cmd(PcKind kind, std::int16_t who, std::array<std::int16_t, 4> fields = {}, std::uint8_t run = 0) {
  return {kind, who, fields, run};
}

// Each kind prints only the fields it uses under its own names: WalkPos takes x, y and z, so the
// fourth value, 99, does not appear.
TEST(PcBridge, TheTextFormNamesTheKindAndItsFields) {
  struct Case {
    PcCommand command;
    const char* text;
  } kCases[] = {
      {pc_cmd(PcKind::WalkPos, 0, {10, -20, 30, 99}, 1), "WalkPos pc=0 x=10 y=-20 z=30 run=1"},
      {pc_cmd(PcKind::WalkChar, -1, {2, 7, 16384, 300}), "WalkChar pc=-1 ty=2 code=7 rot=16384 dist=300"},
      {pc_cmd(PcKind::Face, 5, {1, 4, 0}), "Face pc=5 ty=1 code=4 chg=0"},
      {pc_cmd(PcKind::Tint, 0, {255, 128, 0, 8}), "Tint pc=0 r=255 g=128 b=0 rate=8"},
      {pc_cmd(PcKind::TintOff, -2), "TintOff pc=-2"},
      {pc_cmd(PcKind::PartyPutMarker, 0, {3}), "PartyPutMarker pc=0 marker=3"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(pc_command_text(c.command), c.text);
  }
}

// These kinds answer false without reaching the routines, and a pending character stays pending.
TEST(PcBridge, SkillsAndTintsAreNotDoneAndChangeNothing) {
  for (PcKind kind : {PcKind::UseSkill, PcKind::Tint, PcKind::TintOff}) {
    SCOPED_TRACE(std::string(pc_kind_name(kind)));
    PcWorld w = pc_world();
    w.world.talk.current = CharRef::member(5);
    EXPECT_FALSE(w.world.run_pc_command(pc_cmd(kind, 0, {1, 2, 3, 4})));
    EXPECT_TRUE(w.party->log.empty());
    EXPECT_EQ(w.world.talk.current.id(), 5);
    EXPECT_TRUE(w.world.talk.previous.is_none());
  }
}

// Mode answers true with no refresh. Act passes on the routine's own answer, but the party is
// refreshed after it either way, as the two refresh lines show.
TEST(PcBridge, ModeIsAlwaysDoneAndActRefreshesTheParty) {
  PcWorld w = pc_world();
  EXPECT_TRUE(w.world.run_pc_command(pc_cmd(PcKind::Mode, -1, {4})));
  w.party->act_done = false;
  EXPECT_FALSE(w.world.run_pc_command(pc_cmd(PcKind::Act, 5, {12})));
  w.party->act_done = true;
  EXPECT_TRUE(w.world.run_pc_command(pc_cmd(PcKind::Act, 5, {13})));
  EXPECT_EQ(w.party->log, (std::vector<std::string>{"mode -1 4", "act 5 12", "refresh", "act 5 13", "refresh"}));
}

// The ids are those of the cast entries with -1 for the free ones, so the player and member 5 give
// {0, 5, -1, -1, -1}. Kind 0 alone selects the marker table.
TEST(PcBridge, RoutinesGetTheRegisteredIdsThePointsAndThePlaceData) {
  struct Case {
    const char* name;
    std::int32_t kind;
    PcPlaceData place;
  } kCases[] = {
      {"a town looks in the volume's marker table", 0, PcPlaceData::MarkerTable},
      {"a field takes the placement data", 1, PcPlaceData::Placements},
      {"a dungeon takes the placement data", 2, PcPlaceData::Placements},
      {"any kind but 0 takes the placement data", -1, PcPlaceData::Placements},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PcWorld w = pc_world();
    w.world.place.kind = c.kind;
    w.party->answer.done = true;
    EXPECT_TRUE(w.world.run_pc_command(pc_cmd(PcKind::PutMarker, 0, {3})));
    ASSERT_EQ(w.party->calls.size(), 1u);
    const EventPartyCall& call = w.party->calls[0];
    EXPECT_EQ(call.place, c.place);
    EXPECT_EQ(call.ids, (std::array<std::int32_t, 5>{0, 5, -1, -1, -1}));
    ASSERT_EQ(call.points.size(), 1u);
    EXPECT_EQ(call.points[0].id, 7);
    // Compares addresses: the routine must get the area's own editable data and not a copy.
    EXPECT_EQ(call.area, &w.world.area->base_edit());
  }
}

// A note of kind 6 carries a member id and a slot, and the pending reference is met if it matches
// either one: member 5 or slot 11 for {6, 5, 11}. Reading stops at a 0xFF note, so an arrival
// after it is ignored.
TEST(PcBridge, AnArrivalNoteMeetsThePendingCharacterOnly) {
  struct Case {
    const char* name;
    CharRef pending;
    std::vector<EventPartyNote> notes;
    bool met;
  } kCases[] = {
      {"a member's arrival", CharRef::member(5), {{6, 5, 11}}, true},
      {"a slot's arrival", CharRef::scene(11), {{6, 5, 11}}, true},
      {"another character arrives", CharRef::member(5), {{6, 7, 12}}, false},
      {"another note about the member", CharRef::member(5), {{7, 5, 11}}, false},
      {"a note after the end", CharRef::member(5), {{0xFF, -1, std::nullopt}, {6, 5, 11}}, false},
      {"an NPC is never met by a walk", CharRef::npc(5), {{6, 5, 11}}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PcWorld w = pc_world();
    w.world.talk.current = c.pending;
    // A marker value: if the arrival is not met, previous must still be this object.
    w.world.talk.previous = CharRef::object(3);
    w.party->answer = {false, c.notes};
    // The routine reports the walk as not done, yet its notes are still acted on.
    EXPECT_FALSE(w.world.run_pc_command(pc_cmd(PcKind::WalkMarker, 5, {2})));
    if (c.met) {
      EXPECT_TRUE(w.world.talk.current.is_none());
      EXPECT_EQ(w.world.talk.previous.tag(), c.pending.tag());
      EXPECT_EQ(w.world.talk.previous.slot(), c.pending.slot());
    } else {
      EXPECT_EQ(w.world.talk.current.tag(), c.pending.tag());
      EXPECT_EQ(w.world.talk.previous.tag(), CharTag::Object);
    }
  }
}

// The ending places the player through the same command path as any other, so the arrival note in
// the answer also settles the pending member 0.
TEST(PcBridge, TheEndingPutsThePlayerAtTheOriginAndHandsOnTheNames) {
  class PendingFx final : public WorldFx {
   public:
    void set_pending(EffectSetup setup) override { pending.push_back(std::move(setup)); }
    std::vector<EffectSetup> pending;
  };
  PcWorld w = pc_world();
  auto fx = std::make_unique<PendingFx>();
  // Kept for the checks, since the world takes ownership of the effects object on the next line.
  PendingFx* seen = fx.get();
  w.world.set_fx(std::move(fx));
  const std::string character = "Coryl", user = "Mika";
  w.world.save_record.save.set_bytes(SaveData::kCharacterName, {reinterpret_cast<const std::uint8_t*>(character.data()), character.size()});
  w.world.save_record.save.set_bytes(SaveData::kUserName, {reinterpret_cast<const std::uint8_t*>(user.data()), user.size()});
  w.world.talk.current = CharRef::member(0);
  w.party->answer = {true, {{6, 0, 4}}};
  w.world.begin_ending_names();
  EXPECT_EQ(w.party->log, (std::vector<std::string>{"run Put pc=0 x=0 y=0 z=0"}));
  EXPECT_TRUE(w.world.talk.current.is_none());
  ASSERT_EQ(seen->pending.size(), 1u);
  ASSERT_TRUE(seen->pending[0].player_names);
  // The names must come back byte for byte at the length stored, with no padding or terminator.
  EXPECT_EQ(seen->pending[0].player_names->character_name, std::vector<std::uint8_t>(character.begin(), character.end()));
  EXPECT_EQ(seen->pending[0].player_names->user_name, std::vector<std::uint8_t>(user.begin(), user.end()));
}

}  // namespace
}  // namespace tovel::world
