#pragma once
// The bodies an area loads at its markers: the enemy bodies its placements name, each
// loaded once, and the rideable creature built at its dummy marker from its creature
// record and a shared body slot.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/world/moggle/mod.h"
#include "tovel/world/props.h"

namespace tovel::chara {

// What `load_enemy_bodies` reads of a placement.
struct EnemyPlacement {
  std::int32_t row = 0;
  bool enemy = false;
};

// An area's enemy bodies: a model entry (tag 2) and the boxed body per enemy row.
struct EnemyModelEntry {
  std::uint32_t tag = 2;
  std::int32_t id = 0;
  world::QrsShare model;
};
struct EnemyBodies {
  std::vector<EnemyModelEntry> entries;
  std::vector<std::unique_ptr<world::EnemyBody>> bodies;
};

// The enemy body loader: `build_enemy_body` over the area's tables in the game.
using EnemyBodyLoader = std::function<world::Made<world::EnemyBody>(std::int32_t row)>;

// Loads the body of every flagged placement's row the list lacks, in ascending row order
// and each row once; a body that fails to load is left out.
void load_enemy_bodies(EnemyBodies& list, const EnemyBodyLoader& load, std::span<const EnemyPlacement> placements);

// The creature bodies shared by the town's creatures: two special slots ("cdogbodb",
// "cdogboda") and one per numbered body file.
struct CreatureBodies {
  std::array<moggle::PropRef, 2> special;
  std::array<moggle::PropRef, 9> numbered;
};

// Loads a body file with its model object; `load_prop` in the game.
using CreatureBodyLoader = std::function<std::expected<moggle::PropRef, std::string>(std::string_view file,
                                                                                    std::string_view object)>;

// What `make_creature` builds from besides the character kind, the slot and the value.
struct CreatureInputs {
  const desktop::QrsFile* town = nullptr;
  moggle::MoggleTableRef table;
  moggle::PropRef adult;
  ArchiveRef files;
  HitSet* hits = nullptr;
  const SaveData* save = nullptr;
  CreatureBodies* bodies = nullptr;
  CreatureBodyLoader load;
};

struct Creature {
  moggle::Moggle moggle;
  // The dummy marker it was placed at; none for the town's own creatures (154 and up).
  std::optional<std::string> marker;
};

// The dummy marker of a creature kind and slot.
std::string_view creature_marker(std::int32_t kind, std::int32_t slot);
// The body slot a body file takes: 0 and 1 the special slots, 2 to 10 the numbered ones.
std::size_t creature_body_slot(std::string_view file);

// The creature of character kind `kind` (145 and up) at its marker; none for a missing
// marker, a kind without a creature record or a creature the constructor refuses, and
// the load's error when its body cannot be loaded.
std::expected<std::optional<Creature>, std::string> make_creature(const CreatureInputs& in, std::int32_t kind,
                                                                  std::int32_t slot, std::int32_t value);

}  // namespace tovel::chara
