// The gate's screens as the sprite records they push: the keyword screen's word list and
// warp question, the level it walks once per area, the status markers, the Word List and
// history rows and the Root Towns' marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "gate_draw_rig.h"
#include "record_dump.h"
#include "tovel/data/savedata.h"
#include "tovel/fieldui/menus/gate.h"
#include "tovel/fieldui/window.h"

namespace tovel::fieldui::testing {
namespace {

Bytes b(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Whether the list's records hold the reference painter's records in one run.
bool holds(const SprList& list, const SprList& reference) {
  // The match is one unbroken run in the same order: other records may come before or after it,
  // but not between. Without a match, search gives an empty range at the end.
  return std::ranges::search(list.records, reference.records).begin() != list.records.end();
}

// Runs the window code itself on a fresh list to get the records a screen should hold. Sprite,
// alpha, sheet and position must be set as the screen sets them, since a difference in the records
// breaks the match.
SprList window_at(float x, float y, const auto& paint) {
  SprList ref;
  static const auto colours = small_state()->font.colours;
  ref.set_sprite(colours, 7);
  ref.pen.alpha = 128;
  ref.pen.sheet = 0;  // the frame layer's
  ref.pen.x = x, ref.pen.y = y;
  paint(ref);
  return ref;
}

// The menu sheet's marks at a point.
std::vector<SprRecord> marks_at(const SprList& list, float x, float y) {
  std::vector<SprRecord> out;
  for (const SprRecord& r : list.records)
    if (r.x == x && r.y == y && r.cell == 28 && r.cell_w == 14) out.push_back(r);
  return out;
}

TEST(GateDraw, AnEmptyWordListDrawsItsWindowAndNoRows) {
  GateDrawRig d(58);
  d.choosing(0);
  d.draw(&gate_words_draw);
  MenuController& c = d.c();
  const Bytes tag = b("WORD");
  EXPECT_TRUE(holds(c.layers.plain[0], window_at(39, 144, [&](SprList& l) { draw_window(l, 8, 8, tag); })));
  // Layer 5 takes one record for each word row and the rows' text, so both being empty means that
  // no row was drawn.
  EXPECT_TRUE(c.layers.plain[5].records.empty());
  EXPECT_TRUE(c.layers.texts[5].empty());
  EXPECT_EQ(c.gate.cursor_word, -1);
  // The title window and the status window stand as always.
  EXPECT_TRUE(holds(c.layers.plain[0], window_at(39, 32, [&](SprList& l) { draw_window(l, 29, 3); })));
  EXPECT_TRUE(holds(c.layers.plain[0], window_at(206, 144, [&](SprList& l) { draw_window(l, 17, 9, b("STATUS")); })));
}

TEST(GateDraw, MoreThanEightWordsDrawTheScrollBarAndTheWiderWindow) {
  GateDrawRig d(58);
  d.g.know({1, 2, 3, 4, 5, 6, 7, 8, 9});
  // The cursor counts from the start of the list, not from the first visible row: index 3 of words
  // 1 to 9 is word 4, the third of the rows that begin with word 2.
  d.choosing(0, /*first=*/1, /*cursor=*/3);
  d.draw(&gate_words_draw);
  MenuController& c = d.c();
  EXPECT_TRUE(holds(c.layers.plain[0],
                    window_at(39, 144, [&](SprList& l) { draw_window_scrolled(l, 8, 8, 1, 9, b("WORD")); })));
  ASSERT_EQ(c.layers.plain[5].records.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(c.layers.plain[5].records[i].y, float(160 + 20 * i));
    EXPECT_EQ(c.layers.plain[5].records[i].cell, i);
  }
  // Rows from the first visible word: "a2" leads, the cursor word is the fourth.
  ASSERT_EQ(c.layers.texts[5].size(), 8u * 16u);
  EXPECT_EQ(Bytes(c.layers.texts[5].begin(), c.layers.texts[5].begin() + 2), b("a2"));
  EXPECT_EQ(c.gate.cursor_word, 4);
  // The word being chosen shows the cursor word in its slot, with the pulsing frame.
  EXPECT_EQ(Bytes(c.layers.face_texts[0].begin(), c.layers.face_texts[0].begin() + 2), b("a4"));
  EXPECT_EQ(c.layers.faces[0].records.at(0).x, 104);
  EXPECT_EQ(c.layers.faces[0].records.at(0).y, 78);
}

TEST(GateDraw, TheLevelIsWalkedAndToldOncePerArea) {
  GateDrawRig d(58);
  d.g.know({1, 101, 201});
  d.question({1, 101, 201});
  std::size_t told = 0;
  // Adds up the events of three frames; a walk on each frame would give 3.
  for (int i = 0; i < 3; ++i) told += d.draw(&gate_words_draw).size();
  EXPECT_EQ(told, 1u);
  EXPECT_EQ(d.told.front().a, d.c().gate.level);
  // A new area is walked again.
  gate_area_update(*d.g.rig.state, d.g.rig.next(), {1, 101, 201});
  EXPECT_EQ(d.draw(&gate_words_draw).size(), 1u);
}

TEST(GateDraw, TheLevelFollowsTheStoryRowOrTheRankFormula) {
  // Encounter group words are foe ids whose level is their id: a start s gives s + 2.
  struct Case {
    const char* name;
    std::int32_t code, rank, adjustment;
    std::optional<std::int32_t> row_level;
    std::int32_t level;
  } cases[] = {
      {"a story row's level", 40, 2, 3, 40, 42},
      {"a row of 255 takes the rank formula", 40, 2, 3, 255, 40},
      {"no row takes the rank formula", 40, 2, 3, std::nullopt, 40},
      {"a negative row level counts as 0", 40, 2, 3, -5, 2},
      {"a negative formula in a story area counts as 0", 40, 0, -9, std::nullopt, 2},
      {"an ordinary field's negative base is kept", 0, 0, -9, std::nullopt, 0},
      {"an ordinary field", 0, 1, 0, std::nullopt, 12},
  };
  // Taking the 2 off again, the formula starts at 38 for rank 2 with adjustment 3, and at 10 for
  // rank 1 in an ordinary field. Rank 0 with adjustment -9 starts below 0: a story area raises
  // that to 0 and ends at level 2, while an ordinary field keeps -2 and ends at level 0.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    GateDrawRig d(58);
    d.level_tables();
    if (k.row_level) d.g.rig.state->personal.area_levels = {{k.code, *k.row_level}};
    GateArea area;
    area.code = k.code, area.rank = k.rank, area.adjustment = k.adjustment, area.kind = 7;
    EXPECT_EQ(gate_area_level(*d.g.rig.state, d.g.rig.next(), area), k.level);
  }
}

// Kinds 4, 8, 9 and 10 need the sub kind to choose an icon: kind 9 gives 3 for sub kind 3, 1 for 4
// and 5, and 4 for 6, while kind 10 gives 5 for 4 and 5. The kinds outside 4 to 10 give 2. The
// frame test expects the same answers of area_kind, so a change to one table should be checked
// against the other.
TEST(GateDraw, TheAreaTypeIconTable) {
  struct Case {
    std::int32_t kind, sub_kind, icon;
  } cases[] = {{-1, 0, 2}, {3, 9, 2},  {11, 0, 2}, {4, 5, 3}, {4, 6, 4},  {5, 0, 1},  {6, 9, 1},
               {7, 3, 0},  {8, 5, 5},  {8, 6, 4},  {9, 3, 3}, {9, 4, 1},  {9, 5, 1},  {9, 6, 4},
               {10, 3, 3}, {10, 4, 5}, {10, 5, 5}, {10, 6, 4}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.kind << "/" << k.sub_kind);
    EXPECT_EQ(gate_area_icon(k.kind, k.sub_kind), k.icon);
  }
}

TEST(GateDraw, MarkersGlowInTheColourOfHowManyStrongerWordsShareTheRow) {
  GateDrawRig d(58);
  d.g.know({2, 103, 209});
  for (AreaKeywordRow& row : d.g.rig.state->personal.area_words.keywords) {
    row.attributes.fill(kUnsetAttribute);
    row.attributes[1] = 0;  // a later volume's unset level
    if (row.id == 2 || row.id == 103 || row.id == 209) row.attributes[0] = 1;
  }
  // Indexed by the number of stronger words: none takes colour entry 3, one takes 4 and two take
  // 5.
  d.g.rig.state->personal.gate_colours = {3, 4, 5};
  d.question({2, 103, 209});
  // Each marker uses one draw, in the order of the words. The count is checked after the frame, so
  // an extra draw elsewhere in it would show.
  const std::size_t draws = d.scripted({599, 0, 300});
  d.draw(&gate_words_draw);
  EXPECT_EQ(*d.draws, draws + 3);
  const SprList& marks = d.c().layers.plain[1];
  const auto colours = d.g.rig.state->font.colours;
  // Word 2 has two stronger words on row 0, word 103 one, word 209 none.
  const std::array<std::size_t, 3> entry{5, 4, 3};
  // A draw adds a thousandth of its value to 1.2: 300 gives 1.5 and so a width of 48. The size
  // changes but the centre stays, which is why the checks add half the size to the corner.
  const std::array<float, 3> scale{1.2f + 0.599f, 1.2f, 1.2f + 0.3f};
  std::size_t seen = 0;
  for (const SprRecord& r : marks.records) {
    if (r.cell_v != 3072 || r.cell != 1) continue;
    const std::size_t col = seen++;
    ASSERT_LT(col, 3u);
    const auto& want = colours[entry[col]];
    EXPECT_EQ(r.colour, (std::array<std::uint8_t, 3>{want[0], want[1], want[2]}));
    EXPECT_FLOAT_EQ(r.width, 32 * scale[col]);
    EXPECT_FLOAT_EQ(r.x + r.width / 2, float(357 + 44 * col));
    EXPECT_FLOAT_EQ(r.y + r.height / 2, 32 + 136);
    EXPECT_EQ(r.alpha, 64);
  }
  EXPECT_EQ(seen, 3u);
}

TEST(GateDraw, WordListRowsNameTheirAreaOrShowOnlyTheSymbol) {
  GateDrawRig d(59, {{40, 0, {1, 101, 201}}});
  auto& specials = d.g.rig.state->personal.area_words.specials;
  // The copy differs from area 40 only in its code and names, so what the second row lacks comes
  // from the empty names.
  specials.push_back(specials.front());
  specials.back().code = 41;
  specials.back().names = {};
  d.word_list({40, 41}, /*marked=*/{41});
  d.draw(&gate_list_draw);
  MenuController& c = d.c();
  const Bytes blanks(16, ' ');
  Bytes named = b(" S0 a1 b1 c1");
  named.insert(named.end(), blanks.begin(), blanks.end());
  Bytes bare = b(" S0 ");
  bare.insert(bare.end(), blanks.begin(), blanks.end());
  EXPECT_EQ(c.layers.face_texts[0], named);
  EXPECT_EQ(c.layers.face_texts[1], bare);
  EXPECT_EQ(c.layers.faces[1].records.at(0).x, 67);
  EXPECT_EQ(c.layers.faces[1].records.at(0).y, 132);
  // Only the marked area has the mark beside it.
  EXPECT_TRUE(marks_at(c.layers.plain[0], 53, 112).empty());
  const auto mark = marks_at(c.layers.plain[0], 53, 132);
  ASSERT_EQ(mark.size(), 1u);
  EXPECT_EQ(mark[0].cell, 28);
  EXPECT_TRUE(holds(c.layers.plain[0], window_at(39, 96, [&](SprList& l) { draw_window(l, 23, 2, b("WORD")); })));
}

TEST(GateDraw, HistoryRowsSplitTheirAddressAndScrollPastEight) {
  GateDrawRig d(60);
  std::vector<std::int32_t> addresses;
  // An address packs three words in groups of three digits: i = 2 gives 3101999, which is words 3,
  // 101 and 999, and so "a3 b1 " in the first visible row. At i = 9 the first word is back at 1,
  // so the list also holds a repeated address.
  for (std::int32_t i = 0; i < 10; ++i) addresses.push_back(1000000 * (1 + i % 9) + 101000 + 999);
  d.history(addresses, /*first=*/2);
  d.draw(&gate_list_draw);
  MenuController& c = d.c();
  // Word 999 has no keyword: its blank stands alone.
  EXPECT_EQ(c.layers.face_texts[0], b("S0 a3 b1 "));
  EXPECT_EQ(c.layers.faces[0].records.at(0).x, 53);
  EXPECT_EQ(c.layers.faces[7].records.at(0).y, 112 + 140);
  EXPECT_TRUE(holds(c.layers.plain[0], window_at(39, 96, [&](SprList& l) {
    draw_window_scrolled(l, 23, 8, 2, 10, b("WORD"));
  })));
}

TEST(GateDraw, RootTownsWithAMarkOfTheirServerAreMarked) {
  GateDrawRig d(61);
  // Bits 1 to 4 stand for towns 1 to 4; the current town, 1, gets no row.
  d.towns(0b11110, /*current=*/1, /*marked server=*/3);
  d.draw(&gate_town_draw);
  // The rows are towns 2, 3 and 4: only town 3, in row 1, has a mark.
  const SprList& window = d.c().layers.plain[0];
  ASSERT_EQ(window.records.size(), 1u);
  EXPECT_EQ(window.records[0].cell, 28);
  EXPECT_EQ(window.records[0].y, 132);
}

TEST(GateDraw, TheWarpQuestionMatchesItsGoldenRecords) {
  GateDrawRig d(58);
  d.g.know({2, 103, 209});
  for (AreaKeywordRow& row : d.g.rig.state->personal.area_words.keywords)
    if (row.id == 2 || row.id == 103 || row.id == 209) row.attributes[4] = 3;
  d.g.rig.state->personal.gate_pieces = {b("Yes"), b("No"), b("Type"), b("Size")};
  d.g.rig.state->personal.area_info_row = b("Rank");
  d.question({2, 103, 209});
  // The markers' sizes come from random draws, so the draws are fixed to give the same records on
  // every run.
  d.scripted({100, 200, 300});
  d.draw(&gate_words_draw);
  std::vector<std::string> lines;
  const MenuLayers& l = d.c().layers;
  // The order is part of the golden text: the plain layers first, then the word slots, each in the
  // order its records were pushed.
  for (std::size_t n = 0; n < l.plain.size(); ++n)
    for (const SprRecord& r : l.plain[n].records) lines.push_back(fmt_layer("layer", n, r));
  for (std::size_t n = 0; n < l.faces.size(); ++n)
    for (const SprRecord& r : l.faces[n].records) lines.push_back(fmt_layer("slot", n, r));
  // A golden file that cannot be opened reads as no lines, which then counts as a difference.
  std::ifstream in(TOVEL_SOURCE_ROOT "/tovel-fieldui/tests/golden/gate_question.txt");
  std::vector<std::string> golden;
  for (std::string line; std::getline(in, line);) golden.push_back(line);
  if (golden != lines) {
    // An ofstream does not make directories, so the folder must exist first. The golden file
    // itself is left alone: this run's lines go to the temporary folder, where the two can be
    // compared.
    std::filesystem::create_directories(TOVEL_TEST_TMP);
    std::ofstream out(TOVEL_TEST_TMP "/gate_question.txt");
    for (const std::string& line : lines) out << line << '\n';
    ADD_FAILURE() << "the question differs from its golden dump; this run's is in " TOVEL_TEST_TMP
                     "/gate_question.txt";
  }
}

}  // namespace
}  // namespace tovel::fieldui::testing
