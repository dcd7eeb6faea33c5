#pragma once
// The town shops and the item storage: menu 52 buys from the stock of the parent's kind
// and the current server, menu 51 sells the bag back; menus 54 and 55 deposit into and
// withdraw from the 99-entry storage. Each lists its items, opens a count window, asks
// yes or no and then moves the items and the money. Money never ends above 9999999 and
// no entry above 99.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tovel {
class SaveData;
}

namespace tovel::fieldui {

struct FieldUiState;
struct FieldUiFrame;
struct MenuHandlers;
struct MenuStep;

inline constexpr std::uint32_t kMoneyCap = 9999999;
inline constexpr std::size_t kMoneyAt = 29852;
inline constexpr std::size_t kStorageEntries = 99;

// The money word; a purchase's total and a sale's credit, each capped.
std::uint32_t shop_money(const SaveData& save);
std::uint32_t purchase_total(std::int32_t price, std::int32_t count);
std::uint32_t sale_credit(std::int32_t price, std::int32_t count);
// The money after spending (or earning) `delta`, never below 0 nor above the cap.
std::uint32_t money_after(std::uint32_t money, std::int64_t delta);

// The phase argument (the count) stepped by the repeat bits inside 1..maximum: up and
// down by one, left adds ten and right takes ten away; a move that changes nothing is
// silent.
void count_step(FieldUiState& state, const FieldUiFrame& frame, std::int16_t maximum);
// The buy menu's stock: the parent list's flags pick the equipment (0x100), magic (0x800)
// or item stock, the frame's server (clamped to 0..4) the list.
const std::vector<std::uint32_t>& shop_stock(const FieldUiState& state, const FieldUiFrame& frame);
// How many codes of the stock the buy list shows: up to the first terminator (volume 1 a
// code of 0 or less, later volumes a negative one), at most 24.
std::int32_t stock_length(std::uint8_t volume, const std::vector<std::uint32_t>& stock);

std::optional<MenuStep> shop_buy_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> shop_sell_update(FieldUiState& state, FieldUiFrame& frame);
void shop_buy_draw(FieldUiState& state, FieldUiFrame& frame);
void shop_sell_draw(FieldUiState& state, FieldUiFrame& frame);

// The storage's page: its entries that pass the page's filter, in save order, as item
// codes with their counts; the rest of the 99 slots 0x00FFFFFF.
std::vector<std::uint32_t> storage_list(const FieldUiState& state, const FieldUiFrame& frame, std::int32_t page);
// The source's page (flag 0 the bag, 1 the storage); with `recount` the list's counts
// follow it.
std::vector<std::uint32_t> storage_list_refresh(FieldUiState& state, const FieldUiFrame& frame, std::uint8_t flag,
                                                bool recount);
// How many of the item the destination holds (flag 1 the bag, 0 the storage).
std::int32_t held_count(const SaveData& save, std::uint8_t flag, std::int32_t kind, std::int32_t id);
std::optional<MenuStep> storage_update(FieldUiState& state, FieldUiFrame& frame, std::uint8_t flag);
void storage_deposit_draw(FieldUiState& state, FieldUiFrame& frame);
void storage_withdraw_draw(FieldUiState& state, FieldUiFrame& frame);

// The money panel (caption bar, label 0, the money and "GP"), the used entries of the
// bag (of 40) and the storage (of 99), and the storage's count window of three labelled
// lines (label field, value) beside the cursor row.
void money_panel_draw(FieldUiState& state, const SaveData& save);
void capacity_counters_draw(FieldUiState& state, const SaveData& save, const std::vector<std::uint8_t>& separator);
void count_window_draw(FieldUiState& state, const std::array<std::pair<std::size_t, std::int32_t>, 3>& lines);

// The continuation of a shop or storage menu's leave (a step of tag 4 with its flag): the
// field's pause flag dropped, the parent menu requested; after the buy menu (flag 0) the
// description under the cursor is shown once more.
std::optional<MenuStep> shop_exit(FieldUiState& state, FieldUiFrame& frame, std::uint8_t flag);
std::optional<MenuStep> shop_resume(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step);

void install_shop_menus(MenuHandlers& handlers);

}  // namespace tovel::fieldui
