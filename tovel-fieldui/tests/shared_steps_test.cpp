// The drain and the scene step, run as the update driver runs them: the menu's update,
// then each step it hands on, a frame at a time, over a scripted random source (the noise
// blocks draw from it too, so past its script it answers 9).
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "fieldui_fixture.h"
#include "tovel/desktop/mail.h"
#include "tovel/fieldui/shared_steps.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace shared_steps_test {

// Runs menus 66 and 74 one frame at a time and checks the steps, events and controller state they
// leave. StepRig makes each update and each carried step a frame of its own: begin_frame empties
// the state's event list and rebuilds the frame, and end_frame appends what was emitted to the
// rig's own list. A step returned by one frame has to be handed to carry for the next, until
// nothing comes back. Random draws come from a deque in the rig, so a test picks an outcome by
// filling it before the deciding update.
Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

class ScriptedRand final : public Rand {
 public:
  // Borrows the deque instead of copying it, so values assigned to StepRig's draws after
  // construction are still seen. The deque has to stay at the same address while the controller
  // can draw.
  explicit ScriptedRand(std::deque<std::uint32_t>* values) : values_(values) {}
  std::uint32_t next_u32() override {
    if (values_->empty()) return 9;
    const std::uint32_t v = values_->front();
    values_->pop_front();
    return v;
  }

 private:
  std::deque<std::uint32_t>* values_;
};

struct StepRig {
  std::unique_ptr<FieldUiState> state = testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  PadFrame pad;
  HostInput input = testing::town_input();
  std::int32_t counter = 0;
  FieldUiFrame frame;
  std::deque<std::uint32_t> draws;
  std::vector<FieldUiEvent> events;  // every frame's, in order

  StepRig() {
    MenuController& c = state->ctrl;
    c.started = c.display_made = true;
    c.lists.resize(80);
    c.random = std::make_unique<ScriptedRand>(&draws);
    // Both fields start at 66; the fade test replaces them with 74, because update picks its
    // handler from current.
    c.current = c.requested = 66;
  }
  void begin_frame() {
    state->events.clear();
    frame = FieldUiFrame::build(input);
    // The counter goes up here, so updates and carried steps count as frames alike.
    state->fill_context(frame, pad, context, ++counter);
  }
  // Has to run before the next begin_frame, which clears the state's list and with it whatever was
  // not copied.
  void end_frame() { events.insert(events.end(), state->events.begin(), state->events.end()); }
  std::optional<MenuStep> update() {
    begin_frame();
    const UpdateHandler handler = state->handlers.slot(state->ctrl.current).update;
    auto s = handler(*state, frame);
    end_frame();
    return s;
  }
  std::optional<MenuStep> carry(const MenuStep& step) {
    begin_frame();
    auto s = run_menu_step(*state, frame, step);
    end_frame();
    return s;
  }
  // Carries the steps on until one hands nothing on; the frames it took.
  int run_out(std::optional<MenuStep> s, int limit = 400) {
    // The update that produced the first step is not counted. A chain that never ends returns
    // limit, which the caller's smaller bound then rejects.
    int frames = 0;
    while (s && frames < limit) s = carry(*s), ++frames;
    return frames;
  }
  std::vector<std::uint64_t> kinds() const {
    std::vector<std::uint64_t> out;
    // Dim and sound events are left out, so expected lists hold just the other kinds, in the order
    // they were emitted. Sounds are checked through sounds().
    for (const FieldUiEvent& e : events)
      if (e.kind != event_kind::kDim && e.kind != event_kind::kSound) out.push_back(e.kind);
    return out;
  }
  std::vector<std::int32_t> sounds() const { return testing::sounds_of(events); }
  std::uint32_t confirm() const { return desktop::confirm_mask(context); }
};

