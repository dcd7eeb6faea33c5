// Trade values and the deal. A partner's entries are read through checked reads: an
// entry past the block is no offer, and the deal never clears one there.
#include "tovel/fieldui/menus/trade.h"

#include "tovel/battle/items.h"
#include "tovel/data/error.h"
#include "tovel/data/savedata.h"
#include "tovel/events/event.h"
#include "tovel/fieldui/events.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/personal.h"

namespace tovel::fieldui {

namespace trade_rules {

constexpr std::size_t kBlockBytes = 36228;
constexpr std::uint32_t kNoItem = 0xFFFFFFFFu;
constexpr std::size_t kTownOfferBytes = 7804;
constexpr std::int16_t kFirstTown = 66, kLastTown = 79;
constexpr std::int32_t kCounterCap = 99;
constexpr std::int32_t kHeldCap = 100;
// Party member 1 values each unit of this item at a fixed worth before rate and bonus.
constexpr std::int32_t kSpecialKind = 14, kSpecialId = 10;
constexpr std::uint32_t kSpecialWorth = 50000;

// Volume 0 stands apart from all the others: the save offsets, the member range and the counters
// depend on this test.
bool later(std::uint8_t volume) { return volume != 0; }
bool is_town(std::int16_t c) { return c >= kFirstTown && c <= kLastTown; }
bool is_member(std::uint32_t flags) { return (flags & kPartyMemberFlag) != 0; }
// The member flag wins over the trader flags, and characters 66 to 79 are towns, whose offers
// follow other rules.
bool is_trader(std::uint32_t flags, std::int16_t c) { return !is_member(flags) && (flags & kTraderFlags) != 0 && !is_town(c); }

// An item word holds its id in the low 16 bits and its kind in the seven above: 0x000E000A is kind
// 14, id 10. A negative word would still yield numbers, so callers that price or move items test
// the sign first.
std::int32_t kind_of(std::int32_t word) { return (word >> 16) & 0x7F; }
std::int32_t id_of(std::int32_t word) { return word & 0xFFFF; }

// An offset that is negative, or whose four bytes run past the block, reads as kNoItem, so the
// caller needs no bounds check of its own.
std::uint32_t checked_u32(const SaveData& save, std::int64_t at) {
  if (at < 0) return kNoItem;
  const auto bytes = save.bytes();
  if (static_cast<std::size_t>(at) + 4 > std::min(bytes.size(), kBlockBytes)) return kNoItem;
  return read_u32_at(bytes, static_cast<std::size_t>(at)).value_or(kNoItem);
}

std::uint32_t price(const PersonalData& personal, std::int32_t word) {
  if (word < 0) return 0;
  return battle::items::item_price(personal.menus.item_tables, kind_of(word), id_of(word));
}

// The rate row of the partner: a member's, a trader slot's, or none (every rate 10).
const std::array<std::int16_t, 14>* rate_row(const PersonalData& personal, std::uint32_t flags, std::int16_t c,
                                             bool& fixed_ten) {
  const TradeTextSet& t = personal.menu_texts.trade;
  // A null row has two meanings, and this flag tells them apart. Set, it makes every rate 10;
  // clear, it means a member or trader without a row, whose goods mostly rate 0.
  fixed_ten = false;
  if (is_member(flags)) {
    // The table starts with character 1, so character 0 has no row.
    if (c >= 1 && static_cast<std::size_t>(c - 1) < t.member_rates.size()) return &t.member_rates[std::size_t(c - 1)];
    return nullptr;
  }
  if (is_trader(flags, c)) {
    const std::int32_t g = battle::items::kind_group(static_cast<std::uint8_t>(personal.volume), c);
    if (g >= 0 && static_cast<std::size_t>(g) < t.trader_rates.size()) return &t.trader_rates[std::size_t(g)];
    return nullptr;
  }
  fixed_ten = true;
  return nullptr;
}

// The class that picks a head, body, arm or leg piece's rate: its weight class; a piece
// past its table has none and trades at the plain rate.
std::int32_t equipment_class(const PersonalData& personal, std::int32_t kind, std::int32_t id) {
  return personal.menus.equipment.weight_class(kind, id).value_or(0);
}

// The fourteen columns are shared out by kind: 10 to 14 take columns 0 to 4, weight classes 1 to 3
// of kinds 6 to 9 take 5 to 7, and kinds 0 to 5 take 8 to 13. Kind 12 reads column 2, a class 2
// piece column 6, and kind 3 column 11.
std::int32_t rate(const PersonalData& personal, const std::array<std::int16_t, 14>* row, bool fixed_ten,
                  std::int32_t word) {
  if (fixed_ten) return 10;
  const std::int32_t kind = kind_of(word);
  if (kind >= 6 && kind <= 9) {
    const std::int32_t cls = equipment_class(personal, kind, id_of(word));
    if (cls < 1 || cls > 3) return 10;
    return row ? (*row)[std::size_t(4 + cls)] : 0;
  }
  if (kind >= 10 && kind <= 14) return row ? (*row)[std::size_t(kind - 10)] : 0;
  if (kind >= 0 && kind <= 5) return row ? (*row)[std::size_t(8 + kind)] : 0;
  return 10;
}

// Records are 220 bytes long, in two runs: character 17 is at 33572, but 18 is at 35300, not
// directly after it.
std::size_t member_record(std::int32_t c) {
  return c < 18 ? 29832 + 220 * std::size_t(c) : 31340 + 220 * std::size_t(c);
}

// One point for each 200 of affinity, and five more from 1200 up: 1199 gives 5, 1200 gives 11. A
// character outside the volume's members gives 0.
std::int32_t affinity_bonus(const SaveData& save, std::uint8_t volume, std::int32_t c) {
  const std::int32_t last = later(volume) ? 20 : 17;
  if (c < 0 || c > last) return 0;
  const std::size_t at = member_record(c) + 218;
  const auto bytes = save.bytes();
  if (at + 2 > bytes.size()) return 0;
  const auto affinity = static_cast<std::int16_t>(read_u16_at(bytes, at).value_or(0));
  return affinity / 200 + (affinity >= 1200 ? 5 : 0);
}

// Of an offer's four words, the first is what the town gives; the other three are what it wants
// and are read in tpc_offer_match.
std::uint32_t town_given(const PersonalData& personal, std::int64_t row, std::int32_t k) {
  const auto& towns = personal.menu_texts.trade.town_offers;
  if (row < 0 || static_cast<std::size_t>(row) >= towns.size() || k < 0 || k > 2) return kNoItem;
  return towns[std::size_t(row)][std::size_t(k)][0];
}

// The player's choice is a place in the shortened list; this turns it back into the entry's own
// number, or -1 when the place is out of range.
std::int32_t town_offer_number(const OfferList& offers, const TradeOffer& offer) {
  if (offer.offer_index < 0 || offer.offer_index > 15) return -1;
  return offers.entries[std::size_t(offer.offer_index)];
}

}  // namespace trade_rules

// The kind says how to read where: for 0 it is a byte offset into the save, with 64 bytes for a
// partner's 16 words; for 1 it is a row of the town table. Member 2, for example, starts at 3708.
TradePartner trade_partner_of(std::uint8_t volume, std::uint32_t flags, std::int16_t c) {
  namespace r = trade_rules;
  TradePartner p;
  p.flags = flags, p.character = c;
  if (r::is_member(flags)) {
    if (c < 0) return p;
    p.kind = 0;
    p.where = c <= 17 ? 3580 + 64 * std::int64_t{c} : 33488 + 64 * (std::int64_t{c} - 1);
    // A member above 17 does not exist in volume 0, and kind 2 yields no offers.
    if (c > 17 && !r::later(volume)) p.kind = 2;
  } else if ((flags & kTraderFlags) != 0 && !r::is_town(c)) {
    const std::int32_t g = battle::items::kind_group(volume, c);
    if (g < 0) return p;
    p.kind = 0;
    p.where = g >= 48 && r::later(volume) ? 31696 + 64 * std::int64_t{g} : 4732 + 64 * std::int64_t{g};
  } else if ((flags & kTraderFlags) != 0) {
    p.kind = 1;
    // Character 66 is row 0 and character 79 is row 13.
    p.where = c - r::kFirstTown;
  }
  return p;
}

std::uint32_t offer_word(const SaveData& save, const PersonalData& personal, const TradePartner& partner,
                         std::int32_t e) {
  namespace r = trade_rules;
  if (e < 0 || e > 15) return r::kNoItem;
  if (partner.kind == 0) return r::checked_u32(save, partner.where + 4 * std::int64_t{e});
  if (partner.kind == 1) return r::town_given(personal, partner.where, e);
  return r::kNoItem;
}

// Closes the gaps: if only entries 0 and 3 are offered, the list holds 0, 3 and then -1 in the
// other places, with a count of 2. The stored numbers must stay the original ones, since the deal
// clears the entry by them.
OfferList trade_offer_list(const SaveData& save, const PersonalData& personal, const TradePartner& partner) {
  namespace r = trade_rules;
  OfferList list;
  list.entries.fill(-1);
  const std::int32_t n = partner.kind == 0 ? 16 : partner.kind == 1 ? 3 : 0;
  for (std::int32_t e = 0; e < n; ++e) {
    if (!is_offered(offer_word(save, personal, partner, e))) continue;
    if (partner.kind == 1) {
      // Each town has three bytes in the save, one for an offer, and a zero byte hides it. Row 1,
      // entry 2 is byte 7809.
      const std::int64_t at = std::int64_t(r::kTownOfferBytes) + 3 * partner.where + e;
      if (at < 0 || static_cast<std::size_t>(at) >= save.bytes().size() || save.u8_at(std::size_t(at)) == 0) continue;
    }
    list.entries[std::size_t(list.count++)] = static_cast<std::int16_t>(e);
  }
  return list;
}

// Value 0 is the wanted item's, and values 1 to 3 belong to the given ones, each price times count
// times rate. The products are unsigned, so a large one wraps and does not overflow a signed type.
std::array<std::int32_t, 4> trade_values(const SaveData& save, const PersonalData& personal, std::uint32_t flags,
                                         std::int16_t c, const TradeOffer& offer) {
  namespace r = trade_rules;
  bool fixed_ten = false;
  const auto* row = r::rate_row(personal, flags, c, fixed_ten);
  // The bonus raises only the given items, never the wanted one. A negative affinity becomes a
  // large unsigned number, and the wrapping sum with the rate still comes out as a subtraction.
  const std::uint32_t bonus =
      r::is_member(flags) ? std::uint32_t(r::affinity_bonus(save, std::uint8_t(personal.volume), c)) : 0;
  std::array<std::int32_t, 4> values{};
  const std::uint32_t base0 = r::price(personal, offer.wanted);
  values[0] = static_cast<std::int32_t>(base0 * std::uint32_t(offer.wanted_count) *
                                        std::uint32_t(r::rate(personal, row, fixed_ten, offer.wanted)));
  for (std::size_t j = 0; j < 3; ++j) {
    const std::int32_t word = offer.given[j];
    // Giving the very item that is wanted counts for nothing.
    if (word < 0 || word == offer.wanted) continue;
    const bool special = r::is_member(flags) && c == 1 && r::kind_of(word) == r::kSpecialKind &&
                         r::id_of(word) == r::kSpecialId;
    // With two of the special item, a rate of 10 and a bonus of 11, the value is 100000 times 21,
    // or 2100000.
    const std::uint32_t unit = special ? r::kSpecialWorth : r::price(personal, word);
    const std::uint32_t base = std::uint32_t(offer.given_counts[j]) * unit;
    values[j + 1] = static_cast<std::int32_t>(base * (std::uint32_t(r::rate(personal, row, fixed_ten, word)) + bonus));
  }
  return values;
}

// The first number counts the places that are satisfied, including those that ask for nothing; the
// second counts only those met by a given item. An offer that wants one thing and gets it returns
// 3 and 1.
std::pair<std::int32_t, std::int32_t> tpc_offer_match(const PersonalData& personal, std::int32_t row,
                                                      std::int32_t k, const TradeOffer& offer) {
  const auto& towns = personal.menu_texts.trade.town_offers;
  if (row < 0 || static_cast<std::size_t>(row) >= towns.size() || k < 0 || k > 2) return {0, 0};
  std::int32_t places = 0, matched = 0;
  for (std::size_t i = 1; i < 4; ++i) {
    const std::uint32_t want = towns[std::size_t(row)][std::size_t(k)][i];
    // The top byte is the amount asked for; the given count may be larger but not smaller.
    const std::int32_t count = std::int32_t(want >> 24);
    if (!is_item(want) || count == 0) {
      ++places;
      continue;
    }
    for (std::size_t j = 0; j < 3; ++j) {
      const auto given = static_cast<std::uint32_t>(offer.given[j]);
      if (offer.given[j] >= 0 && (given & 0x7FFF) == (want & 0x7FFF) &&
          ((given >> 16) & 0x7F) == ((want >> 16) & 0x7F) && offer.given_counts[j] >= count) {
        ++places, ++matched;
        break;
      }
    }
  }
  return {places, matched};
}

// A town wants all three places satisfied and ignores value. An unknown offer matches nothing and
// is refused. Any other partner compares values, and an equal sum is enough.
bool trade_accepted(const SaveData& save, const PersonalData& personal, const TradePartner& partner,
                    const OfferList& offers, const TradeOffer& offer) {
  namespace r = trade_rules;
  if (partner.kind == 1)
    return tpc_offer_match(personal, std::int32_t(partner.where), r::town_offer_number(offers, offer), offer).first >= 3;
  const auto v = trade_values(save, personal, partner.flags, partner.character, offer);
  // Added unsigned so the sum wraps, then compared as signed like the values themselves.
  const std::uint32_t sum = std::uint32_t(v[1]) + std::uint32_t(v[2]) + std::uint32_t(v[3]);
  return static_cast<std::int32_t>(sum) >= v[0];
}

// In volume 0 every partner has a counter, with 26730 as the fallback, which is also member 1's
// byte. In the later volumes a partner may have none, and trade_execute then counts nothing.
// Traders from 30 follow directly on the members: member 17 is at 26746, trader 30 at 26747.
std::optional<std::size_t> trade_counter_offset(std::uint8_t volume, std::uint32_t flags, std::int16_t c) {
  namespace r = trade_rules;
  const bool member = r::is_member(flags);
  // The counters go by the card's trader bits alone: the town range decides only where
  // the offers live.
  const bool trader_card = !member && (flags & 0x18) != 0;
  const bool trader = trader_card && c >= 30 && c <= 79;
  if (!r::later(volume)) {
    if (member && c >= 0) return 26729 + std::size_t(c);
    if (trader) return 26717 + std::size_t(c);
    return 26730;
  }
  if (member && c >= 0 && c <= 17) return 26729 + std::size_t(c);
  if (member && c > 17 && c <= 20) return 35942 + std::size_t(c);
  if (trader) return 26717 + std::size_t(c);
  if (!trader_card) return std::nullopt;
  // The later volumes' further traders each keep a byte of their own.
  switch (c) {
    case 120: return 35968;
    case 121: return 35967;
    case 180: return 35964;
    case 181: return 35963;
    case 182: return 35965;
    case 183: return 35966;
    default: break;
  }
  return std::nullopt;
}

// Returns places in the bag, not item words. Each place is four bytes, with the id in the first
// two and the kind in the third; a negative id or kind is skipped, and kind 15 is left out.
std::vector<std::int32_t> tradable_entries(const SaveData& save) {
  std::vector<std::int32_t> out;
  const std::size_t base = inventory_offset(0);
  for (std::int32_t i = 0; i < 40; ++i) {
    const std::size_t at = base + 4 * std::size_t(i);
    if (at + 4 > save.bytes().size()) break;
    const auto id = static_cast<std::int16_t>(save.u16_at(at));
    const auto kind = static_cast<std::int8_t>(save.u8_at(at + 2));
    if (id >= 0 && kind >= 0 && kind != 15) out.push_back(i);
  }
  return out;
}

// Does not weigh the offer itself, so trade_accepted has to be asked beforehand. Until the changed
// copy replaces the save, each refusal leaves the bag, the counter and the events as they were.
TradeOutcome trade_execute(SaveData& save, const PersonalData& personal, const TradePartner& partner,
                           const OfferList& offers, const TradeOffer& offer, std::vector<FieldUiEvent>& events) {
  namespace r = trade_rules;
  namespace items = battle::items;
  const auto wanted_kind = static_cast<std::int16_t>(r::kind_of(offer.wanted));
  const auto wanted_id = static_cast<std::int16_t>(r::id_of(offer.wanted));
  // 1.
  const std::int32_t held = items::count(save, 0, wanted_kind, wanted_id);
  // The total must stay below 100: holding 95, four more are allowed and five are not.
  if (held + offer.wanted_count >= r::kHeldCap) return TradeOutcome::TooMany;
  // 2. A new entry needs a free one, or one a given item empties.
  if (held == 0 && items::free_slot(save, 0) == -1) {
    bool frees = false;
    for (std::size_t j = 0; j < 3; ++j) {
      const std::int32_t word = offer.given[j];
      if (word < 0) continue;
      const std::int32_t have = items::count(save, 0, std::int16_t(r::kind_of(word)), std::int16_t(r::id_of(word)));
      if (have - offer.given_counts[j] <= 0) frees = true;
    }
    if (!frees) return TradeOutcome::NoRoom;
  }
  // 3. On a copy: an offer naming items the bag does not hold frees no entry, and the bag
  // must not give them up for an item it then has no room for.
  SaveData dealt = save;
  // The given items leave before the wanted one arrives, so an entry they empty can take it.
  for (std::size_t j = 0; j < 3; ++j) {
    const std::int32_t word = offer.given[j];
    if (word < 0) continue;
    items::remove(dealt, 0, std::int16_t(r::kind_of(word)), std::int16_t(r::id_of(word)),
                  std::int16_t(offer.given_counts[j]));
  }
  if (items::add(dealt, personal.menus.category_order, 0, wanted_kind, wanted_id, std::int16_t(offer.wanted_count)) ==
      items::Added::list_full)
    return TradeOutcome::NoRoom;
  // From here the deal stands, and nothing below can refuse it.
  save = std::move(dealt);
  // 4-5.
  record_got_item(wanted_kind, wanted_id, offer.wanted_count, tovel::events::ItemSource::Trade);
  events.push_back({.kind = event_kind::kSound, .a = 74});
  // 6.
  if (const auto at = trade_counter_offset(std::uint8_t(personal.volume), partner.flags, partner.character)) {
    // The counter stops at 99, so its byte never wraps back to 0.
    const std::uint8_t now = save.u8_at(*at);
    save.set_u8(*at, static_cast<std::uint8_t>(std::min<std::int32_t>(now + 1, r::kCounterCap)));
  }
  // 7.
  events.push_back({.kind = event_kind::kTurn, .a = partner.index, .b = 0});
  // 8.
  const std::int32_t e = offer.offer_index >= 0 && offer.offer_index <= 15 ? offers.entries[std::size_t(offer.offer_index)] : -1;
  if (partner.kind == 0 && e >= 0) {
    // Worked out as in offer_word, with the same bound as checked_u32, so the word cleared is the
    // one that was read.
    const std::int64_t at = partner.where + 4 * std::int64_t{e};
    if (at >= 0 && static_cast<std::size_t>(at) + 4 <= std::min(save.bytes().size(), r::kBlockBytes))
      save.set_u32(std::size_t(at), 0x00FFFFFFu);
  } else if (partner.kind == 1 && e >= 0) {
    // This is the byte trade_offer_list tests, so the offer is gone from the town's list after one
    // deal.
    const std::int64_t at = std::int64_t(r::kTownOfferBytes) + 3 * partner.where + e;
    if (at >= 0 && static_cast<std::size_t>(at) < save.bytes().size()) save.set_u8(std::size_t(at), 0);
  }
  return TradeOutcome::Done;
}

}  // namespace tovel::fieldui
