/*
 * Writes field.bin and statics.bin images from rows with owned strings, and turns a FieldTable
 * back into such rows. Small helpers put counted lists, texts and tagged parts into one
 * TableBytes, and the two bytes methods call them in file order, so moving a statement moves bytes
 * in the file. field_table_bytes has no layout of its own: it fills a FieldBlob and lets
 * FieldBlob::bytes write it.
 */
#include "field_blob.h"

#include "placement_builder.h"

namespace tovel::test {
namespace {

// An empty list is the count 0 alone. Calls nest, as for object_tables, where each inner table
// gets a count of its own.
template <class List, class F>
void counted(TableBytes& b, const List& list, F&& put) {
  b.u32(static_cast<std::uint32_t>(list.size()));
  for (const auto& v : list) put(v);
}

void texts(TableBytes& b, const std::vector<std::string>& list) {
  counted(b, list, [&](const std::string& s) { b.text(s); });
}

void bg_rows(TableBytes& b, const std::vector<BgRowSpec>& rows) {
  counted(b, rows, [&](const BgRowSpec& row) {
    b.option_text(row.name);
    for (const auto& t : row.texts) b.text(t);
    for (std::int32_t v : row.values) b.i32(v);
  });
}

// Only tags 1 and 2 carry a text. For other tags extra is dropped even when filled in, so a test
// that sets extra must set the tag too.
void tagged(TableBytes& b, std::uint8_t tag, const std::string& extra) {
  b.u8(tag);
  if (tag == 1 || tag == 2) b.text(extra);
}

// Model and object rows share this head of name, value and files; put_part writes the parts, where
// they differ.
template <class Part, class F>
void static_rows(TableBytes& b, const std::vector<StaticRow<Part>>& rows, F&& put_part) {
  counted(b, rows, [&](const StaticRow<Part>& row) {
    b.text(row.name).i32(row.value);
    texts(b, row.files);
    counted(b, row.parts, put_part);
  });
}

}  // namespace

// Per-type arrays are written whole, one after the other: all of fieldqrs and then all of
// fieldqrs2, not in pairs by type.
std::vector<std::uint8_t> FieldBlob::bytes() const {
  TableBytes b;
  b.u32(volume_num);
  for (const auto& q : fieldqrs) b.option_text(q);
  for (const auto& q : fieldqrs2) b.option_text(q);
  for (const auto& l : base_mesh_names) texts(b, l);
  for (const auto& l : small_mesh_names) texts(b, l);
  counted(b, object_tables, [&](const std::vector<FieldObjectRow>& table) {
    counted(b, table, [&](const FieldObjectRow& o) {
      b.option_text(o.model).text(o.name).u8(o.object_type).i32(o.extent_a).i32(o.extent_b).u8(o.code).i32(o.flags);
    });
  });
  for (const auto& set : sets) {
    b.text(set.name);
    for (std::int32_t i : set.indices) b.i32(i);
  }
  for (const auto& row : field_words)
    for (std::uint16_t w : row) b.u16(w);
  for (const auto* list : {&no_entrance, &lake_fields, &tree_rows})
    counted(b, *list, [&](std::int32_t v) { b.i32(v); });
  for (std::int32_t d : divide) b.i32(d);
  counted(b, percent, [&](const PercentRow& p) { b.i32(p.value).i32(p.kind).i32(p.percent); });
  for (std::uint32_t h : hills) b.u32(h);
  for (std::int32_t v : large_hill) b.i32(v);
  for (std::int32_t v : small_hill) b.i32(v);
  for (const auto& e : effqrs) b.text(e);
  b.u8(dist_sqrt);
  for (const auto& list : mesh_offsets)
    counted(b, list, [&](const MeshOffset& m) {
      // Row and column can be negative and go out as their low eight bits, so row -1 becomes the
      // byte 255.
      b.u8(m.id).u8(static_cast<std::uint8_t>(m.row)).u8(static_cast<std::uint8_t>(m.column));
    });
  for (const auto& q : backqrs) b.text(q);
  for (const auto& q : backqrs2) b.option_text(q);
  for (const auto& rows : bgtbl) bg_rows(b, rows);
  for (const auto& rows : bgtbl2) bg_rows(b, rows);
  for (const auto& l : bg_mat_names) texts(b, l);
  for (const auto& l : bg_mat_names2) texts(b, l);
  texts(b, aurora);
  return b.bytes();
}

std::vector<std::uint8_t> StaticsBlob::bytes() const {
  TableBytes b;
  static_rows(b, models, [&](const StaticModelPartRow& p) {
    b.u8(p.kind).text(p.name);
    tagged(b, p.tag, p.extra);
    b.i32(p.value);
  });
  static_rows(b, objects, [&](const StaticObjectPartRow& p) {
    b.u8(p.kind).option_text(p.first).option_text(p.second);
    tagged(b, p.tag, p.extra);
    b.i32(p.value);
  });
  counted(b, streams, [&](const StaticStreamRow& s) {
    b.text(s.name);
    texts(b, s.names);
  });
  return b.bytes();
}

std::vector<std::uint8_t> field_table_bytes(const FieldTable& t) {
  // Keeps an absent text apart from an empty one, so that option_text is handed the same case the
  // table held.
  const auto text = [](std::optional<std::string_view> v) -> std::optional<std::string> {
    if (!v) return std::nullopt;
    return std::string(*v);
  };
  const auto names = [](const auto& list) { return std::vector<std::string>(list.begin(), list.end()); };
  FieldBlob f;
  f.volume_num = t.volume_num;
  for (std::size_t k = 0; k < kFieldTypes; ++k) {
    f.fieldqrs[k] = text(t.fieldqrs[k]);
    f.fieldqrs2[k] = text(t.fieldqrs2[k]);
    f.base_mesh_names[k] = names(t.base_mesh_names[k]);
    f.small_mesh_names[k] = names(t.small_mesh_names[k]);
    f.backqrs[k] = std::string(t.back.backqrs[k]);
    f.backqrs2[k] = text(t.back.backqrs2[k]);
    for (const auto& [rows, out] :
         {std::pair{&t.back.bgtbl[k], &f.bgtbl[k]}, std::pair{&t.back.bgtbl2[k], &f.bgtbl2[k]}})
      for (const BgRow& r : *rows) {
        out->push_back({text(r.name), {}, r.values});
        // The row was pushed with its six texts empty, since each view needs its own conversion to
        // a string; they are filled in on the row just added.
        for (std::size_t i = 0; i < 6; ++i) out->back().texts[i] = std::string(r.texts[i]);
      }
    f.bg_mat_names[k] = names(t.back.bg_mat_names[k]);
    f.bg_mat_names2[k] = names(t.back.bg_mat_names2[k]);
  }
  // A new FieldBlob already holds one empty table, which would shift the indices computed below by
  // one if it stayed.
  f.object_tables.clear();
  for (const ObjectList& list : t.object_tables) {
    std::vector<FieldObjectRow> rows;
    for (const FieldObject& o : list)
      rows.push_back({text(o.model), std::string(o.name), o.object_type, o.extent_a, o.extent_b, o.code, o.flags});
    f.object_tables.push_back(std::move(rows));
  }
  const std::array<const ObjectTableSet*, 6> sets = {&t.enter_objects, &t.lake_objects, &t.key_objects,
                                                     &t.sub_objects,   &t.base_objects, &t.tree_objects};
  // A set entry points into t.object_tables, and its distance from the first table is the index to
  // store: a pointer to the third table gives 2. The subtraction is only defined when t's sets
  // point into t's own lists. The set names are not taken from t; they stay as FieldBlob starts
  // them.
  for (std::size_t s = 0; s < sets.size(); ++s)
    for (std::size_t k = 0; k < kFieldTypes; ++k)
      f.sets[s].indices[k] = static_cast<std::int32_t>(sets[s]->tables[k] - t.object_tables.data());
  f.field_words = t.field_words;
  f.no_entrance = t.no_entrance;
  f.lake_fields = t.lake_fields;
  f.tree_rows = t.tree_rows;
  f.divide = t.divide;
  f.percent = t.percent;
  f.hills = t.hills;
  f.large_hill = t.large_hill;
  f.small_hill = t.small_hill;
  f.effqrs = {std::string(t.effqrs[0]), std::string(t.effqrs[1])};
  f.dist_sqrt = t.dist_sqrt ? 1 : 0;
  f.mesh_offsets = t.mesh_offsets;
  f.aurora = names(t.back.aurora);
  return f.bytes();
}

}  // namespace tovel::test
