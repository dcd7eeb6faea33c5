#pragma once
// Making a dungeon when the party enters one: the type and model file chosen from the
// area and the town state, the fog and light rows, the shared models with their colour
// variants and dummy colours, the floors grown from the area's seed, and the first room
// entered. Nothing of a failed build is kept.
#include <array>
#include <cstdint>
#include <expected>
#include <string>

#include "tovel/world/dungeon/area.h"

namespace tovel {
class Archive;
struct DungeonTable;
}

namespace tovel::dungeon {

// What the build is given of the area and the party's place.
struct BuildInput {
  std::uint8_t volume_index = 0;         // 0-3
  std::array<std::uint32_t, 3> seeds{};  // the area's seeds of dungeon slots 0, 1 and 2
  std::uint32_t field_type = 0;
  std::uint32_t area_value = 1;  // 1-10
  std::uint32_t floor_count = 0;
  std::uint32_t room_base = 0;
  std::int32_t type_selector = 0;
  std::uint32_t special_code = 0;
  // The save block's switch of the dungeon-type rules (`DungeonTypes::flag_set`).
  bool type_flag = false;
  // The town state's row, dungeon and section.
  std::int32_t row = -1, dungeon = -1, section = -1;
  // The save block's used-door list, each byte widened.
  std::array<std::array<std::int32_t, 4>, 32> used_doors{};
  // The pieces', sparks' and room lights' descriptor numbers the dungeon type takes (0
  // none). Which ones each type takes is the console program's and no disc has given
  // it yet, so the world hands none; a caller that knows them (a test) does.
  std::array<std::uint8_t, 3> furnishing{};
};

// The dungeon's type pair and model file by the rules of the type tables: a section of 0
// or less takes the first floor's type.
struct DungeonChoice {
  std::uint8_t type = 0;
  std::uint8_t a = 2, b = 0;  // the type row's bytes
  std::string_view model_file;
};
std::expected<DungeonChoice, std::string> choose_dungeon(const DungeonTable& table, const BuildInput& input);

// Whether the area's dungeon is one of the group's fixed dungeons.
bool wants_fixed_entry(const BuildInput& input);

// The colour variants of the main model: each base name of the type's list that the model
// has, paired with its name followed by the suffix, until the first missing base name.
std::vector<std::pair<std::uint32_t, std::uint32_t>> colour_variants(const DungeonTable& table,
                                                                    const desktop::QrsFile& model,
                                                                    std::uint8_t type, std::uint8_t a,
                                                                    std::uint32_t area_value);

// Every dummy-colour chunk of the file, by its list of ids (a later equal list wins).
std::map<std::vector<std::uint16_t>, std::array<std::uint8_t, 4>> dummy_colours(const desktop::QrsFile& model);

// Makes the dungeon's ambient systems once its models exist; the maker keeps what it
// makes for as long as the dungeon lives.
class SystemsMaker {
 public:
  virtual std::expected<RoomSystems*, std::string> make(const AreaModelsRef& models, std::uint8_t dungeon_type,
                                                        const BuildInput& input) = 0;

 protected:
  ~SystemsMaker() = default;
};

// The dungeon of the area with its first room entered, or the build's message. Without a
// maker the dungeon has no ambient systems.
std::expected<DungeonArea, std::string> build_dungeon(const DungeonTable& table, const Archive& assets,
                                                      const BuildInput& input, SystemsMaker* maker);

}  // namespace tovel::dungeon
