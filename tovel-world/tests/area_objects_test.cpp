/*
 * Checks how area objects are put together from model files, with fakes around the code under
 * test. A loader built over a map hands out the files, while RecordingObjects answers for bodies,
 * hit sets and markers and logs the order in which it was asked, so a test can read both the
 * result and the log. Error texts are compared because they tell which step failed. Later tests
 * cover clip matching, the colour of held items, collision surfaces and the default hit set, run
 * on a file built in code.
 */
#include <gtest/gtest.h>

#include <bit>
#include <map>

#include "hit_fakes.h"
#include "npc_fixtures.h"
#include "qrs_builder.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/hit.h"
#include "tovel/world/area_objects.h"
#include "tovel/world/chara/body.h"

namespace tovel::world {
namespace {

std::uint32_t obits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Tests steer this fake through its fields: resetting marker makes the marker lookup find nothing,
// and hits_fail makes the hit set step fail after the body was made.
class RecordingObjects final : public ObjectServices {
 public:
  std::vector<std::string> calls;
  std::vector<std::string> clips;
  std::optional<std::uint16_t> marker = 12;
  bool hits_fail = false;
  Made<std::shared_ptr<const chara::Body>> object_body(const QrsShare&, std::int32_t,
                                                       std::span<const std::string> bound, std::uint8_t sqrt_sel) override {
    calls.push_back("body");
    // The names are copied because the span only borrows the caller's strings. The selector goes
    // into the body so that a test can see which one was passed.
    clips.assign(bound.begin(), bound.end());
    return std::make_shared<const chara::Body>(chara::Body{{}, {}, sqrt_sel});
  }
  Made<std::unique_ptr<chara::HitSet>> hit_set(const QrsShare&, std::uint8_t, const ps2f::Mat4&) override {
    calls.push_back("hits");
    if (hits_fail) return std::unexpected("Hit chunk runs past the end at 0x40");
    return std::make_unique<testing::RecordingHitSet>();
  }
  std::optional<std::uint16_t> dummy_chunk_word(const QrsShare&, std::string_view object) override {
    // The log gets the name asked for rather than a fixed word, unlike the other two calls.
    calls.push_back(std::string(object));
    return marker;
  }
};

// The map is moved into the closure, so the loader owns its files and may outlive the call that
// made it. A name without an entry gives an error with that name in it.
CachedLoader files_loader(std::map<std::string, QrsShare> files) {
  return [files = std::move(files)](std::string_view name) -> Made<QrsShare> {
    const auto it = files.find(std::string(name));
    if (it == files.end()) return std::unexpected("not found: " + std::string(name));
    return it->second;
  };
}

TEST(AreaObjects, HitObjectsNeedTheirObjectAndHitMeshes) {
  const auto file = testing::clip_model({}, {"CMP_rock"});
  const auto load = files_loader({{"rocks", file}});
  RecordingObjects services;
  const std::vector<std::string> clips = {"ANM_rock"};
  auto made = load_hit_object(load, services, 1, "rocks", "CMP_rock", clips, {});
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->file, file);
  EXPECT_EQ(services.clips, clips);
  EXPECT_EQ(made->body->sqrt_sel, 1);
  EXPECT_EQ(services.calls, (std::vector<std::string>{"body", "hits"}));
  // An object missing from a file that loaded gives its bare name as the error, while a file that
  // cannot be loaded passes on the loader's own message, as the next check shows.
  EXPECT_EQ(load_hit_object(load, services, 1, "rocks", "CMP_tree", clips, {}).error(), "CMP_tree");
  EXPECT_EQ(load_hit_object(load, services, 1, "trees", "CMP_tree", clips, {}).error(), "not found: trees");
  services.hits_fail = true;
  EXPECT_EQ(load_hit_object(load, services, 1, "rocks", "CMP_rock", clips, {}).error(),
            "Hit chunk runs past the end at 0x40");
}

TEST(AreaObjects, TownSmokeMakesOneObjectPerIndexUnlessDisabled) {
  const auto load = files_loader({{"town_z", testing::clip_model({}, {"EFF_srzsmo1"})}});
  RecordingObjects services;
  // The range runs from 2 up to but not including 7, which makes the five objects expected below.
  auto smoke = build_town_smoke(load, services, {false, 2, 7});
  ASSERT_TRUE(smoke) << smoke.error();
  EXPECT_EQ(smoke->marker, 12);
  EXPECT_EQ(smoke->objects.size(), 5u);
  EXPECT_TRUE(build_town_smoke(load, services, {true, 2, 7})->objects.empty());
  // Without the marker the build fails even though the file and its object are there, and the
  // error names both.
  services.marker.reset();
  EXPECT_EQ(build_town_smoke(load, services, {}).error(), "town_z: EFF_srzsmo1");
  EXPECT_EQ(build_town_smoke(files_loader({}), services, {}).error(), "not found: town_z");
}

TEST(AreaObjects, TheSe48FloorIsRequired) {
  RecordingObjects services;
  auto with = build_se4_8_system(files_loader({{"se4_8", testing::clip_model({"ANM_se4_8bac1a"}, {"CMP_se4_8f01"})}}),
                                 services, 0, {});
  ASSERT_TRUE(with) << with.error();
  EXPECT_EQ(with->backdrop, 0u);
  EXPECT_TRUE(with->floor.hits);
  // The same file without the floor object has to fail, although its clip is present.
  auto without = build_se4_8_system(files_loader({{"se4_8", testing::clip_model({"ANM_se4_8bac1a"})}}), services, 0, {});
  EXPECT_EQ(without.error(), "se4_8: CMP_se4_8f01");
}

TEST(AreaObjects, TheSeventhClipPlaysInBothModels) {
  ClippedBody body;
  body.main = testing::clip_model({"ANM_a", "ANM_cwm1run0"});
  // The name looked for here differs from the main one in its eighth character, x in place of 1.
  // The second entry has its x one place later and must not be taken, so the match is at index 0.
  body.second = testing::clip_model({"ANM_cwmxrun0", "ANM_cwm1xun0"});
  body.clips = {"1", "2", "3", "4", "5", "6", "ANM_cwm1run0"};
  const ClippedBody played = attach_seventh_clip(body);
  ASSERT_TRUE(played.players[0]);
  EXPECT_EQ(played.players[0]->clip, 1u);
  ASSERT_TRUE(played.players[1]);
  EXPECT_EQ(played.players[1]->clip, 0u);  // "ANM_cwmxrun0"
  EXPECT_EQ(played.players[1]->speed, 256u);
  // With six clips left there is no seventh, so no player is attached.
  body.clips.pop_back();
  EXPECT_FALSE(attach_seventh_clip(body).players[0]);
  // This name has seven characters, so there is no eighth to replace and it comes back unchanged.
  EXPECT_EQ(second_clip_name("ANM_cbu"), "ANM_cbu");
}

class RecordingDrawer final : public ItemDrawer {
 public:
  std::vector<std::pair<std::int16_t, std::optional<std::uint32_t>>> draws;
  void draw_posed_item(const HeldItem&, std::int16_t layer, std::optional<std::uint32_t> colour) override {
    draws.emplace_back(layer, colour);
  }
};

TEST(AreaObjects, HeldItemsDrawAtLayerTenWithTheirAlpha) {
  struct Case {
    float percent;
    // The percentage takes away from an alpha of 255 held in the low byte, below the 3: 50 leaves
    // 127.5, cut to 127, and 100 leaves 0. At -20 the result would be 306 and is held at 255. Zero
    // percent draws with no colour at all.
    std::optional<std::uint32_t> colour;
  } cases[] = {{0.0f, std::nullopt}, {50.0f, (3u << 8) | 127u}, {100.0f, 3u << 8}, {-20.0f, (3u << 8) | 255u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    RecordingDrawer drawer;
    draw_held_item(drawer, {1, obits(c.percent), 3, nullptr});
    ASSERT_EQ(drawer.draws.size(), 1u);
    EXPECT_EQ(drawer.draws[0].first, 10);
    EXPECT_EQ(drawer.draws[0].second, c.colour);
  }
  RecordingDrawer drawer;
  // A first field of 0 means no item is held, so nothing may be drawn whatever the percentage.
  draw_held_item(drawer, {0, obits(50.0f), 3, nullptr});
  EXPECT_TRUE(drawer.draws.empty());
}

class FixedSweep final : public MeshSweep {
 public:
  // Mutable because sweep is const in the interface, yet the test needs the mask it was given.
  mutable std::uint32_t mask = 0;
  SurfaceHit sweep(std::uint32_t m, std::uint8_t, const ps2f::Vec4&, const SurfaceQueryRecord& motion) const override {
    mask = m;
    return {true, motion.to, {}, 7};
  }
};

TEST(AreaObjects, TheHitSetSurfaceSweepsAndTheEmptyOneHitsNothing) {
  FixedSweep sweep;
  const HitSetSurface hit_set(sweep, 0x20000002u, 1, {});
  const SurfaceQueryRecord motion{{}, {obits(1), obits(2), 0, 0}, 0};
  const SurfaceHit hit = hit_set.sweep(motion);
  EXPECT_TRUE(hit.hit);
  EXPECT_EQ(hit.flags, 7u);
  EXPECT_EQ(sweep.mask, 0x20000002u);
  const EmptySurface empty;
  EXPECT_FALSE(empty.sweep(motion).hit);
  EXPECT_FALSE(empty.at({}).hit);
}

// Services that leave the hit set to the default: the file's hit meshes, placed.
class PlainObjects final : public ObjectServices {
 public:
  Made<std::shared_ptr<const chara::Body>> object_body(const QrsShare&, std::int32_t, std::span<const std::string>,
                                                       std::uint8_t) override {
    return std::shared_ptr<const chara::Body>{};
  }
  std::optional<std::uint16_t> dummy_chunk_word(const QrsShare&, std::string_view) override { return std::nullopt; }
};

TEST(AreaObjects, TheHitSetHoldsTheFilesMeshesPlacedByTheMatrix) {
  test::QrsBuilder q;
  // One flat triangle with corners (0, 0), (64, 0) and (0, 64) at height 0, carrying the flag
  // 0x10.
  q.hit(1, 2, {{{}, 0x10, {{{0, 0, 0, 64, 0, 0, 0, 64, 0}}}}});
  auto file = desktop::QrsFile::parse("prop", q.build());
  ASSERT_TRUE(file);
  PlainObjects services;
  const ps2f::Mat4 placement = ps2f::Mat4::from_translation({obits(1000.0f), obits(2000.0f), obits(50.0f), ps2f::kOne});
  auto made = services.hit_set(*file, 2, placement);
  ASSERT_TRUE(made) << made.error();
  // The cast shows that the default really builds a hit::HitSet, whose meshes and selector can
  // then be read.
  auto* set = dynamic_cast<hit::HitSet*>(made->get());
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->meshes().size(), 1u);
  EXPECT_EQ(set->meshes()[0].placed, 1u);
  EXPECT_EQ(set->selector(), 2);
  // Less the placement, the point lies at (10, 10), inside the triangle, and 10 above it. The
  // ground found is therefore the placed height, 50, and the mask matches the mesh's flag.
  const std::uint32_t ground = (*made)->move_point({obits(1010.0f), obits(2010.0f), obits(60.0f), ps2f::kOne}, 0x10);
  EXPECT_NEAR(std::bit_cast<float>(ground), 50.0f, 1e-3f);

  test::QrsBuilder broken;
  // The chunk holds two words and no mesh data, so reading it must end in an error instead of
  // running on. The offset is left out of the comparison.
  broken.chunk(hit::kHitChunk, test::words({1, 2}));
  auto bad = desktop::QrsFile::parse("prop", broken.build());
  ASSERT_TRUE(bad);
  const auto failed = services.hit_set(*bad, 0, placement);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("Hit chunk runs past the end at 0x"));
}

}  // namespace
}  // namespace tovel::world
