// The staff-roll ending of the game's effect host: the roll's records as commands, its
// events as the area's music records, the scene's life from the names to "finished", the
// effects' hit requests as the hits world combat lands, and the owners' model anchors.
#include "tovel/game/fx.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effect_fixture.h"
#include "hit_scene.h"
#include "kanji_fixture.h"
#include "qrs_builder.h"
#include "tovel/data/log.h"
#include "tovel/desktop/layers.h"

namespace tovel {
namespace {

namespace sr = effect::stfroll;
namespace dt = desktop::testing;
using fx::GameFx;
using test::bits;

// The scene file with the clips it has: the ring runs long enough for the credits and
// the end pages to run out first.
std::vector<std::uint8_t> ending_qrs(bool ring, bool book) {
  test::QrsBuilder q("ending");
  q.object("_");
  (void)q.indexed8("logo", 2, 2, std::vector<std::uint8_t>(16, 1), {{255, 255, 255, 128}});
  // Leaving a clip out still gives a file that parses, which lets a test lack one model while the
  // picture and the other clip stay usable.
  if (ring) q.anim(test::AnimBuilder(q.object(std::string(fx::kRingClip)), 400).frame(0));
  if (book) q.anim(test::AnimBuilder(q.object(std::string(fx::kBookClip)), 400).frame(0));
  return q.build();
}

// The flags depend on each other: without file the other three have no effect, and broken puts
// three bytes in place of the scene, so ring and book no longer matter. The wand and bare members
// are there in every case, for the anchor test.
ArchiveRef ending_archive(bool file, bool ring = true, bool book = true, bool broken = false) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> members{{"xeffect.qrs", test::xeffect_qrs()},
                                                                         {"xasc00.qrs", test::white_xasc00_qrs()}};
  if (file) members.emplace_back("ending.qrs", broken ? std::vector<std::uint8_t>{'Q', 'R', 1} : ending_qrs(ring, book));
  test::QrsBuilder wand("wand");
  wand.object("_");
  wand.anim(test::AnimBuilder(wand.object("ANM_wand"), 10).frame(0));
  members.emplace_back("wand.qrs", wand.build());
  // This file parses but has no clip, a different failure from a file that is absent.
  test::QrsBuilder bare("bare");
  bare.object("_");
  members.emplace_back("bare.qrs", bare.build());
  return test::effect_archive(members);
}

// Both lists close with a default row after their 16 credits and 2 pages. The generators are
// copies of one that the fx has already loaded, so the tables can be built only once the fx
// exists.
sr::StfRollTables roll_tables(const GameFx& fx) {
  sr::StfRollTables t;
  for (std::size_t n = 0; n < 16; ++n) t.lines.push_back({"credit " + std::to_string(n), bits(10), 0});
  t.lines.push_back({});
  for (std::size_t n = 0; n < 2; ++n) t.end_lines.push_back({"page " + std::to_string(n), bits(20), 0});
  t.end_lines.push_back({});
  t.rand_x = {bits(100), bits(200), bits(300), bits(400), bits(500), bits(600)};
  t.rand_y = t.rand_y2 = t.rand_x;
  for (std::size_t r = 0; r < 9; ++r) t.gens.push_back(fx.effects().files.particle_tables.generators.at(0));
  return t;
}

// A failed make is recorded here and gives null, so callers have to assert the pointer before they
// use it.
std::unique_ptr<GameFx> ending_fx(ArchiveRef files) {
  const test::EffectGroup g = test::effect_group();
  auto made = GameFx::make(g.tables(), std::move(files), 0);
  if (!made) {
    ADD_FAILURE() << made.error();
    return nullptr;
  }
  (*made)->set_roll_tables(roll_tables(**made));
  return std::move(*made);
}

// Asking just leaves the setup pending; the scene is made by the next staff_roll. The second name
// is one higher than the first, so the two cannot be mixed up unnoticed.
void ask_ending(GameFx& fx, std::uint8_t name) {
  world::EffectSetup setup;
  setup.player_names = desktop::PlayerNames{{name}, {static_cast<std::uint8_t>(name + 1)}};
  fx.set_pending(std::move(setup));
}

// The layers are new on every call, so the count belongs to this one draw and does not add up over
// calls. Layer 129 alone is counted, which keeps batches on other layers out of the result.
std::size_t ending_batches(GameFx& fx) {
  desktop::Layers layers;
  world::FxDraw draw;
  draw.layers = &layers;
  fx.draw_effect_layer(draw);
  std::size_t n = 0;
  for (const auto& [id, layer] : layers.layers) {
    if (id == 129) n += layer.batches.size();
  }
  return n;
}

TEST(GameFxEnding, RecordsBecomeCommandsAndALogoWithoutAPictureNameDrawsNothing) {
  ps2f::Mat4 m = ps2f::Mat4::identity();
  // Four records give three commands, as the second logo is dropped without leaving a gap. Model 2
  // becomes clip 0 and model 258 becomes clip 1, while the text loses its third field, 3.
  const std::vector<sr::SceneDraw> draws{sr::LineRecord{bits(10), bits(400), 3, "credit"},
                                         sr::LogoRecord{bits(1.0f), sr::Logo::kSecond},
                                         sr::ModelRecord{2, 512, m, bits(0.5f)},
                                         sr::ModelRecord{258, 768, m, bits(1.0f)}};
  const std::vector<fx::EndingCommand> want{fx::EndingText{10.0f, 400.0f, "credit"},
                                            fx::EndingModel{0, 512, m, bits(0.5f)},
                                            fx::EndingModel{1, 768, m, bits(1.0f)}};
  EXPECT_EQ(fx::ending_commands(draws), want);
}

TEST(GameFxEnding, TheRollsEventsBecomeTheAreasMusicRecords) {
  const ps2f::Vec4 first = test::point(0, -350, 0), second{1, 2, 3, 4};
  // The event that starts with 7 has no music record, so four events give three results and the
  // others keep their order.
  const std::vector<sr::SceneEvent> events{{2, 0, first, second}, {0, 2, {}, {}}, {7, 0, {}, {}}, {1, 0, {}, {}}};
  const std::vector<world::EffectResult> music = fx::ending_music(events);
  ASSERT_EQ(music.size(), 3u);
  // The two start points place the third listener, bit for bit.
  EXPECT_EQ(music[0].kind, 0);
  EXPECT_EQ(music[0].block, first);
  EXPECT_EQ(music[0].value, 1);
  // The second point is spread over three fields: 1 goes to value, 2 to the low half of word, 3 to
  // the high half, and 4 to extra.
  EXPECT_EQ(music[0].word, 0x0000000300000002ull);
  EXPECT_EQ(music[0].extra, 4);
  // The first page over starts the stream of its value; the end stops it.
  EXPECT_EQ(music[1].kind, 1);
  EXPECT_EQ(music[1].value, 2);
  EXPECT_EQ(music[2].kind, 2);
}

TEST(GameFxEnding, TheClipsAreLookedUpByTheirOwnNames) {
  // The ring is left out on purpose: index 0 must answer none and not fall through to the book,
  // the one clip that is there.
  auto file = desktop::QrsFile::parse("ending", ending_qrs(false, true));
  ASSERT_TRUE(file) << file.error().display();
  EXPECT_FALSE(fx::ending_clip(**file, 0));
  const auto book = fx::ending_clip(**file, 1);
  ASSERT_TRUE(book);
  EXPECT_EQ(book->frames, 400u);
  EXPECT_EQ(std::string(fx::kBookClip), "ANM_book_anm2");
  EXPECT_EQ(fx::kBookClip.size(), 13u);
}

TEST(GameFxEnding, ASecondAskBeforeTheStartWinsAndTheRollRunsToFinished) {
  const dt::StoreFiles store(dt::font_groups());
  auto fx = ending_fx(ending_archive(true));
  ASSERT_TRUE(fx);
  EXPECT_FALSE(fx->is_busy());
  ask_ending(*fx, 1);
  ask_ending(*fx, 5);
  // A pending ask already counts as busy, before any scene exists, so a caller that waits on
  // is_busy does not slip past the ending between the ask and its start.
  EXPECT_TRUE(fx->is_busy());
  fx->staff_roll();
  ASSERT_NE(fx->ending_scene(), nullptr);
  EXPECT_EQ(fx->ending_scene()->names.character_name, std::vector<std::uint8_t>{5});
  EXPECT_TRUE(fx->is_busy());
  // A picture of the scene file shows over the field while the roll runs.
  const std::vector<fx::EndingCommand> picture{fx::EndingPicture{0, "TEX_logo"}};
  // The draw reads the scene's command list, so replacing the list by hand makes the batch count
  // independent of what the roll shows on its first frame.
  fx->ending_scene()->commands = picture;
  EXPECT_EQ(ending_batches(*fx), 1u);
  // The start's record places the third listener.
  std::vector<world::EffectResult> music = fx->take_results();
  ASSERT_EQ(music.size(), 1u);
  EXPECT_EQ(music[0].kind, 0);
  // The credits scroll as texts; the run ends with the start and the stop of the music.
  bool texts = false, models = false;
  int frames = 0;
  // The frame limit turns a roll that never ends into a failed is_busy check below instead of a
  // test that hangs.
  while (fx->is_busy() && frames < 40000) {
    fx->staff_roll();
    for (const fx::EndingCommand& c : fx->ending_scene()->commands) {
      // The first credit well on screen is drawn in the volume's font.
      const auto* t = std::get_if<fx::EndingText>(&c);
      // The draw is tried only until one text has given a batch; after that the short circuit
      // spares the remaining frames a full draw.
      if (!texts && t && t->y < 300) texts = ending_batches(*fx) > 0;
      models = models || std::holds_alternative<fx::EndingModel>(c);
    }
    ++frames;
  }
  EXPECT_FALSE(fx->is_busy());
  EXPECT_TRUE(texts);
  EXPECT_TRUE(models);
  // Finished: nothing of the ending draws, and the music queued before is still there.
  fx->ending_scene()->commands = picture;
  // The list holds a picture that drew one batch earlier, so zero here comes from the finished
  // state and not from an empty list.
  EXPECT_EQ(ending_batches(*fx), 0u);
  music = fx->take_results();
  ASSERT_EQ(music.size(), 2u);
  EXPECT_EQ(music[0].kind, 1);
  EXPECT_EQ(music[1].kind, 2);
  // Calling on after the end is allowed: the scene object is still there, its commands are cleared
  // and no second stop is queued.
  fx->staff_roll();
  EXPECT_TRUE(fx->ending_scene()->commands.empty());
  EXPECT_TRUE(fx->take_results().empty());
}

TEST(GameFxEnding, WithoutItsFileOrItsTablesTheEndingIsDroppedWithOneWarning) {
  // The static runs the installation once per process, even if this test is repeated. It has to
  // come before the first staff_roll whose warning is read back.
  static const bool installed = (log::install(*log::Filter::parse("warn")), true);
  (void)installed;
  struct Case {
    const char* name;
    bool file;
    bool broken;
    bool tables;
    // This is compared as a prefix, because the reader's own detail may follow, as it does after
    // "format:".
    const char* warning;
  } kCases[] = {{"no scene file", false, false, true, "WARN: the staff roll's scene file: not found: ending"},
                {"a scene file that does not read", true, true, true, "WARN: the staff roll's scene file: format:"},
                {"tables that cannot run", true, false, false, "WARN: the staff roll's tables: lines holds 0 rows"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const dt::StoreFiles store(dt::font_groups());
    auto fx = ending_fx(ending_archive(c.file, true, true, c.broken));
    ASSERT_TRUE(fx);
    // ending_fx has already set tables that work, so the case has to overwrite them with empty
    // ones.
    if (!c.tables) fx->set_roll_tables({});
    ask_ending(*fx, 1);
    (void)log::ConsoleLog::take();
    // The log was emptied just before this call, so the single line expected below comes from
    // starting the ending and not from making the fx.
    fx->staff_roll();
    const std::vector<std::string> said = log::ConsoleLog::take();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].starts_with(c.warning)) << said[0];
    EXPECT_EQ(fx->ending_scene(), nullptr);
    // The failed ask is used up and not kept for another try: nothing stays busy, no scene is left
    // and no music was queued.
    EXPECT_FALSE(fx->is_busy());
    EXPECT_TRUE(fx->take_results().empty());
  }
}

