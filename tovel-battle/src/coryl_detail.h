#pragma once
// What the player's step and his acts share.
#include "tovel/battle/coryl_frame.h"
#include "tovel/data/bytes.h"

namespace tovel::battle::coryl {

using ps2f::Vec4;

inline constexpr std::int16_t kPlainAttack = 1;
// A gap that reads exactly -1.0 is measured by the AI's last reach instead.
inline constexpr std::uint32_t kMinusOne = 0xBF800000u;

// The plain attack's reach in the AI row, 0 past the rows.
inline std::uint32_t attack_reach(const Tables& tables, std::size_t ai_class) {
  constexpr std::size_t kAttackRangeAt = 12;
  if (ai_class >= tables.ai_params.size()) return 0;
  return read_u32_at(ByteView{tables.ai_params[ai_class]}, kAttackRangeAt).value_or(0);
}

// The walking speed a frame (console float).
inline std::uint32_t walk_speed(const CorylCx& cx) { return static_cast<std::uint32_t>(cx.data.walk_speed); }

// The slot's AI record, none when it has none.
inline MemberAi* member_ai(PartyAi& party_ai, Slot slot) {
  const auto it = party_ai.member_ais.find(slot);
  return it == party_ai.member_ais.end() ? nullptr : &it->second;
}

inline Vec4 point(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return {x, y, z, ps2f::kOne}; }

// A note of the player's own kinds for the world.
inline void note(CorylCx& cx, std::uint8_t kind, std::array<std::uint32_t, 2> values = {},
                 std::array<Vec4, 2> points = {}) {
  cx.host.player_command(PlayerNote{.kind = kind, .note = std::nullopt, .values = values, .points = points});
}

// Held by an event or a condition that takes the controls away.
inline bool stunned(const Chara& c) { return c.event_mark != 0 || c.cond_a_timer != 0 || c.cond_d_timer != 0; }

}  // namespace tovel::battle::coryl