TEST(SceneStep, FadesOutHandsTheSceneToTheAreaAndClosesTheMenus) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    // Flags 0 give five events; 0x203 and 0x104 add a 40 between the 38 and the second 35.
    std::vector<std::uint64_t> kinds;
    int max_frames;
  } kCases[] = {
      {"dark", 0, {35, 38, 35, 6, 11}, 40},
      {"white with a party", 0x203, {35, 38, 40, 35, 6, 11}, 20},
      {"no fade", 0x104, {35, 38, 40, 35, 6, 11}, 20},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StepRig rig;
    rig.state->ctrl.current = rig.state->ctrl.requested = 74;
    rig.state->ctrl.scene_flags = c.flags;
    rig.state->ctrl.scene_number = 31;
    // Starts at 1 so that the check for 0 at the end shows the chain clearing it.
    rig.state->ctrl.host_open = 1;
    const int frames = rig.run_out(rig.update());
    EXPECT_LT(frames, c.max_frames);
    EXPECT_EQ(rig.kinds(), c.kinds);
    const auto scene = std::find_if(rig.events.begin(), rig.events.end(), [](const FieldUiEvent& e) { return e.kind == 38; });
    EXPECT_EQ(scene->a, 31);
    EXPECT_EQ(rig.state->ctrl.requested, kNoMenu);
    EXPECT_EQ(rig.state->ctrl.window_offset, -24);
    EXPECT_EQ(rig.state->ctrl.host_open, 0);
  }
}

// With b2 at 1 the call just clears it and keeps b1; with b2 at 0 it raises b1 and sets b2 again.
// So {1, 1} becomes {1, 0} without an event, and {1, 0} becomes {2, 1} while emitting event 38.
TEST(SceneStep, ASecondPassWaitsAFrameAndTheFirstDoesTheWork) {
  struct Case {
    std::uint8_t b1, b2;
    std::uint8_t next_b1, next_b2;
    std::vector<std::uint64_t> kinds;
  } kCases[] = {
      {1, 1, 1, 0, {}}, {1, 0, 2, 1, {38}}, {2, 1, 2, 0, {}}, {2, 0, 3, 1, {}}, {3, 1, 3, 0, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(fmt::format("{} {}", c.b1, c.b2));
    StepRig rig;
    rig.begin_frame();
    const auto s = scene_wait_step(*rig.state, c.b1, c.b2, rig.frame);
    rig.end_frame();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind(), 15);
    EXPECT_EQ(s->payload[1], c.next_b1);
    EXPECT_EQ(s->payload[2], c.next_b2);
    EXPECT_EQ(rig.kinds(), c.kinds);
  }
}

TEST(DrainMenu, TheOpeningFlickersUntilTheFadeIsDownAndAsksForTheSaveRecord) {
  StepRig rig;
  auto s = rig.update();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->word(), 0u);
  EXPECT_FALSE(rig.state->ctrl.drain.done);
  int frames = 0;
  while (s && s->word() == 0 && frames < 100) s = rig.carry(*s), ++frames;
  // Counts carries, not the update before them: the 25th is the one that returns 0x101 instead of
  // 0.
  EXPECT_EQ(frames, 25);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->word(), 0x101u);
  // Without a subject the save record asks for message 115 in a later volume; then the
  // step waits for the drain's result.
  s = rig.carry(*s);
  // Byte 1 of the word costs a frame before the step in byte 0 does its work: 0x101 first becomes
  // 1, and the carry after that reaches 0x102.
  EXPECT_EQ(s->word(), 1u);
  s = rig.carry(*s);
  EXPECT_EQ(s->word(), 0x102u);
  const auto save = std::find_if(rig.events.begin(), rig.events.end(), [](const FieldUiEvent& e) { return e.kind == 37; });
  ASSERT_NE(save, rig.events.end());
  EXPECT_EQ(save->b, 115);
  s = rig.carry(*rig.carry(*s));
  EXPECT_EQ(s->word(), 3u);
  s = rig.carry(*s);
  EXPECT_EQ(s->word(), 3u) << "held until the result comes";
  // The result: the branded drain for nobody with the selection, then the windows go.
  rig.state->ctrl.drain.done = true;
  rig.state->ctrl.selection = 6;
  // Dropping the earlier events leaves just the closing frame's, so events[0] below is the first
  // one that frame emitted, with nothing filtered out.
  rig.events.clear();
  EXPECT_FALSE(rig.carry(*s));
  EXPECT_EQ(rig.kinds(), (std::vector<std::uint64_t>{36, 44}));
  EXPECT_EQ(rig.events[0].b, 6);
}

