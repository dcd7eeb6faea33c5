// The helpers Quillan's words and acts share: the end of an attack, the target, the turn
// toward the camera, the spin, the dash and the vanish.
#include <bit>
#include <cstdlib>
#include <cstring>

#include "boss/quillan/detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/param.h"
#include "tovel/battle/party.h"
#include "tovel/battle/tables.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::quillan {

namespace detail {

namespace {
constexpr std::uint32_t kArenaMargin = bits(2200.0f);
}  // namespace

void rejoin(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  if (part.hold == 0 && ctx.scene->contains(ctx.current)) me(ctx).state = 0;
  part.collision = 1;
  part.saved_collision = 0;
  part.withdrawn = 0;
  ctx.push_command(cmd::Kind8{0});
  state.withdraw = 0;
}

void withdraw_now(BossPart& part, BattleCtx& ctx) { part.disable_hits(ctx); }

bool in_arena(const QuillanState& state, BattleCtx& ctx) {
  const ps2f::Vec4& p = me(ctx).pos;
  return ps2f::le(ps2f::abs(p.x), ps2f::add(ps2f::abs(state.arena.x), kArenaMargin)) &&
         ps2f::le(ps2f::abs(p.y), ps2f::add(ps2f::abs(state.arena.y), kArenaMargin));
}

std::uint32_t camera_yaw(BattleCtx& ctx) { return ctx.boss_context()->camera.angles().z; }

std::uint32_t target_distance(BattleCtx& ctx) {
  const std::optional<Slot> t = me(ctx).target;
  if (!t) return 0;
  return ctx.distance_2d(me(ctx).pos, ctx.scene->at(*t).pos);
}

std::span<const std::int32_t> script_of(const BattleCtx& ctx, std::int32_t mode) {
  const Combat& c = ctx.combat_tables();
  if (mode == 0) return c.quillan_pattern;
  if (mode == 1) return c.quillan_epitaph;
  return {};
}

std::int32_t script_word(const BattleCtx& ctx, std::int32_t mode, std::int32_t position) {
  return boss::word_at(script_of(ctx, mode), position);
}

std::int16_t gauge_full(const BattleCtx& ctx) {
  if (ctx.tables == nullptr || ctx.tables->bosses.size() < 2) return 0;
  return ctx.tables->bosses[1].protect_max;
}

PoolBlueprint blueprint(std::uint8_t type, std::initializer_list<std::uint32_t> words) {
  PoolBlueprint b = PoolBlueprint::of_type(type);
  std::size_t n = 1;
  for (const std::uint32_t w : words) b.set_blueprint_word(n++, w);
  return b;
}

void push_boss_effect(BattleCtx& ctx, const ps2f::Vec4& at, std::uint8_t group, std::uint8_t variant) {
  std::array<std::uint8_t, 18> placement{};
  const std::array<std::uint32_t, 4> lanes{at.x, at.y, at.z, at.w};
  std::memcpy(placement.data(), lanes.data(), 16);
  placement[16] = group;
  placement[17] = variant;
  ctx.push_command(effect_start(4, placement, {}, 16));
}

void set_tint(BattleCtx& ctx, std::uint32_t colour) {
  ctx.push_command(cmd::Instruction::word(3, static_cast<std::int32_t>(colour)));
}

}  // namespace detail

using namespace detail;

void end_attack(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  if (part.defeated == 0 && part.withdrawn != 0) rejoin(part, state, ctx);
  state.reverse = 0;
  state.ready = kF1;
  state.word_frames = 0;
  part.speed = 0;
  state.busy = 0;
  state.heading_pending = true;
  state.first_frame = true;
  state.word_timer = 0;
  state.flash_marker = 0;
  state.dash_extra = 0;
  state.hp_mark = me(ctx).hp;
  state.interrupted = false;
  state.vanish_state = 0;
}

void choose_target(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  const std::int32_t m = std::abs(signed_remainder(draw(ctx), 15));
  std::optional<Slot> found = part.choose_target(ctx, m, bits(1000000.0f));
  if (!found) {
    for (const Slot s : ctx.scene->party.items()) {
      if (ctx.scene->at(s).hp >= 1) {
        found = s;
        break;
      }
    }
  }
  me(ctx).target = found;
  if (!found) return;
  part.track_target(ctx);
  state.choice_distance = part.target_distance;
  part.move_heading = part.target_heading;
}

void face_camera(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  state.view_angles = ctx.boss_context()->camera.angles();
  part.turn_toward(normalize_angle(ps2f::add(state.view_angles.z, kPi)));
}

