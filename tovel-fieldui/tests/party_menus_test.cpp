// The party menus through the update driver: the top list's greyed rows, calling a
// member (who comes, who does not, who comes unasked), sending one member away and
// dismissing the party, with the host's kinds 51 and 64 and the frame's party.
#include <gtest/gtest.h>

#include "party_rig.h"
#include "tovel/fieldui/menus/party_menus.h"

namespace tovel::fieldui::testing {
namespace {

// Plays the party menus frame by frame through a PartyRig opened on a menu id: 9 is the top list,
// 68 calls a member, 69 sends one away and 70 dismisses everybody. The party slots and save words
// are filled first, because the first frame already decides between a warning and the list. A test
// then feeds buttons as frame's first argument and directions as its second, waits for a step
// number, and reads the box lines and host events. A finished menu leaves its successor in
// requested, or kNoMenu when none follows.
constexpr std::uint32_t kPartyDown = 0x4000;

TEST(PartyMenu, TheTopListGreysRowsByHowFullThePartyIs) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> members;
    // Bit n greys row n: 6 is rows 1 and 2, and 1 is row 0 alone.
    std::uint32_t grey;
  } kCases[] = {
      {"alone: send away and dismiss greyed", {}, 6},
      {"one member: nothing greyed", {4}, 0},
      {"full: the call greyed", {4, 5}, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyRig p(9);
    // Slot 0 belongs to the player, so members start at slot 1.
    for (std::size_t i = 0; i < c.members.size(); ++i) p.slot(i + 1, c.members[i]);
    p.frame();
    EXPECT_EQ(p.c().menu_words.grey_rows & 7u, c.grey);
    EXPECT_EQ(p.c().step, 1);
    ASSERT_EQ(p.of_kind(11).size(), 1u);
    EXPECT_EQ(p.box_line(1), "ph0") << "the help of row 0";
  }
}

TEST(PartyMenu, InBattleOnlyTheFirstLineOfWarningZeroIsShown) {
  PartyRig p(9);
  p.rig.input.in_battle = 1;
  p.frame();
  EXPECT_EQ(p.c().step, 10);
  EXPECT_EQ(p.box_line(0), "pw0a");
  EXPECT_EQ(p.box_line(1), "");
  ASSERT_TRUE(p.answer());
  // This warning closes the menu altogether, unlike the child menus' warnings below, which request
  // menu 9 again.
  EXPECT_EQ(p.c().requested, kNoMenu);
}

TEST(PartyMenu, ConfirmOpensTheChildAndCancelWinsOverConfirm) {
  PartyRig p(9);
  p.frame();
  p.frame(0, kPartyDown);
  p.frame(p.rig.confirm());
  EXPECT_EQ(p.c().requested, 69);
  PartyRig q(9);
  q.frame();
  // Both buttons arrive in the same frame. The single sound 19 and the missing child show that
  // confirm was not acted on.
  q.frame(q.rig.confirm() | q.rig.cancel());
  EXPECT_EQ(q.rig.sounds(), (std::vector<std::int32_t>{19}));
  EXPECT_EQ(q.c().requested, kNoMenu);
}

TEST(PartyInvite, WarningsForAFullPartyAndForNobodyToCall) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> members;
    // Member 6 is callable in the full-party case, so that warning comes from the party's size and
    // not from an empty list. In the last case 0 is the player and 4 already holds a slot, which
    // leaves nobody.
    std::vector<std::int32_t> callable;
    std::string first, third;
  } kCases[] = {
      {"full party: warning 2 with three lines", {4, 5}, {6}, "pw2a", "pw2c"},
      {"nobody callable: warning 3 with two", {}, {}, "pw3a", ""},
      {"the only callable ones are in the party", {4}, {0, 4}, "pw3a", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyRig p(68);
    for (std::size_t i = 0; i < c.members.size(); ++i) p.slot(i + 1, c.members[i]);
    std::uint32_t bits = 0;
    // One bit per member number: {0, 4} gives 1 + 16 = 17. The shift is defined only for members 0
    // to 31.
    for (const std::int32_t m : c.callable) bits |= 1u << m;
    p.rig.save().set_u32(8736, bits);
    p.frame();
    EXPECT_EQ(p.c().step, 10);
    EXPECT_EQ(p.box_line(0), c.first);
    EXPECT_EQ(p.box_line(2), c.third);
    ASSERT_TRUE(p.answer());
    EXPECT_EQ(p.c().requested, 9) << "back to the party menu";
  }
}

TEST(PartyInvite, TheListSkipsMembersAlreadyInTheParty) {
  PartyRig p(68);
  p.slot(1, 2);
  p.callable({0, 2, 5, 9});
  p.frame();
  // Members 0 and 2 drop out, which leaves 5 and 9.
  EXPECT_EQ(p.c().lists[68].item_count, 2);
  p.frame();
  EXPECT_EQ(p.c().status_words.candidate, 5);
  p.frame(0, kPartyDown);
  EXPECT_EQ(p.c().status_words.candidate, 9);
}

