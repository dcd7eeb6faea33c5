// The Moggle's menus a step at a time: a subject that goes away, the food check with its
// message and the reopening, the random map of id 44, the mirrored moods and the stat
// slot a town number reads.
#include <gtest/gtest.h>

#include "menu_rig.h"
#include "tovel/data/savedata.h"
#include "tovel/fieldui/menus/breeder.h"
#include "tovel/fieldui/menus/inu.h"

namespace tovel::fieldui {
namespace creature_menu_test {

using testing::MenuRig;
using testing::text_bytes;

// Runs the creature menus' update, draw, action and answer functions one call at a time and checks
// what each leaves in the controller, the creature record, the event list and the returned step. A
// test first sets the input, save bytes or controller fields it needs, then calls step() or
// next(), and only then looks at the results. kMoggle ties the parts together: the subject and the
// creature record both carry it, and actions and posted events are matched against it.
constexpr std::int32_t kMoggle = 0x05000003;

// The order of the items matters: a test that puts cursor_row at 1 picks items[1], which is 56,
// the child menu that feeding requests. The starting mood of 4 is also relied on, as the value
// left where nothing writes the record.
struct CreatureRig : MenuRig {
  explicit CreatureRig(MenuId id) : MenuRig(id) {
    list().items = {47, 56};
    list().rows_shown = 2;
    input.subject = CharaView{.name = text_bytes("Moggle"), .reference = kMoggle, .shown = 1};
    input.creature = CreatureRecord{.reference = kMoggle, .character = 150, .mood = 4};
    state->personal.menu_texts.breeder.no_food = text_bytes("no food");
  }
};

TEST(CreatureMenus, ASubjectThatGoesAwayClosesTheMenu) {
  // The two menus close differently: 44 answers with argument 0 and posts no confirm, while 45
  // answers with 2 and posts one.
  struct Case {
    MenuId id;
    std::uint8_t action, argument;
    std::size_t confirms;
  } kCases[] = {{44, 8, 0, 0}, {45, 8, 2, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    CreatureRig r(c.id);
    r.step(&creature_menu_update);
    // The subject has to vanish from a menu that is already running at step 1, so the test stops
    // here if the first update did not get that far.
    ASSERT_EQ(r.ctrl().step, 1);
    r.input.subject.reset();
    const std::optional<MenuStep> s = r.step(&creature_menu_update);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->payload[8], c.action);
    EXPECT_EQ(s->payload[9], c.argument);
    EXPECT_EQ(r.count_kind(event_kind::kConfirm), c.confirms);
    EXPECT_EQ(r.ctrl().requested, kNoMenu);
  }
}

TEST(CreatureMenus, TheTalkMenusSelectionWordMapsTheLowBits) {
  // Indexed by the low two bits of the draw. Values 0 and 3 both give 1, so 3 and 5 each come up
  // for one value of the four.
  static constexpr std::int32_t kMap[] = {1, 3, 5, 1};
  std::array<bool, 4> seen{};
  for (std::uint64_t seed = 1; seed <= 64; ++seed) {
    CreatureRig r(44);
    r.ctrl().random = seed;
    // The expected draw is made on a copy, so the controller's own source is still at the seed
    // when the menu draws from it.
    RandomSource copy = seed;
    const std::uint32_t low = field_rand(copy) & 3;
    seen[low] = true;
    r.step(&creature_menu_update);
    EXPECT_EQ(r.ctrl().selection, kMap[low]) << seed;
  }
  // Proves that the 64 seeds reached all four low values, so no entry of kMap goes unchecked.
  EXPECT_EQ(seen, (std::array<bool, 4>{true, true, true, true}));
  // Id 45 takes the creature's mood.
  CreatureRig r(45);
  r.step(&creature_menu_update);
  EXPECT_EQ(r.ctrl().selection, 4);
}

TEST(CreatureMenus, ActionsAreMirroredIntoTheCreatureRecord) {
  // 153 is on the young side and 154 on the grown side. For a grown creature, call (15) gives 7 in
  // state 4, the alternative mood with the flag set, and 2 with neither. The young call row sets
  // both state 4 and the flag and still expects 4, so neither counts there.
  struct Case {
    const char* name;
    std::int16_t action;
    std::int32_t character;
    std::int16_t state, alt_flag;
    std::int8_t mood;
  } kCases[] = {
      {"call, grown, special state", 15, 154, 4, 0, 7}, {"call, grown, alternative", 15, 160, 0, 1, 9},
      {"call, grown", 15, 160, 0, 0, 2},                {"call, young", 15, 153, 4, 1, 4},
      {"other, young", 14, 153, 0, 0, 7},               {"other, grown, special", 11, 154, 4, 0, 0},
      {"other, grown", 0, 154, 0, 1, 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CreatureRig r(45);
    r.input.creature->character = c.character;
    r.input.creature->state = c.state;
    r.input.creature->alternative_flag = c.alt_flag;
    // Set in every row, and 9 is a mood no other path here yields, so a 9 can only have come from
    // this field.
    r.input.creature->alternative_mood = 9;
    r.next();
    creature_action(r.frame, kMoggle, c.action);
    EXPECT_EQ(r.frame.world.creature->mood, c.mood);
    const FieldUiEvent* turn = r.first_of(event_kind::kTurn);
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(turn->b, c.action);
  }
  // Another creature's record is left alone.
  CreatureRig r(45);
  r.next();
  // The reference is one off, so the record must not match. Action 14 writes 7 in the young row
  // above, so a mood still at 4 shows that nothing was written.
  creature_action(r.frame, kMoggle + 1, 14);
  EXPECT_EQ(r.frame.world.creature->mood, 4);
}

TEST(CreatureMenus, FeedingWithoutFoodSaysSoAndReopensTheStats) {
  CreatureRig r(46);
  // Starts straight at the step that takes the choice, with row 1 (item 56) under the cursor. The
  // save holds no food, which is the one difference from the feeding test below.
  r.ctrl().step = 5;
  r.list().cursor_row = 1;
  r.step(&creature_stats_update, r.confirm());
  EXPECT_EQ(r.ctrl().step, 10);
  EXPECT_EQ(r.ctrl().requested, 46);  // nothing opened
  EXPECT_EQ(r.ctrl().hold, 1);
  // Puts the window word at 0, where a finished close ends, without running the display passes of
  // that close. The next update then goes from step 10 to 11 and fills the box.
  r.ctrl().window_state = 0;
  r.step(&creature_stats_update);
  ASSERT_EQ(r.ctrl().step, 11);
  ASSERT_TRUE(r.ctrl().box.lines[0].has_value());
  EXPECT_EQ(*r.ctrl().box.lines[0], text_bytes("no food"));
  std::optional<MenuStep> answered;
  // Confirm is down only on odd passes, so each press is a new one after a release. The limit of
  // 120 turns a box that never answers into a failed assertion rather than an endless loop.
  for (int i = 0; i < 120 && !answered; ++i) {
    answered = r.step(&creature_stats_update, i % 2 ? r.confirm() : 0);
    if (!answered) display_pass(*r.state, r.frame);
  }
  ASSERT_TRUE(answered.has_value());
  EXPECT_EQ(answered->payload[0], 7);
  EXPECT_EQ(answered->payload[1], 3);
  r.next();
  // The 3 is the argument the box's answer carried in payload[1]. Handing it back yields no
  // further step, releases the hold and takes the same menu back to step 4.
  EXPECT_FALSE(creature_answer(*r.state, 3, r.frame).has_value());
  EXPECT_EQ(r.ctrl().hold, 0);
  EXPECT_EQ(r.ctrl().step, 4);
  EXPECT_EQ(r.ctrl().current, 46);
}

TEST(CreatureMenus, FeedingWithFoodSendsTheRequestAndOpensTheChild) {
  CreatureRig r(46);
  // One piece of key item 41 is enough for the request to go out.
  r.save().set_u8(kKeyItemCounts + 41, 1);
  r.ctrl().step = 5;
  r.list().cursor_row = 1;
  r.step(&creature_stats_update, r.confirm());
  EXPECT_EQ(r.ctrl().requested, 56);
  const FieldUiEvent* feed = r.first_of(event_kind::kRecord);
  ASSERT_NE(feed, nullptr);
  EXPECT_EQ(feed->a, 0x01010106);
  EXPECT_EQ(feed->b, kMoggle);
  EXPECT_EQ(r.frame.world.creature->feed, 1);
  EXPECT_EQ(r.frame.world.creature->call, 1);
}

TEST(CreatureMenus, TheStatsReadTheClampedTownSlot) {
  struct Case {
    std::int32_t town;
    std::size_t slot;
  } kCases[] = {{7, 4}, {4, 4}, {-3, 0}, {0, 0}, {2, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.town);
    CreatureRig r(46);
    // Gives each of the five 24-byte town slots its own number, 100 to 104, so the drawn text
    // tells which slot was read. Town 7 is clamped to slot 4 and must show 104; town -3 goes to
    // slot 0 and shows 100.
    for (std::size_t t = 0; t < 5; ++t) r.save().set_u16(kMoggleStats + 24 * t, std::uint16_t(100 + t));
    r.input.town_number = c.town;
    r.next();
    creature_stats_draw(*r.state, r.frame);
    const SprRecord* first = nullptr;
    for (const SprRecord& rec : r.ctrl().layers.plain[1].records)
      if (rec.text && rec.x == 434 && rec.y == 52) first = &rec;
    ASSERT_NE(first, nullptr);
    const std::string want = std::to_string(100 + c.slot);
    // Only the last three bytes are compared, which fits because the expected number has three
    // digits in every case; whatever precedes it in the text is not checked.
    EXPECT_EQ(Bytes(first->text->end() - 3, first->text->end()), text_bytes(want));
  }
}

}  // namespace creature_menu_test
}  // namespace tovel::fieldui
