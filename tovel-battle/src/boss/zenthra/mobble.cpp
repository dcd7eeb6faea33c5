// The Mobbles as the core sees them: their records, the list entry each is on, their
// set-up and, until their own fight arrives, a stand-in frame that answers the modes the
// core sets.
#include "tovel/battle/boss/zenthra/mobble.h"

#include "boss/zenthra/detail.h"
#include "tovel/battle/boss/part_services.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/chara.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::zenthra {

namespace {

using namespace detail;

// Frames a recalled or beaten stand-in takes to fade home.
constexpr std::uint32_t kHomeFrames = 30;

// The Mobbles' own hit reactions come with their fight; until then a hit on one is the
// core's business alone.
void mobble_system_step(BossSystem& /*system*/, std::uint8_t /*phase*/, BossPart& /*part*/, BossSystems& /*others*/,
                        BattleCtx& /*ctx*/) {}

void go_home(BossPart& part, MobbleState& r, BattleCtx& ctx) {
  r.stand_in_frames = 0;
  part.hold = 1;
  part.shown = 0;
  r.mode = kHomeToo;
  r.launched = 0;
  r.launch_flag = 0;
  ctx.scene->delist(ctx.current);
  part.set_act(ctx, 0, 1, true);
}

}  // namespace

bool MobbleState::same(const SystemState& other) const {
  const auto* o = dynamic_cast<const MobbleState*>(&other);
  return o != nullptr && static_cast<const MobbleWords&>(*o) == static_cast<const MobbleWords&>(*this);
}

const BossSystemOps kMobbleOps{nullptr, mobble_system_step, nullptr};

MobbleState& record_of(boss::LentPart& mobble) {
  auto* s = dynamic_cast<MobbleState*>(mobble.own.owned.get());
  if (s == nullptr) tovel::fatal("a system the def names");
  return *s;
}

const MobbleState& record_of(const boss::LentPart& mobble) {
  const auto* s = dynamic_cast<const MobbleState*>(mobble.own.owned.get());
  if (s == nullptr) tovel::fatal("a system the def names");
  return *s;
}

namespace mobble {

boss::LentPart setup(BattleCtx& ctx, Slot slot, Slot /*core*/, std::int32_t index, std::int32_t fight) {
  BossPart part = BossPart::reset();
  boss::spawn_shared_part(ctx, slot, kMobbleRow, slot);
  for (const std::optional<std::string_view>& clip : ctx.combat_tables().zenthra_mobble_anims) {
    part.act_table.push_back(clip ? std::optional<std::string>(*clip) : std::nullopt);
  }
  ctx.scene->at(slot).pos = {0, 0, 0, ps2f::kOne};
  part.rotation.z = boss_detail::kHalfPi;
  part.motion.set("ANM_ex0gnut0", ctx.anim_lookup);
  as_slot(ctx, slot, [&] { part.set_act(ctx, 0, 0, true); });
  auto state = std::make_unique<MobbleState>();
  state->index = index;
  state->family = static_cast<std::uint16_t>(fight);
  const BossDef& def = part_def(PartDef::mobble);
  BossSystem own{kMobbleKind, {}, &kMobbleOps, CloneBox<SystemState>(std::move(state))};
  return boss::LentPart::make(def, std::move(part), systems::from_kinds(def.kinds), std::move(own), slot);
}

void body_step(BattleCtx& ctx, Slot slot, boss::LentPart& mobble, std::span<const std::int16_t> /*acts*/) {
  BossPart& part = mobble.body->part;
  MobbleState& r = record_of(mobble);
  if (part.hold != 0) return;
  as_slot(ctx, slot, [&] {
    // Its own count, not the act's: a recall repeated while it fades does not start the
    // fade again.
    if (part.act == 14) {
      if (++r.stand_in_frames >= kHomeFrames) go_home(part, r, ctx);
      return;
    }
    r.stand_in_frames = 0;
    switch (r.mode) {
      case kLaunched:
        if (ctx.scene->enlist(slot)) {
          part.shown = 1;
          part.enable_hits(ctx);
        }
        // Beaten by the party, it falls back to the core as a recalled one does.
        if (ctx.scene->at(slot).hp <= 0) part.set_act(ctx, 14, 2, true);
        return;
      case kReturning:
        r.mode = r.saved_mode != 0 ? r.saved_mode : kLaunched;
        part.enable_hits(ctx);
        return;
      default:
        return;
    }
  });
}

}  // namespace mobble
}  // namespace tovel::battle::zenthra
