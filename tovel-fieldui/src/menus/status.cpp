// The Status page and the equipment detail page: a cursor that moves cell by cell over
// the worn pieces, the skills, the added effects and the parameter block, with the cell's
// help in the message box; L1 and R1 step through the filled party slots.
#include "tovel/fieldui/menus/status.h"

#include <algorithm>

#include "tovel/battle/param.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/menus/equip.h"
#include "tovel/fieldui/menus/item.h"
#include "tovel/fieldui/menus/personal.h"
#include "tovel/fieldui/state.h"
#include "item_flow.h"

namespace tovel::fieldui {

namespace status_steps {

constexpr std::uint32_t kUp = 0x1000, kDown = 0x4000, kLeft = 0x8000, kRight = 0x2000, kL1 = 0x0004, kR1 = 0x0008,
                        kTriangle = 0x0010, kSquare = 0x0080;
constexpr MenuId kMemberItems = 31, kDetail = 64;

using Cell = std::optional<GridCell>;
Cell at(std::int32_t c, std::int32_t r) { return GridCell{std::int16_t(c), std::int16_t(r)}; }

// Only files a request for the parent menu and leaves the rest to the controller. With step back
// at 0, the next update starts at its opening branch, and the sub-lists are emptied so that
// nothing in them carries over.
void hand_back(FieldUiState& state, const MenuList& list) {
  MenuController& c = state.ctrl;
  c.requested = static_cast<MenuId>(list.parent);
  c.window_state = 3;
  c.step = 0, c.sub_counter = 0;
  c.sub_lists = {};
}

void show_help(FieldUiState& state, const FieldUiFrame& frame, const Message& lines, bool place) {
  std::array<desktop::OptText, 3> rest;
  for (std::size_t i = 0; i < 3; ++i)
    if (!lines[i].empty()) rest[i] = desktop::TextBytes(lines[i]);
  state.ctrl.box.tell_keep(desktop::MessageBox::kShowAll, std::nullopt, rest, frame_names(frame));
  if (place) state.ctrl.box.position = {39, 334};
}

Message help_entry(const PersonalMenus& menus, std::int32_t entry) {
  entry = std::max(entry, 0);
  return std::size_t(entry) < menus.status_help.size() ? menus.status_help[std::size_t(entry)] : Message{};
}

// The n-th present effect's help among five effect words, if there is one.
std::optional<Message> effect_help(const PersonalMenus& menus, const std::array<std::int16_t, 5>& words,
                                   std::int32_t n) {
  // i counts the nonzero words while k keeps the word's own place, and k is what picks the text.
  // With words 0, 4, 0, 7, 0 and n = 1, word 1 only raises i to 1, and word 3 then matches and
  // returns help 3.
  std::int32_t i = 0;
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (words[k] == 0) continue;
    if (i++ != n) continue;
    return k < menus.status_beff.size() ? menus.status_beff[k] : Message{};
  }
  return std::nullopt;
}

// A skill row's help: its three texts, the skill's name first, then its description.
std::optional<Message> skill_help(const PersonalMenus& menus, std::int32_t id) {
  if (!menus.tables || id < 0 || std::size_t(id) >= menus.tables->skills.size()) return std::nullopt;
  const battle::SkillRow& row = menus.tables->skills[std::size_t(id)];
  Message lines{row.name, {}, {}};
  for (std::size_t i = 0; i < row.texts.size() && i + 1 < lines.size(); ++i) lines[i + 1] = row.texts[i];
  return lines;
}

SaveData* save_of(const FieldUiFrame& frame) { return frame.context ? frame.context->save.get() : nullptr; }

// The category goes in the high half and the index in the low half. The index is sign-extended
// first, so a negative one fills the high half too: -1 gives 0xFFFFFFFF whatever the category,
// while category 7 with index 12 gives 0x0007000C.
std::uint32_t item_value(std::int32_t category, std::int16_t index) {
  return std::uint32_t(category) << 16 | std::uint32_t(std::int32_t(index));
}

// Starts from the cell's general text, 15 entries to a column, and replaces it only when the cell
// holds a known effect or skill. An empty cell therefore keeps a text of its own: column 1, row 3
// falls back to entry 18.
void status_help(FieldUiState& state, const FieldUiFrame& frame, const CharaView& card, GridCell cell) {
  const PersonalMenus& menus = state.personal.menus;
  const std::int32_t c = cell.column, r = cell.row;
  Message lines = help_entry(menus, r + 15 * c);
  // Rows 8 to 10 hold the effects three to a column, so column 1 asks for 0 to 2 and column 2 for
  // 3 to 5. There are five effect words, so the last cell finds none and keeps the general text.
  if (c >= 1 && r >= 8 && r <= 10) {
    if (const auto h = effect_help(menus, card.effects, r + 3 * c - 11)) lines = *h;
  } else if (c >= 1 && r <= 7) {
    // Only the filled entries count, so gaps in the list do not shift the help.
    if (const SaveData* save = save_of(frame)) {
      const SkillList list = skill_list(*save, card.member);
      std::int32_t n = 0;
      for (const std::uint16_t id : list) {
        // Ids from 0x8000 up mark unused entries. The rest are numbered eight to a column, as
        // skill_cells_draw lays them out, so column 2, row 1 means number 1 + 16 - 8 = 9, the
        // tenth skill held.
        if (id >= 0x8000) continue;
        if (n++ != r + 8 * c - 8) continue;
        if (const auto h = skill_help(menus, id)) lines = *h;
        break;
      }
    }
  }
  show_help(state, frame, lines, true);
}

}  // namespace status_steps

