// Brannoch's set-up, his pattern codes, his hit and gauge watch, his idle turn, his
// scripted camera, his wave and his system phases.
#include <cstdlib>
#include <optional>
#include <vector>

#include "boss/boss_detail.h"
#include "boss/brannoch/detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/brannoch.h"
#include "tovel/battle/boss/brannoch/eff.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/group.h"
#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/party.h"
#include "tovel/battle/scene.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::brannoch {

namespace detail {

boss::PatternList list_of(const BattleCtx& ctx, std::uint8_t set) {
  const Combat& c = ctx.combat_tables();
  switch (set) {
    case 1: return c.brannoch_normal;
    case 2: return c.brannoch_super;
    case 3: return c.brannoch_epitaph;
    // An unknown set gives an empty list rather than stopping the fight.
    default: return {};
  }
}

void start_list(BrannochState& state, BossPart& part, BattleCtx& ctx, std::uint8_t set) {
  // A prediction already made in the first phase is honoured before the new list: the great attack
  // starts and pattern_position is left as the caller set it, so the list can be taken up
  // afterwards. In the second phase the pending prediction is dropped instead.
  if (part.second_phase == 0 && state.prediction_pending != 0) {
    (void)pattern_step(state, part, ctx, kGreatAttack, 0);
    return;
  }
  state.prediction_pending = 0;
  part.pattern_position = pattern_step(state, part, ctx, list_of(ctx, set), 0);
}

}  // namespace detail

namespace {

using namespace detail;
using boss_detail::bits;
constexpr std::uint32_t kLowered = bits(500.0f), kRaised = bits(10.0f);
constexpr std::uint32_t kNear = bits(250.0f), kFar = bits(1500.0f), kViewDistance = bits(600.0f);
constexpr std::uint32_t kShake = bits(15.0f), kWaveSpeed = 512;
constexpr std::int16_t kDrainedHealth = 5000;
constexpr std::int32_t kWaveColour = static_cast<std::int32_t>(0x80E0FFFFu);
constexpr std::uint64_t kWaveSkill = 13;
constexpr std::int32_t kWaitList[] = {2, -1, 0, 0, -1};

using Owner = boss::FightOwner<BrannochState, pattern_step, restart_pattern>;

std::int32_t draw(BattleCtx& ctx) { return static_cast<std::int32_t>(ctx.random().next_u32()); }

// Codes 9, 10 and 11: a target by the argument (or a random standing member), then act
// 24 or a skill on the target or on himself and the wait until his action has ended.
std::int32_t use_skill(BrannochState& state, BossPart& part, BattleCtx& ctx, boss::PatternList codes,
                       std::int32_t code, std::int32_t position, std::int32_t next) {
  // q walks the words after the code. Code 9 is followed by a target word and a skill word, code
  // 10 by a target word alone, code 11 by a skill word alone.
  std::int32_t q = next;
  if (code == 9 || code == 10) {
    const std::int32_t m = boss::word_at(codes, q++);
    if (m >= 0) {
      part.retarget(ctx, m);
    } else {
      (void)draw(ctx);
      const std::vector<Slot> members = boss::standing_members(ctx);
      if (members.empty()) {
        (void)pattern_step(state, part, ctx, kWaitList, 0);
        return q;
      }
      // Widened to 64 bits so that the absolute value of the most negative draw is defined. With r
      // = -7 and three members the index is 7 % 3 = 1, the second standing member.
      const std::int64_t r = draw(ctx);
      me(ctx).target = members[static_cast<std::size_t>(std::abs(r) % static_cast<std::int64_t>(members.size()))];
    }
  }
  // This check covers code 11 as well, so even a skill on himself waits until there is a living
  // target.
  if (!boss::standing(ctx, me(ctx).target)) {
    part.retarget(ctx, 3);
    if (!ctx.target_alive(me(ctx).target)) {
      // The code runs again once the wait is over.
      (void)pattern_step(state, part, ctx, boss::pattern::kThirtyFrames, 0);
      return position;
    }
  }
  // Comes after the target is settled, so that the act or skill below starts with tracking on the
  // new target, not the one before.
  part.track_target(ctx);
  if (code == 10) {
    (void)draw(ctx);
    part.set_act(ctx, 24, kHeld, true);
    return q;
  }
  const std::int32_t skill = boss::word_at(codes, q);
  // Code 11 names his own slot for the skill but leaves his stored target as it is.
  const std::optional<Slot> target = code == 11 ? std::optional<Slot>(ctx.current) : me(ctx).target;
  boss::use_skill_on_target(ctx, target, skill, 1);
  (void)pattern_step(state, part, ctx, boss::pattern::kUntilTheSkillEnds, 0);
  // Steps over the skill word. The position inside the nested wait list is thrown away, because
  // the caller stores a place in its own list.
  return q + 1;
}

}  // namespace

const BossSystemOps kOps{nullptr, boss::step_own<BrannochState, system_step>, nullptr};

