// The get-item menus through the update driver: the box draws, the room check with its
// stacks and the full bag's two ways out, menu 30's list and questions, the idol's queue
// and its journal source, the help chests' speeds, the counters and the -1 code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "item_rig.h"
#include "tovel/event/script.h"
#include "tovel/fieldui/menus/getitem.h"

namespace tovel::fieldui {
namespace getitem_test {

using testing::ItemRig;

// Drives the item menus frame by frame through ItemRig and checks what they leave behind: the save
// bytes, the GotItem events in the journal and the events sent to the host. The flow tests set a
// subject or an item code first, then let finish() press confirm on alternate frames until the
// menus close. Where one particular answer matters, a test stops at a known step and works the pad
// itself. The draw tests skip the menus and call resolve_box_item with a chosen generator state,
// so their expected codes are exact.
constexpr std::uint32_t kDown = 0x4000;

// Packs the kind above the low 16 bits that hold the id, so code(2, 5) is 0x20005. An id outside 0
// to 0xFFFF would mix its high bits into the kind.
std::int32_t code(std::int32_t kind, std::int32_t id) { return kind << 16 | id; }

// Frames until the menus have closed and nothing is pending, confirm pressed on every
// other frame; -1 past the limit.
int finish(ItemRig& rig, int limit = 900) {
  // The state is tested before a frame is run, so a rig whose menus are already closed returns 0.
  // Even frames leave the pad empty, which puts a frame without a press between two confirms.
  for (int i = 0; i < limit; ++i) {
    const MenuController& c = rig.state->ctrl;
    // A requested menu or a pending change means there is more to run even when no menu is
    // current.
    if (c.current == kNoMenu && c.requested == kNoMenu && !c.pending) return i;
    rig.run(i % 2 ? rig.confirm() : 0);
  }
  return -1;
}

// Copies the whole save, so a later comparison finds a change to any byte and not just to the bag.
std::vector<std::uint8_t> image(const ItemRig& rig) {
  const auto bytes = rig.context.save->bytes();
  return {bytes.begin(), bytes.end()};
}

std::vector<events::GotItem> got(const ItemRig& rig) {
  // Journal order is kept, because the reward tests read from it which gift went out first.
  std::vector<events::GotItem> out;
  for (const events::Event& e : rig.journal)
    if (const auto* g = std::get_if<events::GotItem>(&e)) out.push_back(*g);
  return out;
}

events::GotItem got_item(std::uint8_t kind, std::uint16_t id, events::ItemSource from) { return {{kind, id}, 1, from}; }

// Menu 29 on its own with the code, as a chest leaves it.
struct GetItem : ItemRig {
  // No chest menu runs here to hand the item over, so the code and the parent are written before
  // the first frame. With parent 32 the journal names the source as Chest.
  explicit GetItem(std::int32_t item, std::int16_t parent = 32) : ItemRig(29) {
    state->ctrl.item_words.item_code = item;
    list(29).parent = parent;
  }
};

TEST(GetItemDraws, ABoxCodeIsDrawnFromItsTableByServerElementAndLevel) {
  // A code in of -1 asks for a draw; another is returned as it stands. The level rows agree with a
  // base of 25 * first + second - 15, and level 0 lands on position 1: first 1, second 15 and
  // bonus 10 give 35, hence id 36. The ends are held in range, with base 200 landing on 129 and
  // base -20 on 0.
  struct Case {
    const char* name;
    std::int32_t in, table, server, element, first, second, bonus;
    bool story;
    std::int32_t out;
  } kCases[] = {
      {"a code of its own", code(2, 5), 0, 0, 0, 0, 0, 0, false, code(2, 5)},
      {"server 7, element 9", -1, 0, 7, 9, 0, 15, 0, false, code(2, 29001)},
      {"the danger table", -1, 1, 1, 2, 0, 15, 0, false, code(3, 8001)},
      {"the server table", -1, 2, 3, 4, 0, 15, 0, false, code(4, 3001)},
      {"the idol's sub table", -1, 5, 9, 0, 0, 15, 0, false, code(7, 4001)},
      {"another number reads the area table", -1, 8, 0, 1, 0, 15, 0, false, code(5, 1001)},
      {"base level 200", -1, 0, 0, 0, 8, 15, 0, false, code(2, 129)},
      {"base level -20", -1, 0, 0, 0, 0, -5, 0, false, code(2, 0)},
      {"level bonus", -1, 0, 0, 0, 1, 15, 10, false, code(2, 36)},
      {"a story area's row", -1, 0, 0, 0, 9, 9, 0, true, code(2, 41)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ItemRig rig(32);
    // Area 3 is listed twice on purpose. The story row expects id 41, one past level 40, so the
    // first matching entry counts and the 90 is ignored, as are the row's own first and second
    // levels.
    rig.state->personal.area_levels = {{2, 7}, {3, 40}, {3, 90}};
    rig.input.server = c.server, rig.input.element = c.element;
    rig.input.first_level = c.first, rig.input.second_level = c.second, rig.input.level_bonus = c.bonus;
    rig.input.story_area = c.story, rig.input.area_number = 3;
    FieldUiFrame frame = FieldUiFrame::build(rig.input);
    rig.state->ctrl.random = std::uint64_t{0};  // the first value is 0
    EXPECT_EQ(resolve_box_item(*rig.state, frame, c.in, c.table), c.out);
    // One draw takes the generator from state 0 to 1. A code of its own must leave the state at 0,
    // and a drawn one must use exactly one value, or later draws in a session would shift.
    EXPECT_EQ(std::get<std::uint64_t>(rig.state->ctrl.random), c.in < 0 ? 1u : 0u);
  }
}

TEST(GetItemDraws, ADrawPastItsEntryGivesNoItem) {
  ItemRig rig(32);
  // Three codes leave positions 0 to 2. Level 0 reads position 1 and still gets an item; a bonus
  // of 2 moves to position 3, which must give -1 and not read past the end.
  rig.state->personal.boxes.item_box[0].resize(3);
  FieldUiFrame frame = FieldUiFrame::build(rig.input);
  rig.input.second_level = 15;
  frame = FieldUiFrame::build(rig.input);
  rig.state->ctrl.random = std::uint64_t{0};
  EXPECT_EQ(resolve_box_item(*rig.state, frame, -1, 0), code(2, 1));
  rig.input.level_bonus = 2;  // position 3: past the three codes
  frame = FieldUiFrame::build(rig.input);
  rig.state->ctrl.random = std::uint64_t{0};
  EXPECT_EQ(resolve_box_item(*rig.state, frame, -1, 0), -1);
}

TEST(GetItemFlow, AChestGivesItsOwnCodeWithoutADraw) {
  ItemRig rig(32);
  CharaView chest;
  chest.reference = 77, chest.item_code = code(2, 5), chest.second_code = 0;
  rig.input.subject = chest;
  rig.value = 12345;
  ASSERT_GE(finish(rig), 0);
  EXPECT_EQ(rig.slot(0, 0), (InventoryEntry{5, 2, 1}));
  // An unchanged generator value shows that no random number was used for a chest that names its
  // item.
  EXPECT_EQ(rig.value, 12345u);
  EXPECT_EQ(rig.save().u16_at(kChestCounter), 1);
  EXPECT_EQ(got(rig), std::vector<events::GotItem>{got_item(2, 5, events::ItemSource::Chest)});
  std::vector<std::uint64_t> kinds;
  // Other kinds are left out, so the check below is on the relative order of these five and allows
  // other events between them.
  for (const FieldUiEvent& e : rig.all)
    if (e.kind == 5 || e.kind == 6 || e.kind == 21 || e.kind == 23 || e.kind == 55) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<std::uint64_t>{21, 5, 23, 55, 6}));
}

TEST(GetItemFlow, AChestsSecondCodeChoosesTheDangerTable) {
  // The console generator gives 0 from state 0 (its lowest bits clear) and 1481765933
  // from state 1.
  struct Case {
    // A second code of 0 takes the danger table whatever the seed, while -1 leaves the choice to
    // the generator. The kind of the item tells which table was read: 3 for the danger table, 2
    // for the ordinary one.
    std::int32_t second;
    std::uint64_t seed;
    std::uint8_t kind;
  } kCases[] = {{0, 7, 3}, {-1, 0, 3}, {-1, 1, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.second);
    ItemRig rig(32);
    CharaView chest;
    chest.item_code = -1, chest.second_code = c.second;
    rig.input.subject = chest;
    // With first level 0 this makes the base level 0, so the draw reads position 1 of its entry.
    rig.input.second_level = 15;
    rig.value = c.seed;
    ASSERT_GE(finish(rig), 0);
    EXPECT_EQ(rig.slot(0, 0).kind, c.kind);
  }
}

TEST(GetItemFlow, TheRoomCheckGivesRefusesOrAsks) {
  struct Case {
    const char* name;
    std::int32_t item;
    std::uint8_t held;  // of the same item in slot 0 (0: none), or key items held
    std::uint8_t after;
    const char* refusal;  // the last line shown, or "" when given
  } kCases[] = {
      {"98 take one more", code(2, 5), 98, 99, ""},
      {"99 refuse", code(2, 5), 99, 99, "L4 #Gc2i5#W."},
      {"a new item", code(2, 5), 0, 1, ""},
      {"key item at 98", code(15, 7), 98, 99, ""},
      {"key item at 99", code(15, 7), 99, 99, "L4 #Gc15i7#W."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    GetItem rig(c.item);
    const bool key = (c.item >> 16) == 15;
    // Key items are counted in one byte per id from save offset 3324, so id 7 is at 3331. They
    // take no bag slot, which is why the two kinds are set up and read back differently.
    if (key)
      rig.save().set_u8(3324 + 7, c.held);
    else if (c.held)
      rig.set_slot(0, 0, 5, 2, c.held);
    std::string last;
    for (int i = 0; i < 900 && rig.state->ctrl.requested != kNoMenu; ++i) {
      rig.run(i % 2 ? rig.confirm() : 0);
      // The box empties as the menus close, so the last line that had text is kept; on a refusal
      // that is the message to compare.
      if (!rig.box_line().empty()) last = rig.box_line();
    }
    EXPECT_EQ(key ? rig.save().u8_at(3324 + 7) : rig.slot(0, 0).count, c.after);
    // A refused item must not reach the journal either, or it would be recorded as received while
    // the count stayed at 99.
    EXPECT_EQ(got(rig).size(), *c.refusal ? 0u : 1u);
    if (*c.refusal) {
      EXPECT_EQ(last, c.refusal);
    }
  }
}

// A bag of 40 stacks of category 10 (ids 0 to 39).
void fill_bag(ItemRig& rig) {
  // The ids all differ and the category is none of the gifts' own, so a gift finds neither a free
  // slot nor a stack to join.
  for (std::size_t j = 0; j < kInventorySlots; ++j) rig.set_slot(0, j, std::int16_t(j), 10, 1);
}

TEST(GetItemFlow, AFullBagsSecondAnswerGivesTheItemUpWithoutWriting) {
  GetItem rig(code(2, 5));
  fill_bag(rig);
  const auto before = image(rig);
  // The step is tested before each frame, so the loop stops with the question open and no confirm
  // has answered it yet.
  for (int i = 0; i < 200 && rig.state->ctrl.step != 21; ++i) rig.run(i % 2 ? rig.confirm() : 0);
  ASSERT_EQ(rig.state->ctrl.step, 21);
  EXPECT_EQ(rig.box_line(0), "L2 ");
  EXPECT_EQ(rig.box_line(1), "L3 ");
  EXPECT_EQ(rig.list(29).display, 11);
  // Moves from the first answer to the second; confirming without this would lead to the discard
  // menu instead.
  rig.run(0, kDown);
  rig.run(rig.confirm());
  EXPECT_EQ(rig.state->ctrl.step, 22);
  ASSERT_GE(finish(rig), 0);
  EXPECT_EQ(image(rig), before);
  EXPECT_TRUE(got(rig).empty());
}

TEST(GetItemFlow, AFullBagThrowsAStackAwayForTheNewItem) {
  GetItem rig(code(2, 5));
  fill_bag(rig);
  for (int i = 0; i < 400 && rig.state->ctrl.current != 30; ++i) rig.run(i % 2 ? rig.confirm() : 0);
  ASSERT_EQ(rig.state->ctrl.current, 30);
  // The bag was filled in id order, so row 3 is the stack with id 3. The confirms in finish() then
  // throw it away.
  rig.list(30).cursor_row = 3;
  ASSERT_GE(finish(rig), 0);
  // The stack under the cursor went; the new item took the bag's place by category.
  for (std::size_t j = 0; j < kInventorySlots; ++j) EXPECT_NE(rig.slot(0, j), (InventoryEntry{3, 10, 1}));
  EXPECT_EQ(got(rig), std::vector<events::GotItem>{got_item(2, 5, events::ItemSource::Chest)});
}

TEST(DiscardMenu, ConfirmOnAnEmptyRowDescribesAndCancelAsksToGiveUp) {
  ItemRig rig(30);
  // Menu 30 takes the item still waiting for room from second_code, and its question names it:
  // code(2, 5) shows as c2i5.
  rig.state->ctrl.item_words.second_code = code(2, 5);
  rig.list(29).parent = 32;
  rig.list(30).cursor_column = 1;  // the equipment page: empty
  rig.run();
  rig.run(rig.confirm());
  EXPECT_EQ(rig.state->ctrl.step, 1);
  EXPECT_EQ(rig.box_line(), "");
  rig.list(30).cursor_row = 0;
  rig.run(rig.cancel());
  EXPECT_EQ(rig.sounds(), std::vector<std::int32_t>{19});
  EXPECT_EQ(rig.state->ctrl.step, 10);
  for (int i = 0; i < 60 && rig.state->ctrl.step == 10; ++i) rig.run();
  ASSERT_EQ(rig.state->ctrl.step, 11);
  EXPECT_EQ(rig.box_line(), "L10 #Gc2i5#W?");
  // The second answer declines to give up, so the menu passes through step 100 back to its list at
  // step 1, with the cursor row kept.
  rig.run(0, kDown);
  rig.run(rig.confirm());
  EXPECT_EQ(rig.state->ctrl.step, 100);
  for (int i = 0; i < 60 && rig.state->ctrl.step != 1; ++i) rig.run();
  EXPECT_EQ(rig.state->ctrl.step, 1);
  EXPECT_EQ(rig.list(30).display, 4);
  EXPECT_EQ(rig.list(30).cursor_row, 0);
}

TEST(GetItemRewards, AnIdolsThreeGiftsGoOutLastFirstAsTheIdols) {
  ItemRig rig(38);
  CharaView idol;
  idol.item_code = -1;
  rig.input.subject = idol;
  rig.input.second_level = 15;
  rig.value = 0;
  ASSERT_GE(finish(rig), 0);
  const std::vector<events::GotItem> g = got(rig);
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0].item.category, 6);  // the idol's own table
  EXPECT_EQ(g[1].item.category, 7);
  EXPECT_EQ(g[2].item.category, 7);
  for (const events::GotItem& e : g) EXPECT_EQ(e.from, events::ItemSource::Idol);
  // The counter goes up once for the visit, not once for each of the three gifts.
  EXPECT_EQ(rig.save().u16_at(kIdolCounter), 1);
}

