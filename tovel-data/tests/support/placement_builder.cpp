/*
 * Turns test rows into the exact bytes of a placement table. TableBytes appends one value at a
 * time to a single buffer and returns itself, so the order of a call chain is the order in the
 * file. AreaBlob::bytes runs its fields through a fresh TableBytes, so it can be called again
 * after a row changes.
 */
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
// A presence byte comes first: a missing string is the single byte 0, while an empty one is 1
// followed by a zero length.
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
    // The list order is the file order. The one-byte table just before it means these words need
    // not fall on multiples of four.
    for (std::int32_t v : {k.id, k.rank, k.field_type, k.dungeon_size, k.sky, k.hills, k.scenery, k.area_level,
                           k.enemy_strength, k.treasure_worth, k.magic_circles})
      b.i32(v);
  }
  // No count precedes these words, unlike the lists around them.
  for (std::int32_t v : dungeon_data) b.i32(v);
  for (const auto* list : {&event_areas, &code_areas}) {
    b.u32(static_cast<std::uint32_t>(list->size()));
    for (const auto& e : *list) event_area(b, e);
  }
  b.i32(volume_num);
  return b.bytes();
}

}  // namespace tovel::test
