#pragma once
// A synthetic dungeon group and its model files, from which a random dungeon of three
// floors builds: what the dungeon build's tests and the dungeon walk share.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "dungeon_blob.h"
#include "tovel/data/archive.h"
#include "tovel/data/store.h"
#include "tovel/world/dungeon/build.h"

namespace tovel {
struct DungeonTable;
}

namespace tovel::dungeon::testing {

// Rooms of every size and exit mask named "r{size}_{mask}", special rooms "special{type}";
// model files "xdun{type}" (none for type 9) and "ydun{type}"; base names of colour
// variants "CLT_a", "CLT_b"; one fog choice for the type row (3, 0) whose sets hold
// numbered blocks.
test::DungeonBlob dungeon_blob();

struct Group {
  std::expected<store::LoadedGroup, std::string> group;
  const DungeonTable& table() const { return *static_cast<const DungeonTable*>(group.value().record); }
};
// The group of `dungeon_blob`, decoded once.
const Group& shared_group();

// A model file with the objects of the colour variants and the floor model, the map's two
// pictures, and dummy-colour chunks.
std::vector<std::uint8_t> model_file(std::string_view name, bool bases, bool chunks = true, bool pictures = true,
                                     bool furnished = false);
// Every type's two model files ("xdun{type}.qrs", "ydun{type}.qrs").
ArchiveRef archive(bool with_second_list = true, bool pictures = true, bool furnished = false);
// A random dungeon of three floors on field type 0 of volume 1.
BuildInput random_input();

}  // namespace tovel::dungeon::testing