TEST(GameFxEnding, WhatTheSceneLacksDrawsNothingAndTheRestStillDraws) {
  const dt::StoreFiles store(dt::font_groups());
  auto fx = ending_fx(ending_archive(true, false, true));
  ASSERT_TRUE(fx);
  ask_ending(*fx, 1);
  fx->staff_roll();
  fx::StaffRollScene* scene = fx->ending_scene();
  ASSERT_NE(scene, nullptr);
  ASSERT_TRUE(scene->font);
  // No ring clip, no such picture, a text without the font; then the one picture the
  // file has, and the text with the font.
  const fx::EndingModel ring{0, 0, ps2f::Mat4::identity(), bits(1.0f)};
  const fx::EndingText text{16, 40, "credit"};
  // The exchange leaves the scene's font truly empty. A plain move would leave the optional
  // engaged with a moved-from font, and the text would not take the path for a missing font.
  std::optional<desktop::KanjiFont> font = std::exchange(scene->font, std::nullopt);
  scene->commands = {ring, text, fx::EndingPicture{0, "TEX_none"}};
  EXPECT_EQ(ending_batches(*fx), 0u);
  // The three commands before it stay in the list, so a count of 1 also shows that a command which
  // cannot draw does not stop the ones after it.
  scene->commands.push_back(fx::EndingPicture{8, "TEX_logo"});
  EXPECT_EQ(ending_batches(*fx), 1u);
  scene->font = std::move(font);
  // Only the text gains from the font: picture and text make 2, while the ring and the unknown
  // picture still add nothing.
  EXPECT_EQ(ending_batches(*fx), 2u);
  // A failed lookup is remembered as an empty entry, so the name being present does not mean there
  // is a picture; the value has to be tested as well.
  EXPECT_TRUE(scene->pictures.contains("TEX_none"));
  EXPECT_FALSE(scene->pictures.at("TEX_none"));
}

