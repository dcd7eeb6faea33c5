#pragma once
// The party AI's decision as world combat hands it to each member's frame: the battle
// library's once-a-frame decision over the fight's own state and standing orders.
#include <vector>

#include "tovel/battle/fellow_frame.h"
#include "tovel/battle/party_ai/queries.h"
#include "tovel/data/savedata.h"
#include "tovel/world/combat.h"

namespace tovel::world {

// `party_ai::decide` for the member whose frame runs, with the area and save image of the
// frame's call, the foes of chain 0 as those the party sees and `world` as the host's
// event handler. The member frame calls it only for slots with an AI record, so a member
// the fight never enlisted is never asked.
class PartyDecision final : public battle::fellow::Decision {
 public:
  PartyDecision(CombatState& state, const battle::AreaInfo& area, SaveData& save, battle::AiWorld& world);
  void decide(battle::fellow::FellowCx& cx, battle::Slot slot) override;

 private:
  CombatState* state_;
  const battle::AreaInfo* area_;
  SaveData* save_;
  battle::AiWorld* world_;
  std::vector<battle::Slot> seen_;
};

}  // namespace tovel::world
