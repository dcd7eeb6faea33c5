// The third form's set-up: the three great eyes and the sixteen small eyes in slots of
// their own, the body placed and shown, the first code of its first list, its camera.
#include "boss/ulvareth/third/detail.h"
#include "tovel/battle/boss/part_services.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"

namespace tovel::battle::ulvareth::third {

namespace {

using namespace detail;
constexpr std::size_t kSetUpEyeRow = 9;
constexpr std::uint32_t kSetUpLowered = bits(500.0f), kSetUpNear = bits(980.0f), kSetUpFar = bits(1500.0f);
constexpr std::uint32_t kSetUpViewHeight = bits(500.0f), kSetUpViewDistance = bits(1000.0f);
// The second value is the bit pattern of the float 1.01 kept as an integer, since it is sent
// through the same word instruction as the first.
constexpr std::int32_t kGrey = 0x48808080, kOnePointOhOne = 0x3F8147AE;

// The system an eye without a body of its own is lent with.
BossSystem fresh_eye(std::uint8_t kind) {
  // The state's type has to agree with kind, as later code reaches the state by its type. Any kind
  // other than the small eye's gets a great eye's state.
  BossSystem fresh;
  fresh.kind = kind;
  if (kind == kSmallEyeKind) {
    fresh.owned = CloneBox<SystemState>(std::make_unique<SmallEyeState>());
  } else {
    fresh.owned = CloneBox<SystemState>(std::make_unique<GreatEyeState>());
  }
  return fresh;
}

// The eyes stand in their own slots from the set-up on; the form lends them each frame
// into the same two sets, and makes a fresh eye's system only for an eye without one.
void lend_kind(boss::LentParts& set, Scene& scene, std::span<const Slot> slots, std::uint8_t kind) {
  // Built once, on the first call, and const from then on, so the per-frame lending does not
  // allocate new systems here just to pass them along.
  static const BossSystem kFreshSmall = fresh_eye(kSmallEyeKind), kFreshGreat = fresh_eye(kGreatEyeKind);
  set.lend_again(scene, slots, kind == kSmallEyeKind ? kFreshSmall : kFreshGreat, std::nullopt);
}

// The view the form opens with: looking down from 500.0 over 1000.0, fading 1500.0 off.
void open_third_view(BossView& view) {
  // The angle is atan2(500, 1000), about 0.464 radians, so the low half of word_c becomes 1500 *
  // 0.5 = 750.0. Each of the three words packs two 32-bit values, and the masks keep the half that
  // is not being set. The weight works out as 0.
  const std::uint32_t angle = libm::atan2f(kSetUpViewHeight, kSetUpViewDistance);
  view.word_a = (view.word_a & 0xFFFFFFFF00000000ull) | angle;
  view.mode_distance = kSetUpViewDistance;
  view.word_c = (view.word_c & 0xFFFFFFFF00000000ull) | ps2f::mul(kSetUpFar, libm::tanf(angle));
  view.word_b = (view.word_b & 0xFFFFFFFFull) | std::uint64_t{ps2f::kOne} << 32;
  view.weight = ps2f::sub(ps2f::kOne, ps2f::kOne);
}

}  // namespace

// Both slot arrays must be filled before this is called; setup does so in its steps 2 and 9. Each
// call is to be matched by give_eyes_back.
void detail::lend_eyes(ThirdForm& form, Scene& scene) {
  lend_kind(form.small_eyes, scene, form.small_slots, kSmallEyeKind);
  lend_kind(form.great_eyes, scene, form.great_slots, kGreatEyeKind);
}

void detail::give_eyes_back(ThirdForm& form, Scene& scene) {
  form.small_eyes.give_back_all(scene);
  form.great_eyes.give_back_all(scene);
}

// Builds the form and the body's part as locals, with the eyes lent only between steps 11 and 17,
// and moves both into the returned Boss at the end. A null def falls back to the third form's own.
Boss setup(BattleCtx& ctx, const SetUpPoints& at, EyeParts& parts, const BossDef* def) {
  Scene& scene = *ctx.scene;
  ThirdForm form;
  form.parts = &parts;
  // 1.
  const Slot self = ctx.current;
  // 2.
  for (std::size_t i = 0; i < kGreatEyes; ++i) {
    // The great eye is given back to the scene straight away; the form keeps just its slot,
    // through which lend_eyes finds it again.
    const Slot slot = boss::spawn_foe(ctx, kSetUpEyeRow);
    parts.great_eye(ctx, slot, at.spawn, at.rotation).give_back(scene);
    form.great_slots[i] = slot;
  }
  // 3.
  BossPart part = BossPart::reset();
  boss::spawn_shared_part(ctx, self, kSetUpEyeRow, self);
  part.shown = 1;
  part.collision = 1;
  part.hold = 0;
  part.rotation = at.rotation;
  // 4.
  part.act_table = boss::clip_table(ctx.combat_tables().ulvareth_c_anims);
  // 5.
  ps2f::Vec4 pos = at.spawn;
  // The body stands 500.0 lower in y than the spawn point and is then turned by the heading
  // between the two, which replaces the z of the rotation copied from the set-up points.
  pos.y = ps2f::sub(pos.y, kSetUpLowered);
  me(ctx).pos = pos;
  me(ctx).center = ctx.image(pos);
  part.rotation.z = heading(me(ctx).center, ctx.image(at.spawn));
  // 6.
  if (!part.act_table.empty() && part.act_table[0]) part.motion.set(*part.act_table[0], ctx.anim_lookup);
  // 7.
  form.anchor = at.home;
  form.wave.set("ANM_xx11wave", ctx.anim_lookup);
  // 8.
  scene.enlist(self);
  me(ctx).center = ctx.image(me(ctx).pos);
  // 9.
  std::vector<boss::LentPart> small;
  // All sixteen are spawned before the first is placed, and they stay lent until the last one is.
  // Reserving up front keeps the vector from moving them as it grows.
  small.reserve(kSmallEyes);
  for (std::size_t i = 0; i < kSmallEyes; ++i) small.push_back(parts.small_eye(ctx, boss::spawn_foe(ctx, kSetUpEyeRow)));
  for (std::size_t i = 0; i < kSmallEyes; ++i) {
    parts.place(small[i], ctx, self, static_cast<std::int32_t>(i));
    form.small_slots[i] = small[i].slot;
  }
  for (boss::LentPart& eye : small) std::move(eye).give_back(scene);
  // 10.
  part.aim_point = {at.aim.x, at.aim.y, at.aim.z, ps2f::kOne};
  part.aim_image = ctx.image(part.aim_point);
  part.tint_switch = 1;
  // 11.
  lend_eyes(form, scene);
  // 12.
  if (part.act_lock == 0) boss::set_group_act(part, form.small_eyes.entries, ctx, 0, 0, true);
  // 13.
  part.pattern_set = 1;
  part.tough = 0;
  part.pattern_position = 0;
  form.second_half = 0;
  // The position is zeroed first, then replaced by what pattern_step returns after reading the
  // first list from its start.
  part.pattern_position = pattern_step(form, part, ctx, ctx.combat_tables().ulvareth_c_first, 0);
  form.orb = {};
  form.anchor_offset = unit_w();
  form.hidden = false;
  form.half_done = false;
  form.summon_ready = 1;
  // 14.
  ctx.push_command(cmd::Instruction::plain(0));
  ctx.push_command(cmd::Instruction::word(3, kGrey));
  ctx.push_command(cmd::Instruction::word(1, kOnePointOhOne));
  // 15.
  Boss::begin_fight(part, ctx, kSetUpNear, kSetUpFar);
  if (camera_on(part)) open_third_view(part.view);
  // 16.
  for (std::size_t i = 0; i < form.great_eyes.entries.size(); ++i) {
    // Written while the great eyes are lent. The index runs from 0 to 2 in the order of their
    // slots.
    GreatEyeWords& eye = great_state(form.great_eyes.entries[i]);
    eye.owner = self;
    eye.index = static_cast<std::int32_t>(i);
  }
  // 17.
  give_eyes_back(form, scene);
  // 18.
  Boss body;
  body.def = def != nullptr ? def : &third_form_def();
  body.systems = systems::from_kinds(body.def->kinds);
  body.part = std::move(part);
  // The form has to live inside body.systems, so the state made there from the def's kinds is
  // found and overwritten. A def without kind 24, or whose state is not a ThirdForm, stops the
  // program here.
  const std::optional<systems::KindBorrow> own = systems::take_kind(body.systems, 24);
  auto* state = own ? dynamic_cast<ThirdForm*>(own->state) : nullptr;
  if (state == nullptr) tovel::fatal("the third form's def has its own");
  *state = std::move(form);
  return body;
}

}  // namespace tovel::battle::ulvareth::third
