// Menus 52 (buy) and 51 (sell): phase machines on the controller's step word with the
// count in its sub-counter. Buy: list, count, question, purchase, back to the list; a
// refusal shows its text and the list comes back nine frames after the answer. Sell: the
// bag by pages, count, question, sale.
#include "tovel/fieldui/menus/shop.h"

#include <algorithm>

#include "tovel/battle/items.h"
#include "tovel/data/item_list.h"
#include "tovel/data/savedata.h"
#include "tovel/events/event.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/item.h"
#include "tovel/fieldui/state.h"
#include "field_menu.h"
#include "item_flow.h"
#include "shop_flow.h"
#include "town_menu.h"

namespace tovel::fieldui {

namespace shop_steps {

using town_menu::Answer;
namespace it = battle::items;

// Tested against shop_flags of the parent menu, not of the buy menu itself. The draw code repeats
// both values under its own names, and the pairs must agree for the title to match the stock.
constexpr std::uint32_t kShopEquipmentShop = 0x100, kShopMagicShop = 0x800;
constexpr std::int32_t kShopStockRows = 24, kShopRows = 8, kShopBuyWidth = 18;
constexpr std::int32_t kShopMaxHeld = 99;
// Buy help entries: the count, the question, then refusals 2 to 4.
constexpr std::size_t kShopCountHelp = 0, kShopQuestionHelp = 1, kShopNoMoney = 2, kShopLastRefusal = 4;
constexpr std::int32_t kShopNoRoom = 3;

// The stock's code at a cursor (clamped at 0); -1 past the list.
std::uint32_t code_at(std::int32_t cursor, const std::vector<std::uint32_t>& stock, std::int32_t length) {
  // A negative cursor reads the first row. The length has to come from stock_length of the same
  // stock, which keeps the index below the vector's size; an empty list gives -1 even for row 0.
  const std::int32_t at = std::max<std::int32_t>(cursor, 0);
  return at < length ? stock[std::size_t(at)] : 0xFFFFFFFFu;
}

std::uint32_t code_under_cursor(const MenuList& list, const std::vector<std::uint32_t>& stock, std::int32_t length) {
  return code_at(list.cursor_row, stock, length);
}

// A code packs the kind in bits 16 to 23 and a signed id in the low 16. 0x000A0005 is kind 10, id
// 5; the code -1 unpacks to kind 255, id -1.
std::int32_t code_kind(std::uint32_t code) { return std::int32_t((code >> 16) & 0xFF); }
std::int32_t code_id(std::uint32_t code) { return std::int16_t(code & 0xFFFF); }

void buy_entry(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  c.levels.menu_shown = 1;
  list.display = 4;
  c.window_state = 1, c.cover_state = 1;
  list.width = kShopBuyWidth;
  const std::int32_t length = stock_length(std::uint8_t(state.personal.volume), shop_stock(state, frame));
  list.item_count = static_cast<std::int16_t>(length);
  list.rows_shown = kShopRows;
  // With 12 items the first row can be at most 4; with 8 or fewer it is at most 0.
  list.first_row = static_cast<std::int16_t>(std::min<std::int32_t>(list.first_row, std::max(length - kShopRows, 0)));
  // An empty stock leaves the cursor at -1, which code_at reads as row 0 of a list of length 0 and
  // so as no item.
  if (list.cursor_row >= length) list.cursor_row = static_cast<std::int16_t>(length - 1);
  c.step = 1;
}

// The cursor moves before the code is read, so the description, the detail view and the confirm in
// one frame all concern the same row.
std::optional<MenuStep> buy_list(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  cursor_step_list(state, 0, 0, 0, frame);
  const std::vector<std::uint32_t>& stock = shop_stock(state, frame);
  const std::int32_t length = stock_length(std::uint8_t(state.personal.volume), stock);
  const std::uint32_t code = code_under_cursor(list, stock, length);
  if (shop_flow::detail_view(state, frame, code, std::int32_t(code) >= 0 && (code >> 16) < 10, code)) return std::nullopt;
  const Answer answer = town_menu::pad_answer(frame);
  if (answer == Answer::Cancel) return shop_flow::leave(state, frame, 0);
  if (answer == Answer::Confirm && std::int32_t(code) >= 0) {
    c.levels.menu_shown = 2;
    const std::int32_t held = it::count(item_flow::save_of(frame), 0, std::int16_t(code_kind(code)), std::int16_t(code_id(code)));
    // With 99 held the count starts at 0; buy_count then holds it there and turns a confirm into
    // refusal 4.
    c.sub_counter = held < kShopMaxHeld ? 1 : 0;
    c.sub_lists = item_flow::kRecordsEmpty;
    c.step = 2;
  }
  item_description_message(state, frame, shop_flow::described(code));
  return std::nullopt;
}

// The held number is read from the save each frame, so the ceiling follows it. Cancel goes to step
// 0, whose entry returns menu_shown to 1 and so takes the count window away.
void buy_count(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const MenuList& list = menu_list(c.lists, c.current);
  const std::vector<std::uint32_t>& stock = shop_stock(state, frame);
  const std::uint32_t code = code_under_cursor(list, stock, stock_length(std::uint8_t(state.personal.volume), stock));
  const SaveData& save = item_flow::save_of(frame);
  const std::int32_t held = it::count(save, 0, std::int16_t(code_kind(code)), std::int16_t(code_id(code)));
  const std::int32_t room = kShopMaxHeld - held;
  // count_step would lift the count to 1 on a step down even with a ceiling of 0, so a full stack
  // bypasses it.
  if (room < 1)
    c.sub_counter = 0;
  else
    count_step(state, frame, static_cast<std::int16_t>(room));
  const Answer answer = town_menu::pad_answer(frame);
  if (answer == Answer::Cancel) {
    c.sub_lists = item_flow::kRecordsEmpty;
    c.step = 0;
  } else if (answer == Answer::Confirm) {
    c.sub_lists = item_flow::kRecordsEmpty;
    c.window_state = 3;
    // Reckoned in 64 bits and left uncapped, because a total cut to kMoneyCap could look
    // affordable when the real cost is not.
    const std::int64_t cost = std::int64_t(shop_flow::price_of(state.personal, code)) * c.sub_counter;
    std::int32_t refusal = 0;
    // The first failing check names the refusal. With 99 held the count is 0, so the cost is 0 and
    // money cannot refuse; the held item also needs no free slot, and the result is 4. With enough
    // money, none held and no free slot it is 3.
    if (std::int64_t(shop_money(save)) < cost)
      refusal = 2;
    else if (it::free_slot(save, 0) < 0 && held == 0)
      refusal = kShopNoRoom;
    else if (room < 1)
      refusal = 4;
    // Stored even when it is 0, which clears an earlier refusal; buy_back would otherwise send a
    // good purchase to the refusal text.
    c.shop_words.refusal = refusal;
    c.step = refusal != 0 ? 10 : 3;
  } else {
    shop_flow::tell_help(state, frame, shop_flow::help_entry(state.personal.menu_texts.shop.buy_help, kShopCountHelp));
  }
}

void buy_question(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (c.window_state != 0) return;
  MenuList& list = menu_list(c.lists, c.current);
  const std::vector<std::uint32_t>& stock = shop_stock(state, frame);
  const std::uint32_t code = code_under_cursor(list, stock, stock_length(std::uint8_t(state.personal.volume), stock));
  // The total shown is capped at kMoneyCap; the amount charged is worked out anew in buy_answer.
  const std::uint32_t total = purchase_total(shop_flow::price_of(state.personal, code), c.sub_counter);
  const HelpLines& help = shop_flow::help_entry(state.personal.menu_texts.shop.buy_help, kShopQuestionHelp);
  shop_flow::say_text(state, frame, shop_flow::question_text(state.personal, help, c.sub_counter, code, total));
  shop_flow::open_question(state, list);
  c.step = 4;
}

void buy_answer(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (shop_flow::answer_question(state, frame) != shop_flow::Reply::Yes) return;
  // open_question is handed the list, and restore_list puts it back in buy_back, so the bought row
  // is read from saved_cursor and not from the list's own cursor.
  const std::vector<std::uint32_t>& stock = shop_stock(state, frame);
  const std::uint32_t code =
      code_at(c.item_words.saved_cursor, stock, stock_length(std::uint8_t(state.personal.volume), stock));
  SaveData& save = item_flow::save_of(frame);
  // The bag answers first: what it has no room for is not sold, and once the list is back
  // the player is told the bag is full, as the count window's check would have said.
  if (it::add(save, state.personal.menu_texts.shop.category_order, 0, std::int16_t(code_kind(code)),
              std::int16_t(code_id(code)), c.sub_counter) == it::Added::list_full) {
    c.shop_words.refusal = kShopNoRoom;
    shop_flow::end_question(state);
    return;
  }
  // Money is taken after the bag has accepted the items, so a full bag costs nothing. The clamp in
  // money_after holds the result at 0 or more.
  const std::int64_t cost = std::int64_t(shop_flow::price_of(state.personal, code)) * c.sub_counter;
  save.set_u32(kMoneyAt, money_after(shop_money(save), -cost));
  record_got_item(code_kind(code), code_id(code), c.sub_counter, events::ItemSource::Shop);
  shop_flow::end_question(state);
}

void buy_back(FieldUiState& state) {
  MenuController& c = state.ctrl;
  if (c.window_state != 0) return;
  MenuList& list = menu_list(c.lists, c.current);
  // Restoring the list has to come before step 0, as buy_entry clamps the cursor and scroll it
  // finds there.
  shop_flow::restore_list(state, list);
  c.sub_lists = item_flow::kRecordsEmpty;
  // A purchase the bag could not take tells why before the list comes back.
  c.step = c.shop_words.refusal != 0 ? 10 : 0;
}

void buy_refusal(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (c.window_state != 0) return;
  const std::int32_t r = std::clamp<std::int32_t>(c.shop_words.refusal, 0, std::int32_t(kShopLastRefusal));
  // Taken by value, since lines may be cleared below and the loaded texts must stay whole.
  HelpLines help = shop_flow::help_entry(state.personal.menu_texts.shop.buy_help, std::size_t(r));
  // Not enough money says only its first text.
  if (std::size_t(r) == kShopNoMoney) help[1].clear(), help[2].clear();
  shop_flow::say_lines(state, frame, help);
  c.step = 11;
}

// The bag slot of the sell list's row under the cursor (none past the page's entries).
std::optional<std::size_t> sell_slot_at(const FieldUiState& state, const FieldUiFrame& frame, std::int32_t cursor) {
  const MenuList& list = menu_list(state.ctrl.lists, state.ctrl.current);
  // The 40 bag slots give cursors 0 to 39. A larger cursor or a frame with no save gives none; a
  // negative cursor is read as 0.
  if (cursor > 39 || frame.context == nullptr || !frame.context->save) return std::nullopt;
  return inventory_slot(state.personal.text_set.item_pages, item_flow::save_of(frame), 0, list.cursor_column,
                        std::max(cursor, 0));
}

// The sell list's bag entry under the cursor (empty past slot 39).
InventoryEntry sell_entry_at(const FieldUiState& state, const FieldUiFrame& frame, std::int32_t cursor) {
  const std::optional<std::size_t> slot = sell_slot_at(state, frame, cursor);
  return slot ? inventory_entry(item_flow::save_of(frame), 0, *slot) : InventoryEntry{};
}

// The id passes through 16 unsigned bits so that a negative one cannot spill into the kind: kind 3
// with id -1 gives 0x0003FFFF.
std::uint32_t entry_code(const InventoryEntry& e) { return std::uint32_t(e.kind) << 16 | std::uint16_t(e.id); }
// Either mark is enough: bit 0x80 of the kind or a negative id. The count is not looked at.
bool entry_empty(const InventoryEntry& e) { return (e.kind & 0x80) != 0 || e.id < 0; }

std::optional<MenuStep> sell_list(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  if (cursor_step_list(state, 5, 0, 0, frame) & 2) c.levels.text = item_flow::kPageFade;
  const InventoryEntries entries = refresh_item_list(state, frame, 0);
  const InventoryEntry e = list.cursor_row > 39 ? InventoryEntry{} : entries[std::size_t(std::max<int>(list.cursor_row, 0))];
  const std::uint32_t code = entry_code(e);
  const std::uint32_t detail = (std::uint32_t(e.kind & 0xF) << 16) | (std::uint32_t(std::int32_t(e.id)) & 0xFFFF);
  if (shop_flow::detail_view(state, frame, code, !entry_empty(e) && e.kind < 10, detail)) return std::nullopt;
  const Answer answer = town_menu::pad_answer(frame);
  if (answer == Answer::Cancel) return shop_flow::leave(state, frame, 1);
  if (answer == Answer::Confirm && (e.kind & 0x80) == 0) {
    c.sub_counter = 1;
    c.levels.menu_shown = 2;
    c.sub_lists = item_flow::kRecordsEmpty;
    c.step = 2;
  }
  item_description_message(state, frame, entry_empty(e) ? 0xFFFFFFFFu : code);
  return std::nullopt;
}

void sell_count(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const MenuList& list = menu_list(c.lists, c.current);
  const InventoryEntry e = sell_entry_at(state, frame, list.cursor_row);
  // The ceiling is the count of this one slot, not of all stacks of the item.
  count_step(state, frame, static_cast<std::int16_t>(list.cursor_row > 39 ? 0 : e.count));
  shop_flow::count_answered(state, frame);
  shop_flow::tell_help(state, frame, shop_flow::help_entry(state.personal.menu_texts.shop.sell_help, kShopCountHelp));
}

void sell_question(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (c.window_state != 0) return;
  MenuList& list = menu_list(c.lists, c.current);
  const std::uint32_t code = entry_code(sell_entry_at(state, frame, list.cursor_row));
  const std::uint32_t total = sale_credit(shop_flow::price_of(state.personal, code), c.sub_counter);
  const HelpLines& help = shop_flow::help_entry(state.personal.menu_texts.shop.sell_help, kShopQuestionHelp);
  shop_flow::say_text(state, frame, shop_flow::question_text(state.personal, help, c.sub_counter, code, total));
  shop_flow::open_question(state, list);
  c.step = 4;
}

void sell_answer(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (shop_flow::answer_question(state, frame) != shop_flow::Reply::Yes) return;
  const std::optional<std::size_t> slot = sell_slot_at(state, frame, c.item_words.saved_cursor);
  const InventoryEntry e = slot ? inventory_entry(item_flow::save_of(frame), 0, *slot) : InventoryEntry{};
  // An entry found empty by now ends the question with no money paid.
  if (!entry_empty(e)) {
    SaveData& save = item_flow::save_of(frame);
    // Never more than the entry still holds, and taken from that entry: a damaged bag with
    // two stacks of the item would otherwise lose the first one's few for the price of the
    // chosen one's many.
    const std::int32_t n = std::min<std::int32_t>(c.sub_counter, e.count);
    // Rounds as sale_credit does, half the unit price first, but with n in place of the chosen
    // count.
    const std::int64_t credit = std::int64_t(shop_flow::price_of(state.personal, entry_code(e)) / 2) * n;
    save.set_u32(kMoneyAt, money_after(shop_money(save), credit));
    tovel::items::take_at(save, *tovel::items::character_list(0), *slot, std::int16_t(n));
  }
  shop_flow::end_question(state);
}

}  // namespace shop_steps

std::uint32_t shop_money(const SaveData& save) { return save.u32_at(kMoneyAt); }

std::uint32_t money_after(std::uint32_t money, std::int64_t delta) {
  // The 64-bit sum cannot wrap: 100 with a delta of -250 gives 0, and a gain past the cap stops at
  // kMoneyCap.
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::int64_t(money) + delta, 0, kMoneyCap));
}

