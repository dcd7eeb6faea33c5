// The gate skill's screen: the opening's flashes and noise, the dial against the
// player's key items, the scene's lights and selector, and both ways out, through the
// update driver over a synthetic "xdhmurk".
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "murk_rig.h"
#include "tovel/data/ps2f.h"

namespace tovel::fieldui::testing {
namespace {

// The four direction bits of the pad. The random test draws its moves from the same mask, 0xF000.
constexpr std::uint32_t kUp = 0x1000, kRight = 0x2000, kDown = 0x4000, kLeft = 0x8000;
// The three words belong to the target and have to reach the host unchanged in the event that
// opens the area.
const MurkTarget kArea37{37, {101, 202, 303}};

// Only slot 0 asks for anything, so with cost_37(3, 2) the right answer is a dial of {2, 0, 0, 0}.
std::vector<MurkCostRow> cost_37(std::int32_t item, std::int32_t count) {
  MurkCostRow row{37, {}};
  row.cost[0] = {item, count};
  return {row};
}

// Frames are counted from 1, and a frame with the sound twice is listed twice.
std::vector<std::int32_t> frames_with_sound(const MurkRig& m, std::int32_t code,
                                            const std::vector<std::vector<FieldUiEvent>>& by_frame) {
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i < by_frame.size(); ++i)
    for (const FieldUiEvent& e : by_frame[i])
      if (e.kind == event_kind::kSound && e.a == code) out.push_back(std::int32_t(i) + 1);
  (void)m;
  return out;
}

std::vector<FieldUiEvent> of_kinds(const std::vector<FieldUiEvent>& events, std::initializer_list<std::uint64_t> kinds) {
  std::vector<FieldUiEvent> out;
  for (const FieldUiEvent& e : events)
    if (std::find(kinds.begin(), kinds.end(), e.kind) != kinds.end()) out.push_back(e);
  return out;
}

// The flashes are found by their sound 20, at frames 2, 33, 64 and 95. The loop runs 140 frames,
// long enough to reach the noise.
TEST(MurkScreen, TheOpeningFlashesFourTimesThirtyOneFramesApartThenMakesNoise) {
  MurkRig m(murk_file(), kArea37, cost_37(3, 2));
  std::vector<std::vector<FieldUiEvent>> by_frame;
  std::vector<std::int32_t> message_frames, burst_frames;
  for (int i = 0; i < 140; ++i) {
    // The message is written again on every frame it is said.
    m.c().box.lines[0].reset();
    m.frame();
    by_frame.push_back(m.rig.state->events);
    if (m.c().box.lines[0] == Bytes{'m', 'u', 'r', 'k'}) message_frames.push_back(i + 1);
    if (!m.c().display_requests.empty() && m.c().display_requests.front().a != 0) burst_frames.push_back(i + 1);
  }
  EXPECT_EQ(frames_with_sound(m, 20, by_frame), (std::vector<std::int32_t>{2, 33, 64, 95}));
  ASSERT_FALSE(by_frame[0].empty());
  EXPECT_EQ(by_frame[0].front().kind, 34u);
  EXPECT_EQ(by_frame[0].front().a, 0);
  // 24 frames after each of the first three flashes.
  std::vector<std::int32_t> expected;
  // The flash at 2 gives the message on frames 3 to 26, the next on 34 to 57 and the third on 65
  // to 88. The fourth flash has none, as the noise follows it.
  for (const std::int32_t flash : {2, 33, 64})
    for (std::int32_t k = 1; k <= 24; ++k) expected.push_back(flash + k);
  EXPECT_EQ(message_frames, expected);
  // Phase 2 starts the noise on frame 96; its bursts come at its steps 30, 36, ... 54.
  EXPECT_EQ(burst_frames, (std::vector<std::int32_t>{126, 132, 138}));
  EXPECT_EQ(frames_with_sound(m, 94, by_frame).front(), 126);
}

// Two limits hold the dial. With one item owned the second up does nothing and makes no sound.
// With five owned it stops at 2, the count asked, and further moves are refused with sound 220, as
// is going below 0.
TEST(MurkScreen, TheDialFollowsThePlayersHoldings) {
  struct Case {
    const char* name;
    std::int8_t owned;
    std::vector<std::uint32_t> repeats;  // one frame each
    std::int32_t chosen;
    std::vector<std::int32_t> sounds;
  } kCases[] = {
      {"owning one, up stops there without a sound", 1, {kUp, kUp}, 1, {219}},
      {"owning five, the third up is refused", 5, {kUp, kUp, kUp}, 2, {219, 219, 220}},
      {"down from nothing is refused", 5, {kDown}, 0, {220}},
      {"down after up", 5, {kUp, kDown}, 0, {219, 219}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MurkRig m(nullptr, kArea37, cost_37(3, 2));
    m.own(3, c.owned);
    MurkSet set = MurkSet::make(nullptr, cost_37(3, 2)[0].cost);
    std::vector<std::int32_t> sounds;
    for (const std::uint32_t r : c.repeats) {
      FieldUiFrame& f = m.rig.next(0, r);
      // A direction never ends the dial, so input returns 0; it returns a button only when that
      // button was accepted.
      EXPECT_EQ(set.input(f), 0u);
      for (std::int32_t s : m.rig.sounds()) sounds.push_back(s);
    }
    EXPECT_EQ(set.chosen[0], c.chosen);
    EXPECT_EQ(sounds, c.sounds);
  }
}

// The dial is written directly here, so this covers only the comparison with the cost: 1 against 2
// is refused with sound 220, and 2 is taken with 222. The limit by holdings belongs to the dial
// moves.
TEST(MurkScreen, AWrongAnswerIsRefusedAndTheRightOneTaken) {
  MurkRig m(nullptr, kArea37, cost_37(3, 2));
  m.own(3, 1);
  MurkSet set = MurkSet::make(nullptr, cost_37(3, 2)[0].cost);
  set.chosen[0] = 1;
  EXPECT_EQ(set.input(m.rig.next(m.rig.confirm())), 0u);
  EXPECT_EQ(m.rig.sounds(), (std::vector<std::int32_t>{220}));
  set.chosen[0] = 2;
  EXPECT_EQ(set.input(m.rig.next(m.rig.confirm())), m.rig.confirm());
  EXPECT_EQ(m.rig.sounds(), (std::vector<std::int32_t>{222}));
  EXPECT_EQ(set.input(m.rig.next(m.rig.cancel())), m.rig.cancel());
}

// Right goes down a slot, from 0 round to 3, and left goes up, from 3 round to 0. The sign of the
// slide shows the direction.
TEST(MurkScreen, SlotMovesWrapAndTheSlideIgnoresInput) {
  MurkRig m(nullptr, kArea37, cost_37(3, 2));
  m.own(3, 5);
  MurkSet set = MurkSet::make(nullptr, cost_37(3, 2)[0].cost);
  set.input(m.rig.next(0, kRight));
  EXPECT_EQ(set.slot, 3);
  EXPECT_EQ(set.previous_slot, 0);
  EXPECT_EQ(set.slide, 10);
  EXPECT_EQ(m.rig.sounds(), (std::vector<std::int32_t>{221}));
  // Each call brings the slide one step nearer to 0 and drops whatever was pressed, so ten calls
  // are needed before the dial listens again.
  for (int i = 0; i < 10; ++i) {
    set.input(m.rig.next(m.rig.confirm(), kUp | kLeft));
    EXPECT_TRUE(m.rig.sounds().empty()) << "step " << i;
  }
  EXPECT_EQ(set.slide, 0);
  EXPECT_EQ(set.slot, 3);
  set.input(m.rig.next(0, kLeft));
  EXPECT_EQ(set.slot, 0);
  EXPECT_EQ(set.slide, -10);
}

// A slot is a quarter turn backwards and a slide of 10 is one more, wrapped to half a turn either
// way. Slot 3 with slide 10 makes a full turn and gives 0, the angle of slot 0, so a move starts
// where the old slot stood and turns into the new one.
TEST(MurkScreen, TheSelectorRollsBySlotAndSlideAfterItsBase) {
  MurkSet set = MurkSet::make(murk_file(), {});
  ASSERT_TRUE(set.roll);
  const ps2f::Mat4 base = set.roll_base;
  // With an identity base the order of the product checked below would make no difference.
  EXPECT_NE(base, ps2f::Mat4::identity());
  struct Case {
    std::int32_t slot, slide;
    float angle;
  } kCases[] = {{0, 0, 0.0f}, {1, 0, -1.5707964f}, {2, 0, -3.1415927f}, {3, 0, 1.5707963f}, {0, 5, -0.7853982f},
                {0, -10, 1.5707964f}, {3, 10, 0.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.slot << " " << c.slide);
    set.slot = c.slot, set.slide = c.slide;
    // The angle comes back as the bits of a float, so it has to be cast before it is compared with
    // an ordinary number.
    const std::uint32_t a = set.selector_angle();
    EXPECT_NEAR(std::bit_cast<float>(a), c.angle, 1e-5f);
    EXPECT_TRUE(ps2f::le(a, 0x40490FDBu) && ps2f::le(0xC0490FDBu, a));
    EXPECT_EQ(set.selector_matrix(), ps2f::Mat4::mul(base, ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), a)));
  }
  // Without the selector object the base is the identity.
  EXPECT_EQ(MurkSet::make(murk_file({}, false), {}).roll_base, ps2f::Mat4::identity());
}

