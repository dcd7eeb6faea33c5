/*
 * Drives a world built on fakes one frame at a time through its entry: phase 0 darkens the screen,
 * phase 1 sets up the characters and camera, and phase 2 brightens and runs the regular updates.
 * The tests read the results from the fade layer, the queued events, the fakes' call log and the
 * characters handed to the combat fake. Many of them write step_phase and step_count directly to
 * start at the set-up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "frame_fakes.h"
#include "tovel/data/log.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/chara/camera_rows.h"

namespace tovel::world {
namespace {

using testing::FrameWorld;

// The alpha byte of the fade on layer 254, or none without one.
std::optional<std::uint8_t> fade_alpha(const desktop::Layers& layers) {
  const auto layer = layers.layers.find(254);
  if (layer == layers.layers.end() || layer->second.over.empty()) return std::nullopt;
  // A layer that holds something other than a batch makes the get throw, so a changed layout fails
  // the test and is not taken for a missing fade.
  const auto& batch = std::get<gs::GsBatch>(layer->second.over.at(0).at(0));
  return batch.vertices.at(0).rgba[3];
}

// The integer division truncates: frame 1 gives 12 (from 12.8), frame 9 gives 115 (from 115.2) and
// frame 10 gives the full 128.
std::uint8_t alpha_at(std::uint32_t t) { return static_cast<std::uint8_t>(128 * t / 10); }

int count_tag(const std::vector<WorldEvent>& events, std::uint8_t tag) {
  return static_cast<int>(std::ranges::count(events, tag, &WorldEvent::tag));
}

// One frame of the step into fresh layers; answers the fade's alpha.
std::optional<std::uint8_t> step_once(WorldState& world) {
  // The layers are new for this frame, so a fade left from an earlier one cannot be mistaken for
  // its own.
  desktop::Layers layers;
  world.step(FrameInput{}, layers, nullptr);
  return fade_alpha(layers);
}

TEST(WorldStep, FortyFramesFromAFreshLoadDarkenSetUpAndBrighten) {
  FrameWorld f;
  f.world.chara_files = {"c0", "c1", "c2", "c3"};
  // Slot 1 holds id 0 and adds no member; slot 2 holds id 3, which is also the id of cast entry 1.
  // Cast entry 2 names id 2, which is not in the party and so comes in as a registered character.
  f.world.party.party_ids = {0, 0, 3};
  f.world.party.cast_entries.entries[1] = {3, 0, 5};
  f.world.party.cast_entries.entries[2] = {2, 1, 6};
  f.world.party.cast_entries.count = 3;
  f.world.entry_place.members = {ps2f::Vec4{1}, ps2f::Vec4{2}, ps2f::Vec4{3}};
  // The present and previous kinds match, so the place counts as unchanged and the darkening ends
  // with the value 2, not 1.
  f.world.place.kind = 1;
  f.world.place.previous_kind = 1;

  struct Frame {
    std::uint32_t phase;  // before the frame
    std::optional<std::uint8_t> alpha;
    std::vector<WorldEvent> events;
  };
  std::vector<Frame> want;
  for (std::uint32_t c = 0; c < 10; ++c) {
    Frame frame{0, alpha_at(c), {}};
    // The tenth dark frame queues the event and moves on to phase 1. The row still says phase 0,
    // because the phase is compared before the step.
    if (c == 9) frame.events = {{.tag = 4, .first = 2}};
    want.push_back(frame);
  }
  want.push_back({1, alpha_at(10), {}});
  // The second set-up frame does the work, and the order of its three events is part of the check.
  // The one before it stays dark and queues nothing.
  want.push_back({1, alpha_at(10), {{.tag = 6}, {.tag = 4, .byte = 1, .first = 6}, {.tag = 7}}});
  for (std::uint32_t c = 0; c < 28; ++c) {
    // The way back truncates toward zero from black: 128 - 12.8 c.
    Frame frame{2, c < 10 ? std::optional<std::uint8_t>(128 - alpha_at(c)) : std::nullopt, {}};
    // The event comes on the first frame that has no fade left, the eleventh of the phase.
    if (c == 10) frame.events = {{.tag = 4, .first = 4}};
    want.push_back(frame);
  }
  ASSERT_EQ(want.size(), 40u);

  for (std::size_t n = 0; n < want.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(f.world.step_phase, want[n].phase);
    f.world.events.clear();
    const std::size_t logged = f.log.size();
    EXPECT_EQ(step_once(f.world), want[n].alpha);
    EXPECT_EQ(f.world.events, want[n].events);
    // Events are cleared before a frame but the call log keeps growing, so its earlier length
    // marks where this frame's calls begin.
    const testing::CallLog frame_log(f.log.begin() + static_cast<std::ptrdiff_t>(logged), f.log.end());
    const bool updated = std::ranges::count(frame_log, "fx.draw_particles") == 1;
    const bool area_pass = std::ranges::count(frame_log, "area.update") == 1;
    // Frame 0 of the running phase runs only the entry step; frame 1 updates without the
    // area pass; every later frame does both.
    EXPECT_EQ(updated, n >= 13);
    // Phase 2 starts at n = 12, after ten dark frames and two of set-up, so its third frame is n =
    // 14.
    EXPECT_EQ(area_pass, n >= 14);
  }
  // The player, then the third member at the second member position, then the
  // registered character.
  ASSERT_EQ(f.combat->players.size(), 1u);
  ASSERT_EQ(f.combat->members.size(), 2u);
  EXPECT_EQ(f.combat->members[0].id, 3);
  EXPECT_EQ(f.combat->members[0].position, ps2f::Vec4{2});
  // The index is the party slot, 2, while the value 5 comes from the cast entry with the same id.
  EXPECT_EQ(f.combat->members[0].index, 2u);
  EXPECT_EQ(f.combat->members[0].value, 5);
  EXPECT_EQ(f.combat->members[1].id, 2);
  // A registered character takes none of the entry place's positions: it stands at the origin,
  // with 1.0 in the last component.
  EXPECT_EQ(f.combat->members[1].position, (ps2f::Vec4{0, 0, 0, 0x3F800000u}));
  EXPECT_EQ(f.combat->members[1].index, 2u);
  ASSERT_TRUE(f.combat->members[1].model);
  EXPECT_EQ(testing::fake_hands(*f.combat->members[1].model), (std::pair<std::string, std::uint32_t>{"wpsw02", 0}));
  // The count covers the 28 frames of phase 2; the twelve before them are not in it.
  EXPECT_EQ(f.world.step_count, 28u);
}

TEST(WorldStep, TheDarkeningEndsOnASameOrNewPlace) {
  struct Case {
    const char* name;
    TownState place;
    std::uint32_t sub_kind;
  } cases[] = {
      {"unchanged", {}, 2},
      {"another kind", {.kind = 1}, 1},
      {"another town", {.place = 3}, 1},
      {"another first value", {.dungeon = 4}, 1},
      {"another second value", {.section = 1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameWorld f;
    f.world.place = c.place;
    // Nine frames queue nothing and the tenth queues the one event. A difference in a single field
    // of the place is enough to turn its value from 2 to 1.
    for (int i = 0; i < 10; ++i) step_once(f.world);
    ASSERT_EQ(f.world.events.size(), 1u);
    EXPECT_EQ(f.world.events[0], (WorldEvent{.tag = 4, .first = c.sub_kind}));
    EXPECT_EQ(f.world.step_phase, 1u);
  }
}

TEST(WorldStep, TheSetUpWaitsForTheHostsHandshakeAndAHold) {
  FrameWorld f;
  f.world.step_phase = 1;
  f.world.flags.host_wait = 1;
  // The first request leaves the handshake at 1, and the later frames wait on it without asking
  // again.
  for (int i = 0; i < 5; ++i) step_once(f.world);
  EXPECT_EQ(count_tag(f.world.events, 6), 1) << "the host is asked once";
  EXPECT_EQ(f.world.host_handshake, 1);
  EXPECT_EQ(f.world.step_phase, 1u);
  f.world.host_handshake = 3;
  f.world.events.clear();
  step_once(f.world);
  EXPECT_EQ(f.world.step_phase, 2u);
  EXPECT_EQ(count_tag(f.world.events, 6), 0) << "a host that answered is not asked again";
  // With the request left out, two of the usual three set-up events remain.
  EXPECT_EQ(f.world.events.size(), 2u);
  EXPECT_EQ(f.world.flags.host_wait, 0);

  FrameWorld held;
  held.world.step_phase = 1;
  held.world.flags.setup_hold = 1;
  // A hold comes before the request to the host as well: the events stay empty, not even tag 6 is
  // queued.
  for (int i = 0; i < 50; ++i) step_once(held.world);
  EXPECT_EQ(held.world.step_phase, 1u);
  EXPECT_TRUE(held.world.events.empty());
}

TEST(WorldStep, ASecondSetUpOnlyTellsTheHost) {
  FrameWorld f;
  f.world.step_phase = 1;
  // A count of 1 passes over the quiet first frame of the set-up, so a single step does the work.
  f.world.step_count = 1;
  step_once(f.world);
  EXPECT_EQ(f.combat->players.size(), 1u);
  // Winding the phase and count back runs the set-up again on the same world. The three events are
  // queued again, but no second player is added.
  f.world.step_phase = 1;
  f.world.step_count = 1;
  f.world.events.clear();
  step_once(f.world);
  EXPECT_EQ(f.combat->players.size(), 1u);
  EXPECT_EQ(f.world.events.size(), 3u);
}

TEST(WorldStep, AModelThatFailsToLoadIsSkippedWithItsWarning) {
  testing::capture_warnings();
  log::ConsoleLog::take();
  FrameWorld f;
  // The file list is indexed by character id: ids 2 and 3 have files that fail to load, and id 1
  // has none.
  f.world.chara_files = {"c0", "", "c2", "c3"};
  f.world.party.party_ids = {0, 3, -1};
  f.world.party.cast_entries.entries[1] = {3};
  f.world.party.cast_entries.entries[2] = {2};
  f.world.party.cast_entries.entries[3] = {1};
  f.chara->failing = {{"c3", "c3: not in DATA.BIN"}, {"c2", "c2: bad"}};
  f.world.step_phase = 1;
  f.world.step_count = 1;
  step_once(f.world);
  const std::vector<std::string> lines = log::ConsoleLog::take();
  const auto has = [&](std::string_view text) {
    // The text is looked for inside a line, so whatever the log puts around it does not matter.
    return std::ranges::any_of(lines, [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(has("party member 3: c3: not in DATA.BIN"));
  EXPECT_TRUE(has("registered character 2: c2: bad"));
  EXPECT_TRUE(f.combat->members.empty()) << "id 1 has no model file and is skipped silently";
  // A failed model does not hold up the entry; the set-up still ends in this step.
  EXPECT_EQ(f.world.step_phase, 2u);
}

TEST(WorldStep, APartyMemberTheSceneHoldsAlreadyLoadsNothing) {
  FrameWorld f;
  f.world.chara_files = {"c0", "", "", "c3"};
  f.world.party.party_ids = {0, 3, -1};
  f.world.party.cast_entries.entries[1] = {3};
  f.world.combat.pairs.push_back({3, 0});
  f.world.step_phase = 1;
  f.world.step_count = 1;
  step_once(f.world);
  EXPECT_TRUE(f.combat->members.empty());
  // The model load is missing from the log as well, so the member is passed over before any
  // loading and not dropped afterwards.
  EXPECT_EQ(std::ranges::count(f.log, "chara.load_prop c3 CMP_trall"), 0);
}

TEST(WorldStep, TheEntryCameraPresetAndStart) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    TownState place;
    std::uint8_t w;
    std::string preset;
    // In these cases the low part is 65535 with the entry flag set and 150 without it. The 0x10000
    // bit goes with a named preset, and 0x1000000 is left out for a field entered from a field.
    std::uint32_t start;
  } cases[] = {
      {"a field entered with the flag", 0, {.kind = 1, .previous_kind = 0, .dungeon = 19}, 1, "7404cam",
       65535 | 0x10000 | 0x1000000},
      {"a later volume's second table", 1, {.kind = 1, .previous_kind = 0, .dungeon = 100}, 1, "7476cam",
       65535 | 0x10000 | 0x1000000},
      {"id 100 in the first volume", 0, {.kind = 1, .previous_kind = 0, .dungeon = 100}, 1, "", 65535 | 0x1000000},
      {"an unknown code", 1, {.kind = 1, .previous_kind = 0, .dungeon = 99}, 1, "", 65535 | 0x1000000},
      {"a town", 0, {.kind = 0}, 0, "", 150 | 0x1000000},
      {"a field without the flag", 0, {.kind = 1, .previous_kind = 0, .dungeon = 19}, 0, "", 150 | 0x1000000},
      {"a field from a field", 0, {.kind = 1, .previous_kind = 1, .dungeon = 19}, 1, "", 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameWorld f;
    f.world.volume = c.volume;
    f.world.place = c.place;
    f.world.flags.entry_camera_flag = c.w;
    f.world.step_phase = 1;
    f.world.step_count = 1;
    step_once(f.world);
    EXPECT_EQ(f.world.combat.camera_preset.name, c.preset);
    EXPECT_EQ(f.world.combat.camera_start, c.start);
  }
  EXPECT_EQ(chara::camera_row_for_code(true, 1, 0, false, 0, 99, 1), (chara::CameraRow{true, -1}));
  EXPECT_EQ(chara::camera_row_for_code(true, 0, 0, true, 0, 108, 1), (chara::CameraRow{true, 26}));
  // The call differs from the one above in its last argument alone, 3 for 1, and that is enough to
  // lose row 26.
  EXPECT_EQ(chara::camera_row_for_code(true, 0, 0, true, 0, 108, 3), chara::CameraRow{});
  EXPECT_EQ(chara::camera_row_for_code(false, 1, 0, false, 0, 19, 1), (chara::CameraRow{true, 0}));
  EXPECT_EQ(chara::camera_row_for_code(false, 1, 0, false, 0, 16, 1), (chara::CameraRow{true, 5}));
  EXPECT_EQ(chara::camera_row_for_code(true, 1, 0, false, 0, 107, 1), (chara::CameraRow{true, -1}));
}

TEST(WorldStep, TheCharacterStatesAreClearedOnAFreshEntryElseCopied) {
  struct Case {
    const char* name;
    TownState place;
    std::uint8_t kept;
    bool cleared;
  } cases[] = {
      {"a town", {.kind = 0, .previous_kind = 1}, 0, true},
      {"a field from nowhere", {.kind = 1, .previous_kind = -1}, 0, true},
      {"field 13 with the flag", {.kind = 1, .previous_kind = 0, .dungeon = 13}, 1, true},
      {"field 13 without it", {.kind = 1, .previous_kind = 0, .dungeon = 13}, 0, false},
      {"a dungeon from nowhere", {.kind = 2, .previous_kind = -1}, 0, true},
      {"a dungeon from a field", {.kind = 2, .previous_kind = 1}, 0, false},
  };
  // The aliasing constructor with an empty owner gives a pointer that is not null, yet owns and
  // frees nothing. It points at unrelated memory, so it may be compared with null but must not be
  // read through.
  const auto saved = std::shared_ptr<const battle::SavedChara>(
      std::shared_ptr<const battle::SavedChara>(), reinterpret_cast<const battle::SavedChara*>(&cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameWorld f;
    f.world.place = c.place;
    // This save byte decides the two field 13 cases: with 1 the states are cleared, with 0 they
    // are copied.
    f.world.save_record.save.set_u8(25887, c.kept);
    // A full backup makes a copy visible in every slot, and the state already in slot 4 shows that
    // clearing really removes something.
    f.world.party.chara_state_backup.fill(saved);
    f.world.combat.chara_states[4] = saved;
    f.world.step_phase = 1;
    f.world.step_count = 1;
    step_once(f.world);
    for (const auto& state : f.world.combat.chara_states) EXPECT_EQ(state == nullptr, c.cleared);
  }
}

TEST(WorldStep, PartyOrdersRunInQueueOrderAndAnArrivalEndsTheWait) {
  FrameWorld f;
  // An order packs its mode from bit 48, its value from bit 32 and its selector from bit 16, so
  // the first reads as mode 2, value 7, selector 1. The second sets a mode alone.
  f.world.party_orders = {(std::uint64_t{2} << 48) | (std::uint64_t{7} << 32) | (1u << 16), std::uint64_t{3} << 48};
  f.world.talk.current = CharRef::member(4);
  // The note carries the id of the member being talked to. That match empties the current
  // reference and moves member 4 to the previous one.
  f.combat->order_notes = {{.kind = 6, .id = 4}};
  f.world.step_phase = 1;
  f.world.step_count = 1;
  step_once(f.world);
  ASSERT_EQ(f.combat->orders.size(), 2u);
  EXPECT_EQ(f.combat->orders[0].selector, 1);
  EXPECT_EQ(f.combat->orders[0].value, 7);
  EXPECT_EQ(f.combat->orders[0].mode, 2);
  EXPECT_EQ(f.combat->orders[1].mode, 3);
  EXPECT_TRUE(f.world.party_orders.empty());
  EXPECT_TRUE(f.world.talk.current.is_none());
  EXPECT_EQ(f.world.talk.previous.id(), 4);
}

TEST(WorldStep, TheCountStopsAtItsTop) {
  FrameWorld f;
  f.world.step_phase = 2;
  // The first step reaches the top and the other two stay there. A count that wrapped to 0 would
  // look like the start of the phase.
  f.world.step_count = 0xFFFFFFFEu;
  step_once(f.world);
  step_once(f.world);
  step_once(f.world);
  EXPECT_EQ(f.world.step_count, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace tovel::world
