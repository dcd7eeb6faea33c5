// Where every item comes from and goes, and where every enemy is met: the tables that no
// single group answers, gathered once while the codex is built.
#include "indexes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <span>
#include <type_traits>
#include <variant>

#include "../keywords/area_walk.h"
#include "tovel/data/battle_rules.h"

namespace tovel::codex {

namespace {

// `entry` is one alternative of the list's variant: it is compared with the listed
// entries of its own alternative alone, as the variants' compare would, without making a
// variant of it for every entry looked at (an area's appearance would copy its places).
template <class Map, class Key, class Entry>
void insert_once(Map& map, const Key& key, Entry entry) {
  auto& list = map[key];
  // The lists are short and ordered; an equal entry is never added twice.
  for (const auto& e : list)
    if (const Entry* same = std::get_if<Entry>(&e); same && *same == entry) return;
  list.emplace_back(std::in_place_type<Entry>, std::move(entry));
}

// An item's key is carried as the word its four bytes make, made in a register and
// turned into the key whole. A key (or an optional key) put together field by field on
// the stack and read back as one word waits for each of those narrower stores, at every
// entry of every list below.
static_assert(sizeof(ItemKey) == 4 && std::is_trivially_copyable_v<ItemKey>);
using KeyBits = std::uint32_t;
// No category's key: its group would be 255.
constexpr KeyBits kNoItem = ~KeyBits{0};
KeyBits key_bits(const ItemKey& key) { return std::bit_cast<KeyBits>(key); }
ItemKey key_of(KeyBits bits) { return std::bit_cast<ItemKey>(bits); }
KeyBits category_key(std::uint32_t category, std::uint16_t index) {
  return category < 16 ? key_bits(ItemKey::in_category(category, index)) : kNoItem;
}

KeyBits word_item(std::int32_t word) {
  const auto w = static_cast<std::uint32_t>(word);
  return category_key(w >> 16, static_cast<std::uint16_t>(w & 0xFFFF));
}

// An entry names an item when its index is not negative, its category is 0-15 and, where
// it carries one, its count is at least 1.
KeyBits entry_item(const ItemEntry& e, bool counted) {
  if (e.e0 < 0 || e.e1 > 15) return kNoItem;
  if (counted && static_cast<std::int8_t>(e.e2) < 1) return kNoItem;
  return category_key(e.e1, static_cast<std::uint16_t>(e.e0));
}

// The most offers a trade list has to be looked through itself; the volumes' lists hold
// a few each.
constexpr std::size_t kShortOffers = 16;

std::uint8_t column_byte(std::size_t c) { return static_cast<std::uint8_t>(std::min<std::size_t>(c, 255)); }

// The (item, source) pairs already listed. Every source looked for but a town trade packs
// whole into two words, its kind and the item's key, then its fields, so equal words are
// equal pairs: an open-addressed table of the words answers each add without a tree's
// node and its compares of whole sources.
class ListedPairs {
 public:
  // Room for `pairs` adds without growing. The table grows past three quarters full:
  // the bound counts every word and entry looked at, well past the pairs a volume
  // lists, and a table kept half full for it would be twice as large to clear.
  void reserve(std::size_t pairs) {
    std::size_t size = 1024;
    while (3 * size < 4 * pairs) size *= 2;
    if (size > slots_.size()) slots_.assign(size, Slot{});
  }
  // True when the pair was not listed before; it is listed now.
  bool add(std::uint64_t kind_and_key, std::uint64_t fields) {
    if (4 * (count_ + 1) > 3 * slots_.size()) grow();
    if (!place(kind_and_key, fields)) return false;
    ++count_;
    return true;
  }

 private:
  struct Slot {
    std::uint64_t kind_and_key = 0;  // 0: empty; a packed pair always has its top bit set
    std::uint64_t fields = 0;
  };
  static std::size_t hash(std::uint64_t a, std::uint64_t b) {
    std::uint64_t h = a * 0x9E3779B97F4A7C15ull ^ b;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
  }
  bool place(std::uint64_t a, std::uint64_t b) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash(a, b) & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.kind_and_key == 0) {
        slot = {a, b};
        return true;
      }
      if (slot.kind_and_key == a && slot.fields == b) return false;
    }
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : 2 * old.size(), Slot{});
    for (const Slot& slot : old)
      if (slot.kind_and_key != 0) place(slot.kind_and_key, slot.fields);
  }
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

