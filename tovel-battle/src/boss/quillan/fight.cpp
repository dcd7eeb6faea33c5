// Quillan's set-up, its system phases and the word step that reads its script.
#include <cstdlib>

#include "boss/quillan/detail.h"
#include "tovel/battle/battle_world.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/param.h"
#include "tovel/battle/party.h"
#include "tovel/battle/skill.h"
#include "tovel/battle/tables.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::quillan {

namespace {

using namespace detail;
constexpr std::uint32_t kRaise = bits(1500.0f), kLift = bits(20.0f);
constexpr std::uint32_t kCameraNear = bits(200.0f), kCameraFar = bits(900.0f);
constexpr std::uint32_t kSlow = bits(5.0f);
constexpr std::uint32_t kSpinLift = bits(50.0f), kSpinStart = bits(0.1f), kSpinRise = bits(0.6f);
constexpr std::uint32_t kSpinTurn = bits(3.14f), kSpinBack = bits(-3.14f);
constexpr std::uint32_t kFlinchSpeed = 0xF00;

QuillanState& own_state(BossSystems& systems) {
  const std::optional<systems::KindBorrow> own = systems::take_kind(systems, 19);
  auto* state = own ? dynamic_cast<QuillanState*>(own->state) : nullptr;
  if (state == nullptr) tovel::fatal("Quillan's def has its own");
  return *state;
}

Motion& wave_of(BossSystems& others) {
  Motion* wave = boss::find_wave(others);
  if (wave == nullptr) tovel::fatal("Quillan's def has its wave");
  return *wave;
}

QuillanImages& images_of(BossSystems& others) {
  for (auto& [id, system] : others) {
    if (system.kind != 20) continue;
    if (auto* images = dynamic_cast<QuillanImages*>(system.owned.get())) return *images;
  }
  tovel::fatal("Quillan's def has its images");
}

// 2. The heavy-blow check.
void check_blow(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  const std::int32_t hp = me(ctx).hp;
  const auto escape = [&] {
    state.word = 15;
    state.word_timer = 0;
    state.interrupted = true;
    part.disable_hits(ctx);
  };
  if (part.act == 11 && state.mode == 0) {
    state.hp_mark = hp;
    return;
  }
  const std::int32_t drop = state.hp_mark - hp;
  if (state.mode == 1) {
    if (drop < state.hp_step) return;
    state.hp_mark = hp;
    if (state.word == 4 || state.word == 6) {
      part.set_act(ctx, 12, 0, true);
      state.ready = kF1;
      escape();
    } else {
      state.interrupted = true;
      part.set_act(ctx, 12, 0, true);
    }
    return;
  }
  if (drop * 10 >= state.hp_step * 2) {
    state.hp_mark = hp;
    if (state.word >= 4 && state.word <= 6) {
      part.set_act(ctx, 0, 0, true);
      escape();
    } else {
      state.interrupted = true;
      if (part.act < 3) part.set_act(ctx, 0, 0, true);
    }
  } else if (drop < 0) {
    state.hp_mark = hp;
  }
}

// 4. Selection: the gauge's run, the word at the position, the target.
void select_word(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  if (state.mode == 0) {
    const std::int32_t level = gauge_level(ctx);
    if (level != state.gauge_level) {
      state.gauge_level = level;
      state.position = level == 0 ? -1 : level == 1 ? state.run_end[0] + 1 : state.run_end[1] + 1;
    }
  }
  if (state.word == 0) state.word = script_word(ctx, state.mode, state.position);
  switch (state.target_mode) {
    case 0:
      choose_target(part, state, ctx);
      state.target_mode = 1;
      break;
    case 1:
    case 3:
      if (present_listed(ctx, me(ctx).target)) {
        state.target_mode = 1;
      } else {
        choose_target(part, state, ctx);
        state.target_mode = 3;
      }
      break;
    default: choose_target(part, state, ctx); break;
  }
  state.word_frames = 0;
  state.preset_position = 0;
  state.ready = kF1;
  state.target = me(ctx).target;
  if (!state.target) state.busy = 0;
  state.override_hit = false;
}

// 5. The current word, unless the slot has no target or a hit holds it this frame.
void run_current(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  if (!present_listed(ctx, me(ctx).target)) {
    face_camera(part, state, ctx);
    choose_target(part, state, ctx);
    return;
  }
  if (state.ready == 0) return;
  if (me(ctx).event_mark != 0 && !state.interrupted && !state.override_hit) {
    part.speed = 0;
    return;
  }
  run_word(part, state, state.word, ctx);
}

void word_step(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  // 1.
  if (++state.afterimage_tick > state.afterimage_every) state.afterimage_tick = 0;
  // 2.
  check_blow(part, state, ctx);
  // 3.
  switch (part.act) {
    case 0:
    case 12: break;
    case 1:
    case 2:
      if (state.word == 4) state.word_frames += 2;
      if (state.word == 5 || state.word == 14 || state.word == 15) state.word_frames += 1;
      return;
    case 11:
      state.mode = 1;
      state.gauge_level = 3;
      return;
    case 9:
    case 10: part.set_act(ctx, 0, 0, true); return;
    default:
      if (part.act > 14) part.set_act(ctx, 0, 0, true);
      return;
  }
  // 4.
  if (state.interrupted) {
    run_current(part, state, ctx);
    return;
  }
  if (state.ready == kF1 && state.busy == 0) {
    if (me(ctx).target) state.position += 1;
    state.busy = 1;
    state.ready = 0;
    if (state.preset_position == 0) state.word = 0;
    select_word(part, state, ctx);
  } else if (state.busy == 1 && state.ready == 0) {
    select_word(part, state, ctx);
  }
  run_current(part, state, ctx);
}

void flinch(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  if (part.act_step() == 0) {
    const std::int32_t d = draw(ctx);
    const std::int32_t byte = 63 + signed_remainder(d, 4) + (part.act == 2 ? 4 : 0);
    ctx.push_command(cmd::CueAtByte{me(ctx).pos, 195, static_cast<std::uint8_t>(byte)});
    boss::set_stage(part, 1, part.act_counter());
  }
  if (part.motion_ended != 0) part.set_act(ctx, state.mode == 0 ? 0 : 12, 0, true);
}

void wave_act(BossPart& part, QuillanState& state, Motion& wave, BattleCtx& ctx) {
  part.decelerate(0, kSlow);
  if (part.act_step() == 0) {
    state.spin_step = kSpinStart;
    state.spin_base = part.rotation.z;
    state.spin_z = me(ctx).pos.z;
    state.wave_state = -1;
    state.spin_frames = 0;
    part.move_heading = 0;
    const std::uint32_t toward = present_listed(ctx, me(ctx).target)
                                     ? heading(me(ctx).pos, ctx.scene->at(*me(ctx).target).pos)
                                     : part.rotation.z;
    part.rotation.z = battle::turn_toward(part.rotation.z, toward, 256);
    part.disable_hits(ctx);
    boss::set_stage(part, 1, part.act_counter());
    return;
  }
  if (part.act_step() == 1) {
    if (state.spin_frames < 25) {
      part.act_vector.z = kSpinLift;
      state.spin_frames += 1;
      state.spin_step = ps2f::add(state.spin_step, kSpinRise);
      part.rotation.z = ps2f::add(state.spin_base, state.spin_step);
      if (ps2f::lt(kSpinTurn, state.spin_step)) {
        state.wave_state = 1;
        state.spin_frames += 2;
        state.spin_step = kSpinBack;
      }
      return;
    }
    if (part.act == 13) {
      wave_step(part, state, wave, ctx);
    } else {
      ctx.push_cue(224);
      boss::set_stage(part, 2, part.act_counter());
    }
    return;
  }
  if (part.act_step() == 2) wave_step(part, state, wave, ctx);
}

void images_act(BossPart& part, QuillanState& state, QuillanImages& images, BattleCtx& ctx) {
  face_camera(part, state, ctx);
  part.decelerate(0, kSlow);
  switch (part.act_step()) {
    case 0:
      busy_on(part, ctx);
      ctx.push_command(cmd::DefeatState{1, 0});
      state.report_pending = 1;
      state.report_flags = 1;
      if (state.image_set < 3) ctx.push_command(cmd::Kind10{39 + state.image_set, 0});
      boss::set_stage(part, 1);
      return;
    case 1: {
      if (ctx.situation->event_word != -1) return;
      boss::set_stage(part, 5);
      state.cam_offset = {0, 0, 0, kF1};
      state.cam_basis = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), heading(part.target_pos, me(ctx).pos));
      part.set_view_mode(ctx, 5);
      state.cam_offset = point(0.0f, 1500.0f, 350.0f);
      const ps2f::Vec4 eye = plus_xyz(ps2f::Mat4::apply(state.cam_basis, state.cam_offset), part.target_pos);
      if (fight_runs(part) && part.view.mode == 5) {
        part.view.view.look_at = me(ctx).pos;
        part.view.view.point = eye;
      }
      return;
    }
    case 5: {
      const std::optional<Slot> t = me(ctx).target;
      const ps2f::Vec4 at = present_listed(ctx, t) ? ctx.scene->at(*t).pos : state.image_point;
      launch_images(images.images, state, at, ctx);
      boss::set_stage(part, 6);
      return;
    }
    case 6:
      for (const QuillanImage& image : images.images) {
        if (!image.done) return;
      }
      busy_off(part);
      part.set_view_mode(ctx, 6);
      boss::set_stage(part, 0);
      state.word_frames = 0;
      state.busy = 0;
      state.ready = kF1;
      state.interrupted = false;
      state.image_set = (state.image_set + 1) % 3;
      part.set_act(ctx, 0, 1, true);
      ctx.push_command(cmd::Kind6{0, 0});
      return;
    default: return;
  }
}

