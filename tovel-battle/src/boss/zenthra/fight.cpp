// Zenthra's set-up and the four systems its fights 1 to 3 step: the own system's phases,
// the attack script, the core's and the Mobbles' holders and the disc.
#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/boss/zenthra/fight.h"

#include <array>
#include <atomic>

#include "boss/boss_detail.h"
#include "boss/zenthra/detail.h"
#include "boss/zenthra/fight_detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/part_services.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/zenthra/attacks.h"
#include "tovel/battle/boss/zenthra/fourth.h"
#include "tovel/battle/boss/zenthra/magic_ball.h"
#include "tovel/battle/boss/zenthra/services.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/party.h"
#include "tovel/battle/scene.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/log.h"

namespace tovel::battle::zenthra {
namespace {

using boss_detail::bits;
using detail::as_slot;

const log::Target kFightLog{"tovel_battle::zenthra"};

// These tables are indexed by the fight counted from 0, so fight 3 is the fourth; set_up refuses
// larger values before it reads them.
constexpr std::array<std::size_t, 4> kBodyRows{12, 13, 13, 15};
constexpr std::array<const char*, 4> kNeutralClips{"ANM_ex01nut0", "ANM_ex02nut0", "ANM_ex03nut0", "ANM_ex04nut0"};
constexpr std::array<float, 4> kCameraRates{0.26f, 0.26f, 0.25f, 0.13f};
constexpr std::uint32_t kFlagBits = 0x10;
constexpr std::uint8_t kDefeatAnchor = 1, kBoltHeadAnchor = 2, kBoltTailAnchor = 3;

// Finds a system's state by kind and by type; a system of the right kind holding another type is
// passed over. The pointer stays owned by the system in `others`, so it must not be kept past the
// step. Null means nothing matched.
template <class T>
T* zen_owned(BossSystems& others, std::uint8_t kind) {
  for (auto& [k, system] : others) {
    if (k != kind) continue;
    if (auto* s = dynamic_cast<T*>(system.owned.get())) return s;
  }
  return nullptr;
}

void tell_link_once() {
  // The flag is shared by the whole process and set atomically, so the warning appears once even
  // with several fights running, and a new fight does not bring it back.
  static std::atomic<bool> told{false};
  if (!told.exchange(true)) kFightLog.warn("the reports of Zenthra's core to its fight are not built yet");
}

const std::vector<std::optional<std::string_view>>& body_clips(const Combat& c, std::uint8_t fight) {
  switch (fight) {
    case 0: return c.zenthra01_anims;
    case 1: return c.zenthra02_anims;
    case 2: return c.zenthra03_anims;
    default: return c.zenthra04_anims;
  }
}

// Until the core's own reports arrive, the holder reads them off what the core does: an
// exposure asks for a threshold event, a revived core waiting for its reset is down (in
// the last stage also a fallen one), and a reset request is taken at once.
void link_stand_in(CoreHolder& holder, boss::LentPart& core) {
  tell_link_once();
  ZenthraCore& c = core_of(core);
  // Fires only on the step where the mode turns to 4, which seen_mode detects. A report still
  // waiting is left as it is, and that exposure is not reported later, since seen_mode moves on
  // regardless.
  if (c.mode == 4 && holder.seen_mode != 4 && c.report == 0) c.report = 1;
  holder.seen_mode = c.mode;
  // In its last stage the core is down from the moment it falls: the fourth fight's
  // rebirth answers its fall, and no reset follows it there.
  const bool fallen_at_last = c.final_stage != 0 && core.body->part.act == 14;
  // Hold alone is not enough: the core must also have a cycle above zero, unless it has fallen in
  // its last stage.
  c.down = (core.body->part.hold != 0 && c.cycle > 0) || fallen_at_last ? 1 : 0;
  // core_step calls this after core::step_all, so a request raised by the disc is still visible to
  // that step before it is cleared.
  c.reset = 0;
}

void zen_drift(BossPart& part, const ZenthraState& state, BattleCtx& ctx) {
  part.view.shake(ctx, state.shake[0], state.shake[1], state.shake[2]);
}

// The instruction carries an integer word, so the float travels as its bit pattern and not as a
// converted number.
void zen_scale(BattleCtx& ctx, float value) {
  ctx.push_command(cmd::Instruction::word(1, static_cast<std::int32_t>(bits(value))));
}
void zen_tint(BattleCtx& ctx, std::uint32_t colour) {
  ctx.push_command(cmd::Instruction::word(3, static_cast<std::int32_t>(colour)));
}

}  // namespace

void thunder::hash_value(StateHash& h, const thunder::ThunderConfig& w) {
  h.add(w.jitter_x, w.jitter_y, w.jitter_z, w.spare, w.tilt_base, w.tilt_range, w.width_base, w.width_modulus,
        w.reserved, w.effect_flag);
}

void hash_value(StateHash& h, const StormConfig& w) {
  h.add(w.length, w.big, w.member, w.big_radius, w.fade_marker, w.big_bolts, w.variant, w.spare);
}

void hash_value(StateHash& h, const AttackWords& w) {
  h.add(w.figure_place, w.figure_angles, w.side_a, w.side_b, w.strike_points, w.member_points, w.bolt_progress,
        w.bolt_speed, w.tail_progress, w.cast_failed);
}

void hash_value(StateHash& h, const FinalStageRecord& w) { h.add(w.anchor, w.stage, w.frames, w.party_code, w.flag); }

// A word added to ZenthraWords has to be listed here too, or two states that differ only in that
// word hash alike.
void hash_value(StateHash& h, const ZenthraWords& w) {
  h.add(w.figure, w.storm_variant, w.orbit_target, w.eye_offset, w.orbit_eye, w.orbit, w.bolt_heads, w.bolt_tails,
        w.defeat_point, w.shake, w.final_stage, w.carried_flag, w.carried_health, w.marks, w.last_mark, w.attack_state,
        w.wait_count, w.core_max, w.health_step, w.threshold_count, w.shake_on, w.camera_rate, w.current_rate,
        w.orbit_angle, w.bolt_stage, w.cycle, w.cycle_max, w.tint_back, w.tint_attack, w.defeat_effect, w.fight,
        w.running, w.form_change, w.message, w.attacks, w.storm);
}

void hash_value(StateHash& h, const DiscWords& w) {
  h.add(w.position, w.level, w.top, w.counter, w.word_a, w.word_b, w.active, w.second);
}

// The cast narrows the state to its plain words, the same part that ZenthraState::same compares.
void ZenthraState::hash(StateHash& h) const { h.add(static_cast<const ZenthraWords&>(*this)); }

// Only the slot and whether a core is held count here, and CoreHolder::same compares the same two.
// The contents of the lent core are not looked at.
void CoreHolder::hash(StateHash& h) const { h.add(slot, held.has_value()); }

void MobbleHolder::hash(StateHash& h) const { h.add(held.size()); }

void DiscState::hash(StateHash& h) const { h.add(static_cast<const DiscWords&>(*this)); }

bool ZenthraState::same(const SystemState& other) const { return boss::same_words<ZenthraState, ZenthraWords>(*this, other); }
bool DiscState::same(const SystemState& other) const { return boss::same_words<DiscState, DiscWords>(*this, other); }
bool CoreHolder::same(const SystemState& other) const {
  const auto* o = dynamic_cast<const CoreHolder*>(&other);
  return o != nullptr && o->slot == slot && o->held.has_value() == held.has_value();
}
bool MobbleHolder::same(const SystemState& other) const {
  const auto* o = dynamic_cast<const MobbleHolder*>(&other);
  return o != nullptr && o->held.size() == held.size();
}

// Null whenever no core is lent, so callers have to test it even though take_systems has found the
// holder.
ZenthraCore* ZenthraSystems::core_state() const {
  boss::LentPart* c = lent_core();
  return c != nullptr ? &core_of(*c) : nullptr;
}
// The span looks into the holder's vector and becomes invalid once mobbles_step replaces or
// empties that vector. Without a holder it is empty, so loops need no test of their own.
std::span<boss::LentPart> ZenthraSystems::lent_mobbles() const {
  return mobbles != nullptr ? std::span<boss::LentPart>(mobbles->held) : std::span<boss::LentPart>();
}

// Gathers raw pointers into `others` for one step. A missing system is fatal, but a holder that is
// found may still hold nothing: the core and the Mobbles are lent only between phases 11 and 12.
ZenthraSystems take_systems(BossSystems& others) {
  ZenthraSystems s;
  s.disc = zen_owned<DiscState>(others, kDiscKind);
  if (s.disc == nullptr) tovel::fatal("Zenthra's def has its disc");
  s.core = zen_owned<CoreHolder>(others, kCoreHolderKind);
  if (s.core == nullptr) tovel::fatal("Zenthra's def has its core");
  s.mobbles = zen_owned<MobbleHolder>(others, kMobbleHolderKind);
  if (s.mobbles == nullptr) tovel::fatal("Zenthra's def has the Mobbles");
  s.core_slot = s.core->slot;
  s.places = places_among(others);
  return s;
}

ZenthraState& own_among(BossSystems& others) {
  ZenthraState* s = zen_owned<ZenthraState>(others, kOwnKind);
  if (s == nullptr) tovel::fatal("Zenthra's def has its own");
  return *s;
}

// Expects the body's slot to be current and builds the boss around it. The order matters: the core
// must be spawned before its health and slot can be recorded, and the state must be filled in
// before it is moved into its system.
Boss set_up(BattleCtx& ctx, std::uint8_t fight) {
  if (fight > 3) tovel::fatal("index out of bounds: Zenthra's fight past the fourth");
  const Slot me = ctx.current;
  // 1. The body's row, its own block.
  boss::spawn_shared_part(ctx, me, kBodyRows[fight], me);
  // 2. A fresh part on the fight's clips, its neutral clip playing. The reset leaves it
  // stopped; the fight's body acts from its first frame.
  BossPart part = BossPart::reset();
  part.act_table = boss::clip_table(body_clips(ctx.combat_tables(), fight));
  part.hold = 0;
  part.shown = 1;
  if (fight >= 2) part.collision = 1;
  part.motion.set(kNeutralClips[fight], ctx.anim_lookup);
  part.set_act(ctx, 0, 1, true);
  // 3.
  const ps2f::Vec4 at = fight == 3 ? ps2f::Vec4{0, 0, 0, ps2f::kOne} : ctx.stage_centre;
  ctx.scene->at(me).pos = at;
  // 4. and 5.
  if (fight == 3) {
    Boss::begin_fight(part, ctx, bits(250.0f), bits(700.0f));
  } else {
    Boss::begin_fight(part, ctx, bits(450.0f), bits(1050.0f));
  }
  const std::uint32_t rate = bits(kCameraRates[fight]);
  // Without a camera the view words stay as begin_fight left them. The fourth fight takes the rate
  // but keeps its own weight.
  if (part.view.camera_state != kNoCamera) {
    part.view.word = rate;
    if (fight < 3) part.view.weight = bits(0.6f);
    part.view.byte_a = 1;
  }
  auto state = std::make_unique<ZenthraState>();
  // Writes through this reference belong before step 11, where the pointer is moved into the own
  // system.
  ZenthraState& st = *state;
  st.fight = fight;
  // 6.
  st.figure.set("ANM_ex0batc0", ctx.anim_lookup);
  // 7.
  ctx.push_command(cmd::Instruction::plain(0));
  zen_scale(ctx, 1.0f);
  zen_tint(ctx, 0x30808080u);
  // 8. The core with its five Mobbles, back in its own slot.
  const Slot c = boss::spawn_foe(ctx, 30 + 2 * (static_cast<std::size_t>(fight) + 1));
  boss::LentPart core = core::setup(ctx, c, me, fight + 1);
  std::move(core).give_back(*ctx.scene);
  // The core's set-up works on another slot, so the body's slot is made current again for what
  // follows.
  ctx.current = me;
  // 9.
  st.core_max = ctx.scene->at(c).max_hp;
  // A core with 1000 health gets a step of 250 in the first fight and 200 in the others. disc_step
  // works the step out again after a pulse.
  st.health_step = st.core_max / (fight == 0 ? 4 : 5);
  st.storm_variant = fight == 0 ? static_cast<std::int8_t>(-1) : 0;
  // 10.
  if (fight == 3) st.final_stage = FinalStageRecord{};
  st.camera_rate = st.current_rate = rate;
  st.tint_attack = fight == 0 ? 0x60808080u : 0x70808080u;
  // 11.
  Boss body;
  body.def = boss_def(static_cast<std::uint16_t>(12 + fight));
  body.systems = systems::from_kinds(body.def->kinds);
  for (auto& [kind, system] : body.systems) {
    if (kind == kOwnKind) system.owned = CloneBox<SystemState>(std::move(state));
  }
  // The pointer is empty once a system has taken the state; if it is still set, the def listed no
  // own system and the state would be lost.
  if (state) tovel::fatal("Zenthra's def has its own");
  std::optional<systems::KindBorrow> disc = systems::take_kind(body.systems, kDiscKind);
  auto* d = disc ? dynamic_cast<DiscState*>(disc->state) : nullptr;
  if (d == nullptr) tovel::fatal("Zenthra's def has its disc");
  // The disc level at which the core's next fall ends the fight: 1 in the first fight, 3 in the
  // third. disc_step compares its level with it.
  d->top = static_cast<std::uint16_t>(fight + 1);
  std::optional<systems::KindBorrow> holder = systems::take_kind(body.systems, kCoreHolderKind);
  auto* h = holder ? dynamic_cast<CoreHolder*>(holder->state) : nullptr;
  if (h == nullptr) tovel::fatal("Zenthra's def has its core");
  // core_step finds the core through this slot when it takes it out of the scene.
  h->slot = c;
  body.part = std::move(part);
  return body;
}

namespace {

// The fourth fight's ball strikes through the fight's own strike.
void fourth_ball_strike(BossPart& part, ZenthraState&, const ZenthraSystems& systems, BattleCtx& ctx,
                        std::uint32_t kind, const ps2f::Vec4& point) {
  // The pool pass hands over the kind before the point, while the fourth fight's strike takes the
  // point first; this function exists to match the two.
  fourth::strike(part, systems, ctx, point, kind);
}

}  // namespace

// Runs the body's share of a frame by phase: the pool pass in 0, the attack choice in 1, the main
// fight in 2, movement in 4 for the fourth fight alone, and the report in 5. The systems are
// looked up again in each phase that uses them, because what the holders hold changes between
// phases.
void own_step(ZenthraState& state, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  switch (phase) {
    case 0:
      return pool_pass(part, state, take_systems(others), ctx, state.fight == 3 ? &fourth_ball_strike : nullptr);
    case 1: {
      const ZenthraSystems systems = take_systems(others);
      // The counter runs from 0 to cycle_max inclusive: with a maximum of 3 it goes 1, 2, 3, 0. It
      // advances before the fourth fight branches off, so that fight counts too.
      if (++state.cycle > state.cycle_max) state.cycle = 0;
      if (state.fight == 3) return fourth::own_step(part, state, systems, ctx);
      const std::int16_t act = part.act;
      if (act == 0) return attack_script(part, state, systems, ctx);
      // Acts listed here run on untouched. Act 6 is kept only after the first fight, and acts 20
      // and 21 only in the third. Any other act, such as 15, falls back to 0, and the attack
      // script then runs from the next phase 1, since `act` was read before the change.
      const bool keeps = (act >= 1 && act <= 5) || (act >= 11 && act <= 14) || (act == 6 && state.fight != 0) ||
                         ((act == 20 || act == 21) && state.fight == 2);
      if (!keeps) part.set_act(ctx, 0, 0, true);
      return;
    }
    case 2:
      return main_fight(part, state, take_systems(others), ctx);
    case 4:
      if (state.fight == 3) fourth::move(part, ctx);
      return;
    case 5:
      // report_state has to stay on the left: it must run even when no message waits, and the
      // short circuit would otherwise skip it. Clearing the message makes the command go out once.
      if (part.report_state(ctx, static_cast<std::uint16_t>(ctx.settings.report_word)) && state.message != 0) {
        ctx.push_command(cmd::Kind11{});
        state.message = 0;
      }
      return;
    default:
      return;
  }
}

// Phase 11 lends the core out of the scene, phase 2 steps it together with the Mobbles, and phase
// 12 puts it back. Code reaching the core through the holder finds it only between 11 and 12.
void core_step(CoreHolder& holder, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  switch (phase) {
    case 11:
      if (holder.slot >= ctx.scene->slot_count()) tovel::fatal("index out of bounds: Zenthra's core past the scene");
      holder.held = boss::LentPart::take(*ctx.scene, holder.slot, kCoreKind);
      return;
    case 2: {
      MobbleHolder* mobbles = zen_owned<MobbleHolder>(others, kMobbleHolderKind);
      if (mobbles == nullptr) tovel::fatal("Zenthra's def has the Mobbles");
      // The take in phase 11 may have produced nothing; the step is then left out.
      if (!holder.held) return;
      const Slot kept = ctx.current;
      core::step_all(*holder.held, mobbles->held, ctx, &part.view);
      // Stepping the core and the Mobbles may leave another slot current, and the systems stepped
      // later rely on the body's slot.
      ctx.current = kept;
      link_stand_in(holder, *holder.held);
      return;
    }
    case 12:
      if (holder.held) {
        std::move(*holder.held).give_back(*ctx.scene);
        // give_back only consumes the lent part; the reset is what makes the holder count as
        // empty.
        holder.held.reset();
      }
      return;
    default:
      return;
  }
}

// Lends the Mobbles out in phase 11 and returns them in phase 12. The slots are read from the lent
// core, so the core holder has to run its phase 11 first; otherwise no Mobble is taken.
void mobbles_step(MobbleHolder& holder, std::uint8_t phase, BossPart& /*part*/, BossSystems& others, BattleCtx& ctx) {
  if (phase == 11) {
    CoreHolder* core = zen_owned<CoreHolder>(others, kCoreHolderKind);
    if (core == nullptr) tovel::fatal("Zenthra's def has its core");
    std::vector<boss::LentPart> taken;
    if (core->held) {
      for (const Slot s : core_of(*core->held).mobble_slots) {
        (void)ctx.scene->at(s);  // a slot past the scene stops at the scene's own bound
        // A slot that yields no Mobble is skipped, so the held list can be shorter than
        // mobble_slots and its indices need not match.
        if (std::optional<boss::LentPart> m = boss::LentPart::take(*ctx.scene, s, kMobbleKind)) {
          taken.push_back(std::move(*m));
        }
      }
    }
    holder.held = std::move(taken);
  } else if (phase == 12) {
    // The parts move to a local list first, so the holder is already empty while they go back one
    // by one.
    std::vector<boss::LentPart> back = std::move(holder.held);
    holder.held.clear();
    for (boss::LentPart& m : back) std::move(m).give_back(*ctx.scene);
  }
}

void parts_mode(const ZenthraSystems& systems, BattleCtx& ctx, std::int32_t mode) {
  if (boss::LentPart* core = systems.lent_core()) set_part_mode(*core, systems.lent_mobbles(), ctx, mode);
}

// Strikes each party member who is present in the scene with health above zero, using the core as
// the striker. Nothing happens while no core is lent.
void hit_each_member(const ZenthraSystems& systems, BattleCtx& ctx, std::int32_t attack) {
  boss::LentPart* core = systems.lent_core();
  if (core == nullptr) return;
  for (const std::optional<Slot>& m : ctx.party->members) {
    if (!m || !ctx.scene->contains(*m) || ctx.scene->at(*m).hp <= 0) continue;
    // The hit runs with the core's slot current, and the old slot returns before the next member.
    // The attack passes through an unsigned 32-bit type so that a negative value is not
    // sign-extended: -1 becomes 0xFFFFFFFF.
    as_slot(ctx, systems.core_slot, [&] {
      (void)core->body->hit_party(ctx, *m, std::nullopt, static_cast<std::uint64_t>(static_cast<std::uint32_t>(attack)));
    });
  }
}

void frame_disc(BossPart& part, std::uint8_t fight, DiscState& disc, BattleCtx& ctx) {
  const bool camera = part.view.camera_state != kNoCamera;
  // 1.
  if (disc.second != 0) {
    // The view is saved once per framing, before the disc's view overwrites it. Saving again on a
    // later step would store the disc's view and leave the pulse nothing to return to.
    if (camera) {
      auto context = ctx.boss_camera_write();
      part.view.mode = 5;
      part.view.flags |= 0x01;
      part.view.saved = 1;
      part.view.saved_view = part.view.view;
    }
    disc.second = 0;
  }
  // 2. and 3.
  const ps2f::Vec4 p = disc.position;
  // The offset of 1500 along y and 500 along z is turned about z only, so the eye keeps its height
  // and distance while its side follows the heading between the disc and the body.
  const ps2f::Mat4 m = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), heading(p, ctx.scene->at(ctx.current).pos));
  ps2f::Vec4 eye = ps2f::Vec4::add(ps2f::Mat4::apply(m, {0, bits(1500.0f), bits(500.0f), ps2f::kOne}), p);
  // 4.
  ps2f::Vec4 look = p;
  // The second fight looks straight at the disc's position; the others aim 150 further along z.
  if (fight == 1) {
    eye.w = ps2f::kOne;
  } else {
    look = ps2f::Vec4::add(p, {0, 0, bits(150.0f), ps2f::kOne});
  }
  // 5.
  if (camera && part.view.mode == 5) {
    // Written only while mode 5 still holds, so a camera that has since changed mode is not pulled
    // back to the disc.
    part.view.view.look_at = look;
    part.view.view.point = eye;
  }
}

