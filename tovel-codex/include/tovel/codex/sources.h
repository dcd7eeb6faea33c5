#pragma once
// The codex's three indexes: every way an item is obtained, everyone who takes an item,
// and everywhere an enemy is met. Built once with the codex, then read by key.
#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "tovel/codex/bounded_list.h"
#include "tovel/codex/page.h"

namespace tovel::codex {

struct ShopSource {
  std::uint8_t kind = 0;  // 0 items, 1 equipment, 2 magic
  std::uint8_t town = 0;
  bool operator==(const ShopSource&) const = default;
  auto operator<=>(const ShopSource&) const = default;
};
struct TreasureTableSource {
  bool element_known = false;
  std::uint8_t element = 0;
  std::uint8_t server = 0;
  std::uint8_t category = 0;
  std::uint8_t first_column = 0;
  std::uint8_t last_column = 0;
  bool operator==(const TreasureTableSource&) const = default;
  auto operator<=>(const TreasureTableSource&) const = default;
};
struct TimeAttackSource {
  std::uint8_t place = 0;  // from 1
  bool operator==(const TimeAttackSource&) const = default;
  auto operator<=>(const TimeAttackSource&) const = default;
};
struct NewGameSource {
  std::uint8_t whose = 0;  // 0 the hero, 1 a member
  std::uint16_t member = 0;
  std::uint8_t count = 0;
  bool operator==(const NewGameSource&) const = default;
  auto operator<=>(const NewGameSource&) const = default;
};
struct OfferedSource {
  std::uint8_t whose = 0;  // 0 a party member, 1 a walking character
  std::uint16_t id = 0;
  bool operator==(const OfferedSource&) const = default;
  auto operator<=>(const OfferedSource&) const = default;
};
// The area's number is kept at any byte, not at a multiple of four: no other source has a
// four-byte field, so every source, in a list of any kind, then takes 24 bytes, not 28.
// The lists of a volume's sources hold thousands, most of them story sources.
struct StorySource {
  [[gnu::packed]] std::int32_t number = 0;
  std::uint8_t category = 0;
  std::uint8_t place_kind = 0;
  std::uint8_t floor = 0;
  bool operator==(const StorySource&) const = default;
  auto operator<=>(const StorySource&) const = default;
};
struct DrainSource {
  std::uint16_t enemy = 0;
  std::uint8_t rarity = 0;
  bool operator==(const DrainSource&) const = default;
  auto operator<=>(const DrainSource&) const = default;
};
struct TownTradeSource {
  // A town trade wants at most three items. Kept inside the source, every source is a
  // plain copy of bytes: the lists of an item with thousands of sources move them so as
  // they grow, and no move of a source is a visit of the variant.
  using Wanted = BoundedList<std::pair<ItemKey, std::uint8_t>, 3>;
  Wanted wanted;
  std::int16_t id = 0;
  bool operator==(const TownTradeSource&) const = default;
  std::strong_ordering operator<=>(const TownTradeSource& o) const {
    if (const auto by_wanted = std::lexicographical_compare_three_way(wanted.begin(), wanted.end(),
                                                                      o.wanted.begin(), o.wanted.end());
        by_wanted != 0)
      return by_wanted;
    return id <=> o.id;
  }
};
using ItemSource = std::variant<ShopSource, TreasureTableSource, TimeAttackSource, NewGameSource, OfferedSource,
                                StorySource, DrainSource, TownTradeSource>;
static_assert(sizeof(ItemSource) == 24, "a source's alternatives fit 23 bytes, the kind in the last");

struct TradeTaker {
  std::uint8_t count = 0;
  std::int16_t id = 0;
  ItemKey given;
  bool operator==(const TradeTaker&) const = default;
};
struct GiftTaker {
  std::uint16_t member = 0;
  bool operator==(const GiftTaker&) const = default;
};
struct MoggleFoodTaker {
  std::array<std::int16_t, 6> values{};
  bool operator==(const MoggleFoodTaker&) const = default;
};
using ItemTaker = std::variant<TradeTaker, GiftTaker, MoggleFoodTaker>;

struct AreaAppearance {
  std::int32_t number = 0;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> places;  // (kind, floor)
  // Places are the same when their kinds are; dungeon floors need their floors too.
  bool operator==(const AreaAppearance& o) const;
};
struct GeneratedAppearance {
  std::uint8_t server = 0;
  std::uint8_t element = 0;
  bool operator==(const GeneratedAppearance&) const = default;
};
using EnemyAppearance = std::variant<AreaAppearance, GeneratedAppearance>;

// A key's hash is its bits and cannot throw: said so, the maps keep no hash beside each
// key, and a node of an item's list takes 40 bytes, not 48 (a volume makes hundreds).
struct ItemKeyHash {
  std::size_t operator()(const ItemKey& k) const noexcept {
    return std::hash<std::uint32_t>{}(std::uint32_t{k.group} << 24 | std::uint32_t{k.table} << 16 | k.index);
  }
};

// What keeps an index's room alive: set when the index is made, never changed after.
struct IndexRoom {
  std::shared_ptr<std::pmr::memory_resource> held;
};

// One of the indexes: a list for each key. A volume's build makes hundreds of keys, and
// each list grows many times; their nodes and lists take their memory from the room the
// index was made with (the codex's arena), not a heap block for each key and growth.
// The room is a base so that it goes after the map, and it stays the index's own: a copy
// is made on the heap and owns its memory, so it outlives the codex it came from; a move
// takes the room along with the nodes; what is assigned to an index is put in the index's
// own room (the rule of std::pmr's containers), which it keeps alive itself.
template <class Key, class Entry, class Hash = std::hash<Key>>
class IndexMap : private IndexRoom, public std::pmr::unordered_map<Key, std::pmr::vector<Entry>, Hash> {
  using Map = std::pmr::unordered_map<Key, std::pmr::vector<Entry>, Hash>;

 public:
  IndexMap() = default;
  explicit IndexMap(std::shared_ptr<std::pmr::memory_resource> room)
      : IndexRoom{std::move(room)}, Map(IndexRoom::held.get()) {}
  IndexMap(const IndexMap& o) : IndexRoom{}, Map(o) {}
  // The moved-from index keeps the room its allocator still names.
  IndexMap(IndexMap&& o) noexcept(std::is_nothrow_move_constructible_v<Map>)
      : IndexRoom{o.held}, Map(std::move(o)) {}
  IndexMap& operator=(const IndexMap& o) {
    Map::operator=(o);
    return *this;
  }
  IndexMap& operator=(IndexMap&& o) {
    Map::operator=(std::move(o));
    return *this;
  }
  ~IndexMap() = default;
  friend bool operator==(const IndexMap& a, const IndexMap& b) {
    return static_cast<const Map&>(a) == static_cast<const Map&>(b);
  }
};

using SourceIndex = IndexMap<ItemKey, ItemSource, ItemKeyHash>;
using TakerIndex = IndexMap<ItemKey, ItemTaker, ItemKeyHash>;
using AppearanceIndex = IndexMap<std::uint16_t, EnemyAppearance>;

struct CodexIndexes {
  SourceIndex sources;
  TakerIndex takers;
  AppearanceIndex appearances;
  CodexIndexes() = default;
  explicit CodexIndexes(const std::shared_ptr<std::pmr::memory_resource>& room)
      : sources(room), takers(room), appearances(room) {}
  bool operator==(const CodexIndexes&) const = default;
};

}  // namespace tovel::codex
