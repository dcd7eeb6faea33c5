#pragma once
// The console's struct types from volume 1's DWARF 1 debugging information, turned into
// row layouts: a table whose rows are a console struct takes its members, their order,
// offsets and layouts from here rather than from a hand-kept list.
//
// Member types convert as: unsigned char and bool U8, char and signed char I8, unsigned
// short U16, short I16, unsigned int U32, int I32, float Float, bit fields BitField;
// pointers to a char of any signedness OptPtr → Text, other pointers Int U32; bounded
// arrays Array n × element (char arrays too: they are text only where a layout says so);
// typedefs their target; enums Int of their byte size, signed; nested structs nested
// RowStructs. Member names become snake_case.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/gen/dwarf.h"
#include "tovel/gen/layout.h"

namespace tovel::dtype {

// The parsed `.debug` section with its named types indexed by their full names (nested
// types joined by "::").
class TypeModel {
 public:
  static std::expected<TypeModel, std::string> parse(ByteView debug);

  const dwarf::Section& section() const { return section_; }
  // The entry of a struct, class, union, enum or typedef of that full name; a
  // definition with a size wins over a bare declaration.
  std::optional<std::uint32_t> find(std::string_view name) const;
  // The struct or class of that full name that has a size (its definition), in any
  // unit; none when the section only declares it.
  std::optional<std::uint32_t> definition(std::string_view name) const;

 private:
  dwarf::Section section_;
  std::vector<std::pair<std::string, std::uint32_t>> names_;  // sorted by name
};

// Volume 1's model, parsed once per thread from its main executable's `.debug` section.
std::expected<std::shared_ptr<const TypeModel>, std::string> types();
// Puts a model into this thread's cache (tests, and tools that hold the section already);
// forgets the layouts built from an earlier one.
void install(std::shared_ptr<const TypeModel> model);

// A member whose layout the manifest declares itself; "a.b" reaches into member a's
// nested struct. Paths use the DWARF spelling of the member names.
struct Override {
  std::string path;
  Layout layout;
};

// The RowStruct layout of a console struct (full name, nested types joined by "::").
std::expected<Layout, std::string> struct_layout(std::string_view type, const std::vector<Override>& overrides = {});

// "msgList" → "msg_list", "HTTPServer" → "http_server", "pos2X" → "pos2_x".
std::string snake_case(std::string_view name);

}  // namespace tovel::dtype

namespace tovel::manifest {

// The row layout of a console struct; a failure is a broken invariant of the build,
// which loads volume 1's DWARF before it declares any table.
Layout dwarf_row(std::string_view type, const std::vector<dtype::Override>& overrides = {});

// The rows of the message records, `qrEvMsgData`, whose `str` leads to three texts one
// after another.
Layout ev_msg_data_rows();

// A size-0 row for a reader's result: `name` Text at 0, `va` U32 at 4 and `rows`, Rows of
// the console type with no count of its own, at 8 (the reader supplies the rows).
Layout named_rows(std::string row_type, std::string_view console_type, std::string doc);

}  // namespace tovel::manifest