// The outcome is taken when the draw is at most half the erosion: 57 is refused against 0, taken
// against 100, and taken against 57 (114 / 2). The expected words are 0x020105 and 0x0B0105 in
// hex, so the outcomes differ in byte 2 alone.
TEST(DrainMenu, TheErosionDecidesAndEachOutcomeFlickersItsFramesThenShowsItsMessage) {
  struct Case {
    const char* name;
    std::int16_t erosion;
    std::uint32_t draw;
    std::int16_t phase;
    int frames;
    std::uint64_t word;
  } kCases[] = {
      {"refused", 0, 57, 2, 45, 131333},
      {"taken", 200, 57, 10, 61, 721157},
      {"a draw equal to half the erosion is taken", 114, 57, 10, 61, 721157},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StepRig rig;
    rig.context.save->set_u16(26478, std::uint16_t(c.erosion));
    rig.state->ctrl.step = 1;
    rig.draws = {c.draw};
    EXPECT_FALSE(rig.update());
    EXPECT_EQ(rig.state->ctrl.step, c.phase);
    rig.state->ctrl.drain.done = true;
    // Kind 5 leads to the second line w7 checked below, since the text index is the kind plus 2.
    rig.state->ctrl.drain.kind = 5;
    rig.state->personal.drain_warnings.clear();
    for (int i = 0; i < 34; ++i) rig.state->personal.drain_warnings.push_back(bytes(fmt::format("w{}", i)));
    std::optional<MenuStep> s;
    int frames = 0;
    while (!s && frames < 200) s = rig.update(), ++frames;
    // Includes the frame that hands the step on, but not the deciding update above.
    EXPECT_EQ(frames, c.frames);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->word(), c.word);
    const auto k = rig.kinds();
    EXPECT_EQ(std::count(k.begin(), k.end(), 42u), c.phase == 10 ? 1 : 0);
    EXPECT_EQ(std::count(k.begin(), k.end(), 43u), c.phase == 10 ? 1 : 0);
    // The message step: one frame's wait, then the message and the field paused.
    s = rig.carry(*s);
    ASSERT_TRUE(s);
    // Byte 1 has gone from 1 to 2 while byte 0 stays 5. The mask drops byte 2, which depends on
    // the outcome.
    EXPECT_EQ(s->word() & 0xFFFF, 0x205u);
    rig.events.clear();
    EXPECT_FALSE(rig.carry(*s));
    // The phase ends one past byte 2 of the word: 2 leads to 3, and 0x0B leads to 12.
    EXPECT_EQ(rig.state->ctrl.step, c.phase == 2 ? 3 : 12);
    EXPECT_EQ(rig.state->ctrl.hold, 1);
    EXPECT_EQ(rig.kinds(), (std::vector<std::uint64_t>{5, 8, 23}));
    // The refusal shows its one line; a result its line under the drain's first.
    EXPECT_EQ(rig.state->ctrl.box.lines[0], bytes(c.phase == 2 ? "w0" : "w1"));
    if (c.phase == 2) {
      EXPECT_FALSE(rig.state->ctrl.box.lines[1]);
    } else {
      EXPECT_EQ(rig.state->ctrl.box.lines[1], bytes("w7"));
    }
  }
}

