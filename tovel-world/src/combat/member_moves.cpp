// The members' route steps and AI moves as party motion carries them out: the battle
// library's grid search and movement over the area's grid, with the world answering
// their host's questions.
#include <optional>

#include "tovel/battle/ai_move.h"
#include "tovel/battle/party.h"
#include "tovel/world/combat/chat_bridge.h"
#include "tovel/world/combat/fight_hooks.h"
#include "tovel/world/combat/motion.h"
#include "tovel/world/world.h"

namespace tovel::world::motion {
namespace {

// The route host of one member's call: the walk map comes from the fight's navigation
// world and a node's point from the members' world. The world keeps no path follower of
// its own over an area's navigation object, so node routes are left as they are.
class MemberNaviHost final : public battle::NaviHost {
 public:
  MemberNaviHost(const CombatState& state, battle::MemberWorld& world) : state_(&state), world_(&world) {}
  void refresh_walk_map(battle::NavGrid& grid) override {
    if (const battle::NavWorld* nav = fight_hooks(*state_).nav_world()) {
      battle::nav_grid::refresh(grid, battle::kGridRoutes, *nav);
    }
  }
  ps2f::Vec4 node_point(std::uint16_t index) const override { return world_->route_point(index); }

 private:
  const CombatState* state_;
  battle::MemberWorld* world_;
};

// A 16-byte block read as four console floats, lowest word first.
ps2f::Vec4 block_point(const Block& block) {
  return {static_cast<std::uint32_t>(block[0]), static_cast<std::uint32_t>(block[0] >> 32),
          static_cast<std::uint32_t>(block[1]), static_cast<std::uint32_t>(block[1] >> 32)};
}

}  // namespace

std::uint32_t MotionSteps::route_step(CombatState& state, battle::Slot slot, std::uint32_t step, battle::NavGrid& grid,
                                      battle::MemberWorld& world, const Block& from, const Block& to) {
  MemberNaviHost host(state, world);
  return static_cast<std::uint32_t>(state.party_ai.route_step(slot, static_cast<std::int32_t>(step), grid, host,
                                                              block_point(from), block_point(to)));
}

AiMoveAnswer MotionSteps::ai_move(const battle::StageCommand& command, const battle::FrameInfo&, battle::Stage& stage,
                                  AiMoveCx& cx) {
  CombatState& state = cx.state;
  if (!state.shared) return {};
  // What the area says of itself and where the save image lies are read under a borrow of
  // their own: the move's own requests borrow the context again.
  battle::AreaInfo area;
  std::optional<SaveData> scratch;
  SaveData* save = nullptr;
  {
    auto borrowed = cx.cell.borrow_mut();
    area = area_info(*borrowed, 0);
    save = &save_of(*borrowed, scratch);
  }
  const std::vector<battle::Slot> seen = battle::party_chain(state.entry_chains, 0);
  // What an AI move asks of the world goes to the stage party motion handed it, so a
  // request for the member's follow mode or volume comes back to party motion, and the
  // rest reaches riv everi's stage.
  StageAiWorld ai_world(stage);
  battle::AiCtx ctx{state.shared->tables, state.scene, state.party, *save, state.party_ai, area, seen,
                    state.world_random, ai_world};
  MemberNaviHost host(state, cx.world);
  battle::AiMotion motion{area.area_kind, cx.grid, cx.nodes, host};
  const auto [handled, value] = battle::ai_move::dispatch(command, ctx, motion);
  return {handled ? 1u : 0u, value};
}

}  // namespace tovel::world::motion
