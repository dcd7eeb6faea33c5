#pragma once
// Which area the session is about to enter: the gate area the world loads, the place
// record and the area's random word in the save record, computed from the volume's area
// table by area number, by three keyword ids, or from the place the desktop's gate or a
// change of place hands over.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "tovel/world/world_parts.h"

namespace tovel {

class DiscSource;
class SaveData;
struct AreaTable;
class Session;
namespace desktop {
struct SaveContext;
}

// The field or dungeon picked at the gate, as the world loads it: the area record with
// the area number in `code` and the status in `special_flag`.
using GateArea = world::AreaRecord;

// A place handed to the session: the area number, a kind word (2: no area to look up)
// and the six place values (kind, town, field, dungeon, floor, block; below -1 keeps).
struct PlaceRecord {
  static constexpr std::int32_t kNoArea = 2;
  std::uint16_t area = 0;
  std::int32_t kind = kNoArea;
  std::array<std::int16_t, 6> place{};
};

// How set_area_random finds the area: by three keyword ids (kind 1) or by number.
struct PlaceKey {
  static constexpr std::int32_t kWords = 1;
  std::int32_t kind = 0;
  std::array<std::int32_t, 3> ids{};
};

// The volume's area table, or the disc's error text.
std::expected<const AreaTable*, std::string> area_table_of(DiscSource source);

// The save record's area random word and step counter after an area is chosen; a disc
// or a table that cannot be read, or a key that names no area, changes nothing.
void set_area_random(const std::filesystem::path& source_path, const PlaceKey& key, std::uint32_t number,
                     std::int32_t server, desktop::SaveContext& save);
void set_area_random(const AreaTable& table, const PlaceKey& key, std::uint32_t number, std::int32_t server,
                     desktop::SaveContext& save);

// The template with the area number set and the table's special area of that number.
std::expected<GateArea, std::string> gate_area_for_number(const std::filesystem::path& source_path,
                                                          std::uint32_t number, const GateArea& from,
                                                          const SaveData& save);
GateArea gate_area_for_number(const AreaTable& table, std::uint32_t number, const GateArea& from,
                              const SaveData& save);

// The gate area of a keyword area; none for a story area or a number without words.
std::expected<std::optional<GateArea>, std::string> gate_area_of_number(const std::filesystem::path& source_path,
                                                                        std::uint32_t number, std::int32_t server,
                                                                        const SaveData& save);
std::expected<std::optional<GateArea>, std::string> gate_area_of_number(const AreaTable& table,
                                                                        std::uint32_t number, std::int32_t server,
                                                                        const SaveData& save);

// The gate area of a number without a save at hand (the command line's field and
// dungeon modes); `flag` stands for the save's flags.
std::expected<GateArea, std::string> gate_area_by_number(DiscSource source, std::uint32_t number, bool flag);
std::expected<GateArea, std::string> gate_area_by_number(const AreaTable& table, std::uint32_t number, bool flag);

// The world's area record of three keyword ids on a server.
std::expected<world::AreaRecord, std::string> area_of_words(const std::filesystem::path& source_path,
                                                            const std::array<std::int32_t, 3>& ids,
                                                            std::int32_t server, const SaveData& save);
std::expected<world::AreaRecord, std::string> area_of_words(const AreaTable& table,
                                                            const std::array<std::int32_t, 3>& ids,
                                                            std::int32_t server, const SaveData& save);

// The session's gate area, kept area and place made ready for the entry into `record`;
// lookup failures are warnings and the entry goes on.
void prepare_place(Session& session, const PlaceRecord& record, desktop::SaveContext& save);

}  // namespace tovel
