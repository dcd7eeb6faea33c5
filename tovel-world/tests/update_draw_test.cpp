/*
 * Tests of what one drawn frame leaves behind. A fake world is filled by hand, drawn without an
 * update, and checked in two places: the layers, which collect batches and depth-sorted items, and
 * the list of body draws that the character fake records. The camera is an identity matrix, so
 * positions can be given in screen units and the resulting vertices worked out by hand. The later
 * tests follow the light sets, with a different intensity on each light so that a list of numbers
 * tells which lights reached a draw and in which order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <variant>

#include "float_bits.h"
#include "frame_fakes.h"
#include "tovel/data/log.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::world {
namespace {

using testing::FrameWorld;

using ps2f::kOne;
constexpr std::uint32_t kCentre = 0x45000000u;  // 2048.0: the middle of the GS screen

using test::bits;

// With w at one the perspective divide changes nothing, and z at one comes out as 16 after the
// scaling by 16.
ps2f::Vec4 at(float x, float y) { return {bits(x), bits(y), kOne, kOne}; }

// A world whose camera maps a point straight to GS units (x 16), so 2048 is the centre.
FrameWorld drawing_world() {
  FrameWorld f;
  f.world.camera.view_projection = ps2f::Mat4::identity();
  return f;
}

// Returns fresh layers on each call, but the body draws recorded in the fake add up over calls, so
// a test that draws twice has to clear them or allow for both frames.
desktop::Layers draw(FrameWorld& f) {
  desktop::Layers layers;
  f.world.draw_frame(layers);
  return layers;
}

// Throws if the item holds something other than a batch, which fails the test. The reference
// points into the layers, so these must outlive it.
const gs::GsBatch& batch_of(const gs::GsItem& item) { return std::get<gs::GsBatch>(item); }

TEST(WorldDraw, TrailQuadsGoInOnePushThenTheLineAndRibbonBatches) {
  FrameWorld f = drawing_world();
  const auto quad = [](float x) {
    TrailQuad q;
    // The corners differ by one in x and in the lowest colour byte, so a vertex can be traced back
    // to its corner.
    for (std::size_t i = 0; i < 4; ++i) q[i] = {at(x + static_cast<float>(i), 2048), 0x80102030u + static_cast<std::uint32_t>(i)};
    return q;
  };
  // Two groups holding three quads, one of them far off the screen: both groups must end in the
  // same push, with two quads left.
  f.world.combat.trails = {{quad(2048), quad(0)}, {quad(2050)}};
  SlashGroup group;
  // The last value decides whether a segment is shown; the second segment has 0 and must add no
  // vertices.
  group.segments = {{{at(2048, 2048), at(2058, 2048)}, {1, 2}, 1}, {{at(2048, 2048), at(2058, 2048)}, {1, 2}, 0}};
  group.ribbon = {{{at(2048, 2048), at(2048, 2050)}, {3, 4}, 0}, {{at(2050, 2048), at(2050, 2050)}, {5, 6}, 0}};
  f.world.combat.slashes = {group};
  const desktop::Layers layers = draw(f);
  const auto& batches = layers.layers.at(30).batches;
  ASSERT_EQ(batches.size(), 2u);
  ASSERT_EQ(batches[0].size(), 2u) << "the quad off the screen is left out";
  const gs::GsBatch& first = batch_of(batches[0][0]);
  ASSERT_EQ(first.vertices.size(), 4u);
  // The screen is 512 by 448 pixels, so the centre at 2048 lands on 256 across and 224 down.
  EXPECT_EQ(first.vertices[0].x, 256.0f);
  EXPECT_EQ(first.vertices[0].y, 224.0f);
  EXPECT_EQ(first.vertices[0].z, 16u);
  // Colours are unpacked from the lowest byte up: corner 3 has 0x80102030 + 3 = 0x80102033, which
  // gives 0x33, 0x20, 0x10, 0x80.
  EXPECT_EQ(first.vertices[3].rgba, (std::array<std::uint8_t, 4>{0x33, 0x20, 0x10, 0x80}));
  EXPECT_EQ(first.prim, 2);
  EXPECT_EQ(first.scissor, (std::array<std::uint16_t, 4>{0, 511, 0, 447}));
  ASSERT_EQ(batches[1].size(), 2u);
  const gs::GsBatch& line = batch_of(batches[1][0]);
  // A shown segment is a rectangle of two triangles, hence six vertices.
  ASSERT_EQ(line.vertices.size(), 6u) << "the hidden segment makes no triangles";
  // A segment along x has its normal along y, half a pixel long.
  EXPECT_EQ(line.vertices[0].y - line.vertices[1].y, 1.0f);
  EXPECT_EQ(line.vertices[0].rgba[0], 1);
  EXPECT_EQ(line.vertices[2].rgba[0], 2);
  EXPECT_EQ(line.prim, 1);
  EXPECT_EQ(batch_of(batches[1][1]).vertices.size(), 6u) << "two strip triangles of four ribbon vertices";
}

// Both ends are the same point, so a normal made by dividing by the length would divide zero by
// zero. The fallback must give finite vertices, and as x stays at 256 it must not push them
// sideways.
TEST(WorldDraw, ASegmentOfNoLengthStillHasANormal) {
  FrameWorld f = drawing_world();
  SlashGroup group;
  group.segments = {{{at(2048, 2048), at(2048, 2048)}, {1, 1}, 1}, {{at(2048, 2048), at(2048, 2048)}, {1, 1}, 1}};
  f.world.combat.slashes = {group};
  const desktop::Layers layers = draw(f);
  const gs::GsBatch& line = batch_of(layers.layers.at(30).batches.at(0).at(0));
  // Two shown segments of six vertices; having no length does not hide a segment.
  ASSERT_EQ(line.vertices.size(), 12u);
  for (const gs::GsVertex& v : line.vertices) {
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    EXPECT_EQ(v.x, 256.0f);
  }
}

// Four parts of the boss end in four places: the fill on layer 200, the flash on layer 1, the
// polygon among the depth items of layer 20, and the picture on layer 241 through the character
// host.
TEST(WorldDraw, TheBossFillFlashPictureAndPolygonTakeTheirLayers) {
  FrameWorld f = drawing_world();
  BossFight boss;
  boss.fill = {1, kOne, 0, 0x80402010u};
  boss.flash = 1;
  boss.polygon = {{{at(2048, 2048), 1}, {at(2050, 2048), 2}, {at(2048, 2050), 3}}, 7.5f};
  f.world.combat.boss = boss;
  const desktop::Layers layers = draw(f);
  ASSERT_EQ(layers.layers.at(200).batches.size(), 1u);
  ASSERT_EQ(layers.layers.at(200).batches[0].size(), 1u);
  const gs::GsBatch& flash = batch_of(layers.layers.at(1).batches.at(0).at(0));
  EXPECT_EQ(flash.prim, 0);
  EXPECT_EQ(flash.vertices.at(1).x, 512.0f);
  EXPECT_EQ(flash.vertices.at(1).y, 384.0f);
  EXPECT_EQ(flash.vertices[0].rgba, (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0x80}));
  // The polygon is stored with its own depth of 7.5, to be sorted among the other depth items, and
  // so is not found among the layer's batches.
  const auto& depth = layers.layers.at(20).depth_items;
  ASSERT_EQ(depth.size(), 1u);
  EXPECT_EQ(depth[0].first, 7.5f);
  EXPECT_EQ(batch_of(depth[0].second).vertices.size(), 3u);
  EXPECT_TRUE(std::ranges::any_of(f.chara->draws, [](const BodyDraw& d) {
    return d.what == BodyDraw::BossPicture && d.layer == 241;
  }));
}

// The alpha is 255 x (1 - percent / 100), held to 0..255 and truncated, and goes in the low byte
// below the 24-bit colour. At 50 it is 127.5, so 0x7F; at -50 it is 382.5, so 0xFF. A percent of 0
// or a colour of all ones gives no override.
TEST(WorldDraw, TransparencyBecomesTheOverridesAlpha) {
  struct Case {
    const char* name;
    std::uint32_t colour;
    float percent;
    std::optional<std::uint32_t> want;
  } cases[] = {
      {"percent 0", 0x102030, 0.0f, std::nullopt},
      {"no colour", 0xFFFFFFFFu, 50.0f, std::nullopt},
      {"percent 100", 0x102030, 100.0f, 0x10203000u},
      {"percent -50", 0x102030, -50.0f, 0x102030FFu},
      {"percent 50", 0x102030, 50.0f, 0x1020307Fu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameWorld f = drawing_world();
    BossFight boss;
    auto data = std::make_shared<BossData>();
    // One null file is enough here: the body draw still reaches the fake, and its colour and layer
    // are what is checked.
    data->files = {nullptr};
    boss.data = data;
    boss.instances = {{.kind = 1, .colour = c.colour, .transparency = bits(c.percent)}};
    f.world.combat.boss = boss;
    draw(f);
    const auto body = std::ranges::find(f.chara->draws, BodyDraw::Body, &BodyDraw::what);
    ASSERT_NE(body, f.chara->draws.end());
    EXPECT_EQ(body->colour, c.want);
    EXPECT_EQ(body->layer, 20);
  }
}

// The file has no objects, so objects 5 and 6 are both past its end. Two instances over two frames
// make four skips, which must leave a single line in the log.
TEST(WorldDraw, ABossObjectPastItsFilesObjectsIsSkippedAndToldOnce) {
  testing::capture_warnings();
  // Empties the log first, so that lines from earlier tests are not counted below.
  log::ConsoleLog::take();
  FrameWorld f = drawing_world();
  BossFight boss;
  auto data = std::make_shared<BossData>();
  data->files = {desktop::QrsFile::empty()};
  boss.data = data;
  boss.instances = {{.kind = 0, .object = 5}, {.kind = 0, .object = 6}};
  f.world.combat.boss = boss;
  draw(f);
  draw(f);
  EXPECT_TRUE(std::ranges::none_of(f.chara->draws, [](const BodyDraw& d) { return d.what == BodyDraw::Body; }));
  const auto lines = log::ConsoleLog::take();
  EXPECT_EQ(std::ranges::count_if(lines, [](const std::string& l) { return l.find("boss model object") != l.npos; }),
            1);
}

// Kinds 0 and 1, in slots 1 and 3, come before slot 0, which has kind 6. Slot 4 has a draw value
// of 0 and is left out, and slot 5 draws twice, the body and then the item it holds.
TEST(WorldDraw, KindsZeroAndOneAreDrawnFirstThenTheRestInSlotOrder) {
  FrameWorld f = drawing_world();
  auto& members = f.world.combat.members;
  members[0] = {.kind = 6, .model_flag = 1};
  members[1] = {.kind = 0, .draw_value = 1, .draw_flags = MemberRecord::kNodeHide};
  members[2] = {.kind = 4, .sub_id = 20, .model_flag = 1};
  members[3] = {.kind = 1};
  members[4] = {.kind = 0, .draw_value = 0};
  members[5] = {.kind = 2, .model_flag = 1, .held_item = 0};
  // World combat keeps a light of its own for every member of kinds 2 to 5.
  for (const std::uint64_t slot : {2, 5}) f.world.combat.lights.members[slot] = {};
  draw(f);
  std::vector<std::pair<std::uint64_t, BodyDraw::What>> order;
  for (const BodyDraw& d : f.chara->draws) order.emplace_back(d.slot, d.what);
  const std::vector<std::pair<std::uint64_t, BodyDraw::What>> want = {
      {1, BodyDraw::Kind0Body}, {3, BodyDraw::Kind1Body},  {0, BodyDraw::Body},
      {2, BodyDraw::Body},      {5, BodyDraw::PosedChara}, {5, BodyDraw::HeldItem},
  };
  EXPECT_EQ(order, want);
  EXPECT_TRUE(f.chara->draws[0].node_hide);
  // Indices here follow the draw order, not the slots: draw 2 is the kind 6 member of slot 0, and
  // draw 3 is the kind 4 member of slot 2.
  EXPECT_EQ(f.chara->draws[2].layer, 10);
  EXPECT_EQ(f.chara->draws[3].layer, 30);
  EXPECT_TRUE(std::ranges::all_of(f.chara->draws, &BodyDraw::lit));
}

// The alpha falls from 254 at distance 100 to 0 at distance 200, so the slope is -254 / 100 =
// -2.54 and the offset 254 + 2.54 x 100 = 508. At distance 200 that gives -508 + 508 = 0.
TEST(WorldDraw, TheAreasFogRampsTheAlphaBetweenItsDistances) {
  FrameWorld f = drawing_world();
  f.area->common.fog = {1, bits(100.0f), bits(200.0f), bits(0.0f), bits(100.0f), 0x102030};
  f.world.combat.members[0] = {.kind = 2, .model_flag = 1};
  f.world.combat.members[1] = {.kind = 3};
  f.world.combat.lights.members = {{0, {}}, {1, {}}};
  draw(f);
  ASSERT_EQ(f.chara->draws.size(), 1u) << "it holds nothing, and no creature is loaded";
  const std::optional<FogOverride>& fog = f.chara->draws[0].fog;
  ASSERT_TRUE(fog);
  EXPECT_EQ(fog->colour, 0x102030u);
  // 100 x 2.55 in console floats is just below 255, and truncates.
  EXPECT_EQ(std::bit_cast<float>(fog->near_alpha), 254.0f);
  EXPECT_EQ(std::bit_cast<float>(fog->far_alpha), 0.0f);
  EXPECT_NEAR(std::bit_cast<float>(fog->slope), -2.54f, 1e-5f);
  EXPECT_NEAR(std::bit_cast<float>(fog->offset), 508.0f, 1e-3f);
  f.world.combat.has_creature = 1;
  f.chara->draws.clear();
  draw(f);
  EXPECT_EQ(f.chara->draws.back().what, BodyDraw::Creature);
}

// A missing set and an empty one both give an empty list, so a test that cares about the
// difference must check the optional itself.
std::vector<std::uint32_t> intensities(const std::optional<chara::LightSet>& set) {
  std::vector<std::uint32_t> out;
  if (set) {
    for (const light::Light& l : set->lights) out.push_back(l.intensity);
  }
  return out;
}

light::Light lit_by(std::uint32_t intensity) {
  light::Light l;
  l.intensity = intensity;
  return l;
}

// A cast whose bodies carry one light and that keeps the light set it is drawn with.
class LitCast final : public Cast {
 public:
  CastType type_id() const override { return CastType::Npc; }
  // With carries false the cast adds nothing, which the case without sources needs: one added
  // light would already make a set for the frame.
  void effect_bodies(LightSink& lights) override {
    if (carries) lights.add(lit_by(33));
  }
  void draw(CastDraw& d) override {
    drawn = true;
    // Copies the set, so that it can be read after the draw has ended.
    if (d.lights) seen = *d.lights;
  }
  bool carries = true;
  bool drawn = false;
  std::optional<chara::LightSet> seen;
};

class LitFx final : public WorldFx {
 public:
  std::optional<FxSnapshotPart> snapshot_part() const override { return FxSnapshotPart{{lit_by(44)}}; }
};

TEST(WorldDraw, EachDrawCarriesTheLightSetOfItsKind) {
  struct Case {
    const char* name;
    bool sources;
    std::vector<std::uint32_t> frame, kind2, kind6, cast;
  } kCases[] = {
      // Nothing adds a light: every draw is lit by the area's own set as it is.
      {"no sources", false, {}, {8, 77}, {9, 77}, {4, 77}},
      // The frame's set: the boss part's point light, the area's, the cast's, the effect
      // host's; the members and the cast put their own entry in front of the maps.
      {"sources", true, {5, 77, 33, 44}, {8, 5, 77}, {9, 5, 77}, {4, 5, 77}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FrameWorld f = drawing_world();
    f.area->common.lights = {lit_by(77)};
    auto cast = std::make_unique<LitCast>();
    // Taken before the move, because the world owns the cast afterwards. It is valid while the
    // cast stays in the world.
    LitCast* seen = cast.get();
    cast->carries = c.sources;
    f.world.cast.put(std::move(cast));
    if (c.sources) {
      f.world.fx = std::make_unique<LitFx>();
      f.world.combat.lights.points[1] = {{}, 5};
    }
    WorldLights& lights = f.world.combat.lights;
    lights.members[1] = {.intensity = 8};
    // The kind 2 member finds its light by its slot, 1, but the kind 6 member by its extra value,
    // 7, and not by its slot, 2. The cast takes the default entry.
    lights.members[7] = {.intensity = 9};
    lights.default_member = {.intensity = 4};
    f.world.combat.members[0] = {.kind = 0, .draw_value = 1};
    f.world.combat.members[1] = {.kind = 2, .model_flag = 1};
    f.world.combat.members[2] = {.kind = 6, .model_flag = 1, .extra = 7};
    draw(f);
    ASSERT_EQ(f.chara->draws.size(), 3u);
    EXPECT_TRUE(f.chara->draws[0].lit);
    // Without sources the draw is still marked as lit but carries no set.
    EXPECT_EQ(f.chara->draws[0].lights.has_value(), c.sources);
    EXPECT_EQ(intensities(f.chara->draws[0].lights), c.frame);
    // The members and the cast get their own entry, the point light 5 and the area's 77, but
    // neither the cast's 33 nor the effect host's 44, which belong to the frame's set alone.
    EXPECT_EQ(intensities(f.chara->draws[1].lights), c.kind2);
    EXPECT_EQ(intensities(f.chara->draws[2].lights), c.kind6);
    EXPECT_TRUE(seen->drawn);
    EXPECT_EQ(intensities(seen->seen), c.cast);
  }
}

TEST(WorldDraw, TheFrameSetTakesTheSnapshotTheUpdateStored) {
  FrameWorld f = drawing_world();
  f.world.combat.members[0] = {.kind = 0, .draw_value = 1};
  LightSnapshot stored;
  stored.first = {lit_by(12)};
  f.world.effect_snapshot = stored;
  // World combat's maps changed after the snapshot; the frame's set does not see it.
  f.world.combat.lights.points[1] = {{}, 5};
  draw(f);
  ASSERT_EQ(f.chara->draws.size(), 1u);
  EXPECT_EQ(intensities(f.chara->draws[0].lights), (std::vector<std::uint32_t>{12}));
}

// Slot 0 has no entry in the member lights, so the lookup falls back to the default and the draw
// carries its intensity, 6.
TEST(WorldDraw, AMemberOfKindTwoWithoutItsOwnLightIsLitByTheDefaultEntry) {
  FrameWorld f = drawing_world();
  f.world.combat.members[0] = {.kind = 2, .model_flag = 1};
  f.world.combat.lights.default_member = {.intensity = 6};
  draw(f);
  ASSERT_EQ(f.chara->draws.size(), 1u);
  EXPECT_EQ(intensities(f.chara->draws[0].lights), (std::vector<std::uint32_t>{6}));
}

// The light of kind 1 is passed over although it comes first. The kind 0 light gives its first
// three values as the direction, and its fourth, 4, is replaced by 0. With no lights the direction
// is straight down z.
TEST(WorldDraw, TheShadowLightIsTheAreasFirstSun) {
  FrameWorld f = drawing_world();
  desktop::Layers none = draw(f);
  EXPECT_EQ(none.shadows.light_direction, (std::array<float, 4>{0, 0, -1, 0}));
  EXPECT_EQ(none.shadows.enabled, 1);
  f.area->common.lights = {{1, at(9, 9)}, {0, {bits(1), bits(2), bits(3), bits(4)}}};
  desktop::Layers sun = draw(f);
  EXPECT_EQ(sun.shadows.light_direction, (std::array<float, 4>{1, 2, 3, 0}));
}

TEST(WorldDraw, AttachmentsAreLeftOutWhileTheEntryStepIsSkipped) {
  for (const std::uint8_t skip : {0, 1}) {
    SCOPED_TRACE(skip);
    FrameWorld f = drawing_world();
    MemberRecord record{.kind = 1};
    record.attachments = {{{{at(2048, 2048)}, {at(2050, 2048)}, {at(2048, 2050)}}, 3.0f}};
    f.world.combat.members[0] = record;
    f.world.flags.skip_entry_step = skip;
    const desktop::Layers layers = draw(f);
    // Looked up with find, because the layer may not exist at all when the attachments are left
    // out.
    const auto layer = layers.layers.find(20);
    EXPECT_EQ(layer != layers.layers.end() && !layer->second.depth_items.empty(), skip == 0);
  }
}

}  // namespace
}  // namespace tovel::world
