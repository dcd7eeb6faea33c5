// Help messages by group and number from the map the save's byte chooses.
#include "tovel/fieldui/menus/help.h"

#include <array>

#include "tovel/data/savedata.h"
#include "tovel/data/sjis.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

namespace {

// A failed lookup becomes an empty record, so the box still opens and the voice event still goes
// out with the group and number asked for. The encoded lines and name stay in locals until the box
// call returns, because the arguments are built from them.
void open(FieldUiState& state, const FieldUiFrame& frame, std::uint16_t group, std::int32_t number, bool keep) {
  const HelpRecord record = help_text_lookup(frame, group, number).value_or(HelpRecord{});
  std::vector<Bytes> lines;
  for (const std::string& l : record.lines) lines.push_back(sjis::encode(l));
  std::vector<desktop::TextBytes> shown(lines.begin(), lines.end());
  Bytes name;
  if (record.name) name = sjis::encode(*record.name);
  const desktop::OptText line0 = record.name ? desktop::OptText(desktop::TextBytes(name)) : std::nullopt;
  if (keep)
    state.ctrl.box.ask_keep(record.word, line0, shown, frame_names(frame));
  else
    state.ctrl.box.ask(record.word, line0, shown, frame_names(frame));
  frame.push({.kind = event_kind::kVoice, .a = group, .b = number});
}

}  // namespace

// Gives nothing when the tables, the group or the number are missing. A negative number is turned
// away before the cast to std::size_t.
std::optional<HelpRecord> help_text_lookup(const FieldUiFrame& frame, std::uint16_t group, std::int32_t number) {
  if (!frame.personal || number < 0) return std::nullopt;
  // Without a save image the first map is used.
  const bool second = frame.context && frame.context->save && frame.context->save->u8_at(kHelpMapByte) != 0;
  const HelpMap& map = second ? frame.personal->help_2 : frame.personal->help_1;
  const auto found = map.find(group);
  if (found == map.end() || std::size_t(number) >= found->second.size()) return std::nullopt;
  const event::ScriptMessage& m = found->second[std::size_t(number)];
  return HelpRecord{m.lines, m.name, m.mode};
}

void open_help_text(FieldUiState& state, const FieldUiFrame& frame, std::uint16_t group, std::int32_t number) {
  open(state, frame, group, number, false);
}

// Differs from open_help_text only in calling ask_keep on the box instead of ask.
void open_help_text_keep(FieldUiState& state, const FieldUiFrame& frame, std::uint16_t group, std::int32_t number) {
  open(state, frame, group, number, true);
}

// With a hold already set nothing is pushed, so the events are not repeated.
void push_hold_events(FieldUiState& state, const FieldUiFrame& frame) {
  if (state.ctrl.hold == 0) push_getitem_events(state, frame);
}

}  // namespace tovel::fieldui
