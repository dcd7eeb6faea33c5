#pragma once
// What entry code sees of the world for one call, and what it reports back: world combat
// builds the context around its combat state, runs one entry routine and drains the
// events afterwards, in list order.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel {
class Rand;
class SaveData;
}  // namespace tovel

namespace tovel::battle {

struct Tables;
struct Scene;
struct EnemyState;
struct GimmickTable;
struct EncounterTable;
class EntryWorld;

// One thing entry code asks the world to show, play or load. The kinds and what they
// carry:
//   3 play `value` (the cue) at `position`      4 an object dropped at `position`
//   5 the area's last magic circle completed    6 `slot` left the scene's lists
//   7 `slot` removed, `value` its id            8, 9 the weapon-strike or dust `table`
//                                               for `slot`, `value` its count
//   10 the breath `table` row `value` for `slot`  11 `slot` is a marked race-10 foe
//   12 `value` a foe kind the class tuning found  13 `slot`'s circle shown (`value` 1) or
//                                                  hidden (0)
//   14 `value` 3 or 0: a ring update begins or ends 15 `slot`'s brightness `number`
//   16 `slot`'s particle `index`, its brightness `number` and cycle position `cycle`
//   17 `slot` was summoned by another foe
// Kinds 21, 32 and 39 place `slot`'s body at `position` by their `body`, and 31 turns it
// by the body's rotation.
// What the area shows and plays of the rest: 19 plays `value` at `position` with the
// `note` byte; 20 a voice of message `value`; 41 a flash of colour `value` over `number`
// frames, held `cycle` frames when `index` is 1.
struct EntryEvent {
  Slot slot = 0;
  std::uint8_t kind = 0;
  std::uint8_t note = 0;
  ps2f::Vec4 position;
  std::int32_t value = 0;
  std::int64_t index = 0;
  std::uint32_t number = 0;
  std::uint16_t cycle = 0;
  // 0 for none (a body of zeros), else 1 + the index of the event's body in the
  // context's `bodies`.
  std::uint16_t body = 0;
  std::string table;
  bool operator==(const EntryEvent&) const = default;
};
// A magic circle's ring sends an event for each of its particles every frame: the few
// events that place a body keep it beside the list, so each of the many stays small
// enough to be made with a few wide stores.
static_assert(sizeof(EntryEvent) <= 80);

// How a placing event sets its body: turned by `rotation`, its rows scaled by `scale`,
// and shown with the `look` (a percentage and a colour).
struct EntryBody {
  ps2f::Vec4 rotation, scale;
  std::array<std::uint32_t, 2> look{};
  bool operator==(const EntryBody&) const = default;
};

struct EntryCx {
  std::optional<Slot> player_slot;
  // The area's kind (0 town, 1 field, 2 dungeon), its ids for the three kinds and two
  // further words: together the entry key.
  std::int32_t area_kind = 0;
  std::array<std::int32_t, 3> ids{};
  std::array<std::int32_t, 2> further{};
  // Kept beside the key; the taken-object words carry it in their top bits.
  std::int32_t tag_word = 0;
  std::int32_t type_code = 0;
  // a * 1000000 + b * 1000 + c of the area's three keywords.
  std::int32_t area_code = 0;
  const Tables* tables = nullptr;
  const GimmickTable* gimmicks = nullptr;
  Scene* scene = nullptr;
  std::vector<EnemyState>* enemy_states = nullptr;
  EntryWorld* world = nullptr;
  Rand* random = nullptr;
  SaveData* save = nullptr;
  const EncounterTable* encounter = nullptr;
  std::vector<EntryEvent> events;
  // The bodies of this call's placing events, which name them by their `body`.
  std::vector<EntryBody> bodies;
  // The world's frame counter.
  std::uint16_t frame_counter = 0;
  // The race code's own 16-bit counter, stepped once a draw.
  std::uint16_t counter = 0;
  // Handed on to the enemy state's constructor.
  std::array<std::uint32_t, 2> state_values{};

  // (area kind, the id of that kind (0 for another kind), the two further words).
  std::array<std::int32_t, 4> key() const;
  // The id of the area for its kind `k` (0 to 2); 0 for another.
  std::int32_t id_for(std::int32_t k) const;

  // `event` reported with `body` kept beside it.
  void push_placing(EntryEvent event, const EntryBody& body);
  // The body an event of this call names; one of zeros for an event that names none.
  const EntryBody& body_of(const EntryEvent& event) const;

  // The parts every routine needs; a context built without one is a broken invariant.
  const Tables& tables_ref() const;
  Scene& scene_ref() const;
  std::vector<EnemyState>& states_ref() const;
  EntryWorld& world_ref() const;
  Rand& random_ref() const;
  SaveData& save_ref() const;
};

namespace entry {
void push_event(std::vector<EntryEvent>& events, EntryEvent event);
}  // namespace entry

}  // namespace tovel::battle
