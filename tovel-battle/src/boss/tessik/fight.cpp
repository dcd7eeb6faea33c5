// Tessik's set-up, its own system's phases around the act machine (the idle countdown,
// its movement with the ground snap, its motion, the special views and the held protect
// countdown), its hit reaction and its pattern codes.
#include <algorithm>

#include "boss/tessik/detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/group.h"
#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/battle_world.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/param.h"
#include "tovel/battle/tables.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"

namespace tovel::battle::tessik {

using namespace detail;

namespace {

// These are bit patterns of floats, not integers: ps2f arithmetic takes and returns 32-bit words,
// so a plain 500 here would be read as a tiny float.
constexpr std::uint32_t kLowered = bits(500.0f);
constexpr std::uint32_t kRoomy = bits(3000.0f), kMargin = bits(500.0f);

// The cast gives null both for a system that owns nothing and for one of another type, and either
// ends the run with `message`, so callers use the result without a test.
template <class T>
T& owned_as(BossSystem& system, const char* message) {
  auto* s = dynamic_cast<T*>(system.owned.get());
  if (s == nullptr) tovel::fatal(message);
  return *s;
}

// The first system of the kind among `others`.
template <class T>
T& take_out(BossSystems& others, std::uint8_t kind, const char* message) {
  // Nothing is removed: the reference points into `others`, which must stay unchanged while it is
  // in use. A first match of the wrong type is fatal; the search does not go on to a later one.
  for (auto& [k, system] : others) {
    if (k == kind) return owned_as<T>(system, message);
  }
  tovel::fatal(message);
}

// Works on two copies of the position: `p` in image coordinates, which ends in `center`, and `g`,
// wrapped, which ends in `pos`. Collision is asked with the wrapped one and its push goes to both,
// so the two stay the same spot.
void move_slot(TessikState& state, BossPart& part, BattleCtx& ctx) {
  Chara& self = me(ctx);
  ps2f::Vec4 p = ctx.image(self.pos);
  if (!boss_detail::is_zero(part.speed)) {
    // Heading 0 points down the y axis: speed 10 at heading 0 moves (0, -10). The act vector is
    // added below even when the speed is zero, so an act can move Tessik without a heading.
    p.x = ps2f::add(p.x, ps2f::mul(part.speed, libm::sinf(part.move_heading)));
    p.y = ps2f::sub(p.y, ps2f::mul(part.speed, libm::cosf(part.move_heading)));
  }
  p = boss_detail::add_xyz(p, part.act_vector);
  ps2f::Vec4 g = ctx.wrap(p);
  std::optional<ps2f::Vec4> push;
  if (part.collision != 0 && ctx.collision) push = ctx.collision(g);
  if (push) {
    // Dropping z keeps a push horizontal; the height stays as the act vector left it.
    push->z = 0;
    g = boss_detail::add_xyz(g, *push);
    p = boss_detail::add_xyz(p, *push);
    // Counts pushed frames in a row: one frame without a push, or with collision switched off,
    // starts it again from 0.
    ++state.snapped_frames;
  } else {
    state.snapped_frames = 0;
  }
  self.center = p;
  self.pos = g;
}

// Once Tessik is defeated, gives one back to a running protect_break per call, so a countdown of
// one a frame would stand still. A value of 0 stays 0, so no countdown is started here.
void hold_countdown(const BossPart& part, BattleCtx& ctx) {
  if (part.defeated == 0) return;
  FoeStats* stats = ctx.scene->shared_param_write(ctx.current);
  if (stats != nullptr && stats->protect_break > 0) ++stats->protect_break;
}

std::int16_t protect_of(BattleCtx& ctx) {
  const FoeStats* stats = ctx.scene->shared_param(ctx.current);
  return stats != nullptr ? stats->protect : 0;
}

void react(TessikState& state, BossPart& part, BattleCtx& ctx) {
  Chara& self = me(ctx);
  const std::uint16_t kind = self.affect_kind;
  // 1.
  if (kind == 21) {
    // Kind 21 is handled ahead of the defeat and lock test, so it takes effect even in states
    // where other hits are dropped. The 0xFFFF below is stored as -1 in the signed protect.
    self.hp = self.max_hp = 4500;
    if (FoeStats* stats = ctx.scene->shared_param_write(ctx.current)) {
      stats->protect = static_cast<std::int16_t>(0xFFFF);
      stats->protect_break = 0;
    }
    part.motion.speed = 256;
    return;
  }
  // 2.
  if (part.defeated != 0 || part.act_lock == 2) return;
  // Past this point Tessik is neither defeated nor under lock 2. The acts started below with lock
  // 2 therefore shut out further hits, kind 21 apart, until another start_act replaces the lock.
  switch (kind) {
    case 1:
    case 3: {
      // Leaves before the number is shown, so neither damage nor the laser trigger happens.
      if (ctx.party_all_down() || ctx.suppress != 0) return;
      const std::int16_t amount = self.affect_amount;
      ctx.push_command(cmd::NumberShown{2, amount});
      // A negative amount is shown as a number but leaves hp alone; the protect test after this
      // block still runs.
      if (amount >= 0) {
        ctx.push_command(cmd::HitSpark{self.cause});
        std::int32_t left = 0;
        if (part.tough != 0) {
          // While tough, a hit costs a tenth and cannot take hp below half. With max_hp 4500, hp
          // 2300 and a hit of 900: 2300 - 90 = 2210, which is raised to the floor of 2250.
          left = std::max<std::int32_t>(static_cast<std::int16_t>(self.hp - amount / 10),
                                        static_cast<std::int16_t>(self.max_hp / 2));
        } else {
          left = static_cast<std::int16_t>(self.hp - amount);
        }
        if (left <= 0) {
          ctx.push_command(cmd::SlotDefeated{});
          boss::clear_conditions(self);
          // Lock 2 forces the act through whatever lock is held and makes react ignore the hits
          // that follow.
          set_act(part, ctx, 14, 2);
          self.hp = 0;
        } else {
          // Kind 1 flinches, in act 1 for an odd reaction word and act 2 for an even one; kind 3
          // costs hp without a flinch. Mode 0 means a held act is not interrupted, though the hp
          // is still lost.
          if (kind == 1) set_act(part, ctx, static_cast<std::int16_t>(2 - (ctx.situation->reaction_word & 1)), 0);
          self.hp = static_cast<std::int16_t>(left);
        }
      }
      // Asks for the laser once protect has reached half of its maximum, rounded down: with 1001
      // the mark is 500. half_done keeps later hits from asking again, and a drained Tessik does
      // not ask at all.
      if (state.half_done == 0 && state.drained == 0 && protect_of(ctx) >= gauge_max(ctx) / 2) {
        state.laser_due = 1;
        state.half_done = 1;
      }
      return;
    }
    case 13:
      set_act(part, ctx, 11, 2);
      self.affect_kind = 0;
      if (state.gathered != 0) ctx.push_command(cmd::CueMarked{1, {}, 0, 230});
      return;
    // The shared reaction changes acts through this callback, so its changes obey the same lock
    // and clip rules as Tessik's own.
    default: part.take_hit(ctx, [](BossPart& p, BattleCtx& c, std::int16_t act, std::uint16_t mode, bool animate) {
      start_act(p, c, act, mode, animate);
    });
      return;
  }
}

// The acts give orders to sibling systems, so all three are found before the act runs. A def
// without one of them is fatal even if the current act would not touch it.
void run_acts(TessikState& state, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  TessikLeaves& leaves = take_out<TessikLeaves>(others, kLeavesKind, "Tessik's def has its leaves");
  TessikLaser& laser = take_out<TessikLaser>(others, kLaserKind, "Tessik's def has its laser");
  boss::WaveState& wave = take_out<boss::WaveState>(others, kWaveKind, "Tessik's def has its wave");
  act_step(part, state, leaves, laser, wave.motion, ctx);
}

// Codes 9, 10 and 11: a target, a skill on it and the wait until the skill has ended.
std::int32_t skill_code(TessikState& state, BossPart& part, BattleCtx& ctx, boss::PatternList list, std::int32_t code,
                        std::int32_t position, std::int32_t next) {
  // `next` is a cursor over the words after the code: 9 reads a target mode and a skill, 10 a
  // target mode, 11 a skill. Code 11 keeps the target already set.
  if (code == 9 || code == 10) {
    const std::int32_t mode = boss::word_at(list, next++);
    me(ctx).target = part.choose_target(ctx, mode, kReach);
  }
  // A target that is unset, gone from the scene or not in state 0 is replaced with one chosen by
  // mode 3.
  const std::optional<Slot> t = me(ctx).target;
  if (!(t && ctx.scene->contains(*t) && ctx.scene->at(*t).state == 0)) {
    me(ctx).target = part.choose_target(ctx, 3, kReach);
    if (!ctx.target_alive(me(ctx).target)) {
      (void)pattern_step(state, part, ctx, boss::pattern::kThirtyFrames, 0);
      // With nobody to aim at, the thirty-frame wait is started and the code's own position is
      // returned, so the same code is read again with all its words instead of being passed over.
      return position;
    }
  }
  part.track_target(ctx);
  std::int32_t skill = 0;
  if (code == 10) {
    const std::vector<std::int32_t>& skills = ctx.combat_tables().tessik_skills;
    // The draw is made before the size is looked at, so the random sequence advances by one
    // whatever the table holds. A draw past the end of a shorter table gives skill 0.
    const std::uint32_t r = ctx.random().next_u32() % 3;
    skill = r < skills.size() ? skills[r] : 0;
  } else {
    skill = boss::word_at(list, next++);
  }
  // The skill must be started before the wait for its end is set up. The wait's returned position
  // belongs to its own small list, so it is dropped and `next` is kept.
  boss::use_skill_on_target(ctx, me(ctx).target, skill, 0);
  (void)pattern_step(state, part, ctx, boss::pattern::kUntilTheSkillEnds, 0);
  return next;
}

// Tessik's owner of the shared codes: its act change and its own step for inline waits.
class Owner final : public boss::PatternOwner {
 public:
  explicit Owner(TessikState& state) : state_(state) {}
  // Lists run from inside a shared code come back through pattern_step, so Tessik's meanings of
  // the codes hold there too.
  std::int32_t step(BossPart& part, BattleCtx& ctx, boss::PatternList list, std::int32_t position) override {
    return pattern_step(state_, part, ctx, list, position);
  }
  void set_act(BossPart& part, BattleCtx& ctx, std::int16_t act, std::uint16_t mode, bool animate) override {
    start_act(part, ctx, act, mode, animate);
  }
  bool second_phase(const BossPart&) const override { return state_.drained != 0; }
  // resume_pattern stores the new position in the part itself, so its result is not needed.
  void restart(BossPart& part, BattleCtx& ctx) override { (void)resume_pattern(state_, part, ctx); }

