#pragma once
// What the third form's set-up, phases, acts and attacks share: its pattern owner, the
// taking and giving back of the field, the withdrawing and returning of bodies, the wait
// list and the small conversions of its scripts.
#include <cstring>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/group.h"
#include "tovel/battle/boss/ulvareth/third.h"
#include "tovel/battle/scene.h"
#include "tovel/data/combat_tables.h"

namespace tovel::battle::ulvareth::third::detail {

using boss_detail::bits;
inline constexpr std::uint16_t kHeld = 3;
inline constexpr std::uint32_t kReach = bits(999999.0f);
inline constexpr std::uint32_t kPi = boss_detail::kPiBits, kHalfPi = boss_detail::kHalfPi;
inline constexpr std::uint32_t kNegHalfPi = boss_detail::kNegHalfPi, kQuarterPi = boss_detail::kQuarterPi;
inline constexpr std::uint32_t kThirtieth = 0x3D088889u;  // 1/30
inline constexpr std::int32_t kFlashColour = static_cast<std::int32_t>(0x80E0FFFFu);
inline constexpr std::int32_t kDarkStart = static_cast<std::int32_t>(0x80000000u), kDarkEnd = 0x64000000;

inline Chara& me(BattleCtx& ctx) { return ctx.scene->at(ctx.current); }
inline ps2f::Vec4 raised(ps2f::Vec4 p, std::uint32_t z) {
  p.z = ps2f::add(p.z, z);
  return p;
}
inline ps2f::Vec4 unit_w() { return {0, 0, 0, ps2f::kOne}; }
inline std::int32_t draw(BattleCtx& ctx) { return static_cast<std::int32_t>(ctx.random().next_u32()); }
// |r| mod n of a signed draw, and |r mod n|; the two differ only in what they read first.
inline std::int64_t abs_then_mod(std::int32_t r, std::int64_t n) {
  const std::int64_t v = r;
  return (v < 0 ? -v : v) % n;
}
inline std::int64_t mod_then_abs(std::int32_t r, std::int64_t n) {
  const std::int64_t m = static_cast<std::int64_t>(r) % n;
  return m < 0 ? -m : m;
}
// The camera of its own the body has unless its state says none.
inline bool camera_on(const BossPart& part) { return part.view.camera_state != kNoCamera; }
// p through the form's placement: where the lasers start and the eyes gather.
inline ps2f::Vec4 home_point(const ThirdForm& form) { return ps2f::Mat4::apply(form.frame, form.anchor); }

// The form's pattern owner: its own step, its acts handed to the small eyes, its resume.
class Owner final : public boss::PatternOwner {
 public:
  explicit Owner(ThirdForm& form) : form_(form) {}
  std::int32_t step(BossPart& part, BattleCtx& ctx, boss::PatternList list, std::int32_t position) override {
    return pattern_step(form_, part, ctx, list, position);
  }
  void set_act(BossPart& part, BattleCtx& ctx, std::int16_t act, std::uint16_t mode, bool animate) override {
    boss::set_group_act(part, form_.small_eyes.entries, ctx, act, mode, animate);
  }
  void restart(BossPart& part, BattleCtx& ctx) override { (void)restart_pattern(form_, part, ctx); }

 private:
  ThirdForm& form_;
};

// One of the form's own acts: held, the small eyes with it, its clip started.
inline void set_act(ThirdForm& form, BossPart& part, BattleCtx& ctx, std::int16_t act) {
  boss::set_group_act(part, form.small_eyes.entries, ctx, act, kHeld, true);
}
// The act without its clip, the small eyes held in it: the end of the release and the volley.
inline void settle(ThirdForm& form, BossPart& part, std::int16_t act, std::uint8_t lock) {
  part.act_lock = lock;
  part.act = act;
  part.act_timer = 0;
  for (boss::LentPart& eye : form.small_eyes.entries) {
    eye.body->part.act_lock = kHeld;
    eye.body->part.act = act;
    eye.body->part.act_timer = 0;
  }
}
inline void wait_list(ThirdForm& form, BossPart& part, BattleCtx& ctx) {
  (void)pattern_step(form, part, ctx, boss::kWaitForGood, 0);
}
inline void resume(ThirdForm& form, BossPart& part, BattleCtx& ctx) { (void)restart_pattern(form, part, ctx); }

inline bool gone(const boss::LentPart& eye) { return eye.body->part.hold != 0; }
inline void give_field_back(BossPart& part) {
  part.defeated = 0;
  part.defeat_state = -1;
}
// A body taken out of the fight: its slot withdrawn and its collision kept for its return.
void withdraw(BattleCtx& ctx, Slot slot, BossPart& part);
void bring_back(BattleCtx& ctx, Slot slot, BossPart& part);
// Every great eye still in the fight withdrawn or brought back, each in its own slot.
void withdraw_great_eyes(ThirdForm& form, BattleCtx& ctx);
void return_great_eyes(ThirdForm& form, BattleCtx& ctx);
// The eye off the scene's lists, told to world combat either way.
void remove_from_scene(BattleCtx& ctx, const boss::LentPart& eye);
GreatEyeMaster great_master(const ThirdForm& form, const BossPart& part, BattleCtx& ctx);

// A float of a combat list as the console's bits, 0 past its end.
inline std::uint32_t float_at(const std::vector<float>& list, std::size_t i) {
  return i < list.size() ? std::bit_cast<std::uint32_t>(list[i]) : 0u;
}
// The 48 bytes of an effect start: the effect, its number, the point and the byte.
std::array<std::uint8_t, 48> effect_placement(std::uint32_t effect, std::uint32_t number,
                                              const std::optional<ps2f::Vec4>& point, std::uint8_t byte);
inline void push_effect(BattleCtx& ctx, std::uint32_t effect, std::uint32_t number,
                        const std::optional<ps2f::Vec4>& point, std::uint8_t byte) {
  ctx.push_effect(effect_placement(effect, number, point, byte), 0);
}
// A fade and its base moved by the step and held to 0..1.
void fade_by(BossPart& part, std::uint32_t step);

// Phases 11 and 12: both eye sets out of their slots, and back.
void lend_eyes(ThirdForm& form, Scene& scene);
void give_eyes_back(ThirdForm& form, Scene& scene);

// The attacks that take the body off the field.
void volley(BossPart& part, ThirdForm& form, BattleCtx& ctx);
void capture(BossPart& part, ThirdForm& form, BattleCtx& ctx);
void plunge(BossPart& part, ThirdForm& form, BattleCtx& ctx);

}  // namespace tovel::battle::ulvareth::third::detail