// Returns the new cell, or nothing when the step is blocked, which lets the caller skip the sound
// and the help. One direction is taken per call, tested right, left, up, down; a blocked one does
// not fall through to the next. Column 0 has rows 0 to 4, columns 1 and 2 have rows 0 to 10, and
// rows 11 to 14 span four columns.
std::optional<GridCell> status_grid_move(GridCell cell, std::uint32_t repeat) {
  using status_steps::at, status_steps::kRight, status_steps::kLeft, status_steps::kUp, status_steps::kDown;
  const std::int32_t c = cell.column, r = cell.row;
  const bool R = repeat & kRight, L = repeat & kLeft, U = repeat & kUp, D = repeat & kDown;
  if (c == 0 && r <= 4) {
    // Rows 2, 3 and 4 step to the effect rows 8, 9 and 10, which are drawn at the same height.
    // Rows 0 and 1 are raised to 2 first, so they land on row 8 as well.
    if (R) return at(1, std::max(r, 2) + 6);
    if (L) return std::nullopt;
    if (U) return r > 0 ? at(0, r - 1) : std::nullopt;
    if (D) return at(0, r == 4 ? 11 : r + 1);
    return std::nullopt;
  }
  if (c == 0 && r <= 10) return std::nullopt;
  if (r <= 10) {
    if (R) return c < 2 ? at(c + 1, r) : std::nullopt;
    if (L) {
      if (c - 1 > 0) return at(c - 1, r);
      return r <= 7 ? at(0, 0) : at(0, r - 6);
    }
    if (U) return r > 0 ? at(c, r - 1) : std::nullopt;
    // The lower block has four columns under the upper three, so columns 1 and 2 land on 2 and 3.
    // Going up from row 11 reverses this.
    if (D) return r == 10 ? at(c + 1, 11) : at(c, r + 1);
    return std::nullopt;
  }
  if (R) return c < 3 ? at(c + 1, r) : std::nullopt;
  if (L) return c > 0 ? at(c - 1, r) : std::nullopt;
  if (U) {
    if (r > 11) return at(c, r - 1);
    return c < 2 ? at(0, 4) : at(c - 1, 10);
  }
  if (D) return r < 14 ? at(c, r + 1) : std::nullopt;
  return std::nullopt;
}