 private:
  TessikState& state_;
};

// The drained idle is held (lock 3), so mode 0 changes such as flinches are refused; the plain
// idle uses mode 1, which clears the lock and lets them in.
void idle_or_drained(TessikState& state, BossPart& part, BattleCtx& ctx) {
  if (state.drained != 0) {
    start_act(part, ctx, 12, kHeld, true);
  } else {
    start_act(part, ctx, 0, 1, true);
  }
}

}  // namespace

void hash_value(StateHash& h, const LeafBossWords& w) {
  h.add(w.drained, w.pause, w.rest_height, w.missed, w.order_leaves, w.leaves_landed);
}

// The base words go in first, then Tessik's own. A word added to TessikWords must be listed here
// as well, or states that differ only in it hash alike.
void hash_value(StateHash& h, const TessikWords& w) {
  hash_value(h, static_cast<const LeafBossWords&>(w));
  h.add(w.marker, w.fade, w.leaf_timer, w.countdown, w.camera_mode, w.circle_flag, w.laser_due, w.stomp_timer,
        w.half_done, w.circle_next, w.strike_power, w.laser_count, w.snapped_frames, w.screen_tint, w.saved_position,
        w.saved_rotation, w.start_position, w.swing_base, w.swing_angle, w.gathered);
}

void TessikState::hash(StateHash& h) const { h.add(static_cast<const TessikWords&>(*this)); }

bool TessikState::same(const SystemState& other) const { return boss::same_words<TessikState, TessikWords>(*this, other); }
void TessikState::check_landed(BossPart& part, LeafList& leaves, BattleCtx& ctx) {
  // The qualifier is needed: inside the member, the bare name would find the member and not the
  // free function.
  tessik::check_landed(part, *this, leaves, ctx);
}
void TessikState::enter_act_27(BossPart& part, BattleCtx& ctx) { tessik::enter_act_27(part, ctx); }
void TessikState::enter_act_28(BossPart& part, BattleCtx& ctx) { tessik::enter_act_28(part, ctx); }

const BossSystemOps kOwnOps{nullptr, boss::step_own<TessikState, step>, nullptr};

namespace {
// Kind 10 holds nothing: its phase 0 is the pool's cue pass over Tessik's objects, each
// cue timer living until its ramp is done.
void cue_pass(BossSystem& /*system*/, std::uint8_t phase, BossPart& part, BossSystems& /*others*/, BattleCtx& ctx) {
  if (phase == 0) part.pool.step_kind5(ctx, false);
}
}  // namespace
const BossSystemOps kCuePassOps{nullptr, cue_pass, nullptr};

// Fills in the character at ctx.current, which must already exist, and returns the body for the
// caller to store.
Boss setup(BattleCtx& ctx, const ps2f::Vec4& position, const ps2f::Vec4& rotation, const ps2f::Vec4& arena,
           const BossDef* def) {
  // 1.
  BossPart part = BossPart::reset();
  part.act_table = boss::clip_table(ctx.combat_tables().tessik_anims);
  // Starts with damage cut to a tenth and hp floored at half, see react.
  part.tough = 1;
  part.hold = 0;
  part.shown = 1;
  part.collision = 1;
  // Starts locked, so mode 0 act changes are refused until a start_act with mode 1 frees the lock.
  part.act_lock = 3;
  part.act = 0;
  part.act_timer = 0;
  part.tint_switch = 1;
  part.pattern_position = 0;
  // 2.
  ps2f::Vec4 at = position;
  at.y = ps2f::sub(at.y, kLowered);
  me(ctx).pos = at;
  part.rotation = rotation;
  // 3.
  const std::uint32_t drawn = ctx.random().next_u32();
  // 4.
  std::vector<Slot> slots;
  std::vector<SpawnedLeaf> spawned;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(kStations); ++i) {
    // A leaf that does not spawn is left out, so the slot list may be shorter than kStations.
    if (std::optional<SpawnedLeaf> leaf = spawn_leaf(ctx, i)) {
      slots.push_back(leaf->slot);
      spawned.push_back(*leaf);
    }
  }
  // Each leaf's body gets the leaf def and its own state as the def's kind-11 system.
  for (const SpawnedLeaf& leaf : spawned) {
    // Relies on spawn_leaf having given the slot a foe record with a body. Its systems are
    // replaced as a whole, leaving the leaf state as the one system in it.
    Boss& body = *ctx.scene->at(leaf.slot).foe()->boss;
    body.def = &part_def(PartDef::leaf);
    body.systems.clear();
    body.systems.emplace_back(kLeafKind, BossSystem{kLeafKind, {}, &kLeafOps, CloneBox<SystemState>(leaf::state_for(leaf))});
  }
  // 5. and 6.
  ctx.scene->enlist(ctx.current);
  // The act was written directly above, not through start_act, so its clip has to be set by hand.
  if (!part.act_table.empty() && part.act_table[0]) part.motion.set(*part.act_table[0], ctx.anim_lookup);
  // 7.
  part.aim_point = {arena.x, arena.y, arena.z, ps2f::kOne};
  part.aim_image = ctx.image(part.aim_point);
  // 8.
  ctx.push_command(cmd::Instruction::plain(0));
  ctx.push_command(cmd::Instruction::word(3, 0x48808080));
  ctx.push_command(cmd::Instruction::word(1, static_cast<std::int32_t>(bits(1.01f))));
  // 9.
  Boss body;
  body.def = def != nullptr ? def : boss_def(2);
  body.systems = systems::from_kinds(body.def->kinds);
  // `part` is moved from here; anything set later must go to body.part.
  body.part = std::move(part);
  const std::optional<systems::KindBorrow> own = systems::take_kind(body.systems, kOwnKind);
  auto* state = own ? dynamic_cast<TessikState*>(own->state) : nullptr;
  if (state == nullptr) tovel::fatal("Tessik's def has its own");
  // Resets the words before the countdown is written, as the other order would wipe it. The
  // countdown is the low five bits of the draw, 0 to 31: a draw of 77 gives 13.
  static_cast<TessikWords&>(*state) = TessikWords{};
  state->countdown = static_cast<std::int32_t>(drawn & 31);
  const std::optional<systems::KindBorrow> holder = systems::take_kind(body.systems, kLeavesKind);
  auto* leaves = holder ? dynamic_cast<TessikLeaves*>(holder->state) : nullptr;
  if (leaves == nullptr) tovel::fatal("Tessik's def has its leaves");
  leaves->slots = std::move(slots);
  // 10.
  return body;
}

