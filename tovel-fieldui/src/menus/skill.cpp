// The skill menu: pages of the player's skills, the help of the skill under the cursor,
// the warnings of a skill that cannot be used now, and the choice that hands the list and
// cursor to the target menu.
#include "tovel/fieldui/menus/skill.h"

#include <algorithm>

#include "tovel/battle/tables.h"
#include "tovel/data/savedata.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/state.h"
#include "tovel/fieldui/window.h"
#include "field_menu.h"

namespace tovel::fieldui {

namespace {

namespace fm = field_menu;

constexpr MenuId kSkillMenu = 4, kOrdersMenu = 72, kSkillLesson = 81;
// The last of six columns, counted from 0; it exists only while `extra_page` holds.
constexpr std::int16_t kBraceletPage = 5;
constexpr std::size_t kShownSkills = 20;
// Fills the unused end of a page's list, so the first one found marks where the skills stop.
constexpr std::uint16_t kSkillNone = 0xFFFF;

// Without loaded tables the span is empty, and the users below check each id against its size, so
// costs fall to 0 and names to blanks.
std::span<const battle::SkillRow> skill_rows(const FieldUiState& state) {
  const auto& tables = state.personal.menus.tables;
  return tables ? std::span<const battle::SkillRow>(tables->skills) : std::span<const battle::SkillRow>{};
}


// One condition with two effects: the menu gets six pages instead of five, and the drains are
// barred.
bool extra_page(const FieldUiState& state, const FieldUiFrame& frame) {
  return state.personal.volume != 0 && fm::save_byte(frame, kBraceletByte) != 0;
}
// The drains are barred on the later volumes while the bracelet byte is set.
bool drain_barred(const FieldUiState& state, const FieldUiFrame& frame) { return extra_page(state, frame); }

std::int16_t page_word(std::int16_t page) { return page == kBraceletPage ? 1 : 3; }

// An id past the table costs 0, so the points check never stops it.
std::int32_t skill_cost(std::span<const battle::SkillRow> rows, std::uint16_t id) {
  return id < rows.size() ? rows[id].sp_cost : 0;
}

// With neither a user nor a first party member the points are 0, and only skills without a cost
// can pass.
std::int32_t user_points(const FieldUiState& state, const FieldUiFrame& frame) {
  if (const std::optional<CharaView> user = skill_list_user(state, frame)) return user->sp;
  return frame.world.party[0] ? frame.world.party[0]->sp : 0;
}


// The help of the skill under the cursor; an empty message for none.
void show_help(FieldUiState& state, const FieldUiFrame& frame, std::optional<std::uint16_t> skill) {
  const auto rows = skill_rows(state);
  const Bytes none;
  // An id past the table is treated like no skill and gives the empty message.
  const Bytes& name = skill && *skill < rows.size() ? rows[*skill].name : none;
  state.ctrl.box.tell_wait(256, fm::opt_text(name), {std::nullopt, std::nullopt, std::nullopt}, frame_names(frame));
}

// Starts the closing of the window and leaves the warning's number in `sub_counter`, where step 2
// of `skill_update` reads it once the window is closed.
void warn(MenuController& c, std::int16_t number) {
  c.window_state = 3;
  c.menu_words.skill_page = 3;
  c.sub_counter = number;
  c.step = 2;
}

// The first check that fails decides the warning: 0 when skills cannot be used, 1 for too few
// points, then 2 for a barred drain, or 3 on volume 3. Points equal to the cost are enough. On
// success the list and cursor are left untouched for the target menu.
void choose(FieldUiState& state, FieldUiFrame& frame, std::uint16_t skill) {
  MenuController& c = state.ctrl;
  if (!frame.world.skill_use) return warn(c, 0);
  if (user_points(state, frame) < skill_cost(skill_rows(state), skill)) return warn(c, 1);
  if (skill >= 2 && skill <= 5 && drain_barred(state, frame)) return warn(c, state.personal.volume == 3 ? 3 : 2);
  goto_menu(state, kTargetMenu);
}

void skill_take_pad(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  // Kept before the cursor step, which can change the column, so that a page turn can be noticed
  // afterwards.
  const std::int16_t page = list.cursor_column;
  const std::int32_t pages = list.extra_a;
  if (cursor_step_list(state, pages, 0, 0, frame) & 2 || list.cursor_column != page) {
    c.levels.text = -24;
    c.menu_words.skill_page = page_word(list.cursor_column);
  }
  // Read after the cursor step, so the list belongs to the new page and the cursor has been fitted
  // to it before the row is looked up.
  const SkillList skills = skill_page_list(state, frame);
  const std::uint32_t pressed = fm::pressed_now(frame);
  const bool cancel = (pressed & frame_cancel_mask(frame)) != 0;
  const bool confirm = !cancel && (pressed & frame_confirm_mask(frame)) != 0;
  if (cancel) push_se(frame, 19);
  // The confirm sound comes before any check, so it is also heard on an empty row and before a
  // warning.
  if (confirm) push_se(frame, 18);
  const std::optional<std::uint16_t> skill = skill_at_row(skills, list.cursor_row);
  if (cancel) {
    c.menu_words.skill_page = 3;
    c.requested = static_cast<MenuId>(list.parent);
    c.window_state = 3;
    // Step 0 makes the next opening run the whole set-up again.
    c.step = 0, c.sub_counter = 0;
    c.sub_lists = {};
    return;
  }
  if (!confirm || !skill) return show_help(state, frame, skill);
  choose(state, frame, *skill);
}

// Only the number is checked against the table; `piece` must be 0 or 1.
Bytes warning_text(const FieldUiState& state, std::int16_t number, std::size_t piece) {
  const TwoLineList& warnings = state.personal.skill_help;
  if (number < 0 || std::size_t(number) >= warnings.size()) return {};
  return warnings[std::size_t(number)][piece];
}

}  // namespace

std::optional<CharaView> skill_list_user(const FieldUiState&, const FieldUiFrame& frame) {
  if (frame.subject) return frame.subject;
  return frame.previous_subject;
}

// A negative row reads row 0. A row past the list or an unused entry gives none, which callers
// take as nothing to choose.
std::optional<std::uint16_t> skill_at_row(const SkillList& skills, std::int32_t row) {
  if (row >= std::int32_t(skills.size())) return std::nullopt;
  const std::uint16_t id = skills[std::size_t(std::max(row, 0))];
  if (id == kSkillNone) return std::nullopt;
  return id;
}

// Reads the current page's skills and also refits the list's count, scroll and cursor to them, so
// a call can move the cursor. Without a save the page is empty.
SkillList skill_page_list(FieldUiState& state, const FieldUiFrame& frame) {
  MenuList& list = menu_list(state.ctrl.lists, state.ctrl.current);
  SkillList skills;
  skills.fill(kSkillNone);
  if (const SaveData* save = fm::frame_save(frame))
    skills = member_skill_list(skill_rows(state), *save, 0, list.cursor_column);
  const auto listed = std::int16_t(std::find(skills.begin(), skills.end(), kSkillNone) - skills.begin());
  // An empty page still counts one row, which keeps the upper bound of the clamp below at 0 and
  // not -1.
  list.item_count = std::max<std::int16_t>(listed, 1);
  const std::int16_t top = std::max<std::int16_t>(std::int16_t(list.item_count - list.rows_shown), 0);
  if (list.first_row > top) {
    // The cursor moves back with the scroll and so keeps its place in the window: with 12 skills,
    // 10 rows shown, first row 5 and cursor 9, the top becomes 2 and the cursor 6, still the fifth
    // line.
    list.cursor_row = std::int16_t(list.cursor_row - (list.first_row - top));
    list.first_row = top;
  }
  list.cursor_row = std::clamp<std::int16_t>(list.cursor_row, 0, std::int16_t(list.item_count - 1));
  return skills;
}

// Step 0 sets up and step 1 takes the pad. A warning runs through 2 (window closing), 3 (box held)
// and 4 (pause) back to 1. No step returns a `MenuStep`; leaving goes through `requested` or
// `goto_menu`.
std::optional<MenuStep> skill_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  switch (c.step) {
    case 0: {
      frame.push({event_kind::kMenuOpen, 1});
      set_partner_record(frame, std::nullopt);
      c.menu_words.panel = 1;
      const bool extra = extra_page(state, frame);
      // The word after the column is the page count.
      list.extra_a = extra ? 6 : 5;
      // The column may be left from a visit with more pages: column 5 with only five pages now
      // becomes 4.
      if (list.cursor_column >= list.extra_a || list.cursor_column < 0) list.cursor_column = std::int16_t(list.extra_a - 1);
      c.menu_words.skill_page = extra ? page_word(list.cursor_column) : 3;
      c.cover_state = 1;
      skill_page_list(state, frame);
      c.step = 1;
      break;
    }
    case 1: skill_take_pad(state, frame); break;
    case 2:
      if (c.window_state == 0) {
        const Bytes first = warning_text(state, c.sub_counter, 0);
        // Only warning 2 has its second line shown.
        const Bytes second = c.sub_counter == 2 ? warning_text(state, 2, 1) : Bytes{};
        c.box.say_hold({fm::opt_text(first), fm::opt_text(second), std::nullopt, std::nullopt}, frame_names(frame));
        c.step = 3;
      }
      break;
    case 3:
      if (step_own_box(state, frame) != 0) {
        c.box.close();
        // The counter held the warning's number until now and must be cleared before step 4 counts
        // frames in it.
        c.sub_counter = 0;
        c.step = 4;
      }
      break;
    case 4:
      // Counts before comparing, so the window opens again on the eighth frame. The page word is
      // set anew because `warn` had put 3 there.
      if (++c.sub_counter >= 8) {
        c.menu_words.skill_page = page_word(list.cursor_column);
        c.window_state = 1;
        c.menu_words.panel = 1;
        c.step = 1;
      }
      break;
    default: break;
  }
  return std::nullopt;
}