std::uint32_t purchase_total(std::int32_t price, std::int32_t count) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::int64_t(price) * count, 0, kMoneyCap));
}

std::uint32_t sale_credit(std::int32_t price, std::int32_t count) {
  // The unit price is halved before multiplying, so an odd price loses its half on each item: at
  // price 15, three items bring 7 * 3 = 21.
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::int64_t(price / 2) * count, 0, kMoneyCap));
}

// Bits are tried in the order written and the first one set wins. 0x1000 and 0x4000 step by one,
// 0x8000 and 0x2000 by ten. The result is held to the maximum going up and to 1 going down; from
// 95 with a maximum of 99, a step of ten gives 99.
void count_step(FieldUiState& state, const FieldUiFrame& frame, std::int16_t maximum) {
  std::int16_t& count = state.ctrl.sub_counter;
  const std::uint32_t rep = field_menu::repeat_now(frame);
  bool moved = false;
  if (rep & 0x1000) {
    moved = count + 1 <= maximum;
    count = static_cast<std::int16_t>(moved ? count + 1 : maximum);
  } else if (rep & 0x4000) {
    moved = count - 1 > 0;
    count = static_cast<std::int16_t>(moved ? count - 1 : 1);
  } else if (rep & 0x8000) {
    moved = count < maximum;
    count = static_cast<std::int16_t>(moved ? std::min<std::int32_t>(count + 10, maximum) : maximum);
  } else if (rep & 0x2000) {
    moved = count > 1;
    // From 12 the step gives 2; from 10 or less it lands on 1.
    count = static_cast<std::int16_t>(!moved || count <= 10 ? 1 : count - 10);
  }
  if (moved) push_se(frame, 17);
}

