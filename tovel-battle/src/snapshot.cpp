#include "tovel/battle/snapshot.h"

#include "tovel/battle/scene.h"

namespace tovel::battle {

Chara snapshot(const Scene& scene, Slot slot) {
  Chara copy = scene.at(slot);
  FoeRecord* foe = copy.foe();
  if (foe != nullptr && foe->shared.state == SharedState::Elsewhere) {
    // The owner's values are read through the scene; an owner that is no foe has none,
    // and the copy keeps the redirection it had.
    if (const FoeStats* owner = scene.shared_param(slot)) foe->shared = SharedParam{SharedState::Here, 0, *owner};
  }
  return copy;
}

}  // namespace tovel::battle
