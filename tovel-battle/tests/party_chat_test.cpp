/*
 * Builds small party worlds, raises chat events for one member and compares the resulting text, AI
 * record and message board with fixed expectations. Scripted draws pin both the chance that lets a
 * remark through and the variant picked; they are written as multiples of 8 because the value in
 * use is the draw shifted right by 3. A raised line waits in the member's AI record until it is
 * taken, while heal and cure requests travel separately over the party's board and can be posted
 * with no line at all. For member 1 of the usual party the expected text carries 2 where no
 * variant is drawn and 6 plus the variant where one is.
 */
#include "tovel/battle/party_chat/events.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "battle_kit.h"
#include "party_kit.h"
#include "tovel/battle/party_chat/lines.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace {

using party_chat::ChatEvent;
using party_chat::ChatKind;
using testkit::PartyWorld;
using testkit::said;
using testkit::ScriptedRand;
namespace pc = party_chat;


// Makes a fresh context on each call, yet the world and the random source are shared, so counters,
// board messages and the position in the draw list carry over between calls. The return value is
// the rule's answer, not the text; the text has to be read back from the member.
std::uint8_t raise_chat(PartyWorld& w, Rand& rand, Slot member, const ChatEvent& e) {
  AiCtx ctx = w.ctx(rand);
  return pc::line_for_event(ctx, member, e);
}

// Covers the text substitution. The empty draw list shows that these kinds need no random number.
// Removing the leader from the party empties the name brackets but leaves the number 2, so the row
// choice does not hang on the leader.
TEST(PartyChatLines, AStrayHashCutsTheLineAndNoLeaderLeavesTheNamesEmpty) {
  PartyWorld w = testkit::party_of_three();
  ScriptedRand none({});
  (void)raise_chat(w, none, 1, ChatEvent::of(ChatKind::LevelUp));
  EXPECT_EQ(said(w, 1), "上がった2") << "a final #";
  (void)raise_chat(w, none, 1, ChatEvent::of(ChatKind::LevelDown));
  EXPECT_EQ(said(w, 1), "下がった2") << "# before another letter";
  (void)raise_chat(w, none, 1, ChatEvent::of(ChatKind::EquipOk));
  EXPECT_EQ(said(w, 1), "change_equip_ok 2「N0」 ") << "#1 falls back to the leader, #a to the filler";
  w.party.members[0].reset();
  (void)raise_chat(w, none, 1, ChatEvent::of(ChatKind::EquipOk));
  EXPECT_EQ(said(w, 1), "change_equip_ok 2「」 ");
}

