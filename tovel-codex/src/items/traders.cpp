// The trader list and the random-offer ladders, from the NewGame, FieldUi and World
// groups and the battle's character numbering.
#include "tovel/codex/traders.h"

#include <algorithm>

#include "tovel/data/battle_rules.h"
#include "tovel/data/fatal.h"

namespace tovel::codex {

namespace {

// The story events after which the late joiners walk the towns, by their place in the
// World group's list.
constexpr std::array<std::uint32_t, 6> kJoinEvents = {300, 300, 300, 358, 315, 315};
constexpr std::int32_t kFirstSwapTrader = 66, kLastSwapTrader = 79;

// The root towns whose pens a grown Moggle comes from.
MogglePens moggle_pens(std::int32_t n) {
  if (n == 145) return {1, 2, 3, 4};
  if (n >= 146 && n <= 153) return {static_cast<std::uint8_t>(1 + (n - 146) / 2)};
  return {};
}

// A trade entry names an offer when its count is above 0 and it names an item; the offer
// is its item, its count and whether it comes back. Asked as a test and then made from
// the entry's fields, read before the offer's place in its list is made: a place made
// first and written field by field had its bytes cleared, which for all g++ knows may be
// the entry's, so it read the entry anew after them.
bool offers_item(const ItemEntry& e) { return static_cast<std::int8_t>(e.e2) > 0 && e.e0 >= 0 && e.e1 <= 15; }
TradeOffer offer_of(const ItemEntry& e, bool restocks) {
  return {ItemKey::in_category(e.e1, static_cast<std::uint16_t>(e.e0)), e.e2,
          static_cast<std::uint8_t>(restocks ? 1 : 0)};
}

// Character n's name when it is more than white space; none else.
const GameText* trader_name(const PcNames& names, std::int32_t n) {
  const auto it = names.find(static_cast<std::int16_t>(n));
  return it == names.end() || spans_blank(it->second) ? nullptr : &it->second;
}

// Each trader is put in the list only once every test has passed, where it stays; the
// tests that read least come first, so most characters, who neither walk nor have pens,
// are passed over before their lists are read.
void add_list_trader(std::uint8_t volume, const NewGame& newgame, const FieldUi& fieldui, const World& world,
                     const PcNames& names, std::int32_t n, std::vector<Trader>& out) {
  const GameText* name = trader_name(names, n);
  if (!name) return;
  const std::int32_t index = battle_rules::trade_list_index(volume, n);
  if (index < 0 || static_cast<std::size_t>(index) >= newgame.npc_trade.size()) return;
  auto where = trader_whereabouts(volume, world.walk_extra_rows, n);
  if (!where) return;
  TradeList list;
  list.offers.reserve(newgame.npc_trade[static_cast<std::size_t>(index)].size());
  for (const TradeEntry& e : newgame.npc_trade[static_cast<std::size_t>(index)])
    if (offers_item(e.item)) list.offers.push_back(offer_of(e.item, e.value != 0));
  if (list.offers.empty()) return;
  list.rates.fill(10);
  if (static_cast<std::size_t>(index) < fieldui.npc_trade_rate.size())
    list.rates = fieldui.npc_trade_rate[static_cast<std::size_t>(index)];
  // Made in place from its fields: a trader made empty first had all its bytes cleared as
  // one block, each field then written over.
  out.emplace_back(static_cast<std::uint32_t>(index), *name, std::move(where->whereabouts), std::move(list),
                   static_cast<std::uint16_t>(n), where->kind);
}

void add_swap_trader(std::uint8_t volume, const NewGame& newgame, const World& world, const PcNames& names,
                     std::int32_t n, std::vector<Trader>& out) {
  const auto entry = static_cast<std::size_t>(n - kFirstSwapTrader);
  if (entry >= newgame.tpc_trade.size()) return;
  // Six swaps of two item entries each: the item given, then the one wanted.
  std::array<const ItemEntry*, 12> flat{};
  std::size_t at = 0;
  for (const auto& trade : newgame.tpc_trade[entry])
    for (const ItemEntry& e : trade) flat[at++] = &e;
  Swaps swaps;
  swaps.swaps.reserve(6);
  for (std::size_t k = 0; k < 6; ++k) {
    const ItemEntry& given = *flat[2 * k];
    const ItemEntry& wanted = *flat[2 * k + 1];
    if (offers_item(given) && offers_item(wanted)) {
      Swap& swap = swaps.swaps.emplace_back();
      swap.given = ItemKey::in_category(given.e1, static_cast<std::uint16_t>(given.e0));
      swap.given_count = given.e2;
      swap.wanted.push_back(offer_of(wanted, false));
    }
  }
  const GameText* name = trader_name(names, n);
  if (!name || swaps.swaps.empty()) return;
  swaps.swaps_from_start = (flat[0]->e1 & 0x80) == 0;
  auto where = trader_whereabouts(volume, world.walk_extra_rows, n);
  if (!where) return;
  out.emplace_back(std::nullopt, *name, std::move(where->whereabouts), std::move(swaps),
                   static_cast<std::uint16_t>(n), where->kind);
}

}  // namespace

PcNames::PcNames(std::vector<value_type> names) : names_(std::move(names)) {
  // The codex gives them sorted already, one each: then there is nothing to do.
  const auto not_before = [](const value_type& a, const value_type& b) { return a.first >= b.first; };
  if (std::adjacent_find(names_.begin(), names_.end(), not_before) == names_.end()) return;
  std::stable_sort(names_.begin(), names_.end(),
                   [](const value_type& a, const value_type& b) { return a.first < b.first; });
  names_.erase(std::unique(names_.begin(), names_.end(),
                           [](const value_type& a, const value_type& b) { return a.first == b.first; }),
               names_.end());
}

PcNames::const_iterator PcNames::find(std::int16_t id) const {
  // The ids run from 0 with few gaps, so most sit at their own place.
  if (id >= 0 && static_cast<std::size_t>(id) < names_.size() && names_[static_cast<std::size_t>(id)].first == id)
    return names_.begin() + id;
  const auto it = std::lower_bound(names_.begin(), names_.end(), id,
                                   [](const value_type& name, std::int16_t key) { return name.first < key; });
  return it != names_.end() && it->first == id ? it : names_.end();
}

const GameText& PcNames::at(std::int16_t id) const {
  const auto it = find(id);
  if (it == end()) fatal("a character's name read that the list does not have");
  return it->second;
}

std::optional<TraderWhere> trader_whereabouts(std::uint8_t volume, std::span<const std::int32_t> late_joiners,
                                              std::int32_t n) {
  std::optional<TraderWhere> where;
  if (battle_rules::is_walking_pc(volume, n)) {
    // Made where it is returned, as a walking PC who waits for no event, and its fields
    // written there: one made apart was stored a field at a time and copied out whole,
    // and that copy waits for the stores.
    TraderWhere& walking = where.emplace();
    const bool swapper = n >= kFirstSwapTrader && n <= kLastSwapTrader;
    walking.kind = swapper ? kSwapTrader : kWalkingTrader;
    if (n < 30 || n > 79) {
      const auto it = std::find(late_joiners.begin(), late_joiners.end(), n);
      const auto place = static_cast<std::size_t>(it - late_joiners.begin());
      if (it != late_joiners.end() && place < kJoinEvents.size())
        std::get<WalkingPc>(walking.whereabouts).joins_after_event = kJoinEvents[place];
    }
    return where;
  }
  const MogglePens pens = moggle_pens(n);
  if (!pens.empty()) where.emplace(GrownMoggle{pens}, kMoggleTrader);
  return where;
}

std::vector<Trader> build_traders(std::uint8_t volume, const NewGame& newgame, const FieldUi& fieldui,
                                  const World& world, const PcNames& names) {
  std::vector<Trader> out;
  out.reserve(static_cast<std::size_t>((65 - 30 + 1) + (159 - 80 + 1) + (183 - 180 + 1) +
                                       (kLastSwapTrader - kFirstSwapTrader + 1)));
  // The characters in number order, so the list comes out sorted by id: 30-65 and 80-159
  // trade from lists, 66-79 swap, and the late joiners 180-183 trade from lists.
  for (std::int32_t n = 30; n <= 183; ++n) {
    if (n >= kFirstSwapTrader && n <= kLastSwapTrader)
      add_swap_trader(volume, newgame, world, names, n, out);
    else if (n <= 159 || n >= 180)
      add_list_trader(volume, newgame, fieldui, world, names, n, out);
  }
  return out;
}

std::optional<Ladder> build_ladder(const FieldUi& fieldui, std::uint8_t row) {
  if (row >= fieldui.fe_tbl.size()) return std::nullopt;
  const auto key = ItemKey::of_category(row, 0);
  if (!key) return std::nullopt;
  Ladder ladder;
  ladder.group = key->group;
  ladder.table = key->table;
  std::uint32_t highest = 0;
  for (std::uint8_t s = 0; s < 5; ++s) {
    const std::int32_t limit = battle_rules::equipment_limit(fieldui.f_limit, s, row);
    ladder.last_row[s] = limit < 1 ? 0 : static_cast<std::uint32_t>(limit);
    highest = std::max(highest, ladder.last_row[s]);
  }
  const std::vector<std::int16_t>& list = fieldui.fe_tbl[row];
  const std::size_t kept = std::min<std::size_t>(std::size_t{highest} + 1, list.size());
  ladder.items.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i)
    ladder.items.push_back({key->group, key->table, static_cast<std::uint16_t>(list[i] < 0 ? 0 : list[i])});
  return ladder;
}

}  // namespace tovel::codex
