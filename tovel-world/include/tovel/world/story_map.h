#pragma once
// The story map's two hooks the world keeps for the area maps: the frame's update of its
// ambient systems from the current entry's descriptor list, and the sky colours a boss
// fight on the story map takes from its last sky system.
#include <cstdint>
#include <span>
#include <vector>

#include "tovel/world/area.h"
#include "tovel/world/records.h"

namespace tovel::world {

// One ambient system an entry lists: its kind and the index of its saved value.
struct SystemDescriptor {
  std::int32_t kind = 0;
  std::int32_t index = 0;
  friend bool operator==(const SystemDescriptor&, const SystemDescriptor&) = default;
};

// A story-map entry's two descriptor lists; an empty second list is none.
struct StoryMapEntry {
  std::vector<SystemDescriptor> first;
  std::vector<SystemDescriptor> second;
};

// An ambient system of the story map as its sky is read: the kind and, for the sky
// systems (kind 36), the two colours and the mode.
struct StoryMapSystem {
  static constexpr std::int32_t kSky = 36;
  std::int32_t kind = 0;
  BossArena sky;
};

// The ambient systems' frame update with a descriptor list and the two values.
class AmbientUpdate {
 public:
  virtual void update(std::span<const SystemDescriptor> list, std::int32_t a, std::int32_t b) = 0;

 protected:
  ~AmbientUpdate() = default;
};

struct StoryMapUpdate {
  std::span<const StoryMapEntry> entries;
  std::int32_t current = 0;
  std::array<std::uint32_t, 2> counters{};
  // The requests the systems raised last frame, handed back into `handed_back`.
  std::vector<HostRequest> last_requests;
  std::vector<HostRequest>* handed_back = nullptr;
};

// The current entry (clamped at 0) gives the list: the first when forced, else the
// second when it has one. The counters clear, last frame's requests go back, and the
// systems update with the list. Without entries nothing updates.
void story_map_systems_update(StoryMapUpdate& context, AmbientUpdate& systems, bool force_first, std::int32_t a,
                              std::int32_t b);

// The last sky system's colours and mode, or no arena (mode 2, zero colours).
BossArena story_map_sky(std::span<const StoryMapSystem> systems);

}  // namespace tovel::world
