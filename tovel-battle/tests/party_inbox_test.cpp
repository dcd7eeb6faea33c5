#include "tovel/battle/party_ai/inbox.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/member_kit.h"

namespace tovel::battle::inbox_cases {
namespace {

using testkit::MemberBench;
using Strings = std::vector<std::string>;

// A message for member 1 (id 1) from member 2 (id 2), or from itself, about the foe in
// slot 3 (its words read "1 3").
void deliver(MemberBench& b, std::uint32_t code, bool self, std::int32_t value = 0,
             std::optional<Slot> about = Slot{3}) {
  BoardMessage m;
  m.kind = code;
  m.value = value;
  m.sender = self ? 1 : 2;
  m.recipient = 1;
  m.about = about;
  // ASSERT_TRUE leaves only this helper when the ring refuses the message; the calling test goes
  // on, already marked as failed.
  ASSERT_TRUE(b.ai().push_back(m));
}

// What the board holds with the delays left out (those that a draw spreads).
Strings without_delays(Strings board) {
  // The delay is the last word of a line, so cutting at the last space turns "0x1000b 1 1 +15"
  // into "0x1000b 1 1".
  for (std::string& s : board) s = s.substr(0, s.rfind(' '));
  return board;
}

// Each row gives the whole outcome: the lists are compared in full, so an empty one demands that
// nothing of its sort happened.
struct Case {
  const char* name;
  std::uint32_t code;
  bool self;
  // A plain function pointer, so the lambdas in the rows can capture nothing and reach the bench
  // through their argument alone.
  void (*set_up)(MemberBench&);
  Strings events;
  // Member 2's inbox: the replies that reached it.
  Strings replies;
  Strings board;
  std::int32_t mode;
};

// Rows that take the bench as it comes still need a function, because set_up is called without a
// null check.
void no_set_up(MemberBench&) {}

TEST(PartyInbox, EachMessageOfTheVocabulary) {
  const Case kCases[] = {
      {"7 acts and says yes", 0x7, false, no_set_up, {"e15 1"}, {"0x10002 1"}, {}, 1},
      {"7 from itself acts without an answer", 0x7, true, no_set_up, {"e15 1"}, {}, {}, 1},
      {"7 on a slot nobody drives does nothing", 0x7, false, [](MemberBench& b) { b.at(1).ai = 0; }, {}, {}, {}, 1},
      {"6 without a follow mode starts one", 0x6, false, no_set_up, {}, {"0x10002 1"}, {}, 1},
      {"6 with a follow mode does nothing", 0x6, false,
       [](MemberBench& b) { FollowAi::entry(b.w.party_ai, 1).mode = 3; }, {}, {}, {}, 1},
      {"5 of family 0 does nothing", 0x5, false, no_set_up, {}, {}, {}, 1},
      {"1 says no", 0x10001, false, no_set_up, {}, {"0x10003 1"}, {}, 1},
      {"1 from itself is not answered", 0x10001, true, no_set_up, {}, {}, {}, 1},
      {"4 in Follow gathers and says yes", 0x10004, false, no_set_up, {}, {"0xc0006 1", "0x10002 1"}, {}, 6},
      {"4 in Chase gathers too", 0x10004, false, [](MemberBench& b) { b.ai().mode = 2; }, {},
       {"0xc0006 1", "0x10002 1"}, {}, 6},
      {"4 from itself changes nothing", 0x10004, true, no_set_up, {}, {}, {}, 1},
      {"4 in Engage says no and keeps its mode", 0x10004, false, [](MemberBench& b) { b.ai().mode = 3; }, {},
       {"0x10003 1"}, {}, 3},
      {"9 from itself", 0x10009, true, no_set_up, {"move 17 0 0"}, {}, {}, 1},
      {"9 from another", 0x10009, false, no_set_up, {}, {}, {}, 1},
      {"10 from itself", 0x1000A, true, no_set_up, {"move 18 0 0"}, {}, {}, 1},
      {"10 from another reminds itself", 0x1000A, false, no_set_up, {}, {}, {"0x1000b 1 1 +15"}, 1},
      {"11 with its words", 0x1000B, false, no_set_up, {"move 19 1 3"}, {}, {}, 1},
      {"12 from another", 0x1000C, false, no_set_up, {"move 20 1 3"}, {}, {}, 1},
      {"12 from itself", 0x1000C, true, no_set_up, {}, {}, {"0x1000d 1 1 +60"}, 1},
      {"13 on a standing member does nothing", 0x1000D, false, no_set_up, {}, {}, {}, 1},
      {"14", 0x1000E, false, no_set_up, {"move 22 0 0"}, {}, {}, 1},
      {"15 from another", 0x1000F, false, no_set_up, {"move 23 0 0"}, {}, {}, 1},
      {"15 from itself", 0x1000F, true, no_set_up, {}, {}, {}, 1},
      {"15 under the party's order", 0x1000F, false, [](MemberBench& b) { b.orders.mode_flag = 1; }, {}, {}, {}, 1},
      {"16 from another", 0x10010, false, no_set_up, {"move 24 0 0"}, {}, {}, 1},
      {"17 with its words", 0x10011, true, no_set_up, {"move 25 1 3"}, {}, {}, 1},
      {"18 when the party's check fails", 0x10012, false, [](MemberBench& b) { b.logic.check_ok = false; }, {}, {},
       {}, 1},
      {"19 when let go", 0x10013, false, [](MemberBench& b) { b.ai().released = 1; }, {"move 27 0 0"}, {},
       {"0x10013 1 1 +300"}, 1},
      {"19 otherwise", 0x10013, false, no_set_up, {}, {}, {}, 1},
      {"20 without the follow flag", 0x10014, false, no_set_up, {}, {}, {}, 1},
      {"21 without a setting", 0x10015, false, no_set_up, {}, {}, {}, 1},
      {"21 with its third flag set it only reminds", 0x10015, false,
       [](MemberBench& b) {
         b.orders.setting = 1;
         FollowAi::entry(b.w.party_ai, 1).lit = 1;
       },
       {}, {}, {"0x10015 1 2"}, 1},
      {"22 when low on hit points", 0x10016, false, [](MemberBench& b) { b.at(1).hp = 1; }, {}, {"0x10016 1"}, {}, 1},
      {"22 when held back", 0x10016, false,
       [](MemberBench& b) {
         // The same low hit points as in the row that answers, so the silence can come only from
         // control_state.
         b.at(1).hp = 1;
         b.ai().control_state = 4;
       },
       {}, {}, {}, 1},
      {"22 when well", 0x10016, false, no_set_up, {}, {}, {}, 1},
      {"22 from itself waits a frame, or it would be read again at once", 0x10016, true,
       [](MemberBench& b) { b.at(1).hp = 1; }, {}, {}, {"0x10016 1 1 +1"}, 1},
      {"23 is past the vocabulary", 0x10017, false, no_set_up, {}, {}, {}, 1},
      {"family 1 under the party's block", 0x1000E, false, [](MemberBench& b) { b.w.party_ai.party_block = 5; }, {},
       {}, {}, 1},
      {"family 12 is no request", 0xC0003, false, no_set_up, {}, {}, {}, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemberBench b;
    // Full health is set before set_up runs; the other way round, it would wipe out the rows that
    // lower hp to 1.
    b.at(1).max_hp = 90;
    b.at(1).hp = 90;
    c.set_up(b);
    deliver(b, c.code, c.self);
    EXPECT_EQ(party_ai::read_inbox(b.cx, 1), 0);
    EXPECT_EQ(b.events(), c.events);
    // Replies are already in member 2's inbox when the call returns, while messages that carry a
    // delay wait on the board.
    EXPECT_EQ(b.inbox(2), c.replies);
    const bool spread = c.code == 0x10015;
    EXPECT_EQ(spread ? without_delays(b.board()) : b.board(), c.board);
    EXPECT_EQ(b.ai().mode, c.mode);
    EXPECT_EQ(b.ai().inbox_count, 0) << "every message is removed";
  }
}

// Lines that hang on a draw: the reminder is posted either way, the move only on bit 3.
TEST(PartyInbox, DrawnLinesRemindThemselvesAnyway) {
  struct Row {
    std::uint32_t code;
    void (*set_up)(MemberBench&);
    std::uint64_t move;
    std::string reminder;
  };
  const Row kRows[] = {
      {0x1000D, [](MemberBench& b) { b.at(1).state = 2; }, 21, "0x1000d 1 1"},
      {0x10012, no_set_up, 26, "0x10012 1 2"},
      {0x10014, [](MemberBench& b) { FollowAi::entry(b.w.party_ai, 1).moving = 1; }, 28, "0x10014 1 1"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.code);
    bool said = false, quiet = false;
    for (std::uint32_t seed = 1; seed < 40 && !(said && quiet); ++seed) {
      MemberBench b;
      // The loop's number is not a seed but a count of draws to skip, which moves each new bench
      // to another place in its sequence.
      for (std::uint32_t n = 0; n < seed; ++n) b.random.next_u32();
      r.set_up(b);
      deliver(b, r.code, false);
      party_ai::read_inbox(b.cx, 1);
      EXPECT_EQ(without_delays(b.board()), Strings{r.reminder});
      const Strings events = b.events();
      if (events.empty()) {
        quiet = true;
      } else if (events == Strings{fmt::format("move {} 0 0", r.move)}) {
        said = true;
      } else {
        ADD_FAILURE() << events.front();
      }
    }
    // Line 20 is said whatever the draw, which spreads only its reminder.
    EXPECT_TRUE(said);
    EXPECT_EQ(quiet, r.code != 0x10014);
  }
}

// In families 2 to 5 the lower half names the member by id, so 0x20002 is about member 2, while
// family 6 takes its target from the message's words. Later volumes log a "request"; the first
// logs a "use", and one that fails goes back on the board with a delay of 45.
TEST(PartyInbox, RequestsForATarget) {
  struct Row {
    const char* name;
    std::uint8_t volume;
    std::uint32_t code;
    // Becomes the skill where the family takes one, as 151 does in family 6. The cures are sent
    // with 0 and bring their own: 0xB2 is 178 and 0xB3 is 179.
    std::int32_t value;
    void (*set_up)(MemberBench&);
    // Kept in call order: a cure by item checks the item first, and a failed check leaves that
    // line alone with no request after it.
    Strings calls;
    Strings board;
  };
  const Row kRows[] = {
      {"a skill asked on the words' target", 1, 0x60000, 151, no_set_up, {"request 151 3"}, {}},
      {"a heal on a member at full health is not used", 1, 0x20002, 150, no_set_up, {}, {}},
      {"a heal on a hurt member", 1, 0x20002, 150, [](MemberBench& b) { b.at(2).hp = 1; }, {"request 150 2"}, {}},
      {"a cure by item takes 0xB2", 1, 0x30002, 0, no_set_up, {"item check -1", "request 178 2"}, {}},
      {"a cure by item without the item", 1, 0x40002, 0, [](MemberBench& b) { b.logic.items_ok = false; },
       {"item check -2"}, {}},
      {"a revival on a standing member is not used", 1, 0x50002, 180, no_set_up, {}, {}},
      {"a revival on a fallen one", 1, 0x50002, 180, [](MemberBench& b) { b.at(2).state = 2; }, {"request 180 2"}, {}},
      {"a skill on a fallen target is not used", 1, 0x60000, 151, [](MemberBench& b) { b.at(3).state = 3; }, {}, {}},
      {"an item entry past its list asks skill 0", 1, 0x70000, 0xA0063, no_set_up, {"request 0 3"}, {}},
      {"an id nobody has counts as standing and full", 1, 0x80009, 5, no_set_up, {}, {}},
      {"the first volume uses a skill asked, and tries again later", 0, 0x60000, 151,
       [](MemberBench& b) { b.logic.use_answer = -1; }, {"use 151 3"}, {"0x60000 2 1 +45"}},
      {"the first volume's cure family 4 uses 0xB3", 0, 0x40002, 0, no_set_up, {"use 179 2"}, {}},
      {"the first volume's heal takes the party's choice", 0, 0x20002, 0, no_set_up, {"use 150 2"}, {}},
      {"the party's block stops every request", 1, 0x60000, 151, [](MemberBench& b) { b.w.party_ai.party_block = 2; },
       {}, {}},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.name);
    MemberBench b(r.volume);
    r.set_up(b);
    deliver(b, r.code, false, r.value);
    party_ai::read_inbox(b.cx, 1);
    EXPECT_EQ(b.logic.calls, r.calls);
    EXPECT_EQ(b.board(), r.board);
  }
}

TEST(PartyInbox, AnEmptyRingAndAFullBoard) {
  MemberBench empty;
  EXPECT_EQ(party_ai::read_inbox(empty.cx, 1), 0);
  EXPECT_TRUE(empty.events().empty());

  MemberBench full;
  // None of these is delivered during the read, so each place stays taken and nothing new can be
  // posted.
  for (std::size_t i = 0; i < PartyAi::kMessages; ++i) full.w.party_ai.post_short(0x30, 0, 0, -1, 500);
  for (const std::uint32_t code : {0x7u, 0x10001u, 0x1000Au, 0x10004u}) deliver(full, code, false);
  party_ai::read_inbox(full.cx, 1);
  EXPECT_EQ(full.events(), Strings{"e15 1"});
  EXPECT_TRUE(full.inbox(2).empty()) << "every reply is dropped";
  EXPECT_EQ(full.board().size(), PartyAi::kMessages);
  EXPECT_EQ(full.ai().mode, 6) << "the mode changes all the same";
}

TEST(PartyInbox, OldestFirstAcrossTheRingsEnd) {
  MemberBench b;
  // The ring is empty when both indexes agree. From 8, the three messages take places 8, 9 and 0
  // of the ten, and both indexes end at (8 + 3) mod 10 = 1.
  b.ai().inbox_front = b.ai().inbox_back = 8;
  for (const std::uint32_t code : {0x1000Eu, 0x10010u, 0x1000Fu}) deliver(b, code, false);
  party_ai::read_inbox(b.cx, 1);
  EXPECT_EQ(b.events(), (Strings{"move 22 0 0", "move 24 0 0", "move 23 0 0"}));
  EXPECT_EQ(b.ai().inbox_front, 1);
  EXPECT_EQ(b.ai().inbox_back, 1);
}

TEST(PartyInbox, KeyOfIdTakesTheFirstPlace) {
  MemberBench b;
  EXPECT_EQ(party_ai::key_of_id(b.w.party_ai, 2), Slot{2});
  // An id that nobody has gives no slot, so a caller must be ready for an empty answer.
  EXPECT_EQ(party_ai::key_of_id(b.w.party_ai, 9), std::nullopt);
}

TEST(PartyInboxDeathTest, ABrokenReadIndexOrAMissingAiStops) {
  MemberBench b;
  deliver(b, 0x7, false);
  // The ring's places run from 0 to 9, so 10 is the first index outside it, and the read stops
  // there with a message.
  b.ai().inbox_front = 10;
  EXPECT_DEATH(party_ai::read_inbox(b.cx, 1), "an inbox read index past the ring");
  // Only member 1's index is broken; key 7 stops at the search for its record, with a message of
  // its own.
  EXPECT_DEATH(party_ai::read_inbox(b.cx, 7), "no entry found for key");
}

}  // namespace
}  // namespace tovel::battle::inbox_cases
