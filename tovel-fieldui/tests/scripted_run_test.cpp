// The field UI driven as the area host drives it, frame by frame through `run` and the
// event drain: the top menu over a readable item, a scripted run with a fixed outcome and
// a soak of random pads that must always let the control sequence end.
#include <gtest/gtest.h>

#include <string>

#include "drain.h"
#include "fieldui_fixture.h"
#include "tovel/data/rng.h"
#include "tovel/desktop/mail.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace scripted_run_test {

namespace step = battle::item::step;
constexpr std::uint32_t kUp = 0x1000, kDown = 0x4000;
constexpr std::int32_t kReadable = 0x000F002A;  // key item 42

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Menu 3 stands for the item menu: entering it uses the readable item, which closes the
// menus once its pages have been read.
std::optional<MenuStep> use_readable(FieldUiState& state, FieldUiFrame& frame) {
  if (state.ctrl.step == 0) {
    push_item_use(state, frame, 0x1000000, kReadable, 1);
    state.ctrl.step = 1;
  }
  return std::nullopt;
}

struct HostRig {
  std::unique_ptr<FieldUiState> state = testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  std::uint64_t value = 5;
  PadFrame pad;
  HostInput input = testing::town_input();
  std::int32_t counter = 0;
  testing::RecordingHost host;
  std::vector<FieldUiEvent> events;
  std::vector<std::string> pages;  // each page's first line as it opened

  HostRig() {
    MenuController& c = state->ctrl;
    c.lists.resize(20);
    MenuList& top = c.lists[0];
    top.items = {3, 4, 5, 6, 7, 8, 9};
    top.rows_shown = top.item_count = 7;
    state->handlers.slot(3).update = &use_readable;
    const auto message = [](std::string_view a) { return std::array<Bytes, 3>{bytes(a), {}, {}}; };
    state->personal.control.item_pages = {{42, {message("page one"), message("page two")}, {message("parody")}}};
    host.carry_out = [](const testing::ItemUse& use) -> std::optional<ControlCommands> {
      return ControlCommands{{step::Se{74}}, {step::Epitaph{use.item & 0xFFFF, false}}};
    };
    input.area_number = 8;
    input.place_kind = 1;
  }
  void frame(std::uint32_t pressed = 0, std::uint32_t repeat = 0) {
    pad.pressed = pressed;
    pad.repeat = repeat;
    state->run(pad, input, context, value, ++counter);
    host.drain(*state, pad, context, value, counter);
    events.insert(events.end(), host.passed.begin(), host.passed.end());
    host.passed.clear();
    const auto& line = state->ctrl.box.lines[0];
    if (state->ctrl.pages && state->ctrl.pages->phase == 1 && state->ctrl.pages->delay == 5 && line)
      pages.emplace_back(line->begin(), line->end());
  }
  std::vector<std::int32_t> sounds() const { return testing::sounds_of(events); }
  std::uint32_t confirm() const { return desktop::confirm_mask(context); }
};

struct Outcome {
  std::uint64_t hash;
  std::vector<std::int32_t> sounds;
  std::vector<std::string> pages;
  MenuId current;
  std::size_t queue;
};

// Opens the top menu, moves to the leave row and is refused in area 8, moves back to the
// first row, reads both pages of the readable item and lets the menus close.
Outcome scripted_run() {
  HostRig rig;
  rig.frame();  // the first party view
  rig.state->open_menu(0);
  for (int f = 0; f < 10; ++f) rig.frame();
  for (int i = 0; i < 6; ++i) rig.frame(0, kDown), rig.frame();
  rig.frame(rig.confirm());
  for (int i = 0; i < 6; ++i) rig.frame(0, kUp), rig.frame();
  rig.frame(rig.confirm());
  // The top menu closes and the item menu uses the item.
  for (int f = 0; f < 60 && std::holds_alternative<NoSequence>(rig.state->ctrl.queue); ++f) rig.frame();
  for (int f = 0; f < 300 && !std::holds_alternative<NoSequence>(rig.state->ctrl.queue); ++f)
    rig.frame(f % 20 == 19 ? rig.confirm() : 0);
  for (int f = 0; f < 30; ++f) rig.frame();
  return {testing::controller_hash(*rig.state), rig.sounds(), rig.pages, rig.state->ctrl.current,
          rig.state->ctrl.queue.index()};
}

TEST(ScriptedRun, TheTopMenuIsRefusedInArea8ThenAReadableItemIsReadAndTheMenusClose) {
  const Outcome first = scripted_run();
  // 16 the opening, 17 each move, 20 the refusal, 18 the confirm, 74 the item's own
  // sound; the pages' confirms are the box's.
  std::vector<std::int32_t> opening(first.sounds.begin(), first.sounds.begin() + 15);
  std::vector<std::int32_t> expected = {16};
  expected.insert(expected.end(), 6, 17);
  expected.push_back(20);
  expected.insert(expected.end(), 6, 17);
  expected.push_back(18);
  EXPECT_EQ(opening, expected);
  EXPECT_NE(std::find(first.sounds.begin(), first.sounds.end(), 74), first.sounds.end());
  EXPECT_EQ(first.pages, (std::vector<std::string>{"page one", "page two"}));
  EXPECT_EQ(first.current, kNoMenu);
  EXPECT_EQ(first.queue, 0u) << "no sequence";
  // The same script gives the same state.
  const Outcome second = scripted_run();
  EXPECT_EQ(first.hash, second.hash);
  EXPECT_EQ(first.sounds, second.sounds);
}

TEST(ScriptedRun, RandomPadsNeverLeaveTheControlSequenceWithoutAnEnd) {
  HostRig rig;
  rig.frame();
  std::uint64_t seed = 2024;
  int since_command = 0;
  std::size_t left = 0;
  int sequences = 0, longest = 0;
  for (int f = 0; f < 10000; ++f) {
    // Now and then the player opens the top menu again.
    if (rig.state->ctrl.current == kNoMenu && f % 50 == 0) rig.state->open_menu(0);
    const std::uint32_t r = std::uint32_t(lcg64_next(seed));
    std::uint32_t pressed = 0;
    if (r % 7 == 0) pressed |= rig.confirm();
    if (r % 29 == 0) pressed |= desktop::cancel_mask(rig.context);
    const std::uint32_t repeat = (r >> 8) % 5 == 0 ? kUp : (r >> 8) % 5 == 1 ? kDown : 0;
    rig.frame(pressed, repeat);
    const auto* queue = std::get_if<std::deque<ControlCommand>>(&rig.state->ctrl.queue);
    if (!queue) {
      if (since_command > 0) ++sequences;
      since_command = 0;
      continue;
    }
    if (since_command == 0 || queue->size() != left) since_command = 0;
    left = queue->size();
    ++since_command;
    longest = std::max(longest, since_command);
    ASSERT_LE(since_command, 600) << "frame " << f;
  }
  EXPECT_GT(sequences, 10) << "the soak reads the item again and again";
  EXPECT_GT(longest, 20);
}

}  // namespace scripted_run_test
}  // namespace tovel::fieldui
