#pragma once
// What the core's flight, its acts and the Mobbles share.
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/zenthra/core.h"
#include "tovel/battle/scene.h"

namespace tovel::battle::zenthra::detail {

using boss_detail::bits;
inline constexpr std::uint16_t kAnimated = 1;

inline std::int32_t draw_signed(BattleCtx& ctx) { return static_cast<std::int32_t>(ctx.random().next_u32()); }
// A draw times 2^-31 times k, in double precision, rounded to single.
inline std::uint32_t scaled_draw(BattleCtx& ctx, double k) {
  return bits(static_cast<float>(static_cast<double>(draw_signed(ctx)) * 0x1p-31 * k));
}
// The signed remainder of a draw, as the console's division leaves it.
inline std::int32_t draw_remainder(BattleCtx& ctx, std::int32_t by) { return draw_signed(ctx) % by; }

inline bool positive(std::uint32_t x) { return ps2f::lt(0, x) && !boss_detail::is_zero(x); }

// Effect payloads: each value at its own alignment, in order.
class Payload {
 public:
  template <class T>
  Payload& put(const T& value) {
    const std::size_t align = sizeof(T) >= 8 ? 8 : sizeof(T);
    bytes_.resize((bytes_.size() + align - 1) / align * align);
    const std::size_t at = bytes_.size();
    bytes_.resize(at + sizeof(T));
    std::memcpy(bytes_.data() + at, &value, sizeof(T));
    return *this;
  }
  Payload& vec(const ps2f::Vec4& v) { return put(v.x).put(v.y).put(v.z).put(v.w); }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

inline void push_effect_kind(BattleCtx& ctx, std::uint32_t kind, const Payload& payload) {
  ctx.push_command(effect_start(kind, payload.bytes(), {}, 8));
}

// Runs `fn` with the slot current, restoring the slot after.
template <class Fn>
void as_slot(BattleCtx& ctx, Slot slot, Fn&& fn) {
  const Slot kept = ctx.current;
  ctx.current = slot;
  fn();
  ctx.current = kept;
}

inline bool all_home(std::span<const boss::LentPart> mobbles) {
  for (const boss::LentPart& m : mobbles) {
    if (m.body->part.hold == 0) return false;
  }
  return true;
}
inline bool at_home(const MobbleWords& m) { return m.mode == kHome || m.mode == kHomeToo; }

}  // namespace tovel::battle::zenthra::detail
