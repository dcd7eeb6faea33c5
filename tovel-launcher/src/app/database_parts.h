#pragma once
// What the Database page's two builders share: the texts every piece draws the same way
// (captions, muted paragraphs, words cut at spaces, coloured game texts), the linked
// spans of an entry page, and the state both halves read.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/codex/page.h"
#include "tovel/launcher/database.h"
#include "tovel/launcher/root_view.h"
#include "view_parts.h"

namespace tovel::app {

Element db_caption(std::string text);
Element db_muted_paragraph(std::string text);
// The text cut at its spaces, one element per word; the row's gap stands between them.
std::vector<Element> db_word_elements(std::string_view text);
// A game text's runs in their colours, wrapping between words.
Element db_run_row(const codex::GameText& text);
// A wrapping row of plain words and link chips "db-link-{n}" numbered from `first`.
Element db_spans_row(Launcher& l, const codex::CodexRow& spans, std::size_t first);
// The loaded codex of the current volume, none while it is not loaded.
const codex::Codex* db_codex(const Launcher& l);

// The entry page's pieces (the heading and section n).
Element db_entry_header(Launcher& l);
Element db_entry_section(Launcher& l, std::size_t n);

}  // namespace tovel::app