void curse(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  face_camera(part, state, ctx);
  const std::optional<Slot> t = me(ctx).target;
  switch (part.act_step()) {
    case 0:
      if (present_listed(ctx, t)) {
        ctx.push_command(cmd::Kind10{42, static_cast<std::int32_t>(1u << boss::member_bit(ctx, *t))});
        boss::set_stage(part, 1);
      } else {
        boss::set_stage(part, 5);
      }
      return;
    case 1:
    case 5:
      if (ctx.situation->event_word != -1) return;
      state.interrupted = false;
      if (part.act_step() == 1 && t) ctx.inflict(*t, 13, 0);
      part.set_act(ctx, 0, 1, true);
      busy_off(part);
      return;
    default: return;
  }
}

void cry(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  if (part.act_step() == 0) {
    part.motion.speed = kFlinchSpeed;
    boss::set_stage(part, 1);
    set_tint(ctx, state.tint_dark);
    return;
  }
  if (part.act_step() != 1) return;
  const std::uint16_t count = boss::count_up(part);
  if (count + 1 < 121) {
    if (part.motion_ended != 0) {
      if (part.act_table.size() > 7 && part.act_table[7]) part.motion.set(*part.act_table[7], ctx.anim_lookup);
      else part.motion.restart(ctx);
      const std::int32_t d = draw(ctx);
      ctx.push_command(cmd::CueAtByte{me(ctx).pos, 195, static_cast<std::uint8_t>(67 + signed_remainder(d, 4))});
    }
    return;
  }
  set_tint(ctx, state.tint_normal);
  part.motion.speed = 256;
  boss::set_stage(part, 2, count);
  part.set_act(ctx, 0, 0, true);
}

