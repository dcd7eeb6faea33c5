#pragma once
// The trading characters (walking PCs that trade with the party, and grown Moggles) and
// the random-offer ladders, one per equipment table.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "tovel/codex/bounded_list.h"
#include "tovel/codex/page.h"
#include "tovel/data/fieldui.h"
#include "tovel/data/newgame.h"
#include "tovel/data/world_tables.h"

namespace tovel::codex {

struct WalkingPc {
  std::optional<std::uint32_t> joins_after_event;  // none: one of the fifty towns draw from
  bool operator==(const WalkingPc&) const = default;
};
// A grown Moggle comes from the pens of some of the four root towns.
using MogglePens = BoundedList<std::uint8_t, 4>;
struct GrownMoggle {
  MogglePens pens;  // root towns
  bool operator==(const GrownMoggle&) const = default;
};
using Whereabouts = std::variant<WalkingPc, GrownMoggle>;

struct TradeOffer {
  ItemKey key;
  std::uint8_t count = 0;
  std::uint8_t restock = 0;  // 1: back on each arrival in a town once traded
  bool operator==(const TradeOffer&) const = default;
};
using TradeRates = std::array<std::int16_t, 14>;  // tenths, by rate index
struct TradeList {
  std::vector<TradeOffer> offers;
  TradeRates rates{};
  bool operator==(const TradeList&) const = default;
};
// A trade row of the tables holds four item entries, one of them the item given, so a
// swap wants at most three; kept inside the swap, a trader's six swaps cost no block each.
using SwapWanted = BoundedList<TradeOffer, 3>;
struct Swap {
  ItemKey given;
  std::uint8_t given_count = 0;
  SwapWanted wanted;
  bool operator==(const Swap&) const = default;
};
struct Swaps {
  std::vector<Swap> swaps;
  bool swaps_from_start = false;
  bool operator==(const Swaps&) const = default;
};
using Dealings = std::variant<TradeList, Swaps>;

inline constexpr std::uint8_t kWalkingTrader = 0, kSwapTrader = 1, kMoggleTrader = 2;

struct Trader {
  std::optional<std::uint32_t> trade_table;  // none for a trader with swaps
  GameText name;
  Whereabouts whereabouts;
  Dealings dealings;
  std::uint16_t id = 0;
  std::uint8_t kind = 0;  // 0 a walking PC, 1 one numbered 66-79, 2 a grown Moggle
  bool operator==(const Trader&) const = default;
};

struct Ladder {
  std::vector<ItemKey> items;
  std::array<std::uint32_t, 5> last_row{};  // by server
  std::uint8_t group = 0;
  std::uint8_t table = 0;
  bool operator==(const Ladder&) const = default;
};

struct TraderWhere {
  Whereabouts whereabouts;
  std::uint8_t kind = 0;
};
// Where character n trades and its kind; none when it does not trade.
std::optional<TraderWhere> trader_whereabouts(std::uint8_t volume, std::span<const std::int32_t> late_joiners,
                                              std::int32_t n);

// The characters' names by id, kept sorted by id in one block: a volume names about two
// hundred, read by id for each trader and each page that names one.
class PcNames {
 public:
  using value_type = std::pair<std::int16_t, GameText>;
  using const_iterator = std::vector<value_type>::const_iterator;
  using iterator = const_iterator;

  PcNames() = default;
  // The names in any order; of two with one id the earlier is kept.
  explicit PcNames(std::vector<value_type> names);

  const_iterator begin() const { return names_.begin(); }
  const_iterator end() const { return names_.end(); }
  std::size_t size() const { return names_.size(); }
  bool empty() const { return names_.empty(); }
  const_iterator find(std::int16_t id) const;
  bool contains(std::int16_t id) const { return find(id) != end(); }
  // The name of an id the list has; another id is a fault.
  const GameText& at(std::int16_t id) const;
  bool operator==(const PcNames&) const = default;

 private:
  std::vector<value_type> names_;  // sorted by id, one each
};

std::vector<Trader> build_traders(std::uint8_t volume, const NewGame& newgame, const FieldUi& fieldui,
                                  const World& world, const PcNames& names);
// The ladder of equipment row r; none past the equipment lists.
std::optional<Ladder> build_ladder(const FieldUi& fieldui, std::uint8_t row);

}  // namespace tovel::codex
