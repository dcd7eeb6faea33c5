// The equipment menu: five pages (the job's weapons, then head, body, arm and leg), the
// pieces of the page the member may wear, a preview of the member with the piece under
// the cursor, and the swap on confirm. The two refusals close the window for their text
// and leave the save image as it was.
#include <algorithm>

#include "tovel/battle/items.h"
#include "tovel/data/fatal.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/menus/equip.h"
#include "tovel/fieldui/menus/personal.h"
#include "tovel/fieldui/state.h"
#include "item_flow.h"

namespace tovel::fieldui {

namespace equip_steps {

// Confirm and cancel are not among these masks: input_step asks frame_confirm_mask and
// frame_cancel_mask for them.
constexpr std::uint32_t kUp = 0x1000, kDown = 0x4000, kLeft = 0x8000, kRight = 0x2000, kL1 = 0x0004, kR1 = 0x0008,
                        kTriangle = 0x0010;
constexpr MenuId kDetailPage = 64;
constexpr std::int16_t kRowsShown = 8;
constexpr std::int32_t kMaxCarried = 99;

// equip_update returns before any step runs when there is no save image, so the steps called from
// it never reach the fatal.
SaveData& save_in(const FieldUiFrame& frame) {
  if (!frame.context || !frame.context->save) tovel::fatal("the equipment menu without a save image");
  return *frame.context->save;
}

std::int32_t menu_member(const FieldUiState& state) { return clamp_member(state.ctrl.status_words.member); }

// Categories from kHeadCategory up map to the armour slots in order. Whatever falls outside that
// range, the job categories included, reads the weapon slot.
std::int16_t worn_in(const SaveData& save, std::int32_t member, std::int32_t category) {
  const EquipBlock b = worn_block(save, member);
  return category >= kHeadCategory && category < kEquipCategories ? b[std::size_t(category - kHeadCategory)]
                                                                  : b[kWeaponSlot];
}

// The cursor back on the page line, as a new page and a swap leave it.
void to_page_line(MenuController& c, MenuList& list) {
  list.cursor_row = -1, list.first_row = 0;
  c.status_words.mode = 0;
}

// Page turns and buttons read pressed, while cursor moves read repeat. Without a pad both stay 0
// and the frame passes as one with no input.
struct Pads {
  std::uint32_t pressed = 0, repeat = 0;
};

// One cursor move a frame, right, left, up, down; answers whether anything moved.
bool move_cursor(FieldUiState& state, const FieldUiFrame& frame, MenuList& list, std::uint32_t repeat) {
  // Mode 0 is the page line, 1 the piece list, 2 the value cells. The cells form two blocks: rows
  // 0 to 10 with columns 1 and 2, and rows 11 to 14 with columns 0 to 3.
  MenuController& c = state.ctrl;
  std::int16_t& mode = c.status_words.mode;
  std::int16_t& col = list.value_x;
  std::int16_t& row = list.value_y;
  const std::int16_t count = list.item_count;
  const auto moved = [&] {
    push_se(frame, 17);
    return true;
  };
  // cursor_row is left alone here, so the piece stays previewed while the cells are walked and a
  // move to the left can return to its row.
  const auto to_cell = [&](std::int16_t cc, std::int16_t rr) {
    mode = 2, col = cc, row = rr;
    return moved();
  };
  // A cursor of -1 or an empty list leads to the page line, so mode 1 is never entered here
  // without a row to stand on.
  const auto to_list_or_line = [&](std::int16_t cursor) {
    if (count > 0 && cursor >= 0) {
      mode = 1, list.cursor_row = cursor;
    } else {
      mode = 0, list.cursor_row = -1;
    }
    return moved();
  };
  switch (mode) {
    case 0:
      if (repeat & kRight) return to_cell(1, 0);
      if (repeat & kDown) {
        if (count > 0) {
          mode = 1, list.cursor_row = 0;
          return moved();
        }
        // With no pieces to step through, down skips the list and lands on the first cell of the
        // lower block, as it does from the list's last row.
        return to_cell(0, 11);
      }
      return false;
    case 1:
      if (repeat & kRight) return to_cell(1, 0);
      if ((repeat & kUp) && list.cursor_row <= 0) {
        mode = 0, list.cursor_row = -1;
        return moved();
      }
      if ((repeat & kDown) && list.cursor_row >= count - 1) return to_cell(0, 11);
      // Only bit 0 of the answer counts as a move; the ends of the list were handled above, so
      // this steps within it.
      return (cursor_step_list(state, 0, 2, 0, frame) & 1) != 0;
    default: break;
  }
  if (row <= 10) {
    if (repeat & kRight) return col < 2 ? to_cell(std::int16_t(col + 1), row) : false;
    if (repeat & kLeft) {
      if (col - 1 >= 1) return to_cell(std::int16_t(col - 1), row);
      // cursor_row still holds the row the cells were entered from, or -1 if they were entered
      // from the page line.
      return to_list_or_line(list.cursor_row);
    }
    if (repeat & kUp) return row > 0 ? to_cell(col, std::int16_t(row - 1)) : false;
    // The lower block has one more column on its left, so crossing shifts the column by one: (1,
    // 10) goes down to (2, 11), and up from (2, 11) comes back to (1, 10).
    if (repeat & kDown) return row == 10 ? to_cell(std::int16_t(col + 1), 11) : to_cell(col, std::int16_t(row + 1));
    return false;
  }
  if (repeat & kRight) return col < 3 ? to_cell(std::int16_t(col + 1), row) : false;
  if (repeat & kLeft) return col > 0 ? to_cell(std::int16_t(col - 1), row) : false;
  if (repeat & kDown) return row < 14 ? to_cell(col, std::int16_t(row + 1)) : false;
  if (repeat & kUp) {
    if (row > 11) return to_cell(col, std::int16_t(row - 1));
    if (col >= 2) return to_cell(std::int16_t(col - 1), 10);
    // Columns 0 and 1 of row 11 lie under the list, so up goes to its last piece. With count 0
    // this passes -1, which means the page line.
    return to_list_or_line(std::int16_t(count - 1));
  }
  return false;
}

// The help of the stored cell, over the preview of the piece under the cursor.
void rebuild_help(FieldUiState& state, const FieldUiFrame& frame, const MenuList& list,
                  const std::vector<std::int32_t>& pieces, std::int32_t category) {
  const SaveData& save = save_in(frame);
  const std::int32_t m = menu_member(state);
  const std::int16_t piece = list.cursor_row >= 0 && std::size_t(list.cursor_row) < pieces.size()
                                 ? std::int16_t(pieces[std::size_t(list.cursor_row)] & 0xFFFF)
                                 : worn_in(save, m, category);
  const PersonalMenus& menus = state.personal.menus;
  const EquipPreview preview = equip_preview(save, menus.equipment, m, category, piece);
  const std::int32_t c = list.value_x, r = list.value_y;
  const std::int16_t mode = state.ctrl.status_words.mode;
  // The help texts run column by column, 15 rows each: cell (2, 11) is entry 11 + 30 = 41. Entries
  // 60 and 61 serve the page line and the list. Going back to the list keeps value_x and value_y,
  // so after cell (1, 3) the help still follows that cell while the pieces change.
  std::int32_t entry = r + 15 * c;
  if ((c == 0 || r >= 11) && mode != 2) entry = mode == 0 ? 60 : 61;
  Message lines = entry >= 0 && std::size_t(entry) < menus.status_help.size() ? menus.status_help[std::size_t(entry)]
                                                                                : Message{};
  if (c > 0 && r >= 8 && r <= 10) {
    // The effects present on the member now or with the piece, numbered in order.
    std::array<std::int16_t, 5> now{};
    for (std::size_t i = 0; i < frame.world.party_rows.size(); ++i)
      if (frame.world.party_rows[i] == m && frame.world.party[i]) now = frame.world.party[i]->effects;
    std::int32_t n = 0;
    for (std::size_t k = 0; k < 5; ++k) {
      if (now[k] == 0 && preview.effects[k] == 0) continue;
      // The cell's ordinal among the effects present: (1, 8) is 0, (1, 10) is 2, (2, 8) is 3. If
      // only effects 1 and 3 are present, cell (1, 9) has ordinal 1 and shows effect 3. With too
      // few present, the text from status_help stays.
      if (n++ == r + 3 * c - 11) {
        if (k < menus.status_beff.size()) lines = menus.status_beff[k];
        break;
      }
    }
  } else if (c > 0 && r <= 7) {
    // Eight skills to a column: cell (2, 3) is skill 11. The order is that of equip_preview, so
    // kept and gained skills come before lost ones.
    const PreviewSkill s = preview.skills[std::size_t(std::clamp(8 * (c - 1) + r, 0, 19))];
    if (menus.tables && s.id >= 0 && std::size_t(s.id) < menus.tables->skills.size())
      lines = {menus.tables->skills[std::size_t(s.id)].name, {}, {}};
  }
  std::array<desktop::OptText, 3> rest;
  for (std::size_t i = 0; i < 3; ++i)
    if (!lines[i].empty()) rest[i] = desktop::TextBytes(lines[i]);
  state.ctrl.box.tell_keep(desktop::MessageBox::kShowAll, std::nullopt, rest, frame_names(frame));
  state.ctrl.box.position = {39, 334};
}

// One frame of input in a fixed order: page, cursor, buttons, help. A confirm therefore acts on
// the row the cursor has just moved to. The paths that leave the menu or refuse a swap return
// early, so the help is not put back over a message just closed.
void input_step(FieldUiState& state, FieldUiFrame& frame, MenuList& list, std::vector<std::int32_t>& pieces) {
  MenuController& c = state.ctrl;
  SaveData& save = save_in(frame);
  const std::int32_t m = menu_member(state);
  const std::uint16_t job = member_job(save, m);
  const Pads pad{frame.pad ? frame.pad->pressed : 0, frame.pad ? frame.pad->repeat : 0};
  bool changed = false;
  // 1. The page turn; every frame rebuilds the list.
  std::int16_t& page = list.cursor_column;
  const std::int16_t old_page = page;
  if (pad.pressed & kR1) {
    // The pages wrap at both ends: right of page 4 is page 0, and left of page 0 is page 4. If
    // both buttons are pressed, R1 wins.
    page = std::int16_t(page >= kEquipPages - 1 ? 0 : page + 1);
    push_se(frame, 17);
  } else if (pad.pressed & kL1) {
    page = std::int16_t(page <= 0 ? kEquipPages - 1 : page - 1);
    push_se(frame, 17);
  }
  pieces = equip_page_list(save, state.personal.menus.equipment, m, page);
  if (page != old_page) {
    to_page_line(c, list);
    list.value_x = 0, list.value_y = 0;
    // The count must be the new page's before move_cursor runs, since its limits come from
    // item_count.
    list.item_count = std::int16_t(pieces.size());
    list.rows_shown = std::int16_t(std::min<std::size_t>(pieces.size(), kRowsShown));
    changed = true;
  }
  const std::int32_t category = equip_page_category(job, page);
  // 2.
  changed = move_cursor(state, frame, list, pad.repeat) || changed;
  // 3. The buttons, the first that matches.
  if (pad.pressed & frame_cancel_mask(frame)) {
    push_se(frame, 19);
    item_flow::close_message(state);
    c.requested = static_cast<MenuId>(list.parent);
    c.window_state = 3;
    c.step = 0, c.sub_counter = 0;
    c.sub_lists = {};
    return;
  }
  if ((pad.pressed & frame_confirm_mask(frame)) && c.status_words.mode == 1 && list.cursor_row >= 0 &&
      std::size_t(list.cursor_row) < pieces.size()) {
    push_se(frame, 18);
    const std::int16_t old_index = worn_in(save, m, category);
    const auto new_index = std::int16_t(pieces[std::size_t(list.cursor_row)] & 0xFFFF);
    if (const auto refusal = equip_refusal(save, m, category, old_index, new_index)) {
      // The refusal's number doubles as the index of its warning text, which step 10 reads once
      // the window has closed.
      c.sub_counter = *refusal;
      c.window_state = 3;
      c.step = 10;
      return;
    }
    // equip_item returns nothing, so a swap the bag cannot take has to be caught by equip_refusal
    // before this call.
    equip_item(frame, m, category, old_index, new_index);
    to_page_line(c, list);
    c.step = 2;
    // The piece just put on drops out of the list and the one taken off may join it, so the old
    // list no longer fits the help rebuilt below.
    pieces = equip_page_list(save, state.personal.menus.equipment, m, page);
    list.item_count = std::int16_t(pieces.size());
    changed = true;
  } else if (pad.pressed & kTriangle) {
    const std::int16_t mode = c.status_words.mode;
    if (mode != 2) {
      std::int32_t chosen = -1;
      if (mode == 1)
        chosen = list.cursor_row >= 0 && std::size_t(list.cursor_row) < pieces.size()
                     ? pieces[std::size_t(list.cursor_row)]
                     : -1;
      else
        chosen = worn_in(save, m, category);
      // A list entry already carries its category in bits 16 to 23, but a worn index does not, so
      // it is added for both. A choice of -1 has every bit set and stays that way.
      c.item_words.selected_item = std::uint32_t(chosen) | std::uint32_t(category) << 16;
      item_flow::close_message(state);
      push_se(frame, 18);
      goto_menu(state, kDetailPage);
      return;
    }
  }
  // 4.
  if (changed) rebuild_help(state, frame, list, pieces, category);
}

}  // namespace equip_steps

std::int32_t equip_page_category(std::uint16_t job, std::int32_t page) {
  // Page 0 shows the weapons of the job, 0 to 5; a job past those falls back to category 0. Page 1
  // gives 6, the head, and page 4 gives 9, the leg.
  if (page <= 0 || page >= kEquipPages) return job <= 5 ? std::int32_t(job) : 0;
  return page + 5;
}

// Entries keep the order of the member's inventory. Each packs the index in the low 16 bits, the
// category above it and the slot's fourth byte on top: index 5, category 7 and byte 2 give
// 0x02070005. Callers mask with 0xFFFF to get the index back.
std::vector<std::int32_t> equip_page_list(const SaveData& save, const EquipTables& tables, std::int32_t member,
                                          std::int32_t page) {
  const std::int32_t m = clamp_member(member);
  const std::uint16_t job = member_job(save, m);
  const std::int32_t category = equip_page_category(job, page);
  const std::int16_t worn = equip_steps::worn_in(save, m, category);
  const std::int16_t limit = kJobWeightLimit[job <= 5 ? job : 0];
  std::vector<std::int32_t> out;
  const auto run = save.bytes_at(inventory_offset(m), 4 * kInventorySlots);
  for (std::size_t j = 0; j < kInventorySlots; ++j) {
    const std::uint8_t* e = run.data() + 4 * j;
    const auto index = std::int16_t(e[0] | e[1] << 8);
    // The match is by index, so spare copies of the piece already worn are left out too.
    if (e[2] != category || index == worn) continue;
    if (tables.row(category, index).weight > limit) continue;
    out.push_back(std::int32_t(std::uint16_t(index)) | category << 16 | std::int32_t(e[3]) << 24);
  }
  return out;
}

// Answers the index of the warning to show, or none when the swap may go on. Warning 1 means the
// bag already holds 99 of the piece coming off.
std::optional<std::int16_t> equip_refusal(const SaveData& save, std::int32_t member, std::int32_t category,
                                          std::int16_t old_index, std::int16_t new_index) {
  const std::int32_t m = clamp_member(member);
  const auto k = std::int16_t(category);
  const std::int32_t held = battle::items::count(save, m, k, old_index);
  if (held >= equip_steps::kMaxCarried) return 1;
  // The piece coming off needs an entry of its own if the bag holds none of it. A full bag can
  // still take it when only one of the chosen piece is held, because taking that one out frees its
  // entry; with two or more the entry stays occupied.
  if (held <= 0 && battle::items::free_slot(save, m) == -1 && battle::items::count(save, m, k, new_index) >= 2)
    return 0;
  return std::nullopt;
}

// Step 0 sets the menu up, 1 takes input, 2 follows a swap, 10 waits for the window to close
// before a refusal is told, and 11 waits for that text to end. No path answers a MenuStep: leaving
// goes through c.requested or goto_menu.
std::optional<MenuStep> equip_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  // Without a save image there is nobody to dress; the menu waits.
  if (!frame.context || !frame.context->save) return std::nullopt;
  SaveData& save = *frame.context->save;
  const std::int32_t m = equip_steps::menu_member(state);
  std::vector<std::int32_t> pieces = equip_page_list(save, state.personal.menus.equipment, m, list.cursor_column);
  list.item_count = std::int16_t(pieces.size());
  switch (c.step) {
    case 0:
      c.levels.menu_shown = 1;
      list.rows_shown = std::int16_t(std::min<std::size_t>(pieces.size(), equip_steps::kRowsShown));
      // Only a fresh opening resets the cursor. The return from a refusal also passes through step
      // 0, but finds host_open at 0 and keeps the row the member was refused on.
      if (c.host_open != 0) {
        equip_steps::to_page_line(c, list);
        list.value_x = 0, list.value_y = 0;
        c.host_open = 0;
      }
      c.step = 1;
      break;
    case 1: equip_steps::input_step(state, frame, list, pieces); break;
    case 2:
      // Step 1 is set before falling through, so while the window state is not 0 the break below
      // simply lets input resume on the next frame.
      c.step = 1;
      [[fallthrough]];
    case 10: {
      if (c.window_state != 0) break;
      c.levels.menu_shown = 0;
      const auto& warnings = state.personal.menus.equip_warnings;
      const std::size_t n = std::size_t(std::max<std::int16_t>(c.sub_counter, 0));
      const Message lines = n < warnings.size() ? warnings[n] : Message{};
      // Only the first three of the four texts are filled; the last stays empty, as does any whose
      // line is empty.
      std::array<desktop::OptText, 4> texts{};
      for (std::size_t i = 0; i < 3; ++i)
        if (!lines[i].empty()) texts[i] = desktop::TextBytes(lines[i]);
      c.box.say_hold(texts, frame_names(frame));
      c.step = 11;
      break;
    }
    case 11:
      if (step_own_box(state, frame) != 0) {
        item_flow::close_message(state);
        c.window_state = 1;
        c.levels.menu_shown = 1;
        c.step = 0;
      }
      break;
    default: break;
  }
  return std::nullopt;
}

}  // namespace tovel::fieldui
