// The second form's root attack (act 22): it runs out beside its farthest member, plants
// its five roots on the line to it, raises them one by one, swings the camera round and
// lets a keyed burst rise under the member; while the burst lives the roots strike every
// five frames and drain back what they take. The act ends through the form's resume.
#include <algorithm>
#include <array>
#include <cstring>

#include "boss/ulvareth/second/detail.h"
#include "tovel/battle/boss/model.h"
#include "tovel/battle/boss/ulvareth/small.h"
#include "tovel/battle/geometry.h"

namespace tovel::battle::ulvareth::second {

namespace {

using namespace detail;
constexpr std::int32_t kRootsTarget = 1;
constexpr std::uint64_t kRootAttack = 57;
constexpr std::uint8_t kBurstObject = 30;
constexpr std::uint32_t kRootsRunSpeed = bits(100.0f), kRootsArrived = bits(120.0f);
constexpr std::uint32_t kRootsGlide = bits(50.0f), kRootsRise = bits(1.6666666f), kSwingGrowth = bits(23.333334f);
constexpr std::uint32_t kOneDegree = bits(0.017453292f), kTwoPiRoots = bits(6.2831855f);
constexpr std::uint32_t kRootsThirtieth = bits(1.0f / 30.0f);
constexpr std::uint32_t kQuarterTurns = bits(7.853982f);
constexpr std::int16_t kStrikeChance = 100;

ps2f::Vec4 roots_along(BattleCtx& ctx, const ps2f::Vec4& from, std::uint32_t angle, std::uint32_t a, std::uint32_t c = 0) {
  return boss::offset_point(ctx, from, angle, {a, 0, c, ps2f::kOne});
}

std::uint32_t roots_wrapped(std::uint32_t a) {
  if (ps2f::lt(boss_detail::kPiBits, a)) return ps2f::sub(a, kTwoPiRoots);
  if (!ps2f::lt(ps2f::neg(boss_detail::kPiBits), a)) return ps2f::add(a, kTwoPiRoots);
  return a;
}

// Root i's body: lent to the form between its phases 11 and 12, in its slot otherwise.
BossPart* root_at(SecondForm& form, BattleCtx& ctx, std::size_t i) {
  if (i < form.roots.entries.size() && i < form.roots.taken.size() && form.roots.taken[i] != 0) {
    return &form.roots.entries[i].body->part;
  }
  const Slot slot = form.root_slots[i];
  if (slot >= ctx.scene->slot_count()) return nullptr;
  FoeRecord* foe = ctx.scene->at(slot).foe();
  return foe != nullptr && foe->boss ? &foe->boss->part : nullptr;
}

// An effect start at a point: its kind, the point and, for the spread of four, an angle.
void push_root_placement(BattleCtx& ctx, std::uint32_t kind, const ps2f::Vec4& point, std::uint32_t angle) {
  std::array<std::uint8_t, 48> out{};
  std::memcpy(out.data(), &kind, 4);
  const std::array<std::uint32_t, 4> lanes{point.x, point.y, point.z, point.w};
  std::memcpy(out.data() + 16, lanes.data(), 16);
  std::memcpy(out.data() + 32, &angle, 4);
  ctx.push_effect(out, 0);
}

void keep_view(BossPart& part, SecondForm& form, BattleCtx& ctx) { part.set_view(ctx, form.target_copy, form.eye_copy); }

void copy_view(BossPart& part, SecondForm& form) {
  form.eye_copy = part.view.view.point;
  form.target_copy = part.view.view.look_at;
}

void plant_roots(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  const ps2f::Vec4& from = me(ctx).center;
  const std::uint32_t h = heading(from, part.target_center);
  const std::uint32_t d = ctx.distance_2d(from, part.target_center);
  for (std::size_t i = 0; i < kRoots; ++i) {
    const std::uint32_t share = ps2f::div(ps2f::mul(d, ps2f::from_i32(static_cast<std::int32_t>(i + 1))), bits(6.0f));
    const auto draw = static_cast<std::int32_t>(ctx.random().next_u32());
    const std::uint32_t side = bits(static_cast<float>(static_cast<double>(draw) * 0x1p-31 * 100.0));
    const ps2f::Vec4 at = boss::offset_point(ctx, me(ctx).pos, h, {share, side, 0, ps2f::kOne});
    BossPart* root = root_at(form, ctx, i);
    if (root == nullptr) continue;
    Chara& slot = ctx.scene->at(form.root_slots[i]);
    slot.pos = at;
    slot.center = ctx.image(at);
    root->rotation = part.rotation;
  }
}

// One root more out of the ground; whether all five are up.
bool raise_next_root(SecondForm& form, BattleCtx& ctx) {
  bool raised = false;
  bool all_up = true;
  for (std::size_t i = 0; i < kRoots; ++i) {
    BossPart* root = root_at(form, ctx, i);
    if (root == nullptr || root->hold == 0) continue;
    if (raised) {
      all_up = false;
      continue;
    }
    root->fade = root->fade_base = ps2f::kOne;
    root->hold = 0;
    const Slot was = ctx.current;
    ctx.current = form.root_slots[i];
    root->set_act(ctx, 3, kSecondHeld, true);
    ctx.current = was;
    ctx.push_command(cmd::Cue{206});
    raised = true;
  }
  return all_up;
}

void roots_down(SecondForm& form, BattleCtx& ctx) {
  for (std::size_t i = 0; i < kRoots; ++i) {
    if (BossPart* root = root_at(form, ctx, i)) root->hold = 1;
  }
}

void roots_fade(SecondForm& form, BattleCtx& ctx) {
  for (std::size_t i = 0; i < kRoots; ++i) {
    BossPart* root = root_at(form, ctx, i);
    if (root == nullptr || root->hold != 0) continue;
    root->fade = ps2f::sub(root->fade, kRootsThirtieth);
    root->fade_base = ps2f::sub(root->fade_base, kRootsThirtieth);
    if (!ps2f::lt(0, root->fade)) root->hold = 1;
  }
}

// One strike of the roots on the target with both drains sure to act; whether the act
// ended because nobody is left to strike.
bool roots_strike(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  Chara& self = me(ctx);
  const std::optional<Slot> target = self.target;
  self.guard[0] = self.guard[1] = kStrikeChance;
  const std::size_t mark = ctx.notes.size();
  (void)boss::hit_party(part, ctx, target, std::nullopt, kRootAttack);
  apply_notes(part, form, ctx, mark, target);
  me(ctx).guard[0] = me(ctx).guard[1] = 0;
  if (!ctx.party_all_down() && ctx.suppress == 0) return false;
  roots_down(form, ctx);
  resume(part, form, ctx);
  draw_natc(part, form, ctx);
  return true;
}

// Steps 0 to 2: the run to the point beside the target and the camera on it.
void run_out(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  if (part.act_step() == 0) {
    if (!open_on_target(part, form, ctx, kRootsTarget)) return;
    form.natc.set("ANM_ex8natc4", ctx.anim_lookup);
    form.natc_alpha = 0;
    form.natc_end = 0;
    form.start = me(ctx).pos;
    form.point = roots_along(ctx, part.target_pos, heading(part.target_center, part.aim_image), bits(1500.0f));
    boss::set_stage(part, 1);
    return;
  }
  const std::uint16_t old = boss::count_up(part);
  const ps2f::Vec4 to = ctx.image(form.point);
  if (part.act_step() == 1) {
    part.move_heading = heading(me(ctx).center, to);
    part.rotation.z = part.move_heading;
    part.speed = kRootsRunSpeed;
    if (old % 2 == 0) ctx.push_command(cmd::Kind0{});
    if (old == 0) ctx.push_command(cmd::CueAtByte{me(ctx).pos, 57, 55});
    if (!ps2f::le(ctx.distance_2d(me(ctx).center, to), kRootsArrived)) return;
    part.speed = 0;
    boss::set_stage(part, 2);
    return;
  }
  if (old < 60) return;
  me(ctx).pos = form.point;
  me(ctx).center = to;
  const std::uint32_t h = heading(to, part.target_center);
  const ps2f::Vec4 eye = roots_along(ctx, form.point, h, bits(1000.0f), bits(50.0f));
  part.set_view(ctx, roots_along(ctx, eye, h, bits(-100.0f)), eye);
  part.speed = 0;
  part.rotation.z = part.aim_heading;
  boss::set_stage(part, 3);
}

// Steps 3 and 4: the clip that plants the roots.
void roots_plant(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  const std::uint32_t n = boss::whole_frame(part);
  if (part.act_step() == 3) {
    // The act's clip loops on its way round to frame 1; one that stops at its end would
    // hold the form here for ever, so its end serves as well.
    const auto last = static_cast<std::uint32_t>(std::max(part.motion.length - 1, 0));
    if (n != 1 && (part.motion.loop != 0 || n < last)) return;
    part.motion.set("ANM_ex8natc0", ctx.anim_lookup);
    part.motion_ended = 0;
    boss::set_stage(part, 4);
    return;
  }
  const ps2f::Vec4 at = me(ctx).pos;
  if (n == 29) {
    ctx.push_command(cmd::Cue{36});
    ctx.push_command(cmd::Cue{56});
    push_root_placement(ctx, 8, at, 0);
    for (std::int32_t k = 0; k < 4; ++k) push_root_placement(ctx, 9, at, ps2f::mul(ps2f::from_i32(k), kQuarterTurns));
    part.shake(ctx, bits(30.0f), bits(30.0f), bits(50.0f));
  }
  if (n == 35) ctx.push_command(cmd::CueByte{63, 52});
  if (part.motion_ended == 0) return;
  part.motion.set("ANM_ex8nnut0", ctx.anim_lookup);
  part.motion_ended = 0;
  plant_roots(part, form, ctx);
  copy_view(part, form);
  boss::set_stage(part, 5);
}

// Steps 5 and 6: the roots rise, the camera glides in and swings round the point, and
// the burst rises under the target.
void roots_rise(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  const std::uint16_t old = boss::count_up(part);
  const std::uint32_t to_target = heading(me(ctx).center, part.target_center);
  if (part.act_step() == 5) {
    if (old % 8 == 0 && raise_next_root(form, ctx)) form.natc_alpha = ps2f::kOne;
    if (old >= 15 && old <= 40) {
      form.eye_copy = roots_along(ctx, form.eye_copy, to_target, kRootsGlide);
      form.target_copy = roots_along(ctx, form.target_copy, to_target, kRootsGlide);
      keep_view(part, form, ctx);
    }
    if (old == 15) ctx.push_command(cmd::Instruction::with_byte(2));
    if (old == 40) {
      ctx.push_command(cmd::Instruction::plain(5));
      boss::set_stage(part, 6);
    }
    return;
  }
  if (old < 60) return;
  if (old == 60) {
    form.point = roots_along(ctx, me(ctx).pos, to_target, bits(800.0f), form.target_copy.z);
    form.walk_direction = to_target;
    form.camera_distance = ctx.distance_2d(form.target_copy, ctx.image(form.point));
  }
  form.walk_direction = roots_wrapped(ps2f::add(form.walk_direction, kOneDegree));
  form.camera_distance = ps2f::add(form.camera_distance, kSwingGrowth);
  form.eye_copy = roots_along(ctx, form.point, form.walk_direction, form.camera_distance);
  keep_view(part, form, ctx);
  // A clip at the target that has not ended by frame 90 holds the burst back until it
  // has, rather than holding the act for ever.
  if (old < 90 || form.natc_end == 0) return;
  ++form.bursts;
  auto burst = std::make_unique<KeyedBurst>();
  burst->position = part.target_pos;
  burst->stage = 1;
  burst->clock = 0;
  burst->key = form.bursts;
  burst->started = 0;
  form.object = part.pool.spawn(ctx, 9, PoolBlueprint::of_type(kBurstObject),
                                SmallObject::carrying(kBurstType, std::move(burst)), part.target_pos, part.rotation);
  form.object_wait = 1;
  copy_view(part, form);
  boss::set_stage(part, 7);
}

// Steps 7 and 8: the strikes while the burst lives, the roots' fade and the way back.
// Whether the act ended on this frame.
bool strikes_and_end(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  const std::uint16_t old = boss::count_up(part);
  if (part.act_step() == 8) {
    if (old == 30) {
      part.motion.set("ANM_ex8nend0", ctx.anim_lookup);
      part.motion_ended = 0;
      ctx.push_command(cmd::CueByte{63, 52});
    } else if (old > 30 && part.motion_ended != 0) {
      resume(part, form, ctx);
    }
    return false;
  }
  form.eye_copy.z = ps2f::add(form.eye_copy.z, kRootsRise);
  keep_view(part, form, ctx);
  if (form.object_wait != 0 && boss::ObjectRef::to(form.object).live(part.pool)) {
    if (old >= 45 && old <= 95 && old % 5 == 0) {
      if (old == 45) ctx.push_command(cmd::CueByte{61, 36});
      if (roots_strike(part, form, ctx)) return true;
    }
    return false;
  }
  form.object_wait = 0;
  roots_fade(form, ctx);
  form.natc_alpha = ps2f::lt(kRootsThirtieth, form.natc_alpha) ? ps2f::sub(form.natc_alpha, kRootsThirtieth) : 0;
  if (ps2f::lt(0, form.natc_alpha)) {
    boss::set_counter(part, 0);
    return false;
  }
  if (old != 45) return false;
  const ps2f::Vec4 at = me(ctx).pos;
  const ps2f::Vec4 eye = roots_along(ctx, at, heading(me(ctx).center, part.target_center), bits(1200.0f), bits(70.0f));
  part.set_view(ctx, {at.x, at.y, ps2f::add(at.z, bits(200.0f)), at.w}, eye);
  boss::set_stage(part, 8);
  return false;
}

}  // namespace

void resume(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  busy_off(part);
  if (part.hold == 0) part.enable_hits(ctx);
  ctx.push_command(cmd::Kind8{0});
  part.set_view_mode(ctx, 6);
  ctx.push_command(cmd::Kind11{0});
  resume_rule(part, form, ctx);
}

void apply_notes(BossPart& part, SecondForm& form, BattleCtx& ctx, std::size_t mark, std::optional<Slot> target) {
  if (mark > ctx.notes.size()) return;
  Notes taken(std::make_move_iterator(ctx.notes.begin() + static_cast<std::ptrdiff_t>(mark)),
              std::make_move_iterator(ctx.notes.end()));
  ctx.notes.resize(mark);
  const Slot self = ctx.current;
  for (BattleNote& n : taken) {
    const auto* a = std::get_if<note::Affect>(&n);
    // Only a report aimed back at the form itself is its own: the drains of the blow.
    if (a == nullptr || !(a->on == Who::me() || a->on == Who::chara(self))) {
      ctx.notes.push_back(std::move(n));
      continue;
    }
    Chara& me_slot = ctx.scene->at(self);
    if (me_slot.affect_kind == 13) continue;
    if (a->kind == 5) {
      me_slot.event_mark = a->kind;
      continue;
    }
    if (a->kind == 6) continue;
    std::optional<Slot> by;
    switch (a->by.tag) {
      case Who::Target: by = target; break;
      case Who::Nobody: by = std::nullopt; break;
      case Who::Char: by = a->by.slot; break;
      default: by = self; break;
    }
    me_slot.target = by;
    me_slot.affect_kind = a->kind;
    me_slot.affect_amount = a->p.amount;
    me_slot.cause = by;
    react_to_hit(part, form, ctx);
  }
}

void draw_natc(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  if (!ps2f::lt(0, form.natc_alpha)) return;
  if (form.natc.step()) form.natc_end = 1;
  ulvareth_model::natc4_clip_at(ctx, static_cast<std::int32_t>(form.natc.frame), part.target_pos, form.natc_alpha);
  if ((form.natc.frame >> 8) == 1) ctx.push_command(cmd::Cue{206});
}

void detail::roots_attack(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  switch (part.act_step()) {
    case 0:
    case 1:
    case 2: run_out(part, form, ctx); break;
    case 3:
    case 4: roots_plant(part, form, ctx); break;
    case 5:
    case 6: roots_rise(part, form, ctx); break;
    default:
      if (strikes_and_end(part, form, ctx)) return;
      break;
  }
  draw_natc(part, form, ctx);
}

}  // namespace tovel::battle::ulvareth::second