// The words of one treasure row in the order they first appear, each with its first and
// last column, found through an open-addressed table of the row's words that the next
// row clears and takes over.
class RowWords {
 public:
  struct Word {
    std::int32_t word = 0;
    std::size_t first = 0;
    std::size_t last = 0;
  };
  const std::vector<Word>& gather(std::span<const std::int32_t> row) {
    words_.clear();
    std::size_t size = 16;
    while (size < 2 * row.size()) size *= 2;
    slots_.assign(size, kEmpty);
    const std::size_t mask = size - 1;
    for (std::size_t c = 0; c < row.size(); ++c) {
      const std::int32_t word = row[c];
      for (std::size_t i = hash(word) & mask;; i = (i + 1) & mask) {
        if (slots_[i] == kEmpty) {
          slots_[i] = words_.size();
          words_.push_back({word, c, c});
          break;
        }
        if (Word& seen = words_[slots_[i]]; seen.word == word) {
          seen.last = c;
          break;
        }
      }
    }
    return words_;
  }

 private:
  static constexpr std::size_t kEmpty = ~std::size_t{0};
  static std::size_t hash(std::int32_t word) {
    const auto bits = static_cast<std::uint64_t>(static_cast<std::uint32_t>(word));
    return static_cast<std::size_t>(bits * 0x9E3779B97F4A7C15ull >> 20);
  }
  std::vector<std::size_t> slots_;
  std::vector<Word> words_;
};

std::uint64_t packed_key(std::size_t kind, KeyBits key) {
  return std::uint64_t{1} << 63 | std::uint64_t{kind} << 32 | key;
}

// A source's fields in one word. A town trade's wanted list does not fit in one, and
// treasure table, story and drain sources are never looked for (see their steps below):
// none has one.
using W = std::uint64_t;
W packed_fields(const ShopSource& s) { return W{s.kind} | W{s.town} << 8; }
W packed_fields(const TimeAttackSource& s) { return W{s.place}; }
W packed_fields(const NewGameSource& s) { return W{s.whose} | W{s.member} << 8 | W{s.count} << 24; }
W packed_fields(const OfferedSource& s) { return W{s.whose} | W{s.id} << 8; }

// The kind of a source: its place among ItemSource's alternatives.
template <class T, class Variant>
struct KindOf;
template <class T, class... Ts>
struct KindOf<T, std::variant<Ts...>> {
  static constexpr std::size_t value = [] {
    std::size_t i = 0;
    (void)((std::is_same_v<T, Ts> || (++i, false)) || ...);
    return i;
  }();
};
template <class T>
constexpr std::size_t kKindOf = KindOf<T, ItemSource>::value;
static_assert(kKindOf<ShopSource> == 0 && kKindOf<TownTradeSource> == 7);

// The numbers met so far, in an open-addressed table sized for `count` of them.
class SeenNumbers {
 public:
  explicit SeenNumbers(std::size_t count) {
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    slots_.assign(size, Slot{});
  }
  // True the first time a number is met.
  bool first(std::int32_t number) {
    const std::size_t mask = slots_.size() - 1;
    const auto bits = static_cast<std::uint64_t>(static_cast<std::uint32_t>(number));
    for (std::size_t i = static_cast<std::size_t>(bits * 0x9E3779B97F4A7C15ull >> 40) & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (!slot.used) {
        slot = {number, true};
        return true;
      }
      if (slot.number == number) return false;
    }
  }

 private:
  struct Slot {
    std::int32_t number = 0;
    bool used = false;
  };
  std::vector<Slot> slots_;
};

}  // namespace

bool AreaAppearance::operator==(const AreaAppearance& o) const {
  if (number != o.number || places.size() != o.places.size()) return false;
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (places[i].first != o.places[i].first) return false;
    if (places[i].first == 2 && places[i].second != o.places[i].second) return false;
  }
  return true;
}