// A member who answers still stays away when the host's list has five records and none is theirs;
// a shorter list without them does not count against them. The joining line comes from table 0,
// plus 1 for a later story and plus 2 for a record with flag 0. The voice number is member * 3,
// plus 1 with flag 0: for member 2 that is 6 or 7.
struct Call {
  const char* name;
  std::vector<std::pair<std::int32_t, std::int32_t>> records;  // the host's member list
  bool answers;
  std::uint8_t story;
  bool joins;
  std::string line;
  std::int32_t voice;  // kind 10's second number
};

// Calls member 2 through the whole menu: the list, yes, and what follows.
PartyRig call_member_2(const Call& c) {
  PartyRig p(68);
  p.callable({2});
  if (c.answers) p.answering({2});
  p.rig.input.members = c.records;
  p.rig.save().set_u8(8716 + 2, c.story);
  p.frame();
  p.frame();
  p.frame(p.rig.confirm());
  EXPECT_EQ(p.c().step, 3);
  EXPECT_TRUE(p.until([&] { return p.c().step == 5; }));
  EXPECT_EQ(p.box_line(0), "inm02party");
  // Yes is the row under the cursor when the question opens, so confirm alone accepts.
  p.frame(p.rig.confirm());
  return p;
}

TEST(PartyInvite, ACalledMemberComesOrDoesNot) {
  const Call kCases[] = {
      {"fewer than five records: any answering member comes", {{7, 1}}, true, 0, true, "join", 6},
      {"a later story takes the later table", {}, true, 1, true, "join later", 6},
      {"five records with the member", {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}, true, 0, true, "join", 6},
      {"listed with flag 0: table 2 and voice 1", {{2, 0}}, true, 0, true, "came", 7},
      {"flag 0 and a later story: table 3", {{2, 0}}, true, 1, true, "came later", 7},
      {"five records without the member", {{1, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}, true, 0, false, "", 0},
      {"a member who does not answer", {}, false, 0, false, "", 0},
  };
  for (const Call& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyRig p = call_member_2(c);
    // The call splits here: step 21 leads to the refusal, step 31 to the joining. The calling
    // message is the same on both ways.
    ASSERT_TRUE(p.until([&] { return p.c().step == 21 || p.c().step == 31; }));
    EXPECT_EQ(p.box_line(0), "full") << "the calling message";
    if (!c.joins) {
      EXPECT_TRUE(p.of_kind(51).empty());
      const std::int32_t called = p.frames;
      ASSERT_TRUE(p.until([&] { return p.c().step == 22; }));
      // The refusal is held back for exactly 42 frames after step 21 is seen, so a change to that
      // delay has to be made here too.
      EXPECT_EQ(p.frames - called, 42);
      EXPECT_EQ(p.box_line(0), "pw4a");
      EXPECT_EQ(p.box_line(2), "pw4c");
      ASSERT_TRUE(p.answer());
      EXPECT_EQ(p.c().step, 1) << "back to the list";
      continue;
    }
    const auto joins = p.of_kind(51);
    ASSERT_EQ(joins.size(), 1u);
    // Kind 51 carries the member number, not the slot: this member goes into slot 1.
    EXPECT_EQ(joins[0].a, 2);
    ASSERT_TRUE(p.until([&] { return p.c().step == 33; }));
    EXPECT_EQ(p.c().party_rows[1], 2) << "the slot's face";
    EXPECT_EQ(p.box_line(0), "m02");
    EXPECT_EQ(p.box_line(1), c.line);
    const auto voices = p.of_kind(event_kind::kVoice);
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].a, -30);
    EXPECT_EQ(voices[0].b, c.voice);
    ASSERT_TRUE(p.answer());
    EXPECT_EQ(p.c().requested, kNoMenu);
    ASSERT_TRUE(p.c().pending);
    EXPECT_EQ(p.c().pending->kind(), 0);
    EXPECT_EQ(p.c().pending->complete, 1) << "the held field is let go";
    EXPECT_EQ(p.of_kind(event_kind::kResume).size(), 1u);
  }
}

TEST(PartyInvite, NoOrCancelReturnsToTheList) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    PartyRig p(68);
    p.callable({2});
    p.answering({2});
    p.frame();
    p.frame();
    p.frame(p.rig.confirm());
    ASSERT_TRUE(p.until([&] { return p.c().step == 5; }));
    if (cancel) {
      // With both pressed the cancel counts, though confirm alone would accept here.
      p.frame(p.rig.cancel() | p.rig.confirm());
      EXPECT_EQ(p.rig.sounds(), (std::vector<std::int32_t>{19}));
    } else {
      p.frame(0, kPartyDown);
      p.frame(p.rig.confirm());
    }
    EXPECT_EQ(p.c().step, 6);
    ASSERT_TRUE(p.until([&] { return p.c().step == 2; }));
    EXPECT_TRUE(p.of_kind(51).empty());
  }
}

