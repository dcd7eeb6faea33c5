// The feeding screen: leaving without food, the count window's edges, the question's
// two answers, the stat preview's sign and colours, and a scripted visit over a town that
// runs the breeder, the feed, the Moggle's line, the gift, the fade and the leave.
#include <gtest/gtest.h>

#include "menu_rig.h"
#include "tovel/data/savedata.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/breeder.h"

namespace tovel::fieldui {
namespace feeding_test {

using testing::MenuRig;
using testing::text_bytes;

// The tests match events against these references. kMoggle is both the previous subject's and the
// creature's, so it is what the partner event, the feed record and the turn events are expected to
// carry.
constexpr std::int32_t kBreeder = 0x01000020, kMoggle = 0x05000003;
// One id serves three ways: as the offset of the count byte in the save, as the low half of the
// chosen word and, less kFirstFood, as the row in the table of stat changes.
constexpr std::int32_t kFood = 30;

// Writes the count byte outright, so a second call for an id replaces the count. The id is not
// checked to be a food, which lets the tests hold other key items too.
void hold_food(SaveData& save, std::int32_t id, std::uint8_t count) { save.set_u8(kKeyItemCounts + id, count); }

// Begins on menu 56 with list 27 as its parent, the menu the screen asks for when there is nothing
// to feed. Town index 2 also decides which stats in the save the preview reads.
struct FeedingRig : MenuRig {
  FeedingRig() : MenuRig(56) {
    ctrl().lists[56].parent = 27;
    input.subject = CharaView{.name = text_bytes("Breeder"), .reference = kBreeder, .shown = 1};
    input.previous_subject = CharaView{.name = text_bytes("Moggle"), .reference = kMoggle, .shown = 1};
    input.town_index = 2;
    input.creature = CreatureRecord{.reference = kMoggle, .character = 150};
    auto& food = state->personal.menu_texts.breeder.food;
    food.assign(16, {});
    // One unit of this food takes 3 from stat 0 and adds 2 to stat 1, leaving the other four
    // alone, so a single food covers a loss, a gain and no change.
    food[kFood - kFirstFood] = {-3, 2, 0, 0, 0, 0};
  }
  // The two pad words stay apart because the screen reads them differently: confirm arrives in
  // pressed, while the arrows of the count window arrive in repeat.
  std::optional<MenuStep> step(std::uint32_t pressed = 0, std::uint32_t repeat = 0) {
    return MenuRig::step(&breeding_update, pressed, repeat);
  }
};

TEST(Feeding, WithoutFoodItReturnsToTheBreederAtOnce) {
  FeedingRig r;
  hold_food(r.save(), kMoggleGift, 3);  // not a food
  EXPECT_FALSE(r.step().has_value());
  EXPECT_EQ(r.ctrl().requested, 27);
  EXPECT_EQ(r.ctrl().window_state, 3);
  const FieldUiEvent* partner = r.first_of(event_kind::kPartner);
  ASSERT_NE(partner, nullptr);
  EXPECT_EQ(partner->a, kMoggle);
}

TEST(Feeding, TheFoodListHoldsTheFoodsInKeyItemOrder) {
  FeedingRig r;
  // The foods are given out of order, so the list has to sort them by id: 26, 33, 41. Row 1 is
  // therefore 33, the id expected in the chosen word below.
  for (const std::int32_t id : {41, 26, 33}) hold_food(r.save(), id, 2);
  hold_food(r.save(), 25, 4);  // below the foods
  r.step();
  EXPECT_EQ(r.ctrl().step, 1);
  EXPECT_EQ(r.list().item_count, 3);
  EXPECT_EQ(r.list().rows_shown, 3);
  r.list().cursor_row = 1;
  r.step(r.confirm());
  r.step();
  // The high half holds 15 and the low half the key item's id.
  EXPECT_EQ(r.ctrl().menu_words.chosen, 15u << 16 | 33u);
  EXPECT_EQ(r.ctrl().sub_counter, 1);
}

// The seven units held are the upper bound and 1 is the lower one. The sound is expected just
// where the count changes, so a press against an edge stays silent.
TEST(Feeding, TheCountWindowStopsAtItsEdges) {
  constexpr std::uint32_t kUp = 0x1000, kDown = 0x4000, kLeft = 0x8000, kRight = 0x2000;
  struct Case {
    const char* name;
    std::int16_t from;
    std::uint32_t repeat;
    std::int16_t to;
    bool sound;
  } kCases[] = {
      {"up at the bound", 7, kUp, 7, false},  {"up", 5, kUp, 6, true},
      {"down at 1", 1, kDown, 1, false},      {"down", 4, kDown, 3, true},
      {"left from 3", 3, kLeft, 7, true},     {"left at the bound", 7, kLeft, 7, false},
      {"right from 7", 7, kRight, 1, true},   {"right at 1", 1, kRight, 1, false},
      {"up wins over down", 3, kUp | kDown, 4, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FeedingRig r;
    hold_food(r.save(), kFood, 7);
    // Starts in the count window directly, where sub_counter is the count being chosen.
    r.ctrl().step = 2;
    r.ctrl().sub_counter = c.from;
    r.step(0, c.repeat);
    EXPECT_EQ(r.ctrl().sub_counter, c.to);
    EXPECT_EQ(r.sounds(), c.sound ? std::vector<std::int32_t>{17} : std::vector<std::int32_t>{});
    EXPECT_EQ(r.ctrl().step, 2);
  }
}

// Both answers give the same sound and go on to step 5. What tells them apart is the record event
// and the save, so both are checked for each row.
TEST(Feeding, OnlyTheFirstAnswerFeedsAndTakesTheFood) {
  for (const std::int16_t row : {std::int16_t{0}, std::int16_t{1}}) {
    SCOPED_TRACE(row);
    FeedingRig r;
    hold_food(r.save(), kFood, 7);
    r.ctrl().step = 4;
    // Three of the seven units are on offer, so yes must leave 7 - 3 = 4 and no must leave 7.
    r.ctrl().sub_counter = 3;
    r.ctrl().menu_words.chosen = 15u << 16 | kFood;
    r.list().rows_shown = 2;
    r.list().cursor_row = row;
    r.step(r.confirm());
    EXPECT_EQ(r.ctrl().step, 5);
    EXPECT_EQ(r.sounds(), std::vector<std::int32_t>{18});
    const FieldUiEvent* feed = r.first_of(event_kind::kRecord);
    if (row == 0) {
      ASSERT_NE(feed, nullptr);
      // The feed record carries the command 4 in a, the creature in b, the food's index counted
      // from kFirstFood in c and the number of units in d.
      EXPECT_EQ(feed->a, 4);
      EXPECT_EQ(feed->b, kMoggle);
      EXPECT_EQ(feed->c, kFood - kFirstFood);
      EXPECT_EQ(feed->d, 3);
      EXPECT_EQ(r.save().u8_at(kKeyItemCounts + kFood), 4);
    } else {
      EXPECT_EQ(feed, nullptr);
      EXPECT_EQ(r.save().u8_at(kKeyItemCounts + kFood), 7);
    }
  }
}

// With five units, stat 0 shows 10 + 5 * -3 = -5. The colour follows the direction of the change:
// font entry 23 for a loss, 20 for a gain and 7 for none.
TEST(Feeding, TheStatPreviewSignsTheSumAndColoursTheChange) {
  FeedingRig r;
  hold_food(r.save(), kFood, 7);
  r.save().set_u16(kMoggleStats + 24 * 2, 10);                         // stat 0 of town 2
  // 32767 + 5 * 2 = 32777, whose last digits are the 777 expected below. A sum wrapped to 16
  // signed bits would be -32759 and end in 759.
  r.save().set_u16(kMoggleStats + 24 * 2 + 2, std::uint16_t(32767));  // stat 1 near the top
  // No update runs in this test, so the mode, the chosen food and the count that the draw reads
  // are set by hand.
  r.ctrl().menu_words.sub_mode = 2;
  r.ctrl().menu_words.chosen = 15u << 16 | kFood;
  r.ctrl().sub_counter = 5;
  r.list().item_count = 1;
  r.next();
  breeding_draw(*r.state, r.frame);
  struct Want {
    float y;
    const char* text;
    std::uint8_t colour;  // the test font's entry i is (i, 2i, 3i)
  } kWant[] = {{52, " -5", 23}, {72, "777", 20}, {92, "  0", 7}};
  for (const Want& w : kWant) {
    SCOPED_TRACE(w.y);
    const SprRecord* found = nullptr;
    for (const SprRecord& rec : r.ctrl().layers.plain[1].records)
      if (rec.text && rec.x == 434 && rec.y == w.y) found = &rec;
    ASSERT_NE(found, nullptr);
    const Bytes want = text_bytes(w.text);
    // Compares just the last three bytes, which covers the padding of short numbers and lets 32777
    // be longer than the expected text.
    EXPECT_EQ(Bytes(found->text->end() - 3, found->text->end()), want);
    EXPECT_EQ(found->colour[0], w.colour);
  }
}

// The host's side of a visit: the world takes the feed command and answers the Moggle's
// line, and the events of every frame are kept in order.
struct Visit {
  // Runs the whole driver rather than breeding_update alone, so opening, closing and changing
  // menus go through their real path.
  testing::UiRunner run;
  std::vector<FieldUiEvent> events;
  Visit() {
    MenuController& c = run.ui->ctrl;
    if (c.lists.size() < 92) c.lists.resize(92);
    // Row 0 of the breeder's list holds 56, which is why a confirm without moving the cursor opens
    // the feeding screen.
    c.lists[27].items = {56, 3, 4, 5};
    c.lists[27].rows_shown = 4;
    run.input.subject = CharaView{.name = text_bytes("Breeder"), .reference = kBreeder, .shown = 1};
    run.input.previous_subject = CharaView{.name = text_bytes("Moggle"), .reference = kMoggle, .shown = 1};
    run.input.creature = CreatureRecord{.reference = kMoggle, .character = 150};
    run.input.town_index = 2;
    // Each food would raise all six stats, yet the save comparison in the first visit expects no
    // stat byte to move: the feed leaves as a command for the host to carry out.
    run.ui->personal.menu_texts.breeder.food.assign(16, {1, 1, 1, 1, 1, 1});
  }
  void frame(std::uint32_t pressed = 0, std::uint32_t repeat = 0) {
    run.pad.pressed = pressed, run.pad.repeat = repeat;
    run.ui->run(run.pad, run.input, run.context, run.value, run.counter++);
    for (const FieldUiEvent& e : run.ui->events) {
      // The command sits in the low byte of a. The reaction is written after the frame has run, so
      // the menus first see it on the next one.
      if (e.kind == event_kind::kRecord && (e.a & 0xFF) == 4) run.input.creature->reaction = 3;
      if (e.kind != event_kind::kDim) events.push_back(e);
    }
    run.ui->events.clear();
  }
  // Frames until the predicate holds, pressing `pressed` on every other frame.
  bool until(auto done, std::uint32_t pressed = 0, int limit = 200) {
    // The predicate is tested before each frame, so a condition that already holds costs no frame.
    // The first frame goes without the press, which keeps it apart from a press made just before
    // the call.
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      frame(i % 2 ? pressed : 0);
    }
    return done();
  }
  const MenuController& ctrl() const { return run.ui->ctrl; }
};

TEST(FeedingVisit, AFeedTheMoggleLineTheGiftAndTheFadeLeaveTheMenus) {
  Visit v;
  SaveData& save = *v.run.context.save;
  hold_food(save, kFood, 5);
  const std::uint32_t confirm = desktop::confirm_mask(v.run.context);
  // Copied after the food is put in and before any frame, so the later comparison shows just what
  // the visit wrote.
  const Bytes before(save.bytes().begin(), save.bytes().end());
  v.frame();  // the driver sees the party
  v.run.ui->open_menu(27);
  ASSERT_TRUE(v.until([&] { return v.ctrl().current == 27 && v.ctrl().step == 1; }));
  v.frame(confirm);  // row 0: the feeding screen
  ASSERT_TRUE(v.until([&] { return v.ctrl().current == 56 && v.ctrl().step == 1; }));
  v.frame(confirm);
  ASSERT_EQ(v.ctrl().step, 2);
  // Two ups raise the count from 1 to 3, so the food must end at 5 - 3 = 2.
  v.frame(0, 0x1000);
  v.frame(0, 0x1000);
  ASSERT_EQ(v.ctrl().sub_counter, 3);
  v.frame(confirm);
  ASSERT_TRUE(v.until([&] { return v.ctrl().step == 4; }));
  v.frame(confirm);  // yes
  ASSERT_TRUE(v.until([&] { return v.ctrl().step == 12; }));
  ASSERT_TRUE(v.until([&] { return v.ctrl().step == 15; }, confirm));
  ASSERT_TRUE(v.until([&] { return v.ctrl().step == 20; }, confirm));
  // No pad is pressed here: the fade has to end and close the menus by itself within 120 frames.
  ASSERT_TRUE(v.until([&] { return v.ctrl().current == kNoMenu; }, 0, 120));

  // The save: the food lowered by the count and the gift added once.
  const ByteView after = save.bytes();
  // Walks the whole save, so a stray write anywhere fails the test, not just a wrong food or gift
  // count.
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (i == kKeyItemCounts + kFood) {
      EXPECT_EQ(after[i], 2);
    } else if (i == kKeyItemCounts + kMoggleGift) {
      EXPECT_EQ(after[i], 1);
    } else if (after[i] != before[i]) {
      ADD_FAILURE() << "byte " << i << " changed";
    }
  }
  // The feed command, the Moggle turned away, the sounds, in that order.
  std::vector<std::uint64_t> order;
  std::vector<std::int32_t> turns;
  for (const FieldUiEvent& e : v.events) {
    if (e.kind == event_kind::kRecord && (e.a & 0xFF) == 4) order.push_back(58);
    if (e.kind == event_kind::kTurn && e.a == kMoggle) order.push_back(21), turns.push_back(e.b);
  }
  // The feed command has to come before both turns; the values 11 and then 0 are what the two
  // turns carry.
  EXPECT_EQ(order, (std::vector<std::uint64_t>{58, 21, 21}));
  EXPECT_EQ(turns, (std::vector<std::int32_t>{11, 0}));
  const std::vector<std::int32_t> sounds = testing::sounds_of(v.events);
  // Sound 74 goes with receiving the gift, so it is heard once here and not at all when the gift
  // is already held.
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 74), 1);
}

