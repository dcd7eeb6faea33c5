#pragma once
// The record books' pages: what each book draws into its cells once a frame, the reward
// checks a page queues when nothing else waits, and the page's pad input: the counter
// pages of books 0, 1, 5 and 6, the partner and gift pages of books 2 and 4, the enemy
// book 3 and the creature book 7.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "tovel/fieldui/render.h"

namespace tovel {
struct BookMsg;
}  // namespace tovel

namespace tovel::fieldui {
struct FieldUiState;
struct FieldUiFrame;
}  // namespace tovel::fieldui

namespace tovel::fieldui::book {

class OpenBook;
struct BookContent;
struct BookCtx;
struct PartnerEntry;
struct EnemyEntry;

// The page of the open book into its cells and layers; a book past 7 draws nothing.
void draw_book_page(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items);
// The reward checks of the open page, queued once its opening motion has run down.
void book_page_update(BookContent& content, const BookCtx& ctx);
// The pad on the open page: rows, list selections and sub-views, with their sounds.
void book_page_input(OpenBook& open, FieldUiState& state, FieldUiFrame& frame);

// Book 3's page: the enemy list with its counter, or the detail view of the row shown.
void draw_enemy_page(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items);
// Books 2 and 4: the partners with their trades, and the party with their gift points.
void draw_partner_page(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items);
void draw_gift_page(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items);
// Book 7: the menu of its two lists, the creatures and the foods.
void draw_creature_page(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items);

// The largest entry at or below `index` that is known (above 0); -1 when none is or the
// index is negative. Entries past the list are never read.
std::int32_t last_known_entry(std::span<const std::int32_t> known, std::int32_t index);
// Walks the selection one entry at a time toward `target`, the cursor row first and then
// the window, never past the list's ends; answers the last window row.
std::int32_t move_list_cursor(BookContent& content, std::int32_t target);

// The help forms of the list pages: book 2's, book 3's (whose mode the later volumes take
// from the caller), book 4's and one of the caller's own message.
enum class HelpForm : std::uint8_t { Partners, Enemies, Gifts, Own };
using HelpLines = std::array<std::optional<Bytes>, 3>;
void show_book_help_text(FieldUiState& state, const FieldUiFrame& frame, const BookCtx& ctx, HelpForm form,
                         HelpLines lines, std::int32_t mode = 0, const BookMsg* own = nullptr);

}  // namespace tovel::fieldui::book
