// The field-UI event kinds that reach the world, one row each, against a town whose world
// services and world combat are recording stand-ins: what each asks of the world, with
// which arguments, and what the world, the scene and the field UI hold afterwards.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "area_fixture.h"
#include "combat_fakes.h"
#include "frame_fakes.h"
#include "host_fakes.h"
#include "tovel/battle/chara.h"
#include "tovel/data/log.h"
#include "tovel/event/vm/vm.h"
#include "tovel/fieldui/events.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_scene.h"
#include "tovel/world/combat/setup.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

// Builds an event from its kind and up to four argument words. Words left out are 0, so a row
// lists just the ones its kind reads.
fieldui::FieldUiEvent ui(std::uint64_t kind, std::int32_t a = 0, std::int32_t b = 0, std::int32_t c = 0,
                            std::int32_t d = 0) {
  fieldui::FieldUiEvent e;
  e.kind = kind, e.a = a, e.b = b, e.c = c, e.d = d;
  return e;
}

// The top byte of a character code says what sort of character it is and the low part which one.
// In these tables 0x02 leads to a scene slot, 0x01 to a party member and 0x05 to an NPC, while
// 0x07 resolves to nobody.
constexpr std::int32_t kSlot1 = 0x02000001;  // scene slot 1
// A well-formed scene code whose slot 9 does not exist, as make_fixture sets up two slots. It
// tests the lookup failing, where 0x07000001 tests the code itself being refused.
constexpr std::int32_t kNobody = 0x02000009;  // past the scene's slots

// The player in slot 0, a second slot, and the world's neighbours recording.
struct Fixture {
  std::unique_ptr<AreaScene> scene;
  // Non-owning view of the services installed in the world, for scripting their answers and
  // reading their calls. Moving the fixture moves just the scene's pointer, so this stays valid,
  // but it must not be used once the scene is gone.
  world::testing::RecordingHostServices* services = nullptr;
  // Shared with the world's combat, so calls made through the world show up here.
  std::shared_ptr<world::testing::RecordingCombatOps> ops;

  world::WorldState& w() { return *scene->world; }
  // Copies the text of the scene host's trace lines, in order, so that a row can compare the whole
  // list at once.
  std::vector<std::string> traces() const {
    std::vector<std::string> out;
    for (const TraceLine& t : scene->host.trace) out.push_back(t.text);
    return out;
  }
};

// Builds a new town for each row, so nothing recorded by one row can leak into another. The
// console log is static and outlives the scene, which is why it is drained last: a later take()
// then returns just what the events under test wrote.
Fixture make_fixture() {
  Fixture f;
  f.scene = testing::assembled_town();
  // Assembling the town may leave requests behind. Clearing them lets the rows' final check count
  // just those an event caused.
  f.scene->requests.clear();
  world::WorldState& w = *f.scene->world;
  f.services = &world::testing::install_host_services(w);
  f.ops = std::make_shared<world::testing::RecordingCombatOps>();
  w.combat.ops = f.ops;
  // Slot 0 is the player and sole party member, slot 1 stands on the other side. Two slots are
  // enough to tell the acting character from the target in each recorded call.
  w.combat.scene.slots = {battle::Chara::new_inline({}, {}), battle::Chara::new_inline({}, {})};
  w.combat.scene.party = {0};
  w.combat.scene.others = {1};
  w.combat.player_slot = 0;
  // A starting value that differs from both 0 and the 33 sent by kind 17, so an untouched SP can
  // be told from one that was reset or set.
  w.combat.scene.slots[0].sp = 5;
  (void)log::ConsoleLog::take();
  return f;
}

class AreaUiWorldTest : public testing::AreaTest {};

