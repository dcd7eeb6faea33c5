// The third form's eyes as they stand until the eyes' own code arrives: bare part bodies
// of the eye defs that do nothing of their own, and a laser and an orb that end as soon as
// the pool steps them, so that the volley and the plunge, which wait for them, end.
#include <atomic>

#include "boss/ulvareth/third/detail.h"
#include "tovel/battle/boss/part_services.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/data/log.h"

namespace tovel::battle::ulvareth::third {

namespace {

const log::Target kEyesLog{"tovel_battle::ulvareth_third"};

void tell_once(std::atomic<bool>& told, const char* what) {
  if (!told.exchange(true)) kEyesLog.warn("{} not built yet", what);
}

// A part body of the def with its own system's fresh state.
template <class State>
boss::LentPart bare_eye(PartDef which, std::uint8_t kind, Slot slot) {
  const BossDef& def = part_def(which);
  BossSystem own;
  own.kind = kind;
  own.owned = CloneBox<SystemState>(std::make_unique<State>());
  return boss::LentPart::make(def, BossPart::reset(), systems::from_kinds(def.kinds), std::move(own), slot);
}

bool end_small_object(PoolState& /*state*/, PoolObject& /*object*/, BattleCtx& /*ctx*/) {
  static std::atomic<bool> told{false};
  tell_once(told, "Ulvareth's laser and orb are");
  return false;
}

class UnbuiltEyes final : public EyeParts {
 public:
  boss::LentPart great_eye(BattleCtx& /*ctx*/, Slot slot, const ps2f::Vec4& /*spawn*/,
                           const ps2f::Vec4& /*rotation*/) override {
    tell_once(told_great_, "Ulvareth's killer eyes are");
    return bare_eye<GreatEyeState>(PartDef::killer_eye, kGreatEyeKind, slot);
  }
  boss::LentPart small_eye(BattleCtx& /*ctx*/, Slot slot) override {
    tell_once(told_, "Ulvareth's eyes are");
    return bare_eye<SmallEyeState>(PartDef::eye, kSmallEyeKind, slot);
  }
  void place(boss::LentPart& eye, BattleCtx& /*ctx*/, Slot owner, std::int32_t index) override {
    SmallEyeWords& s = steering(eye);
    s.owner = owner;
    s.index = index;
    eye.body->part.act_lock = detail::kHeld;
    eye.body->part.act = 0;
    eye.body->part.act_timer = 0;
  }
  void follow_small(BattleCtx&, boss::LentPart&, const SmallEyeMaster&) override {}
  void follow_great(BattleCtx&, boss::LentPart&, BossPart&, const GreatEyeMaster&) override {}
  void revive(BattleCtx&, boss::LentPart&, const GreatEyeMaster&) override {}
  void summon(BattleCtx&, boss::LentPart&, const GreatEyeMaster&) override {}
  PoolBox laser(BattleCtx&, const ps2f::Vec4&, const ps2f::Vec4&, std::span<const ps2f::Vec4>,
                std::span<const std::uint64_t>) override {
    return {};
  }
  PoolBox orb(BattleCtx&, const ps2f::Vec4&, const ps2f::Vec4&, const ps2f::Vec4&, const ps2f::Vec4&, std::int32_t,
              std::int32_t) override {
    return {};
  }
  PoolStep small_object_step() override { return end_small_object; }

 private:
  std::atomic<bool> told_{false}, told_great_{false};
};

}  // namespace

EyeParts& unbuilt_eye_parts() {
  static UnbuiltEyes eyes;
  return eyes;
}

}  // namespace tovel::battle::ulvareth::third