TEST(GameFxHits, EachHitTagBecomesItsHitAndOtherTagsNone) {
  using effect::HostRequest;
  const ps2f::Vec4 at{11, 12, 13, 14};
  {
    // After the tag the words run attacker 4, target given 1, target 6, action 77, four words of
    // point, value 0x30 and skill 9. The point's words are taken as they are, without conversion.
    const auto hit = fx::effect_hit_of(HostRequest{{1, 4, 1, 6, 77, 11, 12, 13, 14, 0x30, 9}});
    ASSERT_TRUE(hit);
    const auto& a = std::get<world::AttackerHit>(*hit);
    EXPECT_EQ(a.attacker, std::optional<battle::Slot>{4});
    EXPECT_EQ(a.target_given, 1);
    EXPECT_EQ(a.target, 6u);
    EXPECT_EQ(a.action, 77);
    EXPECT_EQ(a.point, at);
    EXPECT_EQ(a.value, 0x30u);
    EXPECT_EQ(a.skill, 9u);
  }
  // These tags share the layout of tag 1 but ignore its attacker word: the 4 is still in the
  // request, yet the hit has no attacker.
  for (const std::uint32_t tag : {0u, 10u}) {
    SCOPED_TRACE(tag);
    const auto hit = fx::effect_hit_of(HostRequest{{tag, 4, 1, 6, 77, 11, 12, 13, 14, 0x30, 9}});
    ASSERT_TRUE(hit);
    EXPECT_FALSE(std::get<world::AttackerHit>(*hit).attacker);
  }
  {
    // Here the target comes before the flag, the reverse of tag 1: word 2 is target 3 and word 3
    // is flag 1.
    const auto hit = fx::effect_hit_of(HostRequest{{8, 1, 3, 1, 5, 42, 7}});
    ASSERT_TRUE(hit);
    const auto& s = std::get<world::ActionStrike>(*hit);
    EXPECT_EQ(s.subject, 1u);
    EXPECT_EQ(s.target, 3u);
    EXPECT_EQ(s.flag, 1);
    EXPECT_EQ(s.value, 5u);
    EXPECT_EQ(s.action, 42);
    EXPECT_EQ(s.skill, 7u);
  }
  {
    // This layout has no attacker or action, so the point starts at word 3 instead of word 5.
    const auto hit = fx::effect_hit_of(HostRequest{{9, 1, 3, 11, 12, 13, 14, 0x20, 8}});
    ASSERT_TRUE(hit);
    const auto& p = std::get<world::PointHit>(*hit);
    EXPECT_EQ(p.given, 1);
    EXPECT_EQ(p.target, 3u);
    EXPECT_EQ(p.point, at);
    EXPECT_EQ(p.value, 0x20u);
    EXPECT_EQ(p.skill, 8u);
  }
  // Tags on both sides of the hit tags are tried, and the largest word too, so a range check in
  // place of exact tags would fail here.
  for (const std::uint32_t tag : {2u, 3u, 4u, 7u, 11u, 12u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(tag);
    EXPECT_FALSE(fx::effect_hit_of(HostRequest{{tag, 1, 2, 3}}));
  }
}

TEST(GameFxAnchors, EachFileIsReadOnceEachOwnerHasOneAnchorAndEachAskMovesItOn) {
  const dt::StoreFiles store(dt::font_groups());
  auto fx = ending_fx(ending_archive(false));
  ASSERT_TRUE(fx);
  struct Case {
    const char* name;
    std::int32_t owner;
    const char* file;
    std::optional<std::int32_t> answer;
    std::uint32_t time;  // of the owner's anchor after the ask; 0 for none
  } kCases[] = {
      {"a first ask attaches and moves a frame", 4, "wand", 4, 256},
      {"a second ask moves the same anchor on", 4, "wand", 4, 512},
      {"an owner with an anchor keeps it whatever it names", 4, "nothere", 4, 768},
      {"another owner of the same file has its own", 5, "wand", 5, 256},
      {"a file that does not load", 6, "nothere", std::nullopt, 0},
      {"asked again, still none", 7, "nothere", std::nullopt, 0},
      {"a file without the clip", 8, "bare", std::nullopt, 0},
  };
  // The rows share one fx and build on each other, so their order matters: owner 4's three asks
  // give 256, 512 and 768, a step of 256 each. The third succeeds although its file does not load,
  // since the owner already has an anchor.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fx->attach_prop({c.file, "", c.owner}), c.answer);
    const chara::Pose* pose = fx->anchor_pose(c.owner);
    EXPECT_EQ(pose ? pose->time : 0u, c.time);
  }
  // Three files asked for: the missing one is kept as none, so it is not read again.
  EXPECT_EQ(fx->model_files().size(), 3u);
  EXPECT_FALSE(fx->model_files().at("nothere"));
  EXPECT_TRUE(fx->model_files().at("wand"));
  // Releasing an owner drops its anchor; its next ask starts from the clip's start.
  fx->release_owner(4);
  EXPECT_EQ(fx->anchor_pose(4), nullptr);
  EXPECT_EQ(fx->anchor_pose(5)->time, 256u);
  // A kept anchor would now stand at 1024; 256 shows that a new one was made and moved on once.
  // Owner 5, of the same file, was not touched by the release.
  EXPECT_EQ(fx->attach_prop({"wand", "", 4}), 4);
  EXPECT_EQ(fx->anchor_pose(4)->time, 256u);
}

}  // namespace
}  // namespace tovel