void skill_list_draw(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const MenuList& list = menu_list(c.lists, c.current);
  SprList& frames = c.layers.plain[fm::kFrameLayer];
  frames.pen.x = 39, frames.pen.y = 96;
  if (list.item_count > list.rows_shown)
    draw_window_scrolled(frames, list.width, list.rows_shown, list.first_row, list.item_count);
  else
    draw_window(frames, list.width, list.rows_shown);
  // The title moves 14 to the right per page, from 67 on column 0 to 137 on column 5.
  frames.pen.x = float(67 + 14 * list.cursor_column), frames.pen.y = 84;
  draw_tag_text(frames, list.title);
  // Rows are 20 apart and counted from the first one shown: cursor 6 with first row 2 gives 112 +
  // 80 = 192.
  frames.pen.x = 39, frames.pen.y = float(112 + 20 * (list.cursor_row - list.first_row));
  draw_list_cursor(frames, c.menu_words.panel == 2 ? 2 : 3, std::uint32_t(frame.frame_counter), 0);
}

void skill_draw(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const MenuList& list = menu_list(c.lists, c.current);
  const auto& colours = state.font.colours;
  skill_list_draw(state, frame);
  // Entries 0 and 7 are used below, so a shorter table ends the draw here, with the window and
  // cursor drawn but the row texts and `grey_rows` left as they were.
  if (colours.size() < 8) return;
  const auto rows = skill_rows(state);
  const SkillList skills = skill_page_list(state, frame);
  const std::int32_t points = user_points(state, frame);
  const bool barred = drain_barred(state, frame);
  SprList& texts = c.layers.plain[fm::kTextLayer];
  texts.pen.alpha = c.levels.window;
  Bytes names;
  c.menu_words.grey_rows = 0;
  for (std::size_t k = 0; k < kShownSkills; ++k) {
    const std::size_t at = std::size_t(std::max<std::int16_t>(list.first_row, 0)) + k;
    if (at >= skills.size() || skills[at] == kSkillNone) break;
    const std::uint16_t id = skills[at];
    append_menu_text(names, id < rows.size() ? rows[id].name : Bytes{}, 16);
    bool normal = frame.world.skill_use && skill_cost(rows, id) <= points;
    // A skill that can be paid for but is not usable stays normal only in menu 72, except id 180,
    // and there only with `second_skill` set or on page 2, 3 or 5. A missing `skill_use` or too
    // few points is never overruled.
    if (normal && !skill_usable(rows, frame, id, barred)) {
      const std::int16_t page = list.cursor_column;
      normal = c.current == kOrdersMenu && id != 180 &&
               (frame.world.second_skill || page == 2 || page == 3 || page > 4);
    }
    // Bits count from the first row shown, not from the start of the list: with first row 3, the
    // skill at index 5 sets bit 2.
    if (!normal) c.menu_words.grey_rows |= 1u << k;
    texts.set_sprite(colours, normal ? 7 : 0);
    const float y = float(112 + 20 * k);
    texts.pen.x = 53, texts.pen.y = y;
    texts.push_sprite(std::uint8_t(k));
    texts.pen.x = 221, texts.pen.y = y;
    // A negative cost is raised to 0 first, as the unsigned conversion would turn it into a huge
    // number.
    texts.push_text(digits_text(3, std::uint64_t(std::max(skill_cost(rows, id), 0)), false));
  }
  c.layers.texts[fm::kRowLayer] = std::move(names);
}

void install_skill_menu(MenuHandlers& handlers) {
  // Menu 4 has its whole slot replaced, while the other two get only the draw, so an update
  // already set in their slots stays.
  handlers.slot(kSkillMenu) = {&skill_update, &skill_draw};
  handlers.slot(kOrdersMenu).draw = &skill_draw;
  handlers.slot(kSkillLesson).draw = &skill_draw;
}

}  // namespace tovel::fieldui
