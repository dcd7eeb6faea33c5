/*
 * Checks how party members pass messages to one another and how their records are created and
 * removed. A post with no delay goes straight to the inboxes; a delayed one waits in one of
 * sixteen board entries until step() brings the frame it is due. What reaches an inbox is also
 * written to a history ring of sixteen, which the recent and seen queries search. Senders and
 * recipients are ids handed out by add_member, while records and inboxes are looked up by slot, so
 * the two numbers must not be mixed up.
 */
#include "tovel/battle/party_ai.h"

#include <gtest/gtest.h>

#include "battle_kit.h"

namespace tovel::battle {
namespace {

using testkit::ScriptedRand;

// A board with members registered in slots 10, 11, 12 (ids 0, 1, 2).
PartyAi board_of_three() {
  PartyAi ai;
  for (Slot s : {Slot{10}, Slot{11}, Slot{12}}) (void)ai.add_member(s);
  return ai;
}

// at() throws for a slot whose record was erased, so callers have to skip those slots first.
std::int16_t inbox_count(const PartyAi& ai, Slot slot) { return ai.member_ais.at(slot).inbox_count; }

TEST(PartyAiBoard, DueMessagesReachOneMemberOrAllAndEnterTheHistory) {
  struct Case {
    const char* name;
    std::int16_t sender, recipient;
    std::uint16_t delay;
    bool drop_record_12;
    // The post's answer, the step's frame it is delivered in (0: by the post), and the
    // inbox counts of slots 10, 11, 12 afterwards.
    std::int32_t posted;
    // A post answers 1 when an inbox took it at once, 0 when it was due now but reached nobody,
    // and -1 when it is left waiting or, as with sender -1, turned away. An inbox count of -1
    // marks a slot with no record to look at.
    std::uint32_t delivered_at;
    std::array<std::int16_t, 3> inboxes;
    bool in_history;
  } kCases[] = {
      {"now, to all", 0, -1, 0, false, 1, 0, {1, 1, 1}, true},
      {"now, to member 2", 0, 2, 0, false, 1, 0, {0, 0, 1}, true},
      {"in 30 frames, to member 1", 2, 1, 30, false, -1, 30, {0, 1, 0}, true},
      {"now, to an id nobody holds", 0, 9, 0, false, 0, 0, {0, 0, 0}, false},
      {"from nobody", -1, -1, 0, false, -1, 0, {0, 0, 0}, false},
      {"from an unregistered id, later", 7, -1, 5, false, -1, 5, {0, 0, 0}, false},
      {"a member without its record is skipped", 0, -1, 0, true, 1, 0, {1, 1, -1}, true},
      {"to a member without its record", 0, 2, 0, true, 0, 0, {0, 0, -1}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyAi ai = board_of_three();
    ai.now = 100;
    if (c.drop_record_12) ai.member_ais.erase(12);
    EXPECT_EQ(ai.post(0x10008, c.sender, c.recipient, 0, c.delay, 55, Slot{11}), c.posted);
    // With now at 100 and a delay of 30 the message is due at 130, so it must still be waiting
    // before the thirtieth step and gone after it. With delivered_at 0 the loop does not run.
    for (std::uint32_t frame = 1; frame <= c.delivered_at; ++frame) {
      EXPECT_EQ(ai.board[0].in_use, 1) << "still waiting before frame " << frame;
      ai.step();
    }
    // The entry is freed and its kind reset even when nobody could take the message.
    EXPECT_EQ(ai.board[0].in_use, 0);
    EXPECT_EQ(ai.board[0].kind, BoardMessage::kNoKind);
    for (std::size_t i = 0; i < 3; ++i) {
      const Slot slot = 10 + i;
      if (c.inboxes[i] < 0) continue;
      EXPECT_EQ(inbox_count(ai, slot), c.inboxes[i]) << "slot " << slot;
      if (c.inboxes[i] == 1) {
        const BoardMessage& got = ai.member_ais.at(slot).inbox[0];
        EXPECT_EQ(got.kind, 0x10008u);
        EXPECT_EQ(got.value, 55);
        EXPECT_EQ(got.about, Slot{11});
        EXPECT_EQ(got.due, 100 + c.delay);
      }
    }
    EXPECT_EQ(ai.history_next, c.in_history ? 1 : 0);
    EXPECT_EQ(ai.history[0].kind == 0x10008u, c.in_history);
  }
}

TEST(PartyAiBoard, TheSeventeenthWaitingPostIsRefused) {
  PartyAi ai = board_of_three();
  // post_short takes the value right after the kind, then sender, recipient and delay, an order
  // unlike post's. The answer -1 means waiting here, but for the seventeenth post below it means
  // refused, as the board is full even for a message due at once.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ai.post_short(0x10009, i, 0, -1, 3), -1);
  EXPECT_EQ(ai.free_message_slot(), std::nullopt);
  EXPECT_EQ(ai.post_short(0x10009, 16, 0, -1, 0), -1);
  for (int i = 0; i < 3; ++i) ai.step();
  EXPECT_EQ(inbox_count(ai, 10), 10) << "ten fit, six are refused";
  EXPECT_EQ(ai.member_ais.at(10).inbox[9].value, 9);
  EXPECT_EQ(ai.history_next, 10) << "only the ten that reached an inbox are remembered";
  EXPECT_EQ(ai.free_message_slot(), std::optional<std::size_t>{0});
}

TEST(PartyAiBoard, TheHistoryKeepsTheLastSixteen) {
  PartyAi ai = board_of_three();
  for (int i = 0; i < 17; ++i) {
    ai.now = static_cast<std::uint32_t>(i);
    EXPECT_EQ(ai.post_short(0x20000 + static_cast<std::uint32_t>(i), i, 0, 0, 0), 1);
    // Emptied after each post because an inbox holds ten: the eleventh message would be refused
    // and so never enter the history.
    ai.member_ais.at(10).inbox_count = 0;
  }
  EXPECT_EQ(ai.history_next, 1);
  EXPECT_EQ(ai.history[0].value, 16);
  EXPECT_EQ(ai.history[1].value, 1);
  struct Case {
    const char* name;
    std::uint32_t kind;
    std::int32_t window;
    std::optional<std::size_t> found;
  } kCases[] = {
      {"the newest", 0x20010, 0, 0},
      {"one frame back", 0x2000F, 1, 15},
      {"past the window", 0x2000E, 1, std::nullopt},
      {"overwritten", 0x20000, 100, std::nullopt},
      {"the oldest kept", 0x20001, 15, 1},
      {"the whole history", 0x20001, PartyAi::kWholeHistory, 1},
  };
  // The window counts back from now, which is 16, and includes its far end: kind 0x20001 was due
  // at frame 1 and is found with a window of 15, while 0x2000E, due at 14, is missed with a window
  // of 1.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ai.recent_kind(c.kind, c.window), c.found);
  }
  EXPECT_EQ(ai.recent_message(0x20010, 16, 0, std::nullopt), std::optional<std::size_t>{0});
  EXPECT_EQ(ai.recent_message(0x20010, 15, 0, std::nullopt), std::nullopt);
  EXPECT_EQ(ai.recent_message(0x20010, 16, 0, Slot{3}), std::nullopt) << "no subject was posted";
  // The category is the upper half of the kind, so 0x20010 belongs to category 2.
  EXPECT_TRUE(ai.category_value_seen(2, 16, 0));
  EXPECT_FALSE(ai.category_value_seen(2, 15, 0));
  EXPECT_TRUE(ai.category_value_seen(2, 15, 1));
  // Early in an area the window reaches back past frame 0 and wraps: nothing is recent.
  ai.now = 3;
  // 3 - 10 in unsigned 32-bit arithmetic is 4294967289, later than the frame of any message kept
  // here.
  EXPECT_EQ(ai.recent_kind(0x20010, 10), std::nullopt);
  EXPECT_EQ(ai.recent_kind(0x20010, PartyAi::kWholeHistory), std::optional<std::size_t>{0});
}

TEST(PartyAiBoard, WaitingMessagesAnswerThePendingQuestionsAndCanBeCancelled) {
  PartyAi ai = board_of_three();
  (void)ai.post_short(0x30001, 4, 0, 1, 9);
  (void)ai.post_short(7, 0, 1, -1, 9);
  (void)ai.post_short(0x30001, 5, 2, 1, 9);
  EXPECT_TRUE(ai.category_pending_for(3, 1));
  EXPECT_FALSE(ai.category_pending_for(3, 2));
  EXPECT_TRUE(ai.kind7_pending());
  // The message is still waiting, so this query looks at the board as well as the history.
  EXPECT_TRUE(ai.category_value_seen(3, 5, 0));
  // The arguments are kind, sender and recipient, and -1 matches any. A given recipient must be
  // equal: a message addressed to -1, to everyone, is not cancelled by naming member 2.
  ai.cancel(0x30001, 2, -1);
  EXPECT_TRUE(ai.category_pending_for(3, 1)) << "the other sender's stays";
  EXPECT_FALSE(ai.category_value_seen(3, 5, 0));
  ai.cancel(0x30001, -1, -1);
  EXPECT_FALSE(ai.category_pending_for(3, 1));
  ai.cancel(7, -1, 2);
  EXPECT_TRUE(ai.kind7_pending()) << "addressed to all, not to 2";
  ai.cancel(7, -1, -1);
  EXPECT_FALSE(ai.kind7_pending());
}

TEST(PartyAiBoard, AFullInboxRefusesTheBackAndLosesItsNewestToTheFront) {
  PartyAi ai = board_of_three();
  MemberAi& m = ai.member_ais.at(11);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(m.push_back({.kind = 1, .value = i}));
  EXPECT_EQ(m.inbox_back, 9);
  EXPECT_FALSE(m.push_back({.kind = 1, .value = 10}));
  EXPECT_EQ(m.inbox[9].value, 9);
  // The inbox is a ring of ten. The front steps back from 0 and wraps to 9, where the newest entry
  // lies, so the message is stored although the answer is false.
  EXPECT_FALSE(m.push_front({.kind = 2, .value = 11}));
  EXPECT_EQ(m.inbox_count, 10);
  EXPECT_EQ(m.inbox_back, 8) << "the newest entry, 9, gave way";
  EXPECT_EQ(m.inbox_front, 9);
  EXPECT_EQ(m.inbox[9].value, 11) << "the front is written over the dropped entry";
  // Through the board: a front message to a full inbox still reports delivery elsewhere.
  EXPECT_EQ(ai.post(0x10013, 1, 1, 1, 0, -1, std::nullopt), 0);
  // That false counts as not delivered, so the post is left out of the history.
  EXPECT_EQ(ai.history_next, 0);
  MemberAi& empty = ai.member_ais.at(12);
  EXPECT_TRUE(empty.push_front({.kind = 3}));
  EXPECT_EQ(empty.inbox_front, 9);
  EXPECT_EQ(empty.inbox_back, 0);
  EXPECT_TRUE(empty.push_back({.kind = 4}));
  EXPECT_EQ(empty.inbox_back, 1);
}

TEST(PartyAiBoard, MembersRegisterAtFreePlacesWithIdsThatWrapAndSkip) {
  PartyAi ai;
  // Starts just below the top of the 15-bit range, so that the third member wraps to 0 and a later
  // restart at 32767 has taken ids to step over.
  ai.next_id = 32766;
  EXPECT_EQ(ai.add_member(1), 32766);
  EXPECT_EQ(ai.add_member(2), 32767);
  EXPECT_EQ(ai.add_member(3), 0) << "15-bit ids wrap";
  ai.next_id = 32767;
  EXPECT_EQ(ai.add_member(4), 1) << "32767 and 0 are taken";
  EXPECT_EQ(ai.add_member(5), 2);
  EXPECT_EQ(ai.member_count, 5);
  EXPECT_EQ(ai.id_count, 5);
  EXPECT_EQ(ai.add_member(6), 0xFFFF);
  EXPECT_EQ(ai.id_count, 5) << "a refused member takes no id";
  EXPECT_EQ(ai.member_ais.count(6), 0u);
  EXPECT_EQ(ai.member_place(0), std::optional<std::size_t>{2});
  // Removal goes by id, 32767, which slot 2 holds. Its place, number 1, becomes free and is the
  // one slot 7 gets below.
  ai.remove_member(32767);
  EXPECT_EQ(ai.member_id(2), 0xFFFF);
  EXPECT_FALSE(ai.members[1]);
  EXPECT_EQ(ai.member_count, 4);
  ai.remove_member(999);
  EXPECT_EQ(ai.member_count, 4);
  EXPECT_EQ(ai.add_member(7), 3);
  EXPECT_EQ(ai.id_count, 6) << "ids given, not members held";
  EXPECT_EQ(ai.members[1], Slot{7});
  const MemberAi& m = ai.member_ais.at(7);
  EXPECT_EQ(m.inbox_limit, 10);
  EXPECT_EQ(m.inbox_count, 0);
}

TEST(PartyAiBoard, NewRecordsStartWithNothingDecided) {
  const PartyAi ai;
  EXPECT_EQ(ai.party_block, 0);
  EXPECT_EQ(ai.request_slot, -1);
  EXPECT_EQ(ai.id_count, 0);
  ScriptedRand rand({0u, 0u});
  const MemberAi m = MemberAi::make(2, 1, 0, 0, rand);
  EXPECT_FALSE(m.order_target);
  EXPECT_FALSE(m.order_target_2);
  // It follows its leader from the start (Follow in every volume), having been in no mode
  // before.
  EXPECT_EQ(m.mode, 1);
  struct Case {
    const char* name;
    std::int64_t value;
  } kCases[] = {
      {"previous_mode", m.previous_mode}, {"decision_count", m.decision_count},
      {"target_gap", m.target_gap}, {"tactic", m.tactic},             {"command", m.command},
      {"host_turn", m.host_turn}, {"cooldown", m.cooldown},           {"returning", m.returning},
      {"control_state", m.control_state},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value, 0);
  }
}

TEST(PartyAiBoard, ANewMemberRecordTakesTwoDraws) {
  ScriptedRand rand({0x80000008u, 0x28u});
  const MemberAi m = MemberAi::make(4, 2, 3, 120, rand);
  EXPECT_EQ(m.slot, 4u);
  EXPECT_EQ(m.ai_class, 2u);
  EXPECT_EQ(m.order, 3);
  EXPECT_EQ(m.order_now, 3);
  EXPECT_EQ(m.arrival_clock, 120);
  // The first draw read as signed is -2147483640, and an eighth of it is -268435455.
  EXPECT_EQ(m.tick, -268435455);
  EXPECT_EQ(m.hit_talk, 5);
  EXPECT_EQ(m.hurt_talk, 2);
  EXPECT_EQ(m.id, 0xFFFF);
  // make leaves the record unregistered, with no id and no inbox room; add_member gives it an id
  // and a limit of 10.
  EXPECT_EQ(m.inbox_limit, 0);
  EXPECT_EQ(m.inbox[9].kind, BoardMessage::kNoKind);
  EXPECT_EQ(m.request, -1);
  EXPECT_EQ(m.request_arg, -1);
  EXPECT_FALSE(m.target);
}

TEST(PartyAiBoard, ChatOffMembersAndUrgentCures) {
  PartyAi ai = board_of_three();
  ai.member_ais.at(12).chat_off = 1;
  ai.member_ais.at(10).chat_off = 1;
  // Only the value 1 puts a member on the list; 2 does not.
  ai.member_ais.at(11).chat_off = 2;
  EXPECT_EQ(ai.chat_off_members(), (std::vector<Slot>{10, 12}));
  ai.member_ais.at(11).urgent = 1;
  ai.clear_urgent(11);
  EXPECT_EQ(ai.member_ais.at(11).urgent, 0);
  EXPECT_DEATH(ai.clear_urgent(30), "an AI for the member");
  EXPECT_DEATH((void)ai.deliver(16), "board message 16 past the board's 16");
}

}  // namespace
}  // namespace tovel::battle
