#pragma once
// The player's drain skill: the hit that taints the user and rolls each drained foe's
// reward, and the counter of drains with the key items of its stages.
#include <array>
#include <cstdint>
#include <optional>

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

inline constexpr std::size_t kDrainCount = 26718, kDrainStage = 26720, kDrainRewardsOff = 33835;

namespace drain {

// The drain of `kind` (2 to 5) by `user` on `target`: raises the taint in the save image,
// rolls the results and reports the drain to the journal.
DrainResult hit(const Tables& tables, const Scene& scene, SaveData& save, Slot user, Slot target, std::int32_t kind,
                Rand& rand);
// Counts one drain; the stage it reaches, if any. `volume` is 1 to 4.
std::optional<DrainStage> count_drain(SaveData& save, std::int32_t volume);

}  // namespace drain
}  // namespace tovel::battle