Boss setup_from(BattleCtx& ctx, const BossSetUpArgs& args) {
  // The starter is passed as the rotation and the encounter as the arena.
  return setup(ctx, args.slot_position, args.starter, args.encounter);
}

void step(TessikState& state, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  switch (phase) {
    case 1: run_acts(state, part, others, ctx); return;
    case 3:
      // The countdown runs in these three acts alone and stops at 0; in other acts it keeps its
      // value.
      if (part.act == 0 || part.act == 12 || part.act == 22) state.countdown = std::max(state.countdown - 1, 0);
      return;
    case 4: move_slot(state, part, ctx); return;
    case 6:
      // While Tessik is hidden, or in step 1 of act 25, the clip stands still and motion_ended
      // keeps its last value.
      if (part.shown != 0 && !(part.act == 25 && part.act_step() == 1)) part.motion_ended = part.motion.step() ? 1 : 0;
      return;
    case 8:
      if (state.camera_mode == 3) place_views(part, state, ctx);
      hold_countdown(part, ctx);
      return;
    case 9: react(state, part, ctx); return;
    default: return;
  }
}

void set_act(BossPart& part, BattleCtx& ctx, std::int16_t act, std::uint16_t lock) { start_act(part, ctx, act, lock, true); }

// Modes 2 and 3 force the act and become the new lock, mode 1 forces it and clears the lock, and
// mode 0 goes through only when nothing is locked. With lock 3 held, a mode 0 flinch is dropped
// whole, while a mode 2 defeat replaces act and lock.
void start_act(BossPart& part, BattleCtx& ctx, std::int16_t act, std::uint16_t lock, bool animate) {
  if (lock == 2 || lock == 3) {
    part.act_lock = static_cast<std::uint8_t>(lock);
  } else if (lock == 1) {
    part.act_lock = 0;
  } else if (part.act_lock != 0) {
    return;
  }
  part.act = act;
  // Restarts the timer even when the act is the one already running.
  part.act_timer = 0;
  // Act 25 and negative acts keep the clip that is playing, as does an act with no clip in the
  // table. Turning negatives away here also keeps the cast below in range.
  if (!animate || act == 25 || act < 0) return;
  const auto i = static_cast<std::size_t>(act);
  if (i < part.act_table.size() && part.act_table[i]) part.motion.set(*part.act_table[i], ctx.anim_lookup);
}