// Each row gets a new fixture, an optional preparation, its events in order and then its check.
// State carries over between the events of a row, which the rows for 12, 13 and 44 rely on. Rows
// that pair a good code with a bad one prove both the effect and its absence in one go.
TEST_F(AreaUiWorldTest, EachKindReachesTheWorldWithItsArguments) {
  struct Case {
    const char* name;
    std::vector<fieldui::FieldUiEvent> events;
    std::function<void(Fixture&)> prepare;
    // Called unconditionally, unlike prepare, so every row must supply one: an empty std::function
    // would throw when called.
    std::function<void(Fixture&)> check;
  } kCases[] = {
      {"4 hands its four words to the camera's timed action",
       {ui(4, 1, -2, 30, 2)},
       {},
       [](Fixture& f) {
         EXPECT_EQ(f.services->timed, (std::vector<world::TimedAction>{{1, -2, 30, 2}}));
       }},
      {"13 names the pending character, 12 clears it and keeps it as the previous",
       {ui(13, kSlot1), ui(12)},
       {},
       [](Fixture& f) {
         EXPECT_TRUE(f.w().talk.current.is_none());
         // Clearing moves the character named by 13 to the previous place instead of dropping it,
         // so slot 1 must be found there.
         EXPECT_EQ(f.w().talk.previous.tag(), world::CharTag::Scene);
         EXPECT_EQ(f.w().talk.previous.slot(), 1u);
       }},
      {"13 with an invalid code names nobody",
       {ui(13, kSlot1), ui(13, 0x07000001)},
       {},
       [](Fixture& f) { EXPECT_TRUE(f.w().talk.current.is_none()); }},
      {"14 starts the player's action on the slot with the value",
       {ui(14, kSlot1, 9), ui(14, kNobody, 3)},
       {},
       [](Fixture& f) {
         using Action = std::pair<battle::Slot, std::optional<battle::Slot>>;
         // Each pair is the acting slot and the target. The player's slot 0 acts both times; the
         // unresolved code still starts an action, with no target, where 16 drops the event
         // altogether.
         EXPECT_EQ(f.ops->actions, (std::vector<Action>{{0, 1}, {0, std::nullopt}})) << "unresolved: on nothing";
       }},
      {"14 without the player does nothing",
       {ui(14, kSlot1, 9)},
       [](Fixture& f) { f.w().combat.player_slot.reset(); },
       [](Fixture& f) { EXPECT_TRUE(f.ops->actions.empty()); }},
      {"16 puts status 13 on the slot",
       {ui(16, kSlot1), ui(16, kNobody)},
       {},
       [](Fixture& f) {
         // Two events but one status: the code that resolves to no slot is skipped. ASSERT stops
         // the check here, since indexing an empty list below would be undefined.
         ASSERT_EQ(f.ops->statuses.size(), 1u);
         EXPECT_EQ(f.ops->statuses[0].target, 1u);
         EXPECT_EQ(f.ops->statuses[0].kind, 13u);
       }},
      {"17 sets the player's SP",
       {ui(17, 33)},
       {},
       [](Fixture& f) {
         // The word replaces the SP instead of adding to it: 5 becomes 33, not 38.
         EXPECT_EQ(f.w().combat.scene.slots[0].sp, 33);
         EXPECT_EQ(f.w().combat.scene.slots[1].sp, 0);
       }},
      {"17 without the player changes no SP",
       {ui(17, 33)},
       [](Fixture& f) { f.w().combat.player_slot.reset(); },
       [](Fixture& f) { EXPECT_EQ(f.w().combat.scene.slots[0].sp, 5); }},
      {"21 puts the status on the code's character with the value 0",
       {ui(21, kSlot1, 6), ui(21, 0x07000001, 6)},
       {},
       [](Fixture& f) {
         // The second event carries an invalid code and must add no status.
         ASSERT_EQ(f.ops->statuses.size(), 1u);
         EXPECT_EQ(f.ops->statuses[0].target, 1u);
         EXPECT_EQ(f.ops->statuses[0].kind, 6u);
         EXPECT_EQ(f.ops->statuses[0].value, (std::array<std::int32_t, 2>{0, 0}));
       }},
      {"22 flashes the field UI's screen",
       {ui(22)},
       {},
       [](Fixture& f) {
         bool active = false;
         // One active layer is enough; the row does not fix which one the flash uses.
         for (const demo::FadeLayer& l : f.scene->field_ui->ctrl.fade.layers)
           active = active || (l.flags & demo::FadeLayer::kActive) != 0;
         EXPECT_TRUE(active);
       }},
      {"24 answers the waiting event machine",
       {ui(24, -7, 0x1234)},
       [](Fixture& f) {
         // An empty script set will do, because the row looks just at the answer fields and runs
         // no script.
         f.scene->events = std::make_unique<event::EventVm>(std::make_shared<const event::ScriptSet>());
       },
       [](Fixture& f) {
         // The first word becomes the selection, sign kept, and the second the message.
         EXPECT_EQ(f.scene->events->state.answer.select, -7);
         EXPECT_EQ(f.scene->events->state.answer.msg, 0x1234);
       }},
      {"24 without an event machine does nothing", {ui(24, -7, 3)}, {}, [](Fixture&) {}},
      {"28 sets the area's mark and moves its count on by 13",
       {ui(28, 44)},
       {},
       [](Fixture& f) {
         EXPECT_EQ(f.w().save_record.area_mark.value, 44);
         EXPECT_EQ(f.w().save_record.area_mark.count, 13);
       }},
      {"36 drains the slot and hands at most 17 words to the field UI",
       {ui(36, kSlot1, 4)},
       [](Fixture& f) {
         // The service claims 20 results while 17 are filled in, so the count has to be cut to 17
         // before it is used. Each result is its index plus 100, which makes a shifted or missing
         // word visible.
         f.services->drain_answer.count = 20;
         for (std::uint32_t i = 0; i < 17; ++i) f.services->drain_answer.results[i] = i + 100;
       },
       [](Fixture& f) {
         using Drain = world::testing::RecordingHostServices::Drain;
         // The 1 and the 4 come from the event: the slot its code resolves to and its second word.
         EXPECT_EQ(f.services->drains, (std::vector<Drain>{{0, 1, 4}}));
         EXPECT_EQ(f.traces(), std::vector<std::string>{"quell_drain 4: [100, 101, 102, 103, 104, 105, 106, 107, 108, "
                                                        "109, 110, 111, 112, 113, 114, 115, 116]"});
         EXPECT_EQ(f.scene->field_ui->ctrl.drain_count, 17);
         // Index 16 is the last of the 17 words, 16 + 100 = 116.
         EXPECT_EQ(f.scene->field_ui->ctrl.drain_results[16], 116);
       }},
      {"36 with a count of 2 traces two words",
       {ui(36, kSlot1, 4)},
       [](Fixture& f) {
         f.services->drain_answer.count = 2;
         f.services->drain_answer.results[0] = 8, f.services->drain_answer.results[1] = 9;
       },
       [](Fixture& f) {
         EXPECT_EQ(f.traces(), std::vector<std::string>{"quell_drain 4: [8, 9]"});
         EXPECT_EQ(f.scene->field_ui->ctrl.drain_count, 2);
         // Places past the count hold -1, so a reader can tell them from a real result.
         EXPECT_EQ(f.scene->field_ui->ctrl.drain_results[2], -1);
       }},
      {"36 of nobody drains nothing",
       {ui(36, kNobody, 4)},
       {},
       [](Fixture& f) {
         // The code is resolved before anything else happens: neither the service call nor the
         // trace line appears.
         EXPECT_TRUE(f.services->drains.empty());
         EXPECT_TRUE(f.traces().empty());
       }},
      {"42 takes the player's drain side effect and hands its kind, item and byte to the field UI",
       {ui(42)},
       [](Fixture& f) { f.services->side_effect = {{{battle::ErosionKind::Affected, 0, 0}}, 29, 0x00020011, {0, 1}}; },
       [](Fixture& f) {
         EXPECT_EQ(f.services->side_effect_players, std::vector<battle::Slot>{0});
         EXPECT_EQ(f.traces(), std::vector<std::string>{"drain_side_effect 29"});
         const fieldui::DrainRecord& drain = f.scene->field_ui->ctrl.drain;
         EXPECT_TRUE(drain.done);
         EXPECT_EQ(drain.kind, 29);
         EXPECT_EQ(drain.value, 0x00020011);
         // The side effect's last member is the pair {0, 1}, and the 1 here shows that its second
         // byte is the one handed on.
         EXPECT_EQ(drain.selector, 1);
       }},
      {"43 ticks the player's erosion, which world combat tells the effect host of",
       {ui(43)},
       [](Fixture& f) { f.w().combat.shared = std::make_shared<combat::CombatSetup>(); },
       [](Fixture& f) {
         // The tick leaves its mark in combat's own event list and not in the host's trace, so
         // both are checked.
         EXPECT_TRUE(f.traces().empty());
         ASSERT_EQ(f.w().combat.events.size(), 1u);
         EXPECT_EQ(f.w().combat.events[0].tag, 18);
         EXPECT_EQ(f.w().combat.events[0].slot, 0u);
       }},
      {"43 without a player ticks nothing",
       {ui(43)},
       [](Fixture& f) {
         // The shared setup is still supplied, so that the missing player is the one difference
         // from the row above and the sole reason for an empty list.
         f.w().combat.shared = std::make_shared<combat::CombatSetup>();
         f.w().combat.player_slot.reset();
       },
       [](Fixture& f) { EXPECT_TRUE(f.w().combat.events.empty()); }},
      {"48 is traced until the world has it",
       {ui(48, kSlot1), ui(48, kNobody)},
       {},
       [](Fixture& f) {
         // Two events give one line: the code that resolves to no slot is not traced.
         EXPECT_EQ(f.traces(), (std::vector<std::string>{"reset_member_state: not ported yet"}));
       }},
      {"44 forgets the target and the previous target",
       {ui(13, kSlot1), ui(13, 0x02000000), ui(44)},
       {},
       [](Fixture& f) {
         // The two 13s name different characters first, so there is a target for 44 to forget.
         EXPECT_TRUE(f.w().talk.current.is_none());
         EXPECT_TRUE(f.w().talk.previous.is_none());
       }},
      {"56 and 57 push the host bytes 0 and 1",
       {ui(56), ui(57)},
       {},
       [](Fixture& f) { EXPECT_EQ(f.w().host.flags, (std::vector<std::uint8_t>{0, 1})); }},
  };
  for (const Case& c : kCases) {
    // Names the row in any failure message, as the checks are shared lambdas and their line alone
    // may not tell which row ran.
    SCOPED_TRACE(c.name);
    Fixture f = make_fixture();
    if (c.prepare) c.prepare(f);
    for (const fieldui::FieldUiEvent& e : c.events) f.scene->handle_ui_event(e);
    c.check(f);
    EXPECT_TRUE(f.scene->requests.empty()) << "no kind here asks the session for anything";
  }
}

