#pragma once
// The console rows the table store reads: for each console struct type that a table
// group takes from volume 1's debugging information, its members in offset order, each
// with the declaration the console gives it and the shape it has in a table file (the
// grammar of store::member_shape). The build holds every row it derives against this
// list (names, offsets and integer widths: a file holds the same bytes whatever the
// sign) before it writes a file, so that a disc whose rows differ stops the build
// instead of giving the game a file it would misread. The test discs' debugging
// information is written from the same list.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::store {

struct ConsoleMember {
  // snake_case; empty for a member known only by its place in the row.
  std::string_view name;
  // Bytes from the row's start in PS2 memory; none where only the member is known (the
  // member then follows the one before it at its natural alignment).
  std::optional<std::uint32_t> offset;
  // The console's declaration: "i8" "u8" "i16" "u16" "i32" "u32" "f32", "str" (a char
  // pointer), "ptr" (any other pointer), "char[N]", "T[N]" of one of those, or "@Type",
  // a nested row of that type.
  std::string_view console;
  // What the table file holds for it, where the manifest's layout for the member is not
  // the plain conversion of the declaration; "-" for a member the file leaves out.
  std::string_view written = {};
};

struct ConsoleRow {
  std::string_view type;
  std::vector<ConsoleMember> members;
  // The row's bytes in PS2 memory; 0 for the end of the last member.
  std::uint32_t size = 0;
};

std::span<const ConsoleRow> console_rows();
// The row of that console type, or none for a type the store has no row of.
const ConsoleRow* console_row(std::string_view type);

// What the member is in a table file ("i16", "opt(text)", "{i16,u8,u8}"); empty for a
// member the file leaves out.
std::string console_shape(const ConsoleMember& member);
// The row's members as a record shape: "{i16,u8,u8}".
std::string console_shape(const ConsoleRow& row);

// Where each member lies in the row and how big the row is: given offsets, else the
// natural alignment of the declarations (4 for pointers, ints and floats).
struct ConsolePlace {
  std::vector<std::uint32_t> offsets;
  std::uint32_t size = 0;
  std::uint32_t align = 1;
};
ConsolePlace console_place(const ConsoleRow& row);

}  // namespace tovel::store
