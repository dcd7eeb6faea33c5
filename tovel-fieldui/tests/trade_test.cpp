/*
 * Checks item trading from its rules up to its screen, with expected numbers worked out by hand.
 * The rule tests hand a small price table and a nearly blank save straight to the offer list, the
 * values, the town match, the counter lookup and the deal, and compare results or changed bytes.
 * The menu tests put the same data behind the frame driver and press confirm until a step is
 * reached. The screen tests skip the driver: they set the trade state, draw once and read the
 * records left in the layers. The last test feeds seeded random words to the rule functions.
 */
#include "tovel/fieldui/menus/trade.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>

#include "fieldui_fixture.h"
#include "tovel/battle/items.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/mail.h"
#include "tovel/events/journal.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/present.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace trade_test {

// Item words: id, kind and count as the save block packs them.
constexpr std::uint32_t word(std::uint32_t kind, std::uint32_t id, std::uint32_t count = 0) {
  // The id takes bits 0 to 15, the kind bits 16 to 23, the count the top byte: word(10, 1, 3) is
  // 0x030A0001.
  return id | kind << 16 | count << 24;
}
// An item without its count, as the wanted and given fields hold it. In those fields -1 stands for
// no item.
constexpr std::int32_t item(std::int32_t kind, std::int32_t id) { return kind << 16 | id; }
// An unused slot has id 0xFFFF, kind 0xFF and count 0. A zero word is something else: it reads as
// id 0 of kind 0.
constexpr std::uint32_t kEmpty = 0x00FFFFFFu;
// Each character has 16 entries of 4 bytes, 64 in all, so member 2's begin at 3708.
constexpr std::size_t kMember2Entries = 3580 + 64 * 2;

// Prices a person can follow: kind 10 ids 0 to 5 at 100, 30, 20, 0, 7 and 50,000,000,
// kind 14 id 10 at 1, key item 0 at 50; member 1's and 2's rates 10 but 20 for kind 10;
// a town player character asking two items for its first offer.
PersonalData trade_personal(std::int32_t volume = testing::kSmallVolume) {
  // The volume matters to the deal tests, since it decides which byte counts a trade.
  PersonalData p = testing::small_personal(volume);
  auto& prices = p.menus.item_tables.prices;
  prices[10] = {100, 30, 20, 0, 7, 50000000};
  // Id 10 is the last index used here, so the table needs 11 prices. The zeros keep the other ids
  // worthless.
  prices[14].assign(11, 0);
  prices[14][10] = 1;
  prices[15] = {50};
  std::array<std::int16_t, 14> rates;
  rates.fill(10);
  // Index 0 of a rate row serves kind 10. One rate that differs from the rest shows up a lookup in
  // the wrong column.
  rates[0] = 20;
  p.menu_texts.trade.member_rates = {rates, rates};
  p.menu_texts.trade.trader_rates.assign(2, rates);
  // A row is the item handed out, then up to three items asked for it: one 10/0 costs two 10/1 and
  // one 10/2, and 0xFFFFFFFF leaves the third place empty. The last row hands out a key item, so
  // it must never be listed.
  p.menu_texts.trade.town_offers = {{{{word(10, 0, 1), word(10, 1, 2), word(10, 2, 1), 0xFFFFFFFFu},
                                      {word(10, 4, 1), 0, 0, 0},
                                      {word(15, 0, 1), 0, 0, 0}}}};
  return p;
}

// Takes at most 40 words, the size of the inventory, and does not check that. The slots are marked
// empty first because the zeroed block would otherwise hold 40 words of kind 0.
SaveData save_with(std::initializer_list<std::uint32_t> inventory) {
  SaveData s = SaveData::zeroed();
  const std::size_t base = inventory_offset(0);
  for (std::size_t i = 0; i < 40; ++i) s.set_u32(base + 4 * i, kEmpty);
  std::size_t i = 0;
  for (std::uint32_t w : inventory) s.set_u32(base + 4 * i++, w);
  return s;
}

// Each region must hold a change and no byte outside them may change.
void expect_diff(const SaveData& before, const SaveData& after,
                 const std::vector<std::pair<std::size_t, std::size_t>>& regions) {
  // Comparing the list of faults with an empty one, rather than testing a flag, makes a failure
  // print the faults themselves.
  EXPECT_EQ(testing::save_diff_faults(before, after, regions), std::vector<std::string>{});
}

