// Menus 54 (deposit) and 55 (withdraw), one phase machine with the direction as a flag:
// the source's page, the count window bounded by what the slot holds and what the
// destination can still take, the question, and the move. Rows the destination cannot
// take are marked.
#include <algorithm>

#include "tovel/battle/items.h"
#include "tovel/data/item_list.h"
#include "tovel/data/savedata.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/item.h"
#include "tovel/fieldui/menus/shop.h"
#include "field_menu.h"
#include "item_flow.h"
#include "shop_flow.h"
#include "town_menu.h"

namespace tovel::fieldui {

namespace storage_steps {

using town_menu::Answer;
namespace it = battle::items;

constexpr std::size_t kStoreStorageBase = 2928;
constexpr std::uint32_t kStoreEmptySlot = 0x00FFFFFFu;
constexpr std::uint8_t kStoreWithdraw = 1;
constexpr std::int32_t kStoreMaxHeld = 99;
constexpr std::size_t kStoreCountHelp = 0, kStoreQuestionHelp = 1;
constexpr std::int32_t kStoreNoRoom = 2, kStoreFull = 3;

std::int32_t code_kind(std::uint32_t code) { return std::int8_t((code >> 16) & 0xFF); }
std::int32_t code_id(std::uint32_t code) { return std::int16_t(code & 0xFFFF); }
std::int32_t code_count(std::uint32_t code) { return std::int32_t(code >> 24); }

bool destination_full(const SaveData& save, std::uint8_t flag) {
  return (flag == kStoreWithdraw ? it::free_slot(save, 0) : it::stock_free_slot(save)) < 0;
}

const std::vector<HelpLines>& help_of(const FieldUiState& state, std::uint8_t flag) {
  const ShopTexts& s = state.personal.menu_texts.shop;
  return flag == kStoreWithdraw ? s.draw_help : s.deposit_help;
}

std::uint32_t code_at(const std::vector<std::uint32_t>& page, std::int32_t cursor) {
  const std::size_t at = std::size_t(std::max(cursor, 0));
  return at < page.size() ? page[at] : kStoreEmptySlot;
}

// Bit i: visible row i holds an item the destination cannot take (no free entry for a
// new item, or 99 held already).
std::uint32_t marked_rows(const FieldUiState& state, const SaveData& save, std::uint8_t flag,
                          const std::vector<std::uint32_t>& page) {
  const MenuList& list = menu_list(state.ctrl.lists, state.ctrl.current);
  std::uint32_t bits = 0;
  for (std::int32_t i = 0; i < list.rows_shown && i < 32; ++i) {
    const std::uint32_t code = code_at(page, list.first_row + i);
    if (code_kind(code) < 0 || code_id(code) < 0 || code_count(code) <= 0) continue;
    const std::int32_t h = held_count(save, flag, code_kind(code), code_id(code));
    const bool marked = h < 1 ? destination_full(save, flag) : h > kStoreMaxHeld - 1;
    if (marked) bits |= 1u << i;
  }
  return bits;
}

std::optional<MenuStep> list_phase(FieldUiState& state, FieldUiFrame& frame, std::uint8_t flag) {
  MenuController& c = state.ctrl;
  if (cursor_step_list(state, 5, 0, 0, frame) & 2) c.levels.text = item_flow::kPageFade;
  const std::vector<std::uint32_t> page = storage_list_refresh(state, frame, flag, true);
  const MenuList& list = menu_list(c.lists, c.current);
  const std::uint32_t code = code_at(page, list.cursor_row);
  const SaveData& save = item_flow::save_of(frame);
  c.item_words.marked_rows = marked_rows(state, save, flag, page);
  const std::uint32_t detail = (std::uint32_t(code_kind(code) & 0xF) << 16) | (std::uint32_t(code_id(code)) & 0xFFFF);
  if (shop_flow::detail_view(state, frame, code, code_kind(code) >= 0 && code_kind(code) < 10 && code_id(code) >= 0,
                             detail))
    return std::nullopt;
  const Answer answer = town_menu::pad_answer(frame);
  if (answer == Answer::Cancel) return shop_flow::leave(state, frame, 1);
  if (answer == Answer::Confirm) {
    c.sub_lists = item_flow::kRecordsEmpty;
    const std::int32_t n = code_count(code);
    if (code_id(code) >= 0 && n >= 1 && n <= 127) {
      const std::int32_t h = held_count(save, flag, code_kind(code), code_id(code));
      std::int32_t refusal = 0;
      if (destination_full(save, flag) && h < 1) refusal = kStoreNoRoom;
      if (h > kStoreMaxHeld - 1) refusal = kStoreFull;
      if (refusal != 0) {
        c.window_state = 3;
        c.step = 10;
        c.sub_counter = static_cast<std::int16_t>(refusal);
        return std::nullopt;
      }
      c.sub_counter = 1;
      c.levels.menu_shown = 2;
      c.step = 2;
    }
  }
  item_description_message(state, frame, shop_flow::described(code));
  return std::nullopt;
}

void count_phase(FieldUiState& state, FieldUiFrame& frame, std::uint8_t flag) {
  MenuController& c = state.ctrl;
  const std::vector<std::uint32_t> page = storage_list_refresh(state, frame, flag, false);
  const std::uint32_t code = code_at(page, menu_list(c.lists, c.current).cursor_row);
  const std::int32_t room = kStoreMaxHeld - held_count(item_flow::save_of(frame), flag, code_kind(code), code_id(code));
  count_step(state, frame, static_cast<std::int16_t>(std::min(code_count(code), room)));
  shop_flow::count_answered(state, frame);
  shop_flow::tell_help(state, frame, shop_flow::help_entry(help_of(state, flag), kStoreCountHelp));
}

void question_phase(FieldUiState& state, FieldUiFrame& frame, std::uint8_t flag) {
  MenuController& c = state.ctrl;
  if (c.window_state != 0) return;
  MenuList& list = menu_list(c.lists, c.current);
  const std::vector<std::uint32_t> page = storage_list_refresh(state, frame, flag, false);
  const std::uint32_t code = code_at(page, list.cursor_row);
  Bytes text = shop_flow::help_entry(help_of(state, flag), kStoreQuestionHelp)[0];
  for (const Bytes& part : {number_text(c.sub_counter), state.personal.menu_texts.talk.count_mark,
                            shop_flow::name_of(state.personal, code), state.personal.menu_texts.talk.last_joiner})
    text.insert(text.end(), part.begin(), part.end());
  shop_flow::say_text(state, frame, text);
  shop_flow::open_question(state, list);
  c.item_words.marked_rows = 0;
  c.step = 4;
}

void answer_phase(FieldUiState& state, FieldUiFrame& frame, std::uint8_t flag) {
  MenuController& c = state.ctrl;
  if (shop_flow::answer_question(state, frame) != shop_flow::Reply::Yes) return;
  const std::vector<std::uint32_t> page = storage_list_refresh(state, frame, flag, false);
  const std::uint32_t code = code_at(page, c.item_words.saved_cursor);
  SaveData& save = item_flow::save_of(frame);
  const auto kind = static_cast<std::int16_t>(code_kind(code)), id = static_cast<std::int16_t>(code_id(code));
  // The count never passes what the slot holds or what the destination can take now.
  const std::int32_t room = kStoreMaxHeld - held_count(save, flag, kind, id);
  const auto n = static_cast<std::int16_t>(std::min({std::int32_t(c.sub_counter), code_count(code), room}));
  const bool room_for_new = held_count(save, flag, kind, id) > 0 || !destination_full(save, flag);
  // The destination takes the items first; the source gives them up only once they are in,
  // and a move the destination cannot take says so when the list is back.
  std::int32_t refusal = 0;
  if (kind >= 0 && id >= 0 && n > 0) {
    const battle::items::CategoryOrder& order = state.personal.menu_texts.shop.category_order;
    if (!room_for_new) {
      refusal = kStoreNoRoom;
    } else if (flag == kStoreWithdraw) {
      if (it::add(save, order, 0, kind, id, n) == it::Added::list_full) refusal = kStoreNoRoom;
      else it::stock_remove(save, kind, id, n);
    } else {
      // The bag gives up the stack under the cursor: a damaged bag with two stacks of the
      // item would otherwise lose the first one's few for the chosen one's many stored.
      const std::optional<std::size_t> slot =
          inventory_slot(state.personal.text_set.item_pages, save, 0, menu_list(c.lists, c.current).cursor_column,
                         std::max<std::int32_t>(c.item_words.saved_cursor, 0));
      if (it::stock_add(save, order, kind, id, n) == it::Added::list_full) refusal = kStoreNoRoom;
      else if (slot) tovel::items::take_at(save, *tovel::items::character_list(0), *slot, n);
      else it::remove(save, 0, kind, id, n);
    }
  }
  c.shop_words.refusal = refusal;
  shop_flow::end_question(state);
}

// Phase 5: the list's shape back, then the refusal of a move that did not happen.
void back_phase(FieldUiState& state) {
  MenuController& c = state.ctrl;
  if (c.window_state != 0) return;
  shop_flow::back_to_list(state);
  if (c.shop_words.refusal == 0) return;
  c.sub_counter = static_cast<std::int16_t>(c.shop_words.refusal);
  c.shop_words.refusal = 0;
  c.window_state = 3;
  c.step = 10;
}

void refusal_phase(FieldUiState& state, FieldUiFrame& frame, std::uint8_t flag) {
  MenuController& c = state.ctrl;
  if (c.window_state != 0) return;
  const std::vector<HelpLines>& table = help_of(state, flag);
  const std::int32_t last = std::int32_t(table.size()) - 1;
  HelpLines help =
      last < 0 ? HelpLines{} : table[std::size_t(std::min(std::max<std::int32_t>(c.sub_counter, 0), last))];
  // A deposit's refusal says its first two texts.
  if (flag != kStoreWithdraw) help[2].clear();
  shop_flow::say_lines(state, frame, help);
  c.step = 11;
}

}  // namespace storage_steps

std::int32_t held_count(const SaveData& save, std::uint8_t flag, std::int32_t kind, std::int32_t id) {
  namespace it = battle::items;
  return flag == storage_steps::kStoreWithdraw ? it::count(save, 0, std::int16_t(kind), std::int16_t(id))
                                          : it::stock_count(save, std::int16_t(kind), std::int16_t(id));
}

std::vector<std::uint32_t> storage_list(const FieldUiState& state, const FieldUiFrame& frame, std::int32_t page) {
  using namespace storage_steps;
  std::vector<std::uint32_t> out;
  out.reserve(kStorageEntries);
  if (const SaveData* save = field_menu::frame_save(frame)) {
    const std::int32_t filter = state.personal.menu_texts.shop.storage_pages[std::size_t(std::clamp(page, 0, 4))];
    const auto run = save->bytes_at(kStoreStorageBase, 4 * kStorageEntries);
    for (std::size_t j = 0; j < kStorageEntries; ++j) {
      const std::uint8_t* e = run.data() + 4 * j;
      const auto kind = static_cast<std::int8_t>(e[2]);
      const bool keep = filter == -1 ? kind == 10 || kind == 13 : filter == -2 ? kind >= 0 && kind <= 9 : kind == filter;
      if (keep) out.push_back(std::uint32_t(e[0]) | (std::uint32_t(e[1]) << 8) | (std::uint32_t(e[2]) << 16) |
                              std::uint32_t(e[3]) << 24);
    }
  }
  out.resize(kStorageEntries, kStoreEmptySlot);
  return out;
}

std::vector<std::uint32_t> storage_list_refresh(FieldUiState& state, const FieldUiFrame& frame, std::uint8_t flag,
                                                bool recount) {
  using namespace storage_steps;
  MenuList& list = menu_list(state.ctrl.lists, state.ctrl.current);
  std::vector<std::uint32_t> page;
  if (flag == kStoreWithdraw) {
    page = storage_list(state, frame, list.cursor_column);
  } else if (const SaveData* save = field_menu::frame_save(frame)) {
    for (const InventoryEntry& e : inventory_list(state.personal.text_set.item_pages, *save, 0, list.cursor_column))
      page.push_back(packed_item_word(e));
  } else {
    page.assign(kInventorySlots, kStoreEmptySlot);
  }
  if (!recount) return page;
  std::int32_t n = 0;
  for (const std::uint32_t code : page) n += code_kind(code) >= 0;
  list.item_count = static_cast<std::int16_t>(std::max(n, 1));
  const std::int32_t top = list.item_count - list.rows_shown;
  if (top < list.first_row) {
    const std::int32_t to = std::max(top, 0);
    list.cursor_row = static_cast<std::int16_t>(list.cursor_row - (list.first_row - to));
    list.first_row = static_cast<std::int16_t>(to);
  }
  list.cursor_row = std::clamp<std::int16_t>(list.cursor_row, 0, std::int16_t(list.item_count - 1));
  return page;
}

std::optional<MenuStep> storage_update(FieldUiState& state, FieldUiFrame& frame, std::uint8_t flag) {
  using namespace storage_steps;
  MenuController& c = state.ctrl;
  switch (c.step) {
    case 0: {
      c.levels.menu_shown = 1;
      c.window_state = 1, c.cover_state = 1;
      MenuList& list = menu_list(c.lists, c.current);
      list.cursor_column = std::clamp<std::int16_t>(list.cursor_column, 0, 4);
      storage_list_refresh(state, frame, flag, true);
      c.step = 1;
      break;
    }
    case 1: return list_phase(state, frame, flag);
    case 2: count_phase(state, frame, flag); break;
    case 3: question_phase(state, frame, flag); break;
    case 4: answer_phase(state, frame, flag); break;
    case 5: back_phase(state); break;
    case 10: refusal_phase(state, frame, flag); break;
    case 11:
    case 12: shop_flow::refusal_pause(state, frame); break;
    default: break;
  }
  return std::nullopt;
}

}  // namespace tovel::fieldui
