/*
 * Builds whole field areas from made-up archives and checks the state inside them. A build picks
 * the scene for the type and selector, generates the field, turns the generated objects into
 * placed ones with hit meshes and animations, and then sets up the type's systems. Many tests
 * generate the same field a second time from the same record and compare, which works because
 * generation depends only on the table and the parameters. The tests also cover the texts of
 * failed builds and the restoring of a saved record.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "field_area_fixture.h"
#include "field_fixture.h"
#include "tovel/data/field.h"
#include "tovel/data/field/generate.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/area.h"
#include "tovel/world/field/area.h"
#include "tovel/world/field/state.h"
#include "tovel/world/systems/field_types.h"

namespace tovel::field {
namespace {

using testing::field_archive;
using testing::field_build;
using testing::field_record;
using testing::field_table;
using testing::FieldFiles;

// `state` points into the object that `area` owns, so it is valid only while this Built lives.
// Moving a Built keeps it valid, since the area itself stays in place.
struct Built {
  std::unique_ptr<world::Area> area;
  FieldState* state = nullptr;
};

// A failed build is reported here and comes back with a null state, which the callers must check
// before they use it.
Built build(const FieldTable& table, const ArchiveRef& assets, const world::AreaRecord& record,
            std::int32_t selector = 0) {
  auto area = build_field_area(table, field_build(assets, record, selector));
  if (!area) {
    ADD_FAILURE() << area.error();
    return {};
  }
  FieldState* state = field_of(**area);
  return {std::move(*area), state};
}

// A type can fail by having no field or by lying past the table; the other cases spoil one file
// each in an archive for type 1. The error need only contain the text, as some messages carry
// more, such as an offset.
TEST(BuildFieldArea, EachFailingStepGivesItsText) {
  struct Case {
    const char* name;
    std::uint32_t type;
    FieldFiles files;
    std::string text;
  } kCases[] = {
      {"a type without a field", 4, {}, "field type 4 has no field"},
      {"a type past the table", 11, {}, "field type 11 has no field"},
      {"no scene file", 1, {.scene = "other"}, "field_eff"},
      {"no ground file", 1, {.ground = false}, "fld_grass1"},
      {"a missing animation", 1, {.entrance_clip = false}, "ANM_enter"},
      {"a broken hit chunk", 1, {.broken_hit = true}, "Hit chunk runs past the end at 0x"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const world::AreaRecord record = field_record(c.type);
    auto area = build_field_area(field_table(), field_build(field_archive(c.files), record));
    ASSERT_FALSE(area);
    EXPECT_NE(area.error().find(c.text), std::string::npos) << area.error();
    // For the missing animation the message must be the bare name and nothing else.
    if (c.name == std::string_view("a missing animation")) {
      EXPECT_EQ(area.error(), "ANM_enter");
    }
  }
}

// Selector 2 reads backqrs and any other selector backqrs2, each at the field's type. An empty or
// absent entry falls back to "field_eff". The archive holds its scene under the expected name, so
// choosing another one fails the build as well as the comparison.
TEST(BuildFieldArea, TakesTheSceneOfTheSelectorsListOrTheDefault) {
  FieldTable table = test::render_field_table();
  table.back.backqrs[1] = "fld_first";
  table.back.backqrs[2] = "";
  table.back.backqrs2[2] = "fld_second";
  // Type 2 gets the same background table in the second list as in the first, to go with the scene
  // name set above.
  table.back.bgtbl2[2] = table.back.bgtbl[2];
  struct Case {
    const char* name;
    std::uint32_t type;
    std::int32_t selector;
    std::string scene;
  } kCases[] = {{"selector 2 takes the first list", 1, 2, "fld_first"},
                {"another selector the second", 2, 0, "fld_second"},
                {"an empty entry of the first list", 2, 2, "field_eff"},
                {"no entry in the second list", 1, 0, "field_eff"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const world::AreaRecord record = field_record(c.type);
    const Built b = build(table, field_archive({.scene = c.scene}), record, c.selector);
    ASSERT_NE(b.state, nullptr);
    EXPECT_EQ(b.state->scene->name, c.scene);
  }
}

// The extra file is optional: without it the build succeeds and the pointer stays null, so users
// of `extra` have to test it.
TEST(BuildFieldArea, GoesOnWithoutTheExtraFile) {
  const world::AreaRecord record = field_record(1);
  const Built with = build(field_table(), field_archive(), record);
  const Built without = build(field_table(), field_archive({.extra = false}), record);
  ASSERT_NE(with.state, nullptr);
  ASSERT_NE(without.state, nullptr);
  EXPECT_NE(with.state->extra, nullptr);
  EXPECT_EQ(without.state->extra, nullptr);
}

TEST(BuildFieldArea, HoldsTheGeneratedFieldItsCommonPartAndItsObjects) {
  const world::AreaRecord record = field_record(1);
  const Built b = build(field_table(), field_archive(), record);
  ASSERT_NE(b.state, nullptr);
  const FieldState& s = *b.state;
  // The same table and parameters give the same field, so this second copy shows what the build
  // started from.
  auto generated = Field::generate(field_table(), field_params(record));
  ASSERT_TRUE(generated);
  EXPECT_EQ(s.field->map, generated->map);
  EXPECT_EQ(b.area->type_id(), world::AreaType::Field);
  EXPECT_EQ(s.common.bounds, (world::Bounds{0, 0, kFieldSide, kFieldSide}));
  EXPECT_EQ(s.start, (ps2f::Vec4{generated->start_pos[0], generated->start_pos[1], generated->start_pos[2], ps2f::kOne}));
  EXPECT_EQ(s.colour, s.info->colour);
  EXPECT_EQ(s.saved, world::FieldSave::fresh());
  EXPECT_EQ(s.value, 7);

  // One object a generated one; kinds 3 and 4 stand in their cells, the rest are plain.
  ASSERT_EQ(s.objects.size(), generated->objects.size());
  std::size_t in_cells = 0;
  for (std::size_t i = 0; i < s.objects.size(); ++i) {
    const FieldObject& o = s.objects[i];
    EXPECT_EQ(o.kind, static_cast<std::int32_t>(generated->objects[i].kind));
    const bool cell = o.kind >= 3 && o.kind <= 6;
    // An object belongs either to the plain list, exactly once, or to a cell, never to both.
    EXPECT_EQ(std::ranges::count(s.plain, i), cell ? 0 : 1) << i;
    if (cell) {
      // The first cell coordinate is the major one: cell (5, 1) is entry 5 * kCells + 1.
      const std::size_t at = static_cast<std::size_t>(o.cell[0]) * kCells + static_cast<std::size_t>(o.cell[1]);
      in_cells += s.cell_objects[at] >= 0;
    }
    // The build leaves the ids in ascending order.
    EXPECT_TRUE(std::ranges::is_sorted(o.ids));
    // An object is animated exactly when its generated kind names a model.
    EXPECT_EQ(o.anim.has_value(), generated->objects[i].info->model.has_value());
  }
  EXPECT_GT(in_cells, 0u);

  // Every rock and the entrance bring their own hit mesh; only the first entrance's are
  // near after the build, at its position.
  std::size_t meshes = 0;
  for (const FieldObject& o : s.objects) {
    // The objects keep the generated order, so an object's offset in the array finds its generated
    // partner.
    const std::string_view name = generated->objects[&o - s.objects.data()].info->name;
    EXPECT_EQ(o.hits.size(), name == "CLP_rock" || name == "CLP_enter" ? 1u : 0u) << name;
    meshes += o.hits.size();
  }
  EXPECT_EQ(s.hits.size(), meshes);
  // Searches by the `kind` member; kind 0 is an entrance.
  const auto first = std::ranges::find(s.objects, 0, &FieldObject::kind);
  ASSERT_NE(first, s.objects.end());
  ASSERT_EQ(s.active_meshes.size(), 1u);
  EXPECT_EQ(s.active_meshes[0].placement, ps2f::Mat4::from_translation(first->position));
}

// Models are found by name in the scene and kept as indices, so a cover's stored index has to
// match a fresh lookup of its mesh name.
TEST(BuildFieldArea, FindsThePiecesCoversAndTheCellPieceObject) {
  const world::AreaRecord record = field_record(1);
  const Built b = build(field_table(), field_archive(), record);
  ASSERT_NE(b.state, nullptr);
  const FieldState& s = *b.state;
  ASSERT_EQ(s.pieces.size(), kCells * kCells);
  EXPECT_TRUE(std::ranges::all_of(s.pieces, &FieldPiece::present));
  EXPECT_EQ(s.piece_object, s.scene->object_index("OBJ_piece"));
  ASSERT_EQ(s.covers.size(), s.field->covers.size());
  for (std::size_t i = 0; i < s.covers.size(); ++i) {
    EXPECT_EQ(s.covers[i].kind, 1);
    EXPECT_EQ(s.covers[i].model, s.scene->object_index(s.field->covers[i].mesh));
  }
}

// The area goes on drawing from the generator's state, so one draw more or less in the build would
// shift every later random result. The expected state is worked out by repeating the draws on a
// copy.
TEST(BuildFieldArea, TheAreasRandomStateIsTheGeneratorsAfterTheCommonList) {
  const world::AreaRecord record = field_record(1);
  const Built b = build(field_table(), field_archive(), record);
  ASSERT_NE(b.state, nullptr);
  auto generated = Field::generate(field_table(), field_params(record));
  ASSERT_TRUE(generated);
  ASSERT_TRUE(b.state->common.rng);
  // Of type 1's common list only the field creature draws: its chance, then its four
  // draws of place when it is there.
  Rng after = generated->rng;
  // The && matters: with an object value of 5 or more not even the chance is drawn. Otherwise a
  // remainder of 86 to 99 adds the four draws of place, so the build takes 0, 1 or 5 draws in all.
  if (generated->params.object < 5 && after.next() % 100 > 85) {
    for (int i = 0; i < 4; ++i) after.next();
  }
  EXPECT_EQ(b.state->common.rng->seed, after.seed);
  EXPECT_EQ(b.state->common.rng->count, after.count);
}

// The order of the entries is part of what is checked, not just their presence. The lowest bit of
// the field's variant chooses between the two variant lists, so the expected list is put together
// from the state that was built.
TEST(BuildFieldArea, BuildsListAThenTheVariantThenListB) {
  for (std::uint32_t type : {0u, 7u, 9u, 10u}) {
    SCOPED_TRACE(type);
    const world::AreaRecord record = field_record(type);
    const Built b = build(field_table(), field_archive(), record);
    ASSERT_NE(b.state, nullptr);
    const systems::FieldTypeInfo& info = *systems::field_type_info(type);
    std::vector<std::uint64_t> expected;
    for (auto list : {info.list_a, info.variants[b.state->variant & 1], info.list_b})
      for (const systems::SystemDesc& d : list) expected.push_back(d.kind);
    std::vector<std::uint64_t> built;
    for (const systems::SystemEntry& e : b.state->systems.entries) built.push_back(e.kind);
    EXPECT_EQ(built, expected);
    // Two empty lists would compare equal, so the types chosen here must have some systems.
    EXPECT_FALSE(expected.empty());
  }
}

// The build leaves a fresh record in the state, so two members are changed first; otherwise a
// restore that did nothing would pass.
TEST(RestoreFieldRecord, TakesTheSavedRecord) {
  const world::AreaRecord record = field_record(1);
  const Built b = build(field_table(), field_archive(), record);
  ASSERT_NE(b.state, nullptr);
  world::FieldSave saved = world::FieldSave::fresh();
  saved.value = 9;
  // The bits of 1.0f.
  saved.state[2].y = 0x3F800000u;
  const std::array<std::int32_t, systems::kSavedValues> values{};
  restore_field_record(*b.area, values, saved);
  EXPECT_EQ(b.state->saved, saved);
}

}  // namespace
}  // namespace tovel::field
