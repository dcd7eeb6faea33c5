#pragma once
// Boss effect requests: what the battle code asks the effect world for by kind, and the
// small pieces the requests and steps share.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/effect/boss/pool.h"
#include "tovel/effect/kinds.h"

namespace tovel::effect::boss {

// A request's kind (0 to 22) and its further fields in order, each one word; positions,
// rotations and vectors take four.
struct BossFxRequest {
  std::uint8_t kind = 0;
  std::vector<std::uint32_t> words;
};

// Starts one request; the slot of the entry it inserted last, or -1.
std::int32_t request(BossFxPool& pool, EffectCx& cx, const BossGenerators& tables, const BossFxRequest& r);

fx::Model start_eruption_hit(EffectCx& cx, const BossGenerators& tables, const ps2f::Vec4& position,
                             std::uint32_t scale);
// The light's slot; -1 for a type past 2, which starts nothing.
std::int32_t start_magic_square(BossFxPool& pool, EffectCx& cx, const BossGenerators& tables,
                                const ps2f::Vec4& position, std::uint32_t type);
std::int32_t start_energy_ring(BossFxPool& pool, EffectCx& cx, const BossGenerators& tables,
                               const ps2f::Vec4& position, std::uint32_t selector, std::uint32_t sink,
                               std::uint32_t radius, std::uint32_t end_radius, std::int32_t count, std::int32_t life,
                               std::uint32_t clut_code);
std::int32_t start_ice_block(BossFxPool& pool, EffectCx& cx, const BossGenerators& tables,
                             const ps2f::Vec4& position, std::uint32_t scale);
std::int32_t start_light(BossFxPool& pool, const ps2f::Vec4& position, std::uint8_t type, std::int32_t life,
                         std::int32_t delay);

// The names a particle-model code chooses, with the file that holds them here: the boss
// effects find the recoloured runs in "xeffect".
struct BossModelNames {
  std::string_view object, base_clut, variant_clut, file;
};
std::optional<BossModelNames> particle_model_names(std::uint8_t code);
fx::GrowingModel resolve_particle_model(const EffectFiles& files, std::uint8_t code);

// The palette an energy ring's code names: 3 the plain one, n the variant n - 3.
std::string energy_ring_clut(std::uint32_t code);

// The sprite of an EFF_ member of the "particle" file.
std::optional<EffectSprite> particle_file_model(EffectCx& cx, std::string_view member);

// Volumes 0 and 1 truncate with clamping; volumes 2 and 3 convert as the console did.
std::uint32_t float_to_u32_by_volume(std::uint32_t value, std::uint8_t volume);

// The five burst-smoke generators over a point and ten dust puffs about it.
void start_generator_burst(EffectCx& cx, const BossGenerators& tables, const ps2f::Vec4& position);

// The owners "boss::start" (the pool's frame), "zenthra::start" (one request: its kind,
// then its words) and "start_generator_burst" (a point).
void add_pool_starts(KindStarts& table);

}  // namespace tovel::effect::boss
