/*
 * Checks the field map from its height shading to the sprites it emits. MapRig holds a small
 * field, its tables and a picture file, and its build turns them into a map, which the drawing
 * tests combine with a frame to get an ordered list of texts and quad batches. Emitting then
 * uploads the map's picture and draws the batches stored in its entries. Some state outlives a
 * draw: the host marks' counters are changed in the caller's own list, and the map's shown flag,
 * clear after a build, must be set before those marks appear.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "float_bits.h"
#include "qrs_builder.h"
#include "tovel/data/field/generate.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/map/field.h"

namespace tovel::map {
namespace {


// Finds a texel counted from the bottom row up, while the picture is stored from the top down:
// texel(0, 0) is index 65280. v must not exceed 255, or the unsigned subtraction wraps.
std::size_t texel(std::size_t u, std::size_t v) { return (255 - v) * 256 + u; }

// The levels fit 128 plus height * 128 / 1032, cut to one byte, with heights below 0 taken as 0.
// So 100 gives 128 + 12 = 140, and 1033 gives 256, which wraps to 0. On paper 2064 would reach 384
// and wrap to 128; the 127 expected for it depends on how the float arithmetic rounds.
TEST(FieldMapHeights, ShadeEachGroundCellRightToLeftAndWrapPastOneByte) {
  struct Case {
    const char* name;
    float height;
    std::uint8_t level;
  } kCases[] = {
      {"zero", 0.0f, 128},
      {"below the ground", -40.0f, 128},
      {"low ground", 100.0f, 140},
      {"the last height of the upper half", 1031.0f, 255},
      {"the first of the lower half", 1033.0f, 0},
      {"2063", 2063.0f, 127},
      {"2064", 2064.0f, 127},
      {"past one byte's range, back to the middle", 2065.0f, 128},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint32_t> heights(6400, 0);
    // Ground cells are stored 80 to a column; column 3 is mirrored to u = 79 - 3 = 76, while 5
    // stays v.
    heights[3 * 80 + 5] = test::bits(c.height);
    // No expected level equals 0xAA (170), so a texel that still holds it was not written.
    std::vector<std::uint8_t> picture(kMapPicture, 0xAA);
    write_height_image(picture, heights);
    EXPECT_EQ(picture[texel(79 - 3, 5)], c.level);
    EXPECT_EQ(picture[texel(79, 0)], 128) << "ground cell (0, 0) at the right";
    EXPECT_EQ(picture[texel(80, 0)], 0xAA) << "nothing past the terrain block";
  }
}

// Places an object on a grid of 1200 units with two ground cells per step. The cell wraps at 80
// but the position does not: x = 41 gives cell 82 % 80 = 2 and position 49800.
Object object(ObjectKind kind, std::size_t index, std::uint32_t x, std::uint32_t y) {
  Object o;
  o.kind = kind;
  o.index = index;
  o.x = x;
  o.y = y;
  o.cell = {static_cast<std::int32_t>(x * 2 % 80), static_cast<std::int32_t>(y * 2 % 80)};
  o.pos = {test::bits(x * 1200.0f + 600.0f), test::bits(y * 1200.0f + 600.0f)};
  return o;
}

struct MapRig {
  Field field;
  FieldMapTables tables;
  std::vector<std::uint8_t> file_bytes;
  MapRig() {
    field.params.field_type = 1;
    field.map.assign(6400, test::bits(200.0f));
    // The order matters to the build test: with the base taken out, the list is entrance, key,
    // lake, sub, so the lake has index 2 and the sub index 3.
    field.objects = {object(ObjectKind::Entrance, 0, 5, 10), object(ObjectKind::Key, 1, 8, 8),
                     object(ObjectKind::Base, 0, 41, 2), object(ObjectKind::Lake, 0, 30, 30),
                     object(ObjectKind::Sub, 3, 20, 20)};
    // The inner list is chosen by the field type. Type 1 takes the second one, and the key's index
    // 1 then picks the sprite that starts at texel (7, 8).
    tables.icons[0] = {std::nullopt, std::vector<MapSprite>{{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}};
    tables.icons[2] = {std::nullopt, std::vector<MapSprite>{{20, 21, 8, 8, 4, 4}}};
    tables.textures = {std::nullopt, "TEX_fmap"};
    tables.captions = {"all", "near"};
    tables.caption_colour = 0x80102030u;
    tables.reference = {60, 60, 8, 8, 4, 4};
    test::QrsBuilder q("fieldmap");
    q.indexed8("fmap", 2, 2, std::vector<std::uint8_t>(16, 9), {{1, 2, 3, 0x80}, {4, 5, 6, 0x80}});
    file_bytes = q.build();
  }
  // Parses and builds anew on each call, so a test can alter the field or the tables beforehand. A
  // parse failure is returned as text, like the build's own errors.
  std::expected<FieldAreaMap, std::string> build() const {
    auto file = desktop::QrsFile::parse("fieldmap", file_bytes);
    if (!file) return std::unexpected(file.error().display());
    return build_field_map(field, **file, tables);
  }
};

TEST(BuildFieldMap, SortsTheObjectsAndCopiesThePicture) {
  MapRig rig;
  auto map = rig.build();
  ASSERT_TRUE(map) << map.error();
  // The base stands in its cell, the others in the list in field order.
  ASSERT_TRUE(map->cells[1 * 40 + 2]);
  EXPECT_EQ(map->cells[1 * 40 + 2]->sprite.u, 20);
  ASSERT_EQ(map->objects.size(), 4u);
  EXPECT_TRUE(map->objects[1].found);
  EXPECT_EQ(map->objects[1].sprite.u, 7) << "the key's id picks its sprite";
  EXPECT_FALSE(map->objects[3].found) << "the type has no sub list";
  // The target is the lake's place in the list, and the reference is the entrance's ground cell,
  // (5 * 2, 10 * 2).
  EXPECT_EQ(map->target, 2u);
  EXPECT_EQ(map->reference, (std::array<std::int32_t, 2>{10, 20}));
  ASSERT_EQ(map->picture.size(), kMapPicture);
  EXPECT_EQ(map->picture[0], 9);
  EXPECT_EQ(map->picture[16], 0) << "padded with zeros";
  // A height of 200 shades to 128 + 24 = 152. The terrain fills the 80 bottom rows, so the file's
  // own texels at the top survive.
  EXPECT_EQ(map->picture[texel(0, 0)], 152) << "the heights over the terrain";
  EXPECT_EQ(map->palette, (std::vector<std::uint32_t>{0x80030201u, 0x80060504u}));
  EXPECT_FALSE(map->shown);
}

TEST(BuildFieldMap, EachFailingStepGivesItsText) {
  struct Case {
    const char* name;
    // Runs before the build and spoils one input; the rest stays valid, so the error can come only
    // from that step.
    void (*change)(MapRig&);
    std::string error;
  } kCases[] = {
      {"a key past its type's list", [](MapRig& r) { r.field.objects[1].index = 5; }, "field icon 1/5"},
      {"a texture the file lacks", [](MapRig& r) { r.tables.textures[1] = "TEX_other"; }, "TEX_other"},
      {"one caption", [](MapRig& r) { r.tables.captions.pop_back(); }, "field map: 1 caption texts"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MapRig rig;
    c.change(rig);
    auto map = rig.build();
    ASSERT_FALSE(map);
    EXPECT_EQ(map.error(), c.error);
  }
}

// Counts quads over all batches and skips texts, so two draws can be compared without knowing
// their order.
std::size_t quads(const std::vector<MapDrawEntry>& entries) {
  std::size_t n = 0;
  for (const MapDrawEntry& e : entries)
    if (const auto* q = std::get_if<MapQuads>(&e)) n += q->quads.size();
  return n;
}

// Quads hold texture coordinates in sixteenths of a texel, hence the factor of 16.
bool has_texel(const std::vector<MapDrawEntry>& entries, std::int32_t u, std::int32_t v) {
  for (const MapDrawEntry& e : entries)
    if (const auto* q = std::get_if<MapQuads>(&e))
      for (const MapQuad& quad : q->quads)
        if (quad.u == u * 16 && quad.v == v * 16) return true;
  return false;
}

TEST(DrawFieldMap, HidesInModeTwoAndOrdersCaptionArrowAndMain) {
  MapRig rig;
  auto map = rig.build();
  ASSERT_TRUE(map) << map.error();
  std::uint32_t pulse = 0;
  FieldMapFrame frame;
  frame.player = {test::bits(24000.0f), test::bits(24000.0f), 0, ps2f::kOne};
  // The counter belongs to the caller and is reached through a pointer, so it has to outlive the
  // draws that use this frame.
  frame.pulse = &pulse;
  frame.value = 7;
  frame.mode = 2;
  EXPECT_TRUE(draw_field_map(*map, frame).empty());

  frame.mode = 0;
  const auto entries = draw_field_map(*map, frame);
  ASSERT_EQ(entries.size(), 3u);
  const auto* caption = std::get_if<MapText>(&entries[0]);
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text, (std::vector<std::uint8_t>{'n', 'e', 'a', 'r'}));
  EXPECT_EQ(caption->colour, 0x80102030u);
  EXPECT_EQ(caption->scale, 7u);
  const auto* arrow = std::get_if<MapQuads>(&entries[1]);
  ASSERT_NE(arrow, nullptr);
  EXPECT_TRUE(arrow->turned);
  EXPECT_EQ(arrow->slot, 1);
  ASSERT_EQ(arrow->quads.size(), 1u);
  EXPECT_EQ(arrow->quads[0].blend, 0x40);
  EXPECT_EQ(arrow->quads[0].value, 7u);
  const auto* main = std::get_if<MapQuads>(&entries[2]);
  ASSERT_NE(main, nullptr);
  // Four tiles, the key and the base markers, the mark's two quads and the frame.
  EXPECT_EQ(main->quads.size(), 9u);
  EXPECT_EQ(main->quads.back().alpha, 112);
  EXPECT_EQ(main->quads[0].alpha, 78);

  frame.mode = 1;
  const auto whole = draw_field_map(*map, frame);
  ASSERT_EQ(whole.size(), 3u);
  EXPECT_EQ(std::get<MapText>(whole[0]).text, (std::vector<std::uint8_t>{'a', 'l', 'l'}));
  // Nine tiles, nine marks of two quads, the frame; no object markers.
  EXPECT_EQ(std::get<MapQuads>(whole[2]).quads.size(), 9u + 18u + 1u);
}

TEST(DrawFieldMap, State40HidesTheEntrancesMarkButNotTheTarget) {
  MapRig rig;
  auto map = rig.build();
  ASSERT_TRUE(map) << map.error();
  FieldMapFrame frame;
  frame.player = {test::bits(6000.0f), test::bits(6000.0f), 0, ps2f::kOne};
  frame.target = true;
  const auto shown = draw_field_map(*map, frame);
  EXPECT_TRUE(has_texel(shown, 81, 65));
  EXPECT_TRUE(has_texel(shown, 60, 60));
  EXPECT_TRUE(has_texel(shown, 185, 13));
  frame.state = 40;
  const auto hidden = draw_field_map(*map, frame);
  EXPECT_FALSE(has_texel(hidden, 81, 65));
  EXPECT_FALSE(has_texel(hidden, 60, 60));
  EXPECT_TRUE(has_texel(hidden, 185, 13));
  // The two missing quads are the mark's pair, at texels (81, 65) and (60, 60).
  EXPECT_EQ(quads(hidden) + 2, quads(shown));
  // Most states in the second list sit right beside one in the first: 28 against 27 and 29, 42
  // against 43, 78 against 77.
  for (std::uint32_t s : {28u, 39u, 42u, 53u, 57u, 78u, 82u, 109u, 113u}) EXPECT_TRUE(hides_reference(s)) << s;
  for (std::uint32_t s : {0u, 27u, 29u, 38u, 43u, 58u, 77u, 83u, 108u, 114u}) EXPECT_FALSE(hides_reference(s)) << s;
}

TEST(DrawFieldMap, HostMarksShowOnceShownAndFadeNineTimesFasterOnTheWholeMap) {
  MapRig rig;
  auto map = rig.build();
  ASSERT_TRUE(map) << map.error();
  std::vector<HostMark> marks{{10, 10, 100, true}, {50, 50, 3, false}};
  FieldMapFrame frame;
  frame.player = {test::bits(12000.0f), test::bits(12000.0f), 0, ps2f::kOne};
  frame.marks = marks;
  EXPECT_FALSE(has_texel(draw_field_map(*map, frame), 88, 8)) << "not before the map is shown";
  map->shown = true;
  EXPECT_TRUE(has_texel(draw_field_map(*map, frame), 88, 8));
  // Two draws have run, but the one before the map was shown did not count down, so 100 has
  // dropped by 1 only.
  EXPECT_EQ(marks[0].counter, 99u);
  EXPECT_EQ(marks[1].counter, 128u) << "a mark that is not fading stands at full";
  frame.mode = 1;
  draw_field_map(*map, frame);
  // The whole map takes 9 off in each draw: 99 - 9 = 90.
  EXPECT_EQ(marks[0].counter, 90u);
  // A plain subtraction would give 4 - 9 = -5, so the counter has to stop at 0.
  marks[0].counter = 4;
  draw_field_map(*map, frame);
  EXPECT_EQ(marks[0].counter, 0u) << "never below 0";
}

TEST(MapPen, DropsQuadsBeyondItsLimits) {
  // Slot 3, with room for 2 plain quads and 1 turned one. The two limits are counted apart.
  MapPen pen{3, 2, 1};
  for (int i = 0; i < 5; ++i) {
    pen.push({1, 1, 2, 2, 0, 0}, i, i, 128);
    pen.push_turned({1, 1, 2, 2, 0, 0}, 0, 0, 0, 128, 0);
  }
  EXPECT_EQ(pen.quads.size(), 2u);
  EXPECT_EQ(pen.turned.size(), 1u);
  // The second quad kept is the one pushed with i = 1, so the earliest stay and later ones are
  // dropped.
  EXPECT_EQ(pen.quads[1].x, ps2f::from_i32(1));
  EXPECT_EQ(pen.quads[1].slot, 3);
}

TEST(EmitFieldMap, UploadsThePictureTopRowFirstAndDrawsOnlyKnownSlots) {
  MapRig rig;
  auto map = rig.build();
  ASSERT_TRUE(map) << map.error();
  // Set after the build, which would have written a terrain level over this texel.
  map->picture[texel(3, 0)] = 77;
  map->entries.clear();
  map->entries.emplace_back(MapText{{'a'}, 0, 0, 0, 0, 2});
  MapPen pen{0, 4, 4};
  pen.push({0, 0, 16, 16, 0, 0}, 10, 10, 128);
  map->entries.emplace_back(MapQuads{pen.quads, false, 0});
  map->entries.emplace_back(MapQuads{pen.quads, false, 5});  // no such slot
  // Slot 1 is a valid slot, but its batch also needs a picture of its own, so of the three batches
  // only the one in slot 0 is counted.
  map->entries.emplace_back(MapQuads{pen.quads, true, 1});   // no arrow picture loaded
  desktop::Layers layers;
  emit_field_map(*map, layers);
  ASSERT_EQ(layers.textures.size(), 1u);
  const gs::GsFileTexture& up = layers.textures[0];
  EXPECT_EQ(up.format, gs::PixelFormat::Indexed8);
  ASSERT_EQ(up.data.size(), kMapPicture);
  EXPECT_EQ(up.data[3], 77) << "texel (3, 0) in the top row";
  EXPECT_EQ(up.palette.size(), 2u);
  EXPECT_EQ(layers.batch_counts(), (std::vector<std::pair<std::int16_t, std::uint64_t>>{{50, 1}}));
}

}  // namespace
}  // namespace tovel::map
