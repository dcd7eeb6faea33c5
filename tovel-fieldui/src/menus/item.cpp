// The item menu's phase machine. Phase 1 is the list; phases 2 to 4 show a refusal in
// place of the window and bring the list back on the eighth frame after the answer;
// phases 10 to 13 ask about the special item and use it on the first answer.
#include "tovel/fieldui/menus/item.h"

#include <algorithm>

#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/state.h"
#include "field_menu.h"
#include "item_flow.h"

namespace tovel::fieldui {

namespace {

using namespace item_flow;


// Runs the bag's item menu, one step a frame, and lends other item lists its helpers for fitting a
// list, describing an entry and judging its use. Each list frame moves the cursor, rebuilds the
// entries from the save and only then picks the entry under the cursor. Steps that close the
// window set window_state to 3, and the step after them waits until it reads 0 before it shows a
// message or question. sub_counter first carries the help entry of a refusal and is then reused as
// the frame wait, so it is cleared in between. The yes/no question borrows the list itself, whose
// size and cursor are parked in item_words meanwhile.
constexpr std::int32_t kSpecialCategory = 13, kSpecialId = 1;
// A message in the window's place: not usable here at all, not in this area, and the
// special item's question.
constexpr std::int32_t kNotUsable = 0, kNotHere = 1, kQuestion = 9;

// Either mark alone makes an entry empty. The count is not looked at, so an entry with a valid id
// and category but a count of 0 still passes as held.
bool is_empty(const InventoryEntry& e) { return e.id < 0 || e.kind >= 0x80; }

// Only the first line of a help entry is used. An index outside 0 to 9 is clamped, and a table too
// short for it gives an empty text.
Bytes help_text(const PersonalData& p, std::int32_t m) {
  const std::size_t at = std::size_t(std::clamp(m, 0, 9));
  return at < p.item_help.size() ? p.item_help[at][0] : Bytes{};
}

// The question and refusal messages hold the box until answered.
void say_message(FieldUiState& state, const FieldUiFrame& frame, const Bytes& text) {
  std::array<desktop::OptText, 4> texts{};
  texts[0] = desktop::TextBytes(text);
  state.ctrl.box.say_hold(texts, frame_names(frame));
}

// The two answers of a yes/no question in the window's place, the list's shape saved.
void open_yes_no(FieldUiState& state, MenuList& list) {
  ItemMenuWords& w = state.ctrl.item_words;
  list.display = 11;
  // The shape and the cursor must be saved before the question's own values overwrite them, since
  // restore_list has no other source.
  w.saved_width = list.width, w.saved_rows = list.rows_shown;
  list.width = 6, list.rows_shown = 2;
  w.saved_cursor = list.cursor_row;
  // The cursor starts on row 1, which step 11 sends to 13 without using the item. Only row 0 leads
  // to 12, so a confirm without moving is a refusal.
  list.cursor_row = 1;
  state.ctrl.layers.texts[kRowTextLayer] = state.personal.yes_no;
}

// Call this only after open_yes_no has filled the saved words. It leaves display alone, so a
// caller that goes back to the list sets that itself.
void restore_list(FieldUiState& state, MenuList& list) {
  const ItemMenuWords& w = state.ctrl.item_words;
  list.cursor_row = w.saved_cursor;
  list.width = w.saved_width, list.rows_shown = w.saved_rows;
}

// A negative row in the first party slot becomes 0, so the user handed on with an item is never
// negative.
std::int32_t first_user(const FieldUiFrame& frame) { return std::max(frame.world.party_rows[0], 0); }

// One special item out of the player's bag: the first slot that holds it.
void take_special_item(SaveData& save) {
  const std::size_t base = inventory_offset(0);
  for (std::size_t j = 0; j < kInventorySlots; ++j) {
    // A slot is four bytes: the id in two, then the category, then the count. Slot 5 thus starts
    // at base + 20 and keeps its count at base + 23.
    const std::size_t at = base + 4 * j;
    if (save.i16_at(at) != kSpecialId || save.u8_at(at + 2) != kSpecialCategory) continue;
    const std::uint8_t count = save.u8_at(at + 3);
    // A count of 3 becomes 2, while a count of 1 or 0 empties the whole slot, so no id is left
    // behind with nothing held.
    if (count >= 2) {
      save.set_u8(at + 3, std::uint8_t(count - 1));
    } else {
      // The id 0xFFFF reads back as -1 through i16_at, so a cleared slot no longer matches the
      // search above.
      save.set_u16(at, 0xFFFF);
      save.set_u8(at + 2, 0xFF);
      save.set_u8(at + 3, 0);
    }
    return;
  }
}

void enter(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  frame.push({event_kind::kMenuOpen, 1});
  set_partner_record(frame, std::nullopt);
  c.levels.menu_shown = 1;
  c.cover_state = 1;
  MenuList& list = menu_list(c.lists, c.current);
  // The five pages 0 to 4 match the page count that list_step gives the cursor step.
  list.cursor_column = std::clamp<std::int16_t>(list.cursor_column, 0, 4);
  // The entries are dropped here. The call is made for its side effect, which fits the row count
  // and cursor to the bag before the first cursor step.
  refresh_item_list(state, frame, 0);
  c.step = 1;
}

// The id is narrowed to 16 bits first, as a negative id would otherwise spread its sign over the
// category. Category 13 with id 1 gives 0xD0001.
std::uint32_t reference_of(const InventoryEntry& e) {
  return std::uint32_t(e.kind) << 16 | std::uint16_t(e.id);
}

// Tests run from the general to the special: class 0, then the area, then class 1, then the
// special item. describe comes back true only for the refusal by area, so the other outcomes leave
// the description box alone for this frame.
void confirm_entry(FieldUiState& state, FieldUiFrame& frame, const InventoryEntry& e, bool& describe) {
  MenuController& c = state.ctrl;
  describe = false;
  const std::int32_t kind = e.kind, id = e.id;
  const std::int32_t cls = item_class(kind, id);
  if (cls == 0) {
    c.window_state = 3, c.sub_counter = kNotUsable, c.step = 2;
    return;
  }
  // With an area kind of 0 only categories 12 and 15 pass. item_usable_now repeats this test for
  // the row colours, so change both together.
  const bool here = frame.world.area_kind != 0 || kind == 12 || kind == 15;
  if (!here) {
    c.window_state = 3, c.sub_counter = kNotHere, c.step = 2;
    describe = true;
    return;
  }
  if (cls == 1) {
    goto_menu(state, kTargetMenu);
    return;
  }
  c.window_state = 3;
  if (kind == kSpecialCategory && id == kSpecialId) {
    const auto [refused, message] = check_special_item(frame);
    if (refused) {
      c.sub_counter = std::int16_t(message), c.step = 2;
    } else {
      c.sub_lists = {};
      c.step = 10;
    }
    return;
  }
  // The item leaves the bag before its use is handed on. Category 15 is not taken from the bag
  // here.
  if (kind != 15) inventory_take(save_of(frame), 0, kind, id, 1);
  push_item_use(state, frame, first_user(frame), kind << 16 | std::uint16_t(id), 1);
}

void list_step(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  // 1.
  if (cursor_step_list(state, 5, 0, 0, frame) & 2) c.levels.text = kPageFade;
  // 2, 3.
  MenuList& list = menu_list(c.lists, c.current);
  // This has to follow the cursor step, which may have changed the page, and come before the
  // cursor is read, because it can pull the cursor back.
  const InventoryEntries entries = refresh_item_list(state, frame, 0);
  const InventoryEntry e = list.cursor_row > 39 ? InventoryEntry{} : entries[std::size_t(std::max<int>(list.cursor_row, 0))];
  // 4.
  if ((pressed(frame) & kDetailButton) != 0 && !is_empty(e) && e.kind < 10) {
    push_se(frame, 18);
    c.item_words.selected_item = std::uint32_t(e.kind) << 16 | std::uint16_t(e.id);
    goto_menu(state, kDetail);
    return;
  }
  // 5.
  if ((pressed(frame) & frame_cancel_mask(frame)) != 0) {
    push_se(frame, 19);
    c.requested = static_cast<MenuId>(list.parent);
    c.window_state = 3;
    // Step 0 makes the next opening go through enter again.
    c.step = 0, c.sub_counter = 0;
    c.sub_lists = {};
    return;
  }
  // 6.
  bool describe = true;
  // Cancel has already returned by now, so it wins when both buttons are pressed in one frame.
  // Confirm on an empty row only plays the sound.
  if ((pressed(frame) & frame_confirm_mask(frame)) != 0) {
    push_se(frame, 18);
    if (!is_empty(e)) confirm_entry(state, frame, e, describe);
  }
  // 7.
  if (describe) item_description_message(state, frame, is_empty(e) ? 0xFFFFFFu : reference_of(e));
}

}  // namespace

// Returns null for a negative or too large category or id, so callers must test the result. The
// pointer refers into the personal data's own rows and is not a copy.
const ItemRecord* item_record_at(const PersonalData& personal, std::int32_t category, std::int32_t id) {
  if (category < 0 || id < 0 || std::size_t(category) >= personal.item_records.size()) return nullptr;
  const std::vector<ItemRecord>& rows = personal.item_records[std::size_t(category)];
  return std::size_t(id) < rows.size() ? &rows[std::size_t(id)] : nullptr;
}

void item_description_message(FieldUiState& state, const FieldUiFrame& frame, std::uint32_t reference) {
  const desktop::PlayerNames names = frame_names(frame);
  // These are the top bits of the category byte and of the 16-bit id. The 0xFFFFFF that callers
  // pass for an empty row sets both.
  const bool none = (reference & 0x800000u) != 0 || (reference & 0x8000u) != 0;
  const ItemRecord* r =
      none ? nullptr : item_record_at(state.personal, std::int32_t(reference >> 16 & 0xFF), std::int32_t(reference & 0xFFFF));
  if (r == nullptr) {
    state.ctrl.box.tell_wait(desktop::MessageBox::kShowAll, desktop::TextBytes{}, {}, names);
    return;
  }
  // The box keeps its own copies of the lines, so the record is read in place.
  state.ctrl.box.tell_wait(desktop::MessageBox::kShowAll, desktop::TextBytes(r->name),
                           {desktop::TextBytes(r->texts[0]), desktop::TextBytes(r->texts[1]),
                            desktop::TextBytes(r->texts[2])},
                           names);
}

InventoryEntries refresh_item_list(FieldUiState& state, const FieldUiFrame& frame, std::int32_t member) {
  MenuList& list = menu_list(state.ctrl.lists, state.ctrl.current);
  InventoryEntries out{};
  if (frame.context != nullptr && frame.context->save)
    out = inventory_list(state.personal.text_set.item_pages, save_of(frame), member, list.cursor_column);
  std::int16_t n = 0;
  for (const InventoryEntry& e : out)
    if (!is_empty(e)) ++n;
  // At least one row is kept even for an empty bag, or the upper limit of the clamp below would be
  // -1.
  list.item_count = std::max<std::int16_t>(n, 1);
  const std::int16_t past = std::int16_t(list.first_row + list.rows_shown - list.item_count);
  if (past > 0) {
    // The list moves back only as far as row 0. With first_row 10, 8 rows shown and 15 items, past
    // is 3 and first_row becomes 7; with first_row 2 and 5 items, past is 5 but back stops at 2.
    const std::int16_t back = std::min(past, list.first_row);
    list.first_row = std::int16_t(list.first_row - back);
    list.cursor_row = std::int16_t(list.cursor_row - back);
  }
  list.cursor_row = std::clamp<std::int16_t>(list.cursor_row, 0, std::int16_t(list.item_count - 1));
  return out;
}

std::pair<bool, std::int32_t> check_special_item(const FieldUiFrame& frame) {
  const HostInput& w = frame.world;
  if (w.area_kind == 2 && w.area_sub_kind != 8 && w.area_sub_kind != 9) {
    if (w.blocking != 0) return {true, 5};
    // Message 4 is returned whether or not the flag is set, so it means something only when the
    // first value is true.
    return {field_menu::context_flag_set(frame, field_menu::kContextSpecialFlag), 4};
  }
  return {true, 3};
}

// Changes nothing, so the draw can call it for each row to choose a colour.
bool item_usable_now(const FieldUiState& state, const FieldUiFrame& frame, const InventoryEntry& e) {
  const std::int32_t kind = e.kind, id = e.id;
  const std::int32_t cls = item_class(kind, id);
  const bool here = frame.world.area_kind != 0 || kind == 12 || kind == 15;
  if (cls == 0 || !here) return false;
  if (cls == 2) return !(kind == kSpecialCategory && id == kSpecialId) || !check_special_item(frame).first;
  // This item needs a shown character within 7000 units whose mask has at least one of the two
  // bits in 0x280.
  if (kind == 13 && id == 0) {
    for (const CharaView& v : frame.world.characters)
      if (v.distance <= 7000.0f && (v.kind_mask & 0x280) != 0 && v.shown != 0) return true;
    return false;
  }
  if (kind == 10 && id > 17) return true;
  const ItemRecord* r = item_record_at(state.personal, kind, id);
  const bool extra = state.personal.volume != 0 && frame.context && frame.context->save &&
                     save_of(frame).u8_at(25888) != 0;
  if (!state.personal.menus.tables) return false;
  return skill_usable(state.personal.menus.tables->skills, frame, r ? r->skill : -1, extra);
}

std::optional<MenuStep> item_menu_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  switch (c.step) {
    case 0: enter(state, frame); break;
    case 1: list_step(state, frame); break;
    case 2:
      if (c.window_state != 0) break;
      say_message(state, frame, help_text(state.personal, c.sub_counter));
      c.step = 3;
      break;
    case 3:
      if (step_own_box(state, frame) != 0) {
        c.box.close();
        c.sub_counter = 0;
        c.step = 4;
      }
      break;
    case 4:
      // The old value is compared, so 0 to 6 keep waiting and 7 reopens the list.
      if (c.sub_counter++ >= 7) {
        c.window_state = 1;
        c.levels.menu_shown = 1;
        c.step = 1;
      }
      break;
    case 10:
      if (c.window_state != 0) break;
      say_message(state, frame, std::size_t(kQuestion) < state.personal.item_help.size()
                                    ? state.personal.item_help[kQuestion][0]
                                    : Bytes{});
      c.levels.menu_shown = 0;
      c.item_words.marked_rows = 0;
      c.window_state = 1;
      open_yes_no(state, list);
      c.sub_lists = {};
      c.step = 11;
      break;
    case 11: {
      cursor_step_grid(state, 0, 0, false, frame);
      if ((pressed(frame) & frame_cancel_mask(frame)) != 0) {
        push_se(frame, 19);
        c.window_state = 3;
        c.box.close();
        c.sub_lists = {};
        c.step = 13;
      } else if ((pressed(frame) & frame_confirm_mask(frame)) != 0) {
        push_se(frame, 18);
        c.box.close();
        c.window_state = 3;
        c.sub_lists = {};
        c.step = list.cursor_row == 0 ? 12 : 13;
      }
      break;
    }
    case 12:
      if (c.window_state != 0) break;
      restore_list(state, list);
      // The use is handed on even when no slot held the item any more.
      take_special_item(save_of(frame));
      push_item_use(state, frame, first_user(frame), kSpecialCategory << 16 | kSpecialId, 2);
      break;
    case 13:
      if (c.window_state != 0) break;
      restore_list(state, list);
      list.display = 4;
      c.levels.menu_shown = 1;
      c.window_state = 1;
      c.sub_lists = {};
      // Going back to step 1 instead of 0 keeps enter from pushing the menu-open event a second
      // time.
      c.step = 1;
      break;
    default: break;
  }
  return std::nullopt;
}

}  // namespace tovel::fieldui
