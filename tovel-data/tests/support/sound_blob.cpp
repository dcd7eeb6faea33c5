/*
 * Flattens a SoundTable into one run of bytes, in a fixed order with no tags between the parts.
 * The lists in a set and the se, wave and bgm tables have a count in front; the commse words and
 * the field sets have none, so a reader must know their number beforehand.
 */
#include "sound_blob.h"

#include "placement_builder.h"

namespace tovel::test {
namespace {

// An empty set still writes its three zero counts, which keep the sets after it in place.
void put_set(TableBytes& b, const SoundSet& set) {
  b.u32(static_cast<std::uint32_t>(set.sequences.size()));
  for (const SequenceRow& row : set.sequences) {
    b.i32(row.offset).i32(row.header_size);
    for (std::int32_t s : row.sequence_sizes) b.i32(s);
    b.i32(row.spu_size);
  }
  b.u32(static_cast<std::uint32_t>(set.volumes.size()));
  // c goes out as 16 bits, so -1 becomes 0xFFFF.
  for (const VolumeRow& row : set.volumes)
    for (const VolumeEntry& e : row.entries) b.i32(e.a).i32(e.b).u16(static_cast<std::uint16_t>(e.c));
  b.u32(static_cast<std::uint32_t>(set.play_types.size()));
  for (std::uint8_t p : set.play_types) b.u8(p);
}

}  // namespace

std::vector<std::uint8_t> sound_blob(const SoundTable& t) {
  TableBytes b;
  for (std::uint32_t w : t.commse) b.u32(w);
  for (const SoundSet& set : t.field) put_set(b, set);
  for (const SoundSet* set : {&t.dungeon, &t.town, &t.title, &t.desktop, &t.toppage, &t.event, &t.stream})
    put_set(b, *set);
  b.u32(static_cast<std::uint32_t>(t.se.size()));
  for (const SeRow& row : t.se) {
    for (std::uint8_t v : row.bytes) b.u8(v);
    b.u16(row.value);
  }
  b.u32(static_cast<std::uint32_t>(t.wave.size()));
  for (const WaveRow& row : t.wave)
    for (std::int32_t v : row.values) b.i32(v);
  b.u32(static_cast<std::uint32_t>(t.bgm.size()));
  for (const BgmRow& row : t.bgm) {
    b.i32(row.offset).i32(row.size).i32(row.param);
    b.u16(static_cast<std::uint16_t>(row.param_a)).u16(static_cast<std::uint16_t>(row.param_b));
  }
  return b.bytes();
}

}  // namespace tovel::test