// The list keeps the places of the usable entries, not copies of their words, so an entry can
// still be found in the save after others were skipped.
TEST(TradeOffers, ListOnlyRealItemsThatAreNotKeyItems) {
  const PersonalData p = trade_personal();
  SaveData s = save_with({});
  // Places 0 and 4 are real, kind 0 being a valid kind. Place 1 is a key item, place 2 has the top
  // bit of its id set and place 3 the top bit of its kind byte.
  const std::uint32_t entries[] = {word(10, 0, 1), word(15, 3, 1), 0x00FF8000u, 0x00800001u, word(0, 1, 1)};
  for (std::size_t e = 0; e < 16; ++e) s.set_u32(kMember2Entries + 4 * e, e < 5 ? entries[e] : kEmpty);
  const TradePartner member = trade_partner_of(1, kPartyMemberFlag, 2);
  ASSERT_EQ(member.kind, 0);
  EXPECT_EQ(member.where, std::int64_t(kMember2Entries));
  const OfferList list = trade_offer_list(s, p, member);
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(list.entries[0], 0);
  EXPECT_EQ(list.entries[1], 4);
  // Places past the count hold -1.
  EXPECT_EQ(list.entries[2], -1);

  // A partner whose entries would run past the block has no offers there.
  TradePartner edge = member;
  // The reading stops at 36228: starting 8 bytes below leaves room for two words, starting 4 below
  // for one.
  edge.where = 36228 - 8;
  s.set_u32(36228 - 8, word(10, 1, 1));
  s.set_u32(36228 - 4, word(10, 2, 1));
  EXPECT_EQ(trade_offer_list(s, p, edge).count, 2);
  edge.where = 36228 - 4;
  EXPECT_EQ(trade_offer_list(s, p, edge).count, 1);

  // A town player character shows an offer only while its byte is set; a key item never.
  const TradePartner town = trade_partner_of(1, 0x2000000, 66);
  ASSERT_EQ(town.kind, 1);
  EXPECT_EQ(trade_offer_list(s, p, town).count, 0);
  // A town character has three bytes, one per offer, at 7606 + 3 * character, which is 7804 for
  // 66. With all three set the count is still 2, because the third offer is the key item.
  s.set_u8(7804, 1), s.set_u8(7805, 1), s.set_u8(7806, 1);
  const OfferList shown = trade_offer_list(s, p, town);
  EXPECT_EQ(shown.count, 2);
  EXPECT_EQ(shown.entries[1], 1);
  EXPECT_EQ(trade_partner_of(1, 0x1, 5).kind, 2);
}

// A value is price times count times rate. The tables are small enough to follow by hand, and each
// case changes one thing about who trades or what is given.
TEST(TradeValues, PriceCountRateAndTheMembersBonus) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    std::int16_t character;
    std::int16_t affinity;
    TradeOffer offer;
    // The first value is the wanted item's, the other three belong to the given places in order.
    // An empty place is worth 0.
    std::array<std::int32_t, 4> values;
  } kCases[] = {
      {"the asked item given back is worth nothing", kPartyMemberFlag, 2, 0,
       {item(10, 0), 1, {item(10, 0), item(10, 1), -1}, {1, 2, 0}}, {100 * 1 * 20, 0, 30 * 2 * 20, 0}},
      {"member 1 counts the special item 50000 a unit", kPartyMemberFlag, 1, 0,
       {item(10, 0), 1, {item(14, 10), -1, -1}, {2, 0, 0}}, {2000, 2 * 50000 * 10, 0, 0}},
      {"another member counts it at its price", kPartyMemberFlag, 2, 0,
       {item(10, 0), 1, {item(14, 10), -1, -1}, {2, 0, 0}}, {2000, 2 * 1 * 10, 0, 0}},
      {"affinity 1199 adds 5 to the given items' rates", kPartyMemberFlag, 2, 1199,
       {item(10, 0), 1, {item(10, 1), -1, -1}, {1, 0, 0}}, {2000, 30 * 25, 0, 0}},
      {"affinity 1200 adds 6 and 5 more", kPartyMemberFlag, 2, 1200,
       {item(10, 0), 1, {item(10, 1), -1, -1}, {1, 0, 0}}, {2000, 30 * 31, 0, 0}},
      {"a trader takes its slot's rates and no bonus", 0x18, 31, 1200,
       {item(10, 0), 2, {item(10, 2), -1, -1}, {3, 0, 0}}, {100 * 2 * 20, 20 * 3 * 20, 0, 0}},
      {"anyone else rates every item 10", 0x2000000, 66, 0,
       {item(10, 0), 1, {item(15, 0), -1, -1}, {1, 0, 0}}, {1000, 500, 0, 0}},
      {"a value past 32 bits wraps as the console's", kPartyMemberFlag, 2, 0,
       {item(10, 5), 50, {-1, -1, -1}, {0, 0, 0}}, {-1539607552, 0, 0, 0}},
  };
  const PersonalData p = trade_personal();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SaveData s = save_with({});
    // The affinity sits 218 bytes into a member's 220-byte record. The check on 18 keeps other
    // characters out: for 31 the offset would be 36870, far past these records.
    if (c.character < 18) s.set_u16(29832 + 220 * std::size_t(c.character) + 218, std::uint16_t(c.affinity));
    // The last case shows the 32-bit wrap: 50,000,000 * 50 * 20 is 50,000,000,000, which leaves
    // 2,755,359,744 after taking off 11 times 2^32 and reads as -1,539,607,552 when signed. The
    // affinity cases show that the bonus raises only the given side: at 1200 the rate 20 becomes
    // 31, while the wanted item stays at 2000.
    EXPECT_EQ(trade_values(s, p, c.flags, c.character, c.offer), c.values);
  }
}