// Follows the same plan as status_grid_move on a smaller grid: one cell at the top of column 0,
// rows 0 to 5 in columns 1 and 2, and the four-column block at rows 6 to 9.
std::optional<GridCell> detail_grid_move(GridCell cell, std::uint32_t repeat) {
  using status_steps::at, status_steps::kRight, status_steps::kLeft, status_steps::kUp, status_steps::kDown;
  const std::int32_t c = cell.column, r = cell.row;
  const bool R = repeat & kRight, L = repeat & kLeft, U = repeat & kUp, D = repeat & kDown;
  if (c == 0 && r == 0) {
    if (R) return at(1, 0);
    if (L || U) return std::nullopt;
    if (D) return at(0, 6);
    return std::nullopt;
  }
  if (c == 0 && r <= 5) return std::nullopt;
  if (r <= 5) {
    if (R) return c < 2 ? at(c + 1, r) : std::nullopt;
    if (L) return c - 1 > 0 ? at(c - 1, r) : at(0, 0);
    if (U) return r > 0 ? at(c, r - 1) : std::nullopt;
    if (D) return r == 5 ? at(c + 1, 6) : at(c, r + 1);
    return std::nullopt;
  }
  if (R) return c < 3 ? at(c + 1, r) : std::nullopt;
  if (L) return c > 0 ? at(c - 1, r) : std::nullopt;
  if (U) {
    if (r > 6) return at(c, r - 1);
    return c >= 2 ? at(c - 1, 5) : at(0, 0);
  }
  if (D) return r < 9 ? at(c, r + 1) : std::nullopt;
  return std::nullopt;
}

// n counts filled slots, not slot numbers: with slots 0 and 2 filled, n = 1 gives slot 2 and n = 2
// gives nothing. A negative n never matches and also gives nothing.
std::optional<std::pair<std::int32_t, CharaView>> party_card_at(const FieldUiFrame& frame, std::int32_t n) {
  for (std::size_t slot = 0; slot < frame.world.party.size(); ++slot) {
    if (!frame.world.party[slot]) continue;
    if (n-- == 0) return std::pair{std::int32_t(slot), *frame.world.party[slot]};
  }
  return std::nullopt;
}

// Turns the list's page into a party card. A page with no card behind it is put back to 0 in the
// list itself, so a call from the drawing code can change the cursor too.
std::pair<std::int32_t, CharaView> status_member(FieldUiState& state, const FieldUiFrame& frame) {
  MenuList& list = menu_list(state.ctrl.lists, state.ctrl.current);
  if (auto found = party_card_at(frame, list.cursor_column)) return *found;
  list.cursor_column = 0;
  if (frame.world.party[0]) return {0, *frame.world.party[0]};
  return {0, CharaView{}};
}

