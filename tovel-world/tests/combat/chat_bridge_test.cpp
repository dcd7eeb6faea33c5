/*
 * Checks how a battle note about a party member becomes a spoken line or a turn to face someone.
 * note_chat_event packs a note into a coded event and decode_chat_event turns that into a
 * ChatCall, so the first tests run the two back to back or feed in codes by hand. The later ones
 * send events through a CombatCx as stage requests and compare the outcome with the same party
 * chat routine called directly on a twin party. That comparison needs both parties to start equal,
 * so both come from party_of_three and read one save.
 */
#include "tovel/world/combat/chat_bridge.h"

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "party_kit.h"
#include "tovel/battle/party_chat/events.h"
#include "tovel/battle/refresh.h"
#include "tovel/data/lcg64.h"
#include "tovel/world/combat/chat_event.h"
#include "tovel/world/combat/cx.h"

namespace tovel::world {
namespace chat_bridge_test {

using battle::Who;
using battle::party_chat::ChatEvent;
using battle::party_chat::ChatKind;
namespace note = battle::note;

// Leaves the greeting fields at their defaults, so comparing whole calls also catches a line that
// was decoded as a greeting.
ChatCall line(ChatEvent event, std::optional<battle::Slot> speaker) {
  return ChatCall{.event = event, .speaker = speaker};
}
// The speaker here is the member who is greeted and has to turn; the greeter goes into
// look_target, which stays empty when nobody greets.
ChatCall greeting(battle::Slot member, std::optional<battle::Slot> target) {
  return ChatCall{.greeting = true, .look_target = target, .speaker = member};
}

// The negative values show how numbers survive the packing. The -5 of an attack and the -2 of the
// damage come back with their sign, while the -1 of an effect comes back as 0xFFFF, its low 16
// bits.
TEST(ChatBridge, TheMembersNotesReachPartyChatWithTheirSpeakerAndValues) {
  struct Case {
    const char* name;
    battle::BattleNote note;
    ChatCall call;
  } const kCases[] = {
      {"a critical", note::ChatAttributeCritical{Who::chara(3)}, line(ChatEvent::of(ChatKind::AttributeCritical), 3)},
      {"the attacker speaks of whom it hit", note::ChatAttack{50, 7, Who::chara(1), Who::chara(4)},
       line(ChatEvent::attack_hit(true, 4, 50, 7), 1)},
      {"an attack by nobody names no speaker", note::ChatAttack{-5, 1, Who::nobody(), Who::chara(4)},
       line(ChatEvent::attack_hit(true, 4, -5, 1), std::nullopt)},
      {"damage and the HP left", note::ChatDamage{-2, 30, Who::chara(2)}, line(ChatEvent::damaged(30, -2), 2)},
      {"a plea to be raised", note::ChatResurrectPlz{Who::chara(5)}, line(ChatEvent::of(ChatKind::ResurrectPlz), 5)},
      {"the receiver thanks its supporter for the amount", note::AffectMessages{12, 8, 400, Who::chara(2), Who::chara(6)},
       line(ChatEvent::effect_received(6, 8, 400, 12), 2)},
      {"an effect on nobody names no speaker", note::AffectMessages{-1, 20, 0, Who::nobody(), Who::chara(6)},
       line(ChatEvent::effect_received(6, 20, 0, 0xFFFF), std::nullopt)},
      {"a greeting turns the greeted to the greeter", note::Greeting{1, Who::chara(2), Who::chara(3)}, greeting(2, 3)},
      {"a greeting by nobody turns it nowhere", note::Greeting{0, Who::chara(2), Who::nobody()},
       greeting(2, std::nullopt)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The 99 fills a word of some packed events that carries nothing for the listener. No expected
    // call holds it, so a decoder that read that word would fail here.
    EXPECT_EQ(decode_chat_event(note_chat_event(c.note, 99)), std::optional<ChatCall>(c.call));
  }
}

// Code 2 gives the first kind and 45 the last, so 46 has no kind to name and decodes to nothing.
// Words count just where the kind takes a value: code 10 keeps its 1 as the reason, while code 33
// drops its 5 to 8.
TEST(ChatBridge, OtherCodesCarryTheirKindTwoBelowAndNothingPastTheKinds) {
  struct Case {
    const char* name;
    battle::ChatEvent event;
    std::optional<ChatCall> call;
  } const kCases[] = {
      {"no chat", {}, std::nullopt},
      {"below the greeting", {-3, {1, 2, 3, 4}}, std::nullopt},
      {"past the last kind", {46, {}}, std::nullopt},
      {"the last kind", {45, {1, 2, 3, 4}}, line(ChatEvent::of(ChatKind::ElementFollow), std::nullopt)},
      {"the first kind", {2, {}}, line(ChatEvent::of(ChatKind::ConditionRed), std::nullopt)},
      {"equipment taken", {36, {}}, line(ChatEvent::of(ChatKind::EquipOk), std::nullopt)},
      {"equipment refused for reason 1", {10, {1, 0, 0, 0}},
       line(ChatEvent::with_value(ChatKind::EquipRefused, 1), std::nullopt)},
      {"a kind the world gives no words for ignores them", {33, {5, 6, 7, 8}},
       line(ChatEvent::of(ChatKind::TownLine), std::nullopt)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_chat_event(c.event), c.call);
  }
}

// A party of three (the player in slot 0, members in 1 and 2, a foe in 3) moved into a
// combat state with the party tables shared, and its twin for the direct calls.
struct ChatFight {
  battle::testkit::PartyWorld twin = battle::testkit::party_of_three();
  CombatState state = CombatState::make(nullptr, 7);
  WorldView view;

  ChatFight() {
    battle::testkit::PartyWorld w = battle::testkit::party_of_three();
    auto shared = std::make_shared<combat::CombatSetup>();
    shared->tables = w.tables;
    state = CombatState::make(shared, 7);
    state.scene = w.scene;
    state.party = w.party;
    state.party_ai = w.party_ai;
    state.player_slot = 0;
    // The view points at the save inside this same object, so a copied or moved fixture would
    // still refer to the old one.
    view.save = &twin.save;
    view.place_kind = 1;
    view.bounds = {1, 2, 3, 4};
  }
  // Builds a new context for every request, so whatever one request leaves for the next must live
  // in the state. The event code travels in word64 and its words beside it, which is how a chat
  // event fits into a plain stage command.
  std::uint32_t request(std::uint16_t kind, battle::Slot slot, const battle::ChatEvent& event = {}) {
    CombatCx cx = CombatCx::make(state, view, false);
    battle::StageCommand c;
    c.kind = kind;
    c.slot = slot;
    c.word64 = static_cast<std::uint64_t>(event.event);
    c.words = event.words;
    return static_cast<battle::AiWorld&>(cx).chat_request(c, battle::FrameInfo{});
  }
  // The twin's context as the world builds it: the player leads, call mode 0, and the
  // battle context names the characters.
  template <class Call>
  auto direct(Call&& call) {
    // Takes the same seed as the state, and starts over on every direct call. The context below
    // refers to this and other locals, so the callable must return a value and keep no reference.
    Lcg64 random(7);
    CombatCx cx = CombatCx::make(state, view, false);
    const battle::AreaInfo area = area_info(cx, 0);
    battle::AiCtx ctx{twin.tables, twin.scene, twin.party, twin.save, twin.party_ai, area, {}, random, cx};
    return call(ctx);
  }
};

TEST(ChatBridge, TheAreaRecordTakesTheLeaderModeKindAndBoundsOfTheCall) {
  ChatFight f;
  CombatCx cx = CombatCx::make(f.state, f.view, false);
  const battle::AreaInfo area = area_info(cx, 3);
  EXPECT_EQ(area.leader, std::optional<battle::Slot>(0));
  EXPECT_EQ(area.call_mode, 3);
  EXPECT_EQ(area.area_kind, 1);
  EXPECT_EQ(area.bounds.x1, cx.bounds.x1);
  EXPECT_EQ(area.bounds.y0, cx.bounds.y0);
  // What the battle context does not carry reads as nothing set.
  EXPECT_EQ(area.greet_block, 0u);
  EXPECT_EQ(area.arrival_block, 0u);
  EXPECT_EQ(area.server, 0);
  // The record made earlier keeps its leader; a new context is needed to see that the player is
  // gone.
  f.state.player_slot.reset();
  EXPECT_EQ(area_info(CombatCx::make(f.state, f.view, false), 0).leader, std::nullopt);
}

TEST(ChatBridge, ARequestedChatLineIsSpokenAndHandedOutOnceAsAWorldEvent) {
  ChatFight f;
  const battle::ChatEvent equip_ok{36, {}};
  const std::uint8_t expected = f.direct([](battle::AiCtx& ctx) {
    return battle::party_chat::line_for_event(ctx, 1, ChatEvent::of(ChatKind::EquipOk));
  });
  // Without this guard the comparisons below could pass with both sides silent.
  ASSERT_EQ(f.twin.ai(1).line_ready, 1) << "the equipment line should speak";
  EXPECT_EQ(f.request(17, 1, equip_ok), expected);
  EXPECT_EQ(f.state.party_ai.member_ais.at(1).line, f.twin.ai(1).line);

  // Request 14 hands the line out as a tag-7 event of the speaker, once.
  EXPECT_EQ(f.request(14, 1), 0u);
  ASSERT_EQ(f.state.events.size(), 1u);
  EXPECT_EQ(f.state.events[0].tag, 7);
  EXPECT_EQ(f.state.events[0].slot, 1u);
  EXPECT_EQ(f.state.events[0].line, f.twin.ai(1).line);
  EXPECT_FALSE(f.state.events[0].line.empty());
  f.request(14, 1);
  EXPECT_EQ(f.state.events.size(), 1u);

  // A slot the party AI keeps no record of says nothing and gets nothing.
  EXPECT_EQ(f.request(17, 3, equip_ok), 0u);
  f.request(14, 3);
  EXPECT_EQ(f.state.events.size(), 1u);
}

TEST(ChatBridge, AGreetingTurnsTheGreetedMemberAndSpeaksNoLine) {
  ChatFight f;
  f.direct([](battle::AiCtx& ctx) {
    battle::party_chat::look_at(ctx, 2, battle::Slot{3});
    return 0;
  });
  ASSERT_EQ(f.twin.ai(2).facing_request, 1);
  // The command names slot 0, yet member 2 is the one expected to turn: a greeting finds its
  // member in the event's words, not in the command's slot.
  EXPECT_EQ(f.request(17, 0, note_chat_event(note::Greeting{0, Who::chara(2), Who::chara(3)}, 0)), 0u);
  const battle::MemberAi& ai = f.state.party_ai.member_ais.at(2);
  EXPECT_EQ(ai.facing_request, 1);
  EXPECT_EQ(ai.facing_angle, f.twin.ai(2).facing_angle);
  EXPECT_EQ(ai.line_ready, 0);
}

}  // namespace chat_bridge_test
}  // namespace tovel::world
