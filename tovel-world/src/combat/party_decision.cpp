// The party AI's decision as world combat hands it to each member's frame.
#include "tovel/world/combat/party_decision.h"

#include "tovel/battle/party.h"
#include "tovel/battle/party_ai/decide.h"

namespace tovel::world {

PartyDecision::PartyDecision(CombatState& state, const battle::AreaInfo& area, SaveData& save,
                             battle::AiWorld& world)
    : state_(&state), area_(&area), save_(&save), world_(&world),
      seen_(battle::party_chain(state.entry_chains, 0)) {}

void PartyDecision::decide(battle::fellow::FellowCx& cx, battle::Slot slot) {
  battle::AiCtx ctx{cx.tables, cx.scene, cx.party, *save_, cx.party_ai, *area_, seen_, cx.rand, *world_};
  // The answer tells the host it turned or stepped the member itself; the member frame
  // goes on the same either way.
  (void)battle::party_ai::decide(ctx, state_->orders, slot);
}

}  // namespace tovel::world