TEST(MurkScreen, TheLightsShowTheDialAndMissingObjectsAreSkipped) {
  MurkCost cost{};
  cost[0] = {3, 2};
  cost[3] = {4, 4};
  // Light 2 of slot 0 (number 6) is not in this file.
  MurkSet set = MurkSet::make(murk_file({6}), cost);
  const desktop::AnimPlayer& crystal = set.players[MurkSet::kCrystal];
  // An object without an entry counts as shown. The id must hold a value, so missing lights have
  // to be skipped before this is called.
  auto shown = [&](const std::optional<std::int32_t>& id) {
    const auto it = crystal.visibility.find(*id);
    return it == crystal.visibility.end() || it->second;
  };
  EXPECT_FALSE(set.lit[0][1]);
  // At construction every lit light is off, and unlit ones only where a count is asked.
  for (std::size_t s = 0; s < 4; ++s)
    for (std::size_t j = 0; j < 4; ++j) {
      if (!set.lit[s][j]) continue;
      EXPECT_FALSE(shown(set.lit[s][j]));
      // Slot 0 asks for 2 and shows its first two unlit lights, slot 3 asks for 4 and shows them
      // all, and slots 1 and 2 ask for nothing and stay dark.
      EXPECT_EQ(shown(set.unlit[s][j]), std::int32_t(j) < cost[s].count) << s << " " << j;
    }
  // A light is either lit or unlit, never both. Slot 3 with 3 of 4 chosen has lights 0 to 2 lit
  // and the last one unlit; slot 1, which asks for nothing, shows neither kind.
  set.chosen = {1, 0, 0, 3};
  set.set_lights();
  EXPECT_TRUE(shown(set.lit[0][0]));
  EXPECT_FALSE(shown(set.unlit[0][0]));
  EXPECT_FALSE(shown(set.lit[3][3]));
  EXPECT_TRUE(shown(set.unlit[3][3]));
  EXPECT_TRUE(shown(set.lit[3][2]));
  EXPECT_FALSE(shown(set.lit[1][0]) || shown(set.unlit[1][0]));
}

