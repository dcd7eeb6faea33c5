#pragma once
// Builders of the slots and skills the hit and damage tests strike with: round values
// that make every figure of a blow easy to follow by hand.
#include <array>
#include <cstdint>

#include "tovel/battle/chara.h"
#include "tovel/battle/tables.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle::testkit {

// A skill as the hit code reads it.
struct SkillShape {
  std::uint32_t flags = 0x01;
  std::int16_t power = 20;
  std::int16_t bonus = 0;
  std::int16_t rate = 100;
  std::array<std::int16_t, 6> elements{};
  // A console float; 0 reaches one target only.
  std::uint32_t range = 0;
  std::int32_t sp_cost = 0;
};
SkillRow skill_row(const SkillShape& shape);

// Attack 100, defence 50, accuracy 100 and evasion 30 for both kinds, elements 0: a
// plain blow of power 20 at hit 100 does 120 * 120 / 100 = 144.
ParamBlock fighter_block();
// A party character of those values (its current block set), with the side flags and
// row id given.
Chara member_fighter(std::uint32_t flags, std::int16_t char_id);
// A foe of those values: row id 4 (rank 1 in the kit's second race group), gauge
// maximum 101, protect defences 50 and 50, no immunity.
FoeRow fighter_row(std::uint32_t flags);
Chara foe_fighter(std::uint32_t flags);

// A point at (x, y) as console floats.
ps2f::Vec4 at_xy(float x, float y);

}  // namespace tovel::battle::testkit
