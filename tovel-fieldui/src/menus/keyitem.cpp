// The key item menu's and the discard menu's phase machines on the controller's step word.
#include <algorithm>

#include "tovel/data/savedata.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/item.h"
#include "tovel/fieldui/menus/keyitem.h"
#include "tovel/fieldui/menus/shop.h"
#include "tovel/fieldui/state.h"
#include "field_menu.h"
#include "item_flow.h"
#include "shop_flow.h"
#include "town_menu.h"

namespace tovel::fieldui {

namespace key_steps {

// Drives two menus from the controller's step word: a list of category 15 items built from
// counters in the save, and a list that discards items from the bag. Neither list is kept between
// frames, so steps that need an entry build the entries again and look it up by cursor. A refusal
// travels as a help entry in sub_counter, which is cleared after the answer and then counts the
// wait. The flute's steps borrow the list for creature names and put its saved shape back before
// going on. In the discard menu sub_counter holds the chosen number from the count to the final
// take, so nothing in between may reset it.
constexpr std::size_t kCounters = 3324;
constexpr std::int32_t kFlute = 49, kFirstIdol = 273, kLastIdol = 280;
constexpr std::int32_t kFirstCreatureRow = 145;
constexpr MenuId kTargetMenu = 65;
constexpr std::int16_t kMessagePhase = 10, kCallPhase = 20, kCreatureList = 30;
constexpr std::size_t kNameCells = 16;
// The help entries a refusal shows.
constexpr std::int16_t kNotKey = 0, kNotHere = 1, kNoField = 2, kNoCall = 4, kBlocked = 5, kIdolAway = 8;
// The first entry is shown while the number is being chosen, and the second opens the question
// text.
constexpr std::size_t kDiscardHelp = 6, kDiscardQuestion = 7;

using IdRange = std::pair<std::int32_t, std::int32_t>;  // inclusive
// Each page joins up to two ranges, and {1, 0} is an empty one because its first id is already
// past its last. Page 0 is the largest with 32 + 10 = 42 ids. build_key_list writes without a
// bounds check, so widening a range needs matching room in KeyItemList.
constexpr std::array<std::array<IdRange, 2>, 4> kPages = {{
    {{{42, 73}, {281, 290}}},
    {{{26, 41}, {1, 0}}},
    {{{0, 25}, {1, 0}}},
    {{{kFirstIdol, kLastIdol}, {1, 0}}},
}};

bool key_idol(std::int32_t id) { return id >= kFirstIdol && id <= kLastIdol; }
bool key_empty(const InventoryEntry& e) { return e.id < 0 || e.kind >= 0x80; }
std::int32_t key_first_user(const FieldUiFrame& frame) { return std::max(frame.world.party_rows[0], 0); }
SaveData& key_save(const FieldUiFrame& frame) { return *frame.context->save; }
MenuList& key_own_list(FieldUiState& state) { return menu_list(state.ctrl.lists, state.ctrl.current); }
// Category 15 with id 49 gives 0xF0031, the form that item_description_message takes apart again.
std::uint32_t key_reference(const InventoryEntry& e) { return std::uint32_t(e.kind) << 16 | std::uint16_t(e.id); }

// The list's row count follows the entries, its first row and cursor stay inside them.
void key_fit_list(MenuList& list, std::int16_t held) {
  // An empty page still counts as one row, which keeps the upper limit of the last clamp at 0 or
  // more.
  list.item_count = std::max<std::int16_t>(held, 1);
  const std::int16_t past = std::int16_t(list.first_row + list.rows_shown - list.item_count);
  if (past > 0) {
    // Capped by first_row so that it cannot go below 0. The cursor moves by the same amount and so
    // keeps its place in the window.
    const std::int16_t back = std::min(past, list.first_row);
    list.first_row = std::int16_t(list.first_row - back);
    list.cursor_row = std::int16_t(list.cursor_row - back);
  }
  list.cursor_row = std::clamp<std::int16_t>(list.cursor_row, 0, std::int16_t(list.item_count - 1));
}

// Needs a save in the frame, which both update functions check before any step runs. Besides
// returning the entries it refits the list, so read the cursor only after this call.
KeyItemList refresh_key_list(FieldUiState& state, const FieldUiFrame& frame) {
  MenuList& list = key_own_list(state);
  KeyItemList out = build_key_list(key_save(frame), list.cursor_column);
  std::int16_t n = 0;
  for (const InventoryEntry& e : out) n += key_empty(e) ? 0 : 1;
  key_fit_list(list, n);
  return out;
}

// A cursor outside the list gives a default entry instead of reading past the end.
InventoryEntry key_at_cursor(const KeyItemList& list, std::int16_t cursor) {
  return cursor < 0 || std::size_t(cursor) >= list.size() ? InventoryEntry{} : list[std::size_t(cursor)];
}

void key_reset_side(FieldUiState& state) { state.ctrl.sub_lists = item_flow::kRecordsEmpty; }

void say_help(FieldUiState& state, const FieldUiFrame& frame, std::size_t entry) {
  const auto& help = state.personal.item_help;
  const std::array<Bytes, 2> none{};
  // An entry past the end of the table falls back to two empty lines. pair may refer to none,
  // which therefore has to live until the call below.
  const auto& pair = entry < help.size() ? help[entry] : none;
  state.say_key_item(pair, *frame.context);
}

// Only sets the help entry and the step. The caller must also close the window, since step 10
// waits for window_state to reach 0.
void refuse(FieldUiState& state, std::int16_t entry) {
  state.ctrl.sub_counter = entry;
  state.ctrl.step = kMessagePhase;
}

// The flute's refusals, or the call.
void flute(FieldUiState& state, const FieldUiFrame& frame) {
  const HostInput& w = frame.world;
  if (w.area_kind == 1) {
    // These two area values refuse before blocking is looked at, so their message wins when both
    // apply.
    if (w.area_value == 13 || w.area_value == 67) return refuse(state, kNoCall);
    if (w.blocking != 0) return refuse(state, kBlocked);
    state.ctrl.step = kCallPhase;
    return;
  }
  // Only area kind 1 can reach the call. From here on each path refuses, and blocking is tested
  // before the sub kind.
  if (w.blocking != 0) return refuse(state, kBlocked);
  if (w.area_kind == 2 && (w.area_sub_kind == 8 || w.area_sub_kind == 9)) return refuse(state, kNoCall);
  refuse(state, kNoField);
}

void key_list_step(FieldUiState& state, FieldUiFrame& frame, std::int16_t pages) {
  MenuController& c = state.ctrl;
  // 1, 2.
  if (cursor_step_list(state, pages, 0, 0, frame) & 2) c.levels.text = item_flow::kPageFade;
  // The cursor step may have turned the page, so the entries are built after it and the entry is
  // picked from the refitted cursor.
  const KeyItemList entries = refresh_key_list(state, frame);
  const InventoryEntry e = key_at_cursor(entries, key_own_list(state).cursor_row);
  const std::uint32_t pressed = field_menu::pressed_now(frame);
  // 3.
  if (pressed & frame_cancel_mask(frame)) {
    push_se(frame, 19);
    c.requested = static_cast<MenuId>(key_own_list(state).parent);
    c.window_state = 3;
    c.step = 0, c.sub_counter = 0;
    key_reset_side(state);
    return;
  }
  // 4.
  bool describe = true;
  if (pressed & frame_confirm_mask(frame)) {
    push_se(frame, 18);
    if (!key_empty(e)) {
      const std::int32_t kind = e.kind & 0x7F, id = e.id;
      const std::int32_t cls = item_class(kind, id);
      const bool here = frame.world.area_kind != 0 || kind == 12 || kind == 15;
      describe = false;
      if (cls == 0) {
        c.window_state = 3, refuse(state, kNotKey);
      } else if (!here) {
        c.window_state = 3, refuse(state, kNotHere);
        describe = true;
      } else if (cls == 1) {
        goto_menu(state, kTargetMenu);
      } else {
        // The close is set once for all branches below, because steps 2, 10 and 20 each wait for
        // window_state 0 before they act.
        c.window_state = 3;
        // The flute is judged at once and an idol is refused unless the area kind is 0; the rest
        // go on to step 2.
        if (kind != 15) c.step = 2;
        else if (id == kFlute) flute(state, frame);
        else if (key_idol(id) && frame.world.area_kind != 0) refuse(state, kIdolAway);
        else c.step = 2;
      }
    }
  }
  // 5.
  if (describe) item_description_message(state, frame, key_empty(e) ? 0xFFFFFFu : key_reference(e));
}

void use_step(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (c.window_state != 0) return;
  // The entry confirmed in step 1 was not stored, so it is looked up again from the save and the
  // cursor.
  const InventoryEntry e = key_at_cursor(refresh_key_list(state, frame), key_own_list(state).cursor_row);
  if (e.kind == 15 && key_idol(e.id)) {
    // The town fades away; the fade's continuation leaves the menus.
    push_item_use(state, frame, key_first_user(frame), 15 << 16 | e.id, 5);
    // Step 3 has no case in key_items_update, so this menu does nothing more by itself while the
    // fade runs.
    c.step = 3;
    return;
  }
  push_item_use(state, frame, key_first_user(frame), std::int32_t(key_reference(e)), 4);
  // The control step brings the list back in phase 12 once the host has used the item.
  c.step = 12, c.sub_counter = 0;
}

void call_creature(FieldUiState& state, FieldUiFrame& frame, std::int32_t number) {
  push_key_item_use(state, frame, key_first_user(frame), 15 << 16 | kFlute, number, 3);
}

// Leads through steps 21 and 22 back to step 0, so the menu is entered afresh once the message is
// answered.
void no_creature(FieldUiState& state, const FieldUiFrame& frame) {
  state.say_key_item(state.personal.menus.moggle_warn, *frame.context);
  state.ctrl.sub_counter = 0;
  state.ctrl.step = 21;
}

void call_step(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (c.window_state != 0) return;
  const auto& slots = frame.world.creature_slots;
  // The first volume has no list to choose from: a random slot starts the search.
  if (state.personal.menus.moggle_select.empty()) {
    // The search wraps round from the random slot: with r = 2 it tries slots 2, 0 and 1. It takes
    // the first that is present and has a number of 0 or more.
    const std::uint32_t r = field_rand(c.random) % 3;
    for (std::uint32_t k = 0; k < 3; ++k) {
      const auto& s = slots[(r + k) % 3];
      if (s.present != 0 && s.number >= 0) return call_creature(state, frame, s.number);
    }
    return no_creature(state, frame);
  }
  Bytes names;
  std::int16_t n = 0;
  const TextList& people = state.personal.character_names;
  // Rows follow slot order with absent slots left out. chosen_creature counts in the same way to
  // turn a row back into a slot, so the two loops must keep the same test.
  for (const auto& s : slots) {
    if (s.present == 0) continue;
    // The number is widened before the sum so that it cannot overflow. Number 3 reads row 148; a
    // row outside the table gives an empty name but still takes its place in the list.
    const std::int64_t row = std::int64_t{s.number} + kFirstCreatureRow;
    const std::span<const std::uint8_t> name =
        row >= 0 && std::size_t(row) < people.size() ? std::span<const std::uint8_t>(people[std::size_t(row)])
                                                     : std::span<const std::uint8_t>{};
    append_menu_text(names, name, kNameCells);
    ++n;
  }
  if (n == 0) return no_creature(state, frame);
  MenuList& list = key_own_list(state);
  ItemMenuWords& w = c.item_words;
  c.levels.menu_shown = 0;
  c.window_state = 1;
  list.display = 7;
  // The list's own values are saved before the creature list's are written over them.
  w.saved_width = list.width, w.saved_rows = list.rows_shown;
  w.saved_cursor = list.cursor_row;
  // The row count is parked in the menu words' saved_cursor, a different field from the
  // saved_cursor of item_words set just above. restore_key_list reads it back from there.
  c.menu_words.saved_cursor = list.item_count;
  list.cursor_row = 0;
  // The list is exactly as tall as the number of creatures, so it has nothing to scroll.
  list.width = 9, list.rows_shown = n, list.item_count = n;
  c.layers.texts[item_flow::kRowTextLayer] = std::move(names);
  key_reset_side(state);
  c.step = kCreatureList;
}

// The cursor is left out on purpose of the order: chosen_creature still needs the picked row, and
// both callers put the saved cursor back themselves.
void restore_key_list(FieldUiState& state) {
  MenuController& c = state.ctrl;
  MenuList& list = key_own_list(state);
  const ItemMenuWords& w = c.item_words;
  list.display = 4;
  list.width = w.saved_width, list.rows_shown = w.saved_rows;
  list.item_count = c.menu_words.saved_cursor;
}

void creature_list_step(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  cursor_step_grid(state, 0, 0, false, frame);
  // An answer returns at once, so the help lines below are told only on frames without one.
  switch (town_menu::pad_answer(frame)) {
    case town_menu::Answer::Cancel: c.window_state = 3, key_reset_side(state), c.step = 31; return;
    case town_menu::Answer::Confirm: c.window_state = 3, key_reset_side(state), c.step = 35; return;
    case town_menu::Answer::None: break;
  }
  const TextList& help = state.personal.menus.moggle_select;
  const auto line = [&](std::size_t i) { return i < help.size() ? field_menu::opt_text(help[i]) : desktop::OptText{}; };
  c.box.tell_wait(desktop::MessageBox::kShowAll, line(0), {line(1), std::nullopt, std::nullopt}, frame_names(frame));
}

void chosen_creature(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (c.window_state != 0) return;
  MenuList& list = key_own_list(state);
  // The picked row must be read before the saved cursor of the key list replaces it further down.
  const std::int16_t row = list.cursor_row;
  restore_key_list(state);
  std::int32_t number = -1;
  std::int16_t k = 0;
  for (const auto& s : frame.world.creature_slots) {
    if (s.present == 0) continue;
    // Only present slots are counted. With slots 0 and 2 present, row 1 gives the number of slot
    // 2. If no slot matches, number stays -1.
    if (k++ == row) {
      number = s.number;
      break;
    }
  }
  list.cursor_row = c.item_words.saved_cursor;
  call_creature(state, frame, number);
  // Step 36 has no case in key_items_update, so this menu stays idle until the step is changed
  // from elsewhere.
  c.step = 36;
}

// Returns true once, on the frame of the answer. It also clears sub_counter, from which steps 12
// and 22 then count their frames.
bool message_answered(FieldUiState& state, const FieldUiFrame& frame) {
  if (step_own_box(state, frame) == 0) return false;
  item_flow::close_message(state);
  state.ctrl.sub_counter = 0;
  return true;
}

}  // namespace key_steps

KeyItemList build_key_list(const SaveData& save, std::int32_t page) {
  using namespace key_steps;
  KeyItemList out{};
  // A page outside the table gives an empty list, not an error.
  if (page < 0 || page >= std::int32_t(kPages.size())) return out;
  std::size_t n = 0;
  for (const auto& [first, last] : kPages[std::size_t(page)])
    for (std::int32_t id = first; id <= last; ++id) {
      // There is one counter byte for each id, so id 49 is read at 3324 + 49 = 3373. The byte is
      // signed: 128 and above read as negative and count as not held.
      const std::int8_t count = save.i8_at(kCounters + std::size_t(id));
      // Held entries are packed from the front without gaps, which lets the cursor row serve
      // directly as an index.
      if (count > 0) out[n++] = {std::int16_t(id), 15, std::uint8_t(count)};
    }
  return out;
}

// Pages are hidden from the end of the table: a result of 2 leaves pages 0 and 1, and 3 leaves out
// only the idols' page.
std::int16_t key_item_pages(const SaveData& save) {
  if (!party_row_flag(save)) return 2;
  return strong_start(save) ? 3 : 4;
}

std::optional<MenuStep> key_items_update(FieldUiState& state, FieldUiFrame& frame) {
  using namespace key_steps;
  MenuController& c = state.ctrl;
  if (!frame.context || !frame.context->save) return std::nullopt;
  const std::int16_t pages = key_item_pages(key_save(frame));
  switch (c.step) {
    case 0: {
      frame.push({event_kind::kMenuOpen, 1});
      set_partner_record(frame, std::nullopt);
      c.levels.menu_shown = 1;
      c.cover_state = 1;
      MenuList& list = key_own_list(state);
      // The column may come from a time with more pages, so it is brought into range first. With 2
      // pages a column of 3 becomes 1.
      list.cursor_column = std::clamp<std::int16_t>(list.cursor_column, 0, std::int16_t(pages - 1));
      refresh_key_list(state, frame);
      c.step = 1;
      break;
    }
    case 1: key_list_step(state, frame, pages); break;
    case 2: use_step(state, frame); break;
    case 10:
      if (c.window_state != 0) break;
      say_help(state, frame, std::size_t(std::clamp<std::int16_t>(c.sub_counter, 0, 9)));
      c.step = 11;
      break;
    case 11:
      if (message_answered(state, frame)) c.step = 12;
      break;
    case 12:
      // The commas tie all three assignments to the condition. Earlier frames only raise the
      // counter.
      if (c.sub_counter++ >= 7) c.window_state = 1, c.levels.menu_shown = 1, c.step = 1;
      break;
    case 20: call_step(state, frame); break;
    case 21:
      if (message_answered(state, frame)) c.step = 22;
      break;
    case 22:
      if (c.sub_counter++ >= 7) c.window_state = 1, c.step = 0;
      // Unlike step 12, this goes to step 0, so the entry work with its menu-open event runs
      // again.
      break;
    case 30: creature_list_step(state, frame); break;
    case 31:
      if (c.window_state != 0) break;
      c.window_state = 1;
      restore_key_list(state);
      // The saved cursor goes back before step 0 refits the list, so it is checked against the
      // entries held by then.
      key_own_list(state).cursor_row = c.item_words.saved_cursor;
      key_reset_side(state);
      c.step = 0;
      break;
    case 35: chosen_creature(state, frame); break;
    default: break;
  }
  return std::nullopt;
}

std::optional<MenuStep> discard_update(FieldUiState& state, FieldUiFrame& frame) {
  using namespace key_steps;
  MenuController& c = state.ctrl;
  if (!frame.context || !frame.context->save) return std::nullopt;
  MenuList& list = key_own_list(state);
  switch (c.step) {
    case 0:
      frame.push({event_kind::kMenuOpen, 1});
      set_partner_record(frame, std::nullopt);
      c.levels.menu_shown = 1;
      c.cover_state = 1;
      list.cursor_column = std::clamp<std::int16_t>(list.cursor_column, 0, 4);
      refresh_item_list(state, frame, 0);
      c.step = 1;
      break;
    case 1: {
      if (cursor_step_list(state, 5, 0, 0, frame) & 2) c.levels.text = item_flow::kPageFade;
      const InventoryEntries entries = refresh_item_list(state, frame, 0);
      const InventoryEntry e =
          list.cursor_row > 39 ? InventoryEntry{} : entries[std::size_t(std::max<int>(list.cursor_row, 0))];
      const std::uint32_t pressed = field_menu::pressed_now(frame);
      if ((pressed & item_flow::kDetailButton) && !key_empty(e) && e.kind < 10) {
        push_se(frame, 18);
        c.item_words.selected_item = key_reference(e);
        goto_menu(state, item_flow::kDetail);
        c.host_open = 0;
        break;
      }
      if (pressed & frame_cancel_mask(frame)) {
        push_se(frame, 19);
        c.requested = static_cast<MenuId>(list.parent);
        c.window_state = 3;
        c.step = 0, c.sub_counter = 0;
        key_reset_side(state);
        break;
      }
      if (pressed & frame_confirm_mask(frame)) {
        push_se(frame, 18);
        key_reset_side(state);
        // The number to discard starts at 1, and an empty row never gets as far as the count.
        if (!key_empty(e)) c.sub_counter = 1, c.levels.menu_shown = 2, c.step = 2;
      }
      item_description_message(state, frame, key_empty(e) ? 0xFFFFFFu : key_reference(e));
      break;
    }
    case 2: {
      const InventoryEntries entries = refresh_item_list(state, frame, 0);
      const std::int16_t held =
          list.cursor_row > 39 ? 0 : entries[std::size_t(std::max<int>(list.cursor_row, 0))].count;
      // The limit is at least 1, even if the entry's count reads 0 or the cursor lies beyond the
      // bag.
      count_step(state, frame, std::max<std::int16_t>(held, 1));
      shop_flow::count_answered(state, frame);
      const auto& help = state.personal.item_help;
      const std::array<Bytes, 2> none{};
      const auto& pair = kDiscardHelp < help.size() ? help[kDiscardHelp] : none;
      shop_flow::tell_help(state, frame, {pair[0], pair[1], Bytes{}});
      break;
    }
    // Nothing in this function sets step 3 or 5 itself, so check the shared calls before
    // renumbering these cases.
    case 3: {
      if (c.window_state != 0) break;
      const InventoryEntries entries = refresh_item_list(state, frame, 0);
      const InventoryEntry e = list.cursor_row > 39 || list.cursor_row < 0 ? InventoryEntry{}
                                                                            : entries[std::size_t(list.cursor_row)];
      const auto& help = state.personal.item_help;
      Bytes text = kDiscardQuestion < help.size() ? help[kDiscardQuestion][0] : Bytes{};
      const auto append = [&](std::span<const std::uint8_t> b) { text.insert(text.end(), b.begin(), b.end()); };
      append(number_text(c.sub_counter));
      append(state.personal.menu_texts.talk.count_mark);
      // An entry that is empty or has no record leaves the name out, and the rest of the text is
      // still joined.
      if (const ItemRecord* r = key_empty(e) ? nullptr : item_record_at(state.personal, e.kind, e.id)) append(r->name);
      append(state.personal.menu_texts.talk.last_joiner);
      shop_flow::say_text(state, frame, text);
      shop_flow::open_question(state, list);
      c.step = 4;
      break;
    }
    case 4:
      // Any reply but yes leaves without touching the bag.
      if (shop_flow::answer_question(state, frame) != shop_flow::Reply::Yes) break;
      {
        // The entries are read without refresh_item_list, which would refit the list while the
        // question is using its shape and cursor.
        const InventoryEntries entries = inventory_list(state.personal.text_set.item_pages, key_save(frame), 0,
                                                        list.cursor_column);
        // The list's own cursor now stands on an answer, so the item's row comes from the saved
        // cursor.
        const std::int16_t at = c.item_words.saved_cursor;
        // The row is checked for range and for an entry before the take, since the bag is read
        // afresh here.
        if (at >= 0 && at < std::int16_t(kInventorySlots) && !key_empty(entries[std::size_t(at)])) {
          const InventoryEntry& e = entries[std::size_t(at)];
          inventory_take(key_save(frame), 0, e.kind, e.id, c.sub_counter);
        }
      }
      shop_flow::end_question(state);
      break;
    case 5: shop_flow::back_to_list(state); break;
    default: break;
  }
  return std::nullopt;
}

// This discard_update in slot 7 is separate from discard_menu_update, which item_install.cpp puts
// in slot 30.
void install_key_item_menus(MenuHandlers& handlers) {
  handlers.slot(6) = {&key_items_update, &key_items_draw};
  handlers.slot(7) = {&discard_update, &discard_draw};
}

}  // namespace tovel::fieldui