TEST(MurkScreen, TheRightAnswerSpendsTheItemsAndOpensTheArea) {
  MurkRig m(murk_file(), kArea37, cost_37(3, 2));
  m.own(3, 5);
  const SaveData before = m.rig.save();
  ASSERT_TRUE(m.to_dial());
  m.frame(0, kUp);
  m.frame(0, kUp);
  // Events before this point belong to the opening and are left out of the host's list below.
  const std::size_t mark = m.events.size();
  m.frame(m.rig.confirm());
  EXPECT_EQ(m.rig.sounds(), (std::vector<std::int32_t>{222}));
  ASSERT_TRUE(m.c().murk.set);
  EXPECT_TRUE(m.c().murk.set->comp_shown);
  // 90 steps of the completion, then the closing fade.
  for (int i = 0; i < 89; ++i) m.frame();
  // After 89 frames the completion is still running; the next frame is its 90th and moves on to
  // the fade.
  EXPECT_EQ(m.pending_type(), 5);
  m.frame();
  EXPECT_EQ(m.pending_type(), 6);
  // The fade is an index that may be negative, so it is checked before it is cast and used.
  ASSERT_GE(m.c().murk.fade, 0);
  EXPECT_NE(m.c().fade.layers[std::size_t(m.c().murk.fade)].flags, 0);
  EXPECT_EQ(m.rig.save().bytes().size(), before.bytes().size());
  EXPECT_EQ(m.rig.save().u8_at(3324 + 3), 5) << "nothing is spent before the fade";
  ASSERT_TRUE(m.to_end());
  EXPECT_EQ(m.rig.save().u8_at(3324 + 3), 3);
  // The opened areas are bits in 32-bit words from 26056 on. Area 37 is 32 + 5, which gives the
  // second word, at 26060, and bit 5.
  EXPECT_EQ(m.rig.save().u32_at(26060), 1u << 5);
  EXPECT_EQ(m.rig.save().u16_at(26722), 1);
  // Three single bytes may differ: the count of item 3, now 5 - 2 = 3, the low byte of the area
  // word and that of the number at 26722.
  EXPECT_TRUE(save_diff_faults(before, m.rig.save(), {{3327, 1}, {26060, 1}, {26722, 1}}).empty());
  const auto host = of_kinds({m.events.begin() + std::ptrdiff_t(mark), m.events.end()}, {26, 27, 34, 35, 46});
  // Kind 35 is in the filter although none is expected, so the count of four also shows that the
  // cancel path's event isn't sent here.
  ASSERT_EQ(host.size(), 4u);
  EXPECT_EQ(host[0].kind, 26u);
  EXPECT_EQ(host[1].kind, 46u);
  EXPECT_EQ(host[2].kind, 34u);
  EXPECT_EQ(host[2].a, 2);
  EXPECT_EQ(host[3].kind, 27u);
  EXPECT_EQ((std::array{host[3].a, host[3].b, host[3].c}), kArea37.words);
  // Menu 62 stays current for the host's warp; its update waits.
  EXPECT_EQ(m.c().current, 62);
  // Two more frames must not start a new chain while the host's warp is awaited.
  m.frame();
  m.frame();
  EXPECT_FALSE(m.c().pending);
}

