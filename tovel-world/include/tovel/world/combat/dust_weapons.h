#pragma once
// Two readers of the frame's new combat events that turn battle events into things of the
// world. The dust step registers the foes' dust sources, and makes dust from a source's
// burst and from a foe's dust points, each dust event put right behind the event that
// raised it so the effect host meets them in that order. The weapon step keeps each
// fighter's weapon state, runs it when the battle says its weapon acts, and keeps the live
// pieces the runs leave. Both run twice a frame over the events not handed over yet.
//
// What a weapon run yields and what a dust burst makes are the battle's to say; until its
// weapon and dust code is ported, `DustWeaponRules` answers for it: a run yields only its
// end, a burst makes nothing, so a fight shows no weapon pieces, weapon hits or dust.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/battle/geometry.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/combat/weapon_records.h"
#include "tovel/world/scene.h"

namespace tovel::battle {
struct Camera;
}

namespace tovel::world {

struct CombatState;
struct CombatEvent;

// The posted command kinds (over the foe commands' base) the two steps read: 13 sets the
// weapon's two values (the note's first two words), 14 makes it act, 15 bursts the slot's
// dust source (fifth word: whether it is active; first: the count of rows), 21 raises dust
// at a dust point (words: its row, its variant, a 16-bit value).
inline constexpr std::uint16_t kWeaponValuesNote = 13, kWeaponActsNote = 14, kDustBurstNote = 15,
                               kDustPointNote = 21;
// The battle events (tag 3) they read, and the one a dust point raises: the node's
// position, the point's two values in `value` and `index`, the note's 16-bit value in
// `cycle`.
inline constexpr std::uint8_t kMemberLeaves = 7, kWeaponSetUp = 8, kDustSource = 9, kDustPointBurst = 42;

// What a stage note of the two steps carries: its block name (the note's data; empty
// without), its six words and its five vectors.
struct StageNote {
  std::uint16_t kind = 0;
  std::string data;
  std::array<std::int32_t, 6> words{};
  std::array<ps2f::Vec4, 5> vectors{};
};
// The note a tag-4 event carries when it is one of the foe commands; none otherwise.
std::optional<StageNote> stage_note_of(const CombatEvent& event);

// One foe dust point: the node of the foe's body the dust rises from and two values of the
// point.
struct DustPoint {
  std::string node;
  std::array<std::int32_t, 2> values{};
};

// What a weapon run is given beside its state: the note that made it act, the slot's hit
// shape when it has one, the camera, the field's bounds and the player's position.
struct WeaponRun {
  const StageNote* note = nullptr;
  const MemberAim* hit_shape = nullptr;
  const battle::Camera* camera = nullptr;
  battle::FieldBounds bounds;
  ps2f::Vec4 player;
};

// The battle's side of the two steps. The defaults read the volume's combat tables and
// stand in for the battle code not ported yet (see above); tests script their own.
class DustWeaponRules {
 public:
  virtual ~DustWeaponRules() = default;
  // The weapon rows of the block, in order.
  virtual std::span<const qrEnemyWpInfo> weapon_rows(std::uint8_t volume, std::string_view table) const;
  // The dust point the note names: row `words[0]` of its block, rising from the foot its
  // variant (`words[1]`) names; none when the row lies outside the block.
  virtual std::optional<DustPoint> dust_point(std::uint8_t volume, const StageNote& note) const;
  // The dust rows the note's data selects.
  virtual std::vector<DustInfoRow> block_table(std::uint8_t volume, const StageNote& note) const;
  // Whether the volume's blocks let dust rise at the position.
  virtual bool block_test(std::uint8_t volume, const ps2f::Vec4& position) const;
  // The dust events a source's burst makes from the rows, its counters and the note.
  virtual std::vector<CombatEvent> burst_items(std::span<const DustInfoRow> rows, std::vector<std::uint16_t>& counters,
                                               const StageNote& note) const;
  // One act of the weapon: its items in order, the end last.
  virtual std::vector<WeaponItem> run(WeaponState& weapon, const WeaponRun& run) const;
  // The two values a note sets on the weapon.
  virtual void set_values(WeaponState& weapon, std::int32_t first, std::int32_t second) const;
};

// The rules of a running game.
const DustWeaponRules& default_dust_weapon_rules();

// The events from `start` on with the dust they raise woven in, each dust event right
// after its cause; the queue is left untouched when none of them raises dust. A start
// past the queue stops the program.
void dust_step(CombatState& state, std::size_t start, const DustWeaponRules& rules = default_dust_weapon_rules());

// What the weapon runs see of the world.
struct WeaponView {
  const battle::Camera* camera = nullptr;
  battle::FieldBounds bounds;
  ps2f::Vec4 player;
};
// The weapon events from `start` on, in order.
void weapon_step(CombatState& state, std::size_t start, const WeaponView& view,
                 const DustWeaponRules& rules = default_dust_weapon_rules());
// The slot's weapon state made anew from the first `count` rows of the block (none for a
// negative count).
void weapon_state_new(CombatState& state, battle::Slot slot, std::string_view table, std::int32_t count,
                      const DustWeaponRules& rules = default_dust_weapon_rules());

}  // namespace tovel::world
