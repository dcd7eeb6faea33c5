#pragma once
// What the hosts' party, camera and file-list operations ask of the world's neighbours:
// the battle camera's timed effects, the drain skill and the player's action list of the
// battle code, world combat's reload of an area's entries from a file list and its
// pending characters, and the ambient systems' entry-object pick of a town. The defaults
// do nothing and answer empty values, so a world without those neighbours answers its
// hosts as an area where nothing happens; the game installs the real subsystems, and
// tests install recording fakes.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/battle/drain.h"
#include "tovel/battle/scene.h"
#include "tovel/data/mt19937.h"
#include "tovel/world/camera.h"
#include "tovel/world/cast.h"
#include "tovel/world/neighbours.h"
#include "tovel/world/ride.h"
#include "tovel/world/world_parts.h"

namespace tovel::world {

class WorldState;

// A timed effect of the battle camera (a shake): its priority (the low four bits,
// signed), strength, time in frames and phase mode.
struct TimedAction {
  std::int32_t priority = 0;
  std::int32_t strength = 0;
  std::int32_t time = 0;
  std::int32_t mode = 0;
  friend bool operator==(const TimedAction&, const TimedAction&) = default;
};

// The drain skill's answer: the rolled results for the field UI, the user's new taint and
// whether the target leaves the fight (every target but a boss).
using DrainAnswer = battle::DrainResult;

// A drain's side effect where there is no fight: an effect that does nothing, no item lost.
inline battle::SideEffect no_side_effect() { return {{}, -1, -1, {}}; }

// Where a file-list reload takes the area's gimmick data from.
enum class GimmickData : std::uint8_t { Field, Town };

// One member of the party's first two chains as the host's party display shows it.
struct PartyDisplayMember {
  std::int16_t id = 0;
  std::array<std::int32_t, 2> values{};
  std::uint32_t flags = 0;
  friend bool operator==(const PartyDisplayMember&, const PartyDisplayMember&) = default;
};

// What the area host shows of the party each frame: the cast's flag markers, then the
// members of chain 1 and of chain 2.
struct PartyDisplay {
  FlagMarkers markers;
  std::vector<PartyDisplayMember> members;
};

class HostServices {
 public:
  virtual ~HostServices() = default;
  // The battle camera takes the timed effect into its effect slots (or refuses it),
  // drawing a random phase from `random` when the mode asks for one.
  virtual void camera_effect_request(battle::CameraShake& effects, const TimedAction& action, Lcg64& random);
  // The drain skill's step of the player against the target with the skill value (the
  // drain's kind); by default the battle's drain over world combat's scene.
  virtual DrainAnswer drain_step(WorldState& world, battle::Slot player, battle::Slot target, std::int32_t value);
  // The erosion a drain leaves on the player or the party; by default world combat's
  // drain step, the battle's side effect over its scene and party drawing from the
  // world's generator (or first from the two values a stored request keeps).
  virtual battle::SideEffect drain_side_effect(WorldState& world, battle::Slot player);
  // World combat's list of the actions the player may take now; world combat reads the
  // save image's option flag itself.
  virtual std::vector<std::int32_t> player_action_list(WorldState& world, battle::Slot player,
                                                       std::array<std::int32_t, 2> values);
  // World combat marks the area's foes again from the parameters' file lists, loads the
  // gimmick models they can bring and sets the entry objects up anew. Answers the new
  // gimmick record; none keeps the loaded one.
  virtual std::optional<Gimmicks> reload_gimmicks(WorldState& world, const EntryParams& params, GimmickData data);
  // The ambient systems' entry-object request of a town index, and their pick of entry
  // objects for it with the battle generator and the running entry count.
  virtual std::optional<EntryRequest> town_entry_request(const WorldState& world, std::int32_t town_index);
  virtual EntryObject pick_entry_objects(const EntryRequest& request, Mt19937& rng, std::uint32_t counter);
  // World combat's pending characters, taken out and made into world character records.
  virtual std::vector<WorldChara> take_pending_characters(WorldState& world);
};

}  // namespace tovel::world