TEST(MurkScreen, CancelFadesBackMakesFortyFramesOfNoiseAndCloses) {
  MurkRig m(murk_file(), kArea37, cost_37(3, 2));
  m.own(3, 5);
  const SaveData before = m.rig.save();
  ASSERT_TRUE(m.to_dial());
  const std::size_t mark = m.events.size();
  m.frame(m.rig.cancel());
  std::int32_t noise_frames = 0;
  bool seen_cancel = false;
  // The loop ends when no step is pending; the 300 frames only bound a chain that never finishes.
  for (int i = 0; i < 300 && m.c().pending; ++i) {
    m.frame();
    for (const FieldUiEvent& e : m.rig.state->events) seen_cancel |= e.kind == 34 && e.a == 1;
    noise_frames += m.pending_type() == 8;
  }
  EXPECT_FALSE(m.c().pending);
  EXPECT_TRUE(seen_cancel);
  // The cancel noise is counted by the type of the pending step, which has to be 8 for exactly 40
  // frames.
  EXPECT_EQ(noise_frames, 40);
  EXPECT_EQ(m.c().requested, kNoMenu);
  EXPECT_FALSE(m.c().murk.set);
  EXPECT_TRUE(save_diff_faults(before, m.rig.save(), {}).empty());
  const auto host = of_kinds({m.events.begin() + std::ptrdiff_t(mark), m.events.end()}, {6, 34, 35});
  // More events of these kinds may follow, so only the first four and their order are fixed.
  ASSERT_GE(host.size(), 4u);
  EXPECT_EQ(host[0].kind, 34u);
  EXPECT_EQ(host[0].a, 1);
  EXPECT_EQ(host[1].kind, 35u);
  EXPECT_EQ(host[1].a, 0);
  EXPECT_EQ(host[2].kind, 6u);
  EXPECT_EQ(host[3].kind, 34u);
  EXPECT_EQ(host[3].a, 2);
}

// Without a cost row nothing is asked for, so the untouched dial is already right. What opens is
// bit 0 of the first word rather than area 37's bit, and no item count changes.
TEST(MurkScreen, WithoutTheFileOrACostRowTheZeroAnswerOpensTheFirstBit) {
  MurkRig m(nullptr, kArea37, {});
  const SaveData before = m.rig.save();
  ASSERT_TRUE(m.to_dial());
  ASSERT_TRUE(m.c().murk.set);
  EXPECT_FALSE(m.c().murk.set->players[MurkSet::kBack].file);
  m.frame(m.rig.confirm());
  ASSERT_TRUE(m.to_end());
  EXPECT_EQ(m.rig.save().u32_at(26056), 1u);
  EXPECT_TRUE(save_diff_faults(before, m.rig.save(), {{26056, 1}, {26722, 1}}).empty());
}