// Runs one code of the list and stores where to go on; -1 marks the end and wraps to the start.
// The idle act is set before the code runs, because afterwards it would overwrite the act the code
// chose.
std::int32_t resume_pattern(TessikState& state, BossPart& part, BattleCtx& ctx) {
  const boss::PatternList list = ctx.combat_tables().tessik_epitaph;
  if (part.pattern_position >= 0 && static_cast<std::size_t>(part.pattern_position) < list.size() &&
      list[static_cast<std::size_t>(part.pattern_position)] == -1) {
    part.pattern_position = 0;
  }
  still(part);
  idle_or_drained(state, part, ctx);
  part.pattern_position = pattern_step(state, part, ctx, list, part.pattern_position);
  return part.pattern_position;
}

// Handles Tessik's own codes and passes the rest, and positions without a code, to the shared
// step. Returns the position to read next; storing it is left to the caller. Inline waits come
// through here too and overwrite pattern_code.
std::int32_t pattern_step(TessikState& state, BossPart& part, BattleCtx& ctx, boss::PatternList list,
                          std::int32_t position) {
  Owner owner(state);
  const std::optional<boss::CodeAt> at = boss::code_at(list, position);
  if (!at) {
    part.pattern_code = 0;
    return boss::pattern::step(owner, part, ctx, list, position);
  }
  const std::int32_t code = at->code;
  std::int32_t next = at->next;
  part.pattern_code = code;
  switch (code) {
    case 1: start_act(part, ctx, state.drained != 0 ? 13 : 4, kHeld, true); return next;
    case 2:
      // The word after the code is the wait's length, hence next + 1 below.
      part.wait = boss::word_at(list, next);
      part.wait_counter = 0;
      start_act(part, ctx, 12, kHeld, true);
      return next + 1;
    case 14: start_act(part, ctx, 9, kHeld, true); return next;
    case 9:
    case 10:
    case 11: return skill_code(state, part, ctx, list, code, position, next);
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8: {
      still(part);
      const auto act_of = [&]() -> std::int16_t {
        switch (code) {
          case 3: return 16;
          case 4: return 18;
          case 5: return 17;
          case 6: return 7;
          case 7: return 8;
          default: return idle_act(state);
        }
      };
      if (code == 6) {
        // The word is a distance: a vector that long on the x axis is turned by the aim heading
        // less a quarter turn and added to `center`. Without a world the destination keeps the
        // height of `center`.
        const std::uint32_t d = ps2f::from_i32(boss::word_at(list, next++));
        const Chara& self = me(ctx);
        const ps2f::Vec4 ahead = ps2f::Mat4::apply(
            ps2f::Mat4::rotate_z(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), part.aim_heading), boss_detail::kNegHalfPi),
            {d, 0, 0, 0});
        ps2f::Vec4 dest = boss_detail::add_xyz(self.center, ahead);
        if (ctx.world != nullptr) dest.z = ctx.world->ground_height(dest, 0);
        part.move_destination = dest;
        part.move_start = self.pos;
      }
      // Code 8 before the drain is the plain idle and frees the lock; the other acts of this group
      // are held.
      start_act(part, ctx, act_of(), code == 8 && state.drained == 0 ? 1 : kHeld, true);
      return next;
    }
    default: return boss::pattern::step(owner, part, ctx, list, position);
  }
}

