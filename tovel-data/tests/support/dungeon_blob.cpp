/*
 * Turns hand-edited dungeon rows into the byte stream of dungeon.bin, and can fill a blob with
 * predictable room pieces. The writes go to one TableBytes, so the order of the statements is the
 * file's layout. Lists of varying length are preceded by their count, while fixed-size arrays go
 * out bare. Values and indices are not checked here, so a test can write a bad one and see how a
 * reader takes it.
 */
#include "dungeon_blob.h"

#include <fmt/format.h>

#include "placement_builder.h"

namespace tovel::test {

std::array<GimmickRow, 8> generator_gimmick_rows() {
  std::array<GimmickRow, 8> rows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const GimmickPattern& p = kGeneratorGimmicks[i];
    rows[i] = {std::string(p.name), std::uint8_t(p.prefix ? 1 : 0), p.kind};
  }
  return rows;
}

std::vector<std::uint8_t> DungeonBlob::bytes() const {
  TableBytes b;
  auto texts = [&b](const std::vector<std::string>& list) {
    b.u32(static_cast<std::uint32_t>(list.size()));
    for (const auto& t : list) b.text(t);
  };
  b.i32(volume_num).u32(static_cast<std::uint32_t>(pieces.size()));
  for (const auto& p : pieces) {
    b.text(p.name).i32(p.value).u32(static_cast<std::uint32_t>(p.variants.size()));
    for (const auto& v : p.variants) {
      b.u8(v.exit_mask).u8(v.rotation);
      texts(v.names);
    }
  }
  // Forty piece indices without a count. In a default blob they are all 0 and name the first
  // piece.
  for (const auto& table : piece_tables)
    for (std::uint32_t i : table) b.u32(i);
  for (const auto& n : names) b.text(n);
  for (const auto& g : gimmicks) b.text(g.name).u8(g.prefix).u8(g.kind);
  for (std::int32_t v : dungeon_data) b.i32(v);
  for (std::uint16_t v : type_tables) b.u16(v);
  for (const auto* list : {&codes, &codes_after}) {
    b.u32(static_cast<std::uint32_t>(list->size()));
    for (const auto& c : *list) b.i32(c.code).u8(c.type);
  }
  b.u8(save_flag_tag).i32(save_flag_offset);
  // The bit goes out only after a nonzero tag, so what follows shifts between the two forms, and
  // save_flag_bit has no effect while the tag is 0.
  if (save_flag_tag != 0) b.i32(save_flag_bit);
  b.u32(static_cast<std::uint32_t>(room_tables.size()));
  for (const auto& table : room_tables) {
    b.u32(static_cast<std::uint32_t>(table.size()));
    for (const auto& room : table) {
      for (std::int32_t v : room.head) b.i32(v);
      b.u8(room.size);
      for (std::int32_t v : room.body) b.i32(v);
      b.u8(room.tag);
      for (std::int32_t v : room.tail) b.i32(v);
    }
  }
  b.u32(static_cast<std::uint32_t>(foot_tables.size()));
  for (const auto& table : foot_tables) {
    b.u32(static_cast<std::uint32_t>(table.size()));
    for (const auto& foot : table)
      for (std::int32_t v : foot) b.i32(v);
  }
  b.u32(static_cast<std::uint32_t>(floors.size()));
  for (const auto& f : floors) b.i32(f.dungeon).i32(f.floor).text(f.name).u32(f.room_table).u32(f.foot_table);
  b.i32(default_floor_count).u32(static_cast<std::uint32_t>(floor_counts.size()));
  for (const auto& [key, count] : floor_counts) b.i32(key).i32(count);
  for (const auto& t : door_texts) b.text(t);
  for (const auto& list : clut_lists) texts(list);
  b.u32(static_cast<std::uint32_t>(fog_sets.size()));
  for (const auto& f : fog_sets) {
    b.text(f.name).i32(f.value);
    for (const auto& block : f.blocks)
      for (std::uint32_t v : block) b.u32(v);
  }
  b.u32(default_fog).u32(static_cast<std::uint32_t>(fog_choices.size()));
  for (const auto& c : fog_choices) {
    b.u8(c.clut_type).u8(c.tex_type);
    for (std::uint32_t i : c.sets) b.u32(i);
  }
  for (std::uint8_t v : tex_clut) b.u8(v);
  return b.bytes();
}

// Replaces the blob's pieces and points all ten entries of table n at piece n. Row 2, mask 37 and
// suffix "_a" give rotation 37 % 4 = 1 and the name "r2_37_a". Only the first ten of the thirty
// names are set; the rest stay as they were.
void every_mask_pieces(DungeonBlob& b, std::initializer_list<std::string_view> suffixes) {
  b.pieces.clear();
  for (int row = 0; row < 4; ++row) {
    RoomPieceRow piece{.name = fmt::format("size{}", row)};
    for (int mask = 0; mask < 64; ++mask) {
      PieceVariantRow variant{.exit_mask = std::uint8_t(mask), .rotation = std::uint8_t(mask % 4)};
      for (const std::string_view suffix : suffixes) variant.names.push_back(fmt::format("r{}_{}{}", row, mask, suffix));
      piece.variants.push_back(std::move(variant));
    }
    b.pieces.push_back(std::move(piece));
    b.piece_tables[std::size_t(row)].fill(std::uint32_t(row));
  }
  for (int t = 0; t < 10; ++t) b.names[std::size_t(t)] = fmt::format("special{}", t);
}

}  // namespace tovel::test
