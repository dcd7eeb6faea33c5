#pragma once
// The console rows the table store reads: for each console struct type that a table
// group takes from volume 1's debugging information, the members the store's records
// read, in offset order, with the shape each one has in a table file (the grammar of
// store::member_shape). The build holds every row it derives against this list (names,
// offsets and integer widths: a file holds the same bytes whatever the sign) before it
// writes a file, so that a disc whose rows differ stops the build instead of giving the
// game a file it would misread.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tovel::store {

struct ConsoleMember {
  // snake_case; empty for a member known only by its place in the row.
  std::string_view name;
  // Bytes from the row's start in PS2 memory; none where only the member is known.
  std::optional<std::uint32_t> offset;
  std::string_view shape;
};

struct ConsoleRow {
  std::string_view type;
  std::vector<ConsoleMember> members;
  // Every member the row is read with is listed; false for a type the store knows only
  // in part, whose listed members must be there and the rest are not looked at.
  bool whole = true;
};

std::span<const ConsoleRow> console_rows();
// The row of that console type, or none for a type the store has no row of.
const ConsoleRow* console_row(std::string_view type);

}  // namespace tovel::store