// A cast that notes the commands the area hands it and agrees to every one.
class RecordingCast final : public world::Cast {
 public:
  world::CastType type_id() const override { return world::CastType::Npc; }
  bool add_party_member(world::WorldState*, std::int32_t id) override {
    log->push_back(fmt::format("add member {}", id));
    return false;
  }
  // The tag is logged as the enum's number, which is not the code's top byte: 0x05000009 is noted
  // as "actor 3 9".
  void actor_command(world::WorldState*, const world::CharRef& ref, std::int32_t command, std::int32_t value) override {
    log->push_back(fmt::format("actor {} {} {} {:#x}", static_cast<int>(ref.tag()), ref.id(), command, value));
  }
  // The packed word holds the command in its low byte, small arguments in the bytes above and a
  // 32-bit value in the upper half. For example, 0x903020104 is command 4 with 1, 2 and 3, for NPC
  // 9; 0x200000000 is command 0 with race 2.
  bool host_command(world::WorldState*, std::uint64_t packed) override {
    log->push_back(fmt::format("host {:#x}", packed));
    return true;
  }
  // Shared because the cast itself is moved into the world; the test keeps its own pointer to the
  // log and reads it afterwards.
  std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
};

// World combat noting the member syncs and the party AI messages as well.
class PartyOps final : public world::testing::RecordingCombatOps {
 public:
  std::int32_t post_party_message(world::WorldState&, std::int32_t message, std::uint16_t, std::int16_t,
                                  std::int16_t, std::uint16_t, std::int32_t, std::uint64_t, std::uint64_t) override {
    log.push_back(fmt::format("message {:#x}", message));
    return 0;
  }
  void sync_member(world::WorldState&, battle::Slot slot, world::AreaCommon&, std::int32_t value, bool) override {
    log.push_back(fmt::format("sync {} {}", slot, value));
  }
  // A plain member is enough here, since the test keeps a shared pointer to the whole object.
  std::vector<std::string> log;
};

