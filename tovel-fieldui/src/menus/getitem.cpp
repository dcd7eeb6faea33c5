// Menu 29, the shared get-item step, and menu 30, the list a stack is thrown away from.
// The step shows what was got, checks the bag's room, gives the item and records it; a
// stack of 99 refuses it, a full bag asks. Every wait counts frames in the phase argument.
#include "tovel/fieldui/menus/getitem.h"

#include <algorithm>

#include "tovel/desktop/save_context.h"
#include "tovel/event/state.h"
#include "tovel/events/event.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/item.h"
#include "tovel/fieldui/state.h"
#include "item_flow.h"

namespace tovel::fieldui {

namespace {

using namespace item_flow;

constexpr MenuId kIdol = 38, kHelpChest = 84;
// Start of the key item counts in the save, one signed byte for each id: key item 5 has its count
// at 3329.
constexpr std::size_t kGetItemKeyItems = 3324;


const Bytes& code_text(const FieldUiState& state, std::size_t n) { return state.personal.message_codes[n]; }
enum Tail : std::size_t { kBang = 1, kDot = 2, kAsk = 3 };

// A line number past the loaded lines gives an empty text instead of a read beyond the vector.
Bytes getitem_line(const PersonalData& p, std::size_t n) {
  return n < p.item_get_lines.size() ? p.item_get_lines[n] : Bytes{};
}



std::int16_t parent_of(const FieldUiState& state, MenuId id) { return menu_list(state.ctrl.lists, id).parent; }

// Tells where the item came from by the parent of menu 29, not by the current menu, so an item
// given from the discard list is recorded with the same source. Under the rewards menu the parent
// one level further up decides between idol and drain.
events::ItemSource source_of(const FieldUiState& state) {
  switch (parent_of(state, kGetItem)) {
    case 32:
    case 84:
    case 85: return events::ItemSource::Chest;
    case 33: return events::ItemSource::TrappedChest;
    case 34:
    case 35:
    case 37:
    case 43: return events::ItemSource::Drop;
    case kRewards: return parent_of(state, kRewards) == kIdol ? events::ItemSource::Idol : events::ItemSource::Drain;
    default: return events::ItemSource::Event;
  }
}

// A question in the window's place: the answers in the list, its shape saved and the
// cursor kept in the phase argument.
void ask_discard(FieldUiState& state, const FieldUiFrame& frame, const Bytes& first, const Bytes& second) {
  MenuController& c = state.ctrl;
  say_lines(state, frame, first, second, true);
  c.sub_lists = kRecordsHeld;
  c.item_words.list_shown = 0;
  c.window_state = 1;
  MenuList& list = menu_list(c.lists, c.current);
  list.display = 11;
  c.item_words.saved_width = list.width, c.item_words.saved_rows = list.rows_shown;
  list.width = 6, list.rows_shown = 2;
  // sub_counter counts frames in other steps. While the question is open it holds the list's row,
  // so nothing may reset it before restore_discard_list has read it.
  c.sub_counter = list.cursor_row;
  list.cursor_row = 0;
  c.layers.texts[kRowTextLayer] = state.personal.yes_no;
  // Called from steps 2 and 10, this leads to 3 and 11, the two steps that read the answer.
  ++c.step;
}

// Undoes ask_discard's changes to the list. It must run before the entry under the cursor is read
// again, because until then cursor_row is the row of the answer.
void restore_discard_list(FieldUiState& state) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  list.display = 4;
  list.cursor_row = c.sub_counter;
  list.width = c.item_words.saved_width, list.rows_shown = c.item_words.saved_rows;
}

void back_to_rewards(FieldUiState& state) {
  MenuController& c = state.ctrl;
  c.requested = kRewards;
  c.window_state = 3;
  c.step = 0, c.sub_counter = 0;
  c.sub_lists = kRecordsEmpty;
}

InventoryEntry entry_under_cursor(FieldUiState& state, const FieldUiFrame& frame) {
  const InventoryEntries entries = refresh_item_list(state, frame, 0);
  const MenuList& list = menu_list(state.ctrl.lists, kDiscard);
  // Rows 0 to 39 are valid: a higher row gives a default entry, and a negative one reads row 0.
  if (list.cursor_row > 39) return {};
  return entries[std::size_t(std::max<std::int16_t>(list.cursor_row, 0))];
}

// Packs kind into the high 16 bits and id into the low 16: kind 2 with id 5 gives 0x20005. The
// kind is sign-extended first, so a byte of 0xFF fills the whole high half.
std::int32_t code_of(const InventoryEntry& e) {
  return std::int32_t(std::uint32_t(std::int8_t(e.kind)) << 16 | std::uint16_t(e.id));
}

// The room check: a stack of 99 (or 99 key items) refuses, a full bag asks, else the item
// is given.
void room_check(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const std::int32_t code = c.item_words.item_code;
  const std::int32_t kind = code >> 16;
  const std::int32_t id = static_cast<std::int16_t>(code & 0xFFFF);
  SaveData& save = save_of(frame);
  // -1 names no item: there is nothing to place, so no room is asked for (a full bag
  // would otherwise offer to throw a stack away for nothing).
  const bool nothing = code == -1;
  bool give = nothing;
  if (nothing) {
    // Goes straight to the end below.
  } else if (kind == kKeyItemKind) {
    // A key item past the counted ones has no count byte (giving it adds nothing); its
    // count is not read from whatever lies beyond them.
    const std::size_t key = std::uint16_t(id);
    if (key < std::size_t(event::state::kKeyItemCount) && save.i8_at(kGetItemKeyItems + key) >= 99) {
      c.step = 10;
      return;
    }
    give = true;
  } else {
    // A bag slot takes four bytes: the id in two, then the kind, then the count. Slot 3 starts at
    // base + 12 and has its count at base + 15.
    const std::size_t base = inventory_offset(0);
    std::optional<std::int32_t> found;
    for (std::size_t j = 0; j < kInventorySlots && !found; ++j) {
      const std::size_t at = base + 4 * j;
      if (save.i16_at(at) == std::int16_t(id) && save.i8_at(at + 2) == std::int8_t(kind)) found = save.i8_at(at + 3);
    }
    if (found && *found > 98) {
      c.step = 10;
      return;
    }
    // A stack of 1 to 98 can grow, so it needs no free slot. A matching slot with a count of zero
    // or less is not taken as a stack and still needs the search below.
    if (found && *found >= 1) {
      give = true;
    } else {
      for (std::size_t j = 0; j < kInventorySlots && !give; ++j) {
        const std::size_t at = base + 4 * j;
        // A slot is free only when both its id and its kind are negative.
        give = save.i16_at(at) < 0 && save.i8_at(at + 2) < 0;
      }
      if (!give) {
        c.step = 20;
        return;
      }
    }
  }
  // Reached with room for the item or with code -1, for which the call does nothing; either way
  // the flow ends through step 4.
  give_item_and_record(state, frame, code);
  close_message(state);
  c.sub_counter = 0;
  c.step = 4;
}

}  // namespace

