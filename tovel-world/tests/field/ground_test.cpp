// The field's ground: the cell piece's tile laid over the generated ground of each cell,
// its vertices at the ground's heights and lit colours, drawn with the tile's texture; and
// a headless picture of the field with the player standing on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>
#include <variant>

#include <fmt/format.h>

#include "archive_builder.h"
#include "body_fixture.h"
#include "field_area_fixture.h"
#include "float_bits.h"
#include "frame_fakes.h"
#include "picture.h"
#include "tovel/data/field/generate.h"
#include "tovel/data/field/render.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/qrs_texture.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/desktop/view.h"
#include "tovel/world/area.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/combat.h"
#include "tovel/world/field/area.h"
#include "tovel/world/field/draw.h"
#include "tovel/world/field/ground.h"
#include "tovel/world/field/state.h"
#include "tovel/world/map/geometry.h"

namespace tovel::field {
namespace {

using ps2f::Vec4;

using test::bits;
using test::real;

// A generated field of heights only: every grid point (x, y) at `height(x, y)`.
template <class Height>
Field heights_field(Height height) {
  // The map holds 80 by 80 heights as float words, x outer: point (x, y) is at x * 80 + y. Points
  // lie 600 world units apart, two to a cell along each axis, so the grid spans 48000 units before
  // it wraps.
  Field f;
  f.map.resize(80 * 80);
  for (std::uint32_t x = 0; x < 80; ++x)
    for (std::uint32_t y = 0; y < 80; ++y) f.map[x * 80 + y] = bits(height(x, y));
  return f;
}

std::unique_ptr<world::Area> textured_field(const ArchiveRef& archive) {
  // Made at the first call and shared by every field this helper builds afterwards.
  static const world::AreaRecord record = testing::field_record(1);
  // A failed build is reported here and comes back as null, so a caller has to check the pointer
  // before it uses the field.
  auto made = build_field_area(testing::field_table(), testing::field_build(archive, record));
  EXPECT_TRUE(made) << made.error();
  return made ? std::move(*made) : nullptr;
}

TEST(FieldGround, AHeightBetweenTheGridsPointsIsTakenBetweenThem) {
  // The slope in x and the single raised row at y = 0 let each case show which points were mixed.
  // A y of 47850 is row 79.75, three quarters of the way from row 79 to the wrapped row 0, which
  // adds 750. An x of 47700 is column 79.5, half way between 790 and 0, so 395; an x of -300 wraps
  // to that same place.
  const Field field = heights_field([](std::uint32_t x, std::uint32_t y) { return 10.0f * x + 1000.0f * (y == 0); });
  struct Case {
    const char* name;
    float x, y, height;
  } kCases[] = {
      {"on a grid point", 1200, 600, 20},
      {"half way along x", 900, 600, 15},
      {"three quarters of the way past the last row in y, towards the row of 1000 more", 1200, 47850, 20 + 750},
      {"past the last point in x, back towards the first", 47700, 600, 790 * 0.5f},
      {"left of the field is its right edge", -300, 600, 395},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(ground_height(field, c.x, c.y), c.height, 1e-3f);
  }
}

TEST(FieldGround, EachVertexOfTheTileTakesTheHeightAndTheLitColourOfTheGroundUnderIt) {
  // The two slopes differ, so a mix-up of x and y changes the result: point (2, 4) is at 228,
  // while (4, 2) would be at 414.
  const Field field = heights_field([](std::uint32_t x, std::uint32_t y) { return 100.0f * x + 7.0f * y; });
  FieldRender render;
  // 255 is full light, so the three channels are lit fully, by half and not at all. A vertex
  // colour of {64, 200, 128} becomes {64, 100, 0}.
  render.colours.assign(80 * 80, {bits(255.0f), bits(127.5f), bits(0.0f)});
  GroundTile tile;
  tile.model_units = 2.0f;  // a model unit is half a world unit
  // The vertices' x and y are world offsets from the tile's centre, here (1800, 3000), and
  // model_units scales the height alone. The first vertex lies over (1200, 2400), where the ground
  // is 228 high, and is stored as 456. The 3 is the object number that the overlay's entries must
  // repeat.
  tile.parts = {{3, {{-600, -600, {128, 128, 128}}, {0, 0, {64, 200, 128}}, {600, 300, {128, 128, 128}}}}};
  const auto overlay = ground_overlay(tile, field, render, 1800, 3000);
  ASSERT_EQ(overlay->positions_z.size(), 3u);
  ASSERT_EQ(overlay->colours.size(), 3u);
  // (1200, 2400) is grid point (2, 4); (1800, 3000) is (3, 5); (2400, 3300) lies between
  // (4, 5) and (4, 6).
  const std::int16_t want[] = {2 * (200 + 28), 2 * (300 + 35), 2 * (400 + 38)};
  // Each entry names the object and the vertex it replaces. The tolerance of 1 covers the last
  // vertex, half way between two rows: its height is 438.5, or 877 in model units, against a
  // wanted 876.
  for (std::uint32_t v = 0; v < 3; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(overlay->positions_z[v].object, 3u);
    EXPECT_EQ(overlay->positions_z[v].vertex, v);
    EXPECT_NEAR(overlay->positions_z[v].value, want[v], 1);
  }
  using Bytes = std::array<std::uint8_t, 3>;
  EXPECT_EQ(overlay->colours[0].value, (Bytes{128, 64, 0})) << "full light keeps the vertex's colour";
  EXPECT_EQ(overlay->colours[1].value, (Bytes{64, 100, 0}));
}

TEST(FieldGround, OnlyARigidModelOfTheSceneFileIsATile) {
  test::QrsBuilder q("field_eff");
  q.object("_");
  // Three objects that differ only in what hangs on them: a model with a part, no model at all,
  // and a model whose list of parts is empty. Only the first may be read as a tile.
  const std::int32_t square = q.object("OBJ_square");
  test::object_chunk(q, square, 0, test::square_model(q, "MSH_square"));
  const std::int32_t bare = q.object("OBJ_bare");
  const std::int32_t empty = q.object("OBJ_empty");
  test::object_chunk(q, empty, 0, q.model({"MSH_empty", 4096.0f, 0, 0, 0, {}}));
  const desktop::QrsFileRef scene = test::parse_qrs(q, "field_eff");
  struct Case {
    const char* name;
    std::int32_t object;
    std::size_t vertices;  // 0: no tile
  } kCases[] = {{"a square", square, 4}, {"an object without a model", bare, 0}, {"a model without parts", empty, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::optional<GroundTile> tile = GroundTile::read(*scene, c.object);
    // No tile counts as 0 vertices, so one comparison covers both outcomes. front() needs at least
    // one part in any tile that read returns.
    EXPECT_EQ(tile ? tile->parts.front().vertices.size() : 0u, c.vertices);
  }
}

TEST(FieldGround, EveryCellsPieceLiesOverItsGroundAndTheFrameDrawsItTextured) {
  const ArchiveRef archive = testing::field_archive({.textured_ground = true});
  auto area = textured_field(archive);
  ASSERT_TRUE(area);
  FieldState& s = *field_of(*area);
  ASSERT_TRUE(s.piece_object);
  const std::optional<GroundTile> tile = GroundTile::read(*s.scene, *s.piece_object);
  ASSERT_TRUE(tile);
  ASSERT_EQ(tile->parts.size(), 1u);
  EXPECT_EQ(tile->parts[0].vertices.size(), 8u * 18u) << "eight strips of nine squares' corners";
  // Both flags are asserted before the overlay is looked into, and the height count must match the
  // tile's vertex count, since the overlay replaces heights vertex by vertex.
  for (const FieldPiece& piece : s.pieces) {
    ASSERT_TRUE(piece.present);
    ASSERT_TRUE(piece.ground);
    ASSERT_EQ(piece.ground->positions_z.size(), tile->parts[0].vertices.size());
  }
  // A piece's corner stands on its cell's corner of the height grid.
  const FieldPiece& piece = s.pieces[17 * kCells + 23];
  // A piece is placed at the middle of its cell: column 17 begins at 20400 and its middle is
  // 21000. The tile's first vertex lies 600 back from there in x and y, over grid point (34, 46),
  // twice the cell's numbers.
  EXPECT_EQ(real(piece.position.x), 17 * 1200 + 600.0f);
  EXPECT_EQ(piece.ground->positions_z[0].value, std::lround(real(s.field->map[34 * 80 + 46])));
  // The ground is not flat everywhere, and the lit colour follows the ground's slope.
  std::set<std::int16_t> heights;
  // Sets keep distinct values only, so their sizes tell how varied the ground is, however many
  // vertices share a height or a colour.
  std::set<std::array<std::uint8_t, 3>> colours;
  for (const FieldPiece& p : s.pieces)
    for (std::size_t v = 0; v < p.ground->positions_z.size(); ++v) {
      heights.insert(p.ground->positions_z[v].value);
      colours.insert(p.ground->colours[v].value);
    }
  EXPECT_GT(heights.size(), 10u);
  EXPECT_GT(colours.size(), 1u);

  // One stepped frame is drawn into the layers, which are then moved into the finished frame and
  // must not be used again.
  desktop::Layers layers;
  testing::step_field(*area, s.start, layers);
  const gs::GsFrame drawn = std::move(layers).into_frame();
  const auto [model, info] = s.scene->object_by_id(*s.piece_object);
  ASSERT_NE(info, nullptr);
  std::size_t ground = 0;
  for (const gs::GsItem& item : drawn.items) {
    // The frame mixes several kinds of item, and get_if gives null for those that are not model
    // draws. The pieces are told from other models by the address of the tile's model, so the
    // scene must stay alive while they are counted.
    const auto* d = std::get_if<std::unique_ptr<gs::ModelDraw>>(&item);
    if (d == nullptr || (*d)->model != model) continue;
    ++ground;
    EXPECT_EQ((*d)->file, s.scene->name);
    EXPECT_TRUE((*d)->overlay) << "a piece drawn flat would float over the hills";
  }
  EXPECT_GT(ground, 100u) << "the cells around the focus draw their pieces";
  // The tile's part takes its material's texture.
  const auto material = s.scene->objects.materials.find(info->materials.front().material_id);
  // The iterator is dereferenced below, so a missing material has to stop the test here. The chain
  // runs from the object's first material id to the material, whose value is the id of a texture
  // in the scene file.
  ASSERT_NE(material, s.scene->objects.materials.end());
  const auto textures = qrs::read_textures(s.scene->index);
  ASSERT_TRUE(textures);
  EXPECT_TRUE(std::ranges::any_of(textures->textures,
                                  [&](const qrs::Texture& t) { return t.id == material->second.value; }));
}

// A camera 700 behind the point (towards -y) and 300 above it, looking at it.
desktop::ViewCamera camera_behind(const Vec4& at) {
  // Coordinates are float words, so sums go through ps2f rather than plain +. The target is 90
  // above the point: the view drops 210 over a distance of 700, about 17 degrees.
  const Vec4 eye{at.x, ps2f::sub(at.y, bits(700.0f)), ps2f::add(at.z, bits(300.0f)), ps2f::kOne};
  const Vec4 target{at.x, at.y, ps2f::add(at.z, bits(90.0f)), ps2f::kOne};
  desktop::ViewCamera c = desktop::ViewCamera::make_default();
  c.view = map::look_at_matrix(eye, target);
  // The view matrix and the position are separate fields, so both are set from the same eye.
  c.position = {real(eye.x), real(eye.y), real(eye.z)};
  return c;
}

// The field and its files with the player's figure beside them.
ArchiveRef field_and_figure() {
  const ArchiveRef field = testing::field_archive({.textured_ground = true});
  test::ArchiveBuilder b;
  // Every member of the field's archive is copied under its own name, so one archive serves both
  // the field's files and the body that field_picture loads by name.
  for (const ArchiveMember& m : field->members()) b.add(m.name, field->read_entry(m).value());
  b.add("ctu1body", test::figure_body_file());
  return Archive::open(b.build()).value();
}

// A picture with the matrix it was drawn through, so that a test can work out at which pixel a
// world point falls.
struct FieldPicture {
  desktop::testing::Picture picture;
  gs::Mat4 world_to_pixel{};
};

// The field around its start seen from behind the player, with the player's record
// standing at the start in its walk at `time`, or without the player.
std::optional<FieldPicture> field_picture(const ArchiveRef& archive, bool player, std::uint32_t time) {
  auto area = textured_field(archive);
  if (!area) return std::nullopt;
  FieldState& s = *field_of(*area);
  Vec4 start = s.start;
  // The start's own height is replaced by the ground's, and the camera, the step and the player
  // all use this one point. A different height for one of them would put the figure off the ground
  // or off the expected pixels.
  start.z = bits(ground_height(*s.field, real(start.x), real(start.y)));
  desktop::Layers layers;
  layers.view.set_camera(camera_behind(start));
  testing::step_field(*area, start, layers);
  FieldPicture out;
  // Taken while the layers still hold the camera's view, because into_frame moves them away
  // further down.
  out.world_to_pixel = layers.view.transform(ps2f::Mat4::identity());
  if (player) {
    world::testing::FrameWorld f;
    f.world.chara = world::make_chara_services();
    const desktop::QrsFileRef body = desktop::QrsFile::load(*archive, "ctu1body").value();
    auto prop = chara::prop_by_object_name(body, "CMP_trall");
    EXPECT_TRUE(prop);
    if (!prop) return std::nullopt;
    std::optional<world::MemberRecord> record =
        world::MemberRecord::make(std::make_shared<chara::Prop>(std::move(*prop)), "ANM_ctu1wal0", 2, 0, start, {}, {});
    EXPECT_TRUE(record);
    if (!record) return std::nullopt;
    // Both times are set, so the pose drawn is the one at `time`, with no animation step needed
    // before it.
    record->pose->time = record->pose->shown = time;
    // The slot filled here is the one the draw request below names; the two numbers have to agree.
    f.world.combat.members[3] = std::move(*record);
    f.world.chara->draw(f.world, world::BodyDraw{.what = world::BodyDraw::PosedChara, .layer = 10, .slot = 3}, layers);
  }
  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), archive);
  if (!picture) return std::nullopt;
  out.picture = std::move(*picture);
  return out;
}

TEST(FieldGround, AHeadlessPictureShowsTheTexturedGroundAndThePlayerWhereHeStands) {
  const ArchiveRef archive = field_and_figure();
  const auto bare = field_picture(archive, false, 0);
  const auto standing = field_picture(archive, true, 0);
  const auto striding = field_picture(archive, true, 5 * 256);
  // Without a headless picture the test ends here with nothing compared. The other ways to get no
  // picture have already recorded a failure inside field_picture.
  if (!bare || !standing || !striding) return;
  const desktop::testing::Picture& p = standing->picture;
  // The ground fills the lower part of the picture with its texture's shades.
  std::set<std::array<int, 3>> colours;
  std::size_t shown = 0;
  // The top left pixel serves as the clear colour, which relies on the camera leaving that corner
  // empty.
  const desktop::testing::Px clear = p.at(0, 0);
  for (std::uint32_t y = 0; y < p.height; ++y)
    for (std::uint32_t x = 0; x < p.width; ++x) {
      const desktop::testing::Px px = p.at(x, y);
      colours.insert({px[0], px[1], px[2]});
      if (px != clear) ++shown;
    }
  EXPECT_GE(colours.size(), 64u);
  // Whole numbers on both sides avoid rounding: a picture of 1000 pixels needs at least 300 shown.
  EXPECT_GE(shown * 10, std::size_t{p.width} * p.height * 3) << "at least three tenths not the clear colour";

  // The player's pixels are those the bare field does not have: they stand between his
  // feet and his head, a little to either side of where he stands.
  const Vec4 start = [&] {
    // field_picture does not hand out its start, so the field is built again and the point worked
    // out in the same way, height included.
    auto area = textured_field(archive);
    const FieldState& s = *field_of(*area);
    return Vec4{s.start.x, s.start.y, bits(ground_height(*s.field, real(s.start.x), real(s.start.y))), ps2f::kOne};
  }();
  const auto feet = desktop::testing::projected(standing->world_to_pixel, real(start.x), real(start.y), real(start.z));
  const auto head =
      desktop::testing::projected(standing->world_to_pixel, real(start.x), real(start.y), real(start.z) + 180.0f);
  ASSERT_TRUE(feet && head);
  const auto side = desktop::testing::projected(standing->world_to_pixel, real(start.x) + 40.0f, real(start.y),
                                                real(start.z));
  // A stride takes a foot up to 60 towards the camera, which shows it lower down.
  const auto stride = desktop::testing::projected(standing->world_to_pixel, real(start.x), real(start.y) - 60.0f,
                                                  real(start.z));
  ASSERT_TRUE(side && stride);
  // The width of 40 world units at the player's distance is measured in pixels, with 3 pixels to
  // spare.
  const float half = std::abs(side->first - feet->first) + 3;
  // Pixel rows grow downwards, so the larger of the two values is the lower edge.
  const float bottom = std::max(feet->second, stride->second) + 3;
  std::size_t figure = 0, stray = 0, moved = 0;
  for (std::uint32_t y = 0; y < p.height; ++y)
    for (std::uint32_t x = 0; x < p.width; ++x) {
      // Counted before the line below skips the pixels where the bare field shows through, so a
      // limb that moves onto or off the ground counts too.
      if (striding->picture.at(x, y) != p.at(x, y)) ++moved;
      if (bare->picture.at(x, y) == p.at(x, y)) continue;
      const bool inside = std::abs(float(x) - feet->first) <= half && float(y) >= head->second - 3 &&
                          float(y) <= bottom;
      ++(inside ? figure : stray);
    }

  EXPECT_GT(figure, 200u) << "the player shows over the ground";
  // This also needs the ground to come out the same, pixel for pixel, in two separate drawings.
  EXPECT_EQ(stray, 0u) << "and nowhere but where he stands";
  EXPECT_GT(moved, 20u) << "his walk moves his legs and arms";
  // These come after the expectations, because whether the test failed is not known before.
  desktop::testing::keep_if_failed(bare->picture, "field_ground_bare");
  desktop::testing::keep_if_failed(p, "field_ground_player");
  desktop::testing::keep_if_failed(striding->picture, "field_ground_striding");
}

}  // namespace
}  // namespace tovel::field
