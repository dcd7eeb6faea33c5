/*
 * Draws casts of non-player characters and race flags into a recording target, and checks which
 * model files come out, in what order and at what alpha. Small builders make one body per kind
 * from a shared archive; make_npc_entry wraps it for a cast, and drawn_files turns the recorded
 * parts into a list of file names with alphas. A Moggle has to be stepped before it can be drawn,
 * because it draws from a list that its update fills. The flag test skips the cast and calls
 * draw_race_flags on a list of its own.
 */
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "body_fixture.h"
#include "body_recording.h"
#include "moggle/moggle_fixture.h"
#include "moggle_models.h"
#include "tovel/battle/camera.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/chara/model_lighting.h"
#include "tovel/world/hit.h"
#include "tovel/world/moggle/race_cast.h"
#include "tovel/world/systems/npcs.h"

namespace tovel::world {
namespace {

// Positions and alphas are stored as float bits, so 0.5 has to go in, and is compared, as its bit
// pattern.
std::uint32_t draw_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// One model per kind, told apart by the drawn part's file name.
struct CastModels {
  // The names differ per kind, so a recorded part shows which character drew it. The standing NPC
  // and the dog select their file's one clip by index 0.
  ArchiveRef files = test::archive_of({
      {"cnpcstand.qrs", test::moggle_model_file("cnpcstand", {200, 200, 40}, {"ANM_stand"})},
      {"cnpcwalk.qrs", test::moggle_model_file("cnpcwalk", {40, 200, 200}, {"ANM_walk"})},
      {"cnpcdog.qrs", test::moggle_model_file("cnpcdog", {200, 40, 200}, {"ANM_cdg1nut0"})},
  });
  QrsShare load(std::string_view name) const {
    auto file = desktop::QrsFile::load(*files, name);
    // The ASSERT macros cannot be used in a function that returns a value, so a failed load is
    // recorded as a test failure and the caller gets null.
    if (!file) ADD_FAILURE() << name;
    return file ? *file : nullptr;
  }
};

// The fade's drawn flag and the hidden flag are separate gates: either can keep the NPC from being
// drawn, whatever its alpha is.
NpcBody standing_body(const CastModels& m, std::uint32_t alpha, std::uint8_t drawn, bool hidden) {
  NpcWalker w;
  w.model = m.load("cnpcstand");
  w.clip.index = 0;
  w.position = {draw_bits(100), 0, 0, ps2f::kOne};
  w.fade.drawn = drawn;
  w.fade.shown_alpha = alpha;
  w.hidden = hidden;
  return NpcBody{.record = std::move(w)};
}

NpcBody walking_body(const CastModels& m, std::uint32_t alpha, std::uint8_t drawn) {
  TownNpc pc;
  pc.model = m.load("cnpcwalk");
  // A walking PC carries a ready pose made from the clip's name, where the other two builders set
  // a clip index.
  if (auto pose = chara::Pose::make(*pc.model, "ANM_walk")) pc.pose = *pose;
  pc.position = {draw_bits(200), 0, 0, ps2f::kOne};
  pc.fade.drawn = drawn;
  pc.fade.shown_alpha = alpha;
  return NpcBody{.record = std::move(pc)};
}

// A dog has no drawn flag here. Its range fade serves as both alpha and switch: 0.75 is drawn at
// 0.75, and 0 draws nothing.
NpcBody dog_body(const CastModels& m, std::uint32_t fade) {
  chara::MoggleWalker dog;
  dog.model = m.load("cnpcdog");
  dog.clip.index = 0;
  dog.position = {draw_bits(300), 0, 0, ps2f::kOne};
  dog.range.fade = fade;
  return NpcBody{.record = std::move(dog)};
}

// A grown Moggle stepped once, so that its draw list holds its adult model.
NpcEntry stepped_moggle(hit::HitSet& hits, SaveData& save) {
  const ArchiveRef files = test::moggle_town_archive();
  auto model = [&](std::string_view name) {
    auto prop = chara::load_prop(*files, name, "CMP_trall");
    EXPECT_TRUE(prop) << name;
    return std::make_shared<const chara::Prop>(prop ? std::move(*prop) : chara::Prop{});
  };
  // Static, so the markers outlive this call just as the returned entry does; all calls share the
  // one object.
  static moggle::testing::MapMarkers markers;
  moggle::MoggleInputs in =
      moggle::testing::grown_adult_inputs(save, markers, hits, files, model("cdogbodb"), model("cdogboda"));
  auto m = moggle::Moggle::make(in);
  if (!m) ADD_FAILURE() << "the Moggle is made";
  // A throwaway cast gives the Moggle its one step. The camera, the random sources and the context
  // end with this function, while the hit set and the save belong to the caller.
  NpcCast alone;
  alone.parts->hits = &hits;
  NpcBody b{.record = std::move(*m)};
  b.id = 41;
  alone.entries.push_back(make_npc_entry(std::move(b)));
  battle::Camera camera;
  Lcg64 random(5);
  Mt19937 rand;
  NpcUpdateContext ctx{.camera = &camera, .hits = &hits, .world_random = &random, .random = &rand, .save = &save};
  npc_update(alone, ctx);
  return std::move(alone.entries[0]);
}

std::vector<std::pair<std::string, std::uint32_t>> drawn_files(const NpcCast& cast) {
  test::RecordingTarget target;
  chara::UnlitParts lighting;
  moggle::MoggleView view;
  view.view = ps2f::Mat4::identity();
  draw_npcs(cast, target, lighting, view);
  std::vector<std::pair<std::string, std::uint32_t>> out;
  // A model may record several parts, so a run of parts from one file counts once, with the alpha
  // of its first part. Two neighbours using the same file would also merge into one, so a cast in
  // these tests must not draw the same file twice in a row.
  for (const test::DrawnPart& p : target.parts)
    if (out.empty() || out.back().first != p.file) out.emplace_back(p.file, p.alpha);
  return out;
}

TEST(NpcCastDraw, DrawsEveryKindWithItsBodyAtItsFadeAndLeavesOutTheHidden) {
  const CastModels m;
  // Declared ahead of the cast that will hold the Moggle, so both the hit set and the save are
  // destroyed after it.
  hit::HitSet hits = hit::HitSet::make(0, {});
  SaveData save = SaveData::zeroed();
  const std::uint32_t half = draw_bits(0.5f), quarter = draw_bits(0.25f), most = draw_bits(0.75f);
  using Drawn = std::vector<std::pair<std::string, std::uint32_t>>;
  struct Case {
    const char* name;
    // A function instead of a finished body, so each row builds its own when it runs.
    std::function<NpcBody()> body;
    Drawn drawn;
  };
  const std::vector<Case> cases{
      {"a standing NPC its fade shows", [&] { return standing_body(m, half, 1, false); }, {{"cnpcstand", half}}},
      {"a standing NPC its fade hides", [&] { return standing_body(m, half, 0, false); }, {}},
      {"a standing NPC kept hidden", [&] { return standing_body(m, half, 1, true); }, {}},
      {"a walking PC its fade shows", [&] { return walking_body(m, quarter, 1); }, {{"cnpcwalk", quarter}}},
      {"a walking PC its fade hides", [&] { return walking_body(m, quarter, 0); }, {}},
      {"a dog fading in", [&] { return dog_body(m, most); }, {{"cnpcdog", most}}},
      {"a dog faded out", [&] { return dog_body(m, 0); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NpcCast cast;
    cast.entries.push_back(make_npc_entry(c.body()));
    // Checked for the hidden rows too: an empty result must come from the fade or the hidden flag,
    // not from a body that was not found.
    ASSERT_NE(cast.entries[0].body.get()->prop, nullptr) << "the entry carries its body";
    EXPECT_EQ(drawn_files(cast), c.drawn);
  }

  // One of each kind in one cast draws in list order, the Moggle from its own list.
  NpcCast cast;
  cast.entries.push_back(make_npc_entry(standing_body(m, half, 1, false)));
  cast.entries.push_back(make_npc_entry(walking_body(m, quarter, 1)));
  cast.entries.push_back(make_npc_entry(dog_body(m, most)));
  cast.entries.push_back(stepped_moggle(hits, save));
  // The fifth entry is faded out, which is why five entries give four files.
  cast.entries.push_back(make_npc_entry(walking_body(m, quarter, 0)));
  const Drawn all = drawn_files(cast);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0], (std::pair<std::string, std::uint32_t>{"cnpcstand", half}));
  EXPECT_EQ(all[1], (std::pair<std::string, std::uint32_t>{"cnpcwalk", quarter}));
  EXPECT_EQ(all[2], (std::pair<std::string, std::uint32_t>{"cnpcdog", most}));
  // For the Moggle the file name alone is compared; its alpha is left open.
  EXPECT_EQ(all[3].first, "cdogboda");
  EXPECT_EQ(cast.entries[3].body.get()->prop, nullptr) << "a Moggle draws its own models";
}

TEST(NpcCastDraw, ACharacterWithoutItsBodyObjectDrawsNothing) {
  test::QrsBuilder q("cbare");
  q.object("OBJ_other");
  NpcWalker w;
  w.model = test::parse_qrs(q, "cbare");
  w.clip.index = 0;
  w.fade.drawn = 1;
  NpcCast cast;
  cast.entries.push_back(make_npc_entry(NpcBody{.record = std::move(w)}));
  // The model has a clip but no body object that the entry can find. The entry is still made, with
  // a null prop, and drawing passes over it.
  EXPECT_EQ(cast.entries[0].body.get()->prop, nullptr);
  EXPECT_TRUE(drawn_files(cast).empty());
}

TEST(RaceFlagDraw, AFlagItsFrameShowsIsDrawnAtItsPlace) {
  const ArchiveRef files = test::moggle_town_archive();
  auto file = desktop::QrsFile::load(*files, "cdogbodb");
  ASSERT_TRUE(file);
  auto body = chara::prop_by_object_name(*file, "CMP_trall");
  ASSERT_TRUE(body);
  moggle::RaceFlag model;
  model.file = *file;
  model.body = std::make_shared<const chara::Prop>(std::move(*body));
  model.pose = chara::Pose::make(**file, "ANM_cdganut0");
  ASSERT_TRUE(model.pose);
  moggle::RaceTownFlag flag;
  flag.model = model;
  // With the frame's flag, the model, its body and its pose all in place the flag is drawn; the
  // rows below take away one of these at a time.
  flag.frame.visible = 1;
  flag.position = {draw_bits(500), draw_bits(60), 0, ps2f::kOne};

  struct Case {
    const char* name;
    std::function<void(moggle::RaceTownFlag&)> change;
    bool drawn;
  };
  const std::vector<Case> cases{
      {"shown by its frame", [](moggle::RaceTownFlag&) {}, true},
      {"out of its frame's sight", [](moggle::RaceTownFlag& f) { f.frame.visible = 0; }, false},
      {"without its body", [](moggle::RaceTownFlag& f) { f.model->body.reset(); }, false},
      {"without a model", [](moggle::RaceTownFlag& f) { f.model.reset(); }, false},
      {"without its clip", [](moggle::RaceTownFlag& f) { f.model->pose.reset(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row changes its own copy, so a reset body or model does not carry over into the next
    // row.
    moggle::RaceTownFlag f = flag;
    c.change(f);
    const std::vector<moggle::RaceTownFlag> flags{f};
    test::RecordingTarget target;
    chara::UnlitParts lighting;
    moggle::draw_race_flags(flags, target, lighting, ps2f::Mat4::identity(), chara::LightSet{});
    EXPECT_EQ(!target.parts.empty(), c.drawn);
    if (c.drawn) {
      EXPECT_EQ(target.parts[0].layer, 10);
    }
  }
}

}  // namespace
}  // namespace tovel::world