std::optional<MenuStep> status_update(FieldUiState& state, FieldUiFrame& frame) {
  using status_steps::kL1, status_steps::kR1, status_steps::kTriangle, status_steps::kSquare, status_steps::kDetail,
      status_steps::kMemberItems, status_steps::hand_back, status_steps::save_of,
      status_steps::item_value, status_steps::status_help;
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  // Raised by opening, a page turn or a cursor move and lowered once the text is sent, so the box
  // is told once per change and not every frame.
  bool& help = c.status_words.help_due;
  // 1.
  if (c.step == 0) {
    c.levels.menu_shown = 1;
    c.step = 1;
    help = true;
  } else if (c.step != 1) {
    return std::nullopt;
  }
  const std::uint32_t pressed = frame.pad ? frame.pad->pressed : 0, repeat = frame.pad ? frame.pad->repeat : 0;
  // 2. The shown slot; the wrap runs every frame.
  std::int32_t filled = 0;
  for (const auto& slot : frame.world.party) filled += slot ? 1 : 0;
  std::int16_t& page = list.cursor_column;
  if (filled >= 2) {
    if (repeat & kL1) {
      --page;
      push_se(frame, 17);
      help = true;
    } else if (repeat & kR1) {
      ++page;
      push_se(frame, 17);
      help = true;
    }
    // Has to come before status_member, which would put a page of -1 back to 0 instead of wrapping
    // it. With three filled slots, L1 on page 0 gives -1 and then 2, and R1 on page 2 gives 3 and
    // then 0.
    if (page < 0) page = std::int16_t(filled - 1);
    if (page >= filled) page = 0;
  }
  const auto [slot, card] = status_member(state, frame);
  // 3.
  if (const auto moved = status_grid_move({list.value_x, list.value_y}, repeat)) {
    list.value_x = moved->column, list.value_y = moved->row;
    push_se(frame, 17);
    help = true;
  }
  const GridCell cell{list.value_x, list.value_y};
  // 4. The rest of the frame still runs after a cancel.
  if (pressed & frame_cancel_mask(frame)) {
    push_se(frame, 19);
    item_flow::close_message(state);
    hand_back(state, list);
  }
  const SaveData* save = save_of(frame);
  if ((pressed & kTriangle) && cell.column == 0 && cell.row <= 4 && save) {
    // 5. The worn piece's detail.
    push_se(frame, 18);
    const std::int32_t p = clamp_member(card.member);
    const std::size_t r = battle::Param::save_offset(std::size_t(p));
    std::uint32_t& selected = c.item_words.selected_item;
    if (cell.row == 0) {
      const std::uint16_t job = save->u16_at(r + 216);
      // Jobs 0 to 5 double as the weapon's category. With a job outside that range, the high half
      // of the former selection is carried over and the new index is combined with it.
      const std::uint32_t high = job < 6 ? std::uint32_t(job) << 16 : (selected & 0xFFFF0000u);
      selected = high | std::uint32_t(std::int32_t(save->i16_at(r + 208)));
    } else {
      // Rows 1 to 4 are categories 6 to 9, whose indices lie as 16-bit words from offset 200 on:
      // row 3 gives category 8 and offset 204.
      selected = item_value(5 + cell.row, save->i16_at(r + 200 + 2 * std::size_t(cell.row - 1)));
    }
    item_flow::close_message(state);
    goto_menu(state, kDetail);
  } else if (pressed & kSquare) {
    // 6.
    push_se(frame, 18);
    // The page is a count over filled slots, and member_items_update hands it to party_card_at in
    // that same sense.
    c.item_words.chosen_member = page;
    item_flow::close_message(state);
    goto_menu(state, kMemberItems);
  } else if (help) {
    // 7.
    help = false;
    status_help(state, frame, card, cell);
  }
  (void)slot;
  return std::nullopt;
}

std::optional<EquipPiece> equip_detail_row(const EquipTables& tables, std::uint32_t value) {
  const std::uint32_t category = value >> 16;
  const auto index = std::int16_t(value & 0xFFFF);
  if (category >= std::uint32_t(kEquipCategories) || index < 0 || std::size_t(index) >= tables.rows[category].size())
    return std::nullopt;
  return tables.rows[category][std::size_t(index)];
}

std::optional<MenuStep> item_detail_update(FieldUiState& state, FieldUiFrame& frame) {
  using status_steps::hand_back, status_steps::help_entry, status_steps::skill_help,
      status_steps::effect_help, status_steps::show_help;
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  bool& help = c.status_words.help_due;
  if (c.step == 0) {
    list.value_x = 0, list.value_y = 0;
    c.levels.menu_shown = 1;
    c.step = 1;
    help = true;
  } else if (c.step != 1) {
    return std::nullopt;
  }
  const std::uint32_t pressed = frame.pad ? frame.pad->pressed : 0, repeat = frame.pad ? frame.pad->repeat : 0;
  if (const auto moved = detail_grid_move({list.value_x, list.value_y}, repeat)) {
    list.value_x = moved->column, list.value_y = moved->row;
    push_se(frame, 17);
    help = true;
  }
  if (pressed & frame_cancel_mask(frame)) {
    push_se(frame, 19);
    item_flow::close_message(state);
    hand_back(state, list);
    // Leaves at once, unlike status_update, so no help is written into the box just closed.
    return std::nullopt;
  }
  if (!help) return std::nullopt;
  help = false;
  const PersonalMenus& menus = state.personal.menus;
  const std::uint32_t value = c.item_words.selected_item;
  const std::int32_t category = std::int32_t(value >> 16 & 0xFFFF), index = std::int32_t(value & 0xFFFF);
  const std::int32_t col = list.value_x, row = list.value_y;
  if (col == 0 && row == 0) {
    const ItemRecord* record = nullptr;
    if (category < std::int32_t(state.personal.item_records.size()) &&
        std::size_t(index) < state.personal.item_records[std::size_t(category)].size())
      record = &state.personal.item_records[std::size_t(category)][std::size_t(index)];
    std::array<desktop::OptText, 3> rest;
    if (record)
      for (std::size_t i = 0; i < 3; ++i)
        if (!record->texts[i].empty()) rest[i] = desktop::TextBytes(record->texts[i]);
    c.box.tell_keep(desktop::MessageBox::kShowAll,
                    record ? desktop::OptText(desktop::TextBytes(record->name)) : std::nullopt, rest,
                    frame_names(frame));
    return std::nullopt;
  }
  // Shares the Status page's texts: adding 5 turns rows 3 to 9 into that page's rows 8 to 14, so
  // column 2, row 6 reads entry 41, the same as column 2, row 11 there.
  Message lines = help_entry(menus, 15 * col + row + 5);
  const EquipPiece piece = equip_detail_row(menus.equipment, value).value_or(EquipPiece{});
  if (col == 1 && row <= 2) {
    if (const auto h = skill_help(menus, piece.skills[std::size_t(row)])) lines = *h;
  } else if (col >= 1 && row >= 3 && row <= 5) {
    if (const auto h = effect_help(menus, piece.effects, 3 * col + row - 6)) lines = *h;
  }
  show_help(state, frame, lines, false);
  return std::nullopt;
}

