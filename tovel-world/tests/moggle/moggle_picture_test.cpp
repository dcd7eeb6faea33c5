// A Moggle of a small town, roaming between its markers, fed once so that it changes into
// a form, drawn through the body drawing, the layers and the GS renderer headless: on the
// first frame the adult's block is where the creature stands, on the last the form's.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "moggle/moggle_fixture.h"
#include "moggle_models.h"
#include "picture.h"
#include "tovel/data/fatal.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/savedata.h"
#include "tovel/world/chara/layers_target.h"
#include "tovel/world/hit.h"
#include "tovel/world/moggle/behaviour.h"

namespace tovel::moggle {
namespace {

using testing::point;

// The markers lie in a plane 2000 units ahead of the default view, so the whole walk is
// on screen.
constexpr float kDepth = -2000.0f;
constexpr std::uint32_t kFed = 300;

struct PictureTown {
  ArchiveRef files = test::moggle_town_archive();
  hit::HitSet hits = hit::HitSet::make(0, {});
  testing::MapMarkers markers;
  SaveData save = SaveData::zeroed();
  battle::Camera camera;
  Lcg64 random{2026};
  Mt19937 rand;
  Moggle m;

  PictureTown() {
    markers.points = {{"DMY_marker34", point(-300, -200, kDepth)},
                      {"DMY_marker35", point(300, -200, kDepth)},
                      {"DMY_marker36", point(0, 250, kDepth)}};
    // An adult that has grown, 11 short of its change of form.
    save.set_u16(saved_offset(1), 3);
    save.set_u16(saved_offset(1) + 2, 29);
    MoggleInputs in;
    in.files = files;
    in.table = testing::sample_table();
    in.markers = &markers;
    in.hits = &hits;
    in.save = &save;
    in.slot = 1;
    in.row.id = 200;
    in.body = model("cdogbodb");
    in.adult = model("cdogboda");
    in.position = point(0, 0, kDepth);
    auto made = Moggle::make(in);
    if (!made) fatal("the pictured Moggle could not be made");
    m = std::move(*made);
  }

  PropRef model(std::string_view name) const {
    auto prop = files ? chara::load_prop(*files, name, "CMP_trall") : std::unexpected(std::string("no archive"));
    EXPECT_TRUE(prop) << name << ": " << (prop ? "" : prop.error());
    return prop ? std::make_shared<const chara::Prop>(std::move(*prop)) : nullptr;
  }

  void frame(std::uint32_t n) {
    // Six of food 0 bring the growth to 41, past the change at 40.
    if (n == kFed) m.command(19, 0, 6, camera);
    // The owner's side of the change: its effect has played out.
    if (m.state == 7 && m.activity_step == 4) m.eating = 4;
    m.draws.clear();
    MoggleContext ctx{.camera = &camera, .hits = &hits, .world_random = &random, .effect_random = &rand,
                      .save = &save, .player = point(0, 0, kDepth)};
    m.update(ctx);
    m.requests.clear();
    m.footsteps.clear();
  }

  // The frame's draw list drawn headless, with the pixel where the creature stands and
  // one 200 units to its side.
  struct Shot {
    desktop::testing::Picture picture;
    desktop::testing::Px at_creature, beside;
  };
  std::optional<Shot> shoot() const {
    desktop::Layers layers;
    chara::LayersTarget target(layers);
    chara::UnlitParts lighting;
    m.draw(target, lighting, {});
    const gs::Mat4 here = layers.view.transform(ps2f::Mat4::from_translation(m.position));
    const auto centre = desktop::testing::projected(here, 0, 0, 0);
    const auto side = desktop::testing::projected(here, 200, 0, 0);
    if (!centre || !side) {
      ADD_FAILURE() << "the creature is not in front of the view";
      return std::nullopt;
    }
    auto pic = desktop::testing::draw_headless(std::move(layers).into_frame(), files);
    if (!pic) return std::nullopt;
    const auto inside = [&](const std::pair<float, float>& p) {
      return p.first >= 0 && p.second >= 0 && p.first < static_cast<float>(pic->width) &&
             p.second < static_cast<float>(pic->height);
    };
    if (!inside(*centre) || !inside(*side)) {
      ADD_FAILURE() << "the creature at " << centre->first << ", " << centre->second << " is off the picture";
      return std::nullopt;
    }
    const auto px = [&](const std::pair<float, float>& p) {
      return pic->at(static_cast<std::uint32_t>(p.first), static_cast<std::uint32_t>(p.second));
    };
    Shot shot{{}, px(*centre), px(*side)};
    shot.picture = std::move(*pic);
    return shot;
  }
};

float distance(const ps2f::Vec4& a, const ps2f::Vec4& b) {
  return std::hypot(std::bit_cast<float>(a.x) - std::bit_cast<float>(b.x),
                    std::bit_cast<float>(a.y) - std::bit_cast<float>(b.y));
}

TEST(MogglePicture, TheAdultRoamsIsFedAndIsDrawnInItsFormWhereItStands) {
  PictureTown town;
  ASSERT_TRUE(town.files);
  town.frame(0);
  ASSERT_FALSE(town.m.draws.empty());
  EXPECT_EQ(town.m.draws.front().part, 1) << "the adult model";
  const ps2f::Vec4 start = town.m.position;
  {
    const auto shot = town.shoot();
    if (!shot) return;
    EXPECT_GT(shot->at_creature[2], 150) << "the adult's blue where the creature stands";
    EXPECT_LT(shot->at_creature[0], 80);
    EXPECT_LT(shot->beside[2], 50) << "beside the creature";
    desktop::testing::keep_if_failed(shot->picture, "moggle_first_frame");
  }

  // It roams until it is fed at frame 300, then changes; once in its form it roams again.
  std::uint32_t n = 1;
  for (; n < kFed; ++n) town.frame(n);
  EXPECT_GT(distance(town.m.position, start), 50.0f) << "the adult has walked before its meal";
  ps2f::Vec4 changed_at = town.m.position;
  for (; n < 1200; ++n) {
    town.frame(n);
    if (town.m.kind != 2) changed_at = town.m.position;
    if (town.m.kind == 2 && distance(town.m.position, changed_at) > 50.0f) break;
  }
  SCOPED_TRACE(::testing::Message() << "after frame " << n);
  EXPECT_EQ(town.m.stage, 4) << "changed into a form";
  EXPECT_EQ(town.m.kind, 2);
  EXPECT_EQ(read_saved(town.save, 1).stage, 4);
  EXPECT_EQ(town.m.form, 0) << "no stat near its ideal: form 0";
  EXPECT_EQ(town.save.u16_at(kFormCounts), 1) << "form 0 reached once";
  ASSERT_TRUE(town.m.form_model) << "the form's model from the town's files";
  ASSERT_FALSE(town.m.draws.empty());
  EXPECT_EQ(town.m.draws.front().part, 2) << "the form model";
  EXPECT_GT(distance(town.m.position, changed_at), 50.0f) << "the form has walked";
  const auto shot = town.shoot();
  if (!shot) return;
  EXPECT_GT(shot->at_creature[0], 150) << "the form's red where the creature stands";
  EXPECT_LT(shot->at_creature[2], 80);
  EXPECT_LT(shot->beside[0], 50) << "beside the creature";
  desktop::testing::keep_if_failed(shot->picture, "moggle_last_frame");
}

}  // namespace
}  // namespace tovel::moggle
