// The talk group: the message records the talk pages reach through the addresses the
// game keeps, listed from the volume's talk table map.
#include <algorithm>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "manifest_groups.h"
#include "tovel/data/fatal.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/locate.h"
#include "tovel/gen/manifest.h"
#include "tovel/gen/readers.h"
#include "tovel/gen/source.h"
#include "tovel/gen/volume.h"
#include "tovel/gen/seams.h"
#include "tovel/gen/talk_readers.h"

namespace tovel::talk {

namespace {

// The records behind the addresses the registry and the race keep: (group, field, records).
struct Kept {
  const char* group;
  const char* field;
  // How many records lie one after another from the address. The kept value is an address alone,
  // so the length has to be stated here.
  std::uint32_t records;
};
// The names must match fields declared in registry_group and race_group; a renamed field there
// ends in group_value's fatal error, not in a skipped entry.
constexpr Kept kKept[] = {{"registry", "done_va", 1},
                          {"race", "greet_va", 1},
                          {"race", "results_va", 9},
                          {"race", "talk_va", 1}};

}  // namespace

// Reads the whole group for the volume and returns a copy of one field's value. An unknown group
// or field name is a mistake in the program and is fatal; a failed read is returned to the caller.
std::expected<Value, std::string> group_value(std::string_view group, std::string_view field, std::uint8_t volume) {
  auto groups = manifest::groups();
  if (!groups) return std::unexpected(groups.error());
  const Group* g = manifest::find_group(**groups, group);
  if (g == nullptr) fatal(fmt::format("talk: no group {}", group));
  auto f = std::find_if(g->fields.begin(), g->fields.end(), [&](const GroupField& x) { return x.name == field; });
  if (f == g->fields.end()) fatal(fmt::format("talk: no field {}.{}", group, field));
  auto values = locate::read_group(*g, Volume::from_index(volume));
  if (!values) return std::unexpected(values.error());
  // Values come in the order of the group's fields, so the field's position in that list is also
  // its value's index.
  return (**values)[static_cast<std::size_t>(f - g->fields.begin())];
}

// Merges the kept records with the finder's answer into one list sorted by address, without
// duplicates. The result is cached by volume once complete; an error returns before that, so the
// next call tries again.
std::expected<std::vector<Table>, std::string> table_map(const ProgramHandle& h) {
  thread_local std::map<std::uint8_t, std::vector<Table>> built;
  [[maybe_unused]] static const bool forgettable = source::keep_forgettable([] { built.clear(); });
  if (auto it = built.find(h.volume); it != built.end()) return it->second;
  auto words = seam::find_or_say(kTalkTableSeam, "the talk table map", h.volume);
  if (!words) return std::unexpected(words.error());
  // Checked first because the loop below reads three words at a time and would run past the end of
  // an uneven answer.
  if (words->size() % 3 != 0) return std::unexpected(std::string("the talk table map's answer is not in threes"));
  // Keyed by address, which both sorts the tables and leaves one entry for an address found twice.
  std::map<std::uint32_t, Table> by_address;
  for (const Kept& k : kKept) {
    auto v = group_value(k.group, k.field, h.volume);
    if (!v) return std::unexpected(v.error());
    // 0 where the volume has no such record (Saltwhirl).
    if (const auto at = static_cast<std::uint32_t>(v->as_int()); at != 0) by_address[at] = Table{true, at, k.records};
  }
  // A triple is kind, address, count: the words 0, A, 3 give a record array of three rows at A,
  // and 1, B, 5 a pointer table of five words at B. The finder's entry replaces a kept one at the
  // same address, count included.
  for (std::size_t i = 0; i < words->size(); i += 3) {
    const std::uint32_t kind = (*words)[i], at = (*words)[i + 1], n = (*words)[i + 2];
    if (kind > 1) return std::unexpected(fmt::format("the talk table map's table at 0x{:08x} is of kind {}", at, kind));
    by_address[at] = Table{kind == 0, at, n};
  }
  std::vector<Table> out;
  for (auto& [at, t] : by_address) out.push_back(t);
  built[h.volume] = out;
  return out;
}

namespace {

using Read = std::expected<Value, std::string>;

Layout listed(Layout row) { return Layout::rows_fixed(std::move(row), 0); }
// The same 12-byte record as the message row, but with the name and text left as raw addresses.
// Record 2's text address is at 2 * 12 + 8 = 32 bytes from the array's start.
Layout record_va() {
  return form::RowStruct::make("RecordVa", 12, {{"name", 4, Layout::int_of(IntKind::U32)}, {"str", 8, Layout::int_of(IntKind::U32)}},
                               "Where a record's name and text are: the addresses it holds.");
}

// Makes a reader for one of the two kinds of table; the flag selects which are kept and how an
// entry is built. One table that cannot be read fails the whole field, so a partial list is not
// returned.
CustomReader tables_of(bool records) {
  return CustomReader([records](const ProgramHandle& h) -> Read {
    auto map = table_map(h);
    if (!map) return std::unexpected(map.error());
    Value::List out;
    for (const Table& t : *map) {
      if (t.records != records) continue;
      // The order of the values added here has to match the fields of MsgRecords or MsgPointers in
      // talk_group: address first, then rows and their addresses, or then the words.
      Value::List entry{Value::integer(t.address)};
      if (records) {
        auto rows = layout::read(Layout::rows_fixed(manifest::ev_msg_data_rows(), t.count), h, t.address);
        if (!rows) return rows;
        // A second pass over the same bytes with the same count, so entry i of both lists
        // describes the same record: its text in one, the addresses it came from in the other.
        auto addresses = layout::read(Layout::rows_fixed(record_va(), t.count), h, t.address);
        if (!addresses) return addresses;
        entry.push_back(std::move(*rows));
        entry.push_back(std::move(*addresses));
      } else {
        auto words = layout::read(Layout::rows_fixed(Layout::int_of(IntKind::U32), t.count), h, t.address);
        if (!words) return words;
        entry.push_back(std::move(*words));
      }
      out.push_back(Value::list(std::move(entry)));
    }
    return Value::list(std::move(out));
  });
}

}  // namespace

CustomReader read_record_arrays() { return tables_of(true); }
CustomReader read_entries() { return tables_of(false); }

}  // namespace tovel::talk

