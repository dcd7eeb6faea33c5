#include "tovel/world/fx.h"

namespace tovel::world {

EffectHostView& WorldFx::effect_host() {
  // Stateless, so every world without the game's host can share the one view.
  static EmptyEffectView empty;
  return empty;
}

}  // namespace tovel::world
