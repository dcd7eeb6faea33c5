// The calls the menus share to pause and resume the field, change the partner the menu is
// about and post the party's chat lines.
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/ctrl.h"
#include "tovel/fieldui/frame.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

namespace {
constexpr std::uint64_t kNoPartner = 12, kPartner = 13;
}

void pause_field(FieldUiState& state, const FieldUiFrame& frame) {
  frame.push({.kind = event_kind::kPause});
  frame.push({.kind = event_kind::kHold, .a = 1});
  frame.push({.kind = event_kind::kFade});
  state.ctrl.hold = 1;
}

bool resume_field(FieldUiState& state, FieldUiFrame& frame) {
  const bool paused = state.ctrl.hold != 0;
  if (paused) frame.push({.kind = event_kind::kResume});
  display_pass(state, frame);
  return paused;
}

void set_partner_record(FieldUiFrame& frame, const std::optional<CharaView>& record) {
  const std::int32_t now = frame.subject ? frame.subject->reference : 0;
  const std::int32_t next = record ? record->reference : 0;
  if (next != now) {
    frame.previous_subject = std::move(frame.subject);
    frame.subject = record;
  }
  if (record)
    frame.push({.kind = kPartner, .a = next});
  else
    frame.push({.kind = kNoPartner});
}

void post_chat_line(FieldUiState& state, const FieldUiFrame& frame, std::span<const std::uint8_t> text) {
  if (const auto& first = frame.world.party[0]) {
    const desktop::PlayerNames names =
        frame.context ? desktop::PlayerNames::from_save(*frame.context) : desktop::PlayerNames{};
    state.ctrl.chat.set(first->reference, text, frame.font ? frame.font : &state.font, names);
  }
  frame.push({.kind = event_kind::kChatText, .text = Bytes(text.begin(), text.end())});
}

}  // namespace tovel::fieldui
