#pragma once
// The start of a skill, the one way any actor begins one (it pays the cost, records the
// skill, decides the flags its action keeps and may roll the element bonus), and the
// effects the action lands with it: conditions and modifiers, heals and event marks.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/battle/note.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

// How a skill is started: an actor's own skill (pays SP and is recorded on the slot), a
// start that leaves the slot's skill fields alone, or an item acting as the user's skill
// (recorded with mode 9, never paid).
inline constexpr std::uint8_t kOwnStart = 0, kPlainStart = 1, kItemStart = 2;

// Skills with fixed roles.
inline constexpr std::int32_t kBasicAttack = 1, kHealX = 295;

// For world combat: kind 1 when the skill is aimed at another slot, kind 0 for a plain start.
struct StartEntry {
  std::uint8_t kind = 0;
  std::int32_t a = 0, b = 0;
  bool operator==(const StartEntry&) const = default;
};

struct SkillStart {
  std::vector<StartEntry> entries;
  std::uint16_t element_hit = 0;
  std::uint8_t reset_mark = 0;
  std::uint8_t strong = 0;
  // The effect lands as the action starts, not on a motion event.
  std::uint8_t hits_now = 0;
  std::uint8_t marks = 0;
  bool operator==(const SkillStart&) const = default;
};

// What one frame of the actions hands back besides its notes.
struct FlowFrameOut {
  Notes notes;
  std::vector<Slot> hit;
  std::vector<Slot> resisted;
  std::vector<std::int32_t> cues;
  std::uint32_t swings = 0;
  std::uint8_t heal_landed = 0;
  // The follow-up: the effect world combat asks the effect host for while the action
  // runs (255 none).
  std::uint8_t attack_class = 255;
  // Points an effect starts at (x and y, console floats): where a motion's hit was
  // resolved at a place for want of a standing target. And the extra list with its flag,
  // which world combat hands the effect host with the slots that resisted and a heal.
  std::vector<std::array<std::uint32_t, 2>> effect_points;
  std::vector<std::uint32_t> extra;
  std::uint8_t extra_flag = 0;
};

// One weapon effect a skill asks world combat for: the effect (40 to 45 by element), the
// weapon (0 or 1) and the attachment point (1 to 3). Twelve bytes, as the note carries it.
struct WeaponGlow {
  std::uint32_t effect = 0;
  std::uint32_t weapon = 0;
  std::uint32_t attachment = 0;
  bool operator==(const WeaponGlow&) const = default;
};

// A slot's weapon glow: the effect it asked for, 0 while none glows. A glow is asked for
// once; a plain basic attack puts it out.
struct WeaponGlowState {
  std::uint32_t effect = 0;
  bool operator==(const WeaponGlowState&) const = default;
};

// The weapon effects a support skill (or an element-bearing basic attack) asks for on a
// member's weapons; none for other slots, skills without an element, or a glow already lit.
std::vector<WeaponGlow> weapon_glow_requests(const std::vector<SkillRow>& skills, const Chara& slot,
                                             WeaponGlowState& state, std::int32_t skill);

// -1, 0 (basic or support for others), 1, 2, -2 or 3 by the skill's kind bits.
std::int32_t skill_target_kind(const std::vector<SkillRow>& skills, std::int32_t skill);

namespace skill {

// Starts skill `skill` of `actor` on `target`; none for skill 0.
std::optional<SkillStart> start(const std::vector<SkillRow>& skills, Scene& scene, Slot actor, Slot target,
                                std::int32_t skill, std::uint8_t type, bool reset_basic, Rand& rand);

// A condition or modifier skill on its target, or on every slot its area reaches; how many
// took hold.
std::uint32_t hit_targets(const Tables& tables, Scene& scene, std::optional<Slot> actor, Slot target,
                          std::int32_t skill, std::uint8_t type, bool no_roll, Rand& rand, FlowFrameOut& out);
// The same on one slot: whether it took hold.
bool hit_one(const Tables& tables, Scene& scene, Slot slot, std::int32_t skill, std::uint8_t type, bool no_roll,
             Rand& rand, FlowFrameOut& out);

// Event marks on the target, or on every slot of its side the skill's area reaches; the count.
std::uint32_t mark_targets(const Tables& tables, const Scene& scene, std::int32_t skill, Slot actor, Slot target,
                           Notes& notes);
// Event marks around a point for the sides recorded at the start; 0 without an area.
std::uint32_t mark_around(const Tables& tables, const Scene& scene, std::int32_t skill, Slot actor,
                          std::uint32_t side_flags, ps2f::Vec4 point, Notes& notes);

// The heal notes for the target, or for every slot of the actor's side the area reaches.
void heal_targets(const Tables& tables, const Scene& scene, Slot actor, Slot target, std::int32_t skill,
                  std::int32_t amount, Notes& notes);

}  // namespace skill
}  // namespace tovel::battle