void raise_counter(SaveData& save, std::size_t at) {
  const std::int32_t old = save.i16_at(at);
  // The cap comes before the addition, so the counter stops at 10000: 9998 becomes 9999, 9999
  // becomes 10000, and 10000 stays.
  save.set_u16(at, static_cast<std::uint16_t>(std::min(old, 9999) + 1));
}

// Joins line n, message code 0, the item's name and the tail, in that order. A negative n leaves
// out the line, and a negative code or an item without a record leaves out the name, so the text
// is still usable.
Bytes compose_getitem_text(const PersonalData& personal, std::int32_t n, std::int32_t code,
                           std::span<const std::uint8_t> tail) {
  Bytes out = n >= 0 ? getitem_line(personal, std::size_t(n)) : Bytes{};
  const Bytes& g = personal.message_codes[0];
  out.insert(out.end(), g.begin(), g.end());
  if (code >= 0) {
    if (const ItemRecord* r = item_record_at(personal, code >> 16, code & 0xFFFF))
      out.insert(out.end(), r->name.begin(), r->name.end());
  }
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

void give_item_and_record(FieldUiState& state, const FieldUiFrame& frame, std::int32_t code) {
  // A draw past its entry's codes gives -1, which names no item: giving it would leave a
  // count in a free bag entry, an item without an id.
  if (code == -1) return;
  const std::int32_t kind = code >> 16;
  const std::int32_t id = static_cast<std::int16_t>(code & 0xFFFF);
  event::state::add_item(save_of(frame), 0, static_cast<std::int16_t>(kind), static_cast<std::int16_t>(id), 1);
  record_got_item(kind, code & 0xFFFF, 1, source_of(state));
}

// Ends the get-item step. Under the rewards menu it waits and goes back there; otherwise it closes
// to the field and reports. The normal argument is false after a refused or abandoned item, and
// then a parent of kHelpChest alone does not set the flag.
std::optional<MenuStep> getitem_finish(FieldUiState& state, FieldUiFrame& frame, bool normal) {
  MenuController& c = state.ctrl;
  const std::int16_t parent = parent_of(state, kGetItem);
  if (parent == kRewards) {
    if (waited(c, 7)) back_to_rewards(state);
    return std::nullopt;
  }
  const bool held = close_to_field(state, frame);
  const bool flag = (normal && parent == kHelpChest) || parent == -1 || c.race_flag != 0;
  MenuStep step = MenuStep::make(7, 0, flag ? 1 : 0);
  step.complete = held ? 1 : 0;
  return step;
}

// Takes the chosen stack out before giving the new item, since the bag was full and needs the
// freed slot. The amount 99 covers a whole stack, the most room_check lets one reach. The cursor
// must already be back on the stack's row.
void getitem_swap(FieldUiState& state, const FieldUiFrame& frame) {
  const InventoryEntry v = entry_under_cursor(state, frame);
  inventory_take(save_of(frame), 0, std::int8_t(v.kind), v.id, 99);
  give_item_and_record(state, frame, state.ctrl.item_words.second_code);
}

std::optional<MenuStep> getitem_reply(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step) {
  if (step.payload[2] != 0) state.ctrl.allow_state = 3;
  if (step.payload[1] != 0)
    ++state.ctrl.step;
  else
    getitem_swap(state, frame);
  return std::nullopt;
}

// Three paths share this switch. Steps 0 to 4 show the item, check the room and finish; 10 to 15
// explain a full stack and finish; 20 to 25 ask about a full bag, where declining runs on to the
// finish and accepting opens the discard list. Several cases advance with ++c.step, so the numbers
// within a path must stay consecutive.
std::optional<MenuStep> getitem_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  const std::int32_t code = c.item_words.item_code;
  switch (c.step) {
    case 0: {
      list.display = 4;
      c.window_state = 0;
      const Bytes first = compose_getitem_text(state.personal, 0, code, code_text(state, kBang));
      const bool key = (code >> 16) == kKeyItemKind;
      say_lines(state, frame, first, key ? getitem_line(state.personal, 8) : Bytes{}, true);
      push_se(frame, 74);
      c.sub_counter = 0;
      c.step = 1;
      break;
    }
    case 1:
    case 11:
    case 13:
    case 23:
      // waited counts in sub_counter, so each step that leads here sets it to zero first.
      if (waited(c, 6)) ++c.step;
      break;
    case 2:
    case 12:
    case 14:
    case 24:
      if (step_own_box(state, frame) == 0) break;
      // Steps 2, 12, 14 and 24 all wait here for the box. After that 2 goes to the room check, 12
      // shows the second message, and 14 and 24 close it and move on to the finish.
      c.sub_counter = 0;
      if (c.step == 2) {
        c.step = 3;
      } else if (c.step == 12) {
        say_lines(state, frame, compose_getitem_text(state.personal, 4, code, code_text(state, kDot)), {}, false);
        c.step = 13;
      } else {
        close_message(state);
        ++c.step;
      }
      break;
    case 3: room_check(state, frame); break;
    case 4: return getitem_finish(state, frame, true);
    case 10:
      say_lines(state, frame, compose_getitem_text(state.personal, 1, code, code_text(state, kDot)), {}, false);
      c.sub_counter = 0;
      c.sub_lists = kRecordsHeld;
      c.step = 11;
      break;
    case 15:
    case 25: return getitem_finish(state, frame, false);
    case 20:
      c.window_state = 1;
      // The two answers in the window's place: their shape, whatever the list's row gave.
      list.display = 11;
      list.width = 6, list.rows_shown = 2;
      list.cursor_row = 0;
      c.layers.texts[kRowTextLayer] = state.personal.yes_no;
      say_lines(state, frame, getitem_line(state.personal, 2), getitem_line(state.personal, 3), false);
      c.sub_lists = kRecordsHeld;
      c.step = 21;
      break;
    case 21:
      cursor_step_grid(state, 0, 0, false, frame);
      if ((pressed(frame) & frame_confirm_mask(frame)) == 0) break;
      push_se(frame, 18);
      c.sub_lists = kRecordsEmpty;
      c.window_state = 3;
      // Row 1 declines the offer and the item is given up; row 0 goes on to choose a stack to
      // throw away.
      if (list.cursor_row == 1) {
        c.step = 22;
      } else {
        close_message(state);
        // The new item's code is copied because looking at an item's details from the discard list
        // overwrites item_code.
        c.item_words.second_code = code;
        goto_menu(state, kDiscard);
      }
      break;
    case 22:
      say_lines(state, frame, compose_getitem_text(state.personal, 4, code, code_text(state, kDot)), {}, false);
      c.sub_counter = 0;
      c.step = 23;
      break;
    default: break;
  }
  return std::nullopt;
}

