#pragma once
// The boss fights' effect command sets: set A with its body model, fourteen anchored
// generators and one kept sprite; set B with its models, keyed sprites and keyed
// generators; and the small commands that start, steer and end keyed boss generators and
// show explosion sprites. Generators come from the boss tables by row address; a row the
// tables lack starts nothing. Floats are console float bits.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tovel/battle/boss/travel.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/kinds.h"

namespace tovel::effect {
class Effects;
class Elements;
struct EffectCx;
}  // namespace tovel::effect

namespace tovel::effect::boss {

// One command of either set as the host's words lay it out: the command's number, then
// the position (four words), key, flag, a vector (four), a second point (four), size,
// alpha, part index, kind, cell, sub-type and target; whatever follows is the command's
// list (set A's fourteen (position, phase) entries, set B's points).
struct BossCommand {
  std::uint32_t number = 0;
  ps2f::Vec4 position, vector, second;
  std::uint32_t key = 0, flag = 0, size = 0, alpha = 0, part = 0, kind = 0, cell = 0, sub_type = 0, target = 0;
  std::vector<std::uint32_t> list;

  static BossCommand from_words(std::span<const std::uint32_t> words);
};

// The small tables of force-field numbers the keyed generators take theirs from, and
// whether a started generator keeps its row's second kind byte. No disc has shown them
// yet, so they are empty: the generators start with no force fields of their own.
struct BossCommandConfig {
  std::array<std::uint32_t, 2> keyed_fields{}, keyed_fields_flagged{};
  std::array<std::uint32_t, 2> keyed_22_fields{};
  bool configured = false;
};
const BossCommandConfig& boss_command_config();

void boss_commands_a(Effects& world, Elements& pool, EffectCx& cx, const BossCommand& command);
void boss_commands_b(Effects& world, Elements& pool, EffectCx& cx, std::uint32_t owner, const BossCommand& command);

// The small commands. `anchor` 0 places the generator at the point; `key` 0 keeps none.
void start_keyed_generator(Effects& world, EffectCx& cx, std::uint32_t type, std::uint32_t flag, std::uint32_t key,
                           std::uint32_t anchor, const ps2f::Vec4& point);
void control_keyed_generator(Effects& world, EffectCx& cx, std::uint32_t key, std::uint32_t action);
struct ExplosionEntry {
  ps2f::Vec4 position;
  std::uint32_t opacity = 0;
};
void push_explosion_sprites(EffectCx& cx, std::span<const ExplosionEntry> entries);

// The final boss's body object with its ramp.
struct BodyRampObject {
  std::unique_ptr<battle::Ramp> ramp;
  ObjectRef body;
  std::uint32_t word = 0xFFFFFFFFu;
};
BodyRampObject body_ramp_object(EffectCx& cx, battle::Ramp ramp);

// The owners "boss_commands_a", "boss_commands_b", "start_keyed_generator",
// "control_keyed_generator" and "push_explosion_sprites".
void add_starts(KindStarts& table);

}  // namespace tovel::effect::boss
