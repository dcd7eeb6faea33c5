#include "field_blob.h"

#include "placement_builder.h"

namespace tovel::test {
namespace {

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

void tagged(TableBytes& b, std::uint8_t tag, const std::string& extra) {
  b.u8(tag);
  if (tag == 1 || tag == 2) b.text(extra);
}

template <class Part, class F>
void static_rows(TableBytes& b, const std::vector<StaticRow<Part>>& rows, F&& put_part) {
  counted(b, rows, [&](const StaticRow<Part>& row) {
    b.text(row.name).i32(row.value);
    texts(b, row.files);
    counted(b, row.parts, put_part);
  });
}

}  // namespace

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

}  // namespace tovel::test
