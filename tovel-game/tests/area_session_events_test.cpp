#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "area_fixture.h"
#include "recording_scene.h"
#include "synthetic_area.h"
#include "vm_driver.h"
#include "tovel/desktop/message_slot.h"
#include "tovel/event/state.h"
#include "tovel/event/vm/vm.h"
#include "tovel/event/vm/work.h"
#include "tovel/game/area_events.h"
#include "tovel/game/area_scene.h"
#include "tovel/game/host_core.h"
#include "tovel/game/session.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

using testing::TestParts;

// What the run saw: the phase of each frame, and the phase the frame was in when the
// world first held the scripts' placing.
struct Seen {
  AreaScene* scene = nullptr;
  std::vector<std::int32_t> phases;
  std::optional<std::int32_t> placed_in;
};

// The area's scripts as a machine without a program: the hosts give the town one when
// it first runs, and play the script's part of the entry, its entry data ready and, once
// the world holds the copy, its placements final with one main character and one cast
// entry.
TestParts scripted(std::shared_ptr<Seen> seen,
                   std::shared_ptr<const event::ScriptSet> scripts = std::make_shared<const event::ScriptSet>()) {
  TestParts parts;
  parts.hosts = [seen, scripts](testing::StageLog& log) {
    log.on_stage = [seen, scripts](AreaStage stage, AreaScene& scene) {
      if (stage == AreaStage::Count) {
        seen->scene = &scene;
        if (!scene.events) {
          scene.events = std::make_unique<event::EventVm>(scripts);
          scene.phase = 1;
        }
      }
      if (stage != AreaStage::Events) return;
      event::EventState& st = scene.events->state;
      if (scene.phase == 2 && scene.phase_step == 0 && st.phase == 0) {
        st.mc_entries[0] = event::EntrySlot{1, 2, 3, 4};
        st.entries[0] = event::EntrySlot{3, 10, 11, 12};
        st.phase = 1;
      } else if (scene.phase == 2 && scene.phase_step == 2) {
        st.phase = 3;
      }
      const std::int32_t before = scene.phase;
      run_area_events(scene);
      if (!seen->placed_in && !scene.world->link.events.placed.empty()) seen->placed_in = before;
      // The world holds its set-up while the scripts place their characters, as it does
      // while its entry is pending.
      scene.world->flags.setup_hold = scene.phase == 2;
    };
  };
  return parts;
}

std::vector<std::string> run_scripted_town(Seen& out) {
  auto seen = std::make_shared<Seen>();
  auto session = Session::start_in_area(testing::area_inputs(), testing::marked_save(5), nullptr, std::nullopt,
                                        world::TownState{}, std::make_unique<testing::FakeAreaMaker>(scripted(seen)));
  EXPECT_TRUE(session) << session.error();
  if (!session) return {};
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i) {
    seen->scene = nullptr;
    gs::GsFrame frame = (*session)->step(PadFrame{});
    std::string world = "none";
    if (seen->scene) {
      const desktop::Layers none;
      world = fmt::format("{:016x}", world::testing::world_hash(*seen->scene->world, nullptr, none).whole());
      seen->phases.push_back(seen->scene->phase);
    }
    lines.push_back(fmt::format("{} items {} world {}", i, frame.items.size(), world));
  }
  out = *seen;
  out.scene = nullptr;
  return lines;
}

class AreaSessionEventsTest : public testing::AreaTest {};

TEST_F(AreaSessionEventsTest, AScriptedTownPlacesItsEntryAndRunsItsEventsTheSameOnTwoRuns) {
  Seen a, b;
  const std::vector<std::string> first = run_scripted_town(a);
  const std::vector<std::string> second = run_scripted_town(b);
  ASSERT_EQ(first.size(), 300u);
  EXPECT_EQ(first, second);
  EXPECT_EQ(a.placed_in, std::optional<std::int32_t>(2)) << "the placing comes in the entry phase";
  ASSERT_FALSE(a.phases.empty());
  EXPECT_EQ(a.phases.back(), 4) << "the events run with the cast allowed to hold them";
  EXPECT_TRUE(std::is_sorted(a.phases.begin(), a.phases.end()));
  EXPECT_EQ(a.phases, b.phases);
}