TEST(FeedingVisit, WithTheGiftHeldTheTalkEndGoesStraightToTheFade) {
  Visit v;
  SaveData& save = *v.run.context.save;
  hold_food(save, kFood, 5);
  hold_food(save, kMoggleGift, 1);
  const std::uint32_t confirm = desktop::confirm_mask(v.run.context);
  v.frame();
  v.run.ui->open_menu(27);
  ASSERT_TRUE(v.until([&] { return v.ctrl().current == 27 && v.ctrl().step == 1; }));
  v.frame(confirm);
  ASSERT_TRUE(v.until([&] { return v.ctrl().current == 56 && v.ctrl().step == 1; }));
  v.frame(confirm);
  v.frame(confirm);
  ASSERT_TRUE(v.until([&] { return v.ctrl().step == 4; }));
  v.frame(confirm);
  ASSERT_TRUE(v.until([&] { return v.ctrl().step == 12; }));
  // Stops at the first step after 12, so the check that follows proves step 15 was not passed
  // through on the way to 20.
  ASSERT_TRUE(v.until([&] { return v.ctrl().step != 12; }, confirm));
  EXPECT_EQ(v.ctrl().step, 20);
  ASSERT_TRUE(v.until([&] { return v.ctrl().current == kNoMenu; }, 0, 120));
  EXPECT_EQ(save.u8_at(kKeyItemCounts + kMoggleGift), 1);
  const std::vector<std::int32_t> sounds = testing::sounds_of(v.events);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 74), 0);
}

}  // namespace feeding_test
}  // namespace tovel::fieldui
