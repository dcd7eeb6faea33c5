// The snow's frame, the field object's frame and draw answer and the bird's draw answer,
// on states made in code, with recording stand-ins for the steps their builders own.
#include <gtest/gtest.h>

#include <bit>

#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/systems/snow.h"
#include "tovel/world/systems/tobj.h"

namespace tovel::systems::services_tests {
namespace {

// The states hold floats as their bit patterns, so expected values are written the same way and
// compared exactly.
constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }

// A frame's lists and the area's generator, reused by every update of a test.
struct Frame {
  std::vector<DrawCommand> commands;
  std::vector<world::EffectNote> requests;
  // The first number seeds the generator and the second is its count of draws, which the tests
  // read back.
  Rng rng{1, 0};
  FrameContext context;
  // The context points at this object's own members. A copied Frame would still point into the one
  // it was copied from, so each test makes its own and uses it in place.
  Frame() {
    context.commands = &commands;
    context.requests = &requests;
    context.rng = &rng;
  }
};

// Each step records its mode, takes one draw and adds one particle, so the lists and the
// generator's count show how many steps an update made.
class RecordingSnow final : public SnowStep {
 public:
  std::vector<std::uint8_t> modes;
  void step(SnowState& s, std::uint8_t mode, const AmbientContext&, Rng& rng) override {
    modes.push_back(mode);
    (void)rng.next();
    s.particles.push_back({});
  }
};

TEST(Snow, FallsOnSnowyFieldsOrWhenItsSettingSaysSo) {
  struct Case {
    const char* name;
    std::uint32_t type, selector;
    std::vector<std::uint32_t> modes;
    bool steps;
  } kCases[] = {{"type 5 (light snow)", 5, 0, {}, true},   {"type 6 past its row (heavy)", 6, 9, {}, true},
                {"type 7 in the rain", 7, 5, {}, false},   {"type 7 set to snow", 7, 5, {2}, true},
                {"type 0 set otherwise", 0, 0, {1}, false}};
  // The field type and weather decide unless a setting of 2 brings snow in any case, as with type
  // 7 in the rain; a setting of 1 does not. An update with message 0 makes one step of mode 3, and
  // its one particle gives one draw command.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SnowState s;
    s.field_type = c.type;
    s.selector = c.selector;
    s.modes = c.modes;
    RecordingSnow step;
    Frame f;
    snow_update(s, 0, f.context, {}, step);
    EXPECT_EQ(step.modes, c.steps ? std::vector<std::uint8_t>{3} : std::vector<std::uint8_t>{});
    EXPECT_EQ(f.commands.size(), c.steps ? 1u : 0u);
    // Nothing without the area's generator.
    f.context.rng = nullptr;
    // The modes list still holds the step of the first update, so an unchanged size means that
    // this second one made none.
    snow_update(s, 0, f.context, {}, step);
    EXPECT_EQ(step.modes.size(), c.steps ? 1u : 0u);
  }
}

TEST(Snow, WarmsUpOnceOnTheFirstFrame) {
  SnowState s;
  s.field_type = 5;
  // Set to something other than zero so that the clearing on the first frame can be seen.
  s.reserved = {1, 2};
  RecordingSnow step;
  Frame f;
  snow_update(s, 1, f.context, {}, step);
  snow_update(s, 1, f.context, {}, step);
  // Ten steps of mode 0 come from the first update alone; the second adds no step, command or
  // draw.
  EXPECT_EQ(step.modes, std::vector<std::uint8_t>(10, 0));
  EXPECT_EQ(f.commands.size(), 10u);
  EXPECT_EQ(f.commands[9].kind, 11);
  EXPECT_EQ(s.reserved, (std::array<std::uint32_t, 2>{}));
  EXPECT_EQ(f.rng.count, 10u);
}

// Counts its calls but leaves the record as it is, so any change of speed in a test comes from the
// update itself. The two extra points differ only in x, which tells the instances apart.
class StillObject final : public FieldObjectSteps {
 public:
  int behaved = 0;
  void behave(TobjRecord&, const AmbientContext&, Rng&) override { ++behaved; }
  std::array<ps2f::Vec4, 2> extra_points(const FieldObjectState&) override {
    return {ps2f::Vec4{f32(1), 0, 0, ps2f::kOne}, ps2f::Vec4{f32(2), 0, 0, ps2f::kOne}};
  }
};

