// The first form's set-up with its eight seeds, the seeds lent for a frame and given
// back, the chain of bursts and the seeds' hits, and the form change that hands the slot
// and the pool to the second form.

#include "boss/ulvareth/first/detail.h"
#include "tovel/battle/boss/hosts.h"
#include "tovel/battle/boss/part_services.h"
#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/ulvareth/seed.h"
#include "tovel/battle/boss/ulvareth/second.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"

namespace tovel::battle::ulvareth::first {

namespace {

using namespace detail;
// Builds the first form with its seeds, moves the seeds' bodies between the scene and the form,
// and replaces the form by the second one after its defeat. The hooks in kOps find the FirstForm
// inside its system and pass control on to step or change_form. lend_seeds and give_seeds_back
// bracket a frame's work: chain_burst and seed_hits walk the lent entries, so they need the seeds
// to be lent when they run.
constexpr std::uint32_t kFirstLowered = bits(500.0f), kFirstRaised = bits(10.0f);
constexpr std::int32_t kChangeTint = static_cast<std::int32_t>(0x80E0FFFFu);

// Names the seed slots as sub-bodies of the boss. They are appended without a check for
// duplicates, so a second call on the same body would list them twice.
void prepare_first(BossSystem& system, Boss& body, BattleCtx& /*ctx*/) {
  const auto* form = dynamic_cast<const FirstForm*>(system.owned.get());
  if (form == nullptr) return;
  body.sub_bodies.insert(body.sub_bodies.end(), form->seed_slots.begin(), form->seed_slots.end());
}

void step_first(BossSystem& system, std::uint8_t phase, BossPart& part, BossSystems& /*others*/, BattleCtx& ctx) {
  auto* form = dynamic_cast<FirstForm*>(system.owned.get());
  if (form == nullptr) tovel::fatal("a system the def names");
  step(*form, phase, part, ctx);
}

// An empty box means that the form stays as it is.
Box<Boss> change_first(BossSystem& system, BossPart& part, BattleCtx& ctx) {
  auto* form = dynamic_cast<FirstForm*>(system.owned.get());
  if (form == nullptr) tovel::fatal("a system the def names");
  return change_form(*form, part, ctx);
}

bool same_seeds(const boss::LentParts& a, const boss::LentParts& b) {
  // The sizes are compared first because the loop indexes both lists by the same number, and seeds
  // in another order count as different.
  if (a.entries.size() != b.entries.size() || a.taken != b.taken) return false;
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    const boss::LentPart& x = a.entries[i];
    const boss::LentPart& y = b.entries[i];
    if (x.slot != y.slot || !(x.own == y.own) || !(x.body == y.body)) return false;
  }
  return true;
}

}  // namespace

const BossSystemOps kOps{prepare_first, step_first, change_first};

// The words are listed by hand, so a word added to FirstWords reaches the hash only when it is
// added here too.
void hash_value(StateHash& h, const FirstWords& w) {
  h.add(w.object_wait, w.object, w.seed_slots, w.quake, w.fade, w.hits, w.hop_start, w.hop_end, w.hop_mid, w.hop_t,
        w.seeds_paused);
}

void FirstForm::hash(StateHash& h) const { h.add(static_cast<const FirstWords&>(*this), seeds); }

// Compares the same two things that the hash covers, the words and the lent seeds. A state of
// another type is unequal.
bool FirstForm::same(const SystemState& other) const {
  const auto* o = dynamic_cast<const FirstForm*>(&other);
  return o != nullptr && static_cast<const FirstWords&>(*o) == static_cast<const FirstWords&>(*this) &&
         same_seeds(o->seeds, seeds);
}

// The seeds into the same set every frame; a seed's fresh system is copied only for a
// slot without a body of its own.
void lend_seeds(FirstForm& form, Scene& scene) {
  // Built on the first call and kept, so later frames reuse one unchanging model system.
  static const BossSystem kFresh = [] {
    BossSystem fresh;
    fresh.kind = seed::kSeedKind;
    fresh.ops = &seed::kOps;
    fresh.owned = CloneBox<SystemState>(std::make_unique<seed::Seed>());
    return fresh;
  }();
  form.seeds.lend_again(scene, form.seed_slots, kFresh, std::nullopt);
}

void give_seeds_back(FirstForm& form, Scene& scene) { form.seeds.give_back_all(scene); }

