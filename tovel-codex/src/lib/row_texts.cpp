// A row's texts read into its record: the name first, then the help lines.
#include <algorithm>
#include <cstddef>
#include <memory_resource>
#include <span>
#include <string_view>

#include "row_texts.h"
#include "tovel/codex/enemy.h"
#include "tovel/codex/page.h"
#include "tovel/codex/text.h"

namespace tovel::codex {

GameText first_text(const PackedTexts& texts, std::pmr::memory_resource* arena) {
  if (!texts || texts->empty()) return {};
  return GameText::parse(texts->front(), arena);
}

// Blank endings go in two steps: help_end cuts texts whose raw bytes are all white space, and
// drop_blank_tail removes lines that turn out blank only once parsed. With texts "Potion", "Heals"
// and " ", end is 2 and one line is kept.
TextLines help_lines(const PackedTexts& texts, std::pmr::memory_resource* arena) {
  const std::span<const std::string_view> all = row_texts::texts_of(texts);
  const std::size_t end = row_texts::help_end(all);
  TextLines out(end > 1 ? end - 1 : 0, arena);
  for (std::size_t i = 1; i < end; ++i) out.push_parsed(all[i], arena);
  row_texts::drop_blank_tail(all, end, out);
  return out;
}

TextLines help_lines(const PackedTexts& texts, LineRoom& room) {
  TextLines out;
  row_texts::read_row_help(row_texts::texts_of(texts), room, out);
  return out;
}

void name_and_help(const PackedTexts& texts, LineRoom& room, GameText& name, TextLines& help) {
  const std::span<const std::string_view> all = row_texts::texts_of(texts);
  // A record passed here may already hold texts, so a row without any must clear both fields;
  // into_fresh can return early instead because it is only given empty ones.
  if (all.empty()) {
    name = GameText{};
    help = TextLines{};
    return;
  }
  name.assign_parsed(all.front(), room.arena());
  row_texts::read_row_help(all, room, help);
}

}  // namespace tovel::codex
