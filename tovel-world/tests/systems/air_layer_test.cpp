// The air layer: its model from the assets, its place ahead of the view and its draw.
#include <gtest/gtest.h>

#include "body_fixture.h"
#include "float_bits.h"
#include "qrs_builder.h"
#include "tovel/battle/camera.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/systems/field.h"
#include "tovel/world/systems/items.h"
#include "world_fakes.h"

namespace tovel::systems {
namespace {

using test::bits;

std::vector<std::uint8_t> air_file(bool with_clip) {
  test::QrsBuilder q("sfzair1");
  q.object("_");
  const std::int32_t text = q.object("OBJ_sfzair00xp_text");
  test::object_chunk(q, text, 0, test::square_model(q, "MSH_sfzair"));
  if (with_clip) {
    test::AnimBuilder a(q.object("ANM_sfzair1a"), 4);
    test::at(a, text, {0, 0, 0});
    q.anim(a);
  }
  return q.build();
}

TEST(AirLayer, BuildsWithoutItsObjectWhenTheFileOrClipIsMissing) {
  const AirLayerParams params{bits(500.0f)};
  const ParamRecord record{params};
  struct Case {
    const char* name;
    ArchiveRef assets;
    bool object;
  } kCases[] = {{"no assets", nullptr, false},
                {"no file", test::archive_of({{"other.qrs", air_file(true)}}), false},
                {"no clip", test::archive_of({{"sfzair1.qrs", air_file(false)}}), false},
                {"file and clip", test::archive_of({{"sfzair1.qrs", air_file(true)}}), true}};
  world::testing::BareArea area(world::AreaType::Field);
  // The follow record's own angles, all zero.
  battle::Camera camera;
  camera.selector = 1;
  FrameView view;
  view.camera = &camera;
  view.position = {bits(100.0f), bits(200.0f), 0, ps2f::kOne};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BuildContext b;
    b.assets = c.assets;
    auto built = build_system({14, &record}, b);
    ASSERT_TRUE(built) << built.error();
    auto& layer = *std::get<std::shared_ptr<AirLayer>>(built->state);
    EXPECT_EQ(layer.object.has_value(), c.object);
    std::vector<DrawCommand> commands;
    FrameContext frame;
    frame.area = &area;
    frame.view = &view;
    frame.commands = &commands;
    // A draw-only pass leaves it be.
    air_layer_update(layer, UpdateMessage::kDrawOnly, frame);
    EXPECT_TRUE(commands.empty());
    air_layer_update(layer, UpdateMessage::kStep, frame);
    ASSERT_EQ(commands.size(), c.object ? 1u : 0u);
    if (!c.object) {
      EXPECT_FALSE(air_layer_item(layer));
      continue;
    }
    EXPECT_EQ(commands[0].kind, 14);
    EXPECT_EQ(commands[0].code, 3);
    EXPECT_EQ(commands[0].argument, 30);
    // With the camera level and facing +y the layer hangs 500 ahead, stretched across.
    EXPECT_EQ(layer.matrix[3], (ps2f::Vec4{bits(100.0f), bits(700.0f), 0, ps2f::kOne}));
    EXPECT_EQ(layer.matrix[0].x, bits(1.3f));
    EXPECT_EQ(layer.time, 256u);
    const auto item = air_layer_item(layer);
    ASSERT_TRUE(item);
    const auto& model = std::get<ModelItem>(*item);
    EXPECT_EQ(model.alpha, bits(0.7f));
    EXPECT_EQ(model.matrix, layer.matrix);
  }
  // A descriptor without its record keeps the stand-in.
  BuildContext b;
  EXPECT_TRUE(std::holds_alternative<Inert>(build_system({14, nullptr}, b)->state));
}

TEST(AirLayer, StaysWithinHalfTheBoundsOfTheView) {
  const battle::FieldBounds world{0, 0, bits(48000.0f), bits(48000.0f)};
  const ps2f::Vec4 view{bits(47900.0f), bits(100.0f), 0, ps2f::kOne};
  // Facing +x (a quarter turn about z), the point ahead lies past the world's east edge
  // and stays continuous with the view.
  const ps2f::Mat4 m = air_layer_matrix(bits(300.0f), view, {0, 0, bits(-1.5707964f), 0}, world);
  EXPECT_NEAR(std::bit_cast<float>(m[3].x), 48200.0f, 0.1f);
  EXPECT_NEAR(std::bit_cast<float>(m[3].y), 100.0f, 0.1f);
}

}  // namespace
}  // namespace tovel::systems