std::optional<MenuStep> member_items_update(FieldUiState& state, FieldUiFrame& frame) {
  using status_steps::hand_back, status_steps::kTriangle, status_steps::kDetail;
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  // 1.
  const auto found = party_card_at(frame, c.item_words.chosen_member);
  const std::int32_t p = found ? clamp_member(found->second.member) : 0;
  const std::uint32_t pressed = frame.pad ? frame.pad->pressed : 0;
  switch (c.step) {
    case 0:
      // 2. A slot that emptied hands back at once.
      if (!found) {
        hand_back(state, list);
        return std::nullopt;
      }
      c.levels.menu_shown = 1;
      c.cover_state = 1;
      list.cursor_column = std::clamp<std::int16_t>(list.cursor_column, 0, 4);
      refresh_item_list(state, frame, p);
      c.step = 1;
      return std::nullopt;
    case 1: break;
    default: return std::nullopt;
  }
  // 3.
  if (cursor_step_list(state, 5, 0, 0, frame) & 2) c.levels.text = -24;
  const InventoryEntries entries = refresh_item_list(state, frame, p);
  const InventoryEntry e = list.cursor_row < 0 || list.cursor_row >= 40 ? InventoryEntry{}
                                                                          : entries[std::size_t(list.cursor_row)];
  const bool empty = e.id < 0 && e.kind == 0xFF;
  // 4. The detail of a piece; the help stays for the next page.
  if ((pressed & kTriangle) && !empty && e.kind < 10) {
    push_se(frame, 18);
    // Kinds below 10 are the equipment categories, and the word has the layout that
    // item_detail_update unpacks: kind 7 with id 12 gives 0x0007000C.
    c.item_words.selected_item = std::uint32_t(e.kind & 0xF) << 16 | std::uint32_t(std::int32_t(e.id));
    goto_menu(state, kDetail);
    return std::nullopt;
  }
  // 5.
  if (pressed & frame_cancel_mask(frame)) {
    push_se(frame, 19);
    hand_back(state, list);
  } else if (pressed & frame_confirm_mask(frame)) {
    push_se(frame, 18);
  }
  // Packs the id in bits 0 to 15, the kind from bit 16 and the count from bit 24, so three of kind
  // 7, id 12 give 0x0307000C. An empty row sends 0xFFFFFF. This runs after a cancel or a confirm
  // too.
  item_description_message(state, frame,
                           empty ? 0xFFFFFFu : std::uint32_t(e.kind) << 16 | std::uint16_t(e.id) | std::uint32_t(e.count) << 24);
  return std::nullopt;
}

}  // namespace tovel::fieldui
