/*
 * Packs plain skill figures into the byte layout of a skill row and builds fighters on top of the
 * battle kit's sample records. Members and foes start from the same parameter block, so a change
 * to it moves both sides.
 */
#include "damage_kit.h"

#include <bit>

#include "battle_kit.h"

namespace tovel::battle::testkit {

SkillRow skill_row(const SkillShape& shape) {
  SkillRow r;
  r.flags = shape.flags;
  r.sp_cost = shape.sp_cost;
  r.value_a = 0;
  r.value_b = 0;
  for (std::size_t g = 0; g < 6; ++g) {
    // Going through uint16_t stops a negative value from sign-extending over its neighbours: -1 in
    // element 1 sets only bits 16 to 31 of value_a.
    const auto v = static_cast<std::uint16_t>(shape.elements[g]);
    if (g < 4) r.value_a |= std::uint64_t{v} << (16 * g);
    else r.value_b |= std::uint32_t{v} << (16 * (g - 4));
  }
  const std::array<std::int16_t, 3> tail = {shape.power, shape.bonus, shape.rate};
  // Low byte first: power 300 (0x012C) gives tail[0] = 0x2C and tail[1] = 0x01.
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const auto v = static_cast<std::uint16_t>(tail[i]);
    r.tail[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
    r.tail[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  for (std::size_t i = 0; i < 4; ++i) r.block[4 + i] = static_cast<std::uint8_t>(shape.range >> (8 * i));
  return r;
}

ParamBlock fighter_block() {
  ParamBlock b;
  b.v = {100, 50, 100, 30, 100, 50, 100, 30, 0, 0, 0, 0, 0, 0, 0, 0};
  return b;
}

Chara member_fighter(std::uint32_t flags, std::int16_t char_id) {
  Param p = sample_param(1);
  p.head.flags = flags;
  p.head.char_id = char_id;
  p.base = fighter_block();
  p.current = fighter_block();
  return Chara::new_member(p);
}

FoeRow fighter_row(std::uint32_t flags) {
  FoeRow row = sample_foe(flags);
  row.base = fighter_block();
  row.protect_max = 101;
  row.spare = {50, 0, 50, 0};
  return row;
}

Chara foe_fighter(std::uint32_t flags) { return Chara::new_foe(fighter_row(flags)); }

ps2f::Vec4 at_xy(float x, float y) {
  return {std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y), 0, ps2f::kOne};
}

}  // namespace tovel::battle::testkit