void drained(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  part.tough = 0;
  part.motion.set("ANM_ex2xnut0", ctx.anim_lookup);
  part.set_act(ctx, 12, 3, true);
  end_attack(part, state, ctx);
  state.position = -1;
}

void defeat(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  switch (part.act_step()) {
    case 0: {
      part.collision = 0;
      ctx.scene->delist(ctx.current);
      ctx.push_command(cmd::Kind17{});
      part.speed = 0;
      part.act_vector = {0, 0, 0, kF1};
      state.fade = kF1;
      state.defeat_marker = part.defeat(ctx, bits(3500.0f), bits(100.0f));
      boss::set_stage(part, 1);
      return;
    }
    case 1: {
      const std::int32_t i = state.defeat_marker.value_or(-1);
      if (i < 0 || static_cast<std::size_t>(i) >= part.pool.size() || part.pool.at(static_cast<std::size_t>(i)).kind == kPoolFree ||
          part.pool.at(static_cast<std::size_t>(i)).alive == 0) {
        boss::set_stage(part, 2);
      }
      return;
    }
    case 2:
      if (boss::count_up(part) + 1 >= 30) part.hold = 1;
      return;
    default: return;
  }
}

void attack_step(BossPart& part, QuillanState& state, BossSystems& others, BattleCtx& ctx) {
  Motion& wave = wave_of(others);
  QuillanImages& images = images_of(others);
  switch (part.act) {
    case 1:
    case 2: flinch(part, state, ctx); return;
    case 3:
    case 13: wave_act(part, state, wave, ctx); return;
    case 4:
      face_camera(part, state, ctx);
      if (part.act_step() == 0) {
        part.decelerate(0, kSlow);
        busy_on(part, ctx);
      }
      return;
    case 5: images_act(part, state, images, ctx); return;
    case 6: curse(part, state, ctx); return;
    case 7: cry(part, state, ctx); return;
    case 9:
    case 10: part.set_act(ctx, 0, 0, true); return;
    case 11: drained(part, state, ctx); return;
    case 14: defeat(part, state, ctx); return;
    default: return;
  }
}

