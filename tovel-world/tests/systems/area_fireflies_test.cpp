#include <gtest/gtest.h>

#include <bit>

#include <fmt/core.h>

#include "tovel/data/field/generate.h"
#include "tovel/world/systems/fireflies.h"

namespace tovel::systems::area_fireflies_tests {
namespace {

// Swarms that note what the glue asked of them; each step draws once, each collect
// answers `items` draw items.
struct RecordingSwarms final : SwarmElements {
  std::vector<std::string> calls;
  std::size_t items = 3;
  bool digital = false;
  std::uint32_t width = 0;
  void spawn(bool d, std::uint32_t w, std::uint32_t, const GroundSource& ground, Rng& rng) override {
    digital = d;
    width = w;
    calls.push_back(ground.tag == GroundSource::Map ? "spawn on the map" : "spawn");
    (void)rng.next();
  }
  void step(const AmbientContext&, Rng& rng) override {
    calls.push_back("step");
    (void)rng.next();
  }
  std::size_t collect(const AmbientContext&, Rng&) override {
    calls.push_back("collect");
    return items;
  }
  void rebuild(std::span<const std::uint8_t> data, Rng&) override {
    calls.push_back(fmt::format("rebuild {}", data.size()));
  }
};

TEST(AreaFireflies, SwarmsComeAtOnceOnlyOnADigitalFieldWithData) {
  const Field layout{};
  struct Case {
    const char* name;
    bool field, dungeon, data;
    std::uint32_t ground;
    std::uint8_t flags;
    const char* error;
    std::size_t made;
    std::uint8_t flag;
  } kCases[] = {
      {"neither a field nor a dungeon", false, false, false, 0, 0, "an area's fireflies", 0, 0},
      {"a lake dungeon", false, true, false, 0, 0, "", 0, 1},
      {"a field of ground 0", true, false, true, 0, 0, "", 0, 1},
      {"a digital field", true, false, true, 3, 0, "", 5, 1},
      {"a digital field whose flags keep it dark", true, false, true, 3, 1, "", 0, 1},
      {"a digital field without data", true, false, false, 3, 0, "", 0, 1},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    AreaFireflyParams params{k.flags, 5};
    const ParamRecord record{static_cast<const AreaFireflyParams*>(&params)};
    auto swarms = std::make_shared<RecordingSwarms>();
    BuildContext c;
    c.swarm_elements = [&] { return swarms; };
    if (k.field) c.field = FieldValues{.ground = k.ground, .values = {1, 2, 3, 4}};
    if (k.dungeon) c.dungeon = std::make_shared<DungeonModelSet>();
    if (k.data) c.layout = &layout;
    auto built = build_system({10, &record}, c);
    if (*k.error) {
      ASSERT_FALSE(built);
      EXPECT_EQ(built.error(), k.error);
      continue;
    }
    ASSERT_TRUE(built) << built.error();
    const auto& s = std::get<std::shared_ptr<AreaFireflies>>(built->state);
    EXPECT_EQ(s->made, k.made);
    EXPECT_EQ(swarms->calls.size(), k.made);
    EXPECT_EQ(c.rng.count, k.made);
    EXPECT_EQ(s->flag, k.flag);
    if (k.made != 0) {
      EXPECT_EQ(swarms->calls[0], "spawn on the map");
      EXPECT_TRUE(swarms->digital);
      EXPECT_EQ(swarms->width, std::bit_cast<std::uint32_t>(48000.0f));
    }
    if (k.field) {
      EXPECT_EQ(s->field_record[4], 2);
    }
  }
}

TEST(AreaFireflies, StepThenDrawOrOnlyDrawWithTheAreasGenerator) {
  BuildContext b;
  b.dungeon = std::make_shared<DungeonModelSet>();
  auto swarms = std::make_shared<RecordingSwarms>();
  b.swarm_elements = [&] { return swarms; };
  auto s = area_fireflies_new({10, nullptr}, b, b.swarm_elements);
  ASSERT_TRUE(s);
  std::vector<DrawCommand> commands;
  FrameContext frame;
  frame.commands = &commands;
  struct Case {
    const char* name;
    std::uint8_t operation;
    bool rng;
    std::vector<std::string> calls;
    std::uint32_t draws;
  } kCases[] = {
      {"a step", 0, true, {"step", "collect"}, 1},
      {"a draw-only pass", 7, true, {"collect"}, 0},
      {"a step without a generator", 0, false, {}, 0},
      {"a pass of another kind", 1, true, {}, 0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    swarms->calls.clear();
    commands.clear();
    Rng rng{5, 0};
    area_fireflies_update(*s, k.operation, {}, k.rng ? &rng : nullptr, frame);
    EXPECT_EQ(swarms->calls, k.calls);
    EXPECT_EQ(rng.count, k.draws);
    const std::size_t want = k.calls.empty() ? 0 : swarms->items;
    ASSERT_EQ(commands.size(), want);
    for (std::size_t i = 0; i < want; ++i) {
      EXPECT_EQ(commands[i].code, 9);
      EXPECT_EQ(commands[i].kind, 10);
      EXPECT_EQ(commands[i].index, i);
    }
  }
}

TEST(AreaFireflies, ARoomBringsItsSwarmsOnlyWhenTheFlagsMeet) {
  const std::vector<std::uint8_t> data(32, 1);
  struct Case {
    const char* name;
    std::uint8_t flags, event;
    bool data;
    bool rebuilt;
  } kCases[] = {
      {"flags met", 1, 6, true, true},   {"flags apart", 2, 6, true, false},
      {"another event", 1, 5, true, false}, {"no data", 1, 6, false, false},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    AreaFireflyParams params{k.flags, 5};
    const ParamRecord record{static_cast<const AreaFireflyParams*>(&params)};
    BuildContext b;
    b.dungeon = std::make_shared<DungeonModelSet>();
    auto swarms = std::make_shared<RecordingSwarms>();
    auto s = area_fireflies_new({10, &record}, b, [&] { return swarms; });
    ASSERT_TRUE(s);
    Rng rng{};
    area_fireflies_event(*s, k.event, k.data ? std::span<const std::uint8_t>(data) : std::span<const std::uint8_t>(),
                         rng);
    EXPECT_EQ(swarms->calls.size(), k.rebuilt ? 1u : 0u);
    if (k.rebuilt) {
      EXPECT_EQ(swarms->calls[0], "rebuild 32");
    }
  }
}

}  // namespace
}  // namespace tovel::systems::area_fireflies_tests
