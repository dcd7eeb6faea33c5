// The shared readers. The volume-1 addresses they hold are carried to the volume being
// read; a program read past a loaded segment fails with the program's own message.
#include "tovel/gen/readers.h"

#include <fmt/format.h>

#include <algorithm>
#include <tuple>

#include "tovel/data/fatal.h"
#include "tovel/gen/codescan.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/locate.h"
#include "tovel/gen/volume.h"

namespace tovel::manifest {

// Wraps a reader so a failure says which field it came from; a value passes through untouched. An
// error "V: no gp" from volume V becomes "V: group.field: no gp".
CustomReader naming(std::string group, std::string field, CustomReader reader) {
  return CustomReader([where = std::move(group) + "." + std::move(field), reader = std::move(reader)](
                          const ProgramHandle& h) -> std::expected<Value, std::string> {
    auto v = reader(h);
    if (v) return v;
    const std::string vol(Volume::from_index(h.volume).upper());
    // The view points into v's error, so v has to stay alive until the message is formatted.
    std::string_view why = v.error();
    // Many readers already put the volume in front of their message. It is cut here, colon and
    // space included, so the final text names the volume once.
    if (why.starts_with(vol + ": ")) why.remove_prefix(vol.size() + 2);
    return std::unexpected(fmt::format("{}: {}: {}", vol, where, why));
  });
}

using Read = std::expected<Value, std::string>;

// Ends the rows at the one whose item i is exactly the text t. The four-iterator std::equal
// compares lengths too, so a longer text that merely starts with t does not end them. An item that
// isn't bytes does not end them either, while a row too short to have item i is fatal.
RowEnd text_item_end(std::string t, std::size_t i) {
  return RowEnd([t = std::move(t), i](const Value& row) {
    const auto& items = row.as_list();
    if (i >= items.size()) fatal(fmt::format("a row of {} items has no item {}", items.size(), i));
    const Value& item = items[i];
    return item.is_bytes() && std::equal(item.as_bytes().begin(), item.as_bytes().end(), t.begin(), t.end());
  });
}

RowEnd is_minus_one() {
  return RowEnd([](const Value& row) { return row.is_int() && row.as_int() == -1; });
}

// Ends an opcode list at -1, but not at a -1 that is an operand. With {5, 2} in the table, the
// rows 5, -1, 7, -1 end at the last one: 5 makes the next two rows skip the test.
RowEnd pattern_end(std::vector<std::pair<std::int64_t, std::uint32_t>> operands) {
  auto table = std::make_shared<const std::vector<std::pair<std::int64_t, std::uint32_t>>>(std::move(operands));
  // A fresh counter per read: a read that failed while operands were owed must not make
  // the next read skip rows.
  return RowEnd::per_read([table] {
    return RowEnd::Test([table, skip = std::uint32_t{0}](const Value& row) mutable {
      if (skip > 0) {
        --skip;
        return false;
      }
      Int128 op = row.as_int();
      skip = 0;
      // An opcode missing from the table has no operands. The loop runs to the end, so the last of
      // two entries with the same code wins.
      for (const auto& [code, count] : *table)
        if (code == op) skip = count;
      return op == -1;
    });
  });
}

// Reads one entry of a table that has a 4-byte entry per volume. h.volume counts from zero, so
// index 2 reads 8 bytes past the carried address.
CustomReader read_volume_entry(Layout layout, std::uint32_t address) {
  return CustomReader([layout = std::move(layout), address](const ProgramHandle& h) -> Read {
    auto at = codescan::carry(h, address);
    if (!at) return std::unexpected(at.error());
    return layout::read(layout, h, *at + 4u * h.volume);
  });
}

// Finds a table by the address its function builds in registers, for tables that have no fixed
// address to carry.
CustomReader read_built_table(Layout layout, std::uint32_t function) {
  return CustomReader([layout = std::move(layout), function](const ProgramHandle& h) -> Read {
    auto at = codescan::carry(h, function);
    if (!at) return std::unexpected(at.error());
    auto code = codescan::prologue(h, *at);
    if (!code) return std::unexpected(code.error());
    std::optional<std::uint32_t> table;
    // A later pair overwrites an earlier one, so the last address built before the first jr $ra is
    // taken. Each step also looks at word i + 1, so the prologue must hold one word more than
    // kPrologueWords.
    for (std::uint32_t i = 0; i < codescan::kPrologueWords && (*code)[i] != mips::kJrRa; ++i)
      if (auto a = mips::lui_addiu((*code)[i], (*code)[i + 1])) table = a;
    if (!table) return std::unexpected(fmt::format("0x{:08x} builds no table", *at));
    return layout::read(layout, h, *table);
  });
}

// The address comes from the read program's own symbols, so nothing is carried.
CustomReader read_symbol_rows(Layout layout, std::string symbol) {
  return CustomReader([layout = std::move(layout), symbol = std::move(symbol)](const ProgramHandle& h) -> Read {
    const Symbol* s = h->symbol(symbol);
    if (s == nullptr) return std::unexpected(fmt::format("no {}", symbol));
    return layout::read(layout, h, s->value);
  });
}

// Goes from the carried function to the callee of its unnamed call number k, and reads the first
// table that callee uses.
CustomReader read_code_lines(Layout layout, std::uint32_t k, std::uint32_t function) {
  return CustomReader([layout = std::move(layout), k, function](const ProgramHandle& h) -> Read {
    auto at = codescan::carry(h, function);
    if (!at) return std::unexpected(at.error());
    auto f = codescan::function_at(h, *at);
    if (!f) return std::unexpected(f.error());
    auto calls = codescan::unnamed_calls(h, **f);
    if (!calls) return std::unexpected(calls.error());
    // k counts from zero: k = 2 needs at least three unnamed calls.
    if (k >= calls->size())
      return std::unexpected(fmt::format("0x{:08x} makes {} unnamed calls", *at, calls->size()));
    auto table = codescan::first_table(h, (*calls)[k]);
    if (!table) return std::unexpected(table.error());
    return layout::read(layout, h, *table);
  });
}

// Picks the blocks by name from volume index 0's gcmn symbols, then reads each at its place in the
// volume asked for. The value is a list of [name, carried address, rows].
CustomReader read_symbol_blocks(std::string suffix, std::string type, std::uint32_t stride) {
  return CustomReader([suffix = std::move(suffix), type = std::move(type), stride](const ProgramHandle& h) -> Read {
    auto sal = volume::program(0, "gcmn");
    if (!sal) return std::unexpected(sal.error());
    auto section = (*sal)->overlay_section("gcmn");
    std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>> found;
    for (const Symbol& s : (*sal)->symbols()) {
      // Without a gcmn section every symbol is skipped, and the reader gives an empty list, not an
      // error.
      if (s.type != 1 || !section || s.section != *section || !s.name.ends_with(suffix)) continue;
      found.emplace_back(s.name, s.value, s.size);
    }
    // Sorting puts equal entries side by side, which std::unique needs, and fixes the order of the
    // blocks by name, then address.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    Layout row = manifest::dwarf_row(type);
    Value::List blocks;
    for (const auto& [name, address, size] : found) {
      auto carried = locate::translate(h.volume, std::string_view("gcmn"), address);
      if (!carried) return std::unexpected(carried.error());
      // translate can fail outright or succeed with no address; the second case is an error here
      // too.
      if (!*carried) return std::unexpected(codescan::not_found(h.volume, address));
      // The row count comes from the symbol's size in volume index 0, whichever volume is read.
      // Size 50 with stride 16 gives 3 rows and drops the rest; stride 0 gives none and avoids the
      // division.
      std::uint32_t n = stride == 0 ? 0 : size / stride;
      auto rows = layout::read(Layout::rows_fixed(row, n, stride), h, **carried);
      if (!rows) return rows;
      blocks.push_back(Value::list({Value::text(name), Value::integer(**carried), std::move(*rows)}));
    }
    return Value::list(std::move(blocks));
  });
}

}  // namespace tovel::manifest
