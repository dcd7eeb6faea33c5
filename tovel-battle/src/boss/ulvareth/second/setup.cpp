// The second form's set-up with its five roots, the roots lent for a frame and given
// back, and the form's system phases.
#include <algorithm>

#include "boss/ulvareth/second/detail.h"
#include "tovel/battle/boss/model.h"
#include "tovel/battle/boss/part_services.h"
#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/ulvareth/small.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::ulvareth::second {

namespace {

using namespace detail;
constexpr std::uint32_t kSecondLowered = bits(500.0f), kSecondRaised = bits(10.0f);
constexpr std::uint32_t kSecondNear = bits(200.0f), kSecondFar = bits(1000.0f);
constexpr std::uint16_t kRootSpeed = 512;

// Adds the five root slots to the body's list of sub-bodies, so the form must already hold them.
// It appends without looking for duplicates, and leaves the body alone if the system holds another
// kind of state.
void prepare_second(BossSystem& system, Boss& body, BattleCtx& /*ctx*/) {
  const auto* form = dynamic_cast<const SecondForm*>(system.owned.get());
  if (form == nullptr) return;
  body.sub_bodies.insert(body.sub_bodies.end(), form->root_slots.begin(), form->root_slots.end());
}

// Hands the phase on to step. Unlike prepare_second, it treats a state of the wrong type as fatal,
// since the form could not run without its own.
void step_second(BossSystem& system, std::uint8_t phase, BossPart& part, BossSystems& /*others*/, BattleCtx& ctx) {
  auto* form = dynamic_cast<SecondForm*>(system.owned.get());
  if (form == nullptr) tovel::fatal("a system the def names");
  step(*form, phase, part, ctx);
}

// Has nothing to register, because prepare_second already lists the roots' slots.
void prepare_root(BossSystem& /*system*/, Boss& /*body*/, BattleCtx& /*ctx*/) {}
// A root is driven by the form's phase 2 alone.
void step_root(BossSystem& /*system*/, std::uint8_t /*phase*/, BossPart& /*part*/, BossSystems& /*others*/,
               BattleCtx& /*ctx*/) {}

// Compares sizes and taken flags first, which makes it sound to index both lists with one counter.
// Two forms with equal roots still differ if one has a root lent out and the other does not.
bool same_roots(const boss::LentParts& a, const boss::LentParts& b) {
  if (a.entries.size() != b.entries.size() || a.taken != b.taken) return false;
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    const boss::LentPart& x = a.entries[i];
    const boss::LentPart& y = b.entries[i];
    if (x.slot != y.slot || !(x.own == y.own) || !(x.body == y.body)) return false;
  }
  return true;
}

// Builds a root's body for a slot that has already been spawned. It draws one random number, whose
// lowest bit picks one of two clip tables, so the number of roots affects the random sequence.
boss::LentPart make_root(BattleCtx& ctx, Slot slot) {
  BossPart part = BossPart::reset();
  boss::spawn_shared_part(ctx, slot, kSecondFoeRow, slot);
  const bool odd = (ctx.random().next_u32() & 1u) != 0;
  const auto& tables = ctx.combat_tables();
  part.act_table = boss::clip_table(odd ? tables.ulvareth_root_anims_a : tables.ulvareth_root_anims_b);
  part.motion.speed = kRootSpeed;
  // A held root counts as still in the ground: raise_next_root looks for this flag and clears it
  // when the root comes up.
  part.hold = 1;
  part.shown = 1;
  part.collision = 0;
  BossSystem own;
  own.kind = kRootKind;
  own.ops = &kRootOps;
  own.owned = CloneBox<SystemState>(std::make_unique<Root>());
  const BossDef& def = part_def(PartDef::root);
  return boss::LentPart::make(def, std::move(part), systems::from_kinds(def.kinds), std::move(own), slot);
}

// The barrier on the body's model: its clip at its frame while a blow's clip plays, the
// bare barrier object once it has ended.
void show_barrier(SecondForm& form, BattleCtx& ctx) {
  // The clip is stepped before it is tested, so the frame on which it ends already shows the bare
  // barrier.
  if (form.barrier_anim_on != 0 && form.barrier_anim.step()) form.barrier_anim_on = 0;
  // The name may be unset, since set_up gives the clip one only when the barrier table has a first
  // entry.
  if (form.barrier_anim_on != 0 && form.barrier_anim.name) {
    ulvareth_model::body_clip(ctx, BodyClip{*form.barrier_anim.name, static_cast<std::int32_t>(form.barrier_anim.frame)});
  } else {
    ulvareth_model::body_clip(ctx, std::nullopt);
  }
}

}  // namespace