// Moves between three states in phase 1. With the core down and levels left, the counter runs to
// 60, raises the level and makes the disc active. An active disc is only framed while
// alternate_disc is set, and its counter stands still. After that a pulse of 50 steps releases the
// core. Both counts share disc.counter, so each zeroes it at the end.
void disc_step(DiscState& disc, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  if (phase != 1) return;
  // 1.
  ZenthraState& state = own_among(others);
  // The disc is the system being stepped and arrives as an argument, so the view is put together
  // by hand; take_systems would look for the disc in `others`.
  ZenthraSystems systems;
  systems.disc = &disc;
  systems.core = zen_owned<CoreHolder>(others, kCoreHolderKind);
  if (systems.core == nullptr) tovel::fatal("Zenthra's def has its core");
  systems.mobbles = zen_owned<MobbleHolder>(others, kMobbleHolderKind);
  if (systems.mobbles == nullptr) tovel::fatal("Zenthra's def has the Mobbles");
  systems.core_slot = systems.core->slot;
  systems.places = places_among(others);
  if (state.fight == 3) return fourth::disc_step(part, state, systems, ctx);
  // 2.
  disc.position = ctx.focus_point;
  const ps2f::Vec4 sound = state.fight == 0 ? ctx.scene->at(ctx.current).pos : ctx.focus_point;
  const bool camera = part.view.camera_state != kNoCamera;
  if (disc.active != 0 && ctx.alternate_disc != 0) {
    // 3.
    frame_disc(part, state.fight, disc, ctx);
    // The motion's frame has eight fraction bits: a raw value of 5120 is frame 20.
    const std::uint32_t frame = part.motion.frame >> 8;
    if (part.act == 0 && (frame == 20 || frame == 60)) ctx.push_command(cmd::CueAt{sound, 232});
    return;
  }
  if (disc.active != 0) {
    // 4. The pulse.
    const std::uint16_t n = disc.counter;
    // The escalation leaves the counter at 0, so this is the pulse's first step.
    if (n == 0) {
      ctx.push_command(cmd::Instruction::plain(0));
      zen_scale(ctx, 1.05f);
      zen_tint(ctx, state.tint_attack);
      state.shake = {bits(20.0f), bits(20.0f), bits(20.0f)};
      ctx.push_command(cmd::CueAtByte{sound, 56, 60});
      if (camera) {
        auto context = ctx.boss_camera_write();
        // Only bit 0x10 survives, which drops the 0x01 that frame_disc set. The saved view must be
        // back in place before it is copied into preset 1.
        part.view.flags &= kFlagBits;
        part.view.view = part.view.saved_view;
        context->camera.presets[1].eye = part.view.view.point;
        context->camera.presets[1].target = part.view.view.look_at;
        part.view.mode = 0;
      }
      // Arms frame_disc to save the view afresh the next time it runs.
      disc.second = 1;
    }
    disc.counter = static_cast<std::uint16_t>(n + 1);
    // Tests the counter after its increase, so the first step counts as 1: its scale of 1.05 is
    // followed by 1.03 in the same step.
    if (disc.counter <= 20) {
      zen_drift(part, state, ctx);
      zen_scale(ctx, 1.03f);
    } else if (disc.counter == 21) {
      zen_tint(ctx, state.tint_back);
    }
    if (disc.counter == 35) zen_scale(ctx, 1.01f);
    if (disc.counter == 50) {
      disc.active = 0;
      disc.counter = 0;
      // Only a core that is held still is released. Its hold is lifted together with the reset
      // request, and the anchor gives it the disc's position.
      if (boss::LentPart* core = systems.lent_core(); core != nullptr && core->body->part.hold != 0) {
        core->body->part.hold = 0;
        core_of(*core).reset = 1;
        core_of(*core).anchor = disc.position;
      }
      zen_scale(ctx, 1.0f);
      if (state.fight != 0) {
        state.core_max = ctx.scene->at(systems.core_slot).max_hp;
        // The second fight now splits the health into seven parts where set_up used five: 1400
        // health gives steps of 200 instead of 280. The first fight keeps its values from set_up.
        state.health_step = state.core_max / (state.fight == 1 ? 7 : 5);
      }
    }
    return;
  }
  // 5. The escalation while the core is down.
  ZenthraCore* core = systems.core_state();
  if (core == nullptr || core->down == 0) return;
  // With a top of 1, the first fall raises the level to 1 and the second ends the fight here.
  if (disc.level >= disc.top) {
    state.running = 0;
    return;
  }
  disc.counter = static_cast<std::uint16_t>(disc.counter + 1);
  const std::uint16_t c = disc.counter;
  if (c == 1) {
    state.shake = {bits(20.0f), bits(20.0f), bits(20.0f)};
    zen_tint(ctx, state.tint_attack);
    // Paired with busy_off at step 60; a new way out of the count has to undo it as well.
    busy_on(part, ctx);
  } else if (c == 20) {
    frame_disc(part, state.fight, disc, ctx);
  } else if (c == 40) {
    zen_tint(ctx, 0x50808080u);
  } else if (c == 60) {
    busy_off(part);
    disc.active = 1;
    ++disc.level;
    disc.counter = 0;
    ctx.push_command(cmd::Kind24{});
    zen_tint(ctx, state.tint_back);
    ctx.push_command(cmd::CueAtByte{disc.position, 56, 60});
    // Set in the same step that makes the disc active, so the attack state and the disc change
    // together.
    state.attack_state = 1;
  } else if (c > 40) {
    zen_drift(part, state, ctx);
    // Steps 41 to 59 shake, and the cue sounds at 42, 48 and 54. Step 60 is caught by the branch
    // before, so it sounds its cue once.
    if (c % 6 == 0) ctx.push_command(cmd::CueAtByte{disc.position, 56, 60});
  }
}

