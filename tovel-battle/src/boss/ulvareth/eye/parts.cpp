// The third form's eyes with their own code: the small eyes, the killer eyes, the plunge's
// laser and the reflected beams.
#include <atomic>

#include "tovel/battle/boss/ulvareth/eye.h"
#include "tovel/battle/boss/ulvareth/killer_eye.h"
#include "tovel/battle/boss/ulvareth/laser.h"
#include "tovel/data/log.h"

namespace tovel::battle::ulvareth::third {

namespace {

const log::Target kBuiltEyesLog{"tovel_battle::ulvareth_eyes"};

// What the pool's small-object step leaves to the eyes: a laser or beam without its own
// record ends, told once.
bool step_small_state(PoolState& state, PoolObject& object, BattleCtx& ctx) {
  // The cast is null for any other pool state, which then goes to the shared step below.
  auto* small = dynamic_cast<SmallObject*>(&state);
  static std::atomic<bool> told{false};
  if (small != nullptr && (small->variant == kLaserVariant || small->variant == kOrbVariant)) {
    // exchange() sets the flag and returns its old value in one step, so only the first caller
    // logs the warning.
    if (!told.exchange(true)) kBuiltEyesLog.warn("a laser without its record ends");
    return false;
  }
  return unbuilt_eye_parts().small_object_step()(state, object, ctx);
}

// Binds the EyeParts interface to the small eyes, the killer eyes and the lasers. It has no fields
// of its own; all state lives in the parts and boxes it is given or returns.
class BuiltEyes final : public EyeParts {
 public:
  boss::LentPart great_eye(BattleCtx& ctx, Slot slot, const ps2f::Vec4& spawn, const ps2f::Vec4& rotation) override {
    return killer_eye::make(ctx, slot, spawn, rotation);
  }
  boss::LentPart small_eye(BattleCtx& ctx, Slot slot) override { return eye::make(ctx, slot); }
  void place(boss::LentPart& e, BattleCtx& ctx, Slot owner, std::int32_t index) override {
    eye::place(e, ctx, owner, index);
  }
  void follow_small(BattleCtx& ctx, boss::LentPart& e, const SmallEyeMaster& master) override {
    eye::step(ctx, e, master);
  }
  void follow_great(BattleCtx& ctx, boss::LentPart& e, BossPart& body, const GreatEyeMaster& master) override {
    // The form's body is passed on because a breaking eye spawns its burst in that body's pool.
    killer_eye::step(ctx, e, body, master);
  }
  void revive(BattleCtx& ctx, boss::LentPart& e, const GreatEyeMaster& master) override {
    killer_eye::launch(ctx, e, master);
  }
  void summon(BattleCtx& ctx, boss::LentPart& e, const GreatEyeMaster& master) override {
    killer_eye::obey(ctx, e, master);
  }
  PoolBox laser(BattleCtx& ctx, const ps2f::Vec4& start, const ps2f::Vec4& member, std::span<const ps2f::Vec4> path,
                std::span<const std::uint64_t> eyes) override {
    // new_beam() takes the eyes before the path, the reverse of this method's own order.
    return PoolBox(std::make_unique<laser::LaserBeam>(laser::new_beam(ctx, start, member, eyes, path)));
  }
  PoolBox orb(BattleCtx& ctx, const ps2f::Vec4& drop, const ps2f::Vec4& rotation, const ps2f::Vec4& scale,
              const ps2f::Vec4& target, std::int32_t first, std::int32_t second) override {
    // The laser is built by value and then moved to the heap, where the returned box owns it.
    return PoolBox(std::make_unique<laser::Laser>(laser::make(ctx, drop, rotation, scale, target, first, second)));
  }
  PoolStep small_object_step() override { return step_small_state; }
};

}  // namespace

// The object is made on the first call and shared by every later one, so callers hold a reference
// and must not free it.
EyeParts& eye_parts() {
  static BuiltEyes eyes;
  return eyes;
}

}  // namespace tovel::battle::ulvareth::third
