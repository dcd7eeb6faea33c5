#include "tovel/battle/stat_boost.h"

#include <array>

namespace tovel::battle {
namespace {

// What a row changes: 0 a base value by index, 1 the maximum HP, 2 the maximum SP.
struct StatBoost {
  std::uint8_t kind;
  std::int16_t amount;
  std::uint8_t index;
  std::int32_t line, shown;
};

constexpr std::array<StatBoost, 34> kStatBoosts{{
    {0, 10, 0, 2, 1},   {0, 10, 1, 3, 1},   {0, 10, 4, 6, 1},   {0, 10, 5, 7, 1},   {0, 10, 2, 4, 1},
    {0, 10, 3, 5, 1},   {0, 10, 8, 10, 1},  {0, 10, 9, 11, 1},  {0, 10, 10, 12, 1}, {0, 10, 11, 13, 1},
    {0, 10, 12, 14, 1}, {0, 10, 13, 15, 1}, {0, 20, 0, 2, 2},   {0, 20, 1, 3, 2},   {0, 20, 4, 6, 2},
    {0, 20, 5, 7, 2},   {0, 20, 2, 4, 2},   {0, 20, 3, 5, 2},   {0, 20, 8, 10, 2},  {0, 20, 9, 11, 2},
    {0, 20, 10, 12, 2}, {0, 20, 11, 13, 2}, {0, 20, 12, 14, 2}, {0, 20, 13, 15, 2}, {0, -10, 4, 6, -1},
    {0, 30, 9, 11, 3},  {0, 10, 6, 8, 1},   {0, 10, 7, 9, 1},   {0, 20, 6, 8, 2},   {0, 20, 7, 9, 2},
    {1, 30, 0, 16, 30}, {2, 15, 0, 17, 15}, {1, 10, 0, 16, 10}, {2, 5, 0, 17, 5},
}};

// A maximum raised by the amount: at most `top` under the cap, else wrapping as the
// console's 16-bit field does.
std::int16_t raised(std::int16_t value, std::int16_t amount, bool cap, std::int32_t top) {
  const std::int32_t sum = std::int32_t{value} + amount;
  if (cap && sum > top) return static_cast<std::int16_t>(top);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(sum)));
}

// A base value moved by the amount: never below 0 on the way down, at most 999 up.
void raise_base(std::int16_t& v, std::int16_t amount) {
  v = amount < 0 ? clamp16(std::int32_t{v} + amount, 0, 0x7FFF) : clamp16(std::int32_t{v} + amount, -0x8000, 999);
}

// The record's part of a row.
void boost_record(Param& record, const StatBoost& row, bool cap) {
  switch (row.kind) {
    case 0: raise_base(record.base[row.index], row.amount); break;
    case 1: record.max_hp = raised(record.max_hp, row.amount, cap, 9999); break;
    default: record.max_sp = raised(record.max_sp, row.amount, cap, 999); break;
  }
}

}  // namespace

StatChange stat_boost_item(Param& record, std::uint32_t id, bool cap) {
  if (id >= kStatBoosts.size()) return {};
  const StatBoost& row = kStatBoosts[id];
  // The console applies the row to a battle slot made for this one use, whose own HP and
  // SP go with it: outside battle only the record keeps the change.
  boost_record(record, row, cap);
  return {row.line, row.shown};
}

StatChange apply_stat_boost(Scene& scene, Slot slot, std::uint32_t id, bool cap) {
  if (id >= kStatBoosts.size()) return {};
  const StatBoost& row = kStatBoosts[id];
  // A boss part's values live with its owner: they are brought home for the change.
  scene.lend(slot, [&](Chara& c) {
    if (Param* record = c.member()) {
      boost_record(*record, row, cap);
    } else if (auto* foe = std::get_if<FoeRecord>(&c.source); foe && row.kind == 0) {
      // A foe's shared block keeps its base values in the same places; the write stops
      // the program when the block is lent out.
      raise_base(foe->shared.write().current[row.index], row.amount);
    }
    if (row.kind == 1) c.hp = clamp16(std::int32_t{c.hp} + row.amount, -0x8000, 9999);
    if (row.kind == 2) c.sp = clamp16(std::int32_t{c.sp} + row.amount, -0x8000, 999);
  });
  return {row.line, row.shown};
}

}  // namespace tovel::battle