void hash_value(StateHash& h, const BrannochWords& w) {
  // The words are listed by hand, so a new field counts towards the hash only once it is added
  // here.
  h.add(w.text_clip, w.effect_object, w.defeat_object, w.countdown_on, w.countdown, w.camera_eye, w.camera_look_at,
        w.camera_spare, w.camera_fade, w.camera_word, w.camera_byte, w.shots_laid, w.sub_step, w.sub_counter, w.tint,
        w.prediction, w.prediction_pending, w.spin, w.fade, w.skill, w.list, w.shots_done);
}

void BrannochState::hash(StateHash& h) const { h.add(static_cast<const BrannochWords&>(*this)); }

bool BrannochState::same(const SystemState& other) const {
  return boss::same_words<BrannochState, BrannochWords>(*this, other);
}

Boss setup(BattleCtx& ctx, const ps2f::Vec4& placement, const ps2f::Vec4& rotation, const ps2f::Vec4& aim,
           const BossDef* def) {
  // 1.
  BossPart part = BossPart::reset();
  part.act_table = boss::clip_table(ctx.combat_tables().brannoch_anims);
  part.tough = 1;
  part.shown = 1;
  part.collision = 1;
  part.hold = 0;
  // 2.
  ps2f::Vec4 at = placement;
  // The offsets go into the position before he enters the scene: a placement with y = 0 and z = 0
  // puts him at y = -500 and z = 10.
  at.y = ps2f::sub(at.y, kLowered);
  at.z = ps2f::add(at.z, kRaised);
  me(ctx).pos = at;
  part.rotation = rotation;
  part.set_act(ctx, 0, 0, true);
  ctx.scene->enlist(ctx.current);
  // 3.
  part.aim_point = {aim.x, aim.y, aim.z, ps2f::kOne};
  part.aim_image = ctx.image(part.aim_point);
  // 4.
  part.tint_switch = 1;
  Boss::begin_fight(part, ctx, kNear, kFar);
  // Set after begin_fight, and only when the fight has a camera.
  if (part.view.camera_state != kNoCamera) part.view.mode_distance = kViewDistance;
  // 5.
  ctx.push_command(cmd::Instruction::plain(0));
  ctx.push_command(cmd::Instruction::with_byte(0));
  // 6.
  part.pattern_set = 1;
  part.pattern_position = 0;
  Boss body;
  // A null def falls back to boss definition 3. The chosen def must list a system of kind 2 whose
  // state is a BrannochState, or the set-up stops with a fatal error below.
  body.def = def != nullptr ? def : boss_def(3);
  body.systems = systems::from_kinds(body.def->kinds);
  // part is moved from here, so the remaining steps have to work on body.part.
  body.part = std::move(part);
  const std::optional<systems::KindBorrow> own = systems::take_kind(body.systems, 2);
  auto* state = own ? dynamic_cast<BrannochState*>(own->state) : nullptr;
  if (state == nullptr) tovel::fatal("Brannoch's def has it");
  // 7.
  state->list = 0;
  // The first pattern can start only now, since it needs both the finished part and the state that
  // lives in body.systems. The set number must agree with pattern_set above, which restart_pattern
  // reads later.
  start_list(*state, body.part, ctx, 1);
  return body;
}

Boss setup_from(BattleCtx& ctx, const BossSetUpArgs& args) {
  // The argument names differ from their use: slot_position is the placement, starter the rotation
  // and encounter the aim. The def is left to its default.
  return setup(ctx, args.slot_position, args.starter, args.encounter);
}

std::int32_t pattern_step(BrannochState& state, BossPart& part, BattleCtx& ctx, boss::PatternList codes,
                          std::int32_t position) {
  // Speed and act vector are cleared before the code is read, so no movement from the previous
  // code carries over into the next one.
  part.speed = 0;
  part.act_vector = {0, 0, 0, ps2f::kOne};
  const std::optional<boss::CodeAt> at = boss::code_at(codes, position);
  Owner owner(state);
  if (!at) {
    // With no code at this position, pattern_code goes to 0 and the shared step decides what
    // follows.
    part.pattern_code = 0;
    return boss::pattern::step(owner, part, ctx, codes, position);
  }
  const std::int32_t code = at->code, next = at->next;
  part.pattern_code = code;
  // Starts an act and hands back the next position, which is the whole work of the simple codes
  // below.
  const auto held = [&](std::int16_t act) {
    part.set_act(ctx, act, kHeld, true);
    return next;
  };
  switch (code) {
    case 1: return held(part.second_phase != 0 ? 13 : 4);
    case 14:
      // Stays set from this code until code 15 starts act 5, so a change of list in between makes
      // start_list run the great attack first.
      state.prediction_pending = 1;
      return held(3);
    case 15:
      held(5);
      state.prediction_pending = 0;
      return next;
    case 16: return held(6);
    case 17: return held(22);
    case 18: return held(25);
    case 9:
    case 10:
    case 11:
      return use_skill(state, part, ctx, codes, code, position, next);
    default:
      return boss::pattern::step(owner, part, ctx, codes, position);
  }
}

std::int32_t restart_pattern(BrannochState& state, BossPart& part, BattleCtx& ctx) {
  Owner owner(state);
  // The list is chosen by pattern_set, so whoever changes lists must set that before a restart.
  return boss::restart_pattern(owner, part, ctx, list_of(ctx, part.pattern_set));
}

