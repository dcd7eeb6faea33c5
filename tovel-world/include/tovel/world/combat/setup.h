#pragma once
// An area's combat set-up: the volume's battle data read once into the shared record,
// the player's special body "ctu1body" with the weapon in its hands, and the enlistment
// of a placed character into the battle scene with its follow, party-AI and member
// records and its hit entry.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/data/savedata.h"
#include "tovel/data/volume.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/combat.h"

namespace tovel::chara {
class HitSet;
}

namespace tovel::combat {

using Built = std::expected<std::shared_ptr<const CombatSetup>, std::string>;

// The volume's battle data; the table store's identification error when the disc is of
// no known volume.
Built load_area_combat(const DiscSource& source);
// The same for a volume already identified.
std::shared_ptr<const CombatSetup> load_area_combat(Volume volume);

// The player's body: "CMP_trall" of "ctu1body" with the ids of its clump, its clips in
// the order the player's acts number them, the two-colour objects and the hands.
struct ModelRecord {
  static constexpr std::size_t kMotions = 26;
  chara::Prop body;
  std::vector<std::int32_t> ids;
  std::array<std::size_t, kMotions> motions{};
  chara::QrsFileRef file;
  std::uint32_t zero = 0;
  bool two_colour = false;
  std::array<std::optional<std::int32_t>, 2> colour_objects;
  std::vector<chara::PropAttachment> hands;
  chara::QrsFileRef weapon_file;
};

inline constexpr std::string_view kSpecialModel = "ctu1body";
// The body's clip of each of the player's acts, in act order.
const std::array<std::string_view, ModelRecord::kMotions>& special_motions();

// The record, or the loader's error or the name of the first object or clip missing.
std::expected<ModelRecord, std::string> load_special_model(const ArchiveRef& assets, std::string_view weapon);
// "MDL_{weapon}r" and "MDL_{weapon}l" into the right and left hands; a weapon file that
// does not load leaves the hands as they were.
void attach_special_hands(ModelRecord& record, const ArchiveRef& assets, std::string_view weapon);

}  // namespace tovel::combat

namespace tovel::battle {
// A party character's state kept while it is out of the fight: where it stood, its
// status block (the state word and the fifteen 16-bit values after it, little-endian),
// its modifiers and their timers (the same way), its speed factor, its condition look,
// its mode and death words and whether it was up.
struct SavedChara {
  bool present = false;
  ps2f::Vec4 position;
  ps2f::Vec4 center;
  std::array<std::uint8_t, 32> block{};
  std::array<std::uint8_t, 64> conditions{};
  std::uint32_t speed = ps2f::kOne;
  std::int32_t look = 0;
  std::uint64_t value = 0;
  std::uint16_t up = 1;
};
}  // namespace tovel::battle

namespace tovel::world {

// The member entry settings each world step rewrites: a wait value (0xFFFF before the
// first step), whether the world has stepped since the load, and whether members arrive.
struct MemberEntrySettings {
  std::uint16_t value = 0xFFFF;
  std::uint8_t stepping = 0;
  std::uint8_t arrival = 1;
};
MemberEntrySettings member_entry_settings(const CombatState& combat);

inline constexpr std::uint8_t kPlayerSide = 0x01, kMemberSide = 0x04;

// Where an enlisted character stands and what it joins with.
struct Enlistment {
  std::int32_t id = 0;
  ps2f::Vec4 position;
  // Radians (console float).
  std::uint32_t heading = 0;
  // Bit 2: the character stays out of the party list and takes its heading at once.
  std::uint32_t flags = 0;
  // The side bits the slot takes: the player's character (1) or a party member (4), the
  // bit that lets the party AI attack for it.
  std::uint8_t side = kPlayerSide;
  std::shared_ptr<const chara::Prop> body;
  // The area's bounds and its hit set, where the dynamic hit entry goes.
  Bounds bounds{0, 0, 0, 0};
  chara::HitSet* hits = nullptr;
  // The area's member entry point, when it has one.
  std::optional<ps2f::Vec4> entry_point;
  std::int32_t town = 0;
  std::int32_t value = 0;
  // Whether a saved state of the character brings back where it was, and whether it is
  // the player, whose slot becomes the player slot.
  bool restore = false;
  bool player = false;
};

// The character's scene slot with its records; the second is the id when its member
// record was made without a motion-set name, else 0.
std::pair<battle::Slot, std::int32_t> enlist_member(CombatState& combat, const SaveData& save,
                                                    const Enlistment& entry);

}  // namespace tovel::world
