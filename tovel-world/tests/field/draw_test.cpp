/*
 * Checks field drawing at three levels: the fog ramp's arithmetic, the list that plan_draws leaves
 * in the state's plan, and the layer a whole area update fills. The plan tests fill a FieldState
 * by hand, so cells, positions and model ids are exact; only the update test builds a field from
 * an archive. Coordinates are held as float bit patterns, so they go in through bits() and come
 * out through real().
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "body_fixture.h"
#include "field_area_fixture.h"
#include "float_bits.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/area.h"
#include "tovel/world/field/area.h"
#include "tovel/world/field/draw.h"
#include "tovel/world/field/state.h"

namespace tovel::field {
namespace {

using ps2f::Vec4;
using test::bits;
using test::real;

Vec4 spot(float x, float y) { return {bits(x), bits(y), 0, ps2f::kOne}; }

// The far value is 255 * (1 - 40 / 100) = 153. The line through both ends has slope (153 - 255) /
// 4000 = -0.0255 and offset 280.5.
TEST(FieldFog, RunsFrom255AtTheNearDistanceToTheOpacitysValueAtTheFar) {
  FieldFog fog;
  fog.on = true;
  fog.colour = {bits(300.0f), bits(-5.0f), bits(17.9f)};
  fog.near = bits(1000.0f);
  fog.far = bits(5000.0f);
  fog.percent = bits(40.0f);
  const FogRamp ramp = fog_ramp(fog);
  // The first component sits in the low byte: 300 clamps to 0xFF, -5 to 0x00, and 17.9 is cut to
  // 17, which is 0x11 in the third byte.
  EXPECT_EQ(ramp.colour, 0x1100FFu) << "clamped to 0 .. 255 and cut to whole numbers";
  EXPECT_FLOAT_EQ(ramp.far_value, 153.0f);
  EXPECT_FLOAT_EQ(ramp.slope * 1000.0f + ramp.offset, 255.0f);
  EXPECT_FLOAT_EQ(ramp.slope * 5000.0f + ramp.offset, 153.0f);
}

// The ground pieces and covers of a field with nothing else, seen from (12000, 12000):
// cells 4 to 15 each way are in sight.
struct PieceField {
  FieldState state;
  PieceField() {
    state.scene = desktop::QrsFile::empty();
    state.pieces.resize(kCells * kCells);
    state.focus_x = state.focus_y = bits(12000.0f);
  }
  void piece(std::size_t x, std::size_t y, const Vec4& position) { state.pieces[x * kCells + y] = {true, position}; }
  // Cell and position are set apart, so a case can be near yet out of sight, or in sight yet too
  // far.
  void cover(std::uint8_t kind, std::int32_t x, std::int32_t y, const Vec4& position, std::int32_t model) {
    state.covers.push_back({kind, position, {x, y}, model});
  }
  std::vector<std::int32_t> planned() {
    plan_draws(state, spot(12000.0f, 12000.0f));
    std::vector<std::int32_t> out;
    for (const ModelDraw& d : state.plan) out.push_back(d.model);
    return out;
  }
};

TEST(FieldPlan, DrawsPiecesWithin8400AndCoversWithin7200OfTheCellsInSight) {
  PieceField f;
  f.state.piece_object = 40;
  f.piece(10, 10, spot(20000.0f, 12000.0f));  // 8000 away
  f.piece(10, 11, spot(20500.0f, 12000.0f));  // 8500 away
  f.piece(30, 30, spot(12100.0f, 12000.0f));  // near, but its cell is out of sight
  f.piece(4, 15, spot(3600.0f, 12000.0f));    // the last cell in sight, 8400 away
  f.cover(1, 10, 12, spot(12000.0f, 19000.0f), 51);  // 7000 away
  f.cover(1, 10, 13, spot(12000.0f, 19300.0f), 52);  // 7300 away
  f.cover(0, 10, 14, spot(12000.0f, 12000.0f), 53);  // not found in the scene file
  f.cover(1, 30, 30, spot(12000.0f, 12000.0f), 54);  // out of sight
  // Pieces come before covers and follow cell order, not the order they were added: cell (4, 15)
  // leads (10, 10), as the first matrix shows. It lies at 12000 - 3600 = 8400 exactly, so the
  // limit itself still draws.
  EXPECT_EQ(f.planned(), (std::vector<std::int32_t>{40, 40, 51}));
  ASSERT_EQ(f.state.plan.size(), 3u);
  EXPECT_EQ(f.state.plan[0].matrix, ps2f::Mat4::from_translation(spot(3600.0f, 12000.0f)));
  EXPECT_EQ(f.state.plan[2].key, kKeyPlain);

  // Planning again on the same state also shows that the plan is started afresh, since the earlier
  // three entries are gone.
  f.state.piece_object.reset();
  EXPECT_EQ(f.planned(), (std::vector<std::int32_t>{51})) << "no cell-piece object, no pieces";
}

TEST(FieldPlan, APieceAcrossTheEdgeDrawsAtItsNearestImage) {
  PieceField f;
  f.state.piece_object = 40;
  f.state.focus_x = f.state.focus_y = bits(600.0f);
  // Seen from 600, the image at 47500 - 48000 = -500 is 1100 away, while the stored position is
  // 46900 away and would be dropped. The cells in sight wrap in the same way, or cell 39 would not
  // be looked at.
  f.piece(39, 0, spot(47500.0f, 600.0f));
  plan_draws(f.state, spot(600.0f, 600.0f));
  ASSERT_EQ(f.state.plan.size(), 1u);
  EXPECT_EQ(real(f.state.plan[0].matrix.rows[3].x), -500.0f);
}

TEST(FieldUpdate, DrawsTheNearObjectsIntoTheFieldsLayer) {
  const world::AreaRecord record = testing::field_record(1);
  auto made = build_field_area(testing::field_table(), testing::field_build(testing::field_archive(), record));
  ASSERT_TRUE(made) << made.error();
  world::Area& area = **made;
  FieldState& s = *field_of(area);
  desktop::Layers layers;
  testing::step_field(area, s.start, layers);
  ASSERT_FALSE(s.plan.empty());
  for (const ModelDraw& d : s.plan) EXPECT_EQ(d.file, s.scene.get());
  EXPECT_TRUE(layers.layers.contains(kFieldLayer));
}

TEST(FieldPlan, AStillObjectDrawsEachIdButThoseWithANotDrawnBit) {
  // A later file version keeps the model flags' high byte.
  test::QrsBuilder q("field_eff", 0x100);
  q.object("_");
  std::vector<std::int32_t> ids;
  // Either of 0x200 and 0x400 keeps a model out, as do both together; 0x100 does not, so the first
  // and last ids remain.
  for (std::uint16_t flags : {0x0, 0x200, 0x400, 0x600, 0x100}) {
    const std::int32_t id = q.object(fmt::format("OBJ_{}", flags));
    test::object_chunk(q, id, 0, test::square_model(q, fmt::format("MSH_{}", flags), flags));
    ids.push_back(id);
  }
  FieldState s;
  s.scene = test::parse_qrs(q, "field_eff");
  FieldObject o;
  o.ids = ids;
  o.wrapped = spot(100.0f, 200.0f);
  o.fade = test::bits(0.5f);
  s.objects.push_back(o);
  // One entry names object 0 and its key, and spreads into a draw for each id that passes. Each
  // takes the object's fade, and its place from wrapped rather than position.
  s.draws = {{0, kKeyFirst}};
  plan_draws(s, spot(0.0f, 0.0f));
  ASSERT_EQ(s.plan.size(), 2u);
  EXPECT_EQ(s.plan[0].model, ids[0]);
  EXPECT_EQ(s.plan[1].model, ids[4]);
  EXPECT_EQ(s.plan[1].key, kKeyFirst);
  EXPECT_EQ(s.plan[1].fade, test::bits(0.5f));
  EXPECT_EQ(s.plan[1].matrix, ps2f::Mat4::from_translation(spot(100.0f, 200.0f)));
}

}  // namespace
}  // namespace tovel::field
