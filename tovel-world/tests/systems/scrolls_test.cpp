/*
 * Builds scroll states from parameter records, steps them, and compares phases, packed texture
 * offsets and saved values with numbers worked out by hand. A state starts from its record with
 * one phase for each speed; a step first keeps the old phases as the previous ones, then moves on,
 * and the offsets are read from either set. Phases, swing values and saved slots are float bit
 * patterns held in integers, so most checks are exact. The refresh test goes one level up, where
 * several systems write into one map, and the last test carries states through saving and
 * restoring under the three save modes.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>

#include "float_bits.h"
#include "body_fixture.h"
#include "qrs_builder.h"
#include "texture_bases.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/systems/scrolls.h"

namespace tovel::systems {
namespace {

using test::bits;
using test::real;

// Passes on the address of the caller's record, which is good only as long as that record lives.
// Each test therefore keeps its record in a named local declared before the state built from it.
ScrollPhases scrolls_built(const ParamRecord& record) { return scrolls_build(&record); }

TEST(Scrolls, EachWrapKeepsThePhaseWithinZeroAndOne) {
  struct Case {
    const char* name;
    std::uint8_t wrap;
    float speed, from, to;
  } cases[] = {
      {"wrap 0 past 1.0 drops to 0", 0, 0.3f, 0.9f, 0.0f},
      {"wrap 0 reaching 1.0 stays there", 0, 0.3f, 0.7f, 1.0f},
      {"wrap 1 drops at 1.0 already", 1, 0.5f, 0.5f, 0.0f},
      {"wrap 1 below 1.0 counts on", 1, 0.25f, 0.5f, 0.75f},
      {"wrap 2 past 1.0 comes round", 2, 0.3f, 0.9f, 0.2f},
      {"wrap 9 counts as wrap 2", 9, 0.5f, 0.75f, 0.25f},
      {"wrap 3 below 0 restarts at 1.0", 3, 0.25f, 0.1f, 1.0f},
      {"wrap 3 counts down", 3, 0.25f, 0.75f, 0.5f},
      {"wrap 4 below 0 comes round", 4, 0.5f, 0.25f, 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParamRecord record = ScrollParams{.speeds = {bits(c.speed)}, .wrap = c.wrap};
    ScrollPhases s = scrolls_built(record);
    ASSERT_EQ(s.phases.size(), 1u);
    // The record has no start value, so the step moves on from the phase written here instead of
    // replacing it.
    s.phases[0] = bits(c.from);
    scrolls_step(s, UpdateMessage::kStep);
    // Sums such as 0.9 + 0.3 - 1.0 are not exact in single precision, hence the tolerance. The
    // previous phase is a plain copy and is compared bit for bit.
    EXPECT_NEAR(real(s.phases[0]), c.to, 1e-6f);
    EXPECT_EQ(s.previous, std::vector{bits(c.from)});
  }
}

TEST(Scrolls, StartSwingAndPassesOtherThanTheStep) {
  // One start value serves both phases, and slot 4 is where its flag is saved. The two speeds
  // differ so that a mixed-up channel would show.
  const ParamRecord record = ScrollParams{.start = ScrollStart{4, bits(0.5f)},
                                          .swing_slot = 10,
                                          .swing_step = bits(0.5f),
                                          .swing_limit = bits(1.0f),
                                          .swing_mode = 1,
                                          .speeds = {bits(0.25f), bits(0.125f)},
                                          .wrap = 2};
  ScrollPhases s = scrolls_built(record);
  // The build leaves the phases at zero even though the record has a start value; that value waits
  // for the first step.
  EXPECT_EQ(s.phases, (std::vector<std::uint32_t>{0, 0}));
  // Only the step pass moves anything.
  scrolls_step(s, UpdateMessage::kDrawOnly);
  EXPECT_EQ(s.phases, (std::vector<std::uint32_t>{0, 0}));
  EXPECT_EQ(s.started, 0);
  EXPECT_EQ(s.swing_up, 0u);
  // The first step takes the start phase, then moves on from it.
  scrolls_step(s, UpdateMessage::kStep);
  EXPECT_EQ(s.started, 1);
  // Previous holds the start phase, not the zeros of the build, so the start is put in before the
  // old phases are kept. The phases then become 0.5 + 0.25 = 0.75 and 0.5 + 0.125 = 0.625.
  EXPECT_EQ(s.previous, (std::vector{bits(0.5f), bits(0.5f)}));
  EXPECT_EQ(s.phases, (std::vector{bits(0.75f), bits(0.625f)}));
  // The swinging values turn back past the limit: up 0.5, 1.0, then -1.0; down the mirror.
  std::vector<float> up{real(s.swing_up)}, down{real(s.swing_down)};
  // The lists already hold the values of the first step, so three more steps make four entries.
  // Reaching the limit exactly is allowed: 0.5 + 0.5 = 1.0 stays, and only the next sum, 1.5,
  // turns to -1.0.
  for (int i = 0; i < 3; ++i) {
    scrolls_step(s, UpdateMessage::kStep);
    up.push_back(real(s.swing_up));
    down.push_back(real(s.swing_down));
  }
  EXPECT_EQ(up, (std::vector<float>{0.5f, 1.0f, -1.0f, -0.5f}));
  EXPECT_EQ(down, (std::vector<float>{-0.5f, -1.0f, 1.0f, 0.5f}));

  // A restored start flag keeps the restored phases.
  std::array<std::int32_t, kSavedValues> values{};
  // The saved slots are signed words, so the float bits are cast, not converted. With the record's
  // at of 0 the two phases lie in slots 0 and 1, and slot 4 holds the start flag.
  values[0] = static_cast<std::int32_t>(bits(0.125f));
  values[1] = static_cast<std::int32_t>(bits(0.375f));
  values[4] = 1;
  const ParamRecord saved = ScrollParams{.save_mode = 0,
                                         .at = 0,
                                         .start = ScrollStart{4, bits(0.5f)},
                                         .speeds = {bits(0.25f), bits(0.125f)},
                                         .wrap = 2};
  ScrollPhases restored = scrolls_built(saved);
  // Save mode 0 reads the phases from the plain values, so no pair store is needed here.
  scrolls_restore(restored, {values, nullptr, nullptr});
  EXPECT_EQ(restored.previous, (std::vector{bits(0.125f), bits(0.375f)}));
  scrolls_step(restored, UpdateMessage::kStep);
  // The step counts on from the restored phases: 0.125 + 0.25 = 0.375 and 0.375 + 0.125 = 0.5. Had
  // the start value been taken again, the result would be 0.75 and 0.625.
  EXPECT_EQ(restored.phases, (std::vector{bits(0.375f), bits(0.5f)}));
  // Still swing values stay still.
  EXPECT_EQ(restored.swing_up, 0u);
}

// A model whose "OBJ_river" has bases (0, 0), "OBJ_lava" (32, 0x100) and "OBJ_bare" none.
desktop::QrsFileRef scroll_model() {
  // Lava's bases are not zero, so its offsets show that the base is subtracted. The bare object
  // has a name to find but no bases to count from.
  test::QrsBuilder q("town1");
  q.object("_");
  const std::int32_t river = q.object("OBJ_river"), lava = q.object("OBJ_lava");
  q.object("OBJ_bare");
  test::texture_base_chunk(q, river, 0, 0);
  test::texture_base_chunk(q, lava, 32, 0x100);
  return test::parse_qrs(q, "town1");
}

TEST(Scrolls, OffsetsCountFromEachObjectsBases) {
  const desktop::QrsFileRef model = scroll_model();
  const std::int32_t river = *model->object_index("OBJ_river"), lava = *model->object_index("OBJ_lava");
  // A group names its u channel, its v channel, its objects and whether it reads the previous
  // phases. An empty channel leaves that half of the offset at 0.
  const ParamRecord record = ScrollParams{
      .speeds = {bits(0.25f), bits(0.125f)},
      .groups = {ScrollGroup{0, std::nullopt, {"OBJ_river", "OBJ_gone", "OBJ_bare"}, 0},
                 ScrollGroup{std::nullopt, 1, {"OBJ_river"}, 1}, ScrollGroup{0, 1, {"OBJ_lava"}, 0}},
      .wrap = 2};
  ScrollPhases s = scrolls_built(record);
  s.phases = {bits(0.5f), bits(0.25f)};
  scrolls_step(s, UpdateMessage::kStep);  // now 0.75 and 0.375; before 0.5 and 0.25
  // The entry for 99 belongs to no object here. It must survive, because this call only adds to or
  // replaces entries in the map it is given; clearing is left to the refresh.
  std::unordered_map<std::int32_t, std::uint16_t> out{{99, 7}};
  // An offset packs u into the low byte and v into the high byte, each being the phase times 4096,
  // less the base, shifted right by 4. The river's second group replaces the whole value, so the u
  // of 192 from the first group is lost, not merged.
  scrolls_offsets(s, model, out);
  // The river: first u 0.75 (3072 >> 4 = 192), then the delayed group's v from 0.25
  // (1024 >> 4 = 64) alone, written over it. The lava counts from its own bases:
  // u (3072 - 32) >> 4 = 190, v (1536 - 256) >> 4 = 80. The missing name and the object
  // without bases add nothing.
  EXPECT_EQ(out, (std::unordered_map<std::int32_t, std::uint16_t>{{99, 7}, {river, 64 << 8}, {lava, 190 | 80 << 8}}));

  // Another model file has its own indexes: the names are looked up again.
  test::QrsBuilder other("town2");
  other.object("_");
  other.object("OBJ_pad");
  // The pads push lava to a later index than it has in the first file. An index remembered from
  // that file would put the offset on the wrong object.
  other.object("OBJ_pad2");
  other.object("OBJ_pad3");
  const std::int32_t moved = other.object("OBJ_lava");
  test::texture_base_chunk(other, moved, 32, 0x100);
  const desktop::QrsFileRef second = test::parse_qrs(other, "town2");
  std::unordered_map<std::int32_t, std::uint16_t> again;
  scrolls_offsets(s, second, again);
  // This file has no river, so lava's entry stands alone. Its value is unchanged because its bases
  // and the phases are the same as before.
  EXPECT_EQ(again, (std::unordered_map<std::int32_t, std::uint16_t>{{moved, 190 | 80 << 8}}));

  // Phase 0.5 on base 0 is byte 128.
  std::unordered_map<std::int32_t, std::uint16_t> first;
  const ParamRecord one = ScrollParams{.speeds = {bits(0.5f)}, .groups = {ScrollGroup{0, std::nullopt, {"OBJ_river"}, 0}}};
  ScrollPhases only = scrolls_built(one);
  only.phases = {bits(0.5f)};
  // With base 0 the sum is 2048 >> 4 = 128, and without a v channel the high byte stays 0.
  scrolls_offsets(only, model, first);
  EXPECT_EQ(first.at(river), 128);

  // Channel 3 needs at least four phases, but one speed gives one. The build accepts such a
  // record; the check comes when the offsets are worked out.
  const ParamRecord past = ScrollParams{.speeds = {bits(0.5f)}, .groups = {ScrollGroup{3, std::nullopt, {"OBJ_river"}, 0}}};
  ScrollPhases broken = scrolls_built(past);
  EXPECT_DEATH(scrolls_offsets(broken, model, first), "scroll channel 3 is past the 1 phases");
}

// The area's refresh is a new map each frame: what an earlier frame or another file left
// goes, each scrolls system adds its objects, a later system's entry replacing an earlier
// one's.
TEST(Scrolls, TheAreasRefreshStartsANewMapAndTakesEverySystemInOrder) {
  const desktop::QrsFileRef model = scroll_model();
  const std::int32_t river = *model->object_index("OBJ_river"), lava = *model->object_index("OBJ_lava");
  const ParamRecord first = ScrollParams{.speeds = {bits(0.25f)},
                                         .groups = {ScrollGroup{0, std::nullopt, {"OBJ_river", "OBJ_lava"}, 0}}};
  const ParamRecord second = ScrollParams{.speeds = {bits(0.5f)}, .groups = {ScrollGroup{0, std::nullopt, {"OBJ_lava"}, 0}}};
  Systems systems;
  systems.entries.push_back({2, scrolls_built(first)});
  // A system of another kind sits between the two scrolls systems, to show that the refresh passes
  // over it and goes on.
  systems.entries.push_back({34, Counter{}});
  systems.entries.push_back({2, scrolls_built(second)});
  // The phases are set without a step, so the refresh must read the current ones as they stand.
  std::get<ScrollPhases>(systems.entries[0].state).phases = {bits(0.5f)};
  std::get<ScrollPhases>(systems.entries[2].state).phases = {bits(0.25f)};
  std::unordered_map<std::int32_t, std::uint16_t> out{{99, 7}};
  // The second round starts from the first one's result and must give the same map. Lava gets
  // (2048 - 32) >> 4 = 126 from the first system before the later one replaces it with 62.
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    refresh_scroll_offsets(systems, model, out);
    // The river at 0.5 (byte 128); the lava by the second system at 0.25: (1024 - 32) >> 4.
    EXPECT_EQ(out, (std::unordered_map<std::int32_t, std::uint16_t>{{river, 128}, {lava, 62}}));
  }
  // The map is emptied even without a model, so offsets of the last file cannot linger.
  refresh_scroll_offsets(systems, nullptr, out);
  EXPECT_TRUE(out.empty()) << "no model file, no offsets";
}

TEST(Scrolls, SavedByModeWithTheStartFlagAndTheSwing) {
  const std::vector<std::uint32_t> phases{bits(0.125f), bits(0.25f), bits(0.375f)};
  // Three zero speeds give each built state three phases, the number the saved lists below count
  // on.
  auto with = [&](ScrollParams p) {
    p.speeds.assign(3, 0);
    return ParamRecord{std::move(p)};
  };
  // Phases go to slots 5 to 7, the start flag to 30 and the two swing values to 33 and 34. These
  // ranges must not overlap.
  const ParamRecord plain = with({.save_mode = 0, .at = 5, .start = ScrollStart{30, 0}, .swing_slot = 33,
                                  .swing_mode = 0});
  const ParamRecord paired = with({.save_mode = 1, .at = 5, .swing_mode = 2});
  const ParamRecord unsaved = with({.save_mode = 2, .at = 5, .swing_mode = 2});

  std::array<std::int32_t, kSavedValues> values{};
  // Seven pairs of two four-byte phases make the 56 bytes.
  std::array<std::uint8_t, 56> pairs{};
  ScrollPhases s = scrolls_built(plain);
  s.phases = phases;
  s.started = 1;
  s.swing_up = bits(0.5f);
  s.swing_down = bits(-0.5f);
  scrolls_save(s, {values, &pairs, nullptr});
  EXPECT_EQ(static_cast<std::uint32_t>(values[5]), bits(0.125f));
  EXPECT_EQ(static_cast<std::uint32_t>(values[7]), bits(0.375f));
  EXPECT_EQ(values[30], 1);
  EXPECT_EQ(static_cast<std::uint32_t>(values[33]), bits(0.5f));
  EXPECT_EQ(static_cast<std::uint32_t>(values[34]), bits(-0.5f));
  // Mode 0 leaves the pair store alone even when one is passed.
  EXPECT_EQ(pairs, (std::array<std::uint8_t, 56>{}));
  ScrollPhases again = scrolls_built(plain);
  scrolls_restore(again, {values, &pairs, nullptr});
  EXPECT_EQ(again.phases, phases);
  // Restoring fills the previous phases too, so a delayed group read before the next step sees the
  // restored phase and not zero.
  EXPECT_EQ(again.previous, phases);
  EXPECT_EQ(again.started, 1);
  EXPECT_EQ(again.swing_down, bits(-0.5f));

  // Pairs 5 and 6 take the three phases; the fourth phase would be past pair 6.
  values = {};
  ScrollPhases p = scrolls_built(paired);
  p.phases = phases;
  scrolls_save(p, {values, &pairs, nullptr});
  // Mode 1 keeps its phases in the pairs only. This record has no start value, and its swing mode
  // of 2 saves no swing, so the plain values stay zero.
  EXPECT_EQ(values, (std::array<std::int32_t, kSavedValues>{}));
  ScrollPhases q = scrolls_built(paired);
  scrolls_restore(q, {values, &pairs, nullptr});
  EXPECT_EQ(q.phases, phases);
  // Two more make five phases. Indexes 0 and 1 sit in pair 5, 2 and 3 in pair 6, and index 4 would
  // need a pair 7, past the last one.
  p.phases.push_back(bits(0.5f));
  p.phases.push_back(bits(0.5f));
  EXPECT_DEATH(scrolls_save(p, {values, &pairs, nullptr}), "scroll phase 4 is past the 7 pairs");
  // Restoring is milder than saving: a phase with no room in the pairs becomes 0 instead of
  // stopping the program. Index 3 is also 0, as its half of pair 6 was never written. The 1.0 put
  // in beforehand proves that both are overwritten.
  q.phases.assign(5, bits(1.0f));
  scrolls_restore(q, {values, &pairs, nullptr});
  EXPECT_EQ(q.phases, (std::vector{bits(0.125f), bits(0.25f), bits(0.375f), 0u, 0u}));

  // Mode 2 writes nothing; a swing slot past 33 stops the program.
  std::array<std::int32_t, kSavedValues> untouched{};
  ScrollPhases u = scrolls_built(unsaved);
  u.phases = phases;
  scrolls_save(u, {untouched, &pairs, nullptr});
  EXPECT_EQ(untouched, (std::array<std::int32_t, kSavedValues>{}));
  // The swing is saved by its own mode, so its slot is checked even though mode 2 saves no phases.
  // Two slots are needed, and 34 would reach on to 35.
  const ParamRecord far = with({.save_mode = 2, .swing_slot = 34, .swing_mode = 0});
  EXPECT_DEATH(scrolls_save(scrolls_built(far), {untouched, nullptr, nullptr}), "swing slot 34");
}

}  // namespace
}  // namespace tovel::systems
