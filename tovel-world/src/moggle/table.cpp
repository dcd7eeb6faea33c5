// The volume's Moggle table, gathered from the people table and the world group.
#include <fmt/format.h>

#include <bit>

#include "tovel/data/battle_tables.h"
#include "tovel/data/world_tables.h"
#include "tovel/world/moggle/mod.h"
#include "tovel/world/npc.h"

namespace tovel::moggle {
namespace {

// A character row as the creature keeps it: its model file, first clip and palette, its
// row number as its character id, and its two words as the sounds it plays.
MoggleRow body_row_copy(const world::NpcRow& row) {
  MoggleRow out;
  out.file = row.texts[3];
  out.clip = row.texts[2];
  out.texture = row.texts[1];
  out.id = static_cast<std::int16_t>(row.row);
  out.sounds = row.values;
  return out;
}

std::array<ps2f::Vec4, 4> points(const Vectors4& table) {
  std::array<ps2f::Vec4, 4> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto& v = table[i];
    out[i] = {std::bit_cast<std::uint32_t>(v[0]), std::bit_cast<std::uint32_t>(v[1]),
              std::bit_cast<std::uint32_t>(v[2]), std::bit_cast<std::uint32_t>(v[3])};
  }
  return out;
}

}  // namespace

MoggleTable make_table(const World& world, std::span<const qrNpcTable> rows) {
  MoggleTable t;
  // A people table that ends early gives fewer rows; the builder makes no creature whose
  // row is missing.
  for (std::int32_t n = kFirstTableRow; n <= kLastTableRow; ++n) {
    const world::Made<world::NpcRow> row = world::chara_row(rows, n);
    if (!row) break;
    t.rows.push_back(body_row_copy(*row));
  }
  t.eyes = points(world.pg_cam_pos);
  t.looks = points(world.pg_cam_view);
  t.ride_positions = points(world.pg_inu_pos);
  // The mounted creature faces the place the player is put down beside it.
  t.ride_looks = points(world.pg_player_pos);
  return t;
}

std::expected<MoggleTableRef, std::string> MoggleTables::table(std::uint8_t volume) {
  const std::optional<Volume> v = Volume::try_index(volume);
  if (!v) return std::unexpected(fmt::format("the Moggle table: no volume {}", volume));
  return std::make_shared<const MoggleTable>(make_table(store::world(*v), store::battle(*v).npcs));
}

}  // namespace tovel::moggle
