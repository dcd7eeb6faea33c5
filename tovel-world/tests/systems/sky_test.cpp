/*
 * Takes sky models from their parameter entries through build, step and draw, using a small model
 * file made in memory. The build turns each entry into a name, a matrix and perhaps a list of
 * objects; a step moves the matrices by the camera, the lift source and the scrolls system, and
 * puts out commands that hold a model's index. A draw command is later turned back into an item by
 * that index, so models must keep the order of their entries. The lift source, whose value raises
 * some models, is also tested alone for its bounds and its use of the random generator.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>

#include "float_bits.h"
#include "body_fixture.h"
#include "qrs_builder.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/systems/items.h"
#include "tovel/world/systems/sky.h"

namespace tovel::systems {
namespace {

using test::bits;

// The town's model file: "CMP_t01sky" of three drawn clouds listed high to low, a shadow
// model and an object without a model; "CMP_moon" of one drawn object; the marker
// "DMY_sun" at (10, 20, 30).
desktop::QrsFileRef sky_file() {
  test::QrsBuilder q("t01");
  q.object("_");
  // Adds an object and gives it a square mesh named after it. The flags go to the mesh, and the
  // shadow object's flag is what keeps it out of the built lists.
  auto drawn = [&](std::string_view name, std::uint16_t flags = 0) {
    const std::int32_t id = q.object(name);
    test::object_chunk(q, id, 0, test::square_model(q, std::string("MSH_") + std::string(name), flags));
    return id;
  };
  const std::int32_t a = drawn("OBJ_cloud_a"), b = drawn("OBJ_cloud_b"), c = drawn("OBJ_cloud_c");
  const std::int32_t shade = drawn("OBJ_shade", 0x08), bare = q.object("OBJ_bare");
  const std::int32_t moon = drawn("OBJ_moon");
  // The members are deliberately out of order, with the shadow and the bare object mixed in, so
  // the build has to both filter and sort them.
  test::clump_chunk(q, q.object("CMP_t01sky"), {c, shade, a, bare, b});
  test::clump_chunk(q, q.object("CMP_moon"), {moon});
  const std::int32_t sun = q.object("DMY_sun");
  std::vector<std::uint8_t> body(16, 0);
  const std::array<float, 3> at{10.0f, 20.0f, 30.0f};
  // The object's index fills the first 4 bytes of the body and x, y and z the other 12.
  std::memcpy(body.data(), &sun, 4);
  std::memcpy(body.data() + 4, at.data(), 12);
  q.chunk(0x1300, std::move(body));
  return test::parse_qrs(q, "t01");
}

std::uint32_t sky_index_of(const desktop::QrsFile& file, std::string_view name) {
  return static_cast<std::uint32_t>(*file.object_index(name));
}

TEST(Sky, EachEntryGetsItsModelFromItsNameSource) {
  const desktop::QrsFileRef file = sky_file();
  BuildContext c;
  c.scene = file;
  // With this stage the "@@" in an entry's name becomes "t01", which leads to the clump of clouds.
  c.stage = StoryStageView{"@@", nullptr, 0};
  const SkyParams params{{
      SkyEntry{.name = std::string("CMP_@@sky")},                   // the stage's name put in
      SkyEntry{.name = std::uint64_t{0}},                            // outside a field: empty
      SkyEntry{.name = FieldOwnSky{}},                               // outside a field: none
      SkyEntry{.name = std::string("CMP_moon"), .alternate_only = 1},  // not in the alternate form
      SkyEntry{.name = std::string("CMP_moon"), .placement = 1, .placement_object = "DMY_sun"},
      SkyEntry{.name = std::string("CMP_none")},
  }};
  const auto built = sky_build(params, c);
  ASSERT_TRUE(built) << built.error();
  // Names are kept for skipped entries too: the fourth entry has its name but gets no objects in
  // this form.
  EXPECT_EQ(built->names, (std::vector<std::string>{"CMP_t01sky", "", "", "CMP_moon", "CMP_moon", "CMP_none"}));
  ASSERT_EQ(built->models.size(), 6u);
  // Ascending, only the drawn ones.
  EXPECT_EQ(built->models[0].objects, (std::vector<std::uint32_t>{sky_index_of(*file, "OBJ_cloud_a"),
                                                                  sky_index_of(*file, "OBJ_cloud_b"),
                                                                  sky_index_of(*file, "OBJ_cloud_c")}));
  // An empty list and no list are different results. A name that was looked up and not found, or
  // is empty, gives an empty list, while an entry that does not apply gives none at all and is
  // later left out of the step's commands.
  EXPECT_EQ(built->models[1].objects, std::vector<std::uint32_t>{});
  EXPECT_FALSE(built->models[2].objects);
  EXPECT_FALSE(built->models[3].objects);
  EXPECT_EQ(built->models[4].objects, std::vector<std::uint32_t>{sky_index_of(*file, "OBJ_moon")});
  // The marker's position lands in the matrix's last row; an entry without a placement keeps the
  // identity matrix.
  EXPECT_EQ(built->models[4].matrix.rows[3], (ps2f::Vec4{bits(10.0f), bits(20.0f), bits(30.0f), ps2f::kOne}));
  EXPECT_EQ(built->models[0].matrix, ps2f::Mat4::identity());
  EXPECT_EQ(built->models[5].objects, std::vector<std::uint32_t>{});

  // In a field: the index and the field's own name; the alternate form takes the moon.
  const FieldSky sky{{"CMP_moon"}, std::string("CMP_t01sky")};
  // The context only points at the field's sky, so that object must outlive the builds made with
  // it.
  c.sky = &sky;
  c.alternate = 1;
  const auto field = sky_build(params, c);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->names[1], "CMP_moon");
  // Entry 1 is index 0 of the field's list and finds the moon's single object, while entry 2 takes
  // the field's own name and finds the three clouds.
  EXPECT_EQ(field->models[1].objects->size(), 1u);
  EXPECT_EQ(field->models[2].objects->size(), 3u);
  EXPECT_TRUE(field->models[3].objects);
  const FieldSky nameless{{}, std::nullopt};
  c.sky = &nameless;
  // A field without a sky name of its own gives the same result as being outside a field.
  EXPECT_FALSE(sky_build(params, c)->models[2].objects);

  // A placement the file does not place ends the build with its name.
  const SkyParams lost{{SkyEntry{.name = std::string("CMP_moon"), .placement = 1, .placement_object = "DMY_gone"}}};
  // A missing marker fails the whole build, unlike a missing model name, which only leaves its
  // entry empty.
  EXPECT_EQ(sky_build(lost, c).error(), "DMY_gone");
}

TEST(Sky, LiftedAndFollowingModelsMoveEachStep) {
  const desktop::QrsFileRef file = sky_file();
  BuildContext c;
  c.scene = file;
  // The placements differ in what they follow. 0 stays put, 2 takes its height from the lift
  // source, and 3 and 4 stand at the camera's x and y. The fourth entry has no model, since there
  // is no field here.
  const SkyParams params{{
      SkyEntry{.name = std::string("CMP_moon"), .placement = 0},
      SkyEntry{.name = std::string("CMP_moon"), .placement = 2},
      SkyEntry{.name = std::string("CMP_moon"), .placement = 3, .use_scroll_angle = 1, .scroll_index = 1},
      SkyEntry{.name = FieldOwnSky{}, .placement = 3},
      SkyEntry{.name = std::string("CMP_moon"), .placement = 4, .use_scroll_angle = 0, .scroll_index = 1},
  }};
  SkyState s = *sky_build(params, c);
  ScrollPhases scrolls;
  // Angle index 0 is the upward swing and 1 the downward one. The two differ so that the wrong
  // choice would show in the matrix.
  scrolls.swing_up = bits(0.25f);
  scrolls.swing_down = bits(1.5707964f);
  // The last entry holds the place of the sky itself, and the 2 passed with the list below is its
  // position.
  std::array<SystemEntry, 3> entries{SystemEntry{7, LiftSource{nullptr, bits(300.0f), 0}}, SystemEntry{2, scrolls},
                                     SystemEntry{3, Inert{}}};
  std::vector<DrawCommand> commands;
  FrameContext frame;
  frame.commands = &commands;
  const ps2f::Vec4 camera{bits(1000.0f), bits(-200.0f), bits(50.0f), ps2f::kOne};
  sky_step(s, UpdateMessage::kDrawOnly, camera, OtherSystems(entries, 2), frame);
  EXPECT_TRUE(commands.empty());
  sky_step(s, UpdateMessage::kStep, camera, OtherSystems(entries, 2), frame);
  // The third number of a command is the model's index. Index 3 is missing because that model has
  // no object list, and the others are not renumbered.
  EXPECT_EQ(commands, (std::vector<DrawCommand>{{5, 0, 0, {}, 3}, {5, 0, 1, {}, 3}, {5, 0, 2, {}, 3}, {5, 0, 4, {}, 3}}));
  EXPECT_EQ(s.models[0].matrix, ps2f::Mat4::identity());
  // Only z changes, by the lift source's 300. The camera's height of 50 shows up in none of the
  // matrices.
  EXPECT_EQ(s.models[1].matrix,
            ps2f::Mat4::from_rotation_translation({0, 0, bits(300.0f), ps2f::kOne}, ps2f::Vec4{0, 0, 0, 0}));
  // Turned a quarter by the second swinging value, at the camera's x and y.
  EXPECT_EQ(s.models[2].matrix, ps2f::Mat4::from_rotation_translation({bits(1000.0f), bits(-200.0f), 0, ps2f::kOne},
                                                                      ps2f::Vec4{0, 0, bits(1.5707964f), 0}));
  // The entry names angle 1, but its flag is off, so the model follows the camera without turning.
  EXPECT_EQ(s.models[4].matrix,
            ps2f::Mat4::from_rotation_translation({bits(1000.0f), bits(-200.0f), 0, ps2f::kOne}, ps2f::Vec4{0, 0, 0, 0}));

  // Without a lift source or scrolls the values are 0; an angle past the second stops.
  std::array<SystemEntry, 1> alone{SystemEntry{3, Inert{}}};
  sky_step(s, UpdateMessage::kStep, camera, OtherSystems(alone, 0), frame);
  // The matrix is made anew each step: the earlier height of 300 is gone once no lift source is
  // there.
  EXPECT_EQ(s.models[1].matrix, ps2f::Mat4::identity());
  const SkyParams past{{SkyEntry{.name = std::string("CMP_moon"), .placement = 3, .use_scroll_angle = 1,
                                 .scroll_index = 2}}};
  SkyState broken = *sky_build(past, c);
  // The angle's index is checked even when there is no scrolls system to read it from. The build
  // lets such an entry through.
  EXPECT_DEATH(sky_step(broken, UpdateMessage::kStep, camera, OtherSystems(alone, 0), frame),
               "scroll angle 2 is past the 2 angles");
}

TEST(LiftSource, StaysBetweenZeroAndItsBound) {
  // The first number is the range of a move and the second the upper bound. The state keeps a
  // pointer to this record.
  const ParamRecord record = LiftParams{700, bits(2500.0f)};
  LiftSource s{&record, 0, 0};
  Rng rng{31, 0};
  bool top = false, bottom = false;
  // The seed is fixed, so every run walks the same path, and this many steps are enough for it to
  // touch both ends.
  for (int i = 0; i < 10000; ++i) {
    lift_source_step(s, UpdateMessage::kStep, &rng);
    const float v = std::bit_cast<float>(s.value);
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 2500.0f);
    // The top is compared by bits, because a value held at its bound must equal the bound exactly.
    top = top || s.value == bits(2500.0f);
    // The value starts at 0, so a first step that left it there would prove nothing; only later
    // returns count.
    bottom = bottom || (s.value == 0 && i > 0);
  }
  EXPECT_TRUE(top);
  EXPECT_TRUE(bottom);
  // Draw-only passes and a missing generator leave it; a range of 0 moves nothing but
  // still takes its draw.
  const LiftSource before = s;
  lift_source_step(s, UpdateMessage::kDrawOnly, &rng);
  EXPECT_EQ(s.value, before.value);
  const ParamRecord flat = LiftParams{0, bits(2500.0f)};
  LiftSource still{&flat, bits(100.0f), 1};
  Rng counted{31, 0};
  lift_source_step(still, UpdateMessage::kStep, &counted);
  EXPECT_EQ(still.value, bits(100.0f));
  // The draw is taken even though nothing moves. Leaving it out would shift every later number
  // from a shared generator.
  EXPECT_EQ(counted.count, 1u);
  lift_source_step(still, UpdateMessage::kStep, nullptr);
  EXPECT_EQ(still.value, bits(100.0f));
}

TEST(Sky, EachModelDrawsInItsLayerWithItsLight) {
  const desktop::QrsFileRef file = sky_file();
  BuildContext c;
  c.scene = file;
  const SkyParams params{{
      SkyEntry{.name = std::string("CMP_t01sky"), .layer_from_view = 1, .layer = 9},
      SkyEntry{.name = std::string("CMP_moon"), .layer = 9, .lit = 1},
      SkyEntry{.name = FieldOwnSky{}, .layer = 9},
  }};
  Systems systems;
  // The sky's state is held through a shared pointer, unlike the scrolls state, which sits in its
  // entry directly.
  systems.entries.push_back({3, std::make_shared<SkyState>(*sky_build(params, c))});
  FrameView view;
  view.light.values = {1, 2, 3, 4};
  FrameContext frame;
  frame.view = &view;
  // The first two rows ask for the same model. Its entry has layer 9, but takes its layer from the
  // view instead: 5 with the view's flag, 20 without. The last two rows cover an index with no
  // object list and an index equal to the number of models.
  struct Case {
    const char* name;
    std::uint64_t index;
    std::uint8_t view_flag;
    std::optional<std::int16_t> layer;
    std::uint8_t lit;
  } cases[] = {
      {"the view's flag puts it at 5", 0, 1, 5, 0},
      {"without it the entry's flag gives 20", 0, 0, 20, 0},
      {"an entry of its own layer, lit", 1, 0, 9, 1},
      {"a model without objects draws nothing", 2, 0, std::nullopt, 0},
      {"past the models", 3, 0, std::nullopt, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    view.frame_data[0] = k.view_flag;
    const auto item = make_draw_item({5, 0, k.index, {}, 3}, systems, frame);
    ASSERT_EQ(item.has_value(), k.layer.has_value());
    // A row that expects no item ends here, as there is nothing to open.
    if (!item) continue;
    const auto& model = std::get<ModelItem>(*item);
    EXPECT_EQ(model.layer, *k.layer);
    EXPECT_EQ(model.light.flag, k.lit);
    EXPECT_EQ(model.file, file);
    EXPECT_EQ(std::get<std::span<const std::uint32_t>>(model.objects).size(), k.index == 0 ? 3u : 1u);
  }
  // The same index and system under another command kind gives no item.
  EXPECT_FALSE(make_draw_item({6, 0, 0, {}, 3}, systems, frame));
}

}  // namespace
}  // namespace tovel::systems
