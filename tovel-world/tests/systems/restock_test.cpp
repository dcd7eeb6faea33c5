// The shops' restock over synthetic NewGame and FieldUi groups and a zeroed save: the two
// lists' table slots, the draws of each branch of the extra item, and nothing written
// outside the rows.
#include "tovel/world/systems/restock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tovel/battle/param.h"

namespace tovel::systems {
namespace {

// Runs the shops' restock on tables built in memory and reads the results back from the save as
// packed words, with the id in the low 16 bits, the kind above it and the count in the top byte.
// The random branches are reached by searching for a seed: draws_from repeats the generator's
// arithmetic to foresee a row's three draws, and seed_where tries seeds until they fit. Comparing
// the final generator state with the seed advanced by a known number of draws shows how many the
// restock took.
TradeEntry trade(std::int16_t id, std::uint8_t kind, std::uint8_t count) { return {{id, kind, count}, 1}; }
const TradeEntry kEmpty{{-1, 0xFF, 0}, 0};

// The three draws of one second-list row as the restock reads them.
struct Draws {
  bool restocks;
  std::int32_t category;
  std::int32_t step;
};
// All three draws are worked out even where the restock stops after one or two, so a case has to
// state its own draw count.
Draws draws_from(std::uint64_t state) {
  auto next = [&] {
    state = state * 6364136223846793005ull + 1;
    return state;
  };
  const bool restocks = ((next() >> 32) & 1) != 0;
  // Drops the top bit of the high word before the remainder, which keeps the category within 0 to
  // 9.
  const auto category = static_cast<std::int32_t>(((next() >> 32) & 0x7FFFFFFFu) % 10);
  const auto step = static_cast<std::int32_t>((next() >> 32) & 3);
  return {restocks, category, step};
}
std::uint64_t seed_where(const std::function<bool(const Draws&)>& wanted) {
  // Loops forever if no seed can satisfy the condition, for example one that asks for category 10.
  for (std::uint64_t s = 1;; ++s)
    if (wanted(draws_from(s))) return s;
}
std::uint64_t after(std::uint64_t state, int draws) {
  for (int i = 0; i < draws; ++i) state = state * 6364136223846793005ull + 1;
  return state;
}

struct Shop {
  NewGame newgame;
  FieldUi fieldui;
  SaveData save = SaveData::zeroed();
  std::int32_t server = 2;
  Shop() {
    // Ten pools, of which only 0, 2 and 7 have items; a category that draws from an empty one
    // finds nothing to sell.
    fieldui.fe_tbl.assign(10, {});
    fieldui.fe_tbl[0] = {50, 51, 52, 53, 54};
    fieldui.fe_tbl[2] = {60, 61, 62, 63};
    fieldui.fe_tbl[7] = {70, 71, 72, 73};
    fieldui.f_limit.assign(20, 4);
    battle::Param p = battle::Param::load(save, 0);
    // Weapon 50 stands at position 0 of pool 0 and body item 72 at position 2 of pool 7; the
    // expected slots are counted from these positions.
    p.weapon = 50;
    p.equip_body = 72;
    p.store(save, 0);
  }
  // The one second-list row's restock slot after a restock from `seed`, and the state.
  std::pair<std::uint32_t, std::uint64_t> run(std::uint64_t seed) {
    // The restock advances the state it is given, so a local copy is passed and returned beside
    // the slot.
    std::uint64_t random = seed;
    restock(save, newgame, fieldui, server, random);
    return {save.u32_at(second_stock_row(0) + 60), random};
  }
};

TEST(Restock, TableSlotsGoToTheirRowsAndNothingElseChanges) {
  Shop shop;
  shop.newgame.spc_trade.assign(22, {});
  shop.newgame.spc_trade[0] = {trade(5, 1, 2), kEmpty, trade(7, 3, 4)};
  shop.newgame.spc_trade[17] = {trade(9, 0, 1)};
  shop.newgame.spc_trade[19] = std::vector<TradeEntry>(16, trade(11, 2, 1));
  shop.newgame.spc_trade[20] = {trade(13, 0, 1)};  // would lie on the second list's row 48
  shop.newgame.npc_trade.assign(49, {});
  // Sixteen trades are offered but only fifteen may land, since the row's last slot belongs to the
  // extra item.
  shop.newgame.npc_trade[48] = std::vector<TradeEntry>(16, trade(21, 4, 3));
  const SaveData before = shop.save;
  // This settles the first draw only. Later rows may still restock, which is why the sweep below
  // allows the last slot of each row.
  std::uint64_t random = seed_where([](const Draws& d) { return !d.restocks; });
  restock(shop.save, shop.newgame, shop.fieldui, shop.server, random);

  EXPECT_EQ(shop.save.u32_at(3644), 5u | 1u << 16 | 2u << 24);
  EXPECT_EQ(shop.save.u32_at(3648), 0u) << "an empty trade between filled ones writes nothing";
  EXPECT_EQ(shop.save.u32_at(3652), 7u | 3u << 16 | 4u << 24);
  EXPECT_EQ(shop.save.u32_at(33488 + 64 * 17), 9u | 1u << 24);
  EXPECT_EQ(shop.save.u32_at(33488 + 64 * 19 + 60), 11u | 2u << 16 | 1u << 24);
  // Row 48 of the second list keeps its table slots; its slot 15 is the restock slot.
  const std::size_t row48 = 31696 + 64 * 48;
  EXPECT_EQ(shop.save.u32_at(row48 + 56), 21u | 4u << 16 | 3u << 24);

  // Every changed byte lies in a written slot: the table's, or a row's restock slot.
  std::vector<std::pair<std::size_t, std::size_t>> slots = {{3644, 4}, {3652, 4}, {33488 + 64 * 17, 4},
                                                            {33488 + 64 * 19, 64}, {row48, 60}};
  for (std::size_t r = 0; r < 49; ++r) slots.emplace_back(second_stock_row(r) + 60, 4);
  for (std::size_t i = 0; i < SaveData::kSize; ++i) {
    // The sweep catches stray writes only; a slot that should have changed but did not is caught
    // by the word checks above.
    if (shop.save.u8_at(i) == before.u8_at(i)) continue;
    const bool inside = std::ranges::any_of(slots, [&](auto s) { return i >= s.first && i < s.first + s.second; });
    EXPECT_TRUE(inside) << "byte " << i << " changed";
  }
}

TEST(Restock, EachBranchTakesItsDraws) {
  struct Case {
    const char* name;
    std::function<bool(const Draws&)> wanted;
    std::function<void(Shop&)> setup;
    int draws;
    // The pool entry is the worn item's position plus the third draw less 1, raised to 0 and
    // capped by the limit. Body item 72 at position 2 with a draw of 3 gives 4, which a limit of 3
    // cuts to entry 3, item 73. Weapon categories search pool 0 but pick from their own: category
    // 2 with a draw of 1 gives entry 0 of pool 2, item 60.
    std::uint32_t slot;
  } kCases[] = {
      {"the first draw refuses", [](const Draws& d) { return !d.restocks; }, [](Shop&) {}, 1, 0},
      {"the weapon at position 0 and a third draw of 0: i = -1 becomes 0",
       [](const Draws& d) { return d.restocks && d.category == 0 && d.step == 0; }, [](Shop&) {}, 3,
       50u | 1u << 24},
      {"a third draw of 3 moves two past the weapon",
       [](const Draws& d) { return d.restocks && d.category == 0 && d.step == 3; }, [](Shop&) {}, 3,
       52u | 1u << 24},
      {"body armour from its own pool, clamped at the limit",
       [](const Draws& d) { return d.restocks && d.category == 7 && d.step == 3; },
       [](Shop& s) { s.fieldui.f_limit[12] = 3; }, 3, 73u | 7u << 16 | 1u << 24},
      {"a weapon category draws from its own pool",
       [](const Draws& d) { return d.restocks && d.category == 2 && d.step == 1; }, [](Shop&) {}, 3,
       60u | 2u << 16 | 1u << 24},
      {"category 2 reads its limit five entries on",
       [](const Draws& d) { return d.restocks && d.category == 2; }, [](Shop& s) { s.fieldui.f_limit[17] = 0; }, 2,
       0},
      {"another category's limit is the plain entry",
       [](const Draws& d) { return d.restocks && d.category == 1; }, [](Shop& s) { s.fieldui.f_limit[12] = 0; }, 2,
       0},
      {"the item is not in the searched pool",
       [](const Draws& d) { return d.restocks && d.category == 8; }, [](Shop&) {}, 2, 0},
      {"the pool has no entry i",
       [](const Draws& d) { return d.restocks && d.category == 3 && d.step == 3; }, [](Shop&) {}, 3, 0},
      {"the row already holds the item in that category",
       [](const Draws& d) { return d.restocks && d.category == 0 && d.step == 1; },
       [](Shop& s) { s.newgame.npc_trade[0] = {kEmpty, trade(50, 0, 9)}; }, 3, 0},
      {"the same item in another category is no duplicate",
       [](const Draws& d) { return d.restocks && d.category == 0 && d.step == 1; },
       [](Shop& s) { s.newgame.npc_trade[0] = {trade(50, 1, 9)}; }, 3, 50u | 1u << 24},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Shop shop;
    // One row keeps the draw count to that row's own. It must exist before the setup runs, as some
    // setups fill npc_trade[0].
    shop.newgame.npc_trade.assign(1, {});
    c.setup(shop);
    const std::uint64_t seed = seed_where(c.wanted);
    const auto [slot, random] = shop.run(seed);
    EXPECT_EQ(slot, c.slot);
    // Equal states mean that exactly this many draws were taken, even where the slot stays 0 for
    // several different reasons.
    EXPECT_EQ(random, after(seed, c.draws));
  }
}

}  // namespace
}  // namespace tovel::systems