void idle_turn(BossPart& part, BrannochState& state, BattleCtx& ctx) {
  Owner owner(state);
  boss::idle_turn(part, owner, ctx, true);
}

void aim_camera(BattleCtx& ctx, const ps2f::Vec4& look_at, const ps2f::Vec4& angles, const ps2f::Vec4& offset) {
  using ps2f::Mat4;
  // The offset is given a fixed turn of -pi/2 about z first, then the caller's x, y and z angles.
  const Mat4 m = Mat4::rotate_z(
      Mat4::rotate_y(Mat4::rotate_x(Mat4::rotate_z(Mat4::identity(), boss_detail::kNegHalfPi), angles.x), angles.y),
      angles.z);
  // Added to the image of look_at and then wrapped, so the eye comes back as a field position.
  const ps2f::Vec4 eye = ctx.wrap(boss_detail::add_xyz(ctx.image(look_at), Mat4::apply(m, offset)));
  auto context = ctx.boss_camera_write();
  context->camera.selector = 3;
  context->camera.presets[2].eye = eye;
  context->camera.presets[2].target = look_at;
}

void wave_step(BossPart& part, BrannochState& state, Motion& wave, BattleCtx& ctx, bool fast) {
  if (part.act_step() == 0) {
    // The first call only loads the wave's clip and speed; timing starts with the next stage.
    wave.set("ANM_xx11wave", ctx.anim_lookup);
    wave.speed = kWaveSpeed;
    boss::set_stage(part, 1, part.act_counter());
    return;
  }
  // f shifts the later marks for the slow wave. Fast gives 40 for the start, 40 for the flash and
  // 55 for the hit; slow gives 44, 45 and 59.
  const std::uint32_t f = fast ? 0 : 1;
  // The wave keeps time by his own clip. An act without a clip in his act table has none
  // to keep time by or to end, so the wave counts its own frames instead, rather than
  // holding him for good.
  const bool own_clip = part.motion.name.has_value();
  const std::uint32_t t = own_clip ? boss::whole_frame(part) : boss::count_up(part);
  const ps2f::Vec4 pos = me(ctx).pos;
  if (t == 25) ctx.push_command(cmd::CueAt{pos, 223});
  if (t == (fast ? 35u : 42u)) ctx.push_command(cmd::CueAt{pos, 224});
  if (t < 40 + 4 * f) return;
  if (t == 40 + 5 * f) {
    (void)part.spawn_object(ctx, PoolBlueprint::of_type(0));
    ctx.push_command(cmd::Kind6{15, kWaveColour});
  } else if (t == 55 + 4 * f) {
    (void)boss::hit_party(part, ctx, std::nullopt, pos, kWaveSkill);
  }
  // Reached from the start mark onwards, so the shake is renewed on each further frame while his
  // position is in view.
  if (part.view.camera_state != kNoCamera && ctx.in_boss_view(pos)) {
    part.view.shake(ctx, kShake, kShake, kShake);
    part.view.shake_active = 1;
  }
  // Below the early return on purpose of timing: the wave's clip does not advance before the start
  // mark.
  const bool ended = wave.step();
  ctx.push_command(cmd::Kind1{});
  // Both clips must have ended; without a clip of his own the wave's end is enough.
  if (ended && (part.motion_ended != 0 || !own_clip)) (void)restart_pattern(state, part, ctx);
}

void react(BrannochState& state, BossPart& part, BattleCtx& ctx) {
  // 1.
  const std::uint16_t kind = me(ctx).affect_kind;
  // Affect kind 21 gets through even when his act is locked or he is marked defeated; other kinds
  // are ignored then.
  if (kind != 21 && (part.act_lock == 2 || part.defeated != 0)) return;
  // 2.
  part.take_hit(ctx);
  // 3.
  const std::uint16_t now = me(ctx).affect_kind;
  // The kind is read again because take_hit runs in between. Kind 21 sets both health words to
  // 5000 and skips the gauge check.
  if (now == 21) {
    me(ctx).hp = kDrainedHealth;
    me(ctx).max_hp = kDrainedHealth;
    return;
  }
  if (now != 1 && now != 3) return;
  // 4. and 5.
  if (state.list != 0 || !boss::gauge_half_full(ctx)) return;
  // Set before start_list because that may run the pending great attack first; the restart at its
  // end then finds set 2.
  part.pattern_set = 2;
  part.pattern_position = 0;
  state.list = 1;
  start_list(state, part, ctx, 2);
}

void system_step(BrannochState& state, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  switch (phase) {
    case 0:
      // The pool is given the steps for the three effect records and the address of
      // camera_look_at, which the trail variant copies into the camera on each frame it runs.
      part.pool.step_kind6(ctx, true, eff::record_steps(), &state.camera_look_at);
      return;
    case 1:
      run_act(state, part, others, ctx);
      return;
    case 9:
      react(state, part, ctx);
      return;
    default:
      return;
  }
}

}  // namespace tovel::battle::brannoch