// The message leg of the same run: event 52 opens its message 0 through the area's host
// while the entry runs, so the field UI's set-up window shows it; the player's confirm
// button answers it, the script closes it and the event's next block runs, frame by frame
// the same on a second run.
struct MessageRun {
  std::vector<std::string> lines, messages;
  std::uint64_t word = 0;
  int answered_at = -1;
};

MessageRun run_message_town() {
  namespace et = event::test;
  event::ScriptEvent e = et::event(52, {et::block({et::ins(5, {0}), et::ins(1, {9})}), et::block({et::ins(1, {10})})});
  const std::string line = "MESSAGE";
  e.messages = {event::make_message(0, std::nullopt, std::span(&line, 1))};
  const std::vector<event::ScriptEvent> events{e};
  auto seen = std::make_shared<Seen>();
  auto session = Session::start_in_area(testing::area_inputs(), testing::marked_save(5), nullptr, std::nullopt,
                                        world::TownState{},
                                        std::make_unique<testing::FakeAreaMaker>(scripted(
                                            seen, std::make_shared<const event::ScriptSet>(events, std::uint8_t{3}))));
  EXPECT_TRUE(session) << session.error();
  MessageRun out;
  if (!session) return out;
  std::uint32_t confirm = 0;
  for (int i = 0; i < 600; ++i) {
    // The player presses the confirm button every 40th frame from the 60th on.
    PadFrame pad;
    if (i >= 60 && i % 40 == 0) pad.pressed = confirm;
    seen->scene = nullptr;
    (void)(*session)->step(pad);
    std::string world = "none";
    if (seen->scene) {
      const desktop::Layers none;
      world = fmt::format("{:016x}", world::testing::world_hash(*seen->scene->world, nullptr, none).whole());
      confirm = desktop::confirm_mask_of(seen->scene->world->save_record.save);
      out.messages.clear();
      for (const TraceLine& t : seen->scene->host.trace)
        if (t.text.starts_with("message_")) out.messages.push_back(t.text);
      if (out.answered_at < 0 && out.messages.size() >= 2) out.answered_at = i;
      out.word = event::state::event_word(seen->scene->world->save_record.save, 52);
    }
    out.lines.push_back(fmt::format("{} phase {} world {}", i, seen->scene ? seen->scene->phase : -1, world));
  }
  return out;
}

TEST_F(AreaSessionEventsTest, AScriptsMessageIsAnsweredThroughTheSessionAndItsNextBlockRuns) {
  const MessageRun first = run_message_town();
  ASSERT_EQ(first.lines.size(), 600u);
  EXPECT_EQ(first.messages,
            (std::vector<std::string>{"message_open 52 0 Speech", "message_check 1", "message_close"}));
  EXPECT_TRUE(first.answered_at >= 60 && first.answered_at % 40 <= 2) << "answered at frame " << first.answered_at;
  EXPECT_EQ(first.word & ((1u << 9) | (1u << 10)), (1u << 9) | (1u << 10)) << "both blocks ran";
  // The world moves along the run, so the frames compared are not one frame 600 times.
  std::set<std::string> worlds;
  for (const std::string& l : first.lines) worlds.insert(l.substr(l.find(" world ")));
  EXPECT_GT(worlds.size(), 10u);
  const MessageRun second = run_message_town();
  EXPECT_EQ(second.lines, first.lines);
  EXPECT_EQ(second.messages, first.messages);
  EXPECT_EQ(second.word, first.word);
}