// Fills the part and the form as locals and moves them into the boss at the end. The current slot
// must already be the form's own, since its position, its act and its place in the scene's list
// are written through it.
Boss set_up(BattleCtx& ctx, const ps2f::Vec4& position, const ps2f::Vec4& rotation, const ps2f::Vec4& arena,
            const BossDef* def) {
  Scene& scene = *ctx.scene;
  const Slot me = ctx.current;
  // 1.
  BossPart part = BossPart::reset();
  part.act_table = boss::clip_table(ctx.combat_tables().ulvareth_anims);
  // 2.
  part.tough = 1;
  part.shown = 1;
  part.collision = 1;
  part.hold = 0;
  part.tint_switch = 1;
  // 3.
  ps2f::Vec4 p = position;
  // The form stands off the given point: (0, 1000, 0) becomes (0, 500, 10). The centre is taken
  // from the moved point, so the two agree.
  p.y = ps2f::sub(p.y, kFirstLowered);
  p.z = ps2f::add(p.z, kFirstRaised);
  scene.at(me).pos = p;
  scene.at(me).center = ctx.image(p);
  part.rotation = rotation;
  // 4.
  part.set_act(ctx, 0, 0, true);
  scene.enlist(me);
  // 5.
  part.aim_point = {arena.x, arena.y, arena.z, ps2f::kOne};
  part.aim_image = ctx.image(part.aim_point);
  // 6. and 7.
  FirstForm form;
  for (std::size_t i = 0; i < kSeeds; ++i) {
    const Slot slot = boss::spawn_foe(ctx, seed::kSeedFoeRow);
    // The seed gets its number and its owner's slot, and its body goes straight into the scene,
    // where lend_seeds collects it below.
    seed::spawn(ctx, slot, me, static_cast<std::int32_t>(i)).give_back(scene);
    form.seed_slots[i] = slot;
  }
  // 8.
  lend_seeds(form, scene);
  part.pattern_set = 1;
  part.pattern_position = 0;
  // The first pattern step runs with the seeds lent, as it would in a frame, and they go back
  // before the form is moved into the boss.
  part.pattern_position = pattern_step(form, part, ctx, ctx.combat_tables().ulvareth_normal, 0);
  give_seeds_back(form, scene);
  // 9.
  Boss body;
  body.def = def != nullptr ? def : boss_def(7);
  body.systems = systems::from_kinds(body.def->kinds);
  body.part = std::move(part);
  const std::optional<systems::KindBorrow> own = systems::take_kind(body.systems, kFirstKind);
  auto* state = own ? dynamic_cast<FirstForm*>(own->state) : nullptr;
  // The state can only be stored in a system that the def's kinds created, so a def without this
  // form's kind stops here.
  if (state == nullptr) tovel::fatal("the first form's def has its own");
  *state = std::move(form);
  return body;
}

// Sets off the seeds within reach of a burst at the point. The seed numbered skip is left out, and
// a skip of -1 leaves out none.
void chain_burst(FirstForm& form, std::int32_t skip, const ps2f::Vec4& point, BattleCtx& ctx) {
  const std::uint32_t radius = attack_from_skill(ctx, 31).range();
  const Slot was = ctx.current;
  for (std::size_t i = 0; i < form.seeds.entries.size() && i < kSeeds; ++i) {
    if (static_cast<std::int32_t>(i) == skip) continue;
    boss::LentPart& s = form.seeds.entries[i];
    seed::Seed& state = seed::state_of(s);
    const std::uint32_t d = ctx.distance_2d(point, ctx.scene->at(s.slot).center);
    // A seed exactly at the radius is caught, while one already bursting is passed over so that
    // its act does not start again.
    if (!ps2f::le(d, radius) || state.bursting != 0) continue;
    ctx.current = s.slot;
    seed::enter_act(s.body->part, state, ctx, seed::kBurstAct, first_unit_w());
    ctx.current = was;
  }
}

void seed_hits(FirstForm& form, BattleCtx& ctx, bool on) {
  const Slot was = ctx.current;
  for (boss::LentPart& s : form.seeds.entries) {
    // Held seeds keep whatever state they have, so the switch reaches just the seeds that are out.
    if (s.body->part.hold != 0) continue;
    ctx.current = s.slot;
    if (on) {
      s.body->part.enable_hits(ctx);
    } else {
      s.body->part.disable_hits(ctx);
    }
  }
  ctx.current = was;
}

Box<Boss> change_form(FirstForm& form, BossPart& part, BattleCtx& ctx) {
  // The last step of the defeat sets hold. Until then, or while there is no player, nothing is
  // changed and the empty box is returned.
  if (part.hold == 0 || !ctx.player) return {};
  Scene& scene = *ctx.scene;
  // 1.
  ctx.push_command(cmd::DefeatState{0, 0});
  ctx.push_command(cmd::Kind8{0});
  ctx.push_command(cmd::Kind6{30, kChangeTint});
  // 2.
  for (const Slot slot : form.seed_slots) {
    if (slot >= scene.slot_count()) tovel::fatal("a seed slot past the scene");
    // The seeds do not pass to the second form: their slots leave the scene's list and their
    // bodies are dropped.
    scene.delist(slot);
    if (FoeRecord* foe = scene.at(slot).foe()) foe->boss.reset();
    ctx.push_command(cmd::Kind49{slot});
  }
  ctx.push_command(cmd::Kind50{});
  // 3.
  const Slot player = *ctx.player;
  std::optional<ps2f::Vec4> kept;
  if (ctx.part_host != nullptr) kept = ctx.part_host->follow_point(player);
  // Without a host or a kept point the second form gets a zero vector as its orientation.
  const ps2f::Vec4 orientation = kept.value_or(ps2f::Vec4{});
  // 4.
  ObjectPool pool = std::move(part.pool);
  // The pool's objects live on in the second form, and the old part is left with a new, empty pool
  // instead of a moved-from one.
  part.pool = ObjectPool();
  // 5.
  const ps2f::Vec4 at = scene.at(player).pos;
  // The second form is set up at the player's position and takes over the arena point that set_up
  // stored in the part.
  return Box<Boss>(second::set_up(ctx, at, orientation, part.aim_point, std::move(pool)));
}

}  // namespace tovel::battle::ulvareth::first
