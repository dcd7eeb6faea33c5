// The warp gate's top menu, typed and random keywords and the warp check, as a player
// meets them: each session through the update driver, with its events and save words.
#include <gtest/gtest.h>

#include <deque>

#include "gate_rig.h"
#include "scripted_rand.h"
#include "tovel/data/savedata.h"
#include "tovel/fieldui/menus/gate.h"

namespace tovel::fieldui::testing {
namespace {

// From the top menu's row 1 into the keyword entry, waiting at the first word.
void to_typing(GateRig& g) {
  // Menu 58 waits for its three words in phases 2, 4 and 6, asks its question in phase 8 and warps
  // in phase 10. The tests below name these phases by number.
  ASSERT_TRUE(g.reach(28, 1));
  g.c().lists[28].cursor_row = 1;
  ASSERT_TRUE(g.confirm_to(58, 2));
}

// Takes the word `rows` below the cursor's place, then waits for the next phase.
void take(GateRig& g, std::int32_t rows, std::int16_t next) {
  // The presses count from where the cursor stands, which after a step back is the earlier choice
  // and not row 0.
  for (std::int32_t i = 0; i < rows; ++i) g.frame(0, kGateDown);
  ASSERT_TRUE(g.confirm_to(58, next));
}

// Types the three words at those rows and answers the question with Yes.
void type_and_warp(GateRig& g, std::array<std::int32_t, 3> rows) {
  to_typing(g);
  take(g, rows[0], 4);
  take(g, rows[1], 6);
  take(g, rows[2], 8);
  // Yes is on row 0, where the question's cursor starts, so the confirm alone answers it.
  g.frame(g.rig.confirm());
}

TEST(GateTyping, ThreeWordsWarpOnceWithTheHistoryAndTheCounter) {
  GateRig g;
  // Known words fall into three columns, here 1 and 2, then 101, then 201 and 203. Rows are in
  // rising order whatever the order given, so rows {1, 0, 1} pick 2, 101 and 203.
  g.know({1, 2, 101, 203, 201});
  type_and_warp(g, {1, 0, 1});
  ASSERT_TRUE(g.until([&] { return g.warps() > 0; }, 0, 300));
  const FieldUiEvent warp = g.of_kind(27).front();
  EXPECT_EQ((std::array{warp.a, warp.b, warp.c}), (std::array{2, 101, 203}));
  // The host heard the triple first.
  ASSERT_EQ(g.of_kind(24).size(), 1u);
  // Event 24 packs the first word into the low 16 bits of a and the second into the high 16; the
  // third travels in b.
  EXPECT_EQ(std::uint32_t(g.of_kind(24)[0].a), 2u | 101u << 16);
  EXPECT_EQ(g.of_kind(24)[0].b, 203);
  // The history holds the joined address, 2 * 1000000 + 101 * 1000 + 203, and slot 1 stays empty.
  EXPECT_EQ(history_slots(g.save())[0], 2101203);
  EXPECT_EQ(history_slots(g.save())[1], -1);
  EXPECT_EQ(g.save().i16_at(26722), 1);
  // The menu holds: nothing more goes out while the host changes the area.
  for (int i = 0; i < 60; ++i) g.frame();
  EXPECT_EQ(g.warps(), 1);
  EXPECT_EQ(g.of_kind(26).size(), 1u);
  EXPECT_EQ(g.save().i16_at(26722), 1);
}

// A shown party member; the reference is what event 25 carries in a when that member leaves.
CharaView party_card(std::int32_t reference) {
  CharaView v;
  v.reference = reference;
  v.shown = 1;
  return v;
}

TEST(GateTyping, ThePartyLeavesOnFramesThreeEighteenAndThirtyThreeAndTheWarpEndsOnFrame106) {
  for (const bool second : {true, false}) {
    SCOPED_TRACE(second ? "full party" : "no second member");
    GateRig g;
    g.rig.input.party = {party_card(11), party_card(22), party_card(33)};
    // With the middle member gone, the third still leaves on frame 33 and does not move up to 18.
    if (!second) g.rig.input.party[1].reset();
    g.know({1, 101, 201});
    type_and_warp(g, {0, 0, 0});
    // The animation runs from the first frame the menu is back in phase 10.
    ASSERT_TRUE(g.until([&] { return g.c().step == 10 && !g.c().pending; }, 0, 100));
    // g.frames is the frame just run, so the animation's frame 1 is the next one.
    const std::int32_t start = g.frames + 1;
    ASSERT_TRUE(g.until([&] { return g.warps() > 0; }, 0, 300));
    std::vector<std::int32_t> at;
    std::vector<std::int32_t> who;
    for (std::size_t i = 0; i < g.by_frame.size(); ++i)
      for (const FieldUiEvent& e : g.by_frame[i])
        if (e.kind == 25) at.push_back(std::int32_t(i) + 1 - start + 1), who.push_back(e.a);
    if (second) {
      EXPECT_EQ(at, (std::vector<std::int32_t>{3, 18, 33}));
      EXPECT_EQ(who, (std::vector<std::int32_t>{11, 22, 33}));
    } else {
      EXPECT_EQ(at, (std::vector<std::int32_t>{3, 33}));
      EXPECT_EQ(who, (std::vector<std::int32_t>{11, 33}));
    }
    // start is the animation's frame 1, so start + 105 is its frame 106. Events 26 and 27 go out
    // on that same frame.
    EXPECT_EQ(g.frames_of(26), (std::vector<std::int32_t>{start + 105}));
    EXPECT_EQ(g.frames_of(27), (std::vector<std::int32_t>{start + 105}));
  }
}

TEST(GateTyping, OnlyOrdinaryFieldsAndSomeStoryAreasGoIntoTheHistory) {
  // The codes lie at or near the ends of the kept ranges: 36, 38, 68, 70, 92 and 99 are inside,
  // while 35, 39, 71 and 100 are just outside. 118 and 119 are kept, 117 and 120 are not.
  for (const std::int32_t code : {0, 36, 38, 68, 70, 92, 95, 99, 118, 119, 35, 39, 71, 100, 117, 120}) {
    SCOPED_TRACE(code);
    // Code 0 means no special area. For that case the row is area 1 on server 3, so the typed
    // words match nothing on the server in play and count as an ordinary field.
    GateRig g(28, {{code == 0 ? 1 : code, code == 0 ? 3 : 0, {1, 101, 201}}});
    g.know({1, 101, 201});
    type_and_warp(g, {0, 0, 0});
    ASSERT_TRUE(g.until([&] { return g.warps() > 0; }, 0, 300));
    const bool kept = code == 0 || (code >= 36 && code <= 38) || (code >= 68 && code <= 70) ||
                      (code >= 92 && code <= 99) || code == 118 || code == 119;
    EXPECT_EQ(history_slots(g.save())[0], kept ? 1101201 : -1);
    // The counter rises for every code in the list, kept in the history or not.
    EXPECT_EQ(g.save().i16_at(26722), 1);
  }
}

TEST(GateTyping, TheCounterStopsAtTenThousand) {
  // The counter is read as signed: -5 is stored as 65531, comes back as -5 and rises to -4. 9999
  // still rises, and 10000 stays.
  for (const auto& [stored, after] : {std::pair{0, 1}, {9998, 9999}, {9999, 10000}, {10000, 10000}, {-5, -4}}) {
    GateRig g;
    g.save().set_u16(26722, std::uint16_t(stored));
    g.know({1, 101, 201});
    type_and_warp(g, {0, 0, 0});
    ASSERT_TRUE(g.until([&] { return g.warps() > 0; }, 0, 300));
    EXPECT_EQ(g.save().i16_at(26722), after) << stored;
  }
}

TEST(GateTyping, CancelLeavesFromTheFirstWordAndStepsBackFromTheOthers) {
  GateRig g;
  g.know({1, 2, 3, 101, 102, 201});
  to_typing(g);
  // Two rows down from word 1 is word 3, and phase 4 waits for the second word.
  take(g, 2, 4);
  // The second word's cancel goes back to the first, the earlier choice under the cursor.
  g.frame(g.rig.cancel());
  EXPECT_EQ(g.rig.sounds(), (std::vector<std::int32_t>{19}));
  ASSERT_TRUE(g.reach(58, 2));
  EXPECT_EQ(g.c().lists[58].cursor_row, 2);
  EXPECT_EQ(g.c().gate.words[0], 3);
  // No presses are needed: the cursor is back on word 3, so the confirm takes it again.
  take(g, 0, 4);
  take(g, 1, 6);
  // Each cancel goes back one word, from phase 6 to 4 and then to 2, and finds the row chosen
  // there before, here row 1 for word 102.
  g.frame(g.rig.cancel());
  ASSERT_TRUE(g.reach(58, 4));
  EXPECT_EQ(g.c().lists[58].cursor_row, 1);
  g.frame(g.rig.cancel());
  ASSERT_TRUE(g.reach(58, 2));
  // The first word's cancel leaves to the top menu.
  g.frame(g.rig.cancel());
  ASSERT_TRUE(g.reach(28, 1));
  EXPECT_EQ(g.warps(), 0);
  // Nothing was recorded, since no warp took place.
  EXPECT_EQ(history_slots(g.save())[0], -1);
}

TEST(GateTyping, APositionWithoutKnownWordsShowsAnEmptyListAndKeepsItsWord) {
  GateRig g;
  g.know({1, 201});
  to_typing(g);
  take(g, 0, 4);
  EXPECT_EQ(g.c().lists[58].item_count, 0);
  // A confirm on the empty list still moves on to the third word, and the second keeps the 0 it
  // had.
  take(g, 0, 6);
  EXPECT_EQ(g.c().gate.words[1], 0);
  take(g, 0, 8);
  g.frame(g.rig.confirm());
  ASSERT_TRUE(g.until([&] { return g.warps() > 0; }, 0, 300));
  // The warp goes out as (1, 0, 201), with the second word in b.
  EXPECT_EQ(g.of_kind(27).front().b, 0);
}

TEST(GateTyping, NoAtTheQuestionGoesBackToTheThirdWord) {
  GateRig g;
  g.know({1, 101, 201});
  to_typing(g);
  take(g, 0, 4);
  take(g, 0, 6);
  take(g, 0, 8);
  // Row 1 of the question is No. It returns to phase 6 with stage 3, the third word, and not to
  // the start of the entry.
  g.c().lists[58].cursor_row = 1;
  g.frame(g.rig.confirm());
  ASSERT_TRUE(g.reach(58, 6));
  EXPECT_EQ(g.c().gate.stage, 3);
  EXPECT_EQ(g.warps(), 0);
}

// Restriction pairs: area 37 is (2, 102, 202) on server 1.
TEST(GateAccess, RestrictionPairsLetThroughOrCloseTheGateSilently) {
  // Mode 1 lets only the named area's words through, and only on that area's server. Mode 0 shuts
  // out just those words on that server and lets the others pass.
  struct Case {
    const char* name;
    std::int16_t mode;
    std::int32_t server;
    std::array<std::int32_t, 3> rows;  // rows of the known words 1, 2 / 101, 102 / 201, 202
    bool warps;
  } kCases[] = {
      {"mode 1 on its server: its own words pass", 1, 1, {1, 1, 1}, true},
      {"mode 1 on its server: other words fail", 1, 1, {0, 0, 0}, false},
      {"mode 1 on another server: its words fail", 1, 0, {1, 1, 1}, false},
      {"mode 1 on another server: other words fail", 1, 0, {0, 0, 0}, false},
      {"mode 0 on its server: its words fail", 0, 1, {1, 1, 1}, false},
      {"mode 0 on its server: other words pass", 0, 1, {0, 0, 0}, true},
      {"mode 0 on another server: its words pass", 0, 0, {1, 1, 1}, true},
      {"an empty pair does nothing", -1, 1, {1, 1, 1}, true},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    GateRig g(28, {{37, 1, {2, 102, 202}}});
    // Area 37 is free: it is protected.
    g.save().set_u32(26056 + 4, 1u << 5);
    g.rig.input.server = k.server;
    // A negative mode in the table builds a pair with area -1, which counts as empty; otherwise
    // the pair names area 37.
    g.rig.input.gate_conditions[0] = {k.mode < 0 ? std::int16_t(-1) : std::int16_t(37), k.mode};
    g.know({1, 2, 101, 102, 201, 202});
    // Rows {1, 1, 1} type (2, 102, 202), the words of area 37, and {0, 0, 0} type (1, 101, 201),
    // which belong to no special area here.
    type_and_warp(g, k.rows);
    // Either ending stops the wait, a warp or a closed gate; the line after it tells which one was
    // due.
    g.until([&] { return g.warps() > 0 || g.c().current == kNoMenu; }, 0, 300);
    EXPECT_EQ(g.warps(), k.warps ? 1 : 0);
    if (!k.warps) {
      // Closed without a message: the menus' leave, nothing in the box.
      EXPECT_FALSE(g.of_kind(event_kind::kMenuOpen).empty());
      EXPECT_EQ(g.of_kind(event_kind::kMenuOpen).back().a, 0);
      EXPECT_EQ(g.save().i16_at(26722), 0);
    }
  }
}

TEST(GateAccess, AProtectedStoryAreaWarpsAndAnOwedOneOpensTheGateSkillScreen) {
  for (const bool guarded : {false, true}) {
    SCOPED_TRACE(guarded ? "owed" : "protected");
    GateRig g(28, {{37, 0, {1, 101, 201}}});
    // The cost row is there in both rounds. Only the protection bit set below differs, so that bit
    // alone decides between the warp and menu 62.
    MurkCostRow cost{37, {}};
    cost.cost[1] = {5, 2};
    g.rig.state->personal.murk_costs = {cost};
    if (!guarded) g.save().set_u32(26056 + 4, 1u << 5);
    g.know({1, 101, 201});
    type_and_warp(g, {0, 0, 0});
    g.until([&] { return g.warps() > 0 || g.c().current == 62; }, 0, 300);
    if (guarded) {
      EXPECT_EQ(g.c().current, 62);
      EXPECT_EQ(g.c().lists[62].parent, 58);
      // The target carries both the area code and the typed words over to menu 62, while no warp
      // has gone out.
      EXPECT_EQ(g.c().murk.target, (MurkTarget{37, {1, 101, 201}}));
      EXPECT_EQ(g.warps(), 0);
    } else {
      EXPECT_EQ(g.warps(), 1);
      EXPECT_EQ(history_slots(g.save())[0], 1101201);
    }
  }
}

TEST(GateAccess, TheRefusalClosesWaitsEightFramesThenSaysItsMessage) {
  GateRig g(28, {{37, 0, {1, 101, 201}}});
  GateRefusalCopy refusal;
  refusal.areas = {12, 37};
  refusal.status = 4;
  refusal.line = {text_bytes("not now"), {}, {}};
  g.rig.state->personal.gate_refusal = refusal;
  // The flag is the byte at offset 4 from 25848, the same number as the refusal's status.
  g.save().set_u8(25848 + 4, 1);
  g.know({1, 101, 201});
  type_and_warp(g, {0, 0, 0});
  ASSERT_TRUE(g.until([&] { return g.c().step == 30; }, 0, 100));
  // Phase 30 closes the window, 31 waits and 32 speaks. The count may start only once nothing is
  // pending, or the frames of the closing would be added to the eight.
  ASSERT_TRUE(g.until([&] { return g.c().step == 31 && !g.c().pending; }, 0, 100));
  const std::int32_t waiting = g.frames;
  ASSERT_TRUE(g.until([&] { return g.c().step == 32; }, 0, 100));
  EXPECT_EQ(g.frames - waiting, 8);
  // No speaker: line 0 stays empty, the message below it.
  EXPECT_EQ(g.c().box.lines[1], text_bytes("not now"));
  EXPECT_EQ(g.warps(), 0);
  // The answer returns to the field.
  ASSERT_TRUE(g.until([&] { return g.c().current == kNoMenu; }, g.rig.confirm(), 200));
  EXPECT_EQ(g.warps(), 0);
}

TEST(GateMenu, EmptyListsGreyTheirRowsWhichStillOpenTheirWarnings) {
  GateRig g;
  g.rig.input.town_index = 2;
  g.save().set_u16(8756, 1u << 2);  // only the current town is open
  ASSERT_TRUE(g.reach(28, 1));
  // 0x1C is binary 11100: bits 2, 3 and 4 grey the Word List, history and town rows, while rows 0
  // and 1 stay open.
  EXPECT_EQ(g.c().top_disabled, 0x1Cu);
  for (const auto& [row, warning] : {std::pair{2, "empty"}, {3, "empty"}, {4, "no town"}}) {
    SCOPED_TRACE(row);
    g.c().lists[28].cursor_row = std::int16_t(row);
    g.frame(g.rig.confirm());
    // Each row's menu is 57 + row, so a greyed row 2 still opens menu 59, which shows its warning.
    ASSERT_TRUE(g.until([&] { return g.c().current == MenuId(57 + row); }, 0, 100));
    ASSERT_TRUE(g.until([&] { return g.c().box.lines[0] == text_bytes(warning); }, 0, 100));
    // The confirm answers the warning, and the gate must be back at its top menu before the next
    // row is tried.
    ASSERT_TRUE(g.until([&] { return g.c().current == 28 && g.c().step == 1; }, g.rig.confirm(), 200));
  }
  // With entries the rows are not greyed.
  g.save().set_u16(21112, 4);
  g.save().set_u32(20652, 1101201);
  // Town 0 is opened beside the current town 2, so the list has one town to offer.
  g.save().set_u16(8756, 1u << 2 | 1u << 0);
  // The greyed rows are worked out in phase 0, so the menu is put back there and run for one frame
  // to read the changed save.
  g.c().step = 0;
  g.frame();
  EXPECT_EQ(g.c().top_disabled, 0u);
}

TEST(GateMenu, CancelClosesTheGateAndTheHelpFollowsTheCursor) {
  GateRig g;
  // The subject's reference comes back in event 21 when the gate is cancelled.
  g.rig.input.subject = party_card(77);
  ASSERT_TRUE(g.reach(28, 1));
  g.c().lists[28].cursor_row = 3;
  g.frame();
  EXPECT_EQ(g.c().box.lines[0], text_bytes("h3"));
  g.frame(g.rig.cancel());
  EXPECT_EQ(g.rig.sounds(), (std::vector<std::int32_t>{19}));
  ASSERT_NE(g.rig.first_of(21), nullptr);
  EXPECT_EQ(g.rig.first_of(21)->a, 77);
  EXPECT_NE(g.rig.first_of(22), nullptr);
  ASSERT_TRUE(g.until([&] { return g.c().current == kNoMenu && !g.c().pending; }, 0, 100));
}

TEST(GateRandom, TheDrawRepeatsUntilTheWordsMakeAnOrdinaryField) {
  // Words 1 and 2, 101, 201: (1, 101, 201) is story area 37, (2, 101, 201) a field.
  GateRig g(28, {{37, 0, {1, 101, 201}}});
  g.know({1, 2, 101, 201});
  // Each triple uses three values, each taken modulo the number of known words in its column. Six
  // zeros give (1, 101, 201) twice, which is story area 37 and is drawn again. Then 0x80000001 % 2
  // = 1 picks word 2; as a signed number the remainder would be -1, which is no index.
  std::deque<std::uint32_t> values{0, 0, 0, 0, 0, 0, 0x80000001u, 0, 0};
  std::size_t draws = 0;
  g.c().random = std::make_unique<ScriptedRand>(&values, &draws);
  ASSERT_TRUE(g.reach(28, 1));
  g.c().lists[28].cursor_row = 0;
  g.frame(g.rig.confirm());
  ASSERT_TRUE(g.until([&] { return g.c().current == 57 && g.c().step == 3; }, 0, 100));
  // Two story-area triples, then the unsigned remainder of 2^31 + 1 takes word 2; the
  // question's first frame draws the three words' level-row glows (255 is set from the
  // second volume on, where 0 unsets the level).
  EXPECT_EQ(draws, 9u + 3u);
  EXPECT_EQ(g.c().gate.words, (Triple{2, 101, 201}));
  EXPECT_EQ(g.c().gate.area.code, 0);
  g.frame(g.rig.confirm());
  ASSERT_TRUE(g.until([&] { return g.warps() > 0; }, 0, 300));
  // The drawn field goes into the history like a typed one: 2 * 1000000 + 101 * 1000 + 201.
  EXPECT_EQ(history_slots(g.save())[0], 2101201);
}

TEST(GateRandom, KnownWordsOfOnlyStoryAreasGiveUpAfter256Draws) {
  // The only triple that the known words can make is area 37, so no draw can succeed and the limit
  // has to end the search.
  GateRig g(28, {{37, 0, {1, 101, 201}}});
  g.know({1, 101, 201});
  ASSERT_TRUE(g.reach(28, 1));
  g.c().lists[28].cursor_row = 0;
  g.frame(g.rig.confirm());
  ASSERT_TRUE(g.until([&] { return g.c().current == 28 && g.c().step == 1; }, 0, 600));
  std::size_t refused = 0;
  // Counts the plays of sound 20; the comparison adds 1 for a match and 0 otherwise. It must be
  // heard once, not once per failed draw.
  for (const FieldUiEvent& e : g.events) refused += e.kind == event_kind::kSound && e.a == 20;
  EXPECT_EQ(refused, 1u);
  EXPECT_EQ(g.c().gate.draws, 256u);
  EXPECT_EQ(g.warps(), 0);
}

TEST(GateRandom, CancelWhileDrawingOrAtTheQuestionGoesBack) {
  for (const bool at_question : {false, true}) {
    GateRig g(28, {{37, 0, {1, 101, 201}}});
    // With word 2 the first draw is an ordinary field and the question comes up in phase 3. With
    // word 1 each draw is area 37, which keeps the menu drawing in phase 1 long enough for the
    // cancel to land there.
    g.know(at_question ? std::initializer_list<std::int32_t>{2, 101, 201} : std::initializer_list<std::int32_t>{1, 101, 201});
    ASSERT_TRUE(g.reach(28, 1));
    g.c().lists[28].cursor_row = 0;
    g.frame(g.rig.confirm());
    ASSERT_TRUE(g.until([&] { return g.c().current == 57 && g.c().step == (at_question ? 3 : 1); }, 0, 100));
    g.frame(g.rig.cancel());
    ASSERT_TRUE(g.until([&] { return g.c().current == 28 && g.c().step == 1; }, 0, 100));
    EXPECT_EQ(g.warps(), 0);
  }
}

}  // namespace
}  // namespace tovel::fieldui::testing