// The entry pass's message: event 52 opens its message while the scripts' entry pass runs,
// so it goes to the field UI's slot, which must hear the save's confirm button. Nothing
// moves the machine's phase but its own pass, which waits on the message's answer.
struct EntryMessageRun {
  std::vector<std::string> messages;
  std::vector<std::int32_t> machine_phases;  // the event machine's phase each frame
  std::vector<int> presses;
  std::uint32_t slot_confirm = 0;
};

EntryMessageRun run_entry_message(bool press) {
  namespace et = event::test;
  event::ScriptEvent e = et::event(52, {et::block({et::ins(5, {0}), et::ins(1, {9})})});
  const std::string line = "MESSAGE";
  e.messages = {event::make_message(0, std::nullopt, std::span(&line, 1))};
  const std::vector<event::ScriptEvent> events{e};
  auto scripts = std::make_shared<const event::ScriptSet>(events, std::uint8_t{3});
  auto scene_at = std::make_shared<AreaScene*>(nullptr);
  TestParts parts;
  parts.hosts = [scene_at, scripts](testing::StageLog& log) {
    log.on_stage = [scene_at, scripts](AreaStage stage, AreaScene& scene) {
      if (stage == AreaStage::Count) {
        *scene_at = &scene;
        if (!scene.events) {
          scene.events = std::make_unique<event::EventVm>(scripts);
          scene.phase = 1;
        }
      }
      if (stage == AreaStage::Events) run_area_events(scene);
    };
  };
  auto session = Session::start_in_area(testing::area_inputs(), testing::marked_save(5), nullptr, std::nullopt,
                                        world::TownState{}, std::make_unique<testing::FakeAreaMaker>(parts));
  EXPECT_TRUE(session) << session.error();
  EntryMessageRun out;
  if (!session) return out;
  std::uint32_t confirm = 0;
  bool opened = false;
  for (int i = 0; i < 400; ++i) {
    // Once the message is open the player presses the confirm button twice, 30 frames
    // apart: the first press shows the whole text, the second answers.
    PadFrame pad;
    if (press && opened && out.presses.size() < 2 && (out.presses.empty() || i - out.presses.back() >= 30)) {
      pad.pressed = confirm;
      out.presses.push_back(i);
    }
    *scene_at = nullptr;
    (void)(*session)->step(pad);
    AreaScene* scene = *scene_at;
    if (!scene || !scene->events) continue;
    confirm = desktop::confirm_mask_of(scene->world->save_record.save);
    out.messages.clear();
    for (const TraceLine& t : scene->host.trace)
      if (t.text.starts_with("message_")) out.messages.push_back(t.text);
    opened = opened || !out.messages.empty();
    if (scene->field_ui && scene->field_ui->slot.box) out.slot_confirm = scene->field_ui->slot.confirm_mask;
    out.machine_phases.push_back(scene->events->state.phase);
  }
  return out;
}

TEST_F(AreaSessionEventsTest, AnEntryPassMessageIsAnsweredWithTheConfirmButtonAndThePassGoesOn) {
  const EntryMessageRun waiting = run_entry_message(false);
  ASSERT_FALSE(waiting.machine_phases.empty());
  EXPECT_EQ(waiting.messages, std::vector<std::string>{"message_open 52 0 Speech"});
  EXPECT_EQ(waiting.machine_phases.back(), 0) << "unanswered, the pass waits on the message";
  EXPECT_EQ(waiting.slot_confirm, SaveData::kDefaultConfirm) << "the slot hears the new game's confirm button";

  const EntryMessageRun answered = run_entry_message(true);
  ASSERT_EQ(answered.presses.size(), 2u);
  EXPECT_EQ(answered.messages,
            (std::vector<std::string>{"message_open 52 0 Speech", "message_check 1", "message_close"}));
  ASSERT_FALSE(answered.machine_phases.empty());
  EXPECT_NE(answered.machine_phases.back(), 0) << "the pass went on past its first phase";
}

}  // namespace
}  // namespace tovel