const BossSystemOps kOps{prepare_second, step_second, nullptr};
const BossSystemOps kRootOps{prepare_root, step_root, nullptr};

void hash_value(StateHash& h, const Piece& w) {
  h.add(w.motion, w.position, w.start, w.end, w.velocity, w.rotation, w.state, w.alpha, w.clock, w.angle, w.spin);
}

void hash_value(StateHash& h, const SecondWords& w) {
  h.add(w.images, w.ring, w.point, w.stardust_wait, w.stardust, w.object_wait, w.object, w.root_slots, w.natc,
        w.natc_alpha, w.natc_end, w.start, w.eye_copy, w.target_copy, w.walk_direction, w.camera_distance, w.bursts,
        w.dance_centre, w.dance_angle, w.dance_radius, w.trail_clock, w.dance_stage, w.fade, w.pattern_set,
        w.barrier_points, w.timer, w.barrier_anim, w.wave, w.wave_end, w.barrier_up, w.barrier_wanted,
        w.barrier_anim_on, w.timer_on, w.timer_out);
}

void Root::hash(StateHash& h) const { h.add(timer); }

// The roots are added on their own because they are not among the SecondWords; same() likewise
// compares them separately.
void SecondForm::hash(StateHash& h) const { h.add(static_cast<const SecondWords&>(*this), roots); }

bool Root::same(const SystemState& other) const {
  const auto* o = dynamic_cast<const Root*>(&other);
  return o != nullptr && o->timer == timer;
}

// The cast yields null for another kind of state, which then counts as different.
bool SecondForm::same(const SystemState& other) const {
  const auto* o = dynamic_cast<const SecondForm*>(&other);
  return o != nullptr && static_cast<const SecondWords&>(*o) == static_cast<const SecondWords&>(*this) &&
         same_roots(o->roots, roots);
}

// The roots into the same set every frame; a root's fresh system is copied only for a
// slot without a body of its own.
void lend_roots(SecondForm& form, Scene& scene) {
  // Built once, on the first call, and kept as the pattern for later frames.
  static const BossSystem kFresh = [] {
    BossSystem fresh;
    fresh.kind = kRootKind;
    fresh.ops = &kRootOps;
    fresh.owned = CloneBox<SystemState>(std::make_unique<Root>());
    return fresh;
  }();
  form.roots.lend_again(scene, form.root_slots, kFresh, std::nullopt);
}

// Pairs with lend_roots: phase 11 lends and phase 12 returns. Between the two, root_at finds a
// root's body in the form's entries, and outside them in the scene slot.
void give_roots_back(SecondForm& form, Scene& scene) { form.roots.give_back_all(scene); }

