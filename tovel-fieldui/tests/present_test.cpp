/*
 * Checks how a gift is priced, what reaction it earns, how friendship grows from that, and how the
 * present menu carries the gift from one bag to the other. The worth tests call the pricing
 * functions directly on a rigged save, while the menu tests drive present_update a frame at a time
 * and read the phase from the controller's step. When the menu pauses for the host it returns a
 * MenuStep, which the test hands to present_resume after starting a new frame. The first volume
 * moves the goods before the reaction is shown; a later volume moves them after it.
 */
#include <gtest/gtest.h>

#include "gift_rig.h"
#include "tovel/battle/items.h"
#include "tovel/battle/param.h"
#include "tovel/events/journal.h"
#include "tovel/fieldui/menus/present.h"

namespace tovel::fieldui {
namespace {

using testing::GiftRig;

// Bits of the pressed word. The directions in the count window arrive through the repeat word
// instead, so a test has to put each bit in the right argument of step.
constexpr std::uint32_t kOk = 0x20, kBack = 0x40;

// A present menu opened from the talk menu: the bag on page 0 (the small data's usable
// items), the list eight rows tall.
struct PresentRig : GiftRig {
  // The bag page is picked by the list's cursor_column, an index into item_pages: the tests reach
  // kind 10 through column 0 and kind 2 through column 1. The first volume, index 0, is capped by
  // friendship_caps entry 1, which is 250.
  explicit PresentRig(std::int32_t volume_index, std::int16_t character = 3) {
    volume(volume_index);
    partner(character);
    MenuList& list = rig.list();
    list.parent = 21, list.rows_shown = 8, list.width = 10;
    rig.state->personal.text_set.item_pages = {-1, -2, 12, 14, 15};
    rig.state->personal.gifts.friendship_caps = {0, 250, 500, 750, 1000};
  }
  MenuController& c() { return rig.ctrl(); }
  std::optional<MenuStep> step(std::uint32_t pressed = 0, std::uint32_t repeat = 0) {
    return rig.step(present_update, pressed, repeat);
  }
  // Friendship is a signed 16-bit number 218 bytes into the member's block of the save. Reading it
  // as signed lets a test see a sum that has gone below zero.
  std::int16_t friendship(std::int32_t m) { return save().i16_at(battle::Param::save_offset(std::size_t(m)) + 218); }
  void set_friendship(std::int32_t m, std::int16_t f) {
    save().set_u16(battle::Param::save_offset(std::size_t(m)) + 218, std::uint16_t(f));
  }
  // An absent line and an empty one both come back as an empty string.
  std::string box_line(std::size_t n = 0) {
    const auto& line = rig.state->ctrl.box.lines[n];
    return line ? std::string(line->begin(), line->end()) : std::string();
  }
  // The sub-type is a little-endian 32-bit number in payload bytes 4 to 7, apart from the value in
  // byte 0. In these tests 0 pauses for a piece just put on, 1 for the gift handed over, 2 for the
  // close after the thanks and 3 for a cancel under an event.
  std::int32_t sub_type(const MenuStep& s) const { return s.payload[4] | s.payload[5] << 8 | s.payload[6] << 16 | s.payload[7] << 24; }
};

TEST(PresentWorth, TheFirstVolumeReactsByWorthAndFriendshipGrowsByTheReaction) {
  struct Case {
    const char* name;
    std::int16_t character;
    std::int32_t kind, id, price;
    std::int32_t reaction;
    std::int16_t friendship;
  } kCases[] = {
      {"worth 5000", 3, 11, 2, 5000, 2, 20},
      {"worth 4999", 3, 11, 2, 4999, 1, 10},
      {"the wanted gift counts 50000", 1, 14, 10, 1, 4, 100},
      {"worth 99", 3, 11, 2, 99, 0, 1},
      {"worth 20000", 3, 11, 2, 20000, 4, 100},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PresentRig g(0, c.character);
    g.price(c.kind, c.id, c.price);
    // At the plain rate of 10 the worth equals the price, so 5000 and 4999 fall on the two sides
    // of a limit. The wanted gift is priced at 1 and still reaches reaction 4, so its price plays
    // no part.
    const GiftWorth w = trade_worth(g.rig.state->personal, c.character, c.kind, c.id);
    EXPECT_EQ(gift_reaction_code(w), c.reaction);
    // The expected reaction is passed here, not the computed one, so a wrong reaction code does
    // not also fail the friendship check. The save starts at 0, which makes the result the growth
    // itself: 1, 10, 20 and 100 for reactions 0, 1, 2 and 4.
    raise_friendship(g.rig.state->personal, g.save(), c.character, c.reaction);
    EXPECT_EQ(g.friendship(c.character), c.friendship);
  }
}

// The sum is formed in 16 bits before it is limited. 245 + 20 is 265 and becomes 250, but 32760 +
// 10 wraps to -32766 and becomes 0, not the cap. The old value is not limited first: -40 + 100
// gives 60, where starting from 0 would give 100.
TEST(PresentWorth, FriendshipStaysWithinZeroAndTheVolumesCap) {
  struct Case {
    const char* name;
    std::int16_t old;
    std::int32_t reaction;
    std::int16_t want;
  } kCases[] = {
      {"at the cap", 250, 3, 250},
      {"just under it", 245, 2, 250},
      {"made negative by the addition", 32760, 1, 0},
      {"already negative", -40, 4, 60},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PresentRig g(0);
    g.set_friendship(3, c.old);
    raise_friendship(g.rig.state->personal, g.save(), 3, c.reaction);
    EXPECT_EQ(g.friendship(3), c.want);
  }
}

TEST(PresentWorth, TheLaterVolumesWeighAGiftAgainstWhatTheMemberHas) {
  struct Case {
    const char* name;
    std::int32_t kind, id;
    std::int16_t worn;           // the member's body armour
    std::int16_t carried;        // body armour in its bag, -1 none
    bool wanted;
    // Worth is price times rate over 10, so rate 20 doubles it, and for armour the dearest piece
    // the member has is taken off. The result can be negative: the sub-kind 0 piece is worth 800 -
    // 1000 = -200.
    std::int64_t worth;
    // Index into the bands set below: 0 for armour, 1 for other goods. A wanted piece the member
    // already wears loses the flat 50000 and is weighed as armour, 1800 - 1800 = 0.
    std::size_t band;
  } kCases[] = {
      {"an item at its plain worth", 11, 5, -1, -1, false, 500 * 2, 1},
      {"a wanted item", 11, 5, -1, -1, true, 50000, 1},
      // Rows 5 and 9 are of sub-kind 1, row 6 of sub-kind 2, row 8 of sub-kind 0 (rate 10).
      {"armour less the worn piece", 7, 9, 5, -1, false, 900 * 2 - 500 * 2, 0},
      {"armour less a dearer carried piece", 7, 9, 5, 6, false, 900 * 2 - 600 * 2, 0},
      {"a piece of sub-kind 0 at rate 10", 7, 8, 5, -1, false, 800 - 500 * 2, 0},
      {"a wanted piece already worn counts as armour", 7, 9, 9, -1, true, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PresentRig g(1, 3);
    PersonalData& p = g.rig.state->personal;
    for (std::int32_t i = 0; i < 10; ++i) g.price(7, i, 100 * i);
    g.price(11, 5, 500);
    TradeRates rates{};
    rates.fill(20);
    // The three rows are alike, so these cases do not show which row is read. The wants row does
    // matter: members count from 1 there, and character 3 has row 2.
    p.gifts.gift_rates = {rates, rates, rates};
    p.gifts.bands = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    p.menus.item_tables.gift_wants.assign(3, {});
    if (c.wanted) p.menus.item_tables.gift_wants[2][0] = ItemEntry{std::int16_t(c.id), std::uint8_t(c.kind), 1};
    g.wear(3, 7, c.worn);
    if (c.carried >= 0) g.bag(3, 0, c.carried, 7, 1);
    const GiftWorth w = gift_worth(p, g.save(), 3, c.kind, c.id);
    EXPECT_EQ(w.worth, c.worth);
    EXPECT_EQ(w.bands, p.gifts.bands[c.band]);
  }
}

// Steps of ten jump to the other end, steps of one stop there. With 12 held, 5 - 10 falls below 1
// and gives 12, and 8 + 10 passes 12 and gives 1, while down on 1 and up on 12 change nothing and
// stay silent.
TEST(PresentMenu, TheCountWindowStepsByOnesAndTensWithinTheBag) {
  struct Case {
    const char* name;
    std::int16_t count;
    std::uint32_t repeat;
    std::int16_t want;
    bool sound;
  } kCases[] = {
      {"left on 5 with 12 held", 5, 0x8000, 12, true},
      {"right on 8", 8, 0x2000, 1, true},
      {"down on 1", 1, 0x4000, 1, false},
      {"up on 12", 12, 0x1000, 12, false},
      {"up on 4", 4, 0x1000, 5, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PresentRig g(0);
    g.bag(0, 0, 2, 10, 12);
    // Phase 2 is the count window, and sub_counter holds the count while it is open.
    g.c().step = 2;
    g.c().sub_counter = c.count;
    g.step(0, c.repeat);
    EXPECT_EQ(g.c().sub_counter, c.want);
    EXPECT_EQ(g.rig.sounds(), c.sound ? std::vector<std::int32_t>{17} : std::vector<std::int32_t>{});
  }
}

TEST(PresentMenu, TriangleOpensTheDetailOnlyForEquipment) {
  for (const bool equipment : {false, true}) {
    SCOPED_TRACE(equipment);
    PresentRig g(0);
    g.rig.list().cursor_column = equipment ? 1 : 0;
    g.bag(0, 0, 6, equipment ? 2 : 10, 1);
    g.c().step = 1;
    g.step(0x10);
    if (equipment) {
      EXPECT_EQ(g.c().requested, 64);
      // The word carries the kind above bit 16 and the id below it, so kind 2 with id 6 is
      // 0x20006.
      EXPECT_EQ(g.c().item_words.selected_item, 2u << 16 | 6);
    } else {
      EXPECT_EQ(g.c().requested, 50);
      EXPECT_EQ(g.c().step, 1);
    }
  }
}

// Through the bag, the count and the question to the yes, as a player does.
std::optional<MenuStep> give_from_slot_0(PresentRig& g, std::int16_t count) {
  g.step();  // phase 0
  g.step(kOk);
  EXPECT_EQ(g.c().step, 2);
  // The count opens at 1, so a gift of n pieces takes n - 1 presses of up.
  for (std::int16_t n = 1; n < count; ++n) g.step(0, 0x1000);
  g.step(kOk);
  // The window state is cleared by hand so that a single step reaches the question.
  g.c().window_state = 0;
  g.step();  // the question
  EXPECT_EQ(g.c().step, 4);
  return g.step(kOk);
}

TEST(PresentMenu, InBattleAFirstVolumeGiftGoesStraightToTheReaction) {
  PresentRig g(0);
  g.price(10, 2, 5000);
  g.bag(0, 0, 2, 10, 3);
  // In battle the goods change bags on the yes itself and no MenuStep is returned, so the checks
  // can follow without a resume.
  g.rig.input.in_battle = 1;
  const std::optional<MenuStep> s = give_from_slot_0(g, 2);
  EXPECT_FALSE(s);
  EXPECT_EQ(g.c().step, 6);
  EXPECT_EQ(battle::items::count(g.save(), 3, 10, 2), 2);
  EXPECT_EQ(battle::items::count(g.save(), 0, 10, 2), 1);
  // The total counts the gift's price.
  EXPECT_EQ(gift_total(g.save(), 3), 10000u);
  // The reaction: worth 5000 says record 3 + 2 with the voice (-32, 2 + 5 x 3).
  g.c().window_state = 0;
  g.step();
  EXPECT_EQ(g.c().step, 7);
  // Growth of 20 is reaction 2, earned by the price of one piece, 5000, although gift_total counts
  // both pieces.
  EXPECT_EQ(g.friendship(3), 20);
  const FieldUiEvent* voice = g.rig.first_of(event_kind::kVoice);
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ((std::array{voice->a, voice->b}), (std::array{-32, 17}));
  EXPECT_EQ(g.box_line(0), "Pal");
  EXPECT_EQ(g.box_line(1), "r5");
}

TEST(PresentMenu, ABetterPiecePausesAndTheRestFollowsOnResume) {
  PresentRig g(0);
  g.rig.list().cursor_column = 1;
  // Prices rise with the id, so the gift, 8, costs 800 against 400 for the worn 4.
  for (std::int32_t i = 0; i < 10; ++i) g.price(2, i, 100 * i);
  g.job(3, 2);
  g.wear(3, 2, 4);
  g.bag(0, 0, 8, 2, 3);
  const std::optional<MenuStep> s = give_from_slot_0(g, 3);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->payload[0], 2);
  EXPECT_EQ(g.sub_type(*s), 0);
  EXPECT_EQ(worn_block(g.save(), 3)[kWeaponSlot], 8);
  // items::count looks at the bag and not at worn pieces. At this pause one of the three pieces is
  // in the weapon slot and the other two have not reached the partner's bag.
  EXPECT_EQ(battle::items::count(g.save(), 3, 2, 8), 0);
  // The host has shown the piece; the rest of the gift and the old sword go in now.
  g.rig.next();
  const std::optional<MenuStep> paused = present_resume(*g.rig.state, g.rig.frame, *s);
  EXPECT_EQ(battle::items::count(g.save(), 3, 2, 8), 2);
  EXPECT_EQ(battle::items::count(g.save(), 3, 2, 4), 1);
  EXPECT_EQ(battle::items::count(g.save(), 0, 2, 8), 0);
  EXPECT_EQ(g.c().present_words.outcome, 1);
  ASSERT_TRUE(paused);
  EXPECT_EQ(g.sub_type(*paused), 1);
  g.rig.next();
  EXPECT_FALSE(present_resume(*g.rig.state, g.rig.frame, *paused));
  EXPECT_EQ(g.c().step, 6);
}

TEST(PresentMenu, APartnerWithoutACardIsCharacterZero) {
  PresentRig g(0);
  g.rig.state->ctrl.talk_partner = PcSource{};  // no card for the record
  g.price(10, 2, 50);
  TradeRates rates{};
  rates.fill(30);
  // The single row belongs to character 1. Had the partner been taken for that member, rate 30
  // would make the worth 150 instead of 50.
  g.rig.state->personal.gifts.trade_rates = {rates};
  g.bag(0, 0, 2, 10, 1);
  g.rig.input.in_battle = 1;
  give_from_slot_0(g, 1);
  g.c().window_state = 0;
  g.step();
  // Rate 10 (no row for character 0): worth 50 is reaction 0, friendship of member 0.
  EXPECT_EQ(g.friendship(0), 1);
  // Giver and receiver are both member 0 here, so the piece ends in the bag it came from.
  EXPECT_EQ(battle::items::count(g.save(), 0, 10, 2), 1);
}

TEST(PresentMenu, CancelReturnsToTheTalkMenuOrPausesForAnEvent) {
  for (const bool event : {false, true}) {
    SCOPED_TRACE(event);
    PresentRig g(0);
    g.c().step = 1;
    if (event) g.c().open_request_arg = 1, g.c().hold = 1;
    g.step(kBack);
    // Phase 10 is the way out. The choice between the parent menu, 21 from the rig's list, and a
    // pause for the event is made on the step after it.
    EXPECT_EQ(g.c().step, 10);
    const std::optional<MenuStep> s = g.step();
    if (event) {
      ASSERT_TRUE(s);
      EXPECT_EQ(g.sub_type(*s), 3);
      EXPECT_EQ(g.rig.count_kind(event_kind::kResume), 1u);
    } else {
      EXPECT_FALSE(s);
      EXPECT_EQ(g.c().requested, 21);
      EXPECT_EQ(g.c().step, 0);
    }
  }
}

TEST(PresentMenu, ALaterVolumeGivesAfterTheReactionAndThanksAtTheEnd) {
  PresentRig g(1);
  g.price(11, 5, 500);
  // An item is judged by the second row of bands, where 500 is past the last limit of 400 and
  // gives reaction 4.
  g.rig.state->personal.gifts.bands = {{1, 2, 3, 4}, {100, 200, 300, 400}};
  g.rig.state->personal.gifts.help = {{}, {}, {}, {testing::text_bytes(" took ")}};
  g.rig.list().cursor_column = 3;
  g.rig.state->personal.text_set.item_pages[3] = 11;
  g.bag(0, 0, 5, 11, 4);
  // A sink that drops everything. The test reads the events from finish_collection, so the
  // collection must begin before the gift and end after phase 8 has moved the goods.
  struct Quiet final : events::JournalSink {
    void record(std::uint64_t, const events::Event&, const events::EventContext&) override {}
    void write(std::uint64_t) override {}
  };
  events::JournalSinks sinks;
  sinks.push_back(std::make_unique<Quiet>());
  auto guard = events::begin_collection(sinks);
  std::optional<MenuStep> s = give_from_slot_0(g, 2);
  ASSERT_TRUE(s);
  EXPECT_EQ(g.sub_type(*s), 1);
  EXPECT_EQ(battle::items::count(g.save(), 3, 11, 5), 0);
  g.rig.next();
  EXPECT_FALSE(present_resume(*g.rig.state, g.rig.frame, *s));
  g.c().window_state = 0;
  g.step();  // the reaction: worth 500 is reaction 4
  EXPECT_EQ(g.friendship(3), 100);
  EXPECT_EQ(g.box_line(1), "r7");
  // Confirm is pressed on every other frame so that each press is a new one. The limit of 200
  // frames turns a stuck phase into a failed check instead of an endless loop.
  for (int n = 0; n < 200 && g.c().step == 7; ++n) g.step(n % 2 ? kOk : 0);
  ASSERT_EQ(g.c().step, 8);
  for (int n = 0; n < 10 && g.c().step == 8; ++n) g.step();
  EXPECT_EQ(battle::items::count(g.save(), 3, 11, 5), 2);
  EXPECT_EQ(battle::items::count(g.save(), 0, 11, 5), 2);
  EXPECT_EQ(gift_total(g.save(), 3), 1000u);
  EXPECT_EQ(g.box_line(0), "Pal took #Gc11i5#W.");
  const std::vector<events::Event> seen = events::finish_collection(std::move(guard));
  ASSERT_EQ(seen.size(), 1u);
  // Two pieces are given, yet a single event is recorded, holding the member and then the kind and
  // id.
  EXPECT_EQ(seen[0], events::Event(events::Gave{3, {11, 5}}));
  // The pause resumed earlier is still held here, and without the reset the loop below would end
  // before its first step.
  s.reset();
  for (int n = 0; n < 200 && !s; ++n) s = g.step(n % 2 ? kOk : 0);
  ASSERT_TRUE(s);
  EXPECT_EQ(g.sub_type(*s), 2);
  g.rig.next();
  const std::optional<MenuStep> closed = present_resume(*g.rig.state, g.rig.frame, *s);
  EXPECT_TRUE(closed);
  EXPECT_EQ(g.c().requested, kNoMenu);
  EXPECT_EQ(g.rig.count_kind(event_kind::kTurn), 1u);
  const FieldUiEvent* record = g.rig.first_of(event_kind::kRecord);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ((std::array{record->a, record->b}), (std::array{3, GiftRig::kPartner}));
}

}  // namespace
}  // namespace tovel::fieldui
