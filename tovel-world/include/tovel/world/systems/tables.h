#pragma once
// The constant records that give each kind of area its ambient systems: the ten dungeon
// types with their room program, the six towns and the twenty story maps, beside the
// field types (field_types.h). None of this comes from a disc; the console program held
// it. Parameter records that a disc would give are absent, so the systems they belong to
// build as stand-ins.
#include <cstdint>
#include <optional>
#include <span>

#include "tovel/world/systems/field_types.h"
#include "tovel/world/systems/mod.h"

namespace tovel::systems {

// A step of a dungeon's room program: the phase and the kind filter of a room event.
struct RoomProgramStep {
  std::uint8_t phase = 0;
  std::uint8_t kind = 0;
};

struct DungeonTypeInfo {
  std::span<const SystemDesc> descs;
  std::span<const RoomProgramStep> room_program;
  std::span<const ScheduleStep> full, draw_only;
  // The type's values the dungeon reads (and which pieces, sparks and room-lights
  // descriptors it takes) come from the console program; absent until a disc gives them.
};
// Dungeon types 0 to 9; any other has no record.
const DungeonTypeInfo* dungeon_type_info(std::uint32_t dungeon_type);

// A town's systems and its one schedule.
struct TownSystemsRecord {
  std::span<const SystemDesc> descs;
  std::span<const ScheduleStep> schedule;
};
// The record of the save's town byte: towns 0 to 4 always, 5 only with volume byte 3.
const TownSystemsRecord* town_record(std::int32_t town, std::uint8_t volume_byte);

// A story-map stage: its systems, its full schedule and, where it has one, its own
// draw-only schedule (the full one serves otherwise).
struct StoryStage {
  std::span<const SystemDesc> descs;
  std::span<const ScheduleStep> full;
  std::optional<std::span<const ScheduleStep>> draw_only;
  std::span<const ScheduleStep> draw_schedule() const { return draw_only ? *draw_only : full; }
};
struct StoryMapRecord {
  std::span<const std::int32_t> codes;
  std::span<const std::uint8_t> volumes;
  std::span<const SystemDesc> permanent;
  std::span<const StoryStage> stages;
};
// The record whose codes hold the area code and whose volumes hold the running volume.
const StoryMapRecord* story_map_record(std::int32_t code, std::uint8_t volume);
// All twenty, for tests and tools that walk every story map.
std::span<const StoryMapRecord> story_map_records();

// The kinds a town may hold without marking itself as holding others.
bool town_kind_known(std::uint64_t kind);

// A town's systems as its construction builds them, and whether its list holds a kind
// outside the known set.
struct TownSystems {
  Systems systems;
  bool other_kinds = false;
};
Built<TownSystems> build_town_systems(const TownSystemsRecord& record, BuildContext& context);

}  // namespace tovel::systems