// The points the effects follow: the defeat point under key 1, then each bolt's head and
// tail under keys (2, i) and (3, i).
void prepare_own(BossSystem& system, Boss& body, BattleCtx& /*ctx*/) {
  const auto* state = dynamic_cast<const ZenthraState*>(system.owned.get());
  if (state == nullptr) return;
  body.markers.push_back({kDefeatAnchor, 0, state->defeat_point});
  // Heads and tails are read by the same index, so there must be at least as many tails as heads.
  for (std::size_t i = 0; i < state->bolt_heads.size(); ++i) {
    body.markers.push_back({kBoltHeadAnchor, i, state->bolt_heads[i]});
    body.markers.push_back({kBoltTailAnchor, i, state->bolt_tails[i]});
  }
}

void prepare_mobbles(BossSystem& /*system*/, Boss& body, BattleCtx& ctx) {
  // The framework's frame start reaches each Mobble's body through the sub-body list.
  for (auto& [kind, system] : body.systems) {
    if (kind != kCoreHolderKind) continue;
    const auto* holder = dynamic_cast<const CoreHolder*>(system.owned.get());
    // A slot outside the scene is skipped here, whereas core_step treats it as fatal.
    if (holder == nullptr || holder->slot >= ctx.scene->slot_count()) continue;
    FoeRecord* foe = ctx.scene->at(holder->slot).foe();
    if (foe == nullptr || !foe->boss) continue;
    // Reads the core from the foe's record in the scene and not from the holder, so this does not
    // depend on the core being lent.
    for (auto& [k, core] : foe->boss->systems) {
      const auto* c = k == kCoreKind ? dynamic_cast<const ZenthraCore*>(core.owned.get()) : nullptr;
      if (c != nullptr) body.sub_bodies.insert(body.sub_bodies.end(), c->mobble_slots.begin(), c->mobble_slots.end());
    }
  }
}

// Each entry pairs an optional prepare hook with the step; only the own system, for its markers,
// and the Mobbles' holder, for the sub-bodies, have something to prepare.
const BossSystemOps kOwnOps{prepare_own, boss::step_own<ZenthraState, own_step>, nullptr};
const BossSystemOps kCoreHolderOps{nullptr, boss::step_own<CoreHolder, core_step>, nullptr};
const BossSystemOps kMobbleHolderOps{prepare_mobbles, boss::step_own<MobbleHolder, mobbles_step>, nullptr};
const BossSystemOps kDiscOps{nullptr, boss::step_own<DiscState, disc_step>, nullptr};

}  // namespace tovel::battle::zenthra
