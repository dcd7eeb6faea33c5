/*
 * Builds field tables and field QRS files in memory. expected_field_table is the base,
 * render_field_table adds background rows and mesh offsets to it, and FieldScene::file makes a
 * light and ground through the QRS builders. The object sets hold pointers into the table's
 * object_tables, so the lists must be in place before link_object_sets runs.
 */
#include "field_fixture.h"

#include <gtest/gtest.h>

namespace tovel::test {

FieldTable expected_field_table() {
  FieldTable t;
  t.volume_num = 1;
  for (std::size_t type = 0; type < kFieldTypes; ++type) {
    if (type != 4) t.fieldqrs[type] = "fld_grass";
    t.base_mesh_names[type] = {"OBJ_ground"};
    t.small_mesh_names[type] = {"MSH_cover0", "MSH_cover1", "MSH_cover2"};
  }
  // The lists stand in FieldList order, because link_object_sets picks them by that index.
  t.object_tables = {
      {{.model = "ANM_enter", .name = "CLP_enter", .extent_a = 2, .extent_b = 2, .flags = 2}},
      {{.model = "ANM_lake", .name = "CLP_lake", .extent_a = 1, .extent_b = 1}},
      {{.name = "CLP_rock", .extent_a = 2, .extent_b = 2, .flags = 2}, {.name = "CLP_post", .extent_a = 1, .extent_b = 1}},
      {{.name = "CLP_hut", .extent_a = 1, .extent_b = 2, .flags = 4}, {.name = "CLP_well", .extent_a = 1, .extent_b = 1, .flags = 8}},
      {{.name = "CLP_tower", .extent_a = 1, .extent_b = 1, .flags = 8}, {.name = "CLP_wall", .extent_a = 2, .extent_b = 1}},
      {{.name = "CLP_tree0", .extent_a = 1, .extent_b = 1},
       {.name = "CLP_tree1", .extent_a = 1, .extent_b = 1},
       {.name = "CLP_tree2", .extent_a = 1, .extent_b = 1},
       {.name = "CLP_tree3", .extent_a = 1, .extent_b = 1},
       {.name = "CLP_tree0", .extent_a = 1, .extent_b = 1}},
  };
  link_object_sets(t);
  // The first four words of a type take words[0] and the other six words[1]: type 5 gets 721 four
  // times, then 1621 six times. Types without a case here stay at 0.
  for (std::size_t type = 0; type < kFieldTypes; ++type) {
    std::uint16_t words[2] = {0, 0};
    if (type == 0) words[0] = words[1] = 112;
    if (type == 2 || type == 3) words[0] = words[1] = 21;
    if (type == 5 || type == 6) words[0] = 721, words[1] = 1621;
    for (std::size_t w = 0; w < 10; ++w) t.field_words[type][w] = words[w < 4 ? 0 : 1];
  }
  t.no_entrance = {113, 112, 111, 110, 109, 82, 81, 80, 79, 78, 57, 56, 55, 54, 53, 42, 41, 40, 39, 28};
  t.lake_fields = {10, 2, 3, 9, 8};
  t.tree_rows = {1};
  t.divide = {20, 30, 35, 35};
  t.percent = {{7, 1, 2}, {7, 3, 3}, {7, 4, 2}, {1, 4, 6}};
  t.hills = {0x3F4CCCCD, 0x3F666666, 0x3F800000};
  t.large_hill = {3, 1, 5, 1, 8, 1};
  t.small_hill = {10, 20, 10, 10};
  t.effqrs = {"eff_field", "ANM_lake"};
  return t;
}

FieldTable render_field_table() {
  FieldTable t = expected_field_table();
  for (auto& rows : t.back.bgtbl) rows = {BgRow{.name = "OBJ_piece", .texts = {"LGT_sun"}}};
  // Must follow the loop, which replaces whole lists and would drop this row.
  t.back.bgtbl[1].push_back(BgRow{.texts = {"LGT_moon"}});
  t.mesh_offsets[0] = {{1, 0, 0}, {2, 1, 1}};
  t.mesh_offsets[1] = {{3, -1, 0}};
  return t;
}

qrs::QrsIndex FieldScene::file() const {
  QrsBuilder q;
  const std::int32_t id = q.object(light);
  if (ground) q.object("OBJ_ground");
  q.anim(AnimBuilder(id, 4).ambient(0x00404040).light(0, 1, kinds, controllers), words);
  auto index = qrs::QrsIndex::read(q.build());
  // ADD_FAILURE marks the test as failed but lets it run on, so the caller still gets an index, an
  // empty one.
  if (!index) ADD_FAILURE() << index.error().display();
  return index ? std::move(*index) : qrs::QrsIndex{};
}

// Indexes object_tables from 0 to 5 unchecked, so it needs at least six lists. The stored
// addresses go stale when the elements move.
void link_object_sets(FieldTable& t) {
  const std::pair<ObjectTableSet*, FieldList> sets[] = {{&t.enter_objects, kEnter}, {&t.lake_objects, kLake},
                                                        {&t.key_objects, kKey},     {&t.sub_objects, kSub},
                                                        {&t.base_objects, kBase},   {&t.tree_objects, kTree}};
  for (auto [set, list] : sets)
    for (auto& entry : set->tables) entry = &t.object_tables[list];
}

}  // namespace tovel::test
