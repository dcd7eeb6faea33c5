// The effect hosts: effect requests of boss effect objects turned into battle commands and
// view changes on their body, and the battle context seen through the small host.
#include "tovel/battle/boss/hosts.h"

#include <cstring>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/bytes.h"

namespace tovel::battle {

namespace {

constexpr std::uint32_t kHostFinalEffect = 5, kFinalEffectState = 6;

// An effect start: the request's head and its value as value * 256 + 20.
void push_start(BattleCtx& ctx, const EffectRequest& r) {
  std::array<std::uint8_t, 4> word{};
  // A head value of 3 gives 788, or 0x314, stored as the bytes 14 03 00 00.
  le::store32(word.data(), static_cast<std::uint32_t>(r.head_value) * 256u + 20u);
  ctx.push_command(effect_start(kHostFinalEffect, r.head, word, 4));
}

bool is_start(std::uint32_t kind) { return kind <= 2 || kind == 8; }

}  // namespace

Rand& BattleCtxHost::rand() { return ctx_.random(); }
ps2f::Vec4 BattleCtxHost::unwrap_point(const ps2f::Vec4& point) { return ctx_.image(point); }
ps2f::Vec4 BattleCtxHost::wrap_point(const ps2f::Vec4& point) { return ctx_.wrap(point); }
std::uint32_t BattleCtxHost::plane_distance(const ps2f::Vec4& a, const ps2f::Vec4& b) {
  return ctx_.distance_2d(a, b);
}
void BattleCtxHost::push_command(BattleCommand command) { ctx_.push_command(std::move(command)); }

// The kind is stored twice, as the field that request switches on and as the first four bytes of
// the head that push_start sends along.
EffectRequest EffectRequest::start(std::uint32_t kind, std::uint16_t value) {
  EffectRequest r;
  r.kind = kind;
  le::store32(r.head.data(), kind);
  r.head_value = value;
  return r;
}

// Each call advances the battle's own generator, so an added or dropped draw shifts the results of
// later ones.
std::uint32_t PartEffectHost::random() { return ctx_.random().next_u32(); }

void PartEffectHost::inflict(std::int32_t a, std::int32_t b) {
  // Without a hit function the request to inflict is silently dropped.
  if (hit_ != nullptr) hit_(a, b, part_, ctx_);
}

void PartEffectHost::request(const EffectRequest& r) {
  // Starts leave here first, so kinds 0 to 2 and 8 never reach the switch; kinds it does not list
  // are ignored.
  if (is_start(r.kind)) return push_start(ctx_, r);
  switch (r.kind) {
    case 3:
      ctx_.push_command(cmd::CueByte{r.cue, r.cue_byte});
      return;
    case 4:
      // Sub-kinds 1 and 3 also leave their value in the host, while the instruction is sent for
      // every sub-kind.
      if (r.sub_kind == 1) first_ = r.value;
      if (r.sub_kind == 3) third_ = r.value;
      ctx_.push_command(cmd::Instruction{r.sub_kind, r.value, r.bytes[0]});
      return;
    case 5:
      // Crosswise: the view point follows the second point, the look-at the first.
      if (part_.view.camera_state != kNoCamera && part_.view.mode == 5) {
        part_.view.view.point = r.second;
        part_.view.view.look_at = r.first;
      }
      return;
    case 6:
      part_.set_view_mode(ctx_, r.mode);
      return;
    case 7:
      // Here first is not a point: its x, y and z are the three arguments of the shake.
      part_.view.shake(ctx_, r.first.x, r.first.y, r.first.z);
      return;
    case 9:
      // One request becomes two effect starts at the same placement, with extra byte 2 and then 4.
      for (const std::uint8_t byte : {std::uint8_t{2}, std::uint8_t{4}}) {
        const std::array<std::uint8_t, 1> extra{byte};
        ctx_.push_command(effect_start(kFinalEffectState, r.placement, extra, 4));
      }
      return;
    default:
      return;
  }
}

std::pair<std::int32_t, std::int32_t> LightEffectHost::values() {
  // The second value is the bit pattern of 1.0 carried in an integer, not the number 1.
  return {0, static_cast<std::int32_t>(ps2f::kOne)};
}

std::uint32_t LightEffectHost::random() { return ctx_.random().next_u32(); }

void LightEffectHost::request(const EffectRequest& r) {
  // Accepts fewer kinds than the part's host: kind 8 is dropped here along with everything else
  // above 2.
  if (r.kind <= 2) push_start(ctx_, r);
}

}  // namespace tovel::battle
