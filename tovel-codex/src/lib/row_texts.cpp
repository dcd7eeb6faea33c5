// A row's texts read into its record: the name first, then the help lines.
#include <algorithm>
#include <cstddef>
#include <memory_resource>
#include <string_view>

#include "tovel/codex/enemy.h"
#include "tovel/codex/page.h"

namespace tovel::codex {

GameText first_text(const PackedTexts& texts, std::pmr::memory_resource* arena) {
  if (!texts || texts->empty()) return {};
  return GameText::parse(texts->front(), arena);
}

// Bytes that read as themselves and are all white space: such a text is blank without
// being read into runs.
bool plainly_blank(std::string_view text) {
  return std::ranges::all_of(text, [](char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); });
}

namespace {

// The help of a row, its lines' room from `room_for`.
template <class RoomFor>
TextLines read_help(const PackedTexts& texts, std::pmr::memory_resource* arena, RoomFor room_for) {
  if (!texts || texts->size() < 2) return {};
  // Most rows end in a line of blanks, which would be read only to be dropped.
  std::size_t end = texts->size();
  while (end > 1 && plainly_blank((*texts)[end - 1])) --end;
  TextLines out = room_for(end - 1);
  for (std::size_t i = 1; i < end; ++i) out.push_back(GameText::parse((*texts)[i], arena));
  while (!out.empty() && spans_blank(out.back())) out.pop_back();
  return out;
}

}  // namespace

TextLines help_lines(const PackedTexts& texts, std::pmr::memory_resource* arena) {
  return read_help(texts, arena, [arena](std::size_t n) { return TextLines(n, arena); });
}

TextLines help_lines(const PackedTexts& texts, LineRoom& room) {
  return read_help(texts, room.arena(), [&room](std::size_t n) { return room.lines(n); });
}

}  // namespace tovel::codex