// Head, body, arm and leg pieces trade at the rate of their weight class: entries 5 to 7
// of the row for classes 1 to 3, 10 for any other class and for a piece past its table.
TEST(TradeValues, ArmourTradesAtItsWeightClasssRate) {
  PersonalData p = trade_personal();
  std::array<std::int16_t, 14> rates;
  rates.fill(10);
  // Three different rates, none equal to the usual 10, so a wrong class or the fallback cannot
  // pass for the right one.
  rates[5] = 15, rates[6] = 25, rates[7] = 35;
  p.menu_texts.trade.member_rates = {rates, rates};
  for (std::size_t k = 6; k <= 9; ++k) {
    p.menus.item_tables.prices[k].assign(6, 100);
    // Five weight rows against six prices: id 5 has a price but no weight, which is the piece past
    // its table. Each id doubles as its weight class.
    p.menus.equipment.rows[k].resize(5);
    for (std::size_t id = 0; id < 5; ++id) p.menus.equipment.rows[k][id].weight = std::int16_t(id);
  }
  struct Case {
    const char* name;
    std::int32_t kind, id, rate;
  } kCases[] = {
      {"a class-0 head piece", 6, 0, 10},  {"a class-1 head piece", 6, 1, 15}, {"a class-2 body piece", 7, 2, 25},
      {"a class-3 arm piece", 8, 3, 35},   {"a class-1 leg piece", 9, 1, 15},  {"a class-4 leg piece", 9, 4, 10},
      {"a piece past its table", 6, 5, 10},
  };
  // Affinity is 0 in a zeroed save, so no bonus is mixed into the rates.
  const SaveData s = save_with({});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::int32_t piece = item(c.kind, c.id);
    // Given by the player, and asked for by it.
    const TradeOffer given{item(10, 0), 1, {piece, -1, -1}, {2, 0, 0}};
    // A class-2 body piece gives 100 * 2 * 25 = 5000. The wanted item must differ from the piece,
    // as an item given back for itself counts 0.
    EXPECT_EQ(trade_values(s, p, kPartyMemberFlag, 2, given)[1], 100 * 2 * c.rate);
    const TradeOffer wanted{piece, 3, {-1, -1, -1}, {0, 0, 0}};
    EXPECT_EQ(trade_values(s, p, kPartyMemberFlag, 2, wanted)[0], 100 * 3 * c.rate);
  }
}

TEST(TradeValues, TownOffersMatchByIdKindAndCount) {
  struct Case {
    const char* name;
    std::array<std::int32_t, 3> given, counts;
    // The second number counts the real items matched. The first also counts an asked place that
    // is empty, so giving nothing already yields 1 for the empty third place.
    std::pair<std::int32_t, std::int32_t> match;
  } kCases[] = {
      {"nothing given", {-1, -1, -1}, {0, 0, 0}, {1, 0}},
      {"one of two matched", {item(10, 1), -1, -1}, {2, 0, 0}, {2, 1}},
      {"both matched, the third place empty", {item(10, 2), item(10, 1), -1}, {1, 5, 0}, {3, 2}},
      {"too few units", {item(10, 1), item(10, 2), -1}, {1, 1, 0}, {2, 1}},
      {"the same id of another kind", {item(11, 1), item(10, 2), -1}, {2, 1, 0}, {2, 1}},
  };
  const PersonalData p = trade_personal();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TradeOffer offer;
    offer.given = c.given, offer.given_counts = c.counts;
    // The order of the given items does not matter and more units than asked are accepted: 5 of
    // 10/1 meet the 2 asked. One unit of it does not, which leaves only 10/2 matched.
    EXPECT_EQ(tpc_offer_match(p, 0, 0, offer), c.match);
  }
  // A character with no row in the table matches nothing, not even an empty place.
  EXPECT_EQ(tpc_offer_match(p, 5, 0, TradeOffer{}), (std::pair<std::int32_t, std::int32_t>{0, 0}));
}

TEST(TradeCounter, ByVolumeAndPartner) {
  struct Case {
    std::uint8_t volume;
    std::uint32_t flags;
    std::int16_t character;
    // Without a value the partner has no counter and a trade with it is not counted.
    std::optional<std::size_t> at;
  } kCases[] = {
      {0, kPartyMemberFlag, 3, 26732}, {0, 0x18, 30, 26747},        {0, 0x2000000, 70, 26730},
      {1, kPartyMemberFlag, 17, 26746}, {1, kPartyMemberFlag, 18, 35960}, {1, 0x18, 79, 26796},
      {1, 0x18, 120, 35968},            {1, 0x2000000, 70, std::nullopt}, {2, 0x18, 121, 35967},
      {2, 0x18, 180, 35964},            {3, 0x18, 181, 35963},           {1, 0x18, 182, 35965},
      {1, 0x18, 183, 35966},            {1, 0x18, 184, std::nullopt},    {0, 0x18, 121, 26730},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(std::make_tuple(int(c.volume), c.flags, c.character)));
    // Members count at 26729 + character, so 3 gives 26732 and 17 gives 26746. Traders 30 and 79
    // fit 26717 + character. Higher numbers have single bytes near 35960 that do not follow the
    // character order, and on volume 0 partners 70 and 121 share member 1's byte, 26730.
    EXPECT_EQ(trade_counter_offset(c.volume, c.flags, c.character), c.at);
  }
}

