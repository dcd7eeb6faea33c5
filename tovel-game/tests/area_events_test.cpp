/*
 * Drives the event block one frame at a time over an assembled town scene and checks the phase it
 * reaches, what it leaves in the shared world link and which host requests it passes on. The
 * scene's phase goes from 1 (waiting) through 2 (entry) and 3 to 4 (scripts stepping), with 5 as
 * the end; the event state keeps its own phase word beside it, and -1 there goes with the end.
 * Tests set both words by hand to start in the middle of that course. The last test needs no scene
 * and checks how pad input is packed into bits.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "area_fixture.h"
#include "tovel/event/host.h"
#include "tovel/event/vm/vm.h"
#include "tovel/event/vm/work.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_events.h"
#include "tovel/world/cast.h"
#include "tovel/world/world.h"
#include "vm_driver.h"

namespace tovel {
namespace {

using event::EntrySlot;

// Reporting a race is what makes the block hold its scripts in the holding test; the type is there
// because a cast has to give one.
class RacingCast final : public world::Cast {
 public:
  world::CastType type_id() const override { return world::CastType::Npc; }
  bool is_racing() const override { return true; }
};

class AreaEventsTest : public testing::AreaTest {
 protected:
  // Tests with several cases call this again by hand, so that each case starts from a new scene in
  // phase 1. It does not rebuild the fixture's own host, which lasts for the whole test.
  void SetUp() override {
    testing::AreaTest::SetUp();
    scene = testing::assembled_town();
    scene->events = std::make_unique<event::EventVm>(std::make_shared<const event::ScriptSet>());
    scene->phase = 1;
  }
  // One frame of the block with the recording host.
  void frame() {
    AreaHostRecord record;
    // Phase 5 is the end of the events, so a further frame leaves the scene as it is.
    if (scene->phase != 5) run_event_block(*scene, host, record);
  }
  std::vector<std::string> traces() const {
    std::vector<std::string> out;
    for (const TraceLine& t : scene->host.trace) out.push_back(t.text);
    return out;
  }

  std::unique_ptr<AreaScene> scene;
  // This is the host handed to the block. Traces and queued requests are read from scene->host,
  // which is a separate object.
  event::RecordingHost host{SaveData::zeroed()};
};

// The step count must be exactly 1 while the world is loading: 0 is too early and 2 too late. The
// move to phase 2 sets the state's word to 0 but leaves phase_step at 0, so the entry itself
// starts on a later frame.
TEST_F(AreaEventsTest, PhaseOneWaitsForTheWorldsFirstLoadingStep) {
  struct Case {
    const char* name;
    std::uint32_t kind, steps;
    std::int32_t phase, wait;
  } kCases[] = {
      {"fading out", 0, 1, 1, -1},
      {"loading, before the first step", 1, 0, 1, -1},
      {"loading, its first step", 1, 1, 2, 0},
      {"loading, a later step", 1, 2, 1, -1},
      {"playing", 2, 1, 1, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    scene->events->state.mc_entries[0] = EntrySlot{1, 2, 3, 4};
    scene->world->step_phase = c.kind, scene->world->step_count = c.steps;
    frame();
    EXPECT_EQ(scene->phase, c.phase);
    EXPECT_EQ(scene->phase_step, 0);
    EXPECT_EQ(scene->events->state.phase, c.wait);
  }
}

TEST_F(AreaEventsTest, TheAreasEntriesSeedTheMachine) {
  event::EventState st;
  world::Placements entries;
  // An entity's 64-bit word splits into a slot: the low half comes first and the high half second,
  // so 4 | 7 << 32 gives {4, 7}. The count of 2 below matches the two slots whose second half is
  // 0.
  entries.entities = {{3, 0}, {4 | (std::uint64_t{7} << 32), 0}, {5, 0}};
  entries.points = {{1, 12, 0x40000000u, 0x3F800000u, 0x40400000u}};
  area_events::seed_entries(st, entries);
  EXPECT_EQ(st.busy_slots[0], (event::BusySlot{3, 0}));
  EXPECT_EQ(st.busy_slots[1], (event::BusySlot{4, 7}));
  EXPECT_EQ(st.busy_slots[2], (event::BusySlot{5, 0}));
  EXPECT_EQ(event::count_busy_slots(st), 2u);
  // An assertion, since the lines after it dereference the result. The point is looked up by its
  // second field, 12; its third becomes the angle and its fourth x.
  ASSERT_NE(st.position(12), nullptr);
  EXPECT_EQ(st.position(12)->x, 0x3F800000u);
  EXPECT_EQ(st.position(12)->w, 0x3F800000u);
  EXPECT_EQ(st.position(12)->angle, 0x40000000u);
}

TEST_F(AreaEventsTest, TheEntryCopiesTracesAndPlacesTheScriptsCharacters) {
  world::WorldState& w = *scene->world;
  scene->phase = 2, scene->phase_step = 0;
  w.link.events.entry_pending = 1;
  event::EventState& st = scene->events->state;
  st.phase = 1;
  st.mc_entries[0] = EntrySlot{1, 2, 3, 4};
  st.mc_entries[1] = EntrySlot{-32767, 9, 9, 9};  // bit 15: empty
  st.mc_entries[2] = EntrySlot{0, 5, 6, 7};
  st.entries[0] = EntrySlot{3, 10, 11, 12};
  st.entries[1] = EntrySlot{2, 20, 21, 22};  // 2 or less: empty
  st.busy_slots[0] = {3, 1};
  st.busy_slots[1] = {4, 1};
  event::add_place(st, {1, 2, 3}, 40, 5, 6, 7);

  frame();
  EXPECT_EQ(scene->phase_step, 2);
  EXPECT_EQ(st.phase, 2);
  EXPECT_EQ(w.link.events.cast_count, 2u);
  EXPECT_EQ(w.link.events.entry_arrays[0], 1);
  // Entries are copied raw, empty ones too, as four 16-bit words of 8 bytes, low byte first:
  // -32767 is 0x8001, so 0x01 and then 0x80. The sixteen main entries fill bytes 0 to 127, which
  // puts the first cast entry at 128.
  EXPECT_EQ(w.link.events.entry_arrays[8], 0x01);  // the second main entry's -32767
  EXPECT_EQ(w.link.events.entry_arrays[9], 0x80);
  EXPECT_EQ(w.link.events.entry_arrays[128], 3);
  EXPECT_TRUE(w.link.events.placed.empty());

  // The limit of four frames turns an entry that never finishes into a failed assertion instead of
  // an endless loop.
  for (int k = 0; k < 4 && scene->phase == 2; ++k) frame();
  ASSERT_EQ(scene->phase, 3);
  // An empty main entry leaves no trace, but a cast entry is traced even when empty: two filled in
  // above and 14 untouched ones make 16. Untouched words print as 65535.
  std::vector<std::string> want{"entry_mc 1 2 3 4", "entry_mc 0 5 6 7", "entry 3 10 11 12", "entry 2 20 21 22"};
  want.insert(want.end(), 14, "entry 65535 65535 65535 65535");
  EXPECT_EQ(traces(), want);
  ASSERT_EQ(w.link.events.placed.size(), 2u);
  const world::EventPlacing& first = w.link.events.placed[0];
  EXPECT_EQ(first.main, (std::vector<world::EventEntryWords>{{1, 2, 3, 4}, {0, 5, 6, 7}}));
  EXPECT_EQ(first.cast, (std::vector<world::EventEntryWords>{{3, 10, 11, 12}}));
  ASSERT_EQ(first.placements.size(), 16u);
  EXPECT_EQ(first.placements[0].key, 40);
  // The first placing took one cast entry and the second holds 15, which together make the 16
  // slots.
  EXPECT_EQ(w.link.events.placed[1].cast.size(), 15u);
  EXPECT_EQ(w.link.events.entry_pending, 0);
}

TEST_F(AreaEventsTest, ANegativeEntryWaitWordEndsTheEvents) {
  // Step 0 is before the copy and step 2 after it; the negative word ends the events at both, with
  // nothing placed.
  for (const std::int32_t step : {0, 2}) {
    SCOPED_TRACE(step);
    SetUp();
    scene->phase = 2, scene->phase_step = step;
    scene->events->state.phase = -1;
    frame();
    EXPECT_EQ(scene->phase, 5);
    EXPECT_TRUE(scene->world->link.events.placed.empty());
  }
}

TEST_F(AreaEventsTest, AChangeOfSceneEndsTheEventsInTheSameFrameInAnyPhase) {
  for (const std::int32_t phase : {1, 2, 3, 4}) {
    SCOPED_TRACE(phase);
    SetUp();
    scene->phase = phase;
    // This world state would move phase 1 on to 2, so the case for phase 1 also shows that the
    // scene change wins.
    scene->world->step_phase = 1, scene->world->step_count = 1;
    scene->host.change_scene.kind = 1;
    scene->host.requests.emplace_back(request::VoiceStop{});
    frame();
    EXPECT_EQ(scene->phase, 5);
    EXPECT_EQ(scene->events->state.phase, -1);
    EXPECT_EQ(scene->world->link.leaving, 1);
    EXPECT_EQ(scene->requests.size(), 3u) << "the assembly's two, then the host's";
    EXPECT_TRUE(scene->host.requests.empty());
  }
}

TEST_F(AreaEventsTest, AHoldingCastSkipsTheScriptsAndKeepsTheHostsRequests) {
  scene->phase = 4;
  scene->events->state.phase = 4;
  scene->world->cast.put(std::make_unique<RacingCast>());
  scene->host.requests.emplace_back(request::VoiceStop{});
  scene->world->link.events.word = 0x1234;
  const std::uint64_t steps = scene->events->frame;
  const std::size_t before = scene->requests.size();
  frame();
  EXPECT_EQ(scene->events->frame, steps);
  EXPECT_EQ(scene->requests.size(), before);
  EXPECT_EQ(scene->host.requests.size(), 1u);
  // The world's word is saved to the host even in a held frame; the script step and the handing
  // over of requests are what wait.
  EXPECT_EQ(scene->host.saved_world_word, 0x1234);

  // With the racing cast gone, the next frame steps once and passes on the request kept from the
  // held frame, so it is delayed and not lost.
  scene->world->cast.put(nullptr);
  frame();
  EXPECT_EQ(scene->events->frame, steps + 1);
  EXPECT_EQ(scene->requests.size(), before + 1);
  EXPECT_TRUE(scene->host.requests.empty());
  EXPECT_EQ(scene->world->link.events.counter, steps + 1);
}

TEST_F(AreaEventsTest, TheWorldsFirstPlayingStepLetsTheCastHold) {
  scene->phase = 3;
  scene->events->state.phase = 3;
  scene->world->step_phase = 2, scene->world->step_count = 0;
  frame();
  EXPECT_EQ(scene->phase, 4);
  // Only a lower bound, so the word may move past 4 within the same frame.
  EXPECT_GE(scene->events->state.phase, 4);
}

TEST_F(AreaEventsTest, TheFieldUisMessagesGoToItsSlotDuringTheEntry) {
  scene->phase = 2, scene->phase_step = 2;
  scene->events->state.phase = 2;
  frame();
  EXPECT_TRUE(scene->field_ui->slot_mode);
  scene->phase = 3;
  frame();
  EXPECT_FALSE(scene->field_ui->slot_mode);
}

// Unswapped, an analog byte of 32 or more sets the first result and button 0x02 the second.
// Swapped, the analog byte sets the second and button 0x08 the first. The third follows pressed
// bit 2 unswapped and bit 1 swapped. Any non-zero swap word counts as swapped, as the case with 7
// shows.
TEST(AreaHostBits, TheSwapWordDecidesWhichBitFollowsTheAnalogByte) {
  struct Case {
    const char* name;
    std::uint32_t held, pressed;
    std::uint8_t analog;
    std::uint32_t swap;
    std::array<std::uint8_t, 3> want;
  } kCases[] = {
      {"nothing", 0, 0, 0, 0, {0, 0, 0}},
      {"the analog byte at 32, unswapped", 0, 0, 32, 0, {1, 0, 0}},
      {"the analog byte at 31", 0, 0, 31, 0, {0, 0, 0}},
      {"the analog byte at 32, swapped", 0, 0, 32, 1, {0, 1, 0}},
      {"button 0x02 unswapped", 0x02, 0, 0, 0, {0, 1, 0}},
      {"button 0x08 swapped", 0x08, 0, 0, 1, {1, 0, 0}},
      {"button 0x02 swapped counts not", 0x02, 0, 0, 1, {0, 0, 0}},
      {"a high button byte counts not", 0x0A00, 0, 0, 0, {0, 0, 0}},
      {"pressed bit 2 unswapped", 0, 0x4, 0, 0, {0, 0, 1}},
      {"pressed bit 1 swapped", 0, 0x2, 0, 7, {0, 0, 1}},
      {"pressed bit 1 unswapped counts not", 0, 0x2, 0, 0, {0, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PadFrame pad;
    pad.held = c.held, pad.pressed = c.pressed, pad.right_magnitude = c.analog;
    EXPECT_EQ(area_events::host_bits(pad, c.swap), c.want);
  }
}

}  // namespace
}  // namespace tovel
