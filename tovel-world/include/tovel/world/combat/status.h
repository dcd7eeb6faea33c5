#pragma once
// What world code changes of the battle outside the frame steps: a status condition put
// on a slot when an event or a timer asks for it, the party's stored conditions written
// back and every party slot recovered, and the active foes' conditions cleared. The
// notes they cause reach the note handler as a fight's would.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "tovel/battle/camera.h"
#include "tovel/battle/note.h"
#include "tovel/world/records.h"

namespace tovel::battle {
struct SavedChara;
}

namespace tovel::world {

struct CombatState;
struct FollowCamera;

// Where the notes of a call outside the frame steps go: the note with the wrap box and
// the caller's flag.
class WorldNotes {
 public:
  virtual void handle(const battle::BattleNote& note, const Bounds& box, std::uint8_t flag) = 0;

 protected:
  ~WorldNotes() = default;
};

// The part of the camera record a battle call may own for its length: the shake's
// request slots and running shake, and the battle camera.
struct CameraState {
  battle::CameraShake shake;
  battle::Camera camera;
};
// Moves the state out, leaving the record's request slots free, the running shake and
// every preset zeroed, selector 1 and the square-root byte 0.
CameraState take_camera_state(FollowCamera& record);
// Moves a taken state back into the record.
void give_camera_state(FollowCamera& record, CameraState state);

struct StatusRequest {
  battle::Slot target = 0;
  std::optional<battle::Slot> source;
  std::uint32_t condition = 0;
  std::array<std::int32_t, 2> value{};
};

// Puts the condition on the target with the combat random state. The battle's second
// generator is set aside for the call (a condition drawing from it gets an unseeded one),
// so a fight's sequence never moves; the camera record is lent and given back.
void apply_status_effect(CombatState& combat, FollowCamera& camera, const StatusRequest& request, const Bounds& box,
                         WorldNotes& notes);

// The party characters' stored states by character id (null: none), as the combat state
// and the party keep them.
using PartyOverrides = std::array<std::shared_ptr<const battle::SavedChara>, 18>;

// Each party pair's slot takes its character's stored conditions (only when `apply`), then
// comes back from reviving or has its conditions cleared when down.
void set_party_params(CombatState& combat, bool apply, const PartyOverrides& overrides, const Bounds& box,
                      std::uint8_t note_flag, WorldNotes& notes);
// The active foes of chain 0 lose their conditions; a shown look is dropped with its event.
void refresh_party_entries(CombatState& combat);

}  // namespace tovel::world