TEST(PartyChatLines, ThePartnerOfAWalkingTalk) {
  struct Case {
    const char* name;
    std::uint32_t count;
    // Draws in the order the rule takes them: partner positions first, then the variant. In {8,
    // 16, 0} the 1 is the speaker itself and is drawn again, the 2 gives N2, and the 0 gives 6 +
    // 0. In {8, 8, 8, 8, 16, 8} four misses settle on the leader, the 16 is still used up without
    // naming N2, and the last 8 gives 6 + 1 = 7.
    std::vector<std::uint32_t> draws;
    std::string want;
  } cases[] = {
      // Position 0 at once; the one draw is the variant (2).
      {"a party of two", 2, {16}, "walking_talk 8「N0」 "},
      // Member 1 stands at position 1: a draw of 1 is itself, 2 the other member.
      {"itself, then member 2", 3, {8, 16, 0}, "walking_talk 6「N2」 "},
      {"four times itself: the leader, a draw later", 3, {8, 8, 8, 8, 16, 8}, "walking_talk 7「N0」 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three();
    // Cutting the count is enough to make a party of two; the third member's record stays in the
    // world but is no longer a candidate partner.
    w.party.count = c.count;
    ScriptedRand rand(c.draws);
    (void)raise_chat(w, rand, 1, ChatEvent::of(ChatKind::WalkingTalk));
    EXPECT_EQ(said(w, 1), c.want);
  }
}

TEST(PartyChatLines, TheFirstCompanionSpeaksFromAnotherRowOnceTheSaveSaysSo) {
  struct Case {
    std::uint8_t volume;
    // Zero keeps row 1 in both volumes tried with it. One moves the row by 17 in volumes 0 and 2
    // (1 to 18) but by 20 in volume 3 (1 to 21), so the offset depends on the volume as well as on
    // the save.
    std::uint8_t byte;
    const char* want;
  } cases[] = {
      {0, 0, "change_equip_ok 1「N0」 "},
      {0, 1, "change_equip_ok 18「N0」 "},
      {2, 1, "change_equip_ok 18「N0」 "},
      {3, 0, "change_equip_ok 1「N0」 "},
      {3, 1, "change_equip_ok 21「N0」 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.volume) + "/" + std::to_string(c.byte));
    PartyWorld w(c.volume, 1, 3, {});
    // Has to be written before the event is raised, since the row is picked while the line is
    // being built.
    w.save.set_u8(8717, c.byte);
    ScriptedRand none({});
    (void)raise_chat(w, none, 1, ChatEvent::of(ChatKind::EquipOk));
    EXPECT_EQ(said(w, 1), c.want);
  }
}

TEST(PartyChatLines, AMemberOutOfChatTakesItsDrawsAndKeepsItsLine) {
  struct Case {
    const char* name;
    ChatEvent event;
    // The draws a talking member would take for the same event. Skipping them for a silent member
    // would shift the random sequence for whatever draws next.
    std::vector<std::uint32_t> draws;
  } cases[] = {
      {"victory", ChatEvent::of(ChatKind::Victory), {0, 8}},
      {"accept, gate and variant", ChatEvent::of(ChatKind::Accept), {0x38, 0}},
      {"a chance of seven in eight", ChatEvent::of(ChatKind::HealStart), {0x08}},
      {"a walk with its partner", ChatEvent::of(ChatKind::WalkingTalk), {16, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three();
    w.ai(1).chat_off = 1;
    // A recognisable earlier text, so that an overwritten or emptied line shows up, not just a
    // ready flag left at 0.
    w.ai(1).line = testkit::sjis("前の");
    ScriptedRand rand(c.draws);
    (void)raise_chat(w, rand, 1, c.event);
    EXPECT_EQ(w.ai(1).line_ready, 0);
    EXPECT_EQ(testkit::utf8(w.ai(1).line), "前の");
  }
}

TEST(PartyChatLines, TakeLineHandsOutTheLineAndRaisesTheArrivalForTheNextCall) {
  PartyWorld w = testkit::party_of_three();
  w.area.server = 1;
  // The first call hands out the waiting line and brings the clock to 0. The second finds 0,
  // returns nothing, raises the arrival and leaves the clock at -1. The third hands out the
  // arrival line, and the fourth shows that -1 is a resting state that raises nothing more.
  w.ai(1).arrival_clock = 1;
  ScriptedRand none({});
  (void)raise_chat(w, none, 1, ChatEvent::of(ChatKind::EquipOk));
  AiCtx ctx = w.ctx(none);
  // The clock runs 1, 0: the arrival is raised on the call that finds it at 0.
  EXPECT_EQ(testkit::utf8(*pc::take_line(ctx, 1)), "change_equip_ok 2「N0」 ");
  EXPECT_EQ(pc::take_line(ctx, 1), std::nullopt);
  EXPECT_EQ(w.ai(1).arrival_clock, -1);
  EXPECT_EQ(testkit::utf8(*pc::take_line(ctx, 1)), "arrive_theta 2「N0」 ");
  EXPECT_EQ(pc::take_line(ctx, 1), std::nullopt);
  EXPECT_EQ(w.ai(1).arrival_clock, -1);

  // A field raises the entry remark, with its gate and variant draws.
  PartyWorld f = testkit::party_of_three();
  f.area.area_kind = 1;
  f.ai(1).arrival_clock = 0;
  // 0x38 shifts down to 7 and passes the gate; 0 picks variant 0, hence the 6 in the text below.
  // Both are drawn in the call that returns nothing, because that is the call that raises the
  // remark.
  ScriptedRand two({0x38, 0});
  AiCtx fctx = f.ctx(two);
  EXPECT_EQ(pc::take_line(fctx, 1), std::nullopt);
  EXPECT_EQ(testkit::utf8(*pc::take_line(fctx, 1)), "entered_field 6「N0」 ");

  // Nobody talks once the whole party is down.
  for (Slot s = 0; s < 3; ++s) w.at(s).state = 2;
  (void)raise_chat(w, none, 1, ChatEvent::of(ChatKind::EquipOk));
  // The context was made before the members fell, but it refers to the same world, so it sees
  // their new state.
  EXPECT_EQ(pc::take_line(ctx, 1), std::nullopt);
}

TEST(PartyChatLines, HealRequestsWaitOnTheBoardUntilWithdrawn) {
  PartyWorld w = testkit::party_of_three();
  w.party_ai.now = 500;
  // The draw is a 3, which delays the request: 500 + 30 + 3 gives the due time 533 checked below.
  // With a single draw in the list, a second request that drew again would have nothing left to
  // take.
  ScriptedRand rand({3 << 3});
  AiCtx ctx = w.ctx(rand);
  pc::request_heal(ctx, 1);
  pc::request_heal(ctx, 1);  // already asked: no draw, no second message
  std::vector<BoardMessage> posted;
  for (const BoardMessage& m : w.party_ai.board) {
    if (m.in_use) posted.push_back(m);
  }
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].kind, pc::kHealRequest);
  EXPECT_EQ(posted[0].due, 533u);
  EXPECT_EQ(posted[0].about, std::optional<Slot>{1});
  EXPECT_EQ(posted[0].sender, 1);
  EXPECT_EQ(posted[0].recipient, 1);
  pc::withdraw_heal(ctx, 1);
  EXPECT_TRUE(std::ranges::none_of(w.party_ai.board, [](const BoardMessage& m) { return m.in_use != 0; }));
}

TEST(PartyChatLines, FacingAndLookingTurnTheMember) {
  PartyWorld w = testkit::party_of_three(0);
  // No draws are supplied, as turning is settled by positions alone. The angles below are compared
  // as float bit patterns, so they must match exactly and not merely come close.
  ScriptedRand none({});
  (void)raise_chat(w, none, 1, ChatEvent::of(ChatKind::TrapBox));
  EXPECT_EQ(said(w, 1), "open_trap_box 2「N0」 ");
  // From x 100 to the player at x 0: a quarter turn.
  EXPECT_EQ(w.party_ai.follow_ais.at(1).rot.z, libm::atan2f(testkit::f32(-100.0f), ps2f::neg(0)));
  // Already moving on its own, or casting: no turn.
  w.party_ai.follow_ais.at(1).rot.z = 0;
  // The angle was set back to zero just above, so a turn made in this state would show as a
  // nonzero value.
  w.party_ai.follow_ais.at(1).follow_state = 5;
  (void)raise_chat(w, none, 1, ChatEvent::of(ChatKind::TrapBox));
  EXPECT_EQ(w.party_ai.follow_ais.at(1).rot.z, 0u);

  AiCtx ctx = w.ctx(none);
  // Looking at someone also has to stop a walk in progress, and the flag must be set beforehand
  // for the last check of this test to mean anything. Unlike the trap box turn, look_at leaves its
  // angle in the AI record as a 16-bit facing request.
  w.party_ai.follow_ais.at(1).moving = 1;
  pc::look_at(ctx, 1, Slot{2});
  EXPECT_EQ(w.ai(1).facing_request, 1);
  EXPECT_EQ(w.ai(1).facing_angle,
            static_cast<std::int16_t>(radians_to_angle(libm::atan2f(testkit::f32(100.0f), ps2f::neg(0)))));
  EXPECT_EQ(w.ai(1).target, std::optional<Slot>{2}) << "the first volume also takes the greeter as target";
  EXPECT_EQ(w.party_ai.follow_ais.at(1).moving, 0);
}

// The first draw speaks only when its remainder by 4 is 0: 1, 2 and 3 stay silent and take no
// second draw, while 0x20 is 4 and passes. The second draw is a percentage split at 60 and 90, so
// 59 gives row 6, 60 and 89 give row 7, and 90 gives row 8.
TEST(PartyChatEvents, VictorySpeaksAtMostOneTimeInFour) {
  struct Case {
    std::vector<std::uint32_t> draws;
    std::string want;
  } cases[] = {
      {{0x08}, ""},
      {{0x10}, ""},
      {{0x18}, ""},
      {{0x20, 59 * 8}, "victory 6「N0」 "},
      {{0, 60 * 8}, "victory 7「N0」 "},
      {{0, 89 * 8}, "victory 7「N0」 "},
      {{0, 90 * 8}, "victory 8「N0」 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    PartyWorld w = testkit::party_of_three();
    ScriptedRand rand(c.draws);
    (void)raise_chat(w, rand, 1, ChatEvent::of(ChatKind::Victory));
    EXPECT_EQ(said(w, 1), c.want);
  }
}

TEST(PartyChatEvents, ABlowThatDidNothingNamesTheFoesTolerance) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::uint16_t immunity;
    // A tolerance line needs the skill's bit to meet the same bit of the foe's immunity: 0x1 with
    // 0x1 or 0x2 with 0x2. Immunity 0x1 against a skill of 0x2 says nothing.
    std::uint32_t skill_flags;
    std::string want;
  } cases[] = {
      {"physical tolerance", 1, 0x1, 0x1, "physical_tolerance 2「N0」 "},
      {"magic tolerance", 1, 0x2, 0x2, "magic_tolerance 2「N0」 "},
      {"no tolerance lines in the first volume", 0, 0x1, 0x1, ""},
      {"nothing resisted", 1, 0x1, 0x2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three(c.volume);
    w.tables.skills[22].flags = c.skill_flags;
    w.at(3).foe()->row.immunity = c.immunity;
    w.ai(1).hit_talk = 1;  // whatever the counter says
    ScriptedRand none({});
    (void)raise_chat(w, none, 1, ChatEvent::attack_hit(true, 3, 0, 22));
    EXPECT_EQ(said(w, 1), c.want);
    // The counter moves from 1 to 2 in the silent cases too, so counting hits does not depend on
    // anything being said.
    EXPECT_EQ(w.ai(1).hit_talk, 2);
  }
}

TEST(PartyChatEvents, AfterAnElementLineTheThirdHitMayTalkAgain) {
  // The foe's strongest element is 7; skill 21 is of element 7.
  PartyWorld w = testkit::party_of_three(0);
  w.tables.skills[21].flags = 0x82;
  ScriptedRand none({});
  // One event raised five times against the same world, since the counter in the AI record is what
  // is being tested. The first hit speaks and sets it to -3, the next two count up to -2 and -1 in
  // silence, and the fourth speaks again and puts it back to -3.
  const ChatEvent hit = ChatEvent::attack_hit(true, 3, 0, 21);
  std::vector<std::string> lines;
  std::vector<int> talk;
  for (int i = 0; i < 5; ++i) {
    (void)raise_chat(w, none, 1, hit);
    lines.push_back(said(w, 1));
    talk.push_back(w.ai(1).hit_talk);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"attribute_guard 2「N0」闇", "", "", "attribute_guard 2「N0」闇", ""}));
  EXPECT_EQ(talk, (std::vector<int>{-3, -2, -1, -3, -2}));
}

