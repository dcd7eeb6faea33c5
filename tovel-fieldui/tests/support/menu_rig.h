#pragma once
// A field menu driven a frame at a time through its own update handler over the small
// state: the frame is built afresh from the host record each step, as the area host
// does, and the frame's events are kept until the next step.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "fieldui_fixture.h"
#include "tovel/desktop/mail.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui::testing {

inline Bytes text_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

struct MenuRig {
  std::unique_ptr<FieldUiState> state;
  desktop::SaveContext context = desktop::SaveContext::make_default();
  PadFrame pad;
  HostInput input = town_input();
  std::int32_t counter = 0;
  FieldUiFrame frame;

  // The menu open and shown, with 92 lists.
  explicit MenuRig(MenuId id, std::int32_t volume = kSmallVolume) {
    state = small_state(volume);
    MenuController& c = state->ctrl;
    c.started = c.display_made = true;
    if (c.lists.size() < 92) c.lists.resize(92);
    c.current = c.requested = id;
    c.window_state = 2;
    c.levels.window = c.levels.cover = 128;
  }
  // The frame's context; the events of the last step are dropped.
  FieldUiFrame& next(std::uint32_t pressed = 0, std::uint32_t repeat = 0) {
    state->events.clear();
    pad.pressed = pressed, pad.repeat = repeat;
    frame = FieldUiFrame::build(input);
    frame.subject = input.subject;
    frame.previous_subject = input.previous_subject;
    state->fill_context(frame, pad, context, ++counter);
    return frame;
  }
  template <typename Update>
  std::optional<MenuStep> step(Update update, std::uint32_t pressed = 0, std::uint32_t repeat = 0) {
    next(pressed, repeat);
    return update(*state, frame);
  }
  MenuController& ctrl() { return state->ctrl; }
  MenuList& list() { return state->ctrl.lists[state->ctrl.current]; }
  SaveData& save() { return *context.save; }
  std::uint32_t confirm() const { return desktop::confirm_mask(context); }
  std::uint32_t cancel() const { return desktop::cancel_mask(context); }
  std::vector<std::int32_t> sounds() const { return sounds_of(state->events); }
  std::vector<std::uint64_t> kinds() const { return kinds_but_dim(state->events); }
  std::size_t count_kind(std::uint64_t kind) const {
    std::size_t n = 0;
    for (const FieldUiEvent& e : state->events) n += e.kind == kind;
    return n;
  }
  const FieldUiEvent* first_of(std::uint64_t kind) const {
    for (const FieldUiEvent& e : state->events)
      if (e.kind == kind) return &e;
    return nullptr;
  }
};

}  // namespace tovel::fieldui::testing