const std::vector<std::uint32_t>& shop_stock(const FieldUiState& state, const FieldUiFrame& frame) {
  const MenuController& c = state.ctrl;
  const MenuList& list = menu_list(c.lists, c.current);
  // A menu without a parent counts as flags 0 and gets the item stock. If both flags are set, the
  // equipment stock wins.
  const std::uint32_t flags = list.parent < 0 ? 0 : menu_list(c.lists, MenuId(list.parent)).shop_flags;
  const ShopTexts& s = state.personal.menu_texts.shop;
  const auto& lists = (flags & shop_steps::kShopEquipmentShop) ? s.equip_stock
                      : (flags & shop_steps::kShopMagicShop)   ? s.magic_stock
                                                           : s.item_stock;
  const std::size_t server = std::size_t(std::clamp(frame.world.server, 0, 4));
  // Static because a reference is returned; it stands in for a server the stock table does not
  // cover.
  static const std::vector<std::uint32_t> kNone;
  return server < lists.size() ? lists[server] : kNone;
}

// For volume 0 a code of 0 ends the list; for the others 0 is an item of kind 0 and id 0, and it
// takes a negative code to end it. The stock {5, 0, 7} has length 1 on volume 0 and 3 on volume 1.
// At most 24 rows count.
std::int32_t stock_length(std::uint8_t volume, const std::vector<std::uint32_t>& stock) {
  std::int32_t n = 0;
  for (; n < shop_steps::kShopStockRows && std::size_t(n) < stock.size(); ++n) {
    const auto code = static_cast<std::int32_t>(stock[std::size_t(n)]);
    if (volume == 0 ? code <= 0 : code < 0) break;
  }
  return n;
}

