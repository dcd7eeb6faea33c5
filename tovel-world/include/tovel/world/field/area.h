#pragma once
// A random field as the world's area: built from the area record and the volume's field
// table, then stepped, drawn and asked behind the world's area operations.
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "tovel/data/archive.h"

namespace tovel {
struct FieldTable;
struct Params;
}  // namespace tovel

namespace tovel::world {
class Area;
struct AreaRecord;
struct FieldSave;
}  // namespace tovel::world

namespace tovel::systems {
struct FieldWaterPlace;
}

namespace tovel::field {

struct FieldState;

// What a field is built from besides the table: the selector picks the scene-file list
// (2 the first, any other the second) and the value goes to the systems' build.
struct FieldBuild {
  ArchiveRef assets;
  std::uint8_t volume = 0;
  const world::AreaRecord* record = nullptr;
  std::int32_t selector = 0;
  std::int32_t value = 0;
  // The field's water (its clip and place), which the field's record gives; no disc has
  // given a field's record yet, so only a caller that has one hands it, and a field
  // without it has no water surface.
  const systems::FieldWaterPlace* water = nullptr;
};

// The generator's parameters of an area record.
Params field_params(const world::AreaRecord& record);

// The field, or the first failing step's text; nothing of a half-built field is kept.
std::expected<std::unique_ptr<world::Area>, std::string> build_field_area(const FieldTable& table,
                                                                         const FieldBuild& build);
// The world's field builder: the volume's field table, then the field of the record (its
// special flag and value are the selector and the value).
std::expected<std::unique_ptr<world::Area>, std::string> field_neighbour(const ArchiveRef& assets,
                                                                        std::uint8_t volume,
                                                                        const world::AreaRecord& record);
// The field's record of an area built above; none for any other area.
FieldState* field_of(world::Area& area);

// After the build: the saved record (or the fresh one) and the systems' saved values.
void restore_field_record(world::Area& area, std::span<const std::int32_t> system_values,
                          const world::FieldSave& state);

}  // namespace tovel::field