TEST(FieldObject, ClimbsToItsTopSpeedAndFallsBack) {
  FieldObjectState s;
  s.model = desktop::QrsFile::empty();
  s.object.type = 2;
  // A counter above 100 makes the speed climb and one below makes it fall, hence 150 here and 50
  // later.
  s.object.counter = 150;
  StillObject steps;
  Frame f;
  FrameContext& frame = f.context;
  std::uint32_t previous = 0;
  // The loop counter hides the Frame of the same name, which is why the context was taken by
  // reference beforehand.
  for (int f = 0; f < 120; ++f) {
    field_object_update(s, 0, frame, {}, steps);
    EXPECT_FALSE(ps2f::lt(f32(0.8f), s.object.speed));
    EXPECT_FALSE(ps2f::lt(s.object.speed, previous));
    previous = s.object.speed;
  }
  // The top is met exactly and held, not passed or merely approached; on the way down the same
  // goes for 0.
  EXPECT_EQ(s.object.speed, f32(0.8f));
  EXPECT_EQ(steps.behaved, 120);
  ASSERT_EQ(s.instances.size(), 1u);
  EXPECT_EQ(s.instances[0].value, f32(0.8f));
  EXPECT_EQ(s.instances[0].speed, 102);  // (204 + 1) / 2
  EXPECT_EQ(f.requests.back().kind, 5u);
  s.object.counter = 50;
  for (int f = 0; f < 120; ++f) {
    field_object_update(s, 0, frame, {}, steps);
    EXPECT_FALSE(ps2f::lt(previous, s.object.speed));
    previous = s.object.speed;
  }
  EXPECT_EQ(s.object.speed, 0u);
  // At 100 exactly the speed holds, and the instance shows the type's own value.
  s.object.counter = 100;
  field_object_update(s, 0, frame, {}, steps);
  EXPECT_EQ(s.object.speed, 0u);
  EXPECT_EQ(s.instances[0].value, ps2f::kOne);
}

TEST(FieldObject, ATypeFourObjectHasThreeInstancesAndAnswersOnlyItsQueries) {
  FieldObjectState s;
  s.model = desktop::QrsFile::empty();
  s.object.type = 4;
  s.object.position = {0, 0, f32(10.0f), ps2f::kOne};
  StillObject steps;
  Frame f;
  FrameContext& frame = f.context;
  // Without a generator the object does not behave, yet its instances and draw commands are still
  // made.
  frame.rng = nullptr;
  std::vector<DrawCommand>& commands = f.commands;
  field_object_update(s, 0, frame, {}, steps);
  EXPECT_EQ(steps.behaved, 0);  // no generator
  ASSERT_EQ(s.instances.size(), 3u);
  EXPECT_EQ(s.instances[2].number, 2u);
  // The first instance is the object's own and the other two come from the extra points, so the
  // last has the second point's x.
  EXPECT_EQ(s.instances[2].matrix[3].x, f32(2));
  EXPECT_EQ(s.instances[0].height, f32(30.0f));
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[2].kind, 19);
  // The number asked for must be below the instance count: 2 is the last of three, 3 is past it.
  // The first number must also suit the type, so 9 is refused even for instance 0.
  EXPECT_TRUE(field_object_query(s, 6, 2));
  EXPECT_FALSE(field_object_query(s, 6, 3));
  EXPECT_FALSE(field_object_query(s, 9, 0));
  // An odd state byte has no instances; state 2 does nothing at all.
  s.object.state = 1;
  field_object_update(s, 0, frame, {}, steps);
  EXPECT_TRUE(s.instances.empty());
  s.object.state = 2;
  // One instance is put back so that doing nothing can be told from clearing the list, which state
  // 1 has just done.
  s.instances.resize(1);
  field_object_update(s, 0, frame, {}, steps);
  EXPECT_EQ(s.instances.size(), 1u);
}

TEST(Bird, IsDrawnFromItsModelOnly) {
  BirdState s;
  EXPECT_FALSE(bird_query(s));
  // An empty file is enough: the answer depends on there being a model, not on what is in it.
  s.model = desktop::QrsFile::empty();
  s.nodes = {3, 4};
  const auto item = bird_query(s);
  // Both conditions are asserted together, as the lines after it open the item and its model
  // without asking again.
  ASSERT_TRUE(item && std::holds_alternative<ModelItem>(*item));
  EXPECT_EQ(std::get<ModelItem>(*item).layer, 10);
  EXPECT_EQ(std::get<std::span<const std::uint32_t>>(std::get<ModelItem>(*item).objects).size(), 2u);
}

}  // namespace
}  // namespace tovel::systems::services_tests
