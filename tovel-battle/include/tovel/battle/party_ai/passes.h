#pragma once
// The cure and buff passes' own rules: the class of a skill row, which decisions a pass
// runs on, and how a priority row of status kinds opens into the list the pass walks.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tovel/battle/party_ai/member_cx.h"
#include "tovel/battle/tables.h"

namespace tovel::battle::party_ai {

// The pass that looks for a debuff to remove, and the one that looks for a buff to give.
inline constexpr std::uint8_t kCurePass = 0, kBuffPass = 1;
// A priority row's entries: the preferred kind and then the others, and all six kinds.
inline constexpr std::uint16_t kPreferredKinds = 0xFFFE, kAllKinds = 0xFFFF;

// The class of a skill's row, as the member control reads it too: skill 1 is class 0,
// an id outside the rows -1.
std::int32_t skill_class(const Tables& tables, std::uint32_t skill);

// Whether the pass may run on this decision: the member's control state allows it (bit 3
// the cure pass, bit 4 the buff pass), and either a cure is wanted now or the decision
// count falls on the volume's period (35; 55 and 90 on the first volume).
bool pass_due(std::uint8_t volume, std::uint8_t pass, std::uint8_t control_state, bool urgent,
              std::int32_t decision_count);

// A priority row opened into status kinds: a plain kind as it is, the preferred kind of
// `ordered` (0 when the preference is past the list) and then its others (all six then),
// all of `all` in order; other entries with the top bit set are skipped.
std::vector<std::uint16_t> expand_priority(std::span<const std::uint16_t> row, const std::array<std::int16_t, 6>& all,
                                           const std::array<std::int16_t, 6>& ordered, std::int32_t preference);

// The member's priority list of status kinds for the pass, expanded: the character's row of
// the pass's index table (row 0 past the table, none for an index above 2).
std::vector<std::uint16_t> status_list(const MemberCx& cx, Slot slot, std::uint8_t pass);

// The member's cure or buff pass on this decision; true when it used its turn.
bool status_pass(MemberCx& cx, Slot key, std::uint8_t pass);

// Whether anybody needs the pass: 1 with the party AI's value, -1 when nobody does.
struct PassSearch {
  std::int32_t answer = -1;
  std::int32_t value = 0;
};
PassSearch status_pass_search(MemberCx& cx, Slot key, std::uint8_t pass);

// Whether a skill of the class is asked of the member by a message on the board, or, when
// `recent`, was asked by the member in the last 37 frames of the history.
bool class_in_flight(const Tables& tables, const PartyAi& party_ai, Slot key, std::int32_t skill_class,
                     bool recent);

// The skill a request message asks for: family 7 names an item whose skill it is (0 past
// its list), the others carry the skill.
std::int32_t requested_skill(const Tables& tables, const BoardMessage& m);

}  // namespace tovel::battle::party_ai
