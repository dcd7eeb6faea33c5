/*
 * Parses the field and statics tables from a TableReader and answers questions about object counts
 * and ground pieces. The small read functions each consume one record in stored order and are
 * passed to the reader's list and array calls, so a read added, dropped or moved shifts everything
 * after it. Bad values are reported through the reader's fail, and the store functions at the end
 * return a parsed table or an error text. The texts are string views that own no characters, so
 * the data behind them must outlive the tables.
 */
#include "tovel/data/field.h"

#include <algorithm>
#include <climits>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/tables.h"

namespace tovel {
namespace {

using store::TableReader;

std::string_view read_text(TableReader& r) { return r.text(); }
std::vector<std::string_view> read_texts(TableReader& r) { return r.vec(read_text); }
std::optional<std::string_view> read_option_text(TableReader& r) { return r.option_text(); }

template <class T, class F>
PerFieldType<T> per_field_type(TableReader& r, F&& read) {
  return r.array<kFieldTypes>(read);
}

FieldObject read_object(TableReader& r) {
  FieldObject o;
  o.model = r.option_text();
  o.name = r.text();
  o.object_type = r.u8();
  if (o.object_type > 3) r.fail(fmt::format("field: object type {}", o.object_type));
  o.extent_a = r.i32();
  o.extent_b = r.i32();
  o.code = r.u8();
  o.flags = r.i32();
  return o;
}

// The set's eleven indices, each resolved as it is read; a negative one counts as too
// large, as the console's unsigned compare takes it.
ObjectTableSet read_set(TableReader& r, const std::vector<ObjectList>& tables) {
  ObjectTableSet set;
  set.name = r.text();
  for (const ObjectList*& list : set.tables) {
    // The cast turns -1 into 4294967295, so one compare rejects both ends of the range.
    const auto index = static_cast<std::uint32_t>(r.i32());
    if (index >= tables.size()) {
      r.fail(store::index_out_of_range_text(index, tables.size()));
      // Goes on after a failure so that the remaining indices are still consumed; this entry gets
      // no list.
      continue;
    }
    list = &tables[index];
  }
  return set;
}

PercentRow read_percent(TableReader& r) {
  PercentRow p;
  p.value = r.i32();
  p.kind = r.i32();
  p.percent = r.i32();
  const auto kind = static_cast<std::uint32_t>(p.kind);
  // Accepts 0 to 4 and 7, the same kinds that object_count can answer. The unsigned copy makes a
  // negative kind fail too.
  if (kind > 4 && kind != 7) r.fail(fmt::format("field: kind {}", p.kind));
  return p;
}

MeshOffset read_mesh_offset(TableReader& r) {
  MeshOffset m;
  m.id = r.u8();
  m.row = r.i8();
  m.column = r.i8();
  return m;
}

BgRow read_bg_row(TableReader& r) {
  BgRow row;
  row.name = r.option_text();
  for (auto& t : row.texts) t = r.text();
  for (auto& v : row.values) v = r.i32();
  return row;
}

std::vector<BgRow> read_bg_rows(TableReader& r) { return r.vec(read_bg_row); }

FieldBack read_back(TableReader& r) {
  FieldBack b;
  b.backqrs = per_field_type<std::string_view>(r, read_text);
  b.backqrs2 = per_field_type<std::optional<std::string_view>>(r, read_option_text);
  b.bgtbl = per_field_type<std::vector<BgRow>>(r, read_bg_rows);
  b.bgtbl2 = per_field_type<std::vector<BgRow>>(r, read_bg_rows);
  b.bg_mat_names = per_field_type<std::vector<std::string_view>>(r, read_texts);
  b.bg_mat_names2 = per_field_type<std::vector<std::string_view>>(r, read_texts);
  b.aurora = read_texts(r);
  return b;
}

// A part's kind byte: the console's switch has four cases and treats the rest as the first.
std::uint8_t part_kind(TableReader& r) {
  const std::uint8_t kind = r.u8();
  // A byte of 7 becomes 0 without an error, unlike an object type above 3, which fails the read.
  return kind >= 4 ? 0 : kind;
}

// A tag byte, and the text that only tags 1 and 2 carry.
std::optional<std::string_view> tagged_text(TableReader& r) {
  const std::uint8_t tag = r.u8();
  // No text is read for other tags; reading one would take the bytes of the next member.
  if (tag != 1 && tag != 2) return std::nullopt;
  return r.text();
}

StaticModelPart read_model_part(TableReader& r) {
  StaticModelPart p;
  p.kind = part_kind(r);
  p.name = r.text();
  p.extra = tagged_text(r);
  p.value = r.i32();
  return p;
}

StaticObjectPart read_object_part(TableReader& r) {
  StaticObjectPart p;
  p.kind = part_kind(r);
  p.first = r.option_text();
  p.second = r.option_text();
  p.extra = tagged_text(r);
  p.value = r.i32();
  return p;
}

StaticModel read_model(TableReader& r) {
  StaticModel m;
  m.name = r.text();
  m.value = r.i32();
  m.files = read_texts(r);
  m.parts = r.vec(read_model_part);
  return m;
}

StaticObject read_static_object(TableReader& r) {
  StaticObject o;
  o.name = r.text();
  o.value = r.i32();
  o.files = read_texts(r);
  o.parts = r.vec(read_object_part);
  return o;
}

StaticStream read_stream(TableReader& r) {
  StaticStream s;
  s.name = r.text();
  s.names = read_texts(r);
  return s;
}

// The first list's wrap of one coordinate: once down from 80, once up from below 0.
std::int64_t ground_wrap(std::int64_t v) {
  if (v >= MeshOffset::kGrid) return v - MeshOffset::kGrid;
  if (v < 0) return v + MeshOffset::kGrid - 1;
  return v;
}

std::int64_t modulo_wrap(std::int64_t v) {
  // The remainder takes the sign of v, so a negative one is lifted by one grid length: -81 leaves
  // -1 and becomes 79.
  const std::int64_t m = v % MeshOffset::kGrid;
  return m < 0 ? m + MeshOffset::kGrid : m;
}

}  // namespace

FieldTable FieldTable::read(TableReader& r) {
  FieldTable t;
  t.volume_num = r.u32();
  t.fieldqrs = per_field_type<std::optional<std::string_view>>(r, read_option_text);
  t.fieldqrs2 = per_field_type<std::optional<std::string_view>>(r, read_option_text);
  t.base_mesh_names = per_field_type<std::vector<std::string_view>>(r, read_texts);
  t.small_mesh_names = per_field_type<std::vector<std::string_view>>(r, read_texts);
  // Has to be read before the six sets, which keep pointers to its elements. Moving the table
  // keeps those pointers good, but growing this list later would leave them dangling, and a
  // memberwise copy would still point into the source table.
  t.object_tables = r.vec([](TableReader& r) { return r.vec(read_object); });
  for (ObjectTableSet* set :
       {&t.enter_objects, &t.lake_objects, &t.key_objects, &t.sub_objects, &t.base_objects, &t.tree_objects})
    *set = read_set(r, t.object_tables);
  for (auto& row : t.field_words)
    for (auto& w : row) w = r.u16();
  for (auto* list : {&t.no_entrance, &t.lake_fields, &t.tree_rows})
    *list = r.vec([](TableReader& r) { return r.i32(); });
  for (auto& d : t.divide) d = r.i32();
  t.percent = r.vec(read_percent);
  for (auto& h : t.hills) h = r.u32();
  for (auto& v : t.large_hill) v = r.i32();
  for (auto& v : t.small_hill) v = r.i32();
  for (auto& e : t.effqrs) e = r.text();
  // Any nonzero byte counts as true; placement_sqrt uses the flag to choose between two square
  // roots.
  t.dist_sqrt = r.u8() != 0;
  for (auto& list : t.mesh_offsets) list = r.vec(read_mesh_offset);
  t.back = read_back(r);
  return t;
}

// Starts from the divide entry of the kind and divides it by each matching percent row in turn, so
// percent acts as a divisor: 60 with rows of 2 and 3 gives 30, then 10. Each division drops its
// remainder before the next. Kinds 0 and 7 are one object whatever the tables say, and other kinds
// outside 1 to 4 are fatal.
std::uint32_t FieldTable::object_count(std::int32_t kind, std::int32_t value, std::uint32_t level) const {
  if (kind == 0 || kind == 7) return 1;
  if (kind < 1 || kind > 4) fatal(fmt::format("field: no object count for kind {}", kind));
  std::int32_t count = divide[static_cast<std::size_t>(kind - 1)];
  for (const PercentRow& p : percent) {
    if (p.kind != kind || p.value != value) continue;
    // The console's divide leaves its quotient unchanged for a zero divisor and wraps
    // the one quotient that does not fit.
    if (p.percent == 0) continue;
    if (p.percent == -1) {
      count = count == INT32_MIN ? INT32_MIN : -count;
      continue;
    }
    count /= p.percent;
  }
  // The hills entries are float bit patterns, so the product goes through ps2f and not plain
  // integer arithmetic. Levels above 2 use the last entry, and a negative result becomes 0.
  const std::uint32_t scaled = ps2f::mul(ps2f::from_i32(count), hills[std::min<std::uint32_t>(level, 2)]);
  return static_cast<std::uint32_t>(std::max(ps2f::to_i32(scaled), 0));
}

std::int64_t MeshOffset::ground_index(std::int32_t base_row, std::int32_t base_column) const {
  // Widened to 64 bits before the sum, so a base near the 32-bit limit cannot overflow.
  return ground_wrap(std::int64_t(base_row) + row) * kGrid + ground_wrap(std::int64_t(base_column) + column);
}

std::int64_t MeshOffset::wrapped_index(std::int32_t base_row, std::int32_t base_column) const {
  return modulo_wrap(std::int64_t(base_row) + row) * kGrid + modulo_wrap(std::int64_t(base_column) + column);
}

GroundPiece ground_piece(const MeshOffset& offset, std::span<const std::uint32_t> grid, std::int32_t base_row,
                         std::int32_t base_column) {
  // The single wrap may leave the index outside the grid, hence the test; such a piece keeps its
  // id and gets the value 0.
  const std::int64_t index = offset.ground_index(base_row, base_column);
  const bool on_grid = index >= 0 && index < static_cast<std::int64_t>(grid.size());
  return {offset.id, on_grid ? grid[static_cast<std::size_t>(index)] : 0};
}

std::uint32_t wrapped_piece(const MeshOffset& offset, std::span<const std::uint32_t> grid, std::int32_t base_row,
                            std::int32_t base_column) {
  const auto index = static_cast<std::size_t>(offset.wrapped_index(base_row, base_column));
  // The shift binds tighter than the or: a grid value of 3 with id 5 gives 3 * 256 + 5 = 773. The
  // top eight bits of the grid value are lost.
  return store::element(grid, index) << 8 | offset.id;
}

StaticsTable StaticsTable::read(TableReader& r) {
  StaticsTable t;
  t.models = r.vec(read_model);
  t.objects = r.vec(read_static_object);
  t.streams = r.vec(read_stream);
  return t;
}

namespace store {

// Returns a pointer to the table or the error text, so a bad table reaches the caller as a value.
std::expected<const FieldTable*, std::string> field_checked(Volume volume) {
  return instance().group_checked<FieldTable>(volume, Group::Field, &FieldTable::read);
}

std::expected<const StaticsTable*, std::string> statics_checked(Volume volume) {
  return instance().group_checked<StaticsTable>(volume, Group::Statics, &StaticsTable::read);
}

}  // namespace store

}  // namespace tovel
