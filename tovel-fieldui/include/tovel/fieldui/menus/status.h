#pragma once
// The status menus: the Status page of one party member (menu 8), the member's item list
// (31) and the detail page of one piece of equipment (64), with the drawing the
// equipment menu shares, and the party window (68 and 77) with the member summary the
// Status page draws too.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "tovel/fieldui/frame.h"
#include "tovel/fieldui/menus/equip.h"

namespace tovel::fieldui {

struct FieldUiState;
struct MenuStep;

// A cell of a status grid: column and row.
struct GridCell {
  std::int16_t column = 0, row = 0;
  bool operator==(const GridCell&) const = default;
};
// One move of the Status page's cursor by the repeat bits (right, left, up, down, the
// first that applies); none when nothing moves, a clamp included.
std::optional<GridCell> status_grid_move(GridCell at, std::uint32_t repeat);
// The same over the detail page's cells.
std::optional<GridCell> detail_grid_move(GridCell at, std::uint32_t repeat);

// The n-th filled party slot (from 0) with its card.
std::optional<std::pair<std::int32_t, CharaView>> party_card_at(const FieldUiFrame& frame, std::int32_t n);
// The member the current menu shows: the slot its page word names, else slot 0 (the
// page word set back to 0), else an empty card.
std::pair<std::int32_t, CharaView> status_member(FieldUiState& state, const FieldUiFrame& frame);

// The equipment row an item value (category << 16 | index) names; none for a category
// past 9 or an index outside its table, an empty slot's -1 included.
std::optional<EquipPiece> equip_detail_row(const EquipTables& tables, std::uint32_t value);

std::optional<MenuStep> status_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> item_detail_update(FieldUiState& state, FieldUiFrame& frame);
// The chosen member's bag, page by page, with the detail button for its equipment.
std::optional<MenuStep> member_items_update(FieldUiState& state, FieldUiFrame& frame);
void status_draw(FieldUiState& state, FieldUiFrame& frame);
// The member's item list with the member's name plate and slot mark above it.
void member_items_draw(FieldUiState& state, FieldUiFrame& frame);
// The piece the selected item names: its name, icon, skills, effects and values.
void item_detail_draw(FieldUiState& state, FieldUiFrame& frame);

// A tenth of a parameter as the volume shows it: the first volume truncates, the later
// ones round down.
std::int32_t shown_tenth(std::int32_t value, std::int32_t volume);
// The added-effect cells at (x, y): the header, then each effect shown by the current
// words (plain), the new ones (gained 20, lost 23) or both, three a column.
void effect_cells_draw(FieldUiState& state, float x, float y, const std::array<std::int16_t, 5>* current,
                       const std::array<std::int16_t, 5>* next);
// The parameter block at (x, y): its headers, labels and element icons, and the 16 values
// as tenths, each coloured by whether it rises above its reference (20) or falls below it
// (23).
void param_block_draw(FieldUiState& state, float x, float y, std::span<const std::int16_t, 16> values,
                      std::span<const std::int16_t, 16> references);
// The four parameter labels, one a row from (x - 1, y).
void param_labels_draw(FieldUiState& state, float y, float x);
// The skills header at (x, y), then the first 16 cells that hold a skill (an id of 0 or
// more) in two columns of 8, each in its mark's colour.
void skill_cells_draw(FieldUiState& state, float x, float y, std::span<const PreviewSkill> cells);
// The four page-turn markers at both sides of a status page.
void draw_page_markers(FieldUiState& state, const FieldUiFrame& frame);

// The party window: the members that can be called, the candidate's panel and summary.
void party_window_draw(FieldUiState& state, FieldUiFrame& frame);
void member_summary_draw(FieldUiState& state, const FieldUiFrame& frame, std::int32_t member, bool bars, float x,
                         float y);

}  // namespace tovel::fieldui
