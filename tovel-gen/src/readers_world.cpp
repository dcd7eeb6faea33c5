// The world group's readers: the towns' navigation tables, whose counts lie in other
// tables or in the lines themselves, the walking PCs' tables that only their code finds,
// and the map icons, whose row counts are their symbols' sizes.
#include <fmt/format.h>

#include <algorithm>

#include "tovel/data/bytes.h"
#include "tovel/gen/codescan.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/locate.h"
#include "tovel/gen/manifest.h"
#include "tovel/gen/readers.h"
#include "tovel/gen/seams.h"

namespace tovel::manifest {

namespace {

using Read = std::expected<Value, std::string>;

constexpr std::uint32_t kNaviMarkTable = 0x00619408;            // gcmn, i16 per town
constexpr std::uint32_t kNaviMapTownTable = 0x00619420;         // gcmn, a landmark list per town
constexpr std::uint32_t kNaviMainLinesOfTownTable = 0x00619440;  // gcmn, a line list per town
constexpr std::uint32_t kTowns = 5;
// How many line pointers read_navi_lines takes for each town, in the order of the town table; the
// tables' ends are not looked for.
constexpr std::uint32_t kTownLines[kTowns] = {8, 10, 10, 18, 14};
constexpr std::uint32_t kLandmarkStride = 48;
constexpr std::uint32_t kIconPosStride = 36;
constexpr std::uint32_t kFieldMapIconStride = 24;
constexpr std::uint32_t kFieldTypes = 11;
// Rows of `npcTbl` before the sign PCs.
constexpr std::size_t kFirstSignRow = 180;

std::string vol_name(std::uint8_t volume) { return std::string(Volume::from_index(volume).upper()); }

// A table of the scan, or the reader's message where the scan found none.
std::expected<std::uint32_t, std::string> scanned(const ProgramHandle& h, std::uint32_t WalkingPcTables::*table,
                                                  std::string_view none) {
  // `table` is a pointer to member, so one helper serves each single-table reader, which names its
  // field and the message for a zero address.
  auto found = find_walking_pc_tables(h.volume);
  if (!found) return std::unexpected(found.error());
  if ((*found).*table == 0) return std::unexpected(std::string(none));
  return (*found).*table;
}

}  // namespace

// The seven words fill the struct by position, so the answer's order must match the order of its
// fields. Zero words are let through here; the readers decide which of them mean a missing table.
std::expected<WalkingPcTables, std::string> find_walking_pc_tables(std::uint8_t volume) {
  auto answer = seam::find(kWalkingPcSeam, volume);
  if (!answer) {
    // This compares with the whole text that seam::find builds. If the wording changes there and
    // not here, the seam's own message is passed on instead of this one.
    if (answer.error() == fmt::format("{}: {} is not ported yet", vol_name(volume), kWalkingPcSeam))
      return std::unexpected(fmt::format("{}: the walking-PC code scan is not ported yet", vol_name(volume)));
    return std::unexpected(answer.error());
  }
  const seam::Answer& w = *answer;
  if (w.size() != 7)
    return std::unexpected(fmt::format("{}: the walking-PC code scan gave {} words, not 7", vol_name(volume), w.size()));
  return WalkingPcTables{w[0], w[1], w[2], w[3], w[4], w[5], w[6]};
}

CustomReader read_navi_landmarks() {
  // The row layout is worked out when the reader is made, and the lambda keeps its own copy
  // because it runs after this function has returned.
  const Layout row = dwarf_row("qrLandmark");
  return CustomReader([row](const ProgramHandle& h) -> Read {
    auto marks = codescan::carry(h, kNaviMarkTable);
    if (!marks) return std::unexpected(marks.error());
    auto towns = codescan::carry(h, kNaviMapTownTable);
    if (!towns) return std::unexpected(towns.error());
    Value::List out;
    for (std::uint32_t t = 0; t < kTowns; ++t) {
      auto n = h->read(*marks + 2 * t, 2);
      if (!n) return std::unexpected(n.error());
      // The sign matters: 0xffff must become -1, which gives one row below, and not 65535, which
      // would give 65536.
      const auto last = static_cast<std::int16_t>(le::u16(n->data()));
      auto at = h->read_u32(*towns + 4 * t);
      if (!at) return std::unexpected(at.error());
      // The navigation reads the landmark after a town's last, which is the next town's first.
      const std::uint32_t count = last < 1 ? 1u : static_cast<std::uint32_t>(last) + 1;
      // A last landmark of 5 reads six rows, and zero or a negative one reads a single row.
      auto rows = layout::read(Layout::rows_fixed(row, count, kLandmarkStride), h, *at);
      if (!rows) return rows;
      out.push_back(std::move(*rows));
    }
    return Value::list(std::move(out));
  });
}

CustomReader read_navi_lines() {
  return CustomReader([](const ProgramHandle& h) -> Read {
    auto table = codescan::carry(h, kNaviMainLinesOfTownTable);
    if (!table) return std::unexpected(table.error());
    Value::List out;
    for (std::uint32_t t = 0; t < kTowns; ++t) {
      auto town = h->read_u32(*table + 4 * t);
      if (!town) return std::unexpected(town.error());
      // The count is fixed per town, so a zero pointer doesn't end the list; it is kept as none
      // and later lines hold their index.
      auto lines = codescan::words(h, *town, kTownLines[t]);
      if (!lines) return std::unexpected(lines.error());
      Value::List kept;
      for (std::uint32_t line : *lines) {
        if (line == 0) {
          kept.push_back(Value::none());
          continue;
        }
        // A line holds its own two lengths: a at byte 2, b at byte 2a + 3.
        auto a = h->read(line + 2, 1);
        if (!a) return std::unexpected(a.error());
        // With a = 3, b is read at byte 9. If b = 2, the line is 2 * 3 + 2 + 4 = 12 bytes long,
        // from byte 0 to 11, and both length bytes are part of what is kept.
        auto b = h->read(line + 2 * std::uint32_t{(*a)[0]} + 3, 1);
        if (!b) return std::unexpected(b.error());
        auto bytes = h->read(line, 2 * std::uint32_t{(*a)[0]} + std::uint32_t{(*b)[0]} + 4);
        if (!bytes) return std::unexpected(bytes.error());
        Value::List run;
        run.reserve(bytes->size());
        for (std::uint8_t x : *bytes) run.push_back(Value::integer(x));
        kept.push_back(Value::list(std::move(run)));
      }
      out.push_back(Value::list(std::move(kept)));
    }
    return Value::list(std::move(out));
  });
}

CustomReader read_tvpc_weapon_names() {
  return CustomReader([](const ProgramHandle& h) -> Read {
    auto table = scanned(h, &WalkingPcTables::tvpc_weapons, "qrRtownPC builds no TV PCs' weapons");
    if (!table) return std::unexpected(table.error());
    // No count is passed, so the table's own end must stop the read, unlike the sign PCs' table
    // below.
    return layout::read(Layout::texts_to_null(), h, *table);
  });
}

// The table's length isn't in the scan's answer. It is taken from the battle group's `npcs`, whose
// rows from kFirstSignRow on each have one entry here, so a change to that field's rows changes
// this read too.
CustomReader read_sign_weapon_names() {
  return CustomReader([](const ProgramHandle& h) -> Read {
    auto table = scanned(h, &WalkingPcTables::sign_weapons, "no sign PCs' weapons");
    if (!table) return std::unexpected(table.error());
    auto groups = manifest::groups();
    if (!groups) return std::unexpected(groups.error());
    const Group* battle = find_group(**groups, "battle");
    if (battle == nullptr || !battle->built) return std::unexpected(std::string("no battle group"));
    auto npcs = std::find_if(battle->fields.begin(), battle->fields.end(),
                             [](const GroupField& f) { return f.name == "npcs"; });
    if (npcs == battle->fields.end()) return std::unexpected(std::string("no npcs"));
    // The battle group is read once per volume and thread; the world's build reuses it.
    auto values = locate::read_group(h, *battle, h.volume);
    if (!values) return std::unexpected(values.error());
    // The group's values stand in the same order as its fields, so the field's position finds its
    // value.
    const std::size_t rows = (**values)[static_cast<std::size_t>(npcs - battle->fields.begin())].as_list().size();
    // 190 rows leave 10 names. The comparison keeps the unsigned subtraction from wrapping when
    // there are 180 rows or fewer, which leave none.
    const auto n = static_cast<std::uint32_t>(rows > kFirstSignRow ? rows - kFirstSignRow : 0);
    return layout::read(Layout::rows_fixed(Layout::opt_ptr(Layout::text()), n), h, *table);
  });
}

CustomReader read_search_marks() {
  return CustomReader([](const ProgramHandle& h) -> Read {
    auto found = find_walking_pc_tables(h.volume);
    if (!found) return std::unexpected(found.error());
    if (found->search_marks == 0) return std::unexpected(std::string("no SEARCH marks"));
    auto pointers = codescan::words(h, found->search_marks, found->search_rows);
    if (!pointers) return std::unexpected(pointers.error());
    // Several rows may point to one list. Repeats are dropped because list lengths come from the
    // gaps between addresses, and a repeat would make a gap of zero.
    std::vector<std::uint32_t> distinct;
    for (std::uint32_t p : *pointers)
      if (p != 0) distinct.push_back(p);
    // Both the unique step and the binary search below need ascending addresses.
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    // A length needs two different addresses; with one, the step back to i - 1 below would go
    // under zero.
    if (distinct.size() < 2) return std::unexpected(std::string("too few SEARCH rows"));
    // A list reaches up to the next one; the last is as long as the one before it.
    const auto entries = [&](std::uint32_t p) {
      auto it = std::lower_bound(distinct.begin(), distinct.end(), p);
      const std::size_t i = static_cast<std::size_t>(it - distinct.begin());
      // For lists at 0x100, 0x120 and 0x130 the lengths are 8 and 4 entries, and the last one
      // borrows the 4.
      const std::size_t k = i + 1 < distinct.size() ? i : i - 1;
      return (distinct[k + 1] - distinct[k]) / 4;
    };
    // An entry is four signed bytes, which is the 4 that the gaps are divided by.
    const Layout entry = Layout::array(4, Layout::int_of(IntKind::I8));
    Value::List out;
    // The walk goes over the pointers as read, not the sorted ones, so the rows keep their order,
    // their repeats and their empty places.
    for (std::uint32_t p : *pointers) {
      if (p == 0) {
        out.push_back(Value::none());
        continue;
      }
      auto rows = layout::read(Layout::rows_fixed(entry, entries(p)), h, p);
      if (!rows) return rows;
      out.push_back(std::move(*rows));
    }
    return Value::list(std::move(out));
  });
}

CustomReader read_search_dummies() {
  return CustomReader([](const ProgramHandle& h) -> Read {
    auto table = scanned(h, &WalkingPcTables::search_dummies, "no SEARCH dummies");
    if (!table) return std::unexpected(table.error());
    // As with the TV PCs' weapons, the answer gives only the address and the read ends by what the
    // table holds.
    return layout::read(Layout::texts_to_null(), h, *table);
  });
}

CustomReader read_walk_extra_rows() {
  return CustomReader([](const ProgramHandle& h) -> Read {
    auto found = find_walking_pc_tables(h.volume);
    if (!found) return std::unexpected(found.error());
    if (found->extra_rows == 0) return std::unexpected(std::string("qrRegisterRandomNpc builds no table"));
    // A zero count is an error with its own message, so this reader never returns an empty list
    // for it.
    if (found->extra_count == 0) return std::unexpected(std::string("no rows past the fifty"));
    return layout::read(Layout::rows_fixed(Layout::int_of(IntKind::I32), found->extra_count), h, found->extra_rows);
  });
}

// There is no pointer table to follow here: the blocks are found by symbol name and cut into
// 36-byte rows.
CustomReader read_town_icons() { return read_symbol_blocks("ICONPOS", "ICONPOS", kIconPosStride); }

CustomReader read_icon_table(std::uint32_t table) {
  const Layout row = dwarf_row("FIELDMAPICON");
  return CustomReader([row, table](const ProgramHandle& h) -> Read {
    auto at = codescan::carry(h, table);
    if (!at) return std::unexpected(at.error());
    // The table has one pointer per field type, and a zero one becomes none so that the index
    // stays the type.
    auto pointers = codescan::words(h, *at, kFieldTypes);
    if (!pointers) return std::unexpected(pointers.error());
    Value::List out;
    for (std::uint32_t p : *pointers) {
      if (p == 0) {
        out.push_back(Value::none());
        continue;
      }
      // The rows are the object that starts at the pointer, as the linker sized it.
      auto hit = h->symbol_at(p);
      // A 72-byte symbol gives three rows. The symbol must begin exactly at the pointer; if the
      // pointer falls inside one, or none is found, the count is 0 and an empty list is read,
      // which differs from the none of a zero pointer.
      const std::uint32_t n = hit && hit->offset == 0 ? hit->symbol->size / kFieldMapIconStride : 0;
      auto rows = layout::read(Layout::rows_fixed(row, n, kFieldMapIconStride), h, p);
      if (!rows) return rows;
      out.push_back(std::move(*rows));
    }
    return Value::list(std::move(out));
  });
}

}  // namespace tovel::manifest
