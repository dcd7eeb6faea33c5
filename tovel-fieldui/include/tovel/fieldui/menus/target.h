#pragma once
// The target menu (id 65): whom a skill or an item from the skill or item menu acts on.
// It lists the party members and the area's characters within reach, marks the one under
// the cursor as the list window's record, and hands the use to the host: an item use, a
// skill use (the menus wait for the host through `target_resume`) or a drain's targets.
// `marked_targets` is the rule by which the display pass marks targets on the screen.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "tovel/fieldui/frame.h"

namespace tovel::fieldui {

struct FieldUiState;
struct MenuStep;
struct MenuHandlers;

// Kinds the target menu pushes: a skill used on a target, a drain's target, and the
// player's gauge after the drain's cost.
namespace event_kind {
inline constexpr std::uint64_t kTargetSkill = 14, kDrainTarget = 16, kDrainGauge = 17;
}

inline constexpr std::size_t kMaxCandidates = 8, kMaxMarked = 12;

// The records the display pass marks: in list order, the fit ones of kind bits 5 to 7,
// at most twelve.
struct MarkedTargets {
  std::array<CharaView, kMaxMarked> records;
  std::size_t count = 0;
};
void marked_targets(const FieldUiFrame& frame, MarkedTargets& out);

// The candidates of the current skill or item, party slots first, at most eight.
struct TargetCandidates {
  std::array<CharaView, kMaxCandidates> records;
  std::size_t count = 0;
};

// What an area skill's reach is read from: its id, its area radius and its area flags.
struct AreaSkill {
  std::int32_t id = -1;
  float radius = 0;
  std::uint32_t flags = 0;
};
// The skill's row as an area skill; none past the skill table.
std::optional<AreaSkill> area_skill(const FieldUiState& state, std::int32_t skill);
// The area target list gathered afresh: the ids of the records of `current`'s group,
// other than `current`, able to act (and drainable with `drains_only`), whose ground
// distance from `centre` is within the radius and their own, at most sixteen.
void add_area_targets(FieldUiState& state, const FieldUiFrame& frame, const AreaSkill& skill,
                      std::span<const float, 3> centre, const CharaView& current, bool drains_only);

std::optional<MenuStep> target_update(FieldUiState& state, FieldUiFrame& frame);
// The continuation of a skill use: the step's type and value bytes.
std::optional<MenuStep> target_resume(FieldUiState& state, FieldUiFrame& frame, std::uint8_t type,
                                      std::uint8_t value);
void install_target_menu(MenuHandlers& handlers);

}  // namespace tovel::fieldui
