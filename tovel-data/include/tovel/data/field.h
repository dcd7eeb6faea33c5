#pragma once
// The `field` and `statics` groups: what the random-field builder and the field drawing
// take from the console's field generator (QRS and mesh names of the eleven field types,
// the object tables, the generator's constants, the mesh offsets, the backgrounds), and
// the static model and object tables the area systems place scenery from.
//
// Every text views into the group's bytes, which the store keeps for the process.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/store.h"
#include "tovel/data/table_reader.h"
#include "tovel/data/volume.h"

namespace tovel {

inline constexpr std::size_t kFieldTypes = 11;
template <class T>
using PerFieldType = std::array<T, kFieldTypes>;

// One row of a field object table.
struct FieldObject {
  std::optional<std::string_view> model;
  std::string_view name;
  std::uint8_t object_type = 0;  // 0 to 3
  // The object's extent in cells of the builder's 40 × 40 placement grid.
  std::int32_t extent_a = 0;
  std::int32_t extent_b = 0;
  std::uint8_t code = 0;
  std::int32_t flags = 0;  // the builder tests bits 1 and 2 against the cells it covers

  bool operator==(const FieldObject&) const = default;
};

using ObjectList = std::vector<FieldObject>;

// One console object-table set: per field type, one of FieldTable::object_tables.
struct ObjectTableSet {
  std::string_view name;
  PerFieldType<const ObjectList*> tables{};
};

struct PercentRow {
  std::int32_t value = 0;
  std::int32_t kind = 0;  // 0 to 4 or 7
  std::int32_t percent = 0;
};

// A piece number and its cell offset, as the console's mesh setter makes them.
struct MeshOffset {
  std::uint8_t id = 0;
  std::int8_t row = 0;
  std::int8_t column = 0;

  static constexpr std::int64_t kGrid = 80;  // cells a side

  // The ground cell this offset names from a base cell, by the first list's wrap: 80 is
  // taken off a sum of 80 or more once, 79 is added to a negative sum. The index may lie
  // outside the grid.
  std::int64_t ground_index(std::int32_t base_row, std::int32_t base_column) const;
  // The cell by the second list's wrap, each sum taken modulo 80: always 0 to 6399.
  std::int64_t wrapped_index(std::int32_t base_row, std::int32_t base_column) const;

  bool operator==(const MeshOffset&) const = default;
};

// A piece of the first list and the ground cell's value (0 outside the grid).
struct GroundPiece {
  std::uint8_t id = 0;
  std::uint32_t value = 0;
  bool operator==(const GroundPiece&) const = default;
};

// The first list's offset placed on the ground grid.
GroundPiece ground_piece(const MeshOffset& offset, std::span<const std::uint32_t> grid, std::int32_t base_row,
                         std::int32_t base_column);
// The second list's offset placed on the drawing's second grid: the cell's value shifted
// left by 8 with the piece number below it. A cell past the grid's end is the index stop.
std::uint32_t wrapped_piece(const MeshOffset& offset, std::span<const std::uint32_t> grid, std::int32_t base_row,
                            std::int32_t base_column);

struct BgRow {
  std::optional<std::string_view> name;
  std::array<std::string_view, 6> texts{};
  std::array<std::int32_t, 6> values{};
};

struct FieldBack {
  PerFieldType<std::string_view> backqrs{};
  PerFieldType<std::optional<std::string_view>> backqrs2{};
  PerFieldType<std::vector<BgRow>> bgtbl;
  PerFieldType<std::vector<BgRow>> bgtbl2;
  PerFieldType<std::vector<std::string_view>> bg_mat_names;
  PerFieldType<std::vector<std::string_view>> bg_mat_names2;
  std::vector<std::string_view> aurora;
};

// The record holds pointers into its own object tables: it can be moved, which keeps
// the lists where they are, but not copied.
struct FieldTable {
  std::uint32_t volume_num = 0;
  PerFieldType<std::optional<std::string_view>> fieldqrs{};
  PerFieldType<std::optional<std::string_view>> fieldqrs2{};
  PerFieldType<std::vector<std::string_view>> base_mesh_names;
  PerFieldType<std::vector<std::string_view>> small_mesh_names;
  std::vector<ObjectList> object_tables;
  ObjectTableSet enter_objects, lake_objects, key_objects, sub_objects, base_objects, tree_objects;
  // Per field type, how many draws the builder's generator skips at step min(k, 9).
  PerFieldType<std::array<std::uint16_t, 10>> field_words{};
  std::vector<std::int32_t> no_entrance;
  std::vector<std::int32_t> lake_fields;
  std::vector<std::int32_t> tree_rows;
  std::array<std::int32_t, 4> divide{};  // base counts of object kinds 1 to 4
  std::vector<PercentRow> percent;
  std::array<std::uint32_t, 3> hills{};  // single-precision factors, as bit patterns
  std::array<std::int32_t, 6> large_hill{};
  std::array<std::int32_t, 4> small_hill{};
  std::array<std::string_view, 2> effqrs{};
  // Whether the placement distance is a square root or the summed squares themselves.
  bool dist_sqrt = false;
  std::array<std::vector<MeshOffset>, 4> mesh_offsets;
  FieldBack back;

  FieldTable() = default;
  FieldTable(FieldTable&&) = default;
  FieldTable& operator=(FieldTable&&) = default;
  FieldTable(const FieldTable&) = delete;
  FieldTable& operator=(const FieldTable&) = delete;

  static FieldTable read(store::TableReader& r);

  // How many objects of kind 0 to 4 or 7 the builder places for a value at a hill level.
  // Kinds 0 and 7 are one object; kinds 1 to 4 start from their `divide` count, which
  // each matching `percent` row divides (a row holding 0 leaves it), then scale by the
  // level's hill factor in console float arithmetic. Another kind is the caller's fault.
  std::uint32_t object_count(std::int32_t kind, std::int32_t value, std::uint32_t level) const;
};

struct StaticModelPart {
  std::uint8_t kind = 0;  // 0 to 3
  std::string_view name;
  std::optional<std::string_view> extra;
  std::int32_t value = 0;
};

struct StaticModel {
  std::string_view name;
  std::int32_t value = 0;
  std::vector<std::string_view> files;
  std::vector<StaticModelPart> parts;
};

struct StaticObjectPart {
  std::uint8_t kind = 0;  // 0 to 3
  std::optional<std::string_view> first;
  std::optional<std::string_view> second;  // loaded as a QRS file when present
  std::optional<std::string_view> extra;
  std::int32_t value = 0;
};

struct StaticObject {
  std::string_view name;
  std::int32_t value = 0;
  std::vector<std::string_view> files;
  std::vector<StaticObjectPart> parts;
};

struct StaticStream {
  std::string_view name;
  std::vector<std::string_view> names;
};

struct StaticsTable {
  std::vector<StaticModel> models;
  std::vector<StaticObject> objects;
  std::vector<StaticStream> streams;

  static StaticsTable read(store::TableReader& r);
};

namespace store {

// The volume's `field` group, loaded once.
inline const FieldTable& field(Volume volume) {
  return instance().group<FieldTable>(volume, Group::Field, &FieldTable::read);
}
std::expected<const FieldTable*, std::string> field_checked(Volume volume);

// The volume's `statics` group, loaded once and handed out as a copy; its texts still
// view into the store's bytes.
inline StaticsTable statics(Volume volume) {
  return instance().group<StaticsTable>(volume, Group::Statics, &StaticsTable::read);
}
std::expected<const StaticsTable*, std::string> statics_checked(Volume volume);

}  // namespace store

}  // namespace tovel