// Steps 0 to 5 are the purchase, 10 to 12 the refusal, which buy_count enters directly and
// buy_back after a full bag. One step runs per call, so a step set here takes effect on the next
// call.
std::optional<MenuStep> shop_buy_update(FieldUiState& state, FieldUiFrame& frame) {
  using namespace shop_steps;
  MenuController& c = state.ctrl;
  switch (c.step) {
    case 0: buy_entry(state, frame); break;
    case 1: return buy_list(state, frame);
    case 2: buy_count(state, frame); break;
    case 3: buy_question(state, frame); break;
    case 4: buy_answer(state, frame); break;
    case 5: buy_back(state); break;
    case 10: buy_refusal(state, frame); break;
    case 11:
    case 12: shop_flow::refusal_pause(state, frame); break;
    default: break;
  }
  return std::nullopt;
}

std::optional<MenuStep> shop_sell_update(FieldUiState& state, FieldUiFrame& frame) {
  using namespace shop_steps;
  MenuController& c = state.ctrl;
  switch (c.step) {
    case 0: {
      c.levels.menu_shown = 1;
      c.cover_state = 1;
      MenuList& list = menu_list(c.lists, c.current);
      // The column picks one of five bag pages and is clamped before the list is first refreshed.
      list.cursor_column = std::clamp<std::int16_t>(list.cursor_column, 0, 4);
      refresh_item_list(state, frame, 0);
      c.step = 1;
      break;
    }
    case 1: return sell_list(state, frame);
    case 2: sell_count(state, frame); break;
    case 3: sell_question(state, frame); break;
    case 4: sell_answer(state, frame); break;
    case 5: shop_flow::back_to_list(state); break;
    default: break;
  }
  return std::nullopt;
}