TEST(GetItemRewards, AQueueFromAnotherMenuIsTheDrains) {
  ItemRig rig(67);
  rig.list(67).parent = 66;
  // The queue is emptied from its end: rewards[1] is given before rewards[0]. reward_count has to
  // match the entries filled in. The source comes from the parent, so 66 here makes both gifts the
  // drain's.
  rig.state->ctrl.item_words.rewards[0] = code(2, 1);
  rig.state->ctrl.item_words.rewards[1] = code(12, 2);
  rig.state->ctrl.item_words.reward_count = 2;
  ASSERT_GE(finish(rig), 0);
  EXPECT_EQ(got(rig), (std::vector<events::GotItem>{got_item(12, 2, events::ItemSource::Drain),
                                                     got_item(2, 1, events::ItemSource::Drain)}));
}

TEST(GetItemRewards, ASwappedRewardStaysTheIdols) {
  ItemRig rig(38);
  fill_bag(rig);
  CharaView idol;
  idol.item_code = code(12, 1);
  rig.input.subject = idol;
  rig.input.second_level = 15;
  // The first gift has no room and must go through the question and menu 30, so the session needs
  // more frames than the default limit. The source has to survive that detour, or the gift would
  // be journaled as a chest's.
  ASSERT_GE(finish(rig, 3000), 0);
  const std::vector<events::GotItem> g = got(rig);
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0], got_item(12, 1, events::ItemSource::Idol));
  for (const events::GotItem& e : g) EXPECT_EQ(e.from, events::ItemSource::Idol);
}

