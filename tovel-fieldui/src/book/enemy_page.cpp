// Book 3, the enemies met: the list of the enemy table's 303 enemies with the counter of
// those met, the detail view of one enemy (its level, points, skills, items, weakness and
// where it was met), and the list helpers every list book moves its selection with.
#include <fmt/format.h>

#include <algorithm>

#include "book_save.h"
#include "counter.h"
#include "tovel/battle/tables.h"
#include "tovel/data/book_tables.h"
#include "tovel/data/sjis.h"
#include "tovel/fieldui/book/pages.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/area_words.h"
#include "tovel/fieldui/state.h"
#include "tovel/fieldui/window.h"

namespace tovel::fieldui::book {

namespace {

// Enemy 2, for example, has its server at 27120 + 8 * 2 = 27136 and its word ids at 27138, 27140
// and 27142.
constexpr std::size_t kEncounters = 27120;  // 8 bytes an enemy: server, three word ids
constexpr std::int32_t kListHelpMode = 256, kDetailHelpMode = 4352;

// The result points into the table's own rows and is null for an index outside it. The detail view
// tests for null at each use and then shows zeros.
const EnemyFacts* enemy_facts(const BookCtx& ctx, std::int32_t index) {
  const std::span<const EnemyFacts> facts = enemy_facts_of(ctx);
  if (index < 0 || std::size_t(index) >= facts.size()) return nullptr;
  return &facts[std::size_t(index)];
}

Bytes skill_name(const FieldUiState& state, std::int32_t id) {
  const auto& tables = state.personal.menus.tables;
  if (!tables) return {};
  const battle::SkillRow* row = tables->skill(id);
  return row ? row->name : Bytes{};
}

// Four columns of the hit points; from 10000 on the last four digits in the field UI's
// own digit glyphs.
Bytes hit_points_text(const FieldUiState& state, std::int16_t hp) {
  if (hp < 10000) return ascii(fmt::format("{:>4}", hp));
  const Bytes& glyphs = state.personal.hp_digits;
  // The zero fill keeps four digits when the remainder is short: 10007 leaves 7 and is written
  // 0007, and 12345 is written 2345. Only the different glyphs tell these from smaller numbers.
  const std::string digits = fmt::format("{:04}", hp % 10000);
  Bytes out;
  for (char d : digits) {
    const std::size_t at = std::size_t(d - '0');
    // A digit the glyph list does not reach becomes a blank, so the number keeps its columns.
    out.push_back(at < glyphs.size() ? glyphs[at] : std::uint8_t(' '));
  }
  return out;
}

// The rows are searched in order and the first with this id wins; an id without a row gives an
// empty name.
Bytes keyword_name(const BookCtx& ctx, std::int32_t id) {
  for (const AreaKeywordRow& row : keywords_of(ctx))
    if (row.id == id) return row.name;
  return {};
}

// "#B" server and the three words of the place an enemy was met, "#W"; a server or word
// no table names adds nothing and the blanks between them stay.
Bytes place_line(const BookCtx& ctx, const SaveData& save, std::int32_t index) {
  Bytes line = ascii("#B");
  if (index >= 0 && std::size_t(index) < kEnemies) {
    const std::size_t at = kEncounters + 8 * std::size_t(index);
    const std::uint16_t server = save.u16_at(at);
    // The server is unsigned, so the upper bound is the only one to test. A number past the list
    // adds nothing to the line.
    if (server < ctx.book->server.size()) append(line, encode_opt(ctx.book->server[server]));
    for (std::size_t k = 0; k < 3; ++k) {
      line.push_back(' ');
      append(line, keyword_name(ctx, save.i16_at(at + 2 + 2 * k)));
    }
  } else {
    // Three blanks match what the loop above writes when no word has a name, so an index out of
    // range gives the same line as an unnamed place.
    append(line, ascii("   "));
  }
  append(line, ascii("#W"));
  return line;
}

// Cell 0 holds the counter, cells 1 to 9 the names and cells 10 to 18 the numbers with their
// counts. Name and number cells share one x: the name starts with six blanks to leave room for the
// number, and the number's text has 22 blanks where the name shows through.
void enemy_list(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items, const PageGeometry& g) {
  BookContent& c = *open.content;
  const Book& t = *open.ctx.book;
  const auto listed = std::int32_t(c.enemies.size());
  for (std::int32_t r = 1; r <= 9; ++r) {
    // Rows count from 1 and entries from 0, so the printed number first_visible + r is the entry
    // plus one. With first_visible 40, row 2 is entry 41 and prints 042.
    const std::int32_t e = c.first_visible + r - 1;
    const bool inside = e >= 0 && e < listed;
    const std::uint8_t met = inside ? c.enemies[std::size_t(e)].met : 0;
    const std::size_t colour = met != 0 ? kPlainColour : kUnknownColour;
    const std::int32_t y = g.y + 90 + 20 * (r - 1);
    Bytes name = ascii("      ");
    if (inside) append(name, c.enemies[std::size_t(e)].name);
    put_cell(open, state, items, std::size_t(r), g.cx, y, colour, std::move(name), 0);
    put_cell(open, state, items, std::size_t(r + 9), g.cx, y, colour,
             ascii(fmt::format("{:03}:{:22}{:>2}", c.first_visible + r, "", met)), 1);
    if (c.selected_row != 0 && e == c.selected_entry) c.selected_position = {g.cx, y};
  }
  // The detail view reads row_shown and does not set it, so the enemy it opens is the one last
  // selected here.
  c.row_shown = c.selected_entry;

  const auto met = std::int32_t(std::count_if(c.enemies.begin(), c.enemies.begin() + std::min<std::int32_t>(listed, 303),
                                              [](const EnemyEntry& e) { return e.met != 0; }));
  // The capped value is what the counter and its help print, while the comparison on the next line
  // uses the uncapped count, so a volume's limit cannot hide a complete list.
  const std::int32_t shown = cap_counter(c, open.ctx, 0, met);
  c.shown[1] = met == listed ? kNoFurtherLevel : 0;
  Bytes counter = sjis::encode(t.enemy_list);
  append(counter, ascii(fmt::format("{:7}{:>4}/{}", "", shown, kEnemies)));
  put_cell(open, state, items, 0, g.cx, g.y + 50, c.counter_stopped != 0 ? kStoppedColour : kPlainColour,
           std::move(counter), 1);

  if (c.selected_row == 0) {
    c.selected_position = {g.cx, g.y + 50};
    if (c.checks_done == 1) {
      // While the page moves, a stopped counter falls through to the ordinary help with the shown
      // count.
      if (c.counter_stopped != 0 && c.page_motion == 0) {
        show_stop_help(open, state, frame);
      } else {
        HelpLines lines;
        lines[0] = joined({sjis::encode(t.enemy_list_msg0), ascii(fmt::format("{}", shown)),
                           sjis::encode(t.enemy_list_msg1)});
        // The second line is left out while a book message shows; the first line is told either
        // way.
        if (c.message_showing == 0) lines[1] = sjis::encode(t.enemy_list_msg2);
        show_book_help_text(state, frame, open.ctx, HelpForm::Enemies, std::move(lines), kListHelpMode);
      }
    }
  } else if (c.checks_done == 1) {
    const bool inside = c.row_shown >= 0 && c.row_shown < listed;
    const EnemyEntry none;
    // An entry outside the list falls back to the blank one above. The reference is bound to that
    // local, so it must stay declared in this block.
    const EnemyEntry& e = inside ? c.enemies[std::size_t(c.row_shown)] : none;
    HelpLines lines;
    lines[0] = joined({sjis::encode(t.enemy_slain_msg0), e.name, ascii(" "), number_text(e.met),
                       sjis::encode(t.enemy_slain_msg1)});
    lines[1] = sjis::encode(t.char_msg2);
    show_book_help_text(state, frame, open.ctx, HelpForm::Enemies, std::move(lines), kListHelpMode);
    draw_page_pointer(c, frame, open.ctx.later ? 71.0f : 61.0f, 396.0f, 3);
  }
  draw_rule(c.frame, g.x0 + 34, g.y + 70, 13 * 14);
}

// The cell numbers overlap those of the list, which works because only one of the two views is
// drawn in a frame and each cell gets its position and colour again when it is put. Without facts
// for the enemy the numbers read 0 and the first skill and item read as nothing.
void enemy_detail(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items, const PageGeometry& g) {
  BookContent& c = *open.content;
  const Book& t = *open.ctx.book;
  const std::int32_t index = c.row_shown;
  const EnemyFacts* facts = enemy_facts(open.ctx, index);
  const bool inside = index >= 0 && std::size_t(index) < c.enemies.size();
  const auto cell = [&](std::size_t n, std::int32_t x, std::int32_t y, Bytes text, std::size_t colour = kPlainColour) {
    put_cell(open, state, items, n, x, y, colour, std::move(text), 0);
  };
  const auto item_name = [&](std::int32_t word) {
    // An item word holds the category in its upper half and the row in its lower half: 0x000F0016
    // is category 15, row 22. The upper half is read as signed, so 0xFFFF becomes -1, which has no
    // name.
    return item_word_name(state, std::int32_t(std::int16_t(std::uint32_t(word) >> 16)), word & 0xFFFF);
  };
  const Bytes nothing = sjis::encode(t.nothing);

  cell(1, g.x0 + 70, g.y + 50, joined({sjis::encode(t.enemy_name), inside ? c.enemies[std::size_t(index)].name : Bytes{}}));
  cell(2, g.cx, g.y + 90, sjis::encode(t.enemy_data));
  cell(3, g.cx, g.y + 110, sjis::encode(t.enemy_level));
  cell(4, g.x0 + 84, g.y + 110, ascii(fmt::format("{:>4}", facts ? facts->level : 0)));
  cell(5, g.cx, g.y + 130, sjis::encode(t.enemy_hp));
  cell(6, g.x0 + 84, g.y + 130, hit_points_text(state, facts ? facts->hp : std::int16_t(0)));
  cell(7, g.cx, g.y + 150, sjis::encode(t.enemy_sp));
  cell(8, g.x0 + 84, g.y + 150, ascii(fmt::format("{:>4}", facts ? facts->sp : 0)));
  cell(9, g.cx, g.y + 190, sjis::encode(t.enemy_skill));
  // From the second volume on the four kinds of the final foes keep their skill a secret.
  if (open.ctx.later && facts && facts->kind >= 203 && facts->kind <= 206)
    cell(10, g.cx, g.y + 210, sjis::encode(t.unknown));
  else
    cell(10, g.cx, g.y + 210, facts && facts->skills[0] != 0 ? skill_name(state, facts->skills[0]) : nothing);
  // Only the first skill has a text for nothing; an empty second slot leaves its line blank, and
  // so do empty second and third item slots.
  if (facts && facts->skills[1] != 0) cell(11, g.cx, g.y + 230, skill_name(state, facts->skills[1]));
  cell(12, g.x0 + 154, g.y + 90, sjis::encode(t.enemy_item));
  cell(13, g.x0 + 154, g.y + 110, facts && facts->items[0] != 0 ? item_name(facts->items[0]) : nothing);
  for (std::size_t k = 1; k < 3; ++k)
    if (facts && facts->items[k] != 0)
      cell(13 + k, g.x0 + 154, g.y + 110 + 20 * std::int32_t(k), item_name(facts->items[k]));
  // The default also covers missing facts and a tie. A first value of -1 decides before the other
  // two are compared; otherwise 30 against 50 picks enemy_weak1, while 50 against 30 or 50 against
  // 50 stays with enemy_weak2.
  std::string_view weak = t.enemy_weak2;
  if (facts && facts->weakness[0] == -1) weak = t.enemy_weak0;
  else if (facts && facts->weakness[1] < facts->weakness[2]) weak = t.enemy_weak1;
  cell(16, g.x0 + 35, g.y + 250, sjis::encode(weak), kStoppedColour);

  draw_rule(c.frame, g.x0 + 34, g.y + 70, 14 * 14);
  draw_rule(c.frame, g.x0 + 34, g.y + 170, 6 * 14);
  SprPen& pen = c.frame.pen;
  // The three pushes form one upright line between the columns: a 16 high end from g.y + 77, a
  // middle stretched to 140 from g.y + 93, and an end from g.y + 233 to g.y + 249, just above the
  // weakness text at g.y + 250. The height must go back to 16 before the last push.
  set_standard_grid(pen);
  pen.x = float(g.x0 + 140), pen.y = float(g.y + 77);
  c.frame.push_sprite(10);
  pen.y += 16.0f, pen.height = 140.0f;
  c.frame.push_sprite(22);
  pen.y += 140.0f, pen.height = 16.0f;
  c.frame.push_sprite(18);

  HelpLines lines;
  lines[0] = sjis::encode(t.enemy_encount_msg0);
  lines[1] = place_line(open.ctx, book_save(frame), index);
  lines[2] = joined({ascii(open.ctx.later ? " " : ""), sjis::encode(t.back_msg)});
  show_book_help_text(state, frame, open.ctx, HelpForm::Enemies, std::move(lines), kDetailHelpMode);
  draw_page_pointer(c, frame, open.ctx.later ? 55.0f : 71.0f, 416.0f, 0);
}

}  // namespace

// The creature book uses this for its foods as well. The name is returned as a copy, so a caller
// may move it into a cell without touching the records.
Bytes item_word_name(const FieldUiState& state, std::int32_t category, std::int32_t row) {
  const ItemRecords& records = state.personal.item_records;
  if (category < 0 || std::size_t(category) >= records.size()) return {};
  const auto& rows = records[std::size_t(category)];
  if (row < 0 || std::size_t(row) >= rows.size()) return {};
  return rows[std::size_t(row)].name;
}

// Searches backwards from the index for the nearest entry above 0, the index itself included. With
// {3, 0, 0, 1}, index 2 gives 0 and index 9 is first brought down to 3 and gives 3. An empty list,
// a negative index or no entry above 0 gives -1.
std::int32_t last_known_entry(std::span<const std::int32_t> known, std::int32_t index) {
  if (index < 0 || known.empty()) return -1;
  for (std::int32_t i = std::min(index, std::int32_t(known.size()) - 1); i >= 0; --i)
    if (known[std::size_t(i)] > 0) return i;
  return -1;
}

// Walks one entry at a time so that selected_entry stays first_visible + cursor_row if it was so
// before. The cursor moves inside the window first, and the window scrolls only at its edge: with
// 9 rows, going from entry 8 on row 8 to entry 10 leaves the row at 8 and sets first_visible to 2.
// The result is the last row's index, whatever the target.
std::int32_t move_list_cursor(BookContent& c, std::int32_t target) {
  while (c.selected_entry != target) {
    if (target > c.selected_entry) {
      // A target past the end stops at the last entry, and one below 0 at the first; without these
      // two exits the loop would never reach it and never end. An empty list leaves at once.
      if (c.selected_entry >= c.entry_count - 1) break;
      if (c.cursor_row < c.list_rows - 1) ++c.cursor_row;
      else ++c.first_visible;
      ++c.selected_entry;
    } else {
      if (c.selected_entry <= 0) break;
      if (c.cursor_row > 0) --c.cursor_row;
      else --c.first_visible;
      --c.selected_entry;
    }
  }
  return c.list_rows - 1;
}

// Any page mode other than 0 draws the detail view.
void draw_enemy_page(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items) {
  const PageGeometry g = page_geometry(state, open.book);
  if (open.content->page_mode == 0) enemy_list(open, state, frame, items, g);
  else enemy_detail(open, state, frame, items, g);
}

}  // namespace tovel::fieldui::book
