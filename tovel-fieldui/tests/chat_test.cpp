// The chat menu through the update driver: alone it only says so; orders and tactics go
// to every member present with the player's line; a cancel reports changed orders; the
// member column opens the orders menu; the draw lists the column under the cursor.
#include <gtest/gtest.h>

#include "party_rig.h"
#include "tovel/fieldui/menus/chat.h"

namespace tovel::fieldui::testing {
namespace {

// One frame with either value moves the cursor by one row or one column.
constexpr std::uint32_t kChatDown = 0x4000, kChatRight = 0x2000;

// Opens menu 3 with the members in slots 1 and up, as slot 0 is the player's. An empty list leaves
// the player alone. The place decides which orders are offered and how many.
PartyRig chat_rig(std::vector<std::int32_t> members, std::int32_t place = 1) {
  PartyRig p(3);
  chat_texts(*p.rig.state);
  p.rig.input.place_kind = place;
  for (std::size_t i = 0; i < members.size(); ++i) p.slot(i + 1, members[i]);
  return p;
}

// An event without a text reads as an empty line.
std::string line_of(const FieldUiEvent& e) { return e.text ? std::string(e.text->begin(), e.text->end()) : ""; }

TEST(ChatMenu, AloneItSaysSoAndClosesOnTheAnswer) {
  PartyRig p = chat_rig({});
  p.frame();
  EXPECT_EQ(p.c().step, 50);
  EXPECT_EQ(p.box_line(0), "alone");
  EXPECT_EQ(p.box_line(1), "really");
  ASSERT_TRUE(p.answer());
  EXPECT_EQ(p.c().requested, kNoMenu);
  ASSERT_TRUE(p.c().pending);
  // This close has kind 0, while one after an order has kind 4.
  EXPECT_EQ(p.c().pending->kind(), 0);
  EXPECT_TRUE(p.of_kind(18).empty());
}

// The command is a base plus the row: 100 for orders, 200 for tactics and 300 for town orders, so
// row 2 gives 102 and a tactic in row 1 gives 201.
TEST(ChatMenu, AnOrderGoesToEachMemberPresentInPartyOrder) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> members;
    std::int32_t place, column, row;
    std::int32_t command;
    std::string line;
  } kCases[] = {
      {"one member, an order", {4}, 1, 0, 2, 102, "Everyone, o2"},
      {"two members, an order", {4, 6}, 1, 0, 2, 102, "Everyone, o2"},
      {"two members, a tactic", {4, 6}, 2, 1, 1, 201, "Everyone, t1!"},
      {"a town order", {4, 6}, 0, 0, 1, 301, "w17"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyRig p = chat_rig(c.members, c.place);
    // The save holds the last tactic here. The 7 is a start value that shows the difference: a
    // tactic writes its command over it, an order leaves it alone.
    p.rig.save().set_u32(26483, 7);
    p.frame();
    // The column is chosen first, because the rows are counted in the column reached.
    for (std::int32_t i = 0; i < c.column; ++i) p.frame(0, kChatRight);
    for (std::int32_t i = 0; i < c.row; ++i) p.frame(0, kChatDown);
    p.frame(p.rig.confirm());
    const auto orders = p.of_kind(18);
    // Each member gets an event of its own in slot order, but the player's line is said once
    // however many there are.
    ASSERT_EQ(orders.size(), c.members.size());
    for (std::size_t i = 0; i < orders.size(); ++i) {
      EXPECT_EQ(orders[i].a, member_card(c.members[i]).reference);
      EXPECT_EQ(orders[i].b, c.command);
    }
    const auto lines = p.of_kind(19);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(line_of(lines[0]), c.line);
    EXPECT_EQ(p.rig.save().u32_at(26483), c.column == 1 ? std::uint32_t(c.command) : 7u);
    ASSERT_TRUE(p.c().pending);
    EXPECT_EQ(p.c().pending->kind(), 4) << "an order closes with the chat close";
    EXPECT_EQ(p.c().requested, kNoMenu);
    // The pending step lasts for one frame; the next one must clear it.
    p.frame();
    EXPECT_FALSE(p.c().pending);
  }
}

TEST(ChatMenu, ACancelReportsOnlyTheOrdersThatChanged) {
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed);
    PartyRig p = chat_rig({4, 6});
    p.c().lists[3].parent = 2;  // opened from the field menu
    p.rig.input.party[1]->order_words = 11;
    p.rig.input.party[2]->order_words = 12;
    // The first frame notes the order words, so they are set before it and the change comes after
    // it. A change made earlier would be the start value and go unreported.
    p.frame();
    if (changed) p.rig.input.party[2]->order_words = 13;
    p.frame(p.rig.cancel());
    const auto reports = p.of_kind(20);
    if (!changed) {
      EXPECT_TRUE(reports.empty());
    } else {
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].a, member_card(6).reference);
      EXPECT_EQ(reports[0].b, 0);
    }
    // The cancel sounds once, whether or not a report goes out.
    EXPECT_EQ(p.rig.sounds(), (std::vector<std::int32_t>{19}));
  }
}

