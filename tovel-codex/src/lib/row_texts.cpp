// A row's texts read into its record: the name first, then the help lines.
#include <algorithm>
#include <cstddef>
#include <memory_resource>
#include <span>
#include <string_view>

#include "tovel/codex/enemy.h"
#include "tovel/codex/page.h"
#include "tovel/codex/text.h"

namespace tovel::codex {

using text::is_ascii_space;

GameText first_text(const PackedTexts& texts, std::pmr::memory_resource* arena) {
  if (!texts || texts->empty()) return {};
  return GameText::parse(texts->front(), arena);
}

// Bytes that read as themselves and are all white space: such a text is blank without
// being read into runs.
bool plainly_blank(std::string_view text) {
  return std::ranges::all_of(text, [](char ch) { return is_ascii_space(static_cast<unsigned char>(ch)); });
}

namespace {

// A byte that is read as itself and is not white space: a line that begins with one is
// not blank, before or after it is read.
bool plain_first(unsigned char first) {
  return first < 0x80 && !is_ascii_space(first);
}

// A line that begins with a byte standing for itself that is not white space is not
// blank: that settles nearly every last line of a row without a call.
bool blank_line(const GameText& line) {
  const std::string_view flat = line.flat();
  if (!flat.empty() && plain_first(static_cast<unsigned char>(flat[0]))) return false;
  return spans_blank(line);
}

// Where a row's help texts end: the ones after the last that is not plainly blank are
// dropped by their bytes, since most rows end in a line of blanks, which would be read
// only to be dropped.
std::size_t help_end(std::span<const std::string_view> texts) {
  std::size_t end = texts.size();
  while (end > 1 && plainly_blank(texts[end - 1])) --end;
  return end;
}

// Drops the blank lines at the end of `help`, read from `texts` up to `end`. The last text
// kept begins with a byte that is not an escape, not white space and stands for itself
// nearly always: its line is then known not blank before it is read.
inline void drop_blank_tail(std::span<const std::string_view> texts, std::size_t end, TextLines& help) {
  if (end <= 1) return;
  const std::string_view last = texts[end - 1];
  const auto first = static_cast<unsigned char>(last.empty() ? ' ' : last[0]);
  if (first != '#' && first != '%' && plain_first(first)) return;
  while (!help.empty() && blank_line(help.back())) help.pop_back();
}

// The help lines of a row, read into room the row's `room` gives: the texts after the name, the
// blank ones at the end taken off.
inline void read_row_help(std::span<const std::string_view> texts, LineRoom& room, TextLines& help) {
  const std::size_t end = help_end(texts);
  const std::size_t count = end > 1 ? end - 1 : 0;
  room.read_lines(help, count > 0 ? texts.data() + 1 : nullptr, count);
  drop_blank_tail(texts, end, help);
}

std::span<const std::string_view> texts_of(const PackedTexts& texts) {
  return texts ? std::span<const std::string_view>(*texts) : std::span<const std::string_view>{};
}

}  // namespace

TextLines help_lines(const PackedTexts& texts, std::pmr::memory_resource* arena) {
  const std::span<const std::string_view> all = texts_of(texts);
  const std::size_t end = help_end(all);
  TextLines out(end > 1 ? end - 1 : 0, arena);
  for (std::size_t i = 1; i < end; ++i) out.push_parsed(all[i], arena);
  drop_blank_tail(all, end, out);
  return out;
}

TextLines help_lines(const PackedTexts& texts, LineRoom& room) {
  TextLines out;
  read_row_help(texts_of(texts), room, out);
  return out;
}

void name_and_help(const PackedTexts& texts, LineRoom& room, GameText& name, TextLines& help) {
  const std::span<const std::string_view> all = texts_of(texts);
  if (all.empty()) {
    name = GameText{};
    help = TextLines{};
    return;
  }
  name.assign_parsed(all.front(), room.arena());
  read_row_help(all, room, help);
}

}  // namespace tovel::codex
