#pragma once
// The party menus' texts, converted once at the field UI's set-up: the top list's help,
// the five warnings, the two questions of sending members away, and each member's lines
// for joining and leaving, six tables indexed by member id.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tovel::fieldui {

struct FieldUi;
using Bytes = std::vector<std::uint8_t>;

// A member's record of a party line table: the message window's flags and its lines,
// without the source's trailing empty ones.
struct MemberLines {
  std::int32_t flags = 0;
  std::vector<Bytes> lines;
  bool operator==(const MemberLines&) const = default;
};

struct PartyTexts {
  std::vector<std::array<Bytes, 3>> help, warnings;
  std::array<Bytes, 2> remove_question, dismiss_question;
  // Tables 0 to 5: joining, joining later, joining unasked and later, leaving and later.
  std::array<std::vector<std::optional<MemberLines>>, 6> member_lines;
  bool operator==(const PartyTexts&) const = default;
};

// From the group's `party_help`, `party_warn`, `party_out_info` and `spc_msg0` to
// `spc_msg5`. A `party_out_info` of fewer than two entries stops through the store's
// index stop, as the call texts' table does.
PartyTexts party_texts(const FieldUi& fieldui);

}  // namespace tovel::fieldui