// Step and count go back to 0 so that the menu starts from its entry step next time, and the
// parent menu becomes the requested one.
std::optional<MenuStep> shop_exit(FieldUiState& state, FieldUiFrame& frame, std::uint8_t flag) {
  MenuController& c = state.ctrl;
  c.hold = 0;
  frame.push({event_kind::kHold, 0});
  c.cover_state = 3;
  c.requested = static_cast<MenuId>(menu_list(c.lists, c.current).parent);
  c.window_state = 3;
  c.step = 0, c.sub_counter = 0;
  c.sub_lists = item_flow::kRecordsEmpty;
  // Flag 0, which the buy list passes on leaving, shows the description of the item under the
  // cursor. The stock lookup depends on c.current, which must still be the menu being left.
  if (flag == 0) {
    const std::vector<std::uint32_t>& stock = shop_stock(state, frame);
    const std::uint32_t code = shop_steps::code_under_cursor(menu_list(c.lists, c.current), stock,
                                                             stock_length(std::uint8_t(state.personal.volume), stock));
    item_description_message(state, frame, shop_flow::described(code));
  }
  return std::nullopt;
}

std::optional<MenuStep> shop_resume(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step) {
  return shop_exit(state, frame, step.b1());
}

void install_shop_menus(MenuHandlers& handlers) {
  handlers.slot(51) = {&shop_sell_update, &shop_sell_draw};
  handlers.slot(52) = {&shop_buy_update, &shop_buy_draw};
  // Menus 54 and 55 share one update, told apart by the last argument: 0 deposits and 1 withdraws.
  handlers.slot(54) = {[](FieldUiState& s, FieldUiFrame& f) { return storage_update(s, f, 0); }, &storage_deposit_draw};
  handlers.slot(55) = {[](FieldUiState& s, FieldUiFrame& f) { return storage_update(s, f, 1); }, &storage_withdraw_draw};
  handlers.at(Continuation::Shop) = &shop_resume;
}

}  // namespace tovel::fieldui