// The deal does not weigh the goods again. The first case gives 30 * 3 * 20 = 1800 for an item
// worth 2000 and still goes through, so the caller has to compare the values before calling.
TEST(TradeDeal, ChangesOnlyTheInventoryTheUsedOfferAndTheCounter) {
  struct Case {
    const char* name;
    std::int32_t volume;
    std::uint32_t flags;
    std::int16_t character;
    std::vector<std::uint32_t> inventory;
    TradeOffer offer;
    // Written before the deal, so the case at 99 can show that the counter stops there instead of
    // going to 100.
    std::uint8_t counter_before;
    TradeOutcome outcome;
    // Offset and length of each region that must change. An empty list means the deal is refused
    // and nothing may change.
    std::vector<std::pair<std::size_t, std::size_t>> diff;
  };
  const std::size_t inv = inventory_offset(0);
  // Forty different items leave no free slot. Slot 0 holds three of 10/1, so giving all three
  // frees it and giving two does not. The rest are of kind 0, which sorts before kind 10, so the
  // item received ends up last and the whole 160 bytes shift.
  std::vector<std::uint32_t> full(40);
  for (std::uint32_t i = 0; i < 40; ++i) full[i] = word(0, 100 + i, 1);
  full[0] = word(10, 1, 3);
  const Case kCases[] = {
      {"a member's deal", 1, kPartyMemberFlag, 2, {word(10, 1, 3)},
       {item(10, 0), 1, {item(10, 1), -1, -1}, {3, 0, 0}}, 0, TradeOutcome::Done,
       {{inv, 8}, {kMember2Entries, 4}, {26731, 1}}},
      {"95 held and 5 more is refused", 1, kPartyMemberFlag, 2, {word(10, 0, 95), word(10, 1, 3)},
       {item(10, 0), 5, {item(10, 1), -1, -1}, {3, 0, 0}}, 0, TradeOutcome::TooMany, {}},
      {"a full inventory keeping every given item is refused", 1, kPartyMemberFlag, 2, {},
       {item(10, 0), 1, {item(10, 1), -1, -1}, {2, 0, 0}}, 0, TradeOutcome::NoRoom, {}},
      {"a full inventory where a given item is used up", 1, kPartyMemberFlag, 2, {},
       {item(10, 0), 1, {item(10, 1), -1, -1}, {3, 0, 0}}, 0, TradeOutcome::Done,
       // The item received goes in its kind's place, moving the entries after it.
       {{inv, 160}, {kMember2Entries, 4}, {26731, 1}}},
      {"a full inventory giving an item it does not hold is refused", 1, kPartyMemberFlag, 2, {},
       {item(10, 0), 1, {item(10, 5), -1, -1}, {1, 0, 0}}, 0, TradeOutcome::NoRoom, {}},
      {"a counter at 99 stays there", 1, kPartyMemberFlag, 2, {word(10, 1, 3)},
       {item(10, 0), 1, {item(10, 1), -1, -1}, {3, 0, 0}}, 99, TradeOutcome::Done,
       {{inv, 8}, {kMember2Entries, 4}}},
      {"a town player character on a later volume counts nothing", 1, 0x2000000, 66, {word(10, 1, 2)},
       {item(10, 0), 1, {item(10, 1), -1, -1}, {2, 0, 0}}, 0, TradeOutcome::Done, {{inv, 4}, {7804, 1}}},
      {"a town player character on the first volume counts at member 1's byte", 0, 0x2000000, 66,
       {word(10, 1, 2)}, {item(10, 0), 1, {item(10, 1), -1, -1}, {2, 0, 0}}, 0, TradeOutcome::Done,
       {{inv, 4}, {7804, 1}, {26730, 1}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const PersonalData p = trade_personal(c.volume);
    SaveData s = save_with({});
    // An empty list in a case stands for the full inventory, not for an empty one.
    const auto& inventory = c.inventory.empty() ? full : c.inventory;
    for (std::size_t i = 0; i < inventory.size(); ++i) s.set_u32(inv + 4 * i, inventory[i]);
    for (std::size_t e = 0; e < 16; ++e) s.set_u32(kMember2Entries + 4 * e, kEmpty);
    s.set_u32(kMember2Entries, word(10, 0, 1));
    // Shows the first town offer only. Together with the single member entry above, this gives
    // either sort of partner exactly one offer.
    s.set_u8(7804, 1);
    if (const auto at = trade_counter_offset(std::uint8_t(c.volume), c.flags, c.character))
      s.set_u8(*at, c.counter_before);
    TradePartner partner = trade_partner_of(std::uint8_t(c.volume), c.flags, c.character);
    // An arbitrary number that has to come back in the turn event, which proves that the event
    // names this partner.
    partner.index = 7;
    const OfferList offers = trade_offer_list(s, p, partner);
    ASSERT_EQ(offers.count, 1);
    // Copied after the set-up, so that only the deal's own writes count as differences.
    const SaveData before = s;
    std::vector<FieldUiEvent> pushed;
    // The sink drops what it gets: the test reads the journal from the collection instead, which
    // has to be open before the deal runs.
    struct NoSink : events::JournalSink {
      void record(std::uint64_t, const events::Event&, const events::EventContext&) override {}
      void write(std::uint64_t) override {}
    };
    events::JournalSinks sinks;
    sinks.push_back(std::make_unique<NoSink>());
    auto guard = events::begin_collection(sinks);
    EXPECT_EQ(trade_execute(s, p, partner, offers, c.offer, pushed), c.outcome);
    const std::vector<events::Event> got = events::finish_collection(std::move(guard));
    if (c.diff.empty()) {
      // A refusal must come before the first write. A deal that removed the given items and then
      // found no room would fail here.
      EXPECT_EQ(std::vector<std::uint8_t>(s.bytes().begin(), s.bytes().end()),
                std::vector<std::uint8_t>(before.bytes().begin(), before.bytes().end()));
      EXPECT_TRUE(pushed.empty());
      EXPECT_TRUE(got.empty());
      continue;
    }
    expect_diff(before, s, c.diff);
    // Holds for each finished case because they all ask for one 10/0 and start with none.
    EXPECT_EQ(battle::items::count(s, 0, 10, 0), 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], events::Event(events::GotItem{{10, 0}, 1, events::ItemSource::Trade}));
    ASSERT_EQ(pushed.size(), 2u);
    // The sound comes before the partner's turn, and the order is part of the check.
    EXPECT_EQ(pushed[0].kind, event_kind::kSound);
    EXPECT_EQ(pushed[0].a, 74);
    EXPECT_EQ(pushed[1].kind, event_kind::kTurn);
    EXPECT_EQ(pushed[1].a, 7);
  }
}

}  // namespace trade_test
}  // namespace tovel::fieldui