CodexIndexes build_indexes(const Codex& codex, const CodexGroups& groups,
                           std::shared_ptr<std::pmr::memory_resource> room) {
  const Battle& battle = *groups.battle;
  const FieldUi& ui = *groups.fieldui;
  const NewGame& newgame = *groups.newgame;
  CodexIndexes out(room);
  auto& sources = out.sources;
  // Room for a list for every item of the codex from the start: grown as keys came, the
  // map was rehashed again and again, each time walking every list made so far.
  sources.reserve(codex.items.size());
  // Each source once per item. A set beside the lists answers the check: a volume's empty
  // rows give one item thousands of sources, whose list a scan would walk at every add.
  ListedPairs listed;
  {
    // At most one pair a word or entry of the lists looked at below: a table of that room
    // is never grown and its pairs never placed again.
    std::size_t most = ui.time_idol_item.size() + battle.player_default_items.size() +
                       battle.player_default_important.size();
    for (const auto* shop : {&ui.item_shop, &ui.equip_shop, &ui.magic_shop})
      for (const auto& town : *shop) most += town.size();
    for (const auto& row : battle.spc_default_items) most += row.size();
    // Short trade lists are looked through themselves (see `offers`), not the table.
    for (const auto* lists : {&newgame.spc_trade, &newgame.npc_trade})
      for (const auto& list : *lists)
        if (list.size() > kShortOffers) most += list.size();
    listed.reserve(most);
  }
  // The lists last fetched, each in a slot picked by its key: a volume's sources name a
  // few hundred items, most of them many times running or in turn (every walking
  // character offers much the same list), and a slot found holding its key answers
  // without the map's hash and bucket. The map's lists stay where they are as it grows.
  std::array<std::uint32_t, 64> cached_keys{};
  std::array<std::pmr::vector<ItemSource>*, 64> cached_lists{};
  const auto list_for = [&](KeyBits key) -> std::pmr::vector<ItemSource>& {
    const std::size_t slot = (key * 0x9E3779B1u) >> 26;
    if (cached_lists[slot] == nullptr || cached_keys[slot] != key) {
      cached_lists[slot] = &sources[key_of(key)];
      cached_keys[slot] = key;
    }
    return *cached_lists[slot];
  };
  // Each source is handled as its own kind and made in its list's place, not carried
  // through the variant, whose every move and end is a visit.
  const auto add_source = [&]<class S>(KeyBits key, S&& s) {
    using Kind = std::remove_cvref_t<S>;
    if constexpr (std::is_same_v<Kind, TownTradeSource>) {
      // A town trade, the one source too large for the pairs' words, is looked for in its
      // item's list, which holds every town trade listed for that item.
      auto& list = list_for(key);
      for (const ItemSource& listed_source : list)
        if (const auto* trade = std::get_if<TownTradeSource>(&listed_source); trade && *trade == s) return;
      list.emplace_back(std::in_place_type<Kind>, std::forward<S>(s));
    } else {
      // Any other source is looked for among the pairs, before its item's list is fetched.
      if (listed.add(packed_key(kKindOf<Kind>, key), packed_fields(s)))
        list_for(key).emplace_back(std::in_place_type<Kind>, std::forward<S>(s));
    }
  };
  const auto source = [&]<class S>(KeyBits key, S&& s) {
    if (key != kNoItem) add_source(key, std::forward<S>(s));
  };
  // An offer names the one whose list it is (a member, or a walking character), and each
  // list is read for one only: its pair can equal no pair but one of the same list. So a
  // short list is looked through its own items, not the pairs' table; a long one still
  // goes there, where a look costs the same however long the list.
  const auto offers = [&](std::span<const TradeEntry> list, const OfferedSource& offer) {
    if (list.size() > kShortOffers) {
      for (const TradeEntry& e : list) source(entry_item(e.item, true), offer);
      return;
    }
    std::array<KeyBits, kShortOffers> offered;
    std::size_t count = 0;
    for (const TradeEntry& e : list) {
      const KeyBits key = entry_item(e.item, true);
      if (key == kNoItem || std::find(offered.begin(), offered.begin() + count, key) != offered.begin() + count) continue;
      offered[count++] = key;
      list_for(key).emplace_back(std::in_place_type<OfferedSource>, offer);
    }
  };

  // 1. Shops: volume 0's lists end at the first word of 0 or less, later ones at the
  //    first negative word.
  const std::array<const fieldui::ItemLists*, 3> shops = {&ui.item_shop, &ui.equip_shop, &ui.magic_shop};
  for (std::uint8_t kind = 0; kind < 3; ++kind)
    for (std::size_t town = 0; town < std::min<std::size_t>(shops[kind]->size(), 5); ++town)
      for (std::int32_t word : (*shops[kind])[town]) {
        if (word < 0 || (codex.volume == 0 && word == 0)) break;
        source(word_item(word), ShopSource{kind, static_cast<std::uint8_t>(town)});
      }

  // 2. Treasure: each word's first and last column in its row. No two of these sources
  //    are equal, and no other step adds one: a row gives each of its words once, and
  //    the rows kept differ in their server and element (or server alone). So none is
  //    looked for before it is added, though a volume's rows hold thousands of words.
  const std::array<const fieldui::ItemLists*, 6> treasure = {&ui.item_box_list,  &ui.danger_item_box_list,
                                                             &ui.suka_item_box_list, &ui.area_item_list,
                                                             &ui.idol_item_list, &ui.idol_sub_item_list};
  RowWords row_words;
  for (std::uint8_t cat = 0; cat < 6; ++cat) {
    const bool by_server = cat == 2 || cat == 5;
    const auto& rows = *treasure[cat];
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const std::size_t server = by_server ? r : r / 6;
      if (server > 4) continue;
      for (const RowWords::Word& w : row_words.gather(rows[r]))
        if (const KeyBits key = word_item(w.word); key != kNoItem)
          list_for(key).emplace_back(TreasureTableSource{!by_server, static_cast<std::uint8_t>(by_server ? 0 : r % 6),
                                                         static_cast<std::uint8_t>(server), cat,
                                                         column_byte(w.first), column_byte(w.last)});
    }
  }

  // 3. Time-attack prizes by place.
  for (std::size_t p = 0; p < ui.time_idol_item.size(); ++p)
    source(word_item(ui.time_idol_item[p]), TimeAttackSource{column_byte(p + 1)});

  // 4. A new game's items: the hero's lists, then members 1 to 17.
  for (const auto* list : {&battle.player_default_items, &battle.player_default_important})
    for (const ItemEntry& e : *list) source(entry_item(e, true), NewGameSource{0, 0, e.e2});
  for (std::size_t row = 1; row < std::min<std::size_t>(battle.spc_default_items.size(), 18); ++row)
    for (const ItemEntry& e : battle.spc_default_items[row])
      source(entry_item(e, true), NewGameSource{1, static_cast<std::uint16_t>(row), e.e2});

  // 5. The members' trade lists.
  for (std::size_t p = 0; p < newgame.spc_trade.size() && p < 0xFFFF; ++p)
    offers(newgame.spc_trade[p], OfferedSource{0, static_cast<std::uint16_t>(p + 1)});

  // 6. The walking characters' trade lists.
  const auto walking = [&](std::int32_t id) {
    const auto name = codex.pc_names.find(static_cast<std::int16_t>(id));
    if (name == codex.pc_names.end()) return;
    if (!trader_whereabouts(codex.volume, groups.world->walk_extra_rows, id)) return;
    const std::int32_t index = battle_rules::trade_list_index(codex.volume, id);
    if (index < 0 || static_cast<std::size_t>(index) >= newgame.npc_trade.size()) return;
    offers(newgame.npc_trade[static_cast<std::size_t>(index)], OfferedSource{1, static_cast<std::uint16_t>(id)});
  };
  for (std::int32_t id = 30; id <= 65; ++id) walking(id);
  for (std::int32_t id = 80; id <= 159; ++id) walking(id);
  for (std::int32_t id = 180; id <= 183; ++id) walking(id);

  // 7. Town characters 66 to 79: what each trade wants, and what it gives for it.
  for (std::size_t r = 0; r < std::min<std::size_t>(newgame.tpc_trade.size(), 14); ++r) {
    const TownTrades& row = newgame.tpc_trade[r];
    if (row[0][0].e1 & 0x80) continue;
    const auto id = static_cast<std::int16_t>(66 + r);
    for (const auto& trade : row) {
      const KeyBits given = entry_item(trade[0], true);
      if (given == kNoItem) continue;
      TownTradeSource::Wanted wanted;
      for (std::size_t w = 1; w < 4; ++w)
        if (const KeyBits key = entry_item(trade[w], true); key != kNoItem) {
          wanted.emplace_back(key_of(key), trade[w].e2);
          insert_once(out.takers, key_of(key), TradeTaker{trade[w].e2, id, key_of(given)});
        }
      source(given, TownTradeSource{std::move(wanted), id});
    }
  }

  // 8. Gift wishes; volume 0 has one wish, written in its code rather than its table.
  if (codex.volume == 0) {
    insert_once(out.takers, ItemKey{2, 4, 10}, GiftTaker{1});
  } else {
    for (std::size_t r = 0; r < ui.gift_wants.size() && r < 0xFFFF; ++r) {
      const fieldui::GiftWants& wants = ui.gift_wants[r];
      if (std::ranges::all_of(wants, [](const ItemEntry& e) { return e.e0 == 0 && e.e1 == 0 && e.e2 == 0; })) continue;
      for (const ItemEntry& e : wants)
        if (const KeyBits key = entry_item(e, false); key != kNoItem)
          insert_once(out.takers, key_of(key), GiftTaker{static_cast<std::uint16_t>(r + 1)});
    }
  }

  // 9. Moggle food: key items 26 on.
  for (std::size_t p = 0; p < ui.food.size() && 26 + p <= 0xFFFF; ++p) {
    const FoodParam& f = ui.food[p];
    insert_once(out.takers, ItemKey{2, 5, static_cast<std::uint16_t>(26 + p)},
                MoggleFoodTaker{{f.e0, f.e1, f.e2, f.e3, f.e4, f.e5}});
  }

  // Story areas: the first record of each number, on a server and flagged, described once.
  // A story source only ever equals another story source, and no two are equal: each
  // number is walked once, and within it each (category, place) once, its items each once.
  // So nothing is looked for before a story source is added, though a volume's empty
  // treasure rows give item (0, 0, 0) thousands of them.
  // The areas' places are walked, not kept: only what they add to the indexes stays.
  struct StoryWalk final : AreaVisitor {
    std::int32_t number = 0;
    decltype(out.sources)& sources;
    // Who is met in the area walked, in order of their ids, each with the places met. An
    // area meets a few enemies: a sorted list of them, kept from area to area, answers
    // each one met without a tree's node made and freed for it at every area.
    struct Met {
      std::uint16_t id;
      std::vector<std::pair<std::uint8_t, std::uint8_t>> places;
    };
    std::vector<Met> met;
    explicit StoryWalk(decltype(out.sources)& s) : sources(s) {}
    void place(std::uint8_t kind, std::uint8_t floor, std::span<const std::uint16_t> enemies) override {
      for (std::uint16_t id : enemies) {
        auto at = std::ranges::lower_bound(met, id, {}, &Met::id);
        if (at == met.end() || at->id != id) at = met.insert(at, Met{id, {}});
        auto& places = at->places;
        if (places.empty() || places.back() != std::pair{kind, floor}) places.emplace_back(kind, floor);
      }
    }
    void treasure(std::uint8_t place_kind, std::uint8_t floor, std::uint8_t category,
                  std::span<const ItemKey> items) override {
      for (const ItemKey& key : items) {
        if (key == kZero) {
          // The place as a run of one: place_at gives its kind and floor back.
          if (place_kind == 2) zero_run(category, 0, std::uint32_t{floor} + 1, std::uint32_t{floor} + 2);
          else zero_run(category, place_kind, 0, 1);
          continue;
        }
        list_of(key).emplace_back(std::in_place_type<StorySource>, number, category, place_kind, floor);
      }
    }
    void lone_item(std::uint8_t category, const ItemKey& item, std::uint8_t first_kind, std::uint32_t from,
                   std::uint32_t to) override {
      if (item == kZero) return zero_run(category, first_kind, from, to);
      std::pmr::vector<ItemSource>& list = list_of(item);
      for (std::uint32_t j = from; j < to; ++j) {
        const auto [kind, floor] = place_at(first_kind, j);
        list.emplace_back(std::in_place_type<StorySource>, number, category, kind, floor);
      }
    }
    // The same key comes many times running: its list is kept at hand, which a rehash
    // leaves where it is.
    std::pmr::vector<ItemSource>& list_of(const ItemKey& key) {
      if (!last || last_key != key) {
        last = &sources[key];
        last_key = key;
      }
      return *last;
    }
    std::pmr::vector<ItemSource>* last = nullptr;
    ItemKey last_key;

    // Item (0, 0, 0) is what most places of most areas hold (they read past their row),
    // thousands of sources an open. Its story sources are kept as runs of places, in walk
    // order, and listed once the walk is over: its list is given its room once, not grown
    // by doubling with every source moved at each step. The story step adds nothing
    // else to that list, so listing them after the walk keeps its order.
    struct ZeroRun {
      std::int32_t number;
      std::uint8_t category;
      std::uint8_t first_kind;
      std::uint32_t from;
      std::uint32_t to;
    };
    std::vector<ZeroRun> zero_runs;
    std::size_t zero_places = 0;
    void zero_run(std::uint8_t category, std::uint8_t first_kind, std::uint32_t from, std::uint32_t to) {
      zero_runs.push_back({number, category, first_kind, from, to});
      zero_places += to - from;
    }
    // `later` sources may follow them (the drains of item (0, 0, 0)), whose room is made
    // with theirs: one more source past the room would move every source to a new list.
    void list_zero_runs(std::size_t later) {
      if (zero_runs.empty()) return;
      std::pmr::vector<ItemSource>& list = sources[kZero];
      list.reserve(list.size() + zero_places + later);
      for (const ZeroRun& r : zero_runs) {
        // The run's fields held apart from the list, which its bytes' stores could alias.
        const std::int32_t number = r.number;
        const std::uint8_t category = r.category;
        std::uint32_t j = r.from;
        if (j == 0 && j < r.to) list.emplace_back(std::in_place_type<StorySource>, number, category, r.first_kind, 0);
        for (j = std::max(j, 1u); j < r.to; ++j)
          list.emplace_back(std::in_place_type<StorySource>, number, category, std::uint8_t{2},
                            static_cast<std::uint8_t>(j - 1));
      }
    }
    const ItemKey kZero = *ItemKey::of_category(0, 0);
  };
  // The first record of each number: the records are walked in order, and a number met
  // before is left.
  const auto& story = codex.areas.story_areas;
  SeenNumbers seen(story.size());
  StoryWalk walk{sources};
  // Most areas read past every row: one run of item (0, 0, 0) a category.
  walk.zero_runs.reserve(6 * story.size());
  AreaDetail head;
  for (std::size_t i = 0; i < story.size(); ++i) {
    const CodexStoryArea& s = story[i];
    if (!seen.first(s.number)) continue;
    if (s.server == kNoServer || (s.flag & 1) == 0) continue;
    walk.number = s.number;
    walk.met.clear();
    if (!walk_area(codex.areas, s.server, s.words[0], s.words[1], s.words[2], head, walk)) continue;
    // No appearance is listed before the story's, and two story areas' are never equal:
    // their numbers differ. So none is looked for.
    for (auto& [id, places] : walk.met)
      out.appearances[id].emplace_back(std::in_place_type<AreaAppearance>, s.number, std::move(places));
  }
  {
    std::size_t zero_drains = 0;
    for (const CodexEnemy& e : codex.enemies)
      for (const auto& drain : e.drain_items) zero_drains += drain.second == walk.kZero;
    walk.list_zero_runs(zero_drains);
  }

  // Drains, in enemy order. No two are equal and no other step gives one: every enemy of
  // the codex has an index of its own and drains each rarity at most once. So none is
  // looked for among the pairs before it is added.
  for (const CodexEnemy& e : codex.enemies)
    for (const auto& [rarity, key] : e.drain_items)
      list_for(key_bits(key)).emplace_back(std::in_place_type<DrainSource>, e.index, rarity);

  // Generated areas' enemy lists by server and element.
  for (std::int32_t server = 0; server < 5; ++server)
    for (std::int32_t element = 0; element < 6; ++element) {
      const auto words = battle_rules::enemy_list_group(codex.areas.encounters, server, element);
      if (!words) continue;
      for (std::uint32_t id : *words)
        if (id <= 0xFFFF)
          insert_once(out.appearances, static_cast<std::uint16_t>(id),
                      GeneratedAppearance{static_cast<std::uint8_t>(server), static_cast<std::uint8_t>(element)});
    }
  return out;
}

}  // namespace tovel::codex
