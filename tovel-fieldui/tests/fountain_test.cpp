/*
 * Checks how a piece of equipment is exchanged at a fountain, first the plain rules and then the
 * menus built on them. fountain_listing and fountain_outcome run on a small table whose indexes
 * can be counted by hand. The menu tests go frame by frame through one rig: menu 40 asks, 41 lists
 * the bag's equipment and 42 takes the offer. An offer moves on by the pad and by the state the
 * fountain's object reports, so a test sets the object before the frames that wait for it.
 */
#include <gtest/gtest.h>

#include <string>

#include "gift_rig.h"
#include "tovel/battle/items.h"
#include "tovel/fieldui/menus/fountain.h"

namespace tovel::fieldui {
namespace fountain_test {

using testing::GiftRig;
using testing::text_bytes;

constexpr std::uint32_t kOk = 0x20, kBack = 0x40, kDown = 0x4000;
constexpr std::int32_t kObject = 0x05000009;

// Talk record n says "h<n>a", "h<n>b", "h<n>c"; category 2 lists swords 10 to 14 and
// category 7 body armour 20 to 23; every limit is 3 unless a test sets one.
FountainTexts small_fountain() {
  FountainTexts t;
  for (int n = 0; n < 29; ++n) {
    const std::string s = "h" + std::to_string(n);
    t.help.push_back({text_bytes(s + "a"), text_bytes(s + "b"), text_bytes(s + "c")});
  }
  t.answers = text_bytes("answers");
  for (int n = 0; n < 10; ++n) t.names.push_back(text_bytes("well" + std::to_string(n)));
  t.green = text_bytes("#G"), t.question_end = text_bytes("#W?");
  t.elements.assign(10, {});
  t.elements[2] = {10, 11, 12, 13, 14};
  t.elements[7] = {20, 21, 22, 23};
  // With three counted entries, swords 13 and 14 (positions 3 and 4) are unlisted as offers, yet
  // 13 can still be given as an outcome.
  t.limits.fill(3);
  return t;
}

// code(2, 11) is 0x0002000B. The index must fit in 16 bits, or it would change the category.
constexpr std::int32_t code(std::int32_t category, std::int32_t index) { return category << 16 | index; }

struct FountainRig : GiftRig {
  explicit FountainRig(MenuId id = 42) : GiftRig(id) {
    rig.state->personal.fountain = small_fountain();
    // Level 1 is below 4, so an offer counts in the save word at 29808; a test that sets level 4
    // moves the count to 29810.
    rig.input.server = 1, rig.input.first_level = 1;
    rig.list().parent = 41;
    for (std::int32_t i = 0; i < 30; ++i) price(2, i, 10), price(3, i + 50, 10), price(7, i, 10);
  }
  MenuController& c() { return rig.ctrl(); }
  // The fountain's object in the list window's second record, in a state.
  void object(std::optional<std::uint32_t> state) {
    // Cleared first, so nullopt leaves no subject at all, which is how a test says that the object
    // has gone.
    rig.input.previous_subject = std::nullopt;
    if (state) rig.input.previous_subject = CharaView{.condition = *state, .reference = kObject};
  }
  std::optional<MenuStep> step(std::uint32_t pressed = 0, std::uint32_t repeat = 0) {
    const MenuId id = c().current;
    return rig.step(id == 40 ? fountain_open_update : id == 41 ? fountain_list_update : fountain_offer_update, pressed,
                    repeat);
  }
  std::string box_line(std::size_t n = 0) {
    const auto& line = c().box.lines[n];
    return line ? std::string(line->begin(), line->end()) : std::string();
  }
  // Steps until the phase is `phase` (confirming each message on the way), at most n frames.
  bool run_to(std::int16_t phase, std::uint32_t pad = 0, int n = 200) {
    // The phase is tested before each frame, so one already reached runs none. The pad is down on
    // even frames only, which leaves a frame without a press between two confirms.
    for (int i = 0; i < n && c().step != phase; ++i) step(i % 2 == 0 ? pad : 0);
    return c().step == phase;
  }
  // An offer of `piece` from the bag, answered with row `answer`, the object stepping its
  // states 3, 5 and 7 and leaving, up to the reward queue.
  void offer(std::int32_t piece, std::int16_t answer) {
    bag(0, 0, std::int16_t(piece & 0xFFFF), std::uint8_t(piece >> 16), 1);
    c().item_words.item_code = piece;
    object(0);
    step();               // the question
    step(kOk);            // the first answer: offer it
    ASSERT_EQ(c().step, 2);
    step();               // the follow-up
    object(3);
    ASSERT_TRUE(run_to(4));
    for (std::int16_t i = 0; i < answer; ++i) step(0, kDown);
    step(kOk);
    ASSERT_EQ(c().fountain_words.answer, answer);
    object(5);
    // Answer 0 goes on through phase 6, answers 1 and 2 through phase 10; both ways meet again in
    // phase 14.
    ASSERT_TRUE(run_to(answer == 0 ? 6 : 10));
    object(7);
    ASSERT_TRUE(run_to(14, kOk));
    object(std::nullopt);
    ASSERT_TRUE(run_to(15));
  }
  std::vector<std::int32_t> rewards() const {
    const ItemMenuWords& w = rig.state->ctrl.item_words;
    return {w.rewards.begin(), w.rewards.begin() + w.reward_count};
  }
};

TEST(FountainListing, TheLimitFollowsTheServerTheLevelAndTheCategory) {
  FountainTexts t = small_fountain();
  // Entry i holds 100 + i, so a limit names the entry it came from. The cases fit the server, plus
  // 5 for category 2, plus 10 from level 4: 2 + 5 = 7 gives 107, 2 + 10 = 12 gives 112, and 5 + 10
  // + 5 = 20 gives 0.
  for (std::size_t i = 0; i < t.limits.size(); ++i) t.limits[i] = std::uint16_t(100 + i);
  struct Case {
    const char* name;
    std::int32_t server, level, category;
    std::int32_t limit;
  } kCases[] = {
      {"server 2 below level 4, category 2", 2, 3, 2, 107},
      {"server 2 from level 4, category 5", 2, 4, 5, 112},
      {"server 5 from level 4, category 2: past the table", 5, 4, 2, 0},
      {"server 0 below level 4, armour", 0, 0, 7, 100},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Index 99 is in no list: the limit is reported for an unlisted piece too.
    EXPECT_EQ(fountain_listing(t, c.server, c.level, code(c.category, 99)).limit, c.limit);
  }
  // Server 5 from level 4 lists nothing, even a piece at the head of its list.
  EXPECT_FALSE(fountain_listing(t, 5, 4, code(2, 10)).position);
}

TEST(FountainListing, APieceIsListedOnlyAmongTheFirstLimitEntriesOfItsCategory) {
  FountainTexts t = small_fountain();
  t.limits[1] = 2;
  struct Case {
    const char* name;
    std::int32_t code;
    std::optional<std::int32_t> position;
  } kCases[] = {
      {"the first entry", code(2, 10), 0},
      {"inside the limit", code(2, 11), 1},
      {"past the limit", code(2, 12), std::nullopt},
      {"a category without a list", code(12, 10), std::nullopt},
      {"a negative code", -1, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Server 1 below level 4: entry 1, or 6 for category 2; give both the limit of 2.
    t.limits[6] = 2;
    EXPECT_EQ(fountain_listing(t, 1, 0, c.code).position, c.position);
  }
  // A limit past the list's end stops at the end.
  t.limits[6] = 400;
  EXPECT_EQ(fountain_listing(t, 1, 0, code(2, 14)).position, 4);
}

// An outcome is the index given, the sound and the talk record. Sword 11 is at position 1: mode 1
// adds one and gives 12, mode 0 adds two and gives 13. For armour mode 0 goes back instead, from
// 21 to 20. The target may reach the limit but not pass it. Armour at position 3 with a limit of 4
// lands on 4, one past its four entries, and gives index 0.
TEST(FountainOutcome, WeaponsAndArmourAnswerTheAreaModeTheOtherWayRound) {
  const FountainTexts t = small_fountain();
  struct Case {
    const char* name;
    std::int32_t category, position, limit, mode;
    FountainOutcome want;
  } kCases[] = {
      {"weapon, mode 1", 2, 1, 3, 1, {12, 91, 27}},
      {"weapon, mode 2", 2, 1, 3, 2, {12, 91, 27}},
      {"weapon, mode 0 steps by two", 2, 1, 3, 0, {13, 92, 26}},
      {"weapon, mode 3 steps by two", 2, 0, 3, 3, {12, 92, 26}},
      {"weapon, mode 5 steps back", 2, 2, 3, 5, {11, 93, 28}},
      {"armour, mode 1", 7, 1, 3, 1, {22, 91, 27}},
      {"armour, mode 0 steps back", 7, 1, 3, 0, {20, 93, 28}},
      {"armour, mode 4 steps by two", 7, 0, 3, 4, {22, 92, 26}},
      {"at position 0 a step back keeps the piece", 7, 0, 3, 0, {20, 93, 28}},
      // Position 2 + 2 stops at position c = 3, the entry after the counted ones.
      {"at the last counted position two steps stop at the limit", 2, 2, 3, 0, {13, 92, 26}},
      {"a stop past the list gives index 0", 7, 3, 4, 1, {0, 91, 27}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fountain_outcome(t, c.category, c.position, c.limit, c.mode), c.want);
  }
}

TEST(FountainMenu, TheOpeningQuestionGoesToTheListOrClosesTheMenus) {
  {
    FountainRig f(40);
    f.step();
    EXPECT_EQ(f.box_line(0), "h0a");
    EXPECT_EQ(f.box_line(2), "h0c");
    const FieldUiEvent* voice = f.rig.first_of(event_kind::kVoice);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ((std::array{voice->a, voice->b}), (std::array{-20, 0}));
    f.step(kOk);
    EXPECT_EQ(f.c().requested, 41);
    EXPECT_EQ(f.rig.sounds(), (std::vector<std::int32_t>{18}));
  }
  for (const std::uint32_t pad : {kBack, kOk}) {
    SCOPED_TRACE(pad == kBack ? "cancel" : "the second answer");
    FountainRig f(40);
    f.rig.list().rows_shown = 2;  // the two answers, as the menu table shapes the window
    f.step();
    if (pad == kOk) f.step(0, kDown);
    const std::optional<MenuStep> s = f.step(pad);
    ASSERT_TRUE(s);
    EXPECT_EQ(f.c().requested, kNoMenu);
    EXPECT_EQ(f.rig.count_kind(event_kind::kConfirm), 1u);
    EXPECT_EQ(f.rig.sounds(), (std::vector<std::int32_t>{pad == kBack ? 19 : 18}));
  }
}

TEST(FountainMenu, TheListShowsOnlyEquipmentAndAnEmptyBagHasNothingToOffer) {
  FountainRig f(41);
  f.bag(0, 0, 5, 11, 2);  // an item: not offered
  f.bag(0, 1, 12, 2, 1);
  f.bag(0, 2, 21, 7, 3);
  // From the top byte down the words hold count, category and index: 0x03070015 is three of
  // category 7, index 21.
  EXPECT_EQ(fountain_equipment(f.frame()),
            (std::vector<std::uint32_t>{0x0102000Cu, 0x03070015u}));
  f.step();
  EXPECT_EQ(f.c().step, 2);
  EXPECT_EQ(f.rig.list().rows_shown, 2);
  // Row 1 is the second piece kept, although it lies in the third bag slot. The count is dropped
  // when the row becomes item_code.
  f.step(0, kDown);
  f.step(kOk);
  EXPECT_EQ(f.c().item_words.item_code, code(7, 21));
  EXPECT_EQ(f.c().requested, 42);

  FountainRig empty(41);
  empty.step();
  EXPECT_EQ(empty.c().step, 1);
  EXPECT_EQ(empty.box_line(0), "h1a");
}

TEST(FountainMenu, AListedPieceTurnsIntoTheOutcomesPieceAndCountsOneOfferAtState3) {
  FountainRig f;
  // In mode 0 a sword moves from position 1 to 3, hence sword 13, sound 92 and talk record 26
  // below.
  f.rig.input.area_mode = 0;
  ASSERT_NO_FATAL_FAILURE(f.offer(code(2, 11), 0));
  // The piece was taken when the object reported state 3, and the offer counted once.
  EXPECT_EQ(battle::items::count(f.save(), 0, 2, 11), 0);
  EXPECT_EQ(f.save().u16_at(29808), 1);
  EXPECT_EQ(f.save().u16_at(29810), 0);
  EXPECT_TRUE(f.c().fountain_words.listed);
  ASSERT_TRUE(f.run_to(16));
  EXPECT_EQ(f.rewards(), (std::vector<std::int32_t>{code(2, 13)}));
  EXPECT_EQ(f.rig.sounds(), (std::vector<std::int32_t>{92}));
  EXPECT_EQ(f.box_line(0), "h26a");
  ASSERT_TRUE(f.run_to(17, kOk));
  for (int i = 0; i < 10 && f.c().requested != 67; ++i) f.step();
  EXPECT_EQ(f.c().requested, 67);
}

TEST(FountainMenu, TheFixedAnswersAndAnUnlistedPieceGiveTheFixedItems) {
  struct Case {
    const char* name;
    std::int32_t piece;
    std::int16_t answer;
    std::vector<std::int32_t> rewards;
  } kCases[] = {
      {"answer 1 gives index 60", code(2, 11), 1, {code(3, 60)}},
      {"answer 2 gives index 61", code(2, 11), 2, {code(3, 61)}},
      // The queue gives the last reward first: 61, 60, then the piece.
      {"an unlisted piece comes back with both", code(2, 14), 0, {code(2, 14), code(3, 60), code(3, 61)}},
  };
  // Sword 14 sits at position 4, past the limit of 3, which makes it the unlisted piece. A new rig
  // for each case keeps the counter and the bag from carrying over.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FountainRig f;
    ASSERT_NO_FATAL_FAILURE(f.offer(c.piece, c.answer));
    EXPECT_EQ(f.save().u16_at(29808), 1);
    ASSERT_TRUE(f.run_to(17));
    EXPECT_EQ(f.rewards(), c.rewards);
    EXPECT_EQ(f.c().sub_counter, 10);
  }
}

TEST(FountainMenu, AnOfferFromLevel4CountsTheUpperCounterOnceFromItsOldValue) {
  FountainRig f;
  f.rig.input.first_level = 4;
  f.save().set_u16(29810, 0xFFFF);  // -1 as stored: min(-1, 9999) + 1
  // Two pieces, so that one left at the end shows that a single piece was taken.
  f.bag(0, 0, 11, 2, 2);
  f.c().item_words.item_code = code(2, 11);
  f.object(0);
  f.step();
  f.step(kOk);
  f.step();
  f.object(3);
  ASSERT_TRUE(f.run_to(4));
  // The object stays in state 3 for these frames, which must neither take nor count again: a
  // second count would read 1.
  for (int i = 0; i < 20; ++i) f.step();
  EXPECT_EQ(f.save().u16_at(29810), 0);
  EXPECT_EQ(f.save().u16_at(29808), 0);
  EXPECT_EQ(f.c().fountain_words.text_base, 15);
  EXPECT_EQ(battle::items::count(f.save(), 0, 2, 11), 1);
  EXPECT_EQ(f.box_line(0), "h15a");
}

TEST(FountainMenu, WithoutItsObjectTheOfferClosesAfterTenSeconds) {
  FountainRig f;
  f.bag(0, 0, 11, 2, 1);
  f.c().item_words.item_code = code(2, 11);
  f.object(0);
  f.step();
  f.step(kOk);
  f.step();
  ASSERT_EQ(f.c().step, 3);
  f.object(std::nullopt);
  std::optional<MenuStep> closed;
  // 600 frames are ten seconds at 60 a second; the bound of 700 ends the loop if the menu stays
  // open.
  int frames = 0;
  while (!closed && frames < 700) closed = f.step(), ++frames;
  ASSERT_TRUE(closed);
  EXPECT_EQ(frames, 600);
  EXPECT_EQ(f.c().requested, kNoMenu);
  // Kind 58 (0, 1) then (8, 0), and nothing was taken or counted.
  std::vector<std::array<std::int32_t, 2>> records;
  // The two values are the low two bytes of a: 0x0100 reads as (0, 1) and 0x0008 as (8, 0).
  for (const FieldUiEvent& e : f.rig.state->events)
    if (e.kind == event_kind::kRecord) records.push_back({e.a & 0xFF, e.a >> 8 & 0xFF});
  EXPECT_EQ(records, (std::vector<std::array<std::int32_t, 2>>{{0, 1}, {8, 0}}));
  // The object left before it reported state 3, the point at which a piece is taken, so the bag
  // and the counter stand.
  EXPECT_EQ(battle::items::count(f.save(), 0, 2, 11), 1);
  EXPECT_EQ(f.save().u16_at(29808), 0);
}

TEST(FountainMenu, TheOfferHoldsTheTalkTargetEveryFrameOfItsMiddlePhases) {
  FountainRig f;
  f.bag(0, 0, 11, 2, 1);
  f.c().item_words.item_code = code(2, 11);
  f.object(0);
  f.step();
  EXPECT_EQ(f.rig.count_kind(event_kind::kRecord), 0u);
  f.step(kOk);
  EXPECT_EQ(f.rig.count_kind(event_kind::kTurn), 1u);
  EXPECT_EQ(f.rig.first_of(event_kind::kTurn)->a, kObject);
  // No button is pressed and the object stays in state 0, so the records come from the waiting
  // itself.
  for (int i = 0; i < 5; ++i) {
    f.step();
    ASSERT_NE(f.rig.first_of(event_kind::kRecord), nullptr);
  }
}

}  // namespace fountain_test
}  // namespace tovel::fieldui