// For kind 58 the first word is itself packed: the type in its low byte, then a, b and c in the
// next three. So 5 | 6 << 8 is type 5 with a = 6, and reaches the cast as 0x900000603. For type 4,
// 3 << 16 is 0x30000, which combined with 0x12345 gives 0x32345.
TEST_F(AreaUiWorldTest, TheCastsAndThePartysKindsReachTheirCommands) {
  constexpr std::int32_t kNpc9 = 0x05000009;
  struct Case {
    const char* name;
    std::vector<fieldui::FieldUiEvent> events;
    // Both lists are compared in full, so an empty one asserts that the other side was not called.
    std::vector<std::string> cast, ops;
  } kCases[] = {
      {"21 on an NPC goes to the cast with the value 0", {ui(21, kNpc9, 6)}, {"actor 3 9 6 0x0"}, {}},
      {"31 starts race 2, and an agreed start warns of nothing", {ui(31, 2)}, {"host 0x200000000"}, {}},
      {"32 and 33 are the cast's commands 1 and 2", {ui(32), ui(33)}, {"host 0x1", "host 0x2"}, {}},
      {"51 asks the cast to take member 7 into the free place", {ui(51, 7)}, {"add member 7"}, {}},
      {"58 type 4 puts status 19 with (extra << 16 | value) on anyone",
       {ui(58, 4, kNpc9, 0x12345, 3)},
       {"actor 3 9 19 0x32345"},
       {}},
      {"58 type 5 is the cast's command 3 with a and the NPC", {ui(58, 5 | 6 << 8, kNpc9)}, {"host 0x900000603"}, {}},
      {"58 type 6 is command 4 with a, b, c and the NPC",
       {ui(58, 6 | 1 << 8 | 2 << 16 | 3 << 24, kNpc9)},
       {"host 0x903020104"},
       {}},
      {"58 types 5 and 6 want an NPC", {ui(58, 5, kSlot1), ui(58, 6, kSlot1)}, {}, {}},
      {"49 syncs the slot with the value", {ui(49, kSlot1, 4), ui(49, kNobody, 4)}, {}, {"sync 1 4"}},
      {"55 posts the party message from the player", {ui(55)}, {}, {"message 0x10010"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fixture f = make_fixture();
    auto cast = std::make_unique<RecordingCast>();
    // The log pointer must be copied before the move below, which leaves cast null.
    const auto cast_log = cast->log;
    f.w().cast.put(std::move(cast));
    auto ops = std::make_shared<PartyOps>();
    // Replaces the recorder from make_fixture, so f.ops receives nothing from here on.
    f.w().combat.ops = ops;
    for (const fieldui::FieldUiEvent& e : c.events) f.scene->handle_ui_event(e);
    EXPECT_EQ(*cast_log, c.cast);
    EXPECT_EQ(ops->log, c.ops);
    // An event that was carried out must write nothing to the console; make_fixture has already
    // drained older lines.
    EXPECT_TRUE(log::ConsoleLog::take().empty());
  }
}

TEST_F(AreaUiWorldTest, ThePartysPlacesChangeThroughTheCharacters) {
  struct Case {
    const char* name;
    fieldui::FieldUiEvent e;
    std::vector<std::string> calls;
    // The three places after the event, with -1 for an empty one; each row starts from {0, 5, 6}.
    // Kind 64 hands on its value negated, so 1 becomes -1 and empties the place at index 1, and 3
    // becomes -3 and empties both. INT32_MIN has no positive counterpart in 32 bits, so it passes
    // through as it is and no place changes.
    std::array<std::int32_t, 3> party;
  } kCases[] = {
      {"64 negates its value: 1 takes the second place", ui(64, 1), {"chara.party_motion 1 -1"}, {0, -1, 6}},
      {"64 with 3 empties both places", ui(64, 3), {"chara.party_motion 1 -3"}, {0, -1, -1}},
      {"64 of the lowest word keeps it rather than overflowing", ui(64, INT32_MIN),
       {"chara.party_motion 1 -2147483648"}, {0, 5, 6}},
      {"51 of a registered member needs no cast's consent", ui(51, 5), {"chara.party_motion 0 5"}, {0, 5, 6}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fixture f = make_fixture();
    world::testing::CallLog calls;
    f.w().chara = std::make_unique<world::testing::RecordingChara>(calls);
    f.w().party.party_ids = {0, 5, 6};
    // Registers member 5, which is what the row for 51 depends on.
    f.w().party.cast_entries.entries[1] = {5, 1, 0};
    f.scene->handle_ui_event(c.e);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(f.w().party.party_ids, c.party);
  }
}

// The breeder commands whose world operations have not landed are traced when their
// character is of the right kind, and do nothing otherwise; those the world carries out
// trace nothing.
TEST_F(AreaUiWorldTest, TheBreedersUnportedCommandsAreTracedForTheRightCharacter) {
  // A member's id is the low 16 bits of its code read as signed, so 0x0100FFFF means id -1 and is
  // refused. Of the two item values, 0xC0012 lies inside the accepted range and 0xD0012 just past
  // it.
  struct Case {
    const char* name;
    fieldui::FieldUiEvent e;
    bool with_target;
    std::vector<std::string> traces;
  } kCases[] = {
      {"1 retargets while there is a target", ui(58, 1, 0, 0), true, {}},
      {"1 without a target", ui(58, 1, 0, 0), false, {}},
      {"2 uses an item of 0xC0000 to 0xCFFFF on a member", ui(58, 2, 0x01000002, 0xC0012), false, {}},
      {"2 with another value", ui(58, 2, 0x01000002, 0xD0012), false, {}},
      {"2 on a negative member id", ui(58, 2, 0x0100FFFF, 0xC0012), false, {}},
      {"3 on a member hands the order to its AI", ui(58, 3, 0x01000004), false, {}},
      {"a type past 8", ui(58, 9, 0x01000004), true, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fixture f = make_fixture();
    // Set directly rather than through a 13, so that the row's event is the sole one the scene
    // handles.
    if (c.with_target) f.w().talk.current = world::CharRef::scene(1);
    f.scene->handle_ui_event(c.e);
    EXPECT_EQ(f.traces(), c.traces);
  }
}

// A breeder's order to a member with an AI record becomes its wanted command, waiting for
// its intake; a member without one is left alone.
TEST_F(AreaUiWorldTest, TheBreedersMemberOrderBecomesTheWantedCommand) {
  Fixture f = make_fixture();
  world::WorldState& w = f.w();
  // Pairs link a member id to its slot: member 4 is in slot 1, member 5 in slot 0. Both can be
  // found, so the missing AI record is what sets them apart.
  w.combat.pairs.push_back({4, 1});
  w.combat.pairs.push_back({5, 0});
  battle::MemberAi ai;
  ai.slot = 1;
  // Records are keyed by slot, so this one belongs to member 4.
  w.combat.party_ai.member_ais.emplace(1, ai);
  // Type 3 sits in the low byte and the order in the byte above, so this is order 11 for member 4
  // and the next line order 12 for member 5.
  f.scene->handle_ui_event(ui(58, 3 | 11 << 8, 0x01000004));
  f.scene->handle_ui_event(ui(58, 3 | 12 << 8, 0x01000005));
  const battle::MemberAi& after = w.combat.party_ai.member_ais.at(1);
  // 11 and not 12: the second order must not land in the first member's record.
  EXPECT_EQ(after.wanted_command, 11);
  EXPECT_EQ(after.command_state, 254);
  EXPECT_EQ(after.order_target, std::nullopt);
  // Ordering a member without a record must not create one as a side effect of the lookup.
  EXPECT_EQ(w.combat.party_ai.member_ais.size(), 1u);
  EXPECT_TRUE(f.traces().empty());
}

}  // namespace
}  // namespace tovel
