// Reads arbitrary bytes as the `dungeon` group through the store's checked loader, and
// asks a read table every lookup the dungeon builder makes, and grows a small random
// dungeon of every type from it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovel/data/dungeon.h"
#include "tovel/data/dungeon/random.h"
#include "tovel/data/store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto loaded = tovel::store::decode_group<tovel::DungeonTable>(std::vector<std::uint8_t>(data, data + size),
                                                                 "fuzz's dungeon", &tovel::DungeonTable::read);
  if (!loaded) return 0;
  // The cast must name the same type that decode_group was given above, so change the two
  // together. The loops below use the table only after a successful load.
  const auto& t = *static_cast<const tovel::DungeonTable*>(loaded->record);
  for (const auto& table : t.piece_tables)
    for (const auto* piece : table) (void)piece->variants.size();
  for (const auto& f : t.floors) {
    (void)t.find_entry(f.dungeon, f.floor);
    for (const auto& room : f.rooms) (void)room.size;
    (void)t.floor_count(f.dungeon);
  }
  // Clut and tex types come from the table's own rows, so the lookups can match, while types 0 to
  // 12 and floors 0 to 4 are swept whatever the input holds.
  for (std::uint32_t type = 0; type < 13; ++type)
    for (const auto& c : t.fog_choices)
      for (std::uint32_t floor = 0; floor < 5; ++floor) {
        const auto* block = t.fog_block(std::uint8_t(type), c.clut_type, c.tex_type, floor);
        // A null block means no fog entry for that combination, and it has to be tested before
        // fog_colour takes the block by reference.
        if (block != nullptr) {
          const auto colour = tovel::fog_colour(*block);
          (void)tovel::pack_rgb24(colour[0], colour[1], colour[2]);
        }
        (void)t.fog_set(std::uint8_t(type), c.clut_type, c.tex_type, floor).set->name;
      }
  (void)t.fog_block(0, 255, 255, 0);
  for (std::uint32_t field = 0; field < 13; ++field)
    for (std::int32_t code : {0, -1, 120, 5})
      (void)t.types.dungeon_type(field, code, 3, field % 2 == 0);
  // An empty input has no first byte to read, so it takes seed 1. Otherwise the product wraps at
  // 32 bits: first byte 2 and size 10 give 1013904226 + 10 = 1013904236. The same input thus
  // always grows the same dungeons.
  const std::uint32_t seed = size > 0 ? std::uint32_t(data[0]) * 2654435761u + std::uint32_t(size) : 1;
  const tovel::GimmickCounts markers;
  for (std::uint8_t type = 0; type < 11; ++type) {
    // Row and volume cycle at different lengths to vary the pairs: type 5 gets row 2 and volume 2,
    // type 3 gets row 0, volume 4 and the one nonzero special code.
    const tovel::LayoutParams p{.seed = seed + type, .floor_count = 2, .room_base = type, .table_row = type % 3u,
                                .volume = 1u + type % 4u, .special_code = type == 3 ? 131u : 0u, .dungeon_type = type};
    (void)tovel::generate_layout(p, t, markers, {.attempts = 40});
  }
  return 0;
}
