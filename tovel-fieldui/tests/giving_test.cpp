/*
 * Gives items to party members through give_item, receive_item and add_gift_total, then checks
 * what changed in the save image. The tests set up a rig's prices, bag, worn pieces and input
 * first and copy the save before the call. Afterwards they pass save_diff_faults the byte regions
 * that may differ, so a write elsewhere shows as a fault. Surplus turns into money at half price,
 * better gear is worn and some kinds leave as events. The last test is separate and covers how the
 * fountain's texts and limits are built.
 */
#include <gtest/gtest.h>

#include "gift_rig.h"
#include "tovel/battle/items.h"
#include "tovel/battle/param.h"
#include "tovel/fieldui/menus/equip.h"
#include "tovel/fieldui/menus/fountain.h"
#include "tovel/fieldui/menus/present.h"

namespace tovel::fieldui {
namespace {

using testing::GiftRig;
using testing::save_diff_faults;
using GiftRegions = std::vector<std::pair<std::size_t, std::size_t>>;

// Names the receiver in events, apart from the member number that selects the save record: it
// comes back as a of the refreshed and equipped events and as b of a handed item's record.
constexpr std::int32_t kGiftReceiver = 0x01000002;

// Takes kind before id, as give_item and GiftRig::price do. GiftRig::bag takes id first, so bag(2,
// 0, 4, 11, 97) is 97 of kind 11, id 4.
std::int32_t gift_held(const SaveData& save, std::int32_t member, std::int32_t kind, std::int32_t id) {
  return battle::items::count(save, member, std::int16_t(kind), std::int16_t(id));
}

// 97 held plus 5 given is 102, so the stack stops at 99 and 3 are sold. 3 * 101 = 303 halves to
// 151; halving the price first would give 50 * 3 = 150, which is why the price is odd.
TEST(Giving, AStackPastNinetyNineSellsWhatItCannotHoldOutsideBattle) {
  struct Case {
    const char* name;
    std::int32_t price;
    std::int32_t in_battle;
    std::uint32_t money_after;
  } kCases[] = {
      {"3 sold at 101: 303 halved after the product", 101, 0, 1000 + 151},
      {"in battle nothing is credited", 101, 1, 1000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    GiftRig g;
    g.price(11, 4, c.price);
    g.bag(2, 0, 4, 11, 97);
    g.save().set_u32(battle::Param::save_offset(2) + 20, 1000);
    g.rig.input.in_battle = c.in_battle;
    const SaveData before = g.save();
    const GiveRecord r = give_item(*g.rig.state, g.frame(), kGiftReceiver, 2, 11, 4, 5, false);
    EXPECT_EQ(r, GiveRecord{});
    EXPECT_EQ(gift_held(g.save(), 2, 11, 4), 99);
    EXPECT_EQ(g.money(2), c.money_after);
    GiftRegions regions{GiftRig::bag_region(2)};
    // The money region is admitted only when a credit is due, so in battle a change to the money
    // would be reported as a fault.
    if (c.in_battle == 0) regions.push_back(GiftRig::money_region(2));
    EXPECT_EQ(save_diff_faults(before, g.save(), regions), std::vector<std::string>{});
  }
}

// A count byte of 200 is negative when read as signed, so a plain "below 99" check could let it
// grow. The stack must stay at 200 while all 5 new items are sold for 5 * 100 / 2 = 250.
TEST(Giving, ADamagedStackPast127SellsTheGiftInsteadOfGrowing) {
  GiftRig g;
  g.price(11, 4, 100);
  g.bag(2, 0, 4, 11, 200);
  const SaveData before = g.save();
  give_item(*g.rig.state, g.frame(), kGiftReceiver, 2, 11, 4, 5, false);
  EXPECT_EQ(g.save().u8_at(inventory_offset(2) + 3), 200);
  EXPECT_EQ(g.money(2), 250u);
  EXPECT_EQ(save_diff_faults(before, g.save(), {GiftRig::money_region(2)}), std::vector<std::string>{});
}

// With no free slot, the lowest unit price decides what goes. Three items at 40 pay 40 * 3 / 2 =
// 60 and their slot takes the gift; if the bag's cheapest costs 500 against the gift's 300, the
// two new items pay 300 instead. On a tie the later slot is sold.
TEST(Giving, AFullBagSellsItsCheapestEntryOrTheNewItems) {
  struct Case {
    const char* name;
    std::int32_t new_price;
    std::vector<std::pair<std::size_t, std::int32_t>> cheap;  // (slot, price) below the rest's 500
    std::vector<std::size_t> keepsakes;                      // slots made kind 10, ids 0 to 5, price 0
    std::int32_t in_battle;
    std::optional<std::size_t> sold;  // none: the new items are sold
    std::uint32_t credit;
  } kCases[] = {
      {"the cheapest entry goes whole", 300, {{7, 40}}, {}, 0, 7, 40 * 3 / 2},
      {"the later of two equal ones", 300, {{7, 40}, {20, 40}}, {}, 0, 20, 40 * 3 / 2},
      {"every entry dearer: the new items are sold", 300, {}, {}, 0, std::nullopt, 300 * 2 / 2},
      {"a keepsake is never sold, however cheap", 300, {{7, 40}}, {3}, 0, 7, 40 * 3 / 2},
      {"in battle the entry goes without pay", 300, {{7, 40}}, {}, 1, 7, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    GiftRig g;
    g.fill_bag(3, 500);
    for (const auto& [slot, price] : c.cheap) {
      g.price(11, 100 + std::int32_t(slot), price);
      g.bag(3, slot, std::int16_t(100 + slot), 11, 3);
    }
    // The remainder keeps the id within 0 to 5, the range of kind 10 that must not be sold.
    for (const std::size_t slot : c.keepsakes) g.bag(3, slot, std::int16_t(slot % 6), 10, 1);
    g.price(13, 9, c.new_price);
    g.rig.input.in_battle = c.in_battle;
    const SaveData before = g.save();
    give_item(*g.rig.state, g.frame(), kGiftReceiver, 3, 13, 9, 2, false);
    EXPECT_EQ(g.money(3), c.credit);
    if (!c.sold) {
      // Leaving out the bag region proves that selling the new items disturbs no slot.
      EXPECT_EQ(save_diff_faults(before, g.save(), {GiftRig::money_region(3)}), std::vector<std::string>{});
      continue;
    }
    EXPECT_EQ(gift_held(g.save(), 3, 13, 9), 2);
    EXPECT_EQ(gift_held(g.save(), 3, 11, std::int32_t(100 + *c.sold)), 0);
    for (const std::size_t slot : c.keepsakes) EXPECT_EQ(gift_held(g.save(), 3, 10, std::int32_t(slot % 6)), 1);
    GiftRegions regions{GiftRig::bag_region(3)};
    if (c.credit != 0) regions.push_back(GiftRig::money_region(3));
    EXPECT_EQ(save_diff_faults(before, g.save(), regions), std::vector<std::string>{});
  }
}

TEST(Giving, ABetterPieceOfTheMembersOwnKindIsPutOnAndTheRestGoesToTheBag) {
  // Row i of a kind weighs i mod 4: rows 4 and 8 weigh 0, row 3 weighs 3.
  struct Case {
    const char* name;
    std::uint16_t job;
    std::int32_t kind, id;
    std::int16_t worn;
    bool put_on;
  } kCases[] = {
      {"a dearer sword of its own kind", 2, 2, 8, 4, true},
      {"a sword of another kind", 2, 1, 8, 4, false},
      {"a cheaper sword of its own kind", 2, 2, 4, 8, false},
      {"body armour of sub-kind 3 on weapon kind 0", 0, 7, 3, -1, false},
      {"body armour of sub-kind 2 on weapon kind 0, nothing worn", 0, 7, 2, -1, true},
  };
  // The weights of 0 for rows 4 and 8 leave price to decide: 800 beats 400, but not the reverse.
  // Sub-kind 3 is refused on weapon kind 0 even with nothing worn, so an empty slot alone is not
  // enough.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    GiftRig g;
    for (std::int32_t k = 0; k < 10; ++k)
      for (std::int32_t i = 0; i < 10; ++i) g.price(k, i, 100 * i);
    g.rig.state->personal.gifts.default_prices.fill(10);
    g.job(4, c.job);
    g.wear(4, c.kind, c.worn);
    g.rig.input.party_rows = {0, 4, -1};
    const SaveData before = g.save();
    const GiveRecord r = give_item(*g.rig.state, g.frame(), kGiftReceiver, 4, c.kind, c.id, 2, false);
    const EquipBlock block = worn_block(g.save(), 4);
    // Kinds from 6 up have a slot of their own, kind 7 being block[1]; lower kinds share the
    // weapon slot.
    const std::int16_t slot_now = c.kind >= 6 ? block[std::size_t(c.kind - 6)] : block[kWeaponSlot];
    if (c.put_on) {
      EXPECT_EQ(r.outcome, 1);
      EXPECT_EQ(slot_now, c.id);
      // Of the two given, one is worn and one is bagged, and the piece taken off joins the bag.
      // With worn at -1 there is nothing to return, hence the 0.
      EXPECT_EQ(gift_held(g.save(), 4, c.kind, c.id), 1);
      EXPECT_EQ(gift_held(g.save(), 4, c.kind, c.worn), c.worn >= 0 ? 1 : 0);
      EXPECT_EQ(g.rig.count_kind(event_kind::kMemberRefreshed), 1u);
      EXPECT_EQ(g.rig.first_of(event_kind::kMemberRefreshed)->a, kGiftReceiver);
      EXPECT_EQ(g.rig.count_kind(event_kind::kMemberEquipped), 0u);
    } else {
      EXPECT_EQ(r.outcome, 0);
      EXPECT_EQ(slot_now, c.worn);
      EXPECT_EQ(gift_held(g.save(), 4, c.kind, c.id), 2);
      EXPECT_EQ(save_diff_faults(before, g.save(), {GiftRig::bag_region(4)}), std::vector<std::string>{});
      EXPECT_TRUE(g.rig.state->events.empty());
    }
  }
}

// With the last argument true, the call equips one sword and returns before the bag is filled:
// neither the two spare swords nor the old one is held yet. The record carries member, kind, id
// and count for the caller to finish with, and the event is kMemberEquipped instead of
// kMemberRefreshed.
TEST(Giving, APieceThatPausesLeavesTheRestToTheCaller) {
  GiftRig g;
  for (std::int32_t i = 0; i < 10; ++i) g.price(2, i, 100 * i);
  g.job(5, 2);
  g.wear(5, 2, 4);
  const GiveRecord r = give_item(*g.rig.state, g.frame(), kGiftReceiver, 5, 2, 8, 3, true);
  EXPECT_EQ(r, (GiveRecord{true, 5, 2, 8, 3, 2, 4, 1}));
  EXPECT_EQ(gift_held(g.save(), 5, 2, 8), 0);
  EXPECT_EQ(gift_held(g.save(), 5, 2, 4), 0);
  const FieldUiEvent* shown = g.rig.first_of(event_kind::kMemberEquipped);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ((std::array{shown->a, shown->b, shown->c}), (std::array{kGiftReceiver, 2, 8}));
}

// Kind 12 is neither bagged nor worn. Three items make three events whose c packs kind and id as
// (12 << 16) + 0x1234 = 0xC1234, so the id must stay in the low 16 bits.
TEST(Giving, HandedItemsBecomeOneEventEachAndTouchNothing) {
  GiftRig g;
  const SaveData before = g.save();
  const GiveRecord r = give_item(*g.rig.state, g.frame(), kGiftReceiver, 1, 12, 0x1234, 3, false);
  EXPECT_EQ(r.outcome, 2);
  ASSERT_EQ(g.rig.count_kind(event_kind::kRecord), 3u);
  for (const FieldUiEvent& e : g.rig.state->events)
    EXPECT_EQ((std::array{e.a, e.b, e.c}), (std::array{2, kGiftReceiver, (12 << 16) + 0x1234}));
  EXPECT_EQ(save_diff_faults(before, g.save(), {}), std::vector<std::string>{});
}

// A member number picks a save offset, so a number with no record must be refused before anything
// is written. Kinds 11, 2 and 7 take in stackable items, weapons and armour, and the two direct
// calls need the same guard.
TEST(Giving, AMemberWithoutARecordInTheSaveImageGetsNothing) {
  for (const std::int32_t m : {-1, 22, 31, 0x7FFF}) {
    SCOPED_TRACE(m);
    GiftRig g;
    g.price(11, 1, 50);
    const SaveData before = g.save();
    for (const std::int32_t kind : {11, 2, 7}) give_item(*g.rig.state, g.frame(), kGiftReceiver, m, kind, 1, 4, false);
    receive_item(g.frame(), m, 11, 1, 4);
    add_gift_total(g.save(), m, 500);
    EXPECT_EQ(save_diff_faults(before, g.save(), {}), std::vector<std::string>{});
  }
}

// The sum has to be formed in 64 bits before it is capped: 2^40 has 32 zero low bits, so a
// truncated addition would leave member 20's total at 5. The offsets are a base plus four bytes
// per member (3 * 4 = 12, 20 * 4 = 80), with different bases for the two members.
TEST(Giving, GiftTotalsStopAtTheCap) {
  struct Case {
    std::int32_t member;
    std::uint32_t start;
    std::int64_t add;
    std::uint32_t want;
    std::size_t at;
  } kCases[] = {
      {3, 100, 250, 350, 29688 + 12},
      {3, 9999990, 50, 9999999, 29688 + 12},
      {3, 0xFFFFFFF0u, 1, 9999999, 29688 + 12},  // a damaged total comes back to the cap
      {20, 5, std::int64_t{1} << 40, 9999999, 35216 + 80},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.member);
    GiftRig g;
    g.save().set_u32(c.at, c.start);
    add_gift_total(g.save(), c.member, c.add);
    EXPECT_EQ(g.save().u32_at(c.at), c.want);
    EXPECT_EQ(gift_total(g.save(), c.member), c.want);
  }
}

// A help entry holds three lines: a missing third becomes empty and a fourth is dropped. A limit
// table of 19 or 21 entries is ignored as a whole, leaving zeros, while the texts come out the
// same.
TEST(FountainTexts, TakeTheLimitsOnlyFromATableOfTwentyEntries) {
  FieldUi f = testing::small_fieldui();
  f.fountain_help = {{"h0", "h1"}, {"g0", "g1", "g2", "g3"}};
  f.fountain_answers = "yes no";
  f.fountain_names = {"Well", "Spring"};
  f.fe_tbl = {{1, 2}, {}, {7}};
  for (const std::size_t n : {20u, 19u, 21u}) {
    SCOPED_TRACE(n);
    f.f_limit.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) f.f_limit[i] = std::int16_t(i + 1);
    const FountainTexts t = fountain_texts(f);
    ASSERT_EQ(t.help.size(), 2u);
    EXPECT_EQ(t.help[0], (std::array{testing::text_bytes("h0"), testing::text_bytes("h1"), Bytes{}}));
    EXPECT_EQ(t.help[1][2], testing::text_bytes("g2"));
    EXPECT_EQ(t.answers, testing::text_bytes("yes no"));
    EXPECT_EQ(t.names, (std::vector{testing::text_bytes("Well"), testing::text_bytes("Spring")}));
    EXPECT_EQ(t.green, testing::text_bytes("#G"));
    EXPECT_EQ(t.question_end, testing::text_bytes("#W?"));
    EXPECT_EQ(t.elements, f.fe_tbl);
    EXPECT_EQ(t.limits[19], n == 20 ? 20 : 0);
    EXPECT_EQ(t.limits[0], n == 20 ? 1 : 0);
  }
  // The set-up keeps them in the personal data.
  EXPECT_EQ(testing::small_personal().fountain, fountain_texts(testing::small_fieldui()));
}

}  // namespace
}  // namespace tovel::fieldui