// Builds the form as a local value and moves it into the body's system at the very end, because
// that system does not exist until the def's kinds have been created. The roots are spawned first,
// and ctx.current must be the boss's own slot on entry.
Boss set_up(BattleCtx& ctx, const ps2f::Vec4& position, const ps2f::Vec4& orientation, const ps2f::Vec4& arena,
            ObjectPool pool, const BossDef* def) {
  Scene& scene = *ctx.scene;
  const Slot self = ctx.current;
  SecondForm form;
  // 1.
  for (std::size_t i = 0; i < kRoots; ++i) {
    const Slot slot = boss::spawn_foe(ctx, kSecondFoeRow);
    // The finished root goes straight into its scene slot, where phase 11 will fetch it; only the
    // slot number is kept here.
    make_root(ctx, slot).give_back(scene);
    form.root_slots[i] = slot;
  }
  // 2.
  BossPart part = BossPart::reset();
  part.pool = std::move(pool);
  boss::spawn_shared_part(ctx, self, kSecondFoeRow, self);
  part.act_table = boss::clip_table(ctx.combat_tables().ulvareth_b_anims);
  part.tough = 1;
  part.shown = 1;
  part.collision = 1;
  part.hold = 0;
  // 3.
  ps2f::Vec4 p = position;
  // The boss starts off the given position: 500 less in y and 10 more in z, so (0, 0, 0) becomes
  // (0, -500, 10). The centre is taken from the shifted point.
  p.y = ps2f::sub(p.y, kSecondLowered);
  p.z = ps2f::add(p.z, kSecondRaised);
  scene.at(self).pos = p;
  scene.at(self).center = ctx.image(p);
  part.rotation = orientation;
  // 4.
  const auto& barrier = ctx.combat_tables().ulvareth_dmg_barrier;
  if (!barrier.empty() && barrier[0]) form.barrier_anim.set(*barrier[0], ctx.anim_lookup);
  form.wave.set("ANM_xx11wave", ctx.anim_lookup);
  form.fade = 0;
  form.timer = 0;
  // 5. The pieces take the body's clip, so that they are drawn posed as it is.
  part.set_act(ctx, 0, 0, true);
  for (Piece& piece : form.images) {
    if (part.motion.name) {
      // The piece's frame is saved before the new clip is set and put back afterwards.
      const std::uint32_t frame = piece.motion.frame;
      piece.motion.set(*part.motion.name, ctx.anim_lookup);
      // Frames carry eight fraction bits, so a clip of length 30 allows at most 29 << 8, or 7424.
      // Taking at least 1 for the length keeps an empty clip at frame 0 instead of going negative.
      const auto most = static_cast<std::uint32_t>(std::max(piece.motion.length, 1) - 1) << 8;
      piece.motion.frame = std::min(frame, most);
    } else {
      piece.motion = Motion{};
    }
  }
  // 6.
  scene.enlist(self);
  part.aim_point = {arena.x, arena.y, arena.z, ps2f::kOne};
  part.aim_image = ctx.image(part.aim_point);
  part.tint_switch = 1;
  Boss::begin_fight(part, ctx, kSecondNear, kSecondFar);
  ctx.push_command(cmd::Instruction::plain(0));
  // 7.
  start_pattern_set(part, form, ctx, 0);
  // 8.
  Boss body;
  // A def passed by the caller replaces the built-in one, but its kinds must include this form's,
  // or the take below finds no state and the set-up is fatal.
  body.def = def != nullptr ? def : &second_form_def();
  body.systems = systems::from_kinds(body.def->kinds);
  body.part = std::move(part);
  const std::optional<systems::KindBorrow> own = systems::take_kind(body.systems, kSecondKind);
  auto* state = own ? dynamic_cast<SecondForm*>(own->state) : nullptr;
  if (state == nullptr) tovel::fatal("the second form's def has its own");
  *state = std::move(form);
  return body;
}

// Sends each phase to its handler and ignores the numbers it does not list. Phases 11 and 12
// bracket the time in which the roots are lent to the form.
void step(SecondForm& form, std::uint8_t phase, BossPart& part, BattleCtx& ctx) {
  switch (phase) {
    case 0: part.pool.step_kind9(ctx, false, part, nullptr, small_object::step_pooled); return;
    case 1:
      // The timer runs only while the barrier is up and the boss is not in its defeat act, and it
      // stops once it has run out.
      if (part.act != kDefeatAct && form.barrier_up != 0 && form.timer_on != 0 && form.timer_out == 0) {
        // The test uses the value before the decrement, so a timer of 3 runs out on the fourth
        // call. The flag is set before think, which can act on it in the same frame.
        const std::int32_t old = form.timer--;
        if (old < 1) form.timer_out = 1;
      }
      think(part, form, ctx);
      return;
    case 2: run_roots(part, form, ctx); return;
    case 6:
      if (part.shown == 0) return;
      // The images act steps the motion itself after its opening step, so stepping it here as well
      // would run the clip at double speed while the images are drawn.
      if (part.act != kImagesAct || part.act_step() == 0) part.motion_ended = part.motion.step() ? 1 : 0;
      if (form.barrier_up != 0) show_barrier(form, ctx);
      return;
    case 9: react_to_hit(part, form, ctx); return;
    case 11: lend_roots(form, *ctx.scene); return;
    case 12: give_roots_back(form, *ctx.scene); return;
    default: return;
  }
}

}  // namespace tovel::battle::ulvareth::second