namespace tovel::fieldui {
namespace trade_test {

// The two trade menus run through the whole frame with party member 2 as the partner.
struct TradeRig {
  std::unique_ptr<FieldUiState> ui = testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  std::uint64_t value = 5;
  HostInput input = testing::town_input();
  PadFrame pad;
  std::int32_t counter = 0;
  std::vector<FieldUiEvent> events;
  static constexpr std::int32_t kPartner = 0x1000002;

  TradeRig() {
    PersonalData p = trade_personal();
    // At 300 a single unit is worth 300 * 1 * 20 = 6000 against the 2000 asked, so one added item
    // is enough to reach the question.
    p.menus.item_tables.prices[10][1] = 300;
    // The texts are M0 to M5, which lets a test tell from the box which message was chosen.
    for (int i = 0; i < 6; ++i) p.menu_texts.trade.messages.push_back({Bytes{'M', std::uint8_t('0' + i)}, {}, {}});
    ui->personal = std::move(p);
    MenuController& m = ui->ctrl;
    m.started = m.display_made = true;
    m.lists.resize(std::max<std::size_t>(m.lists.size(), kMenuIds));
    m.current = m.requested = 48;
    m.talk_partner = {1, 2, kPartner};
    CharaView partner;
    // The same reference as in talk_partner, so the subject in front of the player is the one
    // being talked to.
    partner.reference = kPartner;
    input.subject = partner;
    SaveData& s = *context.save;
    const std::size_t inv = inventory_offset(0);
    for (std::size_t i = 0; i < 40; ++i) s.set_u32(inv + 4 * i, kEmpty);
    s.set_u32(inv, word(10, 1, 3));
    for (std::size_t e = 0; e < 16; ++e) s.set_u32(kMember2Entries + 4 * e, kEmpty);
    // The only offer sits in the second entry, so a menu that confused the cursor's row 0 with the
    // entry's place 1 would clear the wrong word.
    s.set_u32(kMember2Entries + 4, word(10, 0, 1));
    // Member 2's record: the flags at 8 make it a party member and the number at 12 says which
    // one.
    s.set_u32(29832 + 220 * 2 + 8, kPartyMemberFlag);
    s.set_u16(29832 + 220 * 2 + 12, 2);
  }
  void frame(std::uint32_t pressed = 0) {
    pad.pressed = pressed;
    ui->run(pad, input, context, value, ++counter);
    // Events are moved out each frame, so none is counted twice and a test can clear the list to
    // look only at what follows.
    events.insert(events.end(), ui->events.begin(), ui->events.end());
    ui->events.clear();
  }
  // Confirm every other frame until the condition holds.
  bool confirm_until(const std::function<bool()>& done, int limit = 200) {
    // The frames between presses let go of the button and give windows time to open. The condition
    // is tested before each frame, so no press is sent once it holds.
    for (int i = 0; i < limit && !done(); ++i) frame(i % 2 ? desktop::confirm_mask(context) : 0);
    return done();
  }
  bool wait_until(const std::function<bool()>& done, int limit = 200) {
    for (int i = 0; i < limit && !done(); ++i) frame();
    return done();
  }
  MenuController& c() { return ui->ctrl; }
};

// Menu 48 picks the wanted item and menu 49 collects the given ones; the trade state carries the
// choice from one to the other.
TEST(TradeMenus, AMemberTakesTheOfferAndTheGiftGoesToItsReaction) {
  TradeRig rig;
  const SaveData before = *rig.context.save;
  rig.frame();
  EXPECT_EQ(rig.c().step, 1) << "the greeting";
  ASSERT_TRUE(rig.confirm_until([&] { return rig.c().step == 3; }));
  EXPECT_EQ(rig.c().trade.mode, 1);
  EXPECT_EQ(menu_list(rig.c().lists, 48).item_count, 1);
  rig.frame(desktop::confirm_mask(rig.context));
  EXPECT_EQ(rig.c().trade.wanted, item(10, 0));
  EXPECT_EQ(rig.c().trade.wanted_count, 1);
  ASSERT_TRUE(rig.wait_until([&] { return rig.c().current == 49; }));
  ASSERT_TRUE(rig.confirm_until([&] { return rig.c().step == 3; }));
  EXPECT_EQ(rig.c().trade.mode, 2);
  // Too little put up: the confirm adds the item under the cursor instead.
  rig.frame(desktop::confirm_mask(rig.context));
  // Nothing is put up yet, so 0 is below 2000 and confirm acts as an add. The next press finds
  // 6000 and asks the question.
  EXPECT_EQ(rig.c().trade.given[0], item(10, 1));
  EXPECT_EQ(rig.c().trade.given_counts[0], 1);
  EXPECT_EQ(rig.c().step, 3);
  // One unit at 300 and rate 20 covers the 2000 asked: the question, answered yes.
  rig.frame(desktop::confirm_mask(rig.context));
  ASSERT_TRUE(rig.wait_until([&] { return rig.c().step == 5; }));
  EXPECT_EQ(rig.c().trade.mode, 3);
  ASSERT_TRUE(rig.confirm_until([&] { return rig.c().step == 7; }));
  ASSERT_TRUE(rig.confirm_until([&] { return rig.c().step == 8; }));
  // Drops the events of the menus so far. No button is pressed after this until the thanks talk is
  // open, so the reaction must start by itself.
  rig.events.clear();
  // The member's reaction takes the first given item over: its thanks talk plays to
  // its answer, then the trade ends with the place number.
  ASSERT_TRUE(rig.wait_until([&] { return rig.c().pending.has_value(); }, 20));
  // The 1 is the place of the used offer entry, and it is carried on into the final step as well.
  EXPECT_EQ(*rig.c().pending, trade_thanks_step(1));
  EXPECT_TRUE(rig.c().talk.has_value()) << "the thanks talk is open";
  rig.frame();
  EXPECT_EQ(*rig.c().pending, trade_thanks_step(1)) << "the talk waits for its answer";
  ASSERT_TRUE(rig.confirm_until([&] { return rig.c().pending != trade_thanks_step(1); }, 60));
  ASSERT_TRUE(rig.c().pending.has_value());
  EXPECT_EQ(*rig.c().pending, MenuStep::make(3, 1));
  EXPECT_FALSE(rig.c().talk.has_value());
  // Two inventory slots change, as one 10/0 comes in and 10/1 drops from 3 to 2. The other changes
  // are the used offer at place 1 and member 2's counter, 26729 + 2.
  expect_diff(before, *rig.context.save, {{inventory_offset(0), 8}, {kMember2Entries + 4, 4}, {26731, 1}});
  EXPECT_EQ(battle::items::count(*rig.context.save, 0, 10, 0), 1);
  EXPECT_EQ(battle::items::count(*rig.context.save, 0, 10, 1), 2);
}

TEST(TradeMenus, NothingToTradeTellsSoAndLeaves) {
  TradeRig rig;
  SaveData& s = *rig.context.save;
  s.set_u32(inventory_offset(0), kEmpty);
  rig.frame();
  rig.frame();
  // The member still has an offer, so it is the empty inventory alone that leads to this step.
  EXPECT_EQ(rig.c().step, 21);
  ASSERT_TRUE(rig.ui->ctrl.box.lines[0]);
  EXPECT_EQ(*rig.ui->ctrl.box.lines[0], (Bytes{'M', '3'}));
  ASSERT_TRUE(rig.confirm_until([&] { return rig.c().requested != 48; }));
}

TEST(TradeMenus, WithoutAPartnerBothMenusCloseAtOnce) {
  for (MenuId id : {MenuId{48}, MenuId{49}}) {
    SCOPED_TRACE(id);
    TradeRig rig;
    // The subject is gone while talk_partner is still set, as when the partner leaves during a
    // talk.
    rig.input.subject.reset();
    rig.c().current = rig.c().requested = id;
    menu_list(rig.c().lists, id).parent = 2;
    rig.frame();
    // One frame is enough, and the request goes to the list's parent.
    EXPECT_EQ(rig.c().requested, 2);
  }
}

}  // namespace trade_test
}  // namespace tovel::fieldui