TEST(ChatMenu, TheTacticsColumnHoldsFourRowsBesideEightOrders) {
  PartyRig p = chat_rig({4}, 2);
  p.frame();
  EXPECT_EQ(p.c().lists[3].rows_shown, 8);
  for (int i = 0; i < 7; ++i) p.frame(0, kChatDown);
  EXPECT_EQ(p.c().lists[3].cursor_row, 7);
  p.frame(0, kChatRight);
  EXPECT_EQ(p.c().lists[3].cursor_column, 1);
  EXPECT_EQ(p.c().lists[3].item_count, 4);
  // Row 7 does not exist among four tactics, so the cursor is pulled back to the last one, row 3.
  EXPECT_EQ(p.c().lists[3].cursor_row, 3);
  EXPECT_EQ(p.box_line(1), "h11") << "the help of tactic 3";
  // A field that is not a plain dungeon shows seven orders.
  PartyRig q = chat_rig({4}, 1);
  q.frame();
  EXPECT_EQ(q.c().lists[3].rows_shown, 7);
  // So does a dungeon while the game context's special flag is set.
  PartyRig r = chat_rig({4}, 2);
  r.rig.context.words[1] |= 0x4000;
  r.frame();
  EXPECT_EQ(r.c().lists[3].rows_shown, 7);
}

// The members are in the third column, two steps to the right. With one member present row 1 has
// nobody in it, and confirming there leaves the request at menu 3.
TEST(ChatMenu, TheMemberColumnOpensTheOrdersMenuForAMemberThere) {
  struct Case {
    std::vector<std::int32_t> members;
    std::int32_t row;
    bool opens;
  } kCases[] = {{{4}, 0, true}, {{4}, 1, false}, {{4, 6}, 1, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.row);
    PartyRig p = chat_rig(c.members);
    p.frame();
    p.frame(0, kChatRight);
    p.frame(0, kChatRight);
    for (std::int32_t i = 0; i < c.row; ++i) p.frame(0, kChatDown);
    p.frame(p.rig.confirm());
    EXPECT_EQ(p.c().requested, c.opens ? 71 : 3);
    if (c.opens) {
      // The row is passed on counted from 0, and the parent is set so that the orders menu can
      // come back here.
      EXPECT_EQ(p.c().orders[0], c.row);
      EXPECT_EQ(p.c().lists[71].parent, 3);
    }
  }
}

TEST(ChatMenu, TheDrawListsTheColumnUnderTheCursor) {
  PartyRig p = chat_rig({4, 6}, 2);
  p.rig.save().set_u32(26483, 202);
  p.frame();
  p.frame(0, kChatRight);
  auto& c = p.c();
  // The text level is set by hand to full, so that the draw does not depend on how far the menu
  // has faded in. The layer is emptied first, so that the records counted come from this one draw.
  c.levels.text = 128;
  c.layers.plain[6].records.clear();
  chat_draw(*p.rig.state, p.rig.frame);
  const auto& records = c.layers.plain[6].records;
  // The tactics start at y 112 and follow 20 apart, so the four rows lie at 112, 132, 152 and 172.
  ASSERT_EQ(records.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(std::string(records[i].text->begin(), records[i].text->end()), "t" + std::to_string(i));
    EXPECT_FLOAT_EQ(records[i].x, 53);
    EXPECT_FLOAT_EQ(records[i].y, 112 + 20.0f * float(i));
  }
  // The title goes with the column under the cursor, not with the menu.
  EXPECT_EQ(c.lists[3].title, text_bytes("Tactics"));
  // The members' column lists the two names.
  p.frame(0, kChatRight);
  c.levels.text = 128;
  c.layers.plain[6].records.clear();
  chat_draw(*p.rig.state, p.rig.frame);
  ASSERT_EQ(c.layers.plain[6].records.size(), 2u);
  EXPECT_EQ(*c.layers.plain[6].records[1].text, member_card(6).name);
  // Faded out, nothing is drawn.
  c.levels.text = -24;
  c.layers.plain[6].records.clear();
  chat_draw(*p.rig.state, p.rig.frame);
  EXPECT_TRUE(c.layers.plain[6].records.empty());
}

}  // namespace
}  // namespace tovel::fieldui::testing
