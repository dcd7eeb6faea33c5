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

#include "tovel/battle/boss/body.h"
#include "tovel/effect/boss/marks.h"
#include "tovel/effect/boss/motion.h"
#include "tovel/effect/boss/pool.h"

namespace tovel::effect::boss {

// An object listed without its payload: a part with no data this frame, or a body (kind
// 5), whose record has not arrived. Such an object keeps no mirror alive.
struct PendingObject {
  std::uint8_t kind = 0;
};
// A part's data (kind 0) is the frame command the part is drawn by this frame.
using BossObject = std::variant<PendingObject, battle::zenthra::Volley, battle::zenthra::Thunder,
                                battle::zenthra::MagicBall, battle::zenthra::HellPillar, battle::BossSimulation,
                                BossMotion>;

struct BossAnchor {
  std::uint8_t variant = 0, index = 0;
  std::uint64_t value = 0;
  ps2f::Vec4 position;
};

struct BossSnapshot {
  std::vector<std::pair<std::uint32_t, BossObject>> objects;
  std::vector<BossAnchor> anchors;
  std::vector<ExplosionPiece> explosions;
};

// A body's published points as the snapshot's anchors, in order: the marker's slot word is
// both the index (its low byte) and the value the keys by slot take.
void append_anchors(std::vector<BossAnchor>& out, std::span<const battle::BossMarker> markers);

// The object kind a pool entry kind mirrors (entry 8 ↔ object 0, 9 ↔ 1 … 12 ↔ 4); none
// past them.
std::optional<std::uint8_t> mirrored_object_kind(std::uint8_t entry_kind);
std::uint8_t object_kind(const BossObject& o);

void reap_mirrors(BossFxPool& pool, Elements& elements, std::span<const std::pair<std::uint32_t, BossObject>> objects,
                  std::span<const std::uint8_t> kinds);
void step_mirrors(BossFxPool& pool, Elements& elements, EffectCx& cx, const BossGenerators& tables,
                  std::span<const std::pair<std::uint32_t, BossObject>> objects, std::span<const std::uint8_t> kinds);
// The simulations' mirrors: kept while kind and element count hold, else built again.
void mirror_simulations(BossFxPool& pool, std::span<const std::pair<std::uint32_t, BossObject>> objects);
// The parts the battle's part data drives: each listed part data steps the part of its id,
// which bursts again when the data ends its generators.
void step_parts(BossFxPool& pool, Elements& elements, EffectCx& cx,
                std::span<const std::pair<std::uint32_t, BossObject>> objects);
// One frame of mirroring: the simulations, the parts, the anchors, the final boss's
// objects, then the explosions.
void start_2(BossFxPool& pool, Elements& elements, EffectCx& cx, const BossGenerators& tables,
             const BossSnapshot& snapshot);

}  // namespace tovel::effect::boss
