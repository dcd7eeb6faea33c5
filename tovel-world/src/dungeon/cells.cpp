#include "tovel/world/dungeon/cells.h"

#include <algorithm>
#include <bit>

#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/world/dungeon/area.h"

namespace tovel::dungeon {

std::array<DoorKey, UsedDoors::kEntries> UsedDoors::read(const SaveData& save) {
  std::array<DoorKey, kEntries> out{};
  for (std::size_t e = 0; e < kEntries; ++e)
    for (std::size_t k = 0; k < 4; ++k) out[e][k] = save.i8_at(kOffset + 4 * e + k);
  return out;
}

bool UsedDoors::contains(const SaveData& save, const DoorKey& key) {
  const auto entries = read(save);
  return std::ranges::find(entries, key) != entries.end();
}

void UsedDoors::insert(SaveData& save, const DoorKey& key) {
  if (contains(save, key)) return;
  for (std::size_t e = 0; e < kEntries; ++e) {
    const std::size_t at = kOffset + 4 * e;
    bool free = true;
    for (std::size_t k = 0; k < 4; ++k) free = free && save.u8_at(at + k) == 0xFF;
    if (!free) continue;
    for (std::size_t k = 0; k < 4; ++k) save.set_u8(at + k, static_cast<std::uint8_t>(key[k]));
    return;
  }
}

MapCell cell_at(const DungeonArea& area, const ps2f::Vec4& point) {
  if (area.floor >= area.floors.size()) return {};
  const std::uint32_t side = std::bit_cast<std::uint32_t>(750.0f);
  const std::int32_t column = ps2f::to_i32(ps2f::div(point.x, side));
  const std::int32_t row = ps2f::to_i32(ps2f::div(point.y, side));
  const auto index = static_cast<std::int32_t>(static_cast<std::uint32_t>(column) * 80u + static_cast<std::uint32_t>(row));
  const auto& cells = area.floors[area.floor].cells;
  if (index < 0 || static_cast<std::size_t>(index) >= cells.size()) return {};
  return cells[static_cast<std::size_t>(index)];
}

std::pair<bool, std::uint8_t> cell_room(const DungeonArea& area, const ps2f::Vec4& point) {
  const MapCell cell = cell_at(area, point);
  return {cell.room != 15, cell.room};
}

}  // namespace tovel::dungeon