// Steps 0 and 1 show the list, 2 to 7 throw a stack away for the new item, 10 to 15 give the new
// item up, and 100 returns to the list after a declined question. The bag does not change before
// step 7.
std::optional<MenuStep> discard_menu_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (c.step > 100) return std::nullopt;
  MenuList& list = menu_list(c.lists, c.current);
  const std::int32_t n = c.item_words.second_code;
  const std::span<const std::uint8_t> none{};
  switch (c.step) {
    case 0:
      c.item_words.list_shown = 1;
      list.cursor_column = std::clamp<std::int16_t>(list.cursor_column, 0, 4);
      refresh_item_list(state, frame, 0);
      c.step = 1;
      break;
    case 1: {
      if (cursor_step_list(state, 5, 0, 0, frame) & 2) c.levels.text = kPageFade;
      const InventoryEntry v = entry_under_cursor(state, frame);
      // The kind is tested as an unsigned byte, so a negative kind such as -1 reads as 0xFF and
      // counts as empty.
      const bool empty = v.id < 0 || v.kind >= 0x80;
      if ((pressed(frame) & kDetailButton) != 0 && !empty && v.kind < 10) {
        push_se(frame, 18);
        // The row is not empty, so the id is not negative and cannot spill into the kind's half:
        // kind 3 with id 7 gives 0x30007.
        c.item_words.item_code = std::int32_t(std::uint32_t(v.kind & 15) << 16 | std::uint32_t(std::int32_t(v.id)));
        goto_menu(state, kDetail);
        break;
      }
      if ((pressed(frame) & frame_cancel_mask(frame)) != 0) {
        push_se(frame, 19);
        c.sub_lists = kRecordsEmpty;
        c.window_state = 3;
        c.step = 10;
        break;
      }
      if ((pressed(frame) & frame_confirm_mask(frame)) != 0) {
        push_se(frame, 18);
        c.sub_lists = kRecordsEmpty;
        // Confirming an empty row plays the sound but stays in this step, as there is no stack to
        // ask about.
        if (!empty) {
          c.window_state = 3;
          c.step = 2;
          break;
        }
      }
      // An empty row passes 0xFFFFFF, the code -1 cut to the same 24 bits as the other codes.
      item_description_message(state, frame, empty ? 0xFFFFFFu : std::uint32_t(code_of(v)) & 0xFFFFFFu);
      break;
    }
    case 2:
    case 4: {
      if (c.window_state != 0) break;
      // After the answer the cursor stands on row 0 of the question, so the list has to be
      // restored before the chosen stack is looked up for its name.
      if (c.step == 4) restore_discard_list(state);
      const InventoryEntry v = entry_under_cursor(state, frame);
      const std::int32_t vc = v.id < 0 || v.kind >= 0x80 ? -1 : code_of(v);
      if (c.step == 2) {
        ask_discard(state, frame, compose_getitem_text(state.personal, 11, vc, none),
                    compose_getitem_text(state.personal, 12, n, code_text(state, kAsk)));
      } else {
        say_lines(state, frame, compose_getitem_text(state.personal, 5, vc, none),
            compose_getitem_text(state.personal, 9, n, code_text(state, kBang)), true);
        c.sub_counter = 0;
        c.step = 5;
      }
      break;
    }
    case 3:
    case 11: {
      cursor_step_grid(state, 0, 0, false, frame);
      const bool confirm = (pressed(frame) & frame_confirm_mask(frame)) != 0;
      const bool cancel = !confirm && (pressed(frame) & frame_cancel_mask(frame)) != 0;
      if (!confirm && !cancel) break;
      push_se(frame, confirm ? 18 : 19);
      c.sub_lists = kRecordsEmpty;
      c.window_state = 3;
      close_message(state);
      // Confirming row 0 goes from 3 to 4 or from 11 to 12. The other row and a cancel both lead
      // back to the list through step 100.
      if (confirm && list.cursor_row == 0)
        ++c.step;
      else
        c.step = 100;
      break;
    }
    case 5:
    case 13:
      if (waited(c, 9)) ++c.step;
      break;
    case 6:
    case 14:
      if (step_own_box(state, frame) == 0) break;
      close_message(state);
      c.sub_counter = 0;
      ++c.step;
      break;
    case 7:
    case 15: {
      // Lets nine frames pass with sub_counter at 0 to 8 and goes on at the tenth; the step before
      // has set it to zero.
      if (c.sub_counter++ < 9) break;
      const bool gave_up = c.step == 15;
      if (parent_of(state, kGetItem) == kRewards) {
        // This sets the step to 0, so the step of 1 for a given-up item has to be written after
        // it.
        back_to_rewards(state);
        if (!gave_up)
          getitem_swap(state, frame);
        else
          c.step = 1;
        break;
      }
      const bool held = close_to_field(state, frame);
      MenuStep step = MenuStep::make(8, 0, gave_up ? 1 : 0);
      // getitem_reply reads this word and sets allow_state to 3 when it is nonzero, which happens
      // when menu 29 has no parent.
      step.payload[2] = parent_of(state, kGetItem) == -1 ? 1 : 0;
      step.complete = held ? 1 : 0;
      return step;
    }
    case 10:
      if (c.window_state != 0) break;
      ask_discard(state, frame, compose_getitem_text(state.personal, 10, n, code_text(state, kAsk)), {});
      break;
    case 12:
      if (c.window_state != 0) break;
      restore_discard_list(state);
      say_lines(state, frame, compose_getitem_text(state.personal, 4, n, code_text(state, kDot)), {}, false);
      c.sub_counter = 0;
      c.step = 13;
      break;
    case 100:
      if (c.window_state != 0) break;
      c.window_state = 1;
      // Brings back the row saved by ask_discard, so the list reopens on the same entry; step 0
      // then turns list_shown on again.
      restore_discard_list(state);
      c.sub_lists = kRecordsEmpty;
      c.step = 0;
      break;
    default: break;
  }
  return std::nullopt;
}

}  // namespace tovel::fieldui