std::uint32_t spin(std::uint32_t angle, std::uint32_t step, std::uint8_t byte, BattleCtx& ctx) {
  const std::uint32_t a = ps2f::add(angle, step);
  if (!ps2f::lt(kPi, a)) return ps2f::lt(a, kNegPi) || a == kNegPi ? ps2f::add(a, kTwoPi) : a;
  ctx.push_command(cmd::CueAtByte{me(ctx).pos, 169, byte});
  return ps2f::sub(a, kTwoPi);
}

void dash(BossPart& part, QuillanState& state, std::uint32_t extra, BattleCtx& ctx) {
  if (state.heading_pending) {
    state.heading_pending = false;
    state.start_distance = target_distance(ctx);
    const std::uint32_t yaw = camera_yaw(ctx);
    part.move_heading = normalize_angle(state.reverse != 0 ? ps2f::add(yaw, kPi) : yaw);
  }
  constexpr std::uint32_t kTop = bits(200.0f), kRise = bits(30.0f);
  if (ps2f::lt(part.speed, kTop)) {
    const std::uint32_t s = ps2f::add(part.speed, kRise);
    part.speed = ps2f::lt(s, kTop) ? s : kTop;
  }
  if (!in_arena(state, ctx)) {
    end_attack(part, state, ctx);
    state.preset_position = state.position;
    state.word = 14;
    state.word_timer = 0;
    return;
  }
  if (ps2f::lt(ps2f::abs(ps2f::add(state.start_distance, extra)), target_distance(ctx))) end_attack(part, state, ctx);
}

void vanish(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  constexpr std::uint32_t kFadeStep = bits(0.02f), kEighthPi = 0x3EC90FDBu, kOut = bits(1100.0f);
  switch (state.vanish_state) {
    case 0:
      part.speed = 0;
      part.move_heading = 0;
      state.spin_angle = part.rotation.z;
      state.spin_total = 0;
      state.first_frame = false;
      state.fade = kF1;
      state.orbit_pivot = {0, 0, 0, kF1};
      state.orbit_centre = me(ctx).pos;
      state.vanish_state = 1;
      if (state.interrupted) {
        state.word_frames = 40;
        withdraw_now(part, ctx);
        ctx.push_command(cmd::Kind8{1});
      } else {
        rejoin(part, state, ctx);
      }
      break;
    case 1:
      state.word_frames += 1;
      if (state.word_frames > 39) {
        state.vanish_state = 2;
        push_boss_effect(ctx, state.orbit_centre, 1, 0);
        withdraw_now(part, ctx);
      }
      face_camera(part, state, ctx);
      break;
    case 2:
      state.spin_angle = spin(state.spin_angle, kEighthPi, 52, ctx);
      part.rotation.z = state.spin_angle;
      state.fade = ps2f::sub(state.fade, kFadeStep);
      if (ps2f::lt(state.fade, 0)) {
        state.fade = 0;
        state.vanish_state = 3;
        const std::uint32_t a = scaled(draw(ctx), std::bit_cast<float>(kPi));
        ps2f::Vec4 to = plus_xyz(rz(a, {kOut, 0, 0, kF1}), state.orbit_pivot);
        to.z = state.hover_z;
        me(ctx).pos = to;
        me(ctx).center = to;
      }
      break;
    case 3:
      state.fade = ps2f::add(state.fade, kFadeStep);
      state.spin_angle = spin(state.spin_angle, kEighthPi, 48, ctx);
      part.rotation.z = state.spin_angle;
      if (ps2f::lt(kF1, state.fade)) {
        state.fade = kF1;
        state.vanish_state = 4;
        state.word_frames = 30;
        rejoin(part, state, ctx);
      }
      break;
    case 4:
      state.word_frames += 1;
      face_camera(part, state, ctx);
      if (state.word_frames > 39) state.vanish_state = 5;
      break;
    case 5:
      if (!state.interrupted) state.position -= 1;
      end_attack(part, state, ctx);
      state.word = 0;
      break;
    default: break;
  }
  if (ps2f::lt(state.fade, 0)) state.fade = 0;
  if (ps2f::lt(kF1, state.fade)) state.fade = kF1;
}

std::int32_t slot_code(std::optional<Slot> slot, const BattleCtx& ctx) {
  if (!slot) return -1;
  return ctx.scene->at(*slot).head().char_id;
}

}  // namespace tovel::battle::quillan