// The limit on each axis is 3000 + extent - 500, so an extent of 0 allows 2500 and one of 200
// allows 2700. The test is strict, so a point exactly on the limit is outside, and a limit of 0 or
// less admits nothing. The point is wrapped first, so an image of a spot counts as the spot
// itself.
bool in_arena(std::uint32_t extent_x, std::uint32_t extent_y, const BattleCtx& ctx, const ps2f::Vec4& point) {
  const ps2f::Vec4 p = ctx.wrap(point);
  const std::uint32_t lx = ps2f::sub(ps2f::add(kRoomy, extent_x), kMargin);
  const std::uint32_t ly = ps2f::sub(ps2f::add(kRoomy, extent_y), kMargin);
  const auto fits = [](std::uint32_t v, std::uint32_t limit) {
    if (boss_detail::is_zero(limit) || ps2f::lt(limit, 0)) return false;
    return ps2f::lt(ps2f::abs(v), limit);
  };
  return fits(p.x, lx) && fits(p.y, ly);
}

// The character's id is the row in the boss table. A negative id reads row 0; an id past the
// table, or no tables, gives 0.
std::int16_t gauge_max(const BattleCtx& ctx) {
  if (ctx.tables == nullptr) return 0;
  const auto id = static_cast<std::int32_t>(ctx.scene->at(ctx.current).head().id);
  const auto row = static_cast<std::size_t>(std::max(id, 0));
  return row < ctx.tables->bosses.size() ? ctx.tables->bosses[row].protect_max : 0;
}

// Puts the eye of preset 2 about 1000 from the position, turned by `facing`, at height 50 whatever
// the position's own: at z 300 the offset is -250, and 300 - 250 = 50.
void place_eye(std::uint32_t facing, BattleCtx& ctx, const ps2f::Vec4& position) {
  // Adding and subtracting the position is not idle work in single precision: at x 3000 the 0.1
  // comes back as a multiple of 1/4096. Shortening it to the bare constant would change the
  // result's bits.
  const ps2f::Vec4 off{ps2f::sub(ps2f::add(position.x, bits(0.1f)), position.x),
                       ps2f::sub(ps2f::sub(position.y, bits(1000.0f)), position.y), ps2f::sub(bits(50.0f), position.z),
                       ps2f::sub(position.w, position.w)};
  const ps2f::Vec4 turned = ps2f::Mat4::apply(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), facing), off);
  auto context = ctx.boss_camera_write();
  context->camera.presets[2].eye = boss_detail::add_xyz(position, turned);
}

}  // namespace tovel::battle::tessik
