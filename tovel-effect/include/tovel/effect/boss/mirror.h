#pragma once
// Mirroring the battle's boss objects once a frame: an effect entry for each final-boss
// object the effects drew a request for, freed when its object goes, drawn from the
// battle's copy while it stays; and the anchor points the effects link to.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "tovel/effect/boss/pool.h"

namespace tovel::effect::boss {

// Kinds 0 (a part's data) and 5 (a body) hold no payload here yet: the boss records they
// copy have not arrived, so such objects keep nothing alive.
struct PendingObject {
  std::uint8_t kind = 0;
};
using BossObject = std::variant<PendingObject, battle::zenthra::Volley, battle::zenthra::Thunder,
                                battle::zenthra::MagicBall, battle::zenthra::HellPillar, battle::BossSimulation>;

struct BossAnchor {
  std::uint8_t variant = 0, index = 0;
  std::uint64_t value = 0;
  ps2f::Vec4 position;
};

struct BossSnapshot {
  std::vector<std::pair<std::uint32_t, BossObject>> objects;
  std::vector<BossAnchor> anchors;
};

// The object kind a pool entry kind mirrors (entry 9 ↔ object 1 … 12 ↔ 4); none past them.
std::optional<std::uint8_t> mirrored_object_kind(std::uint8_t entry_kind);
std::uint8_t object_kind(const BossObject& o);

void reap_mirrors(BossFxPool& pool, Elements& elements, std::span<const std::pair<std::uint32_t, BossObject>> objects,
                  std::span<const std::uint8_t> kinds);
void step_mirrors(BossFxPool& pool, Elements& elements, EffectCx& cx, const BossGenerators& tables,
                  std::span<const std::pair<std::uint32_t, BossObject>> objects, std::span<const std::uint8_t> kinds);
// The simulations' mirrors: kept while kind and element count hold, else built again.
void mirror_simulations(BossFxPool& pool, std::span<const std::pair<std::uint32_t, BossObject>> objects);
// One frame of mirroring: the simulations, the anchors, then the final boss's objects.
void start_2(BossFxPool& pool, Elements& elements, EffectCx& cx, const BossGenerators& tables,
             const BossSnapshot& snapshot);

}  // namespace tovel::effect::boss
