#include "placement_builder.h"

#include "tovel/data/bytes.h"

namespace tovel::test {

TableBytes& TableBytes::u8(std::uint8_t v) {
  le::put8(bytes_, v);
  return *this;
}
TableBytes& TableBytes::u16(std::uint16_t v) {
  le::put16(bytes_, v);
  return *this;
}
TableBytes& TableBytes::u32(std::uint32_t v) {
  le::put32(bytes_, v);
  return *this;
}
TableBytes& TableBytes::u64(std::uint64_t v) {
  le::put64(bytes_, v);
  return *this;
}
TableBytes& TableBytes::text(std::string_view s) {
  u32(static_cast<std::uint32_t>(s.size()));
  return raw(s);
}
TableBytes& TableBytes::option_text(const std::optional<std::string>& s) {
  if (!s) return u8(0);
  u8(1);
  return text(*s);
}
TableBytes& TableBytes::raw(std::string_view bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

namespace {

void event_area(TableBytes& b, const EventAreaRow& e) {
  b.u32(e.code);
  for (const auto& w : e.words) b.option_text(w);
  for (std::int32_t v : {e.server, e.magic_circles, e.enemy_strength, e.treasure_worth, e.value_4, e.dungeon_kind,
                         e.field_type, e.sky, e.value_8, e.value_9, e.flag})
    b.i32(v);
  for (std::int32_t v : e.value_11_to_16) b.i32(v);
}

}  // namespace

std::vector<std::uint8_t> AreaBlob::bytes() const {
  TableBytes b;
  b.u32(static_cast<std::uint32_t>(keywords.size()));
  for (const auto& k : keywords) {
    b.text(k.word).u32(k.position).u8(k.table);
    for (std::int32_t v : {k.id, k.rank, k.field_type, k.dungeon_size, k.sky, k.hills, k.scenery, k.area_level,
                           k.enemy_strength, k.treasure_worth, k.magic_circles})
      b.i32(v);
  }
  for (std::int32_t v : dungeon_data) b.i32(v);
  for (const auto* list : {&event_areas, &code_areas}) {
    b.u32(static_cast<std::uint32_t>(list->size()));
    for (const auto& e : *list) event_area(b, e);
  }
  b.i32(volume_num);
  return b.bytes();
}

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

}  // namespace tovel::test