TEST(PartyRemove, AMemberSaysGoodbyeAndLeavesItsSlot) {
  for (const std::uint8_t story : {0, 1}) {
    SCOPED_TRACE(int(story));
    PartyRig p(69);
    p.slot(1, 4);
    p.slot(2, 2);
    p.rig.save().set_u8(8716 + 2, story);
    p.frame();
    p.frame();
    EXPECT_EQ(p.c().lists[69].rows_shown, 2);
    p.frame(0, kPartyDown);
    p.frame(p.rig.confirm());
    EXPECT_EQ(p.c().party_words.selected, 2);
    ASSERT_TRUE(p.until([&] { return p.c().step == 5; }));
    EXPECT_EQ(p.box_line(0), "Send m02 away?");
    p.frame(p.rig.confirm());
    ASSERT_TRUE(p.until([&] { return p.c().step == 21; }));
    EXPECT_EQ(p.box_line(1), story ? "bye later" : "bye");
    // The farewell's voice follows the two joining ones: 2 * 3 + 2 = 8.
    EXPECT_EQ(p.of_kind(event_kind::kVoice).back().b, 2 * 3 + 2);
    ASSERT_TRUE(p.answer());
    const auto leaves = p.of_kind(64);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves[0].a, 2);
    EXPECT_FALSE(p.rig.frame.world.party[2]) << "the frame's party changes at once";
    EXPECT_EQ(p.rig.frame.world.party_rows[2], -1);
    EXPECT_EQ(p.c().requested, kNoMenu);
  }
}

TEST(PartyRemove, AloneBothSendingMenusWarn) {
  for (const MenuId id : {69, 70}) {
    SCOPED_TRACE(id);
    PartyRig p(id);
    p.frame();
    EXPECT_EQ(p.c().step, 10);
    EXPECT_EQ(p.box_line(0), "pw1a");
    EXPECT_EQ(p.box_line(1), "pw1b");
    EXPECT_EQ(p.box_line(2), "");
    ASSERT_TRUE(p.answer());
    EXPECT_EQ(p.c().requested, 9);
  }
}

TEST(PartyDismiss, AnEmptyFirstSlotIsPassedOver) {
  PartyRig p(70);
  p.slot(2, 2);
  p.frame();
  EXPECT_EQ(p.box_line(0), "Everyone away?");
  p.frame(p.rig.confirm());
  ASSERT_TRUE(p.until([&] { return p.c().step == 22; }));
  EXPECT_EQ(p.box_line(0), "m02");
  EXPECT_EQ(p.box_line(1), "bye");
  ASSERT_TRUE(p.answer());
  ASSERT_TRUE(p.until([&] { return p.c().requested == kNoMenu; }));
  const auto leaves = p.of_kind(64);
  ASSERT_EQ(leaves.size(), 1u);
  EXPECT_EQ(leaves[0].a, 2);
  // One voice: the empty slot 1 brings neither a farewell nor a leaving event.
  EXPECT_EQ(p.of_kind(event_kind::kVoice).size(), 1u);
}

TEST(PartyDismiss, BothMembersSpeakAndLeaveInSlotOrder) {
  PartyRig p(70);
  p.slot(1, 2);
  p.slot(2, 3);
  p.frame();
  p.frame(p.rig.confirm());
  ASSERT_TRUE(p.until([&] { return p.c().step == 22; }));
  ASSERT_TRUE(p.answer());
  ASSERT_TRUE(p.until([&] { return p.c().step == 22; }));
  // The name tells the second farewell from the first, since both wait in step 22.
  EXPECT_EQ(p.box_line(0), "m03");
  ASSERT_TRUE(p.answer());
  ASSERT_TRUE(p.until([&] { return p.c().requested == kNoMenu; }));
  const auto leaves = p.of_kind(64);
  ASSERT_EQ(leaves.size(), 2u);
  // Kind 64 carries the slot and not the member: members 2 and 3 leave as 1 and 2.
  EXPECT_EQ(leaves[0].a, 1);
  EXPECT_EQ(leaves[1].a, 2);
}

TEST(PartyTexts, TheSetUpKeepsTheTablesAndDropsTrailingEmptyLines) {
  const PartyTexts t = party_texts(small_fieldui());
  ASSERT_EQ(t.warnings.size(), 5u);
  // A warning keeps its third line even when it is empty, while the member lines below lose their
  // trailing empty ones.
  EXPECT_EQ(t.warnings[0][2], Bytes{});
  EXPECT_EQ(t.remove_question[1], text_bytes(" away?"));
  EXPECT_EQ(t.dismiss_question[1], Bytes{});
  // The first index is the table and the second the member. Member 0 has no entry here, so the
  // optional must be tested before it is read.
  ASSERT_EQ(t.member_lines[5].size(), 4u);
  EXPECT_FALSE(t.member_lines[5][0]);
  ASSERT_TRUE(t.member_lines[5][2]);
  EXPECT_EQ(t.member_lines[5][2]->flags, 0);
  EXPECT_EQ(t.member_lines[5][2]->lines, std::vector<Bytes>{text_bytes("bye later")});
}

}  // namespace
}  // namespace tovel::fieldui::testing