namespace tovel::fieldui {
namespace trade_test {

// The screen of the trade rig's state drawn once; what the layers hold afterwards.
struct DrawnScreen {
  TradeRig rig;
  void draw() {
    MenuController& c = rig.c();
    // Drawing adds records to these lists, so a second draw without clearing would still show the
    // first one's.
    for (SprList& l : c.layers.plain) l.records.clear();
    for (SprList& l : c.layers.faces) l.records.clear();
    c.levels.window = 128;
    FieldUiFrame frame = FieldUiFrame::build(rig.input);
    rig.ui->fill_context(frame, rig.pad, rig.context, 1);
    frame.subject = rig.input.subject;
    trade_draw(*rig.ui, frame);
  }
  std::vector<SprRecord>& layer(std::size_t n) { return rig.c().layers.plain[n].records; }
  std::vector<SprRecord>& slot(std::size_t n) { return rig.c().layers.faces[n].records; }
  // The count texts drawn at that x, top to bottom.
  std::vector<std::string> counts_at(float x) {
    std::vector<std::string> out;
    // Matches x exactly, so each column of counts is read apart from the others. Records without a
    // text are skipped.
    for (const SprRecord& r : layer(10))
      if (r.text && r.x == x) out.emplace_back(r.text->begin(), r.text->end());
    return out;
  }
  // The meter's pieces at y 92: (x, width, colour entry).
  std::vector<std::array<std::int32_t, 3>> meter() {
    std::vector<std::array<std::int32_t, 3>> out;
    // Neighbouring steps of one colour arrive as a single wide piece. Colour entry 6 is lit, 0 is
    // unlit.
    for (const SprRecord& r : slot(0))
      if (r.y == 92) out.push_back({std::int32_t(r.x), std::int32_t(r.width), r.colour[0]});
    return out;
  }
};

TEST(TradeScreen, RowsShowWhatIsLeftAndTheGivenItemUnderTheCursorStandsOut) {
  DrawnScreen s;
  SaveData& save = *s.rig.context.save;
  save.set_u32(inventory_offset(0), word(10, 1, 5));
  save.set_u32(inventory_offset(0) + 4, word(10, 2, 1));
  save.set_u32(kMember2Entries, word(10, 4, 2));
  TradeOffer& t = s.rig.c().trade;
  t.mode = 2;
  t.wanted = item(10, 0), t.wanted_count = 1, t.offer_index = 1;
  // Two of the five 10/1 are put up but still in the save. The screen does the subtraction, and
  // the inventory changes only when the deal is made.
  t.given = {item(10, 1), -1, -1}, t.given_counts = {2, 0, 0};
  t.inventory_row = 0;
  s.draw();
  // Offers: entry 0 held 2, the chosen entry 1 its whole count asked, so 0 left.
  EXPECT_EQ(s.counts_at(174), (std::vector<std::string>{" 2", " 0"}));
  // Inventory: 5 held with 2 put up shows 3.
  EXPECT_EQ(s.counts_at(428), (std::vector<std::string>{" 3", " 1"}));
  EXPECT_EQ(s.counts_at(446), (std::vector<std::string>{" 2"}));
  const auto given = std::find_if(s.slot(0).begin(), s.slot(0).end(), [](const SprRecord& r) { return r.cell == 5; });
  ASSERT_NE(given, s.slot(0).end());
  // Entry 22 marks the given item while the inventory cursor is on the same item.
  EXPECT_EQ(given->colour[0], 22);
  // The cursor leaving the item puts it back in the plain colour.
  t.inventory_row = 1;
  s.draw();
  const auto plain = std::find_if(s.slot(0).begin(), s.slot(0).end(), [](const SprRecord& r) { return r.cell == 5; });
  ASSERT_NE(plain, s.slot(0).end());
  EXPECT_EQ(plain->colour[0], 7);
  EXPECT_EQ(s.slot(2).size(), 2u);
}

TEST(TradeScreen, TheMeterLightsTheStepsTheGivenItemsCover) {
  struct Case {
    const char* name;
    std::uint32_t wanted_price, first, second;
    std::vector<std::array<std::int32_t, 3>> pieces;
  } kCases[] = {
      {"30 and 20 of 100 light two", 100, 30, 20, {{225, 32, 6}, {257, 32, 0}}},
      {"100 or more lights all four", 100, 60, 40, {{225, 64, 6}}},
      {"nothing asked lights none", 0, 30, 0, {{225, 128, 0}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DrawnScreen s;
    auto& prices = s.rig.ui->personal.menus.item_tables.prices[14];
    prices.assign(4, 0);
    prices[0] = c.wanted_price, prices[1] = c.first, prices[2] = c.second;
    // Equal rates on both sides cancel out, so the steps follow from the prices: 30 and 20 of 100
    // make half, two steps of 16 pixels.
    std::array<std::int16_t, 14> tens;
    tens.fill(10);
    s.rig.ui->personal.menu_texts.trade.member_rates = {tens, tens};
    TradeOffer& t = s.rig.c().trade;
    t.mode = 2;
    t.wanted = item(14, 0), t.wanted_count = 1;
    t.given = {item(14, 1), item(14, 2), -1}, t.given_counts = {1, 1, 0};
    s.draw();
    // An asked price of 0 lights nothing even though 30 is given, so the share is not taken as
    // full when there is nothing to divide by.
    EXPECT_EQ(s.meter(), c.pieces);
  }
}

TEST(TradeScreen, ATownPlayerCharactersMeterCountsItsMatchedItems) {
  DrawnScreen s;
  SaveData& save = *s.rig.context.save;
  // The rig's {1, 2} led to member 2's record in the save; {0, 0} leads to the first card in the
  // people table set below.
  s.rig.c().talk_partner = {0, 0, TradeRig::kPartner};
  PcCard town;
  town.a = 0x2000000, town.d = 66;
  s.rig.ui->personal.menu_texts.trade.people = {town};
  save.set_u8(7804, 1);
  TradeOffer& t = s.rig.c().trade;
  t.mode = 2;
  t.wanted = item(10, 0), t.wanted_count = 1, t.offer_index = 0;
  t.given = {item(10, 1), -1, -1}, t.given_counts = {2, 0, 0};
  s.draw();
  // Prices play no part here. One of the two asked items lights 16 of the 64 pixels, and both
  // together light them all.
  EXPECT_EQ(s.meter(), (std::vector<std::array<std::int32_t, 3>>{{225, 16, 6}, {241, 48, 0}}));
  t.given = {item(10, 1), item(10, 2), -1}, t.given_counts = {2, 1, 0};
  s.draw();
  EXPECT_EQ(s.meter(), (std::vector<std::array<std::int32_t, 3>>{{225, 64, 6}}));
}

TEST(TradeScreen, FromTheQuestionOnTheListsAreHidden) {
  DrawnScreen s;
  TradeOffer& t = s.rig.c().trade;
  t.wanted = item(10, 0), t.wanted_count = 1;
  t.given = {item(10, 1), -1, -1}, t.given_counts = {1, 0, 0};
  t.mode = 2;
  s.draw();
  // Has to be read before the next draw, which clears the layer.
  const std::size_t frames_with_lists = s.layer(0).size();
  EXPECT_FALSE(s.slot(1).empty());
  EXPECT_FALSE(s.layer(14).empty());
  t.mode = 3;
  s.draw();
  EXPECT_LT(s.layer(0).size(), frames_with_lists);
  // Mode 3 drops the lists' records altogether instead of dimming them, and the window layer
  // shrinks because only the lists' frames go.
  EXPECT_TRUE(s.slot(1).empty());
  EXPECT_TRUE(s.slot(2).empty());
  EXPECT_TRUE(s.layer(14).empty());
  // The given item keeps its plain colour while the question runs.
  const auto given = std::find_if(s.slot(0).begin(), s.slot(0).end(), [](const SprRecord& r) { return r.cell == 5; });
  ASSERT_NE(given, s.slot(0).end());
  EXPECT_EQ(given->colour[0], 7);
  // With no subject only the count pen is touched.
  s.rig.input.subject.reset();
  s.draw();
  EXPECT_TRUE(s.layer(0).empty());
  EXPECT_TRUE(s.slot(0).empty());
}

}  // namespace trade_test
}  // namespace tovel::fieldui

namespace tovel::fieldui {
namespace trade_test {

TEST(TradeWords, RandomWordsAndPartnersOnlyReadInsideTheBlock) {
  const PersonalData p = trade_personal();
  // The fixed seed makes a failing round come out the same in each run.
  std::mt19937 random(104);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    SaveData s = save_with({});
    // Raw words, so kinds without a table, ids past their tables and counts up to 255 all turn up.
    for (std::size_t i = 0; i < 40; ++i) s.set_u32(inventory_offset(0) + 4 * i, std::uint32_t(random()));
    const std::uint32_t flags[] = {kPartyMemberFlag, kTraderFlags, 0x2000000u, 0};
    // The character runs from -20 to 179. The subtraction wraps in the generator's unsigned type
    // and the cast brings it back to a negative number.
    TradePartner partner = trade_partner_of(std::uint8_t(random() % 4), flags[random() % 4],
                                            static_cast<std::int16_t>(random() % 200 - 20));
    // From -20 to 36279, so the entries may start before the block, cross its end at 36228 or lie
    // wholly past it.
    if (random() % 4 == 0) partner.where = std::int64_t(random() % 36300) - 20;
    // Guards the test's own writes: random offers are stored only where all 64 bytes fit, while
    // the calls below still get the bad places.
    if (partner.kind == 0 && partner.where >= 0 && partner.where + 64 <= 36228)
      for (std::size_t e = 0; e < 16; ++e) s.set_u32(std::size_t(partner.where) + 4 * e, std::uint32_t(random()));
    const OfferList offers = trade_offer_list(s, p, partner);
    ASSERT_LE(offers.count, 16);
    TradeOffer offer;
    // The mask clears the top bits of id and kind and the count byte, leaving a well-formed item
    // that may still have no price.
    offer.wanted = std::int32_t(random() & 0x7F7FFF);
    offer.wanted_count = std::int32_t(random() % 120);
    for (std::size_t j = 0; j < 3; ++j) {
      offer.given[j] = random() % 3 == 0 ? -1 : std::int32_t(random() & 0x7F7FFF);
      offer.given_counts[j] = std::int32_t(random() % 200);
    }
    // From -2 to 17, so the index can fall on either side of the 16 places of the list.
    offer.offer_index = std::int32_t(random() % 20) - 2;
    (void)trade_values(s, p, partner.flags, partner.character, offer);
    (void)tpc_offer_match(p, std::int32_t(random() % 3) - 1, std::int32_t(random() % 5) - 1, offer);
    // The outcome is ignored, since refused and finished deals are equally fine here. What counts
    // is that the calls return for such input.
    std::vector<FieldUiEvent> pushed;
    (void)trade_execute(s, p, partner, offers, offer, pushed);
    EXPECT_EQ(s.bytes().size(), SaveData::kSize);
  }
}

}  // namespace trade_test
}  // namespace tovel::fieldui