// Each help chest opens its own lesson of text set 4 before it gives its item.
TEST(GetItemHelpChests, EachOpensItsLessonOfTheFourthSet) {
  struct Case {
    MenuId id;
    std::int32_t entry;
  } kCases[] = {{84, 16}, {85, 20}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.id);
    ItemRig rig(k.id);
    std::vector<event::ScriptMessage> lessons;
    // Entry 20 is the highest one asked for, so 21 messages are needed. Each text carries its own
    // number, which makes a wrong entry show up in the box line.
    for (std::uint32_t n = 0; n < 21; ++n)
      lessons.push_back(event::make_message(n, std::nullopt, std::vector<std::string>{"lesson " + std::to_string(n)}));
    rig.state->personal.help_1[4] = lessons;
    rig.run();
    // Line 0 is the speaker's name, which the lessons leave out.
    EXPECT_EQ(rig.box_line(1), "lesson " + std::to_string(k.entry));
    const auto told = std::ranges::find_if(rig.state->events, [](const FieldUiEvent& e) {
      return e.kind == event_kind::kVoice;
    });
    // Stops here if no voice event was sent, since told is dereferenced below.
    ASSERT_NE(told, rig.state->events.end());
    EXPECT_EQ(told->a, 4);
    EXPECT_EQ(told->b, k.entry);
  }
}

