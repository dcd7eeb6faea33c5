// The shops' restock on area entry.
#include "tovel/world/systems/restock.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <span>

#include "tovel/battle/param.h"
#include "tovel/data/battle_rules.h"
#include "tovel/data/log.h"

namespace tovel::systems {
namespace {

const log::Target kRestockLog{"tovel_world::restock"};
std::atomic<bool> g_told_first_rows{false}, g_told_second_rows{false};

constexpr std::size_t kRowBytes = 64;
constexpr std::size_t kRestockSlot = 15;

// A trade slot is present unless it is the empty trade (its value 0); its save word is
// the packed item entry: id, kind, count.
std::optional<std::uint32_t> slot_value(const TradeEntry& t) {
  if (t.value == 0) return std::nullopt;
  return std::uint32_t{static_cast<std::uint16_t>(t.item.e0)} | std::uint32_t{t.item.e1} << 16 |
         std::uint32_t{t.item.e2} << 24;
}

void write_row(SaveData& save, std::size_t at, std::span<const TradeEntry> row, std::size_t slots) {
  for (std::size_t k = 0; k < row.size() && k < slots; ++k) {
    if (const auto v = slot_value(row[k])) save.set_u32(at + 4 * k, *v);
  }
}

// One draw of the 64-bit generator; the caller reads the bits it needs of the new state.
std::uint64_t draw(std::uint64_t& state) {
  state = state * 6364136223846793005ull + 1;
  return state;
}

const std::vector<std::int16_t>* pool(const FieldUi& fieldui, std::int32_t category) {
  if (category < 0 || static_cast<std::size_t>(category) >= fieldui.fe_tbl.size()) return nullptr;
  return &fieldui.fe_tbl[static_cast<std::size_t>(category)];
}

// The extra item of a second-list row, none when the draws refuse it.
std::optional<std::uint32_t> extra_item(const SaveData& save, std::size_t at, const FieldUi& fieldui,
                                        const battle::Param& player, std::int32_t server, std::uint64_t& random) {
  if (((draw(random) >> 32) & 1) == 0) return std::nullopt;
  const auto w = static_cast<std::int32_t>(((draw(random) >> 32) & 0x7FFFFFFFu) % 10);
  const std::array<std::int16_t, 4> armour = {player.equip_head, player.equip_body, player.equip_arm, player.equip_leg};
  const std::int16_t wanted = w >= 6 ? armour[static_cast<std::size_t>(w - 6)] : player.weapon;
  const std::vector<std::int16_t>* searched = pool(fieldui, w >= 6 ? w : 0);
  const std::int32_t limit = battle_rules::equipment_limit(fieldui.f_limit, server, w);
  if (limit <= 0 || !searched) return std::nullopt;
  std::optional<std::int32_t> k;
  for (std::size_t j = 0; j < searched->size() && j < static_cast<std::size_t>(limit); ++j) {
    if (static_cast<std::uint16_t>((*searched)[j]) == static_cast<std::uint16_t>(wanted)) {
      k = static_cast<std::int32_t>(j);
      break;
    }
  }
  if (!k) return std::nullopt;
  const auto step = static_cast<std::int32_t>((draw(random) >> 32) & 3);
  const std::int32_t i = std::clamp(*k - 1 + step, 0, limit);
  const std::vector<std::int16_t>* from = pool(fieldui, w);
  if (!from || static_cast<std::size_t>(i) >= from->size()) return std::nullopt;
  const auto item = static_cast<std::uint16_t>((*from)[static_cast<std::size_t>(i)]);
  for (std::size_t j = 0; j < kRestockSlot; ++j) {
    const std::uint32_t slot = save.u32_at(at + 4 * j);
    if ((slot & 0xFFFFu) == item && ((slot >> 16) & 0xFFu) == static_cast<std::uint32_t>(w)) return std::nullopt;
  }
  return std::uint32_t{item} + (static_cast<std::uint32_t>(w) << 16) + (1u << 24);
}

}  // namespace

std::size_t first_stock_row(std::size_t r) { return r < 17 ? 3644 + kRowBytes * r : 33488 + kRowBytes * r; }
std::size_t second_stock_row(std::size_t r) { return r < 48 ? 4732 + kRowBytes * r : 31696 + kRowBytes * r; }

void restock(SaveData& save, const NewGame& newgame, const FieldUi& fieldui, std::int32_t server,
             std::uint64_t& random) {
  // The first list's row 20 would lie on the second list's row 48, and rows past the
  // second list's room on the end of the image: neither is written.
  if (newgame.spc_trade.size() > kFirstStockRows && !g_told_first_rows.exchange(true)) {
    kRestockLog.warn("restock: the first stock list has {} rows; the save block holds {}", newgame.spc_trade.size(),
                     kFirstStockRows);
  }
  if (newgame.npc_trade.size() > kSecondStockRows && !g_told_second_rows.exchange(true)) {
    kRestockLog.warn("restock: the second stock list has {} rows; the save block holds {}", newgame.npc_trade.size(),
                     kSecondStockRows);
  }
  for (std::size_t r = 0; r < newgame.spc_trade.size() && r < kFirstStockRows; ++r) {
    write_row(save, first_stock_row(r), newgame.spc_trade[r], 16);
  }
  const battle::Param player = battle::Param::load(save, 0);
  for (std::size_t r = 0; r < newgame.npc_trade.size() && r < kSecondStockRows; ++r) {
    const std::size_t at = second_stock_row(r);
    write_row(save, at, newgame.npc_trade[r], kRestockSlot);
    if (const auto extra = extra_item(save, at, fieldui, player, server, random)) {
      save.set_u32(at + 4 * kRestockSlot, *extra);
    }
  }
}

}  // namespace tovel::systems