// Phase 4: the frame's move, at the height Quillan keeps. The wave takes the body down
// to the ground and back up itself, so while it plays the height is the wave's.
void move(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  frame::move_part(part, ctx);
  if (part.act == 3 || part.act == 13) return;
  Chara& self = me(ctx);
  self.pos.z = state.hover_z;
  self.center.z = state.hover_z;
}

// Phase 9: the hit reaction.
void react(BossPart& part, BattleCtx& ctx) {
  Chara& self = me(ctx);
  const std::uint16_t kind = self.affect_kind;
  if (kind == 21) {
    self.max_hp = static_cast<std::int16_t>(self.max_hp / 10);
    self.hp = self.max_hp;
    if (ctx.scene->shared_param(ctx.current) != nullptr) {
      if (FoeStats* stats = ctx.scene->shared_param_write(ctx.current)) stats->protect = static_cast<std::int16_t>(0xFFFF);
    }
  }
  if (part.act_lock == 2 || part.defeated != 0 || kind < 1 || kind > 13) return;
  switch (kind) {
    case 1:
    case 3: {
      if (ctx.party_all_down() || ctx.suppress != 0) return;
      const std::int16_t amount = self.affect_amount;
      ctx.push_command(cmd::NumberShown{2, amount});
      if (amount >= 0) {
        ctx.push_command(cmd::HitSpark{self.cause});
        const std::int32_t plain = self.hp - amount;
        const std::int32_t left = part.tough != 0 ? std::max(self.hp - amount / 10, self.hp / 2) : plain;
        if (left > 0) {
          if (kind == 1) part.set_act(ctx, static_cast<std::int16_t>(2 - (ctx.situation->reaction_word & 1)), 0, true);
          self.hp = static_cast<std::int16_t>(left);
        } else {
          ctx.push_command(cmd::SlotDefeated{});
          boss::clear_conditions(self);
          part.set_act(ctx, 14, 2, true);
          self.hp = 0;
        }
      }
      if (ctx.tables != nullptr && skill_target_kind(ctx.tables->skills, self.affect_skill) == 1) {
        ctx.push_command(cmd::Kind23{1, 0});
      }
      return;
    }
    case 5: part.stun = 1; return;
    case 6: part.stun = 0; return;
    case 7:
    case 9:
      ctx.push_command(cmd::NumberShown{20, self.affect_amount});
      self.hp = static_cast<std::int16_t>(std::min<std::int32_t>(self.hp + self.affect_amount, self.max_hp));
      return;
    case 13:
      part.set_act(ctx, 11, 2, true);
      self.affect_kind = 0;
      return;
    default: return;
  }
}

}  // namespace

void hash_value(StateHash& h, const QuillanWords& w) {
  h.add(w.wave_skill, w.target, w.defeat_marker, w.image_point, w.cam_offset, w.cam_look, w.cam_eye, w.cam_at,
        w.cam_basis, w.shake, w.view_angles, w.orbit_centre, w.orbit_pivot, w.arena, w.arena_point, w.report_pending,
        w.report_flags, w.reverse, w.word_timer, w.flash_marker, w.withdraw, w.mode, w.field_stage, w.hover_z,
        w.gauge_level, w.run_end, w.target_mode, w.wave_state, w.word, w.busy, w.spin_frames, w.spin_step, w.spin_base,
        w.spin_z, w.ready, w.approach_goal, w.choice_distance, w.start_distance, w.word_frames, w.afterimage_tick,
        w.afterimage_every, w.position, w.preset_position, w.image_set, w.fade, w.dash_extra, w.vanish_state, w.hp_mark,
        w.hp_step, w.tint_normal, w.tint_dark, w.shot_distance, w.skill, w.spin_angle, w.spin_total, w.override_hit,
        w.first_frame, w.heading_pending, w.interrupted);
}

void QuillanState::hash(StateHash& h) const { h.add(static_cast<const QuillanWords&>(*this)); }

bool QuillanState::same(const SystemState& other) const {
  return boss::same_words<QuillanState, QuillanWords>(*this, other);
}

std::array<std::int32_t, 3> run_ends(std::span<const std::int32_t> script) {
  std::array<std::int32_t, 3> ends{-1, -1, -1};
  std::size_t found = 0;
  for (std::size_t i = 0; i < script.size() && i < 150 && found < 3; ++i) {
    if (script[i] == 29) ends[found++] = static_cast<std::int32_t>(i);
  }
  return ends;
}