TEST(GetItemHelpChests, Menu84WaitsHalfAsLongAsMenu85) {
  int frames[2] = {};
  for (int k = 0; k < 2; ++k) {
    ItemRig rig(MenuId(84 + k));
    rig.save().set_u16(33796, 0x40);
    // The limit also catches a menu that never moves on: if both ran out, 200 against 200 would
    // fail the halving check.
    while (rig.state->ctrl.requested != 29 && frames[k] < 200) {
      rig.run(0x40);
      ++frames[k];
    }
  }
  // The half is rounded up, so 61 frames for menu 85 would need 31 for menu 84. The lower bound
  // that follows keeps counts such as 0 and 0 or 1 and 1, which also satisfy this, from passing.
  EXPECT_EQ(frames[0], (frames[1] + 1) / 2);
  EXPECT_GT(frames[1], 30);
}

TEST(GetItemCounters, ACounterStopsAtTenThousand) {
  struct Case {
    // The stored value is read as signed: 0xFFFF is -1 and rises to 0. For 32767 the sum 32768
    // must be compared with the cap before it is cut to 16 bits, or it would turn negative and
    // escape the cap.
    std::uint16_t old, now;
  } kCases[] = {{0, 1}, {9998, 9999}, {9999, 10000}, {10000, 10000}, {32767, 10000}, {0xFFFF, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.old);
    SaveData save = SaveData::zeroed();
    save.set_u16(kChestCounter, c.old);
    raise_counter(save, kChestCounter);
    EXPECT_EQ(save.u16_at(kChestCounter), c.now);
  }
}

