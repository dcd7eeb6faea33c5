#pragma once
// The part of world combat's state that the world itself reads and writes: the shared
// combat data the area's battles are set up from, the battle generator with its step
// counter, the world's own generator, the gimmicks and town encounters the load hands
// in, and the scene's (character id, slot) list with each slot's status byte. World
// combat keeps the rest of its state beside these when it lands.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "tovel/battle/scene.h"
#include "tovel/data/mt19937.h"
#include "tovel/world/lights.h"
#include "tovel/world/records.h"
#include "tovel/world/scene.h"

namespace tovel::combat {
// What `load_area_combat` reads: the battle tables and the party's battle records.
struct CombatSetup;
// The gimmick bodies, entry circle and gimmick models of an area.
struct GimmickRecord;
// A town's encounter set-up.
struct TownEncounters;
// The player character's loaded body and hand props.
struct ModelRecord;
}  // namespace tovel::combat

namespace tovel::battle {
struct SavedChara;
}  // namespace tovel::battle

namespace tovel::world {

// World combat's operations that the world calls (combat_ops.h).
class CombatOps;

struct SceneEntry {
  std::int32_t id = 0;
  std::uint64_t slot = 0;
  friend bool operator==(const SceneEntry&, const SceneEntry&) = default;
};

// The party's scene slots: three (present, slot) places, the three ids and the count.
struct PartyRecord {
  struct Place {
    bool present = false;
    battle::Slot slot = 0;
  };
  std::array<Place, 3> places{};
  std::array<std::int32_t, 3> ids{-1, -1, -1};
  std::int32_t count = 0;
};

// A member's party-AI record as the world reads it: its AI id and whether the AI holds
// the member; whether the AI runs, and the value the area host hands it.
struct MemberAi {
  std::uint16_t ai_id = 0xFFFF;
  std::uint8_t hold = 0;
  std::uint8_t active = 0;
  std::int32_t host_value = 0;
};

// A status the talk host's frame hook applies once its frames have run out.
struct StatusTimer {
  bool active = false;
  battle::Slot slot = 0;
  std::array<std::int32_t, 2> value{};
  std::int32_t count = 0;
};

// Whether the party is alert: 0 calm, 1 alert, 2 calming; the frames the state holds;
// the range foes alert at (console float, negative: unlimited).
struct AlertState {
  static constexpr std::uint32_t kDefaultRange = 0x45098000u;  // 2200.0
  std::int32_t state = 0;
  std::int32_t hold = 0;
  std::uint32_t range = kDefaultRange;
  friend bool operator==(const AlertState&, const AlertState&) = default;
};

struct CombatState {
  // Bit value 4 of a slot's status byte: the character is leaving the area.
  static constexpr std::uint8_t kLeaving = 4;

  std::shared_ptr<const combat::CombatSetup> shared;
  std::vector<SceneEntry> pairs;
  // The status byte of each scene slot.
  std::vector<std::uint8_t> slot_status;
  std::shared_ptr<const combat::GimmickRecord> gimmicks;
  std::uint16_t gimmick_value = 0;
  std::shared_ptr<const combat::TownEncounters> encounters;
  WorldRandom world_random;
  Mt19937 mt;
  std::uint16_t mt_counter = 0;

  battle::Scene scene;
  std::optional<battle::Slot> player_slot;
  std::map<battle::Slot, battle::FollowAi> follow;
  std::map<battle::Slot, MemberAi> member_ai;
  std::map<battle::Slot, MemberRecord> members;
  std::vector<battle::Fighter> fighters;
  PartyRecord party;
  battle::PartyChains chains;
  std::array<StatusTimer, 16> status_timers{};
  AlertState alert;
  // Set by the first run of the area entry step.
  std::uint8_t entry_done = 0;
  // The negation of the party hold.
  std::uint8_t hold = 1;
  // World combat's operations; none until world combat is installed (combat_ops).
  std::shared_ptr<CombatOps> ops;
  // What the world's frame reads and writes beside them (scene.h).
  std::vector<BattleLogRecord> battle_log;
  std::uint32_t entry_value = 0;
  std::optional<RideParams> focus_point;
  std::optional<BossFight> boss;
  std::vector<std::vector<TrailQuad>> trails;
  std::vector<SlashGroup> slashes;
  std::vector<PendingSymbol> pending_symbols;
  std::vector<EffectRequest> pending_effects;
  std::vector<EffectNote> pending_notes;
  std::optional<SpecialChara> special;
  // The light sources of the frame: each member's own light, the boss parts' point
  // lights and the three maps of lights the frame's objects carry.
  WorldLights lights;
  std::vector<WorldRequest> requests;
  std::uint8_t area_request = 0;
  std::uint8_t ride_start = 0;
  // The rideable creature's record is loaded.
  std::uint8_t has_creature = 0;
  std::uint8_t stop = 0;
  std::uint8_t one_shot = 0;
  CameraPreset camera_preset;
  std::uint32_t camera_start = 0;
  // Null: absent.
  std::array<std::shared_ptr<const battle::SavedChara>, 18> chara_states{};

  // An empty scene and lists, an unseeded battle generator and the given world
  // generator state.
  static CombatState make(std::shared_ptr<const combat::CombatSetup> shared, std::uint64_t world_random) {
    CombatState state;
    state.shared = std::move(shared);
    state.world_random.state = world_random;
    return state;
  }
};

}  // namespace tovel::world
