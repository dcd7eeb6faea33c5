/*
 * Builds a field area from an archive made in memory and checks that its posed-model service can
 * pose the water system's object, step it, draw it, and name what a failed lookup was missing. One
 * helper makes the model file, another packs it with the field's own files and opens the area, and
 * a third describes the object to pose. A recording wrapper sits between the system and the
 * service, so a test can also check which calls were made and in what order. The expected poses
 * are worked out again from the same clip rather than written down as numbers.
 */
#include <gtest/gtest.h>

#include <array>

#include "archive_builder.h"
#include "body_fixture.h"
#include "field_area_fixture.h"
#include "float_bits.h"
#include "qrs_builder.h"
#include "texture_bases.h"
#include "tovel/battle/camera.h"
#include "tovel/data/archive.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/area.h"
#include "tovel/world/field/area.h"
#include "tovel/world/field/state.h"
#include "tovel/world/systems/posed_models.h"

namespace tovel::systems {
namespace {

using test::bits;

// A waterfall file of its own: the clip "ANM_fall" moving "OBJ_fall" up 30, the compound
// "CMP_fall" of two members, and texture bases on the falling object.
std::vector<std::uint8_t> fall_file() {
  test::QrsBuilder q("wfall");
  q.object("_");
  const std::int32_t body = q.object("OBJ_fall");
  test::object_chunk(q, body, 0, test::square_model(q, "MSH_fall"));
  const std::int32_t rim = q.object("OBJ_rim");
  test::object_chunk(q, rim, 0, test::square_model(q, "MSH_rim"));
  const std::int32_t compound = q.object("CMP_fall");
  // The order sets the part numbers: the rim is part 0 and the falling object part 1, the one
  // fall_desc asks for.
  test::clump_chunk(q, compound, {rim, body});
  const std::int32_t clip = q.object("ANM_fall");
  test::AnimBuilder a(clip, 8);
  // The 30 is added to the placement's height, so an object placed at height 5 ends at 35.
  test::at(a, body, {0, 0, 30});
  q.anim(a);
  // The falling object's texture bases: u 40, v 0xFF00 (kept unsigned).
  test::texture_base_chunk(q, body, 40, 0xFF00);
  return q.build();
}

// The state points into the area, so the two travel together and the pointer is good only while
// the area lives.
struct FieldWithFall {
  std::unique_ptr<world::Area> area;
  field::FieldState* state = nullptr;
};

// Takes the model file as an argument so that a test can put another one under the same name. On
// failure both members stay null, and callers must check the state before using it.
FieldWithFall field_with_fall(std::vector<std::uint8_t> fall = fall_file()) {
  test::ArchiveBuilder b;
  const field::testing::FieldFiles files;
  b.add(files.scene + ".qrs", field::testing::scene_file(files));
  b.add("fld_grass1.qrs", field::testing::ground_file());
  b.add("eff_field.qrs", test::QrsBuilder("eff_field").build());
  b.add("wfall.qrs", std::move(fall));
  // Being static, the record is still there after the return, while the area built from it lives
  // on.
  static const world::AreaRecord record = field::testing::field_record(1);
  auto area =
      field::build_field_area(field::testing::field_table(), field::testing::field_build(Archive::open(b.build()).value(), record));
  if (!area) {
    // The function returns a value, so a fatal assertion can't be used here; the failure is noted
    // and the empty result makes the caller's own assertion stop the test.
    ADD_FAILURE() << area.error();
    return {};
  }
  // Moving the unique_ptr below doesn't move the Area itself, so a pointer taken now stays good in
  // the result.
  field::FieldState* state = field::field_of(**area);
  return {std::move(*area), state};
}

PosedObjectDesc fall_desc() {
  PosedObjectDesc d;
  d.file = "wfall";
  d.object = "ANM_fall";
  d.part_name = "CMP_fall";
  d.part_number = 1;
  d.position = {bits(100.0f), bits(200.0f), bits(5.0f), bits(1.0f)};
  // Only parts 0 and 2 are drawn, which leaves a gap the draw commands must show.
  d.parts = {0, 2};
  // The three slots have different steps, so it is worth checking that they all start at the same
  // time.
  d.part_steps = {256, 512, 128};
  d.time_kind = 2;
  d.step = bits(0.25f);
  d.water_value = -3;
  return d;
}

// The game's service with every call written down, as the water's own tests record theirs.
class RecordingPosedModels final : public PosedModels {
 public:
  // The wrapper keeps a reference, so the wrapped service must outlive it.
  explicit RecordingPosedModels(PosedModels& inner) : inner_(inner) {}
  std::vector<std::string> calls;
  Built<std::shared_ptr<const desktop::QrsFile>> load(std::string_view file) override {
    // The call is noted before it is passed on, so a load that fails is still on the list.
    calls.push_back("load " + std::string(file));
    return inner_.load(file);
  }
  std::shared_ptr<const desktop::QrsFile> shared_model() override {
    calls.emplace_back("shared");
    return inner_.shared_model();
  }
  Built<PosedPart> find_part(const desktop::QrsFile& file, std::string_view name, std::int32_t number) override {
    calls.push_back("part " + std::string(name));
    return inner_.find_part(file, name, number);
  }
  std::optional<std::vector<chara::PosedNode>> evaluate(const PosedSystemObject& object, const ps2f::Vec4& eye,
                                                        const ps2f::Mat4& placement) override {
    calls.emplace_back("evaluate");
    return inner_.evaluate(object, eye, placement);
  }
  std::vector<PosedNodeEntry> node_table(const PosedSystemObject& object) override {
    calls.emplace_back("nodes");
    return inner_.node_table(object);
  }
  std::unique_ptr<PartDrawRecord> default_draw_record(const PosedSystemObject& object) override {
    calls.emplace_back("record");
    return inner_.default_draw_record(object);
  }