// The second line's index is kind + 2, held within the 34 texts: 3 gives w5, 90 stops at w33 and
// -9 stops at w0. Kind 29 gives w31 when the value is an item, but w33 when it is -1. Selector 2
// overrides the kind, so kind 3 then gives w2 instead of w5.
TEST(DrainMenu, TheResultLineFollowsTheDrainRecord) {
  struct Case {
    const char* name;
    std::int32_t kind, value;
    std::uint8_t record_selector;
    std::string second;
    bool gift;
  } kCases[] = {
      {"an item given", 29, 0x000A0005, 0, "w31", true},
      {"no item to give", 29, -1, 0, "w33", false},
      {"another kind", 3, 0, 0, "w5", false},
      {"a kind past the list", 90, 0, 0, "w33", false},
      {"a negative kind", -9, 0, 0, "w0", false},
      {"a record of selector 2", 3, 0, 2, "w2", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StepRig rig;
    rig.state->personal.drain_warnings.clear();
    for (int i = 0; i < 34; ++i) rig.state->personal.drain_warnings.push_back(bytes(fmt::format("w{}", i)));
    rig.state->ctrl.drain = {.kind = c.kind, .value = c.value, .selector = c.record_selector};
    rig.begin_frame();
    EXPECT_FALSE(drain_step(*rig.state, rig.frame, 0x0B0005));
    rig.end_frame();
    EXPECT_EQ(rig.state->ctrl.box.lines[1], bytes(c.second));
    EXPECT_EQ(rig.sounds(), c.gift ? std::vector<std::int32_t>{79} : std::vector<std::int32_t>{});
    // A gift leaves a fade running as well as playing its sound; the other results touch neither.
    EXPECT_EQ(rig.state->ctrl.fade.idle(), !c.gift);
  }
}

TEST(DrainMenu, TheResultsMessagesRunToTheGetItemStep) {
  struct Case {
    const char* name;
    std::optional<DrainOutcome> outcome;
    int messages;
  } kCases[] = {{"no result", std::nullopt, 0}, {"a result", DrainOutcome{.kind = 1}, 4}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StepRig rig;
    // Static storage lets the lambda below read it without a capture. It outlives the loop pass,
    // so each case assigns it anew.
    static std::optional<DrainOutcome> outcome;
    outcome = c.outcome;
    rig.state->handlers.drain_result = [](SaveData&, std::int32_t) { return outcome; };
    rig.state->personal.drain_evolution = {{bytes("r0"), bytes("x")}, {bytes("r1")}, {bytes("r2")}, {bytes("r3")}};
    rig.state->ctrl.step = 20;
    auto s = rig.update();
    int shown = c.outcome ? 1 : 0;
    std::vector<std::string> lines;
    for (int frame = 0; s && frame < 400; ++frame) {
      // Confirm is down on odd frames only, so the messages get separate presses rather than one
      // held button.
      rig.pad.pressed = frame % 2 ? rig.confirm() : 0;
      const auto& l = rig.state->ctrl.box.lines[0];
      const std::string now = l ? std::string(l->begin(), l->end()) : "";
      // A message can stay up for several frames; folding consecutive repeats lists it once.
      if (lines.empty() || lines.back() != now) lines.push_back(now);
      s = rig.carry(*s);
    }
    EXPECT_FALSE(s);
    if (c.outcome) {
      EXPECT_EQ(lines, (std::vector<std::string>{"r0", "r1", "r2", "r3"}));
      EXPECT_EQ(rig.sounds().front(), 74);
      shown = 4;
    }
    EXPECT_EQ(shown, c.messages);
    // Both cases request menu 67 and make 66 its parent, even when there was no result to show.
    EXPECT_EQ(rig.state->ctrl.requested, 67);
    EXPECT_EQ(rig.state->ctrl.lists[67].parent, 66);
    EXPECT_FALSE(rig.state->ctrl.drain.done);
  }
}

}  // namespace shared_steps_test
}  // namespace tovel::fieldui
