/*
 * Runs one frame of a story map's systems from the descriptor list its current entry calls for,
 * and picks the sky out of a set of systems.
 */
#include "tovel/world/story_map.h"

#include <algorithm>

namespace tovel::world {

void story_map_systems_update(StoryMapUpdate& context, AmbientUpdate& systems, bool force_first, std::int32_t a,
                              std::int32_t b) {
  if (context.entries.empty()) return;
  const std::size_t last = context.entries.size() - 1;
  // A negative index reads entry 0 and one past the end reads the last: with three entries, 7
  // reads entry 2.
  const std::size_t index = std::min<std::size_t>(static_cast<std::size_t>(std::max(context.current, 0)), last);
  const StoryMapEntry& entry = context.entries[index];
  const std::vector<SystemDescriptor>& list = force_first || entry.second.empty() ? entry.first : entry.second;
  context.counters = {};
  if (context.handed_back != nullptr) {
    context.handed_back->insert(context.handed_back->end(), context.last_requests.begin(), context.last_requests.end());
  }
  // Cleared only after the copy above, which would otherwise hand back nothing.
  context.last_requests.clear();
  systems.update(list, a, b);
}

BossArena story_map_sky(std::span<const StoryMapSystem> systems) {
  for (auto it = systems.rbegin(); it != systems.rend(); ++it) {
    if (it->kind == StoryMapSystem::kSky) return it->sky;
  }
  return {};
}

}  // namespace tovel::world