TEST(MurkScreen, ThePanelShowsWhatIsLeftInItsColours) {
  MurkRig m(nullptr, kArea37, cost_37(3, 2));
  m.own(3, 5);
  m.own(4, 1);
  m.own(12, 12);
  MurkCost cost{};
  cost[0] = {3, 2};
  cost[1] = {4, 2};
  MurkSet set = MurkSet::make(nullptr, cost);
  // The panel shows holdings less what is on the dial: item 3 has 5 - 2 = 3 left, item 4 has 1 - 1
  // = 0, and item 12 isn't asked for and keeps its 12. Each of the three situations has its own
  // colour.
  set.chosen = {2, 1, 0, 0};
  EXPECT_EQ(set.panel_count(3, 5), 3);
  EXPECT_EQ(set.panel_colour(3, 5), 22u);
  EXPECT_EQ(set.panel_count(4, 1), 0);
  EXPECT_EQ(set.panel_colour(4, 1), 18u);
  EXPECT_EQ(set.panel_count(12, 12), 12);
  EXPECT_EQ(set.panel_colour(12, 12), 17u);
  set.panel_state = 2;
  set.slot = 1;
  m.c().layers.plain[16].records.clear();
  m.c().layers.plain[14].records.clear();
  set.draw(*m.rig.state, m.rig.next());
  const auto& texts = m.c().layers.plain[16].records;
  // There is one text for each of the 26 items: a letter and the count, right-aligned in three
  // places. Rows are 21.4 apart, so item 3 stands at 58 + 64.2 = 122.2, and item 13 starts the
  // second column.
  ASSERT_EQ(texts.size(), 26u);
  struct Row {
    std::size_t item;
    const char* text;
    float x, y;
  } kRows[] = {{0, "A  0", 365, 58}, {3, "D  3", 365, 122.2f}, {12, "M 12", 365, 314.8f}, {13, "N  0", 426, 58}};
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(std::string(texts[r.item].text->begin(), texts[r.item].text->end()), r.text);
    EXPECT_FLOAT_EQ(texts[r.item].x, r.x);
    EXPECT_NEAR(texts[r.item].y, r.y, 1e-3);
  }
  // The marker: one still missing of slot 1's item 4, its digits from (180, 272).
  const auto& marker = m.c().layers.plain[14].records;
  ASSERT_EQ(marker.size(), 3u);
  EXPECT_EQ(marker[0].cell, 26);
  EXPECT_EQ(marker[1].cell, 27);
  EXPECT_FLOAT_EQ(marker[0].x, 180);
  EXPECT_FLOAT_EQ(marker[1].x, 196);
  EXPECT_EQ(marker[2].cell, 4);
  EXPECT_FLOAT_EQ(marker[2].x, 116);
  EXPECT_EQ(marker[0].alpha, 128 - 16);
}

TEST(MurkScreen, EveryChainEndsFromAnyStepWithRandomInput) {
  // The fixed seed gives the same 40 runs every time, so a failing run number can be repeated.
  std::uint64_t seed = 7;
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return std::uint32_t(seed >> 33);
  };
  for (int run = 0; run < 40; ++run) {
    SCOPED_TRACE(run);
    const bool file = run % 3 != 0;
    std::vector<MurkCostRow> costs;
    if (run % 4 != 0) {
      MurkCostRow row{37, {}};
      // Items run from -2 to 27 while 0 to 25 are owned, so some rows ask for numbers outside the
      // table. Counts go from 0 to 3, which also gives slots that ask for nothing.
      for (auto& p : row.cost) p = {std::int32_t(next() % 30) - 2, std::int32_t(next() % 4)};
      costs.push_back(row);
    }
    MurkRig m(file ? murk_file({int(next() % 17)}, run % 2 == 0) : nullptr, kArea37, costs);
    for (int i = 0; i < 26; ++i) m.own(i, std::int8_t(next() % 5));
    std::int32_t frames = 0;
    bool ended = false;
    for (; frames < 3000 && !ended; ++frames) {
      // One draw supplies both inputs. The cancel is tested first, so a number divisible by 23 and
      // 7, such as 161, cancels; the directions come from higher bits of the same number.
      const std::uint32_t r = next();
      // Mostly dial moves, now and then a confirm or a cancel.
      const std::uint32_t pressed = r % 23 == 0 ? m.rig.cancel() : r % 7 == 0 ? m.rig.confirm() : 0;
      m.frame(pressed, (r >> 8) & 0xF000);
      // Either way out counts: a step of 3 or more after the area was opened, or no menu requested
      // and nothing pending after a cancel.
      ended = m.c().step >= 3 || (m.c().requested == kNoMenu && !m.c().pending);
    }
    EXPECT_TRUE(ended) << "after " << frames << " frames";
  }
}

}  // namespace
}  // namespace tovel::fieldui::testing
