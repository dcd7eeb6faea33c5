/*
 * Follows a posed object from its descriptor to the draw commands and water surfaces it yields,
 * with a fake in place of the model services. system_posed_object resolves file, clip and part;
 * posed_object_update turns the current time into a frame, evaluates the nodes, advances the
 * listed parts and emits their commands; water_object uses that frame to describe the surface on
 * one part. The last test runs the same object through Systems. Times, steps and positions are
 * float bit patterns in 32-bit words, so comparisons are exact to the bit.
 */
#include <gtest/gtest.h>

#include "float_bits.h"
#include "marker_fixtures.h"
#include "tovel/battle/camera.h"
#include "tovel/data/anim.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/systems/water.h"

namespace tovel::systems {
namespace {

using test::bits;

TEST(PosedTime, KeepsTheTimeWordWithinZeroAndOne) {
  constexpr std::uint32_t kJustPast = 0x3F800001u;  // the float after 1.0
  constexpr std::uint32_t kTiny = 0x33800000u;      // 2^-24
  struct Case {
    const char* name;
    std::uint32_t kind, time, step, next;
  } cases[] = {
      {"kind 0 reaching 1.0 exactly keeps it", 0, bits(0.75f), bits(0.25f), bits(1.0f)},
      {"kind 0 just past 1.0 drops to 0", 0, bits(1.0f), kTiny * 2, 0},
      {"kind 0 in the middle", 0, bits(0.25f), bits(0.25f), bits(0.5f)},
      {"kind 1 drops at 1.0 already", 1, bits(0.75f), bits(0.25f), 0},
      {"kind 1 just below 1.0 keeps it", 1, bits(0.5f), bits(0.25f), bits(0.75f)},
      {"kind 3 reaching 0 exactly keeps it", 3, bits(0.25f), bits(0.25f), 0},
      {"kind 3 just below 0 holds at 1.0", 3, bits(0.25f), bits(0.5f), bits(1.0f)},
      {"kind 3 from 0 by a hair", 3, 0, kTiny, bits(1.0f)},
      {"kind 4 reaching 0 exactly keeps it", 4, bits(0.5f), bits(0.5f), 0},
      {"kind 4 just below 0 wraps", 4, bits(0.25f), bits(0.5f), bits(0.75f)},
      {"kind 2 at 1.0 exactly keeps it", 2, bits(0.5f), bits(0.5f), bits(1.0f)},
      {"kind 2 past 1.0 wraps", 2, bits(0.75f), bits(0.5f), bits(0.25f)},
      {"kind 2 just past 1.0 wraps to nearly 0", 2, kJustPast, 0, 0x34000000u},
      {"kind 9 counts as kind 2", 9, bits(0.75f), bits(0.5f), bits(0.25f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compared as words, so a result of -0.0 would not pass for 0.
    EXPECT_EQ(posed_time_step(c.kind, c.time, c.step), c.next);
  }
}

// The area's model services as a posed object's tests need them: files by name, a part
// per name, nodes that name the eye they were evaluated for.
class FakePosedModels final : public PosedModels {
 public:
  std::shared_ptr<desktop::QrsFile> shared = world::testing::marker_file({}, {"OBJ_pool"}, 40);
  // OBJ_fall is the second clip, so a lookup that simply took the first would show.
  std::shared_ptr<desktop::QrsFile> own = world::testing::marker_file({}, {"OBJ_a", "OBJ_fall"}, 40);
  std::vector<std::string> loads;
  // When false, evaluate still notes the eye but returns no nodes.
  bool evaluates = true;
  std::vector<ps2f::Vec4> eyes;
  // Each entry is a node id, then the frame base for part 1's scroll and the one for part 2's.
  std::vector<PosedNodeEntry> entries{{11, 0, 32}, {12, 16, 0}, {13, 100, 2000}};

  Built<std::shared_ptr<const desktop::QrsFile>> load(std::string_view file) override {
    loads.emplace_back(file);
    if (file != "wfall") return std::unexpected(std::string("no file ") + std::string(file));
    return own;
  }
  std::shared_ptr<const desktop::QrsFile> shared_model() override { return shared; }
  Built<PosedPart> find_part(const desktop::QrsFile&, std::string_view name, std::int32_t number) override {
    if (name != "PRT_water") return std::unexpected(std::string("no part ") + std::string(name));
    // The added 40 makes the lookup traceable: number 2 comes back as 42.
    return PosedPart{static_cast<std::uint32_t>(number) + 40};
  }
  std::optional<std::vector<chara::PosedNode>> evaluate(const PosedSystemObject&, const ps2f::Vec4& eye,
                                                        const ps2f::Mat4& placement) override {
    eyes.push_back(eye);
    if (!evaluates) return std::nullopt;
    return std::vector<chara::PosedNode>{{placement, 1, 2, eye.x}};
  }
  std::vector<PosedNodeEntry> node_table(const PosedSystemObject&) override { return entries; }
  std::unique_ptr<PartDrawRecord> default_draw_record(const PosedSystemObject&) override {
    return std::make_unique<PartDrawRecord>(PartDrawRecord{{77}});
  }
};

PosedObjectDesc pool_desc() {
  PosedObjectDesc d;
  d.object = "OBJ_pool";
  d.part_name = "PRT_water";
  d.part_number = 2;
  d.position = {bits(100.0f), bits(200.0f), bits(5.0f), bits(1.0f)};
  // Part 1 is not listed, though it has a step of 512 below, so an update must leave its time
  // alone.
  d.parts = {0, 2};
  d.part_steps = {256, 512, 128};
  d.time_kind = 2;
  d.step = bits(0.25f);
  d.water_value = -3;
  return d;
}

TEST(PosedObject, BuiltFromItsDescriptor) {
  FakePosedModels models;
  const PosedObjectDesc shared = pool_desc();
  const auto made = system_posed_object(shared, models);
  ASSERT_TRUE(made);
  EXPECT_TRUE(models.loads.empty());
  EXPECT_EQ(made->file, models.shared);
  EXPECT_EQ(made->clip, *models.shared->find("OBJ_pool"));
  // Every slot one step of 256 into the clip.
  const std::uint32_t first = models.shared->anims[made->clip].advance(0, 256).time;
  // With a zero advance the comparison below could not tell stepped slots from untouched ones.
  EXPECT_NE(first, 0u);
  EXPECT_EQ(made->times, (std::array{first, first, first}));
  EXPECT_EQ(made->part, PosedPart{42});
  // The object keeps a pointer to the descriptor, which therefore has to outlive it and whose
  // later edits it sees.
  EXPECT_EQ(made->desc, &shared);
  EXPECT_EQ(made->time, 0u);
  EXPECT_EQ(made->frame, 0);

  PosedObjectDesc own = pool_desc();
  own.file = "wfall";
  own.object = "OBJ_fall";
  const auto loaded = system_posed_object(own, models);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->file, models.own);
  EXPECT_EQ(loaded->clip, 1u);

  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::string object, part;
    std::string error;
  } cases[] = {
      {"the file's load error", "nofile", "OBJ_fall", "PRT_water", "no file nofile"},
      {"a missing object names itself", std::nullopt, "OBJ_gone", "PRT_water", ": OBJ_gone"},
      {"the part lookup's error", std::nullopt, "OBJ_pool", "PRT_none", "no part PRT_none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PosedObjectDesc d = pool_desc();
    d.file = c.file;
    d.object = c.object;
    d.part_name = c.part;
    EXPECT_EQ(system_posed_object(d, models).error(), c.error);
  }
}

TEST(PosedObject, UpdateOnAStepPassOnly) {
  FakePosedModels models;
  PosedObjectDesc desc = pool_desc();
  auto object = *system_posed_object(desc, models);
  battle::Camera camera;
  camera.presets[1].eye = {bits(7.0f), 0, 0, bits(1.0f)};
  camera.selector = 2;  // the second preset
  std::vector<DrawCommand> draws;
  // A draw-only pass leaves everything as it was.
  posed_object_update(object, message(UpdateMessage::kDrawOnly), camera, models, draws);
  EXPECT_TRUE(draws.empty());
  EXPECT_TRUE(models.eyes.empty());

  object.time = bits(0.5f);
  const auto times = object.times;
  const anim::Anim& clip = models.shared->anims[object.clip];
  posed_object_update(object, message(UpdateMessage::kStep), camera, models, draws);
  // The frame is the time before this pass's step, scaled by 4096: 0.5 gives 2048, and the 0.75
  // left behind gives 3072 on the next pass.
  EXPECT_EQ(object.frame, 2048);
  EXPECT_EQ(models.eyes, (std::vector<ps2f::Vec4>{camera.presets[1].eye}));
  ASSERT_EQ(object.nodes.size(), 1u);
  EXPECT_EQ(object.nodes[0].matrix,
            ps2f::Mat4::from_rotation_translation(desc.position, ps2f::Vec4{0, 0, 0, 0}));
  // Each listed part advances by its own step, part 0 by 256 and part 2 by 128.
  EXPECT_EQ(object.times[0], clip.advance(times[0], 256).time);
  EXPECT_EQ(object.times[1], times[1]);
  EXPECT_EQ(object.times[2], clip.advance(times[2], 128).time);
  EXPECT_EQ(draws, (std::vector<DrawCommand>{{6, 0, 0, {}, 4}, {6, 2, 0, {}, 4}}));
  EXPECT_EQ(object.time, bits(0.75f));

  // No evaluation keeps the last nodes; the extra flag asks for kind 7 after the parts.
  models.evaluates = false;
  desc.extra = true;
  desc.parts = {1};
  draws.clear();
  posed_object_update(object, message(UpdateMessage::kStep), camera, models, draws);
  EXPECT_EQ(object.frame, 3072);
  EXPECT_EQ(object.nodes.size(), 1u);
  EXPECT_EQ(draws, (std::vector<DrawCommand>{{6, 1, 0, {}, 4}, {7, 0, 0, {}, 4}}));
  // 0.75 + 0.25 lands on 1.0 exactly, which kind 2 keeps instead of wrapping.
  EXPECT_EQ(object.time, bits(1.0f));

  // There are three part slots, 0 to 2, so a listed 3 stops the process.
  desc.parts = {3};
  EXPECT_DEATH(posed_object_update(object, message(UpdateMessage::kStep), camera, models, draws), "part 3");
}

TEST(WaterObject, LiesOnAPartOfAPosedObject) {
  FakePosedModels models;
  const PosedObjectDesc desc = pool_desc();
  auto object = *system_posed_object(desc, models);
  // Set by hand; no update has run, so the placement checked below comes from the descriptor's
  // position and not from evaluated nodes.
  object.frame = 64;
  const ps2f::Mat4 placed = ps2f::Mat4::from_rotation_translation(desc.position, ps2f::Vec4{0, 0, 0, 0});

  // Codes 5 and 7 give no surface; 6 is the code the update emits for a part.
  EXPECT_FALSE(water_object(object, {5, 0}, models));
  EXPECT_FALSE(water_object(object, {7, 9}, models));

  const auto surface = water_object(object, {6, 0}, models);
  ASSERT_TRUE(surface);
  // Part 0 has the default draw record, no scroll and the looked-up part 42; the other two have a
  // scroll map and their own number as part value.
  EXPECT_EQ(surface->marker, 1);
  EXPECT_EQ(surface->model, models.shared);
  EXPECT_EQ(surface->placement, placed);
  EXPECT_FALSE(surface->scroll);
  ASSERT_TRUE(surface->draw_record);
  EXPECT_EQ(surface->draw_record->words, std::vector<std::uint64_t>{77});
  EXPECT_EQ(surface->water, 0);
  EXPECT_EQ(surface->part_value, 42u);

  // Frame 64 counted from each node's base, a texel per sixteen frames; a base past the
  // frame wraps below zero.
  const auto low = water_object(object, {6, 1}, models);
  ASSERT_TRUE(low && low->scroll);
  EXPECT_EQ(low->water, -3);
  EXPECT_EQ(low->part_value, 1u);
  EXPECT_FALSE(low->draw_record);
  // Part 1 puts the scroll in the low byte. Node 11 gives 64 / 16 = 4 and node 12 gives (64 - 16)
  // / 16 = 3; node 13 gives -36 / 16, which rounds down to -3 and is kept as 0xFD.
  EXPECT_EQ(*low->scroll, (std::unordered_map<std::int32_t, std::uint16_t>{{11, 4}, {12, 3}, {13, 0xFD}}));
  const auto high = water_object(object, {6, 2}, models);
  ASSERT_TRUE(high && high->scroll);
  EXPECT_EQ(high->part_value, 2u);
  // Part 2 puts it in the high byte: node 11's (64 - 32) / 16 = 2 becomes 0x200, and node 13's (64
  // - 2000) / 16 = -121 is 0x87 in eight bits, hence 0x8700.
  EXPECT_EQ(*high->scroll,
            (std::unordered_map<std::int32_t, std::uint16_t>{{11, 0x200}, {12, 0x400}, {13, 0x8700}}));

  EXPECT_DEATH(water_object(object, {6, 3}, models), "part 3");
}

TEST(PosedObject, TheWaterSystemShowsItsPosedObject) {
  FakePosedModels models;
  const PosedObjectDesc desc = pool_desc();
  const ParamRecord record = WaterParams{3, &desc};
  BuildContext context;
  context.posed_models = &models;
  Systems systems = *Systems::from_descs(std::array{SystemDesc{4, &record}}, context);
  // Points into systems.entries, so reading it again after the update shows the object that the
  // update changed.
  const auto* water = std::get_if<WaterValue>(&systems.entries[0].state);
  ASSERT_TRUE(water && water->posed);
  EXPECT_EQ(water->posed->desc, &desc);

  battle::Camera camera;
  FrameView view;
  view.camera = &camera;
  std::vector<DrawCommand> commands;
  FrameContext frame;
  frame.view = &view;
  frame.commands = &commands;
  // Both passes reach kind 4, yet the commands and the single time step of 0.25 come from the step
  // pass alone.
  const ScheduleStep schedule[] = {run(4, message(UpdateMessage::kStep)), run(4, message(UpdateMessage::kDrawOnly))};
  systems.update(schedule, frame);
  EXPECT_EQ(commands, (std::vector<DrawCommand>{{6, 0, 0, {}, 4}, {6, 2, 0, {}, 4}}));
  EXPECT_EQ(water->posed->time, bits(0.25f));

  // The posed object's error ends the build; a record without one keeps only the value.
  PosedObjectDesc missing = pool_desc();
  missing.object = "OBJ_gone";
  const ParamRecord broken = WaterParams{3, &missing};
  EXPECT_EQ(Systems::from_descs(std::array{SystemDesc{4, &broken}}, context).error(), ": OBJ_gone");
  // A null descriptor is allowed: the build succeeds and posed stays empty.
  const ParamRecord plain = WaterParams{3, nullptr};
  const auto value_only = Systems::from_descs(std::array{SystemDesc{4, &plain}}, context);
  EXPECT_FALSE(std::get<WaterValue>(value_only->entries[0].state).posed);
}

}  // namespace
}  // namespace tovel::systems
