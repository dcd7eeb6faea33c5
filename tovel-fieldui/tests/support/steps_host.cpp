#include "steps_host.h"

#include <fmt/format.h>

#include "fieldui_fixture.h"

namespace tovel::fieldui::testing {

namespace {

// A book whose step, in the frames the script names, does what an item menu does: marks
// the control sequence as waiting for a use's commands.
class UsingBook final : public RecordBook {
 public:
  explicit UsingBook(const std::int32_t* frame) : frame_(frame) {}
  DrawList step(FieldUiState& state, FieldUiFrame& frame) override {
    if (*frame_ % 50 == 25) {
      frame.push({15, 0x1000000, 0x000A0005});
      state.ctrl.queue = ItemUseMarker{};
      state.ctrl.end_mode = static_cast<std::uint8_t>((*frame_ / 50) % 5);
    }
    DrawList pages;
    pages.push_back({.sheet = 16, .records = {SprRecord{.sheet = 16}}});
    return pages;
  }

 private:
  const std::int32_t* frame_;
};

// The pad of a frame: the cross held over frames 40 to 79, up tapped every 30 frames.
PadSample sample_of(std::int32_t frame) {
  PadSample s;
  if (frame % 120 >= 40 && frame % 120 < 80) s.buttons |= pad::kCross;
  if (frame % 30 == 3) s.buttons |= pad::kUp;
  return s;
}

}  // namespace

StepsHost::StepsHost() : state(small_state()), input(town_input()) {
  state->ctrl.book = std::make_unique<UsingBook>(&frame);
}

void StepsHost::step() {
  calls.clear();
  stick_to_directions(pad, sample_of(frame));
  // 1. Slot mode follows the event mode: an event runs over frames 100 to 199.
  state->set_slot_mode(frame % 300 >= 100 && frame % 300 < 200);
  calls.push_back(state->slot_mode ? "slot:on" : "slot:off");
  // 2. The event program's host calls.
  switch (frame % 97) {
    case 10: state->open_menu(static_cast<std::uint16_t>(frame % 40)), calls.push_back("open_menu"); break;
    case 20: state->menu_ban(true), calls.push_back("menu_ban:1"); break;
    case 30: state->menu_ban(false), calls.push_back("menu_ban:0"); break;
    case 40: state->item_get_menu(), calls.push_back("item_get_menu"); break;
    case 50: state->target_forbid(2), calls.push_back("target_forbid"); break;
    case 60: state->noise(3), calls.push_back("noise"); break;
    case 70: state->play_pass_done(), calls.push_back("play_pass_done"); break;
    default: break;
  }
  // 3. The flags and open menu the world is told.
  calls.push_back(fmt::format("flags:{:08x}/{}", state->world_flags(), state->open_menu_id()));
  // 6. The world's menu requests.
  if (frame % 13 == 5) {
    const WorldMenuRequest r{.kind = static_cast<std::uint16_t>(frame % 11),
                             .menu_or_arg = static_cast<std::uint16_t>(frame % 7),
                             .first_id = frame,
                             .second_id = frame + 1,
                             .menu = static_cast<std::uint16_t>(20 + frame % 30)};
    state->world_requests({&r, 1}, frame % 2);
    calls.push_back(fmt::format("requests:{}", r.kind));
  }
  if (frame % 41 == 7) {
    state->start_banner(frame % 3, 4, frame % 2);
    calls.push_back("banner");
  }
  if (frame % 89 == 60) {
    // A menu's fade continuation, as the key item menu leaves one.
    state->ctrl.pending = MenuStep::make(MenuStep::kFade, std::uint64_t(frame % 5) << 32 | 1);
    calls.push_back("fade");
  }
  // 7. The world enters its field state at the start and every 200 frames.
  if (frame % 200 == 0) {
    const std::int32_t rows[3] = {0, frame % 400 == 0 ? 1 : -1, -1};
    state->reset(context, value, std::span<const std::int32_t, 3>(rows), true, 1);
    calls.push_back("reset");
  }
  // 8. The frame.
  state->run_and_render(pad, input, context, value, frame, nullptr);
  calls.push_back(fmt::format("run:{}", state->draw.size()));
  // 9. The drain, with an item use carried out and the list drained again.
  const bool use = state->saved.has_value();
  drained.insert(drained.end(), state->events.begin(), state->events.end());
  calls.push_back(fmt::format("drain:{}", state->events.size()));
  state->events.clear();
  if (use) {
    ControlCommands commands;
    if (frame % 100 == 25) commands.push_back({battle::item::step::Se{18}});
    state->resume_item_use(std::move(commands), pad, context, value, frame, nullptr);
    drained.insert(drained.end(), state->events.begin(), state->events.end());
    calls.push_back(fmt::format("resume:{}", state->events.size()));
    state->events.clear();
  }
  // 10. The event message frame.
  if (state->slot_mode && state->event_message_frame()) calls.push_back("message_frame");
  ++frame;
}

std::vector<std::string> run_steps(int frames) {
  StepsHost host;
  std::vector<std::string> lines;
  for (int i = 0; i < frames; ++i) {
    host.step();
    std::string joined;
    for (const std::string& c : host.calls) joined += (joined.empty() ? "" : " ") + c;
    lines.push_back(fmt::format("{} {} {:016x}", i, joined, controller_hash(*host.state)));
  }
  return lines;
}

}  // namespace tovel::fieldui::testing
