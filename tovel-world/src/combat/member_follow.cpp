// The follow modes as party motion carries them out: the battle library's follow step
// over the area's state, with the member's world answering its queries and a blocked
// way going back to the stage as a route step.
#include "tovel/battle/follow/modes.h"
#include "tovel/world/combat/motion.h"

namespace tovel::world::motion {
namespace {

// The member motion's own handler as the follow step sees it: what the step hands over
// (a blocked way's route step, kind 6, with the member's position and the point it made
// for) goes to the stage the follow context holds, as the stage command of that kind.
class StageHandler final : public battle::follow::MemberMotion {
 public:
  explicit StageHandler(battle::Stage& stage) : stage_(&stage) {}
  std::int32_t request(const battle::follow::MemberRequest& r, battle::Scene&, battle::PartyAi&, std::int32_t,
                       std::int32_t) override {
    battle::StageCommand command;
    command.kind = static_cast<std::uint16_t>(r.kind);
    command.slot = static_cast<battle::Slot>(static_cast<std::uint32_t>(r.values[0]));
    if (r.kind == battle::follow::kBlockedWay) {
      battle::put_point_blocks(command, r.points[0], r.points[1]);
    } else {
      command.words[0] = static_cast<std::uint32_t>(r.values[1]);
      command.words[1] = static_cast<std::uint32_t>(r.values[2]);
    }
    return static_cast<std::int32_t>(stage_->act(command, battle::FrameInfo::defaults()));
  }

 private:
  battle::Stage* stage_;
};

}  // namespace

// The command's slot is the member; its first two words the target's tag (non-zero for
// a target) and slot. The step record's value is the control kind (1 steers round what
// blocks, 2 probes ahead and hands a blocked way over), and the follow anchor's first
// word keeps the heading a steer chose from one call to the next.
std::uint32_t MotionSteps::follow(FollowCx& cx, const battle::StageCommand& command, battle::Scene& scene,
                                  battle::PartyAi& party_ai, Rand&) {
  StageHandler handler(cx.stage);
  const battle::follow::MotionRecord& record = cx.world.member_motion;
  battle::follow::FollowCx follow{cx.tables, cx.members, handler, cx.party.members[0], cx.step.value};
  follow.step_factor = record.step_factor;
  follow.steer_heading = cx.anchor[0];
  follow.follow_distance = record.follow_distance;
  for (std::size_t i = 0; i < follow.party_ids.size(); ++i) {
    follow.party_ids[i] = cx.party.ids[i] == battle::Party::kNoId ? -1 : static_cast<std::int32_t>(cx.party.ids[i]);
  }
  follow.formation = record.formation;
  const battle::follow::MemberRequest request{
      .kind = command.kind,
      .values = {static_cast<std::int32_t>(command.slot), static_cast<std::int32_t>(command.words[0]),
                 static_cast<std::int32_t>(command.words[1])}};
  const std::int32_t answer = battle::follow::dispatch(follow, request, scene, party_ai, 0, 0);
  cx.anchor[0] = follow.steer_heading;
  return static_cast<std::uint32_t>(answer);
}

}  // namespace tovel::world::motion
