// The birds: which fields have a flock, the flock's objects from the effect file, the
// circle around home and its turns, and the far mode.
#include "tovel/world/systems/bird.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <span>

#include "tovel/battle/camera.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/systems/items.h"
#include "world_fakes.h"

namespace tovel::systems::bird_tests {
namespace {

constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }
float fl(std::uint32_t v) { return std::bit_cast<float>(v); }

FieldValues field_of(std::uint32_t type, std::uint32_t selector) {
  FieldValues f;
  f.field_type = type;
  f.weather = selector;
  return f;
}

// An effect file naming the flock's compound and five objects, the compound holding two
// of them twice over, one it does not know and one out of order.
desktop::QrsFileRef flock_file(bool named = true) {
  auto file = std::make_shared<desktop::QrsFile>();
  for (const char* name : {"MDL_a", "CMP_sfp8how1", "MDL_b", "MDL_c", "MDL_d"}) {
    file->index.objects.push_back({named || std::string_view(name) != "CMP_sfp8how1" ? name : "CMP_other", 0});
  }
  file->objects.clumps.push_back({0, {9}});
  file->objects.clumps.push_back({1, {3, 2, 3, 40, 0}});
  return file;
}

AmbientContext view_at(float x, float y) {
  AmbientContext v;
  v.viewer = {f32(x), f32(y), 0, ps2f::kOne};
  v.box = {f32(-24000.0f), f32(-24000.0f), f32(24000.0f), f32(24000.0f)};
  return v;
}

TEST(Birds, FlyOnlyByDayOrEveningInDryWeather) {
  struct Case {
    const char* name;
    std::uint32_t type, selector;
    std::uint8_t mode;
  } kCases[] = {
      {"a fine day", 0, 0, kFlockActive},         {"a fine evening", 0, 1, kFlockActive},
      {"night", 0, 2, kFlockNone},                {"past the time row", 0, 4, kFlockNone},
      {"cloudy", 4, 3, kFlockActive},             {"rain", 4, 4, kFlockNone},
      {"storm by day", 4, 6, kFlockNone},         {"a light-snow evening", 5, 1, kFlockActive},
      {"heavy snow past the row", 6, 9, kFlockNone},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Flock f = flock_build(field_of(c.type, c.selector), flock_file(), {});
    EXPECT_EQ(f.mode, c.mode);
    EXPECT_EQ(f.draw.nodes.empty(), c.mode == kFlockNone);
    EXPECT_EQ(f.draw.model != nullptr, c.mode != kFlockNone);
  }
}

TEST(Birds, TheFlockIsTheCompoundsKnownObjectsSortedOnce) {
  const Flock f = flock_build(field_of(0, 0), flock_file(), {});
  EXPECT_EQ(f.draw.nodes, (std::vector<std::uint32_t>{0, 2, 3}));
  EXPECT_EQ(f.draw.placement, ps2f::Mat4{});
  // Without the compound's name, or without a file, the flock flies with nothing to draw.
  const Flock unnamed = flock_build(field_of(0, 0), flock_file(false), {});
  EXPECT_EQ(unnamed.mode, kFlockActive);
  EXPECT_TRUE(unnamed.draw.nodes.empty());
  const Flock bare = flock_build(field_of(0, 0), nullptr, {});
  EXPECT_EQ(bare.mode, kFlockActive);
  EXPECT_FALSE(bare.draw.model);
  EXPECT_FALSE(flock_item({5, 0, 0, {}, 20}, bare));
}

TEST(Birds, CircleFromHomeAndTurnRoundAtEachHalf) {
  struct Case {
    const char* name;
    ps2f::Vec4 start;
  } kCases[] = {{"no start point", {}}, {"a start point", {f32(3000.0f), f32(-2000.0f), 0, 0}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Flock f = flock_build(field_of(0, 0), flock_file(), c.start);
    EXPECT_EQ(f.home, (ps2f::Vec4{c.start.x, c.start.y, f32(800.0f), 0}));
    EXPECT_EQ(f.position, f.home);
    EXPECT_EQ(f.heading, f32(3.14159265f));
    const AmbientContext view = view_at(fl(c.start.x), fl(c.start.y));
    int turns = 0;
    for (int frame = 0; frame < 1000; ++frame) {
      const std::uint32_t turn = f.turn;
      flock_step(f, view);
      EXPECT_LE(fl(f.heading), 3.14159265f) << frame;
      EXPECT_GE(fl(f.heading), -3.14159265f) << frame;
      EXPECT_LT(std::abs(fl(f.position.x) - fl(c.start.x)), 1400.0f) << frame;
      EXPECT_EQ(f.mode, kFlockActive);
      if (f.turn != turn) {
        ++turns;
        EXPECT_EQ(f.position.x, f.home.x) << frame;
        EXPECT_EQ(f.position.y, f.home.y) << frame;
        EXPECT_EQ(f.position.z, f32(800.0f));
      }
    }
    // The first step turns round at once, then one every 200 frames or so.
    EXPECT_GE(turns, 5);
    EXPECT_LE(turns, 6);
  }
}

TEST(Birds, AFlockFarFromTheViewIsMarkedSo) {
  struct Case {
    float x;
    std::uint8_t mode;
  } kCases[] = {{9000.0f, kFlockActive}, {9700.0f, kFlockFar}, {-12000.0f, kFlockFar}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.x);
    Flock f = flock_build(field_of(0, 0), nullptr, {});
    flock_step(f, view_at(c.x, 0));
    EXPECT_EQ(f.mode, c.mode);
  }
}

TEST(Birds, TheFieldsFrameFliesTheFlockAndDrawsIt) {
  struct Case {
    const char* name;
    std::uint32_t selector;
    bool flies;
  } kCases[] = {{"by day", 0, true}, {"at night", 2, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BuildContext b;
    b.field = field_of(0, c.selector);
    b.effect_file = flock_file();
    const SystemDesc descs[] = {{20, nullptr}};
    auto systems = Systems::from_descs(descs, b);
    ASSERT_TRUE(systems) << systems.error();
    constexpr ScheduleStep kStep[] = {run(20)};
    world::testing::BareArea area(world::AreaType::Field);
    battle::Camera camera;
    FrameView view;
    view.camera = &camera;
    std::vector<DrawCommand> commands;
    Rng rng{5, 0};
    FrameContext frame;
    frame.area = &area;
    frame.view = &view;
    frame.commands = &commands;
    frame.rng = &rng;
    systems->update(kStep, frame);
    ASSERT_EQ(commands.size(), c.flies ? 1u : 0u);
    EXPECT_EQ(rng.count, 0u);
    if (!c.flies) continue;
    EXPECT_EQ(commands[0], (DrawCommand{5, 0, 0, {}, 20}));
    const auto item = make_draw_item(commands[0], *systems, frame);
    ASSERT_TRUE(item);
    const auto* model = std::get_if<ModelItem>(&*item);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->layer, 10);
    const auto* objects = std::get_if<std::span<const std::uint32_t>>(&model->objects);
    ASSERT_TRUE(objects);
    EXPECT_EQ(std::vector<std::uint32_t>(objects->begin(), objects->end()), (std::vector<std::uint32_t>{0, 2, 3}));
    const auto& flock = *std::get<std::shared_ptr<Flock>>(systems->entries[0].state);
    EXPECT_EQ(model->matrix, flock.draw.placement);
  }
}

}  // namespace
}  // namespace tovel::systems::bird_tests
