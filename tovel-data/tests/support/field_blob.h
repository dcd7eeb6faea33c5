#pragma once
// field.bin and statics.bin for tests, in the placement generator's order. Rows with
// texts are given with owned strings; rows without reuse the records' own types.
//
//   tovel::test::FieldBlob f;
//   f.object_tables = {{{.name = "tree"}}};
//   f.percent.push_back({.value = 1, .kind = 7, .percent = 2});
//   auto bytes = f.bytes();
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovel/data/field.h"

namespace tovel::test {

template <class T>
using Eleven = std::array<T, kFieldTypes>;

struct FieldObjectRow {
  std::optional<std::string> model;
  std::string name;
  std::uint8_t object_type = 0;
  std::int32_t extent_a = 0;
  std::int32_t extent_b = 0;
  std::uint8_t code = 0;
  std::int32_t flags = 0;
};

struct ObjectSetRow {
  std::string name;
  Eleven<std::int32_t> indices{};
};

struct BgRowSpec {
  std::optional<std::string> name;
  std::array<std::string, 6> texts;
  std::array<std::int32_t, 6> values{};
};

struct FieldBlob {
  std::uint32_t volume_num = 1;
  Eleven<std::optional<std::string>> fieldqrs, fieldqrs2;
  Eleven<std::vector<std::string>> base_mesh_names, small_mesh_names;
  std::vector<std::vector<FieldObjectRow>> object_tables{{}};  // one empty table: sets name it
  std::array<ObjectSetRow, 6> sets{{{"EnterObjTABLE"}, {"LakeObjTABLE"}, {"KeyObjTABLE"}, {"SubObjTABLE"},
                                     {"BaseObjTABLE"}, {"TreeObjTABLE"}}};
  Eleven<std::array<std::uint16_t, 10>> field_words{};
  std::vector<std::int32_t> no_entrance, lake_fields, tree_rows;
  std::array<std::int32_t, 4> divide{};
  std::vector<PercentRow> percent;
  std::array<std::uint32_t, 3> hills{};
  std::array<std::int32_t, 6> large_hill{};
  std::array<std::int32_t, 4> small_hill{};
  std::array<std::string, 2> effqrs;
  std::uint8_t dist_sqrt = 0;
  std::array<std::vector<MeshOffset>, 4> mesh_offsets;
  Eleven<std::string> backqrs;
  Eleven<std::optional<std::string>> backqrs2;
  Eleven<std::vector<BgRowSpec>> bgtbl, bgtbl2;
  Eleven<std::vector<std::string>> bg_mat_names, bg_mat_names2;
  std::vector<std::string> aurora;

  std::vector<std::uint8_t> bytes() const;
};

// The group file the store reads back as `table` (whose object sets point into its own
// object_tables).
std::vector<std::uint8_t> field_table_bytes(const FieldTable& table);

struct StaticModelPartRow {
  std::uint8_t kind = 0;
  std::string name;
  std::uint8_t tag = 0;  // a text follows for 1 and 2
  std::string extra;
  std::int32_t value = 0;
};

struct StaticObjectPartRow {
  std::uint8_t kind = 0;
  std::optional<std::string> first, second;
  std::uint8_t tag = 0;
  std::string extra;
  std::int32_t value = 0;
};

template <class Part>
struct StaticRow {
  std::string name;
  std::int32_t value = 0;
  std::vector<std::string> files;
  std::vector<Part> parts;
};

struct StaticStreamRow {
  std::string name;
  std::vector<std::string> names;
};

struct StaticsBlob {
  std::vector<StaticRow<StaticModelPartRow>> models;
  std::vector<StaticRow<StaticObjectPartRow>> objects;
  std::vector<StaticStreamRow> streams;

  std::vector<std::uint8_t> bytes() const;
};

}  // namespace tovel::test