TEST(PartyChatEvents, AHitIsRemarkedOnByItsSize) {
  // The foe has 800 HP: above 266 is fatal, below 8 small.
  struct Case {
    const char* name;
    std::int32_t damage;
    std::uint32_t flags;
    // First the chance, then the variant, which is drawn only if the chance came in. For the foe
    // with flags 0x20 a first draw of 0x08 lets the remark through. For the one with 0xA0 the same
    // 0x08 stops it and 0x20 passes, so the small hit has a stricter gate there.
    std::vector<std::uint32_t> draws;
    std::string want;
  } cases[] = {
      {"fatal", 300, 0x20, {0x08, 8}, "attack_fatal_hit 7「N0」 "},
      {"fatal, the chance missed", 300, 0x20, {0x10}, ""},
      {"small", 5, 0x20, {0x08, 0}, "attack_small_hit 6「N0」 "},
      {"small on a big foe: bits 0x18 clear", 5, 0xA0, {0x20, 16}, "attack_small_hit 8「N0」 "},
      {"small on a big foe: bit 0x08 set stops", 5, 0xA0, {0x08}, ""},
      {"plain", 100, 0x20, {0x08, 0}, "attack_hit 6「N0」 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three();
    w.at(3).foe()->row.head.flags = c.flags;
    // The counter is set by hand because it persists between hits and can silence a remark, as the
    // element test above shows.
    w.ai(1).hit_talk = 2;
    ScriptedRand rand(c.draws);
    (void)raise_chat(w, rand, 1, ChatEvent::attack_hit(true, 3, c.damage, 1));
    EXPECT_EQ(said(w, 1), c.want);
  }
}

TEST(PartyChatEvents, FoeSightedSaysWhatItSees) {
  struct Case {
    const char* name;
    std::optional<Slot> foe;
    std::uint32_t flags;
    std::int16_t foe_level;
    std::uint32_t flag_count;
    // For an ordinary foe the draws go element, looking, variant. 0x08 first gives the element
    // line at once; 0 passes on to the condition check, which needs no draw, then a second 0 looks
    // away and 8 looks on. A boss skips the element and condition steps, so its list starts at the
    // looking draw.
    std::vector<std::uint32_t> draws;
    // The value the event returns to its caller, apart from the text. It tells the remarks apart:
    // 1 strong, 2 weak, 3 even, 4 element, 6 conditions, and 0 when nothing was said. Levels 12
    // and 13 sit on either side of the line between even and strong.
    std::uint8_t answer;
    std::string want;
  } cases[] = {
      {"nobody, and no target", std::nullopt, 0x20, 0, 0, {}, 0, ""},
      {"its element", 3, 0x20, 0, 0, {0x08}, 4, "attribute_follow 2「N0」闇闇の"},
      {"a foe that changes conditions", 3, 0x20, 0, 1, {0}, 6, "condition_modify_enemy 2「N0」 "},
      {"looked away", 3, 0x20, 0, 0, {0, 0}, 0, ""},
      {"a weak foe", 3, 0x20, 7, 0, {0, 8, 8}, 2, "bull 7「N0」 "},
      {"an even foe", 3, 0x20, 12, 0, {0, 8, 0}, 3, "dash_for_enemy 6「N0」 "},
      {"a strong foe", 3, 0x20, 13, 0, {0, 8, 16}, 1, "timid 8「N0」 "},
      {"a boss: straight to its level", 3, 0xA0, 20, 1, {8, 8}, 1, "timid 7「N0」 "},
      {"not a foe", 2, 0x04, 0, 0, {}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three();
    w.at(3).foe()->row.head.flags = c.flags;
    w.at(3).foe()->row.head.level = c.foe_level;
    // Indexed by slot: the fourth entry belongs to the foe in slot 3.
    w.world.flag_counts = {0, 0, 0, c.flag_count};
    ScriptedRand rand(c.draws);
    EXPECT_EQ(raise_chat(w, rand, 1, ChatEvent::about(ChatKind::FoeSighted, c.foe)), c.answer);
    EXPECT_EQ(said(w, 1), c.want);
  }
}

TEST(PartyChatEvents, DamageRemarksAndHealRequests) {
  struct Case {
    const char* name;
    std::int16_t max_hp;
    std::int32_t damage;
    // The HP before the blow. In the fatal case 180 - 150 leaves 30, under a third of 300, so a
    // heal is asked for. 10 on 30 HP leaves 20 and asks for nothing.
    std::int16_t hp;
    std::uint8_t permits;
    // Where a heal is requested, the third draw goes to the request's delay. A member whose
    // permits have 0x4 posts no request, so its list is one draw shorter.
    std::vector<std::uint32_t> draws;
    std::string want;
    bool heal_asked;
  } cases[] = {
      {"9 on 30 HP: nothing said", 30, 9, 30, 0, {}, "", false},
      {"10 on 30 HP: damaged", 30, 10, 30, 0, {0x08, 8}, "damaged 7「N0」 ", false},
      {"fatal, and under a third left", 300, 150, 180, 0, {0x08, 0, 8}, "fatal_damaged 6「N0」 ", true},
      {"a scratch on a big one", 500, 2, 500, 0, {0x08, 16}, "small_damaged 8「N0」 ", false},
      {"under a third, but heals itself", 300, 150, 180, 0x4, {0x08, 0}, "fatal_damaged 6「N0」 ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three();
    w.at(1).max_hp = c.max_hp;
    w.ai(1).hurt_talk = 2;
    w.ai(1).permits = c.permits;
    ScriptedRand rand(c.draws);
    (void)raise_chat(w, rand, 1, ChatEvent::damaged(c.damage, c.hp));
    EXPECT_EQ(said(w, 1), c.want);
    EXPECT_EQ(w.party_ai.category_pending_for(1, 1), c.heal_asked);
  }
}

TEST(PartyChatEvents, AConditionPostsItsCureRequestWithOrWithoutALine) {
  struct Case {
    std::int32_t code;
    std::string want;
  } cases[] = {{158, ""}, {156, "poison_curse 2「N0」 "}, {161, "charm_confusion 2「N0」 "}, {200, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    PartyWorld w = testkit::party_of_three();
    w.party_ai.now = 40;
    ScriptedRand none({});
    // Raised twice on purpose: the board must end up with one request, not two. Its due time of
    // 190 is the clock of 40 plus 150.
    for (int i = 0; i < 2; ++i) {
      (void)raise_chat(w, none, 1, ChatEvent::with_value(ChatKind::ConditionInflicted, c.code));
    }
    EXPECT_EQ(said(w, 1), c.want);
    std::vector<BoardMessage> posted;
    for (const BoardMessage& m : w.party_ai.board) {
      if (m.in_use) posted.push_back(m);
    }
    ASSERT_EQ(posted.size(), 1u) << "the earlier request is replaced";
    EXPECT_EQ(posted[0].kind, pc::kCureRequest);
    EXPECT_EQ(posted[0].due, 190u);
    // The request does not carry the condition code in its value, and 158 and 200 post it although
    // they have no line of their own.
    EXPECT_EQ(posted[0].value, -1);
    EXPECT_EQ(posted[0].about, std::optional<Slot>{1});
  }
  // The same through an effect of kind 18.
  PartyWorld w = testkit::party_of_three();
  ScriptedRand none({});
  (void)raise_chat(w, none, 1, ChatEvent::effect_received(Slot{2}, 18, 157, 100));
  EXPECT_EQ(said(w, 1), "paralysis_sleep 2「N0」 ");
}

TEST(PartyChatEvents, TownLinesNeedNoSpeakerAndUnknownKindsSayNothing) {
  struct Case {
    // Goes straight into the text as its number, without the 2 or 6 seen for the other events. -1
    // and 999 fall outside the lines and must be turned away before a lookup, as must kind 7.
    std::int32_t index;
    std::uint8_t kind;
    std::string want;
  } cases[] = {
      {5, 1, "goto_weapon_shop 5「N0」 "}, {0, 0, "byebye 0「N0」 "}, {3, 6, "goto_etc 3「N0」 "},
      {2, 3, "goto_record_shop 2「N0」 "}, {-1, 1, ""},                 {5, 7, ""},
      {999, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    PartyWorld w = testkit::party_of_three();
    // Set to show that a town line comes out even for a member in this state.
    w.at(1).party_bits = 2;
    ScriptedRand none({});
    EXPECT_EQ(raise_chat(w, none, 1, ChatEvent::town_line(c.index, c.kind)), 0);
    EXPECT_EQ(said(w, 1), c.want);
  }
}

TEST(PartyChatEvents, OrdersAreAcknowledgedByTheirKind) {
  struct Case {
    const char* name;
    std::uint32_t order;
    // Orders 13 and 14 speak only for a matching request, and the pairs cross: order 13 goes with
    // request 14 and order 14 with request 13. With request 3, order 14 says nothing and takes no
    // draw.
    std::int16_t request;
    bool record;
    // 0x08 passes the chance and 0x40 misses it: shifted down they are 1 and 8, and 8 leaves no
    // remainder by 8.
    std::vector<std::uint32_t> draws;
    std::string want;
  } cases[] = {
      {"order 0 without an AI record", 0, 0, false, {}, ""},
      {"order 0, all attacks", 0, 0, true, {16}, "use_all_attack_skill_accept 8「N0」 "},
      {"order 13, magic", 13, 14, true, {0x08}, "use_magic_skill_accept 2「N0」 "},
      {"order 14, physical, the chance missed", 14, 13, true, {0x40}, ""},
      {"order 14, another request", 14, 3, true, {}, ""},
      {"standby", 10, 0, true, {}, "standby_accept 2「N0」 "},
      {"buffs", 18, 0, true, {}, "buff_accept 2「N0」 "},
      {"any other order", 40, 0, true, {0x38, 0}, "accept 6「N0」 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three();
    w.ai(1).request = c.request;
    // The line lives in this record, so afterwards there is none to read. The case checks only
    // that raising the event gets through without the record, which is why the text check below is
    // conditional.
    if (!c.record) w.party_ai.member_ais.erase(1);
    ScriptedRand rand(c.draws);
    (void)raise_chat(w, rand, 1, ChatEvent::with_value(ChatKind::OrderAccepted, static_cast<std::int32_t>(c.order)));
    if (c.record) {
      EXPECT_EQ(said(w, 1), c.want);
    }
  }
}

TEST(PartyChatEvents, ThanksNameTheSupporterAndAGoodHealEndsTheRequest) {
  PartyWorld w = testkit::party_of_three();
  // One draw each, in order: the delay of the heal request, then the two thanks for healing. The
  // thanks for a revival further down takes none, as its empty list shows.
  ScriptedRand rand({0x08, 0x20, 0x08});
  AiCtx ctx = w.ctx(rand);
  pc::request_heal(ctx, 1);
  ASSERT_TRUE(w.party_ai.category_pending_for(1, 1));
  (void)raise_chat(w, rand, 1, ChatEvent::effect_received(Slot{2}, 7, 50, 100));
  EXPECT_EQ(said(w, 1), "thx_heal 2「N2」 ");
  EXPECT_TRUE(w.party_ai.category_pending_for(1, 1)) << "50 is not above half of 100";
  (void)raise_chat(w, rand, 1, ChatEvent::effect_received(std::nullopt, 16, 51, 100));
  EXPECT_EQ(said(w, 1), "thx_heal 2「N0」 ");
  EXPECT_FALSE(w.party_ai.category_pending_for(1, 1));
  ScriptedRand none({});
  (void)raise_chat(w, none, 1, ChatEvent::effect_received(Slot{0}, 20, 0, 0));
  EXPECT_EQ(said(w, 1), "thx_resurrect 2「N0」 ");
}

TEST(PartyChatEventsDeathTest, RulesThatNeedTheAiRecordStopWithoutIt) {
  PartyWorld w = testkit::party_of_three();
  w.party_ai.member_ais.erase(1);
  // A working generator, so that a stop comes from the absent record and not from a script that
  // ran dry. Each death check runs in a child process, which leaves this world unchanged for the
  // next one.
  Lcg64 rand;
  EXPECT_DEATH(raise_chat(w, rand, 1, ChatEvent::of(ChatKind::EquipOk)), "no entry found for key");
  EXPECT_DEATH(raise_chat(w, rand, 1, ChatEvent::effect_received(Slot{2}, 8, 10, 100)), "no entry found for key");
  EXPECT_DEATH(raise_chat(w, rand, 1, ChatEvent::special_line(0, 2)), "no entry found for key");
}

}  // namespace
}  // namespace tovel::battle
