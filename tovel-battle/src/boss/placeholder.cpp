// The world of a temporary boss context, kept apart from the hosts so the hit
// resolution's fuzzed sources need nothing else of the boss framework.
#include "tovel/battle/boss/hosts.h"

namespace tovel::battle {

PlaceholderWorld& placeholder_world() {
  static PlaceholderWorld world;
  return world;
}

}  // namespace tovel::battle
