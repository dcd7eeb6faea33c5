#pragma once
// The boss effect pool: 1024 entries, each one running effect object of a boss (an
// eruption's hit, a magic square's light, a ring of lights, a growing model, an ice
// block, a boss's death, a boss part, the final boss's weapons, a collapsing flash).
// Slots stay put for an entry's life, so a slot number names an entry until it is
// freed. Floats are console bits.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "tovel/data/light.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/boss/parts.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/particle/generator.h"
#include "tovel/battle/boss/simulation.h"
#include "tovel/effect/zenthra.h"

namespace tovel::effect {
struct BossGenerators;
class Elements;
}  // namespace tovel::effect

namespace tovel::effect::boss {

namespace fx {
struct Empty {};  // kind 0: ends on its first step
// A clip of an effect file at a place, drawn at five times its scale value.
struct Model {
  std::optional<PosedObject> pose;
  ps2f::Vec4 position{0, 0, 0, ps2f::kOne}, rotation{0, 0, 0, ps2f::kOne};
  std::uint32_t scale = ps2f::kOne;
};
// The light a magic square throws about its centre.
struct RingLight {
  ps2f::Vec4 position, offset, centre, light_position, rotation, colour;
  std::uint32_t angle = 0;
  std::int32_t cycle = 0, life = 0, brightness = 0, counter = 0, hold = 0, delay = 10;
  std::uint8_t type = 0, falling = 0, visible = 0;
};
struct RingItem {
  std::uint32_t started = 0;
  std::int32_t generator_id = 0;
  std::optional<particle::Generator> waiting;
  std::optional<EffectSprite> model;
  ps2f::Vec4 position, centre;
  std::uint32_t angle = 0;
  std::int32_t delay = 0;
  std::uint32_t radius = 0;
  std::int32_t life = 0;
  std::uint32_t anchor = 0;
  std::uint8_t state = 0;  // 0 waiting, 1 running, 255 done
};
struct EnergyRing {
  std::vector<RingItem> items;
  std::uint32_t sink = 0, radius = 0, end_radius = 0;
  std::int32_t life = 0;
};
// A particle model of a code; mode 1 grows it evenly by its growth value.
struct GrowingModel {
  bool found = false;
  std::uint64_t file = 0;
  std::int32_t object = 0;
  std::optional<ClutSwap> swap;
  ps2f::Vec4 position, rotation{0, 0, 0, ps2f::kOne}, scale, growth;
  std::uint32_t growth_value = 0, alpha = ps2f::kOne, fade_step = 0;
  std::uint8_t mode = 0, fading = 1;
};
struct IceBlock {
  ObjectRef model;
  std::uint32_t generator_started = 0;
  std::int32_t generator_id = 0;
  ps2f::Vec4 position;
  std::int32_t counter = 0;
  std::uint8_t phase = 0;
  std::uint32_t scale = 0, opacity = 0;
};
struct Death {
  std::int32_t counter = 0;
  ps2f::Vec4 position;
  std::uint8_t state = 1;
  std::optional<std::int32_t> generator_id;
};
// The collapsing flash: drawn shrinking by 100 a frame from 1000, it bursts when its size
// would fall below zero, and stays 60 frames more.
struct FlashBurst {
  ps2f::Vec4 position;
  std::optional<EffectSprite> model;
  std::uint32_t size = 0x447A0000u;  // 1000.0
  std::int32_t counter = 0;
  bool burst = false, announced = false, burst_announced = false;

  static FlashBurst make(EffectCx& cx, const ps2f::Vec4& position);
  struct Step {
    std::optional<ps2f::Vec4> burst_at;
    bool alive = true;
  };
  Step step(EffectCx& cx, const BossGenerators& tables);
};
// A boss simulation's copy: made by a request (own) or mirroring the battle's (marker 1).
// Its drawing belongs to the engine's simulation draw, which has not arrived: it shows
// nothing yet.
struct Simulation {
  std::uint32_t id = 0;
  bool own = true;
  battle::BossSimulation copy;
};
// A boss part. One made by request 10 carries the id of the battle's part data and moves
// only when the mirroring hands it that data; one made by request 11 flies a path of its
// own (id -1), and the pool steps it until the flight ends.
struct Part {
  std::uint32_t id = 0;
  bool own = false;
  BossEffectPart body;
};
}  // namespace fx

using BossFxPayload = std::variant<fx::Empty, fx::Model, fx::RingLight, fx::EnergyRing, fx::GrowingModel,
                                   fx::IceBlock, fx::Death, fx::FlashBurst, zenthra::VolleyFx, zenthra::ThunderFx,
                                   zenthra::BallFx, zenthra::HellFx, fx::Simulation, fx::Part>;

// The pool entry kinds as the boss code numbers them (the model kind between 0 and 2).
namespace fx_kind {
inline constexpr std::uint8_t kEmpty = 0, kModel = 1, kRingLight = 2, kEnergyRing = 3, kGrowingModel = 4,
                              kIceBlock = 5, kDeath = 6, kSimulation = 7, kPart = 8, kVolley = 9, kThunder = 10,
                              kBall = 11, kHell = 12, kFlashBurst = 14, kFree = 0xFF;
}

struct BossFx {
  std::optional<BossFxPayload> payload;  // none: a free entry
  std::uint8_t alive = 0;
  std::uint8_t kind() const;
  // The parts and the final boss's objects (kinds 8 to 12) carry an id and whether the
  // pool steps them itself.
  std::optional<std::uint32_t> object_id() const;
  bool own() const;
};

class BossFxPool {
 public:
  static constexpr std::size_t kEntries = 1024;
  std::vector<BossFx> entries;
  zenthra::Updates updates;  // the boss code's, for the final boss's own objects

  // The first free slot, or -1 with the entry dropped. The first insert fills the pool.
  std::int32_t insert(std::uint8_t alive, BossFxPayload entry);
  // The slot the next insert takes, without filling anything.
  std::optional<std::size_t> first_free() const;
};

// The lights the pool throws for the field: one point light of range 0 per visible
// magic-square light, and one of range 500 at the last element of a lit first-kind
// simulation.
std::vector<light::Light> lights(const BossFxPool& pool);

// One frame of every entry the pool owns, in slot order: an entry whose step ended it
// last frame is freed (an energy ring taking its anchors with it), the others step and
// draw into the context's list. `elements` holds the anchor map the rings write.
void start(BossFxPool& pool, Elements& elements, EffectCx& cx, const BossGenerators& tables);

}  // namespace tovel::effect::boss
