/*
 * Builds the lens flare from a small effect file and a scene with two markers, then checks when it
 * is shown and what it draws. The helpers nest: bytes of the effect file go into an archive, and
 * the archive and the markers go into a build context. A built flare is then placed in a system
 * list, stepped with a camera, and its commands are turned back into draw items. Bad input is
 * expected to come back as an error text, or as a hidden flare where a weather has no marker.
 */
#include <gtest/gtest.h>

#include <bit>

#include "archive_builder.h"
#include "marker_fixtures.h"
#include "qrs_builder.h"
#include "tovel/battle/camera.h"
#include "tovel/world/systems/flare.h"
#include "tovel/world/systems/items.h"
#include "tovel/world/systems/rain.h"

namespace tovel::systems::flare_tests {
namespace {

constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }

// The bytes of an "sflenz" that holds the flare's elements but the ones left out.
std::vector<std::uint8_t> flare_bytes(std::initializer_list<std::string_view> missing = {}) {
  test::QrsBuilder q("sflenz");
  q.object("_");
  // A left-out element is skipped by name and the others keep their order, so a file can lack one
  // from the middle.
  for (int n = 1; n <= 6; ++n) {
    const std::string name = "EFF_sflenz_" + std::to_string(n);
    if (std::find(missing.begin(), missing.end(), name) == missing.end()) q.object(name);
  }
  return q.build();
}

// Takes raw bytes so that damaged effect files can be packed the same way. The archive around them
// is built whole, so a failure in a test comes from the effect file and not from opening the
// archive.
std::shared_ptr<const Archive> archive_of(std::vector<std::uint8_t> bytes) {
  test::ArchiveBuilder archive;
  archive.add("sflenz.qrs", std::move(bytes));
  return Archive::open(archive.build()).value();
}

std::shared_ptr<const Archive> flare_files(std::initializer_list<std::string_view> missing = {}) {
  return archive_of(flare_bytes(missing));
}

// The two markers differ in x, 100 against 5, which is how a test tells which one the flare took.
BuildContext flare_context(std::initializer_list<std::string_view> missing = {}) {
  BuildContext c;
  c.assets = flare_files(missing);
  c.scene = world::testing::marker_file({{"DMY_light", {100, 2000, 300}}, {"DMY_sun_2point", {5, 6, 7}}});
  return c;
}

// With elements 1 and 3 both missing the error names 3, so the lookup meets 3 before 1. In the
// weather variant the selector is the marker's index: 1 is valid among 4 markers but past the end
// when there is 1, which hides the flare without an error.
TEST(LensFlare, BuildsFromItsFileAndItsMarker) {
  struct Case {
    const char* name;
    std::initializer_list<std::string_view> missing;
    std::uint8_t variant;
    std::optional<std::uint32_t> weather;  // a field of type 0 with this selector
    std::uint32_t markers;
    const char* error;
    std::uint8_t shown;
    float source_x;
  } kCases[] = {
      {"the third element missing", {"EFF_sflenz_3"}, 0, std::nullopt, 0, "sflenz: EFF_sflenz_3", 0, 0},
      {"the first and third missing", {"EFF_sflenz_1", "EFF_sflenz_3"}, 0, std::nullopt, 0, "sflenz: EFF_sflenz_3", 0,
       0},
      {"one named marker", {}, 0, std::nullopt, 0, "", 1, 100},
      {"per weather outside a field", {}, 1, std::nullopt, 4, "a field's lens flare", 0, 0},
      {"per weather, the marker of index 1", {}, 1, 1, 4, "", 1, 5},
      {"per weather, index past the markers", {}, 1, 1, 1, "", 0, 0},
      {"per weather, no such marker", {}, 1, 0, 4, "", 0, 0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    FlareParams p;
    p.variant = k.variant;
    p.markers = k.markers;
    // Variant 0 gives the marker's full name, the other variant only the middle of it. The number
    // in the full name counts from 1, so "sun" with index 1 finds DMY_sun_2point.
    p.marker = k.variant == 0 ? "DMY_light" : "sun";
    p.effect_file = "sflenz";
    BuildContext c = flare_context(k.missing);
    if (k.weather) c.field = FieldValues{0, *k.weather, 0, 0, {}};
    const ParamRecord record{static_cast<const FlareParams*>(&p)};
    auto built = build_system({6, &record}, c);
    if (*k.error) {
      ASSERT_FALSE(built);
      EXPECT_EQ(built.error(), k.error);
      continue;
    }
    ASSERT_TRUE(built) << built.error();
    const auto& s = std::get<LensFlare>(built->state);
    EXPECT_EQ(s.shown, k.shown);
    EXPECT_EQ(s.source.x, f32(k.source_x));
    // The source's w tells whether a marker was found: 1.0 with a position, 0 when the source was
    // left empty.
    EXPECT_EQ(s.source.w, k.source_x != 0 ? ps2f::kOne : 0u);
  }
  // A named marker the scene lacks is an error carrying its name.
  FlareParams p{0, 0, "DMY_nowhere", "sflenz", 0};
  // This differs from the weather variant, where a marker missing from the scene only hides the
  // flare.
  EXPECT_EQ(flare_build(p, flare_context()).error(), "DMY_nowhere");
}

TEST(LensFlare, AMutatedEffectFileBuildsOrGivesItsErrorNeverACrash) {
  const std::vector<std::uint8_t> clean = flare_bytes();
  const FlareParams p{0, 0, "DMY_light", "sflenz", 0};
  // A fixed seed damages the same bytes on each run, so a failing round can be repeated.
  Rng pick{99, 0};
  int built = 0, refused = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::uint8_t> bytes = clean;
    // The right side of an assignment is evaluated first, so the new value is drawn before its
    // position. That fixed order is part of what makes the rounds repeatable. Two of the four
    // changes may hit the same byte.
    for (int k = 0; k < 4; ++k) bytes[pick.next() % bytes.size()] = static_cast<std::uint8_t>(pick.next());
    BuildContext c = flare_context();
    c.assets = archive_of(std::move(bytes));
    const auto made = flare_build(p, c);
    if (made) {
      ++built;
      // The markers are undamaged, so a flare that builds at all has its source and must be shown.
      EXPECT_EQ(made->shown, 1);
    } else {
      ++refused;
      EXPECT_FALSE(made.error().empty());
    }
  }
  // Both outcomes have to occur, otherwise the 300 rounds would have exercised only one of the
  // branches.
  EXPECT_GT(built, 0);
  EXPECT_GT(refused, 0);
}

// Type and selector together choose the weather, and the ground can hide the flare on its own: the
// first case and the "ground 3" case differ in nothing else.
TEST(LensFlare, HidesInBadWeatherAtNightAndOnTheDigitalGround) {
  struct Case {
    const char* name;
    std::uint32_t type, selector, ground;
    bool visible;
  } kCases[] = {
      {"a fine day", 0, 0, 0, true},     {"a cloudy night", 0, 3, 0, true},  // its time row says day
      {"a night", 0, 2, 0, false},       {"rain", 4, 4, 0, false},
      {"a storm", 4, 6, 0, false},       {"past the rows", 0, 4, 0, false},
      {"ground 3", 0, 0, 3, false},      {"light snow in the evening", 5, 1, 0, true},
      {"light snow at night", 5, 2, 0, false},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(field_flare_visible(FieldValues{k.type, k.selector, k.ground, 0, {}}), k.visible);
  }
}

TEST(LensFlare, AStepShowsSixElementsOnlyWhileTheSourceIsAhead) {
  FlareParams p{0, 0, "DMY_light", "sflenz", 0};
  const BuildContext c = flare_context();
  battle::Camera camera;
  // The camera stands at the origin and looks along +y, so a source at y 2000 is ahead and one at
  // -2000 behind.
  camera.presets[0].eye = {0, 0, 0, ps2f::kOne};
  camera.presets[0].target = {0, f32(1000.0f), 0, ps2f::kOne};
  FrameView view;
  view.camera = &camera;
  struct Case {
    const char* name;
    std::uint8_t mode;
    float source_y;
    std::uint8_t operation;
    std::size_t commands;
  } kCases[] = {
      {"ahead", 0, 2000, 0, 6},        {"behind", 0, -2000, 0, 0}, {"behind but always in view", 1, -2000, 0, 6},
      {"a draw-only pass", 1, 2000, 7, 0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    // Mode 1 skips the test for being ahead. The draw-only case uses it too, so there the
    // operation alone keeps the flare from being drawn.
    p.source_mode = k.mode;
    auto built = flare_build(p, c);
    ASSERT_TRUE(built) << built.error();
    Systems systems;
    // The flare moves into a system list because make_draw_item finds a command's state there. The
    // reference taken next stays valid as long as no further entry is added.
    systems.entries.push_back({6, std::move(*built)});
    auto& s = std::get<LensFlare>(systems.entries[0].state);
    // The marker fixes the source at build time, so its y is overwritten afterwards to put it
    // ahead or behind.
    s.source.y = f32(k.source_y);
    std::vector<DrawCommand> commands;
    FrameContext frame;
    frame.view = &view;
    frame.commands = &commands;
    flare_update(s, k.operation, frame);
    ASSERT_EQ(commands.size(), k.commands);
    EXPECT_EQ(s.frame.shown, k.commands != 0);
    for (std::size_t i = 0; i < commands.size(); ++i) {
      EXPECT_EQ(commands[i].code, 8);
      EXPECT_EQ(commands[i].kind, 6);
      EXPECT_EQ(commands[i].index, i);
      const ps2f::Vec4& point = s.frame.points[i];
      // A command carries its element's point in its payload, all four words of it.
      EXPECT_EQ(commands[i].payload, (std::array<std::uint32_t, 4>{point.x, point.y, point.z, point.w}));
    }
    if (!commands.empty()) {
      const auto item = make_draw_item(commands[0], systems, frame);
      ASSERT_TRUE(item);
      const auto& effect = std::get<EffectItem>(*item).effect;
      EXPECT_EQ(effect.group, "sflenz");
      EXPECT_EQ(effect.position, s.frame.points[0]);
    }
  }
}

}  // namespace
}  // namespace tovel::systems::flare_tests
