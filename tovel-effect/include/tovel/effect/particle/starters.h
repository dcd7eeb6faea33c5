#pragma once
// The ways effects put particles into the particle system without a generator row of
// their own: single particles started at a point, the fixed sparks, the generator sets
// about a character and short generator starts from a row number. Floats are console bits.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/kinds.h"
#include "tovel/effect/particle/generator.h"

namespace tovel {
struct ParticleForceField;
}

namespace tovel::effect {

struct EffectCx;
class EffectFiles;
class Elements;

// The texture of each starter kind of `particle_starter_at`; 155 is also the spark's.
inline constexpr std::int16_t kSparkTexture = 155;

// One request of `starters::start_mixed`: 0 dust (size, position, velocity), 1 debris
// and sparks (position), 2 a debris burst (position, rotation), 3 a fall burst (angle,
// position, five spark velocities).
struct StarterRequest {
  std::uint32_t kind = 0;
  std::uint32_t size = 0;   // kind 0
  std::uint32_t angle = 0;  // kind 3
  ps2f::Vec4 position;
  ps2f::Vec4 velocity;  // kind 0
  ps2f::Vec4 rotation;  // kind 2
  std::array<ps2f::Vec4, 5> velocities{};  // kind 3
};

// One particle of texture `texture` in the next free slot of the alternating search,
// obeying generator `generator` when `use_generator` is set and a list holds it; a life
// of -1 never runs out. (false, 0) when the pool is full.
StartResult particle_starter(EffectCx& cx, std::int16_t texture, const ps2f::Vec4& position, std::int16_t life,
                             std::uint8_t variation, bool use_generator, std::int32_t generator);
// A particle of starter kind 0 to 7 moving at `velocity`, `size` across.
StartResult particle_starter_at(EffectCx& cx, const ps2f::Vec4& position, const ps2f::Vec4& velocity,
                                std::uint32_t size, std::uint32_t kind);

// A generator of row `row` with no overrides at `position`; its id.
std::int32_t start_generator_at(EffectCx& cx, std::size_t row, const ps2f::Vec4& position);
std::int32_t start_generator_156(EffectCx& cx, std::size_t row,
                                 const std::array<std::optional<particle::ForceField>, 4>& overrides,
                                 const ps2f::Vec4& position);
std::int32_t start_generator_115(EffectCx& cx, std::size_t row,
                                 const std::array<std::optional<particle::ForceField>, 4>& overrides,
                                 const ps2f::Vec4& position);
// Each present row of the table as a force field of identity base + 32 k.
std::array<std::optional<particle::ForceField>, 4> force_field_overrides(
    const std::array<std::optional<std::uint16_t>, 4>& rows, std::span<const ParticleForceField> table,
    std::uint32_t base);

// "effect: particle_effects row {r} names generator row {g}, past the table's {n}" for
// the first generator set that names a row the generator table lacks; the sets are read
// without a check of their own.
std::optional<std::string> check_particle_rows(const particle::ParticleTables& tables);

namespace starters {

// The generators of a row of the sets about a character, each following its end; a
// detached generator takes both links' places now, an attached one follows them.
std::vector<std::int32_t> start_generators(const Elements& pool, EffectCx& cx, const EffectLink& position,
                                           const EffectLink& target, std::size_t row,
                                           const particle::GeneratorCondition& condition);
// The generators of a row placed about character `chara` at their height offsets.
std::vector<std::int32_t> start_about(EffectCx& cx, std::uint32_t chara, std::size_t row);
// The fixed dust, debris, fall and spark starts of a request of kind 0 to 3.
void start_mixed(Elements& pool, EffectCx& cx, const StarterRequest& request);
// One of the five burst pieces a request body's first word picks: 0 dust, 1 the spray
// model, 2 sparks and debris, 3 the blast model, 4 a starter, dust and one debris piece.
void start_3(Elements& pool, EffectCx& cx, const std::vector<std::uint32_t>& body);
// "starters::start_burst_pieces".
void add_starts(KindStarts& table);
// Two sparks rising from `position`, then two debris pieces turned by `angle`.
void start_sparks(Elements& pool, EffectCx& cx, const ps2f::Vec4& position, std::uint32_t angle);

}  // namespace starters
}  // namespace tovel::effect