namespace tovel::manifest {

Group talk_group() {
  using talk::listed;
  using talk::record_va;
  const Layout u32 = Layout::int_of(IntKind::U32);
  // These rows match no struct in the game's memory. The reader assembles them, and the layout
  // gives names to the parts in the order it adds them.
  const Layout records = form::RowStruct::make(
      "MsgRecords", 0, {{"va", 0, u32}, {"records", 4, listed(ev_msg_data_rows())}, {"addresses", 8, listed(record_va())}},
      "A record array (`qrEvMsgData[]`), where the volume keeps it, and the addresses its records hold (a table read as "
      "text shows them).");
  const Layout pointers = form::RowStruct::make("MsgPointers", 0, {{"va", 0, u32}, {"words", 4, listed(u32)}},
                                                "A pointer table (`qrEvMsgData *[]` or `**[]`), its words the addresses "
                                                "it holds.");
  std::vector<GroupField> f;
  // No address or Saltwhirl value is set, unlike the race's fields: the map is asked on that
  // volume too and simply gets no kept records there.
  f.push_back(GroupField{.layout = form::Custom{naming("talk", "records", talk::read_record_arrays()), listed(records)},
                         .module = "gcmn",
                         .name = "records",
                         .doc = "The record arrays, by address."});
  f.push_back(GroupField{.layout = form::Custom{naming("talk", "pointers", talk::read_entries()), listed(pointers)},
                         .module = "gcmn",
                         .name = "pointers",
                         .doc = "The pointer tables, by address."});
  return Group{"talk", "Talk",
               "The records the talk pages reach through the addresses the game keeps (`npcTbl`, the save, `spcMsgTbl`).",
               std::move(f)};
}

}  // namespace tovel::manifest
