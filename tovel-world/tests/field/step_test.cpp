/*
 * Checks how a frame picks what to draw on a field that wraps at its edges: the window of cells
 * around the focus, the distance to an object's nearest image, the fade at that distance and the
 * list built from them. The small functions are tested on plain numbers, and refresh_visible on a
 * few objects placed by hand, so that the expected list can be written out. The last test runs the
 * whole update on a built field, where the list changes on step frames and stays as it was on
 * others.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "field_area_fixture.h"
#include "float_bits.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/area.h"
#include "tovel/world/field/area.h"
#include "tovel/world/field/state.h"
#include "tovel/world/systems/field_types.h"

namespace tovel::field {
namespace {

using ps2f::Vec4;
using test::bits;
using test::real;

// A point on the ground plane: z is a zero word and w is one.
Vec4 at(float x, float y) { return {bits(x), bits(y), 0, ps2f::kOne}; }

// The window runs from 6 cells before the focus to 5 after it. A focus at 47999 is in column 39 of
// 1200 units each, so it covers 33 to 44, and 40 to 44 wrap to 0 to 4.
TEST(FieldVisibleCells, AreTwelveColumnsAndRowsAroundTheFocusWrapped) {
  struct Case {
    const char* name;
    float x;
    std::vector<std::uint32_t> columns;
  } kCases[] = {
      {"a focus at 0 reaches back to column 34", 0.0f, {34, 35, 36, 37, 38, 39, 0, 1, 2, 3, 4, 5}},
      {"a focus in column 39 reaches on to column 4", 47999.0f, {33, 34, 35, 36, 37, 38, 39, 0, 1, 2, 3, 4}},
      {"a focus in column 20 stays inside", 24000.0f, {14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto cells = visible_cells(bits(c.x), bits(c.x));
    std::vector<std::uint32_t> columns, rows;
    // A cell's number is column * 40 + row. Each run of 12 shares a column, so every twelfth entry
    // gives the columns and the first 12 give the rows.
    for (std::size_t i = 0; i < cells.size(); i += 12) columns.push_back(cells[i] / 40);
    for (std::size_t i = 0; i < 12; ++i) rows.push_back(cells[i] % 40);
    EXPECT_EQ(columns, c.columns) << "columns outer";
    EXPECT_EQ(rows, c.columns) << "rows inner";
  }
}

TEST(FieldVisibleCells, AFocusFarOutsideTheFieldStillNamesItsCells) {
  for (float at : {-1.0e6f, 1.0e7f, -48000.0f, 96001.0f}) {
    SCOPED_TRACE(at);
    // Cell numbers are unsigned, so a column left negative by the wrap would turn up here as a
    // huge number.
    for (std::uint32_t cell : visible_cells(bits(at), bits(at))) EXPECT_LT(cell, kCells * kCells);
  }
}

// A plain object loses its fade over 1000 units and is dropped past 9600: at 9100 it is 1 - 500 /
// 1000 = 0.5. A cell object loses it over 500 and is not held at 0: at 7000 it is 1 - 300 / 500 =
// 0.4, at 8600 it is 1 - 1900 / 500 = -2.8. Neither goes above 1.
TEST(FieldFades, PlainObjectsFadeFrom8600AndCellObjectsFrom6700) {
  struct Case {
    const char* name;
    float distance;
    std::optional<float> plain;
    float cell;
  } kCases[] = {
      {"near", 100.0f, 1.0f, 1.0f},
      {"no distance", 0.0f, 1.0f, 1.0f},
      {"where a cell object starts to fade", 6700.0f, 1.0f, 1.0f},
      {"a cell object at 7000", 7000.0f, 1.0f, 0.4f},
      {"where a plain object starts to fade", 8600.0f, 1.0f, -2.8f},
      {"half way", 9100.0f, 0.5f, -3.8f},
      {"the plain list's last distance", 9600.0f, 0.0f, -4.8f},
      {"beyond it", 9600.5f, std::nullopt, -4.801f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto plain = plain_fade(bits(c.distance));
    ASSERT_EQ(plain.has_value(), c.plain.has_value());
    if (plain) {
      EXPECT_NEAR(real(*plain), *c.plain, 1e-6f);
    }
    EXPECT_NEAR(real(cell_fade(bits(c.distance))), c.cell, 1e-5f);
  }
}

// The image may lie outside the field: 47000 seen from 0 becomes -1000, one field width of 48000
// less, and a y of 200 seen from 47800 becomes 48200, which is 400 away.
TEST(FieldNearestImage, MeasuresToTheNearestImageAroundTheView) {
  struct Case {
    const char* name;
    Vec4 object, view;
    float x, y, distance;
  } kCases[] = {
      {"47000 away in x", at(47000.0f, 0.0f), at(0.0f, 0.0f), -1000.0f, 0.0f, 1000.0f},
      {"across the far edge in y", at(300.0f, 200.0f), at(300.0f, 47800.0f), 300.0f, 48200.0f, 400.0f},
      {"plainly near", at(3000.0f, 4000.0f), at(0.0f, 0.0f), 3000.0f, 4000.0f, 5000.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto [image, d] = nearest_image(1, c.object, c.view);
    EXPECT_EQ(real(image.x), c.x);
    EXPECT_EQ(real(image.y), c.y);
    EXPECT_EQ(real(d), c.distance);
  }
}

// A hand-placed object: kinds 3 to 6 go into their cells unless kept in the plain list.
struct HandObject {
  std::int32_t kind = 0;
  Vec4 position;
  // Puts an object of kind 3 to 6 into the plain list all the same.
  bool plain = false;
};

// A field of hand-placed objects, one hit mesh each, no animations.
struct HandField {
  FieldState state;
  explicit HandField(std::vector<HandObject> objects) {
    state.scene = desktop::QrsFile::empty();
    // -1 marks a cell without an object, since 0 is a valid index.
    state.cell_objects.fill(-1);
    for (auto [kind, position, plain] : objects) {
      FieldObject o;
      o.kind = kind;
      o.position = position;
      o.cell = {ps2f::to_i32(ps2f::div(position.x, kSiteSize)), ps2f::to_i32(ps2f::div(position.y, kSiteSize))};
      // The size before the new mesh is added is that mesh's index, so this must come before
      // emplace_back. The object's own index below is taken in the same way.
      o.hits = {state.hits.size()};
      state.hits.emplace_back();
      const std::size_t index = state.objects.size();
      if (kind >= 3 && kind <= 6 && !plain)
        state.cell_objects[static_cast<std::size_t>(o.cell[0]) * kCells + static_cast<std::size_t>(o.cell[1])] =
            static_cast<std::int32_t>(index);
      else
        state.plain.push_back(index);
      state.objects.push_back(o);
    }
    // One flag for each hit mesh, all off, sized once all the objects are in.
    state.active.assign(state.hits.size(), 0);
  }
  // The focus chooses the cells and the view gives the distances, so both are moved together.
  void refresh(const Vec4& view) {
    state.focus_x = view.x;
    state.focus_y = view.y;
    refresh_visible(state, view);
  }
};

TEST(FieldRefresh, ListsCellObjectsThenThePlainListByOrderKey) {
  HandField f({{6, at(500.0f, 500.0f), true},  // 0: plain, drawn first of all
               {0, at(1000.0f, 0.0f)},        // 1: plain, before the rest
               {2, at(2000.0f, 0.0f)},        // 2: plain
               {3, at(3000.0f, 3000.0f)},     // 3: in its cell
               {7, at(20000.0f, 0.0f)},       // 4: plain, out of sight
               {1, at(47000.0f, 100.0f)},     // 5: plain, near across the edge
               {4, at(30000.0f, 30000.0f)}});  // 6: in a cell out of sight
  f.refresh(at(0.0f, 0.0f));
  // Cell objects lead, then the plain ones follow grouped by key, and objects with the same key
  // keep their index order, as 1 and 5 do. Object 4 is missing because 20000 is past the 9600
  // limit.
  const std::vector<FieldDraw> expected{{3, kKeyPlain}, {2, kKeyPlain}, {1, kKeyNear}, {5, kKeyNear}, {0, kKeyFirst}};
  EXPECT_EQ(f.state.draws, expected);
  EXPECT_FALSE(f.state.objects[4].visible);
  EXPECT_FALSE(f.state.objects[6].visible);
  EXPECT_EQ(real(f.state.objects[5].wrapped.x), -1000.0f);
  EXPECT_EQ(f.state.objects[3].fade, ps2f::kOne);
  // The near objects' meshes stand at their images, in index order.
  ASSERT_EQ(f.state.active_meshes.size(), 5u);
  // Five objects are in sight, 0, 1, 2, 3 and 5, so the mesh at position 4 is object 5's.
  EXPECT_EQ(f.state.active_meshes[4].placement, ps2f::Mat4::from_translation(f.state.objects[5].wrapped));
}

TEST(FieldRefresh, APlainObjectGoneFarTakesItsMeshesAlongButACellObjectKeepsThem) {
  HandField f({{2, at(1000.0f, 0.0f)}, {3, at(1000.0f, 1000.0f)}});
  f.refresh(at(0.0f, 0.0f));
  EXPECT_EQ(f.state.active_meshes.size(), 2u);
  f.refresh(at(24000.0f, 24000.0f));
  EXPECT_TRUE(f.state.draws.empty());
  // Both objects are now out of sight. The plain object's flag is cleared, while the cell object's
  // stays on and its mesh remains the one active.
  EXPECT_EQ(f.state.active, (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(f.state.active_meshes.size(), 1u);
}

struct FrameRig {
  battle::Camera camera;
  SaveData save = SaveData::zeroed();
  Mt19937 random;
  world::AreaFrame frame(const Vec4& view, bool step) {
    world::AreaFrame f{camera, save, view, random};
    f.step = step;
    return f;
  }
};

TEST(FieldUpdate, RebuildsTheDrawListOnStepFramesOnly) {
  const world::AreaRecord record = testing::field_record(1);
  auto made = build_field_area(testing::field_table(), testing::field_build(testing::field_archive(), record));
  ASSERT_TRUE(made) << made.error();
  world::Area& area = **made;
  FieldState& s = *field_of(area);
  EXPECT_EQ(s.info->full.size(), 15u);
  EXPECT_EQ(s.info->draw_only.size(), 2u);
  FrameRig rig;
  area.note_entry_xy(s.start.x, s.start.y);
  auto first = rig.frame(s.start, true);
  area.update(first);
  const std::vector<FieldDraw> near_start = s.draws;
  ASSERT_FALSE(near_start.empty());

  // Far off on a frame the world does not step: the old list stays.
  const Vec4 far{ps2f::add(s.start.x, bits(24000.0f)), ps2f::add(s.start.y, bits(24000.0f)), 0, ps2f::kOne};
  // Half a field away in both directions is as far as a wrapped field allows, so the list from the
  // start cannot fit here.
  area.note_entry_xy(far.x, far.y);
  auto idle = rig.frame(far, false);
  area.update(idle);
  EXPECT_EQ(s.draws, near_start);
  // The focus has moved even though the list has not, so the next step frame already works from
  // the new place.
  EXPECT_EQ(s.focus_x, far.x);
  auto stepped = rig.frame(far, true);
  area.update(stepped);
  EXPECT_NE(s.draws, near_start);
}

}  // namespace
}  // namespace tovel::field
