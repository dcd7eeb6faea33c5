// What the view-bound systems see of the area they run in, the field's ground, a battle
// stage's view and the table words of the dungeon builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "float_bits.h"

#include "tovel/battle/camera.h"
#include "tovel/battle/scene.h"
#include "tovel/data/field/generate.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/map/geometry.h"
#include "tovel/world/systems/fireflies.h"
#include "tovel/world/systems/views.h"
#include "world_fakes.h"

namespace tovel::systems {
namespace {

using test::bits;

TEST(ViewContext, TheBoundsBecomeABoxAroundTheViewerAndTheGroundIsTheFields) {
  AmbientView view;
  view.view_position = {bits(300.0f), bits(-20.0f), 0, ps2f::kOne};
  view.focus = {bits(5.0f), bits(6.0f), 0, ps2f::kOne, bits(5.0f), bits(6.0f)};
  view.angles = {0, 0, bits(1.5f), 0};
  view.volume = 3;
  // The bounds run min x, min y, max x, max y, and the expected halves are half of each span. The
  // narrow case gives (500 - 100) / 2 = 200 and (2000 - 0) / 2 = 1000, so a swap of width and
  // height would show.
  struct Case {
    const char* name;
    world::Bounds bounds;
    float half_w, half_h;
  } kCases[] = {{"the world", {0, 0, bits(48000.0f), bits(48000.0f)}, 24000.0f, 24000.0f},
                {"a story map", {bits(-48000.0f), bits(-48000.0f), bits(48000.0f), bits(48000.0f)}, 48000.0f, 48000.0f},
                {"a narrow one", {bits(100.0f), bits(0.0f), bits(500.0f), bits(2000.0f)}, 200.0f, 1000.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    view.bounds = c.bounds;
    const AmbientContext context = ambient_context(view, nullptr);
    // The box is relative to the viewer: it stays symmetric around zero although the viewer stands
    // at (300, -20) and the narrow bounds are off centre.
    EXPECT_EQ(context.box, (std::array{bits(-c.half_w), bits(-c.half_h), bits(c.half_w), bits(c.half_h)}));
    EXPECT_EQ(context.viewer, view.view_position);
    EXPECT_EQ(context.focus, (ps2f::Vec4{bits(5.0f), bits(6.0f), 0, ps2f::kOne}));
    EXPECT_EQ(context.angles.z, bits(1.5f));
    EXPECT_EQ(context.precision, 3);
    EXPECT_FALSE(context.ground);
  }
  const auto field = std::make_shared<const Field>();
  const Heights heights(field);
  EXPECT_EQ(heights.text(), "Heights");
  const AmbientContext grounded = ambient_context(view, &heights);
  ASSERT_TRUE(grounded.ground);
  EXPECT_EQ(grounded.ground->tag, GroundSource::Map);
  // The addresses are compared, so the ground must refer to the very field the heights were built
  // on, not to an equal copy.
  EXPECT_EQ(grounded.ground->field, field.get());
  EXPECT_FALSE(Heights{}.height(0, 0));
}

TEST(ViewContext, FirefliesAndThunderRunInTheAreaTheyAreSteppedIn) {
  FireflyParams params;
  params.count = 6;
  const ParamRecord record{static_cast<const FireflyParams*>(&params)};
  const Field layout{};
  BuildContext b;
  b.field = FieldValues{};
  b.layout = &layout;
  const SystemDesc descs[] = {{9, &record}};
  auto systems = Systems::from_descs(descs, b);
  ASSERT_TRUE(systems) << systems.error();
  constexpr ScheduleStep kStep[] = {run(9)};
  world::testing::BareArea area(world::AreaType::Field);
  battle::Camera camera;
  FrameView view;
  view.camera = &camera;
  // Both the area and the view are needed. The systems object is shared by the cases, so the two
  // that must do nothing come first and the last one is still the first real step.
  struct Case {
    const char* name;
    bool area, view;
  } kCases[] = {{"no area", false, true}, {"no view", true, false}, {"in an area", true, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<DrawCommand> commands;
    Rng rng{5, 0};
    FrameContext frame;
    frame.area = c.area ? &area : nullptr;
    frame.view = c.view ? &view : nullptr;
    frame.commands = &commands;
    frame.rng = &rng;
    systems->update(kStep, frame);
    const bool runs = c.area && c.view;
    // A changed draw count is the sign that the systems ran; a skipped step must leave the
    // generator untouched as well as the command list.
    EXPECT_EQ(rng.count != 0, runs);
    // The fireflies start beside the viewer, so some glow on the first step.
    EXPECT_EQ(std::ranges::count(commands, std::uint16_t{10}, &DrawCommand::code) != 0, runs);
  }
}

TEST(StageView, TheEyeAndTargetAreBroughtNextToTheReferenceFirst) {
  battle::Camera camera;
  // Seen from the reference at x 200, this eye is 46800 away directly but only 1200 across the
  // world's edge, so it is brought to 47000 - 48000 = -1000. The target moves by the same width to
  // -500, which keeps the direction of view.
  camera.presets[0].eye = {bits(47000.0f), bits(100.0f), bits(500.0f), ps2f::kOne};
  camera.presets[0].target = {bits(47500.0f), bits(400.0f), 0, ps2f::kOne};
  camera.presets[2].eye = {bits(10.0f), bits(-800.0f), bits(300.0f), ps2f::kOne};
  camera.presets[2].target = {bits(10.0f), 0, 0, ps2f::kOne};
  const map::Box box{0, 0, bits(48000.0f), bits(48000.0f)};
  const ps2f::Vec4 reference{bits(200.0f), bits(100.0f), 0, ps2f::kOne};
  // A stage that is not the identity is needed here, or a stage_view that left it out would equal
  // the plain view and go unnoticed.
  ps2f::Mat4 stage = ps2f::Mat4::from_rotation_translation({}, {bits(1.0f), bits(2.0f), bits(3.0f), 0});
  // Mode 0 reads preset 0 and mode 3 reads preset 2, so the selector is not used directly as the
  // preset's index.
  for (const std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{3}}) {
    SCOPED_TRACE(mode);
    camera.selector = mode;
    const battle::CameraState& record = camera.presets[mode == 0 ? 0 : 2];
    const ps2f::Vec4 eye =
        map::wrap_place_offset(map::wrap_into_box(record.eye, reference, box), reference, box);
    const ps2f::Vec4 target =
        map::wrap_place_offset(map::wrap_into_box(record.target, reference, box), reference, box);
    const StageView v = stage_view_matrices(camera, reference, box, stage);
    EXPECT_EQ(v.view, map::look_at_matrix(eye, target));
    // The stage goes on the left; matrix products depend on order, so swapping the operands is a
    // different transform.
    EXPECT_EQ(v.stage_view, ps2f::Mat4::mul(stage, v.view));
    EXPECT_NE(v.stage_view, v.view);
  }
  // The far eye of mode 0 sits a world's width west, next to the reference.
  camera.selector = 0;
  EXPECT_NE(stage_view_matrices(camera, reference, box, stage).view,
            map::look_at_matrix(camera.presets[0].eye, camera.presets[0].target));
}

TEST(TableWords, ReadEveryEighthByteFromTheSixthRecord) {
  std::vector<std::uint8_t> table(80);
  // Each byte holds its own offset, so every word read tells where it came from.
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i);
  // The start is 2 + 8 * (5 + 1) = 50. Bytes 0x32 and 0x33 read low byte first make 0x3332, and
  // each further word lies 8 bytes on.
  const auto words = table_words(table, 2, 1, 3);
  // Offsets 2 + 48, 2 + 56, 2 + 64.
  EXPECT_EQ(words, (std::vector<std::int16_t>{0x3332, 0x3B3A, 0x4342}));
  EXPECT_TRUE(table_words(table, 0, 0, 0).empty());
  // The last word ends at the table's end; one more record is past it.
  EXPECT_EQ(table_words(table, 6, 4, 1), (std::vector<std::int16_t>{0x4F4E}));
  // The word would start at 7 + 8 * 9 = 79 and need byte 80, one past the table, so the call must
  // end the process rather than read half a word.
  EXPECT_DEATH((void)table_words(table, 7, 4, 1), "past the table");
}

TEST(SlotStates, ReadEachListedSlotsStateWordInListOrder) {
  battle::Scene scene;
  // State 3 is left out, so from slot 3 on the state differs from the slot's index and returning
  // the index would fail.
  for (const std::uint16_t state : {0, 1, 2, 4, 5, 0xFFFF}) {
    scene.slots.push_back(battle::Chara::new_inline({}, {}));
    scene.slots.back().state = state;
  }
  struct Case {
    const char* name;
    std::vector<std::uint64_t> slots;
    // The states are read as signed words, so 0xFFFF in the last slot comes back as -1.
    std::vector<std::int16_t> want;
  } kCases[] = {{"no slots", {}, {}},
                {"out of order, one twice", {4, 0, 2, 4}, {5, 0, 2, 5}},
                {"every slot", {0, 1, 2, 3, 4, 5}, {0, 1, 2, 4, 5, -1}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(slot_states(scene, c.slots), c.want);
  }
  // Slot 1 is valid and 6 is the first index past slots 0 to 5, so the message has to name the
  // offending slot, not the first one listed.
  const std::vector<std::uint64_t> past{1, 6};
  EXPECT_DEATH((void)slot_states(scene, past), "scene slot 6 past the scene's 6 slots");
}

}  // namespace
}  // namespace tovel::systems
