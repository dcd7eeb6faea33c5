#pragma once
// The record books' pages: what each book draws into its cells once a frame, the reward
// checks a page queues when nothing else waits, and the page's pad input. The counter
// pages of books 0, 1, 5 and 6 are built; the partner, enemy, gift and creature pages of
// books 2, 3, 4 and 7 show only their title and take no input yet.
#include <cstdint>

#include "tovel/fieldui/render.h"

namespace tovel::fieldui {
struct FieldUiState;
struct FieldUiFrame;
}  // namespace tovel::fieldui

namespace tovel::fieldui::book {

class OpenBook;
struct BookContent;
struct BookCtx;

// The page of the open book into its cells and layers; a book past 7 draws nothing.
void draw_book_page(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items);
// The reward checks of the open page, queued once its opening motion has run down.
void book_page_update(BookContent& content, const BookCtx& ctx);
// The pad on the open page: the counter books move their selected row.
void book_page_input(OpenBook& open, FieldUiState& state, FieldUiFrame& frame);

}  // namespace tovel::fieldui::book
