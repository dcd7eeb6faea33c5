#pragma once
// The player's drain skill: the hit that taints the user and rolls each drained foe's
// reward, the erosion it leaves on the user or the whole party, and the counter of drains
// with the key items of its stages.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/battle/party.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/savedata.h"

namespace tovel::battle {

struct DrainResult {
  std::uint64_t count = 0;
  // The rolled result words, the target's first; -1 where there is none.
  std::array<std::uint32_t, 17> results{};
  std::uint16_t taint = 0;
  std::uint8_t not_boss = 0;
  bool operator==(const DrainResult&) const = default;
};

// A stage of the drain counter: its number and the key item it gives, if any.
struct DrainStage {
  std::int16_t stage = 0;
  std::optional<std::int32_t> item;
  bool operator==(const DrainStage&) const = default;
};

// What the erosion did to one slot.
enum class ErosionKind : std::uint32_t { Restored = 0, Resisted = 1, Affected = 2, ExpChanged = 3, ExpClosed = 4 };

struct ErosionEntry {
  ErosionKind kind = ErosionKind::Affected;
  // Minus the experience lost for ExpChanged, else 0.
  std::int32_t value = 0;
  Slot slot = 0;
  bool operator==(const ErosionEntry&) const = default;
};

// The experience an erosion took: the amount and whether a level went with it (the
// caller lowers the level).
struct ExpLoss {
  std::int32_t amount = 0;
  std::int32_t level_lost = 0;
  bool operator==(const ExpLoss&) const = default;
};

struct SideEffect {
  std::vector<ErosionEntry> entries;
  // The erosion table's effect, 0 to 29 (other values do nothing).
  std::int32_t effect = 0;
  // The item code the player lost, -1 when none.
  std::int32_t lost_item = -1;
  ExpLoss exp;
  bool operator==(const SideEffect&) const = default;
};

inline constexpr std::size_t kDrainCount = 26718, kDrainStage = 26720, kDrainRewardsOff = 33835;

namespace drain {

// The drain of `kind` (2 to 5) by `user` on `target`: raises the taint in the save image,
// rolls the results and reports the drain to the journal.
DrainResult hit(const Tables& tables, const Scene& scene, SaveData& save, Slot user, Slot target, std::int32_t kind,
                Rand& rand);
// The erosion the drain leaves: one effect picked from the erosion table by the user's
// taint band, on the user or on every listed member of the party.
SideEffect side_effect(const Tables& tables, Scene& scene, const Party& party, Slot user, SaveData& save,
                       Rand& rand);
// One of the seven erosion conditions (0 to 6) on one slot, unless `roll` (0 to 1000)
// falls below the slot's resistance to it.
void apply_condition_row(Scene& scene, Slot slot, std::size_t row, std::int32_t roll,
                         std::vector<ErosionEntry>& entries);
// Counts one drain; the stage it reaches, if any. `volume` is 1 to 4.
std::optional<DrainStage> count_drain(SaveData& save, std::int32_t volume);

}  // namespace drain
}  // namespace tovel::battle