TEST(GetItemFlow, ACodeOfMinusOneGivesNothing) {
  GetItem rig(-1);
  rig.set_slot(0, 0, 5, 2, 3);
  const auto before = image(rig);
  std::string first;
  for (int i = 0; i < 900 && rig.state->ctrl.requested != kNoMenu; ++i) {
    rig.run(i % 2 ? rig.confirm() : 0);
    if (first.empty()) first = rig.box_line();
  }
  EXPECT_EQ(first, "L0 #G#W!");  // the message runs without a name
  EXPECT_EQ(image(rig), before);
  EXPECT_TRUE(got(rig).empty());
  // A full bag is not asked to make room for it: no stack is thrown away.
  GetItem full(-1);
  fill_bag(full);
  const auto full_before = image(full);
  // If the room question did come up, these confirms would take its first answer and discard a
  // stack, which the comparison of the images would show.
  ASSERT_GE(finish(full), 0);
  EXPECT_EQ(image(full), full_before);
}

TEST(GetItemFlow, AScriptedIdolSessionRunsTheSameTwice) {
  struct Run {
    std::vector<std::uint64_t> hashes;
    std::vector<FieldUiEvent> events;
    std::vector<std::uint8_t> save;
  };
  // Builds a new rig per call, so the second run starts from the same state as the first. The loop
  // repeats the end test of finish() because it also has to take a hash after each frame.
  auto session = [] {
    ItemRig rig(38);
    fill_bag(rig);
    rig.set_slot(0, 39, -1, 0xFF, 0);  // one free entry: the first gift fits, the others ask
    CharaView idol;
    idol.item_code = -1;
    rig.input.subject = idol;
    rig.input.second_level = 30;
    rig.value = 99;
    Run out;
    for (int i = 0; i < 3000; ++i) {
      const MenuController& c = rig.state->ctrl;
      if (c.current == kNoMenu && c.requested == kNoMenu && !c.pending) break;
      rig.run(i % 2 ? rig.confirm() : 0);
      out.hashes.push_back(testing::controller_hash(*rig.state));
    }
    out.events = rig.all;
    out.save = image(rig);
    return out;
  };
  const Run a = session(), b = session();
  EXPECT_EQ(a.hashes, b.hashes);
  EXPECT_EQ(a.events, b.events);
  EXPECT_EQ(a.save, b.save);
  // Fewer hashes than the limit means the menus closed by themselves; two sessions stuck in the
  // same place would otherwise compare equal.
  EXPECT_LT(a.hashes.size(), 3000u);
}

}  // namespace getitem_test
}  // namespace tovel::fieldui
