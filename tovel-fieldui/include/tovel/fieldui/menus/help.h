#pragma once
// Help messages: numbered records of the volume, grouped by a group number, that the
// lessons and the gate open in the own message window. The save block's byte 33835
// picks which of the two help maps every lookup reads.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovel::fieldui {

struct FieldUiState;
struct FieldUiFrame;

// An owned copy of a help record: its lines, its optional name line and the word the
// message window takes with the text.
struct HelpRecord {
  std::vector<std::string> lines;
  std::optional<std::string> name;
  std::uint32_t word = 0;
  bool operator==(const HelpRecord&) const = default;
};

// Byte 33835: not 0 reads the second help map.
inline constexpr std::size_t kHelpMapByte = 33835;

// Record `number` of the group; none for a missing group or a number past its end.
std::optional<HelpRecord> help_text_lookup(const FieldUiFrame& frame, std::uint16_t group, std::int32_t number);
// Opens the record as a question in the own box (an empty message when it is missing)
// and pushes kind 10 with the asked group and number. The keeping form leaves the box's
// mode words, for a message that follows another without closing.
void open_help_text(FieldUiState& state, const FieldUiFrame& frame, std::uint16_t group, std::int32_t number);
void open_help_text_keep(FieldUiState& state, const FieldUiFrame& frame, std::uint16_t group, std::int32_t number);
// Pauses the field for a lesson (kinds 5, 8 with 1 and 23) unless it is paused already.
void push_hold_events(FieldUiState& state, const FieldUiFrame& frame);

}  // namespace tovel::fieldui