std::int32_t gauge_level(const BattleCtx& ctx) {
  const FoeStats* stats = ctx.scene->shared_param(ctx.current);
  const std::int16_t gauge = stats != nullptr ? stats->protect : 0;
  const bool broken = stats != nullptr && stats->protect_break != 0;
  // Tenths of the full gauge, compared in integers so that exactly a fifth and exactly
  // seven tenths fall to the lower level.
  const std::int32_t tenths = std::int32_t{gauge} * 10, full = gauge_full(ctx);
  if (broken || tenths > full * 7) return 2;
  if (tenths <= full * 2) return 0;
  return 1;
}

Boss setup(BattleCtx& ctx, const Placement& placement, const BossDef* def) {
  // 1.
  const std::array<std::int32_t, 3> ends = run_ends(ctx.combat_tables().quillan_pattern);
  // 2.
  BossPart part = BossPart::reset();
  part.act_table = boss::clip_table(ctx.combat_tables().quillan_anims);
  part.hold = 0;
  part.shown = 1;
  part.collision = 1;
  part.aim_point = placement.stage;
  ps2f::Vec4 at = placement.position;
  at.y = ps2f::add(at.y, kRaise);
  at.z = ps2f::add(at.z, kLift);
  me(ctx).pos = at;
  me(ctx).center = at;
  // 3.
  Boss::begin_fight(part, ctx, kCameraNear, kCameraFar);
  // 4.
  part.motion.set("ANM_ex21nut0", ctx.anim_lookup);
  part.set_act(ctx, 0, 0, true);
  // 5.
  ctx.push_command(cmd::Instruction::word(0, 0));
  ctx.push_command(cmd::Instruction::word(3, static_cast<std::int32_t>(0x30808080u)));
  ctx.push_command(cmd::Instruction::word(1, static_cast<std::int32_t>(bits(1.01f))));
  ctx.push_command(cmd::Instruction::word(2, static_cast<std::int32_t>(bits(0.02f))));
  // 6.
  std::vector<QuillanImage> images;
  for (std::int32_t i = 0; i < 3; ++i) images.push_back(new_image(ctx, i));
  const ps2f::Vec4 arena{placement.arena[0], placement.arena[1], placement.arena[2], kF1};
  const ps2f::Vec4 arena_point = ctx.image(arena);
  ctx.scene->enlist(ctx.current);
  // 7.
  Boss body;
  body.def = def != nullptr ? def : boss_def(1);
  body.systems = systems::from_kinds(body.def->kinds);
  body.part = std::move(part);
  QuillanState& state = own_state(body.systems);
  state.run_end = ends;
  state.hover_z = at.z;
  state.arena = arena;
  state.arena_point = arena_point;
  state.hp_mark = me(ctx).hp;
  Motion* wave = boss::find_wave(body.systems);
  if (wave == nullptr) tovel::fatal("Quillan's def has its wave");
  wave->set("ANM_xx11wave", ctx.anim_lookup);
  bool placed = false;
  for (auto& [id, system] : body.systems) {
    if (id != 20) continue;
    if (auto* held = dynamic_cast<QuillanImages*>(system.owned.get())) {
      held->images = std::move(images);
      placed = true;
      break;
    }
  }
  if (!placed) tovel::fatal("Quillan's def has its images");
  return body;
}

Boss setup_from(BattleCtx& ctx, const BossSetUpArgs& args) {
  // The encounter's vector carries the arena's half-extents.
  return setup(ctx, {args.slot_position, args.starter, {args.encounter.x, args.encounter.y, args.encounter.z}});
}

void step(QuillanState& state, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  switch (phase) {
    case 1: word_step(part, state, ctx); return;
    case 2: attack_step(part, state, others, ctx); return;
    case 4: move(part, state, ctx); return;
    case 5:
      if (state.report_pending != 0) {
        state.report_pending = 0;
        (void)part.report_state(ctx, state.report_flags);
      } else {
        (void)part.report_state(ctx, static_cast<std::uint16_t>(ctx.settings.report_word));
      }
      return;
    case 6:
      if (part.shown != 0) part.motion_ended = part.motion.step() ? 1 : 0;
      part.fade = state.fade;
      part.fade_base = state.fade;
      return;
    case 9: react(part, ctx); return;
    default: return;
  }
}

}  // namespace tovel::battle::quillan