 private:
  PosedModels& inner_;
};

TEST(AreaPosedModels, AFieldPosesItsWatersObject) {
  FieldWithFall field = field_with_fall();
  ASSERT_TRUE(field.state && field.state->posed_models);
  PosedModels& models = *field.state->posed_models;
  // The shared model is the field's scene file itself, the same pointer and not an equal copy.
  EXPECT_EQ(models.shared_model(), field.state->scene);

  // The field's service builds the kind-4 system posed, as the water's own tests do.
  const PosedObjectDesc desc = fall_desc();
  // The parameters hold the address of desc, and the system's description the address of record,
  // so both are named locals that outlive the build.
  const ParamRecord record = WaterParams{3, &desc};
  RecordingPosedModels recording(models);
  BuildContext context;
  context.posed_models = &recording;
  Systems systems = *Systems::from_descs(std::array{SystemDesc{4, &record}}, context);
  const auto* water = std::get_if<WaterValue>(&systems.entries[0].state);
  ASSERT_TRUE(water && water->posed);
  // A reference into the systems, not a copy: the checks after the update read the stepped values
  // through it.
  const PosedSystemObject& object = *water->posed;
  ASSERT_TRUE(object.file);
  EXPECT_EQ(object.file->name, "wfall");
  EXPECT_EQ(object.clip, *object.file->find("ANM_fall"));
  // All three slots start one advance of 256 into the clip, whatever their own steps are.
  const std::uint32_t first = object.file->anims[object.clip].advance(0, 256).time;
  EXPECT_EQ(object.times, (std::array{first, first, first}));
  // Member 1 of "CMP_fall" is the falling object.
  EXPECT_EQ(object.part, PosedPart{static_cast<std::uint32_t>(*object.file->object_index("OBJ_fall"))});
  // Building only loads the file and finds the part; evaluate comes with the update.
  EXPECT_EQ(recording.calls, (std::vector<std::string>{"load wfall", "part CMP_fall"}));

  battle::Camera camera;
  FrameView view;
  view.camera = &camera;
  std::vector<DrawCommand> commands;
  FrameContext frame;
  frame.view = &view;
  frame.commands = &commands;
  const ScheduleStep schedule[] = {run(4, message(UpdateMessage::kStep)), run(4, message(UpdateMessage::kDrawOnly))};
  systems.update(schedule, frame);
  // The step and the draw-only message together leave one command for each listed part, 0 and 2.
  EXPECT_EQ(commands, (std::vector<DrawCommand>{{6, 0, 0, {}, 4}, {6, 2, 0, {}, 4}}));
  // The time holds a single step of 0.25, so the draw-only message added nothing.
  EXPECT_EQ(object.time, bits(0.25f));
  EXPECT_EQ(recording.calls.back(), "evaluate");

  // The nodes are the clip's at the first slot's time, placed at the descriptor's point:
  // the falling object 30 above it.
  chara::Pose pose;
  pose.clip = object.clip;
  pose.time = pose.shown = first;
  const ps2f::Mat4 placement = ps2f::Mat4::from_rotation_translation(desc.position, ps2f::Vec4{0, 0, 0, 0});
  EXPECT_EQ(object.nodes, pose.node_matrices(*object.file, placement));
  ASSERT_FALSE(object.nodes.empty());
  // The descriptor's height 5 plus the clip's 30.
  EXPECT_EQ(object.nodes[0].matrix.rows[3].z, bits(35.0f));

  // The water on part 1 scrolls from the falling object's u base, on part 2 from its v
  // base; part 0 takes the part's default record.
  const auto low = water_object(object, {6, 1}, models);
  ASSERT_TRUE(low && low->scroll);
  const std::int32_t node = object.nodes[0].node;
  // The subtraction wraps on purpose: 0 - 40 is 0xFFFFFFD8, shifted right by four it ends in 0xFD,
  // and that low byte is the u scroll.
  EXPECT_EQ(low->scroll->at(node), static_cast<std::uint16_t>(((0u - 40u) >> 4) & 0xFFu));
  const auto high = water_object(object, {6, 2}, models);
  ASSERT_TRUE(high && high->scroll);
  // The v scroll sits in the upper byte: 0 - 0xFF00 is 0xFFFF0100, the shift leaves 0x10 in the
  // low byte, and the result is 0x1000.
  EXPECT_EQ(high->scroll->at(node), static_cast<std::uint16_t>((((0u - 0xFF00u) >> 4) & 0xFFu) << 8));
  const auto whole = water_object(object, {6, 0}, models);
  ASSERT_TRUE(whole && whole->draw_record);
  EXPECT_EQ(whole->draw_record->words, (std::vector<std::uint64_t>{object.part.value, object.clip, object.times[0]}));
}

TEST(AreaPosedModels, EachLookupFailsWithItsName) {
  FieldWithFall field = field_with_fall();
  ASSERT_TRUE(field.state && field.state->posed_models);
  PosedModels& models = *field.state->posed_models;
  // Each case spoils one thing, and the lookups run file, object, part, so the error names the
  // first one that fails. An empty file means the shared one, reported as field_eff.
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::string object, part;
    std::int32_t number;
    std::string error;
  } cases[] = {
      {"a file the archive lacks", "wnone", "ANM_fall", "CMP_fall", 0, "wnone"},
      {"an object the file lacks", "wfall", "ANM_gone", "CMP_fall", 0, "wfall: ANM_gone"},
      {"a compound the file lacks", "wfall", "ANM_fall", "CMP_gone", 0, "wfall: CMP_gone"},
      {"a name that is no compound", "wfall", "ANM_fall", "OBJ_fall", 0, "wfall: OBJ_fall"},
      {"a member past the compound's", "wfall", "ANM_fall", "CMP_fall", 2, "wfall: CMP_fall has no part 2"},
      {"a member below 0", "wfall", "ANM_fall", "CMP_fall", -1, "wfall: CMP_fall has no part -1"},
      {"the shared file's missing object", std::nullopt, "ANM_gone", "CMP_fall", 0, "field_eff: ANM_gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PosedObjectDesc d = fall_desc();
    d.file = c.file;
    d.object = c.object;
    d.part_name = c.part;
    d.part_number = c.number;
    const auto made = system_posed_object(d, models);
    ASSERT_FALSE(made);
    // The expected text only has to occur in the message, which may say more around it.
    EXPECT_NE(made.error().find(c.error), std::string::npos) << made.error();
  }
  // The shared file's clip with the shared file's part lookup.
  PosedObjectDesc lake = fall_desc();
  lake.file.reset();
  lake.object = "ANM_lake";
  // The error names the compound and not the clip, so ANM_lake was found and the part was looked
  // for in the shared file too.
  EXPECT_EQ(system_posed_object(lake, models).error(), "field_eff: CMP_fall");

  // Without an archive every load fails with the file's name, and nothing is posed.
  auto bare = AreaPosedModels::make(nullptr, nullptr);
  EXPECT_EQ(system_posed_object(fall_desc(), *bare).error(), "wfall: the area has no archive");
  PosedObjectDesc shared = fall_desc();
  shared.file.reset();
  // With no shared file there is no name to put before the colon, so the message starts with it.
  EXPECT_EQ(system_posed_object(shared, *bare).error(), ": ANM_fall");
  EXPECT_EQ(bare->evaluate(PosedSystemObject{}, {}, ps2f::Mat4::identity()), std::nullopt);
  EXPECT_TRUE(bare->node_table(PosedSystemObject{}).empty());
}

}  // namespace
}  // namespace tovel::systems
