#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "../../tovel-desktop/tests/support/picture.h"
#include "app_kit.h"
#include "area_fixture.h"
#include "battle_kit.h"
#include "damage_kit.h"
#include "combat_fakes.h"
#include "recording_scene.h"
#include "tovel/data/log.h"
#include "tovel/desktop/layers.h"
#include "tovel/event/vm/vm.h"
#include "tovel/events/event.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_effects.h"
#include "tovel/game/area_entry.h"
#include "tovel/game/area_events.h"
#include "tovel/game/area_scene.h"
#include "tovel/game/fx.h"
#include "tovel/game/session.h"
#include "tovel/game/settings.h"
#include "tovel/world/load.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

using testing::FakeAreaMaker;
using testing::TestParts;

struct SpellFrame;

class AreaSceneTest : public testing::AreaTest {
 protected:
  // The frames of a cast (spell_frames below) in a fresh session each run, two runs that
  // must step and draw the same.
  static std::vector<SpellFrame> same_spell_runs(const std::array<const char*, 2>& names,
                                                 std::optional<std::int32_t> spell = std::nullopt);

  // A session standing in town 0 of the area disc, with no scene yet.
  static std::unique_ptr<Session> session(TestParts parts = {}) {
    auto s = std::make_unique<Session>(testing::area_inputs(), std::make_unique<FakeAreaMaker>(std::move(parts)));
    s->state().place.kind = 0, s->state().place.place = 0, s->state().place.previous_kind = 1;
    return s;
  }
  // Enters with a save whose image byte 150 is 0x6B.
  static AreaEntry enter(Session& s, TestParts parts = {}, std::unique_ptr<event::EventVm> vm = nullptr) {
    FakeAreaMaker maker(std::move(parts));
    auto n = maker.world_neighbours(s);
    desktop::SaveContext save = testing::marked_save(41);
    save.save->set_u8(150, 0x6B);
    return enter_area(s.state(), std::move(save), std::move(vm), 0, *n, maker.area_parts());
  }
  static std::vector<std::string> warnings() { return log::ConsoleLog::take(); }
};

TEST_F(AreaSceneTest, AnEntryBuildsTheSceneAroundTheLoadedWorld) {
  auto s = session();
  SessionState& st = s->state();
  st.world_bytes = {3, 1};
  st.world_value[0] = 9;
  st.kept_area = world::ParkedFloors{};
  st.area_memo = AreaMemo{"another map", {world::NamedPoint{"gate", {}}}};
  auto entry = enter(*s);
  ASSERT_TRUE(entry) << entry.error().error;
  AreaScene& scene = **entry;

  // The session's carried values went into the world; the one-shot byte, the kept area
  // and the memo are spent.
  EXPECT_EQ(scene.world->link.carried_bytes, (std::array<std::uint8_t, 2>{3, 1}));
  EXPECT_EQ(scene.world->link.carried_value[0], 9);
  EXPECT_EQ(st.world_bytes, (std::array<std::uint8_t, 2>{3, 0}));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(st.kept_area));
  EXPECT_FALSE(st.area_memo);

  // The scene starts as the assembly leaves it: no events, so phase 0 and no index.
  EXPECT_EQ(scene.phase, 0);
  EXPECT_EQ(scene.host.special_areas.size(), 0u);
  EXPECT_EQ(scene.mount_state, 2u);
  EXPECT_EQ(scene.ride_state, -1);
  EXPECT_EQ(scene.flash_layer, -1);
  ASSERT_GE(scene.requests.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<request::VoiceOptions>(scene.requests[0]));
  EXPECT_EQ(std::get<request::GameArea>(scene.requests[1]).area, scene.world->area_record.code);
  EXPECT_EQ(scene.source_path, testing::area_disc());

  // The area disc gives no effect tables, so the area runs without effects, told once.
  const auto w = warnings();
  ASSERT_EQ(std::count_if(w.begin(), w.end(),
                          [](const std::string& line) {
                            return line.starts_with("WARN: the area's effects: ") &&
                                   line.ends_with("not found: TOVEL/TABLES/effect.bin");
                          }),
            1)
      << w.size();
  EXPECT_EQ(dynamic_cast<fx::GameFx*>(scene.world->fx.get()), nullptr);

  // The journal heard of the town, queued with no collection running.
  ASSERT_FALSE(st.journal.pending.empty());
  const auto* entered = std::get_if<events::Entered>(&st.journal.pending.back());
  ASSERT_NE(entered, nullptr);
  EXPECT_TRUE(std::holds_alternative<events::Town>(entered->place));
}

TEST_F(AreaSceneTest, AnAreaWithItsEffectFilesHoldsTheGameEffectHost) {
  auto s = session();
  auto entry = enter(*s, {.fx_fixture = true});
  ASSERT_TRUE(entry) << entry.error().error;
  AreaScene& scene = **entry;
  const auto w = warnings();
  EXPECT_EQ(std::count_if(w.begin(), w.end(),
                          [](const std::string& line) { return line.starts_with("WARN: the area's effects"); }),
            0);
  auto* host = dynamic_cast<fx::GameFx*>(scene.world->fx.get());
  ASSERT_NE(host, nullptr);
  // World combat reaches the same host through its view; a handed bare note's number
  // shows in the effect layer's fly texts.
  ASSERT_EQ(&scene.world->fx->effect_host(), static_cast<world::EffectHostView*>(host));
  const world::CombatEvent number{.tag = 6, .note = battle::BattleNote{battle::note::FlyFont{1, 250, battle::Who::chara(0)}}};
  scene.world->fx->effect_host().combat_phase(world::CombatPhase::FrameEnd, {.events = std::span(&number, 1)});
  EXPECT_EQ(host->effects().fly_texts.size(), 1u);
  desktop::Layers layers;
  scene.world->fx->draw_effect_layer({.scene = &scene.world->combat.scene, .members = &scene.world->combat.members,
                                      .camera = &scene.world->camera.camera, .layers = &layers});
  scene.world->fx->draw_particles({.layers = &layers});
}

// FNV-1a of the draw items of a frame: each item's kind, and a batch's vertices.
std::uint64_t effect_frame_hash(const gs::GsFrame& frame) {
  std::uint64_t h = 1469598103934665603ull;
  const auto mix = [&h](std::uint64_t v) {
    for (int i = 0; i < 8; ++i, v >>= 8) h = (h ^ (v & 0xFF)) * 1099511628211ull;
  };
  for (const gs::GsItem& item : frame.items) {
    mix(item.index());
    if (const auto* b = std::get_if<gs::GsBatch>(&item)) {
      for (const gs::GsVertex& v : b->vertices) {
        mix(std::bit_cast<std::uint32_t>(v.x)), mix(std::bit_cast<std::uint32_t>(v.y)),
            mix(std::bit_cast<std::uint32_t>(v.rgba));
      }
    }
  }
  return h;
}

struct SpellFrame {
  std::size_t elements = 0, fly = 0, items = 0, generators = 0, particles = 0, draws = 0, visible = 0;
  std::string line;
  // The lit pixels of a kept picture: how many, and their leftmost and rightmost column.
  std::size_t lit = 0;
  std::uint32_t left = 0, right = 0;
  desktop::testing::Px first{};  // the first lit pixel, in reading order
};

// Forty frames of the effect host of an entered area, world combat's view handed a spell
// cast, a damage number over the caster (who stands mid-screen before a level camera) and
// a heal flash at it on the first frame: a line a frame with the live elements, the fly
// texts, the generators and particles, the frame's items and its hash. Frames 4, 20 and 32
// are kept as pictures.
// A cast of `spell` (none: spell 3, which no spell system runs) instead aims at a second
// character beside the caster and comes without the number and the flash.
std::vector<SpellFrame> spell_frames(AreaScene& scene, const std::string& run,
                                     std::optional<std::int32_t> spell = std::nullopt) {
  auto* host = dynamic_cast<fx::GameFx*>(scene.world->fx.get());
  if (!host) return {};
  world::WorldState& w = *scene.world;
  const auto f = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  const ps2f::Vec4 at{f(2048.0f), f(2100.0f), f(10.0f), f(1.0f)};
  battle::Chara caster = battle::Chara::new_inline({}, {});
  caster.pos = at;
  w.combat.scene = battle::Scene{};
  w.combat.scene.push(caster, 0);
  battle::Chara target = battle::Chara::new_inline({}, {});
  target.pos = {f(2148.0f), f(2100.0f), f(10.0f), f(1.0f)};
  if (spell) w.combat.scene.push(target, 1);
  w.combat.player_slot = 0;
  // A camera looking level along +y, so the depth is the height.
  ps2f::Mat4 level = ps2f::Mat4::identity();
  level[2] = {f(0.5f), f(-1.0f), f(1.0f), 0};
  // A sprite is drawn only between the near and far planes, 8 and 2^20 deep in clip w;
  // the same matrix scaled by 16 puts every point 16 deep and the same place on screen.
  if (spell) {
    for (ps2f::Vec4& row : level.rows) {
      for (std::uint32_t* v : {&row.x, &row.y, &row.z, &row.w}) *v = f(std::bit_cast<float>(*v) * 16.0f);
    }
  }
  w.camera.view_projection = level;
  // The camera's own matrix turns sprites to face it: none, so a sheet lies flat on screen.
  if (spell) w.camera.view = ps2f::Mat4::identity();
  // The spell's rings are drawn only where the camera looks: from behind the caster along
  // +y, over the target.
  if (spell) {
    battle::CameraState& eye = w.camera.camera.presets[0];
    eye.eye = {f(2148.0f), f(1600.0f), f(10.0f), f(1.0f)};
    eye.target = target.pos;
  }
  world::EffectHostView& view = w.fx->effect_host();
  if (spell) {
    view.start_spell({.owner = 0, .spell = *spell, .position = at, .caster_flag = 1, .target_flag = 1, .target = 1});
  } else {
    view.start_spell({.owner = 0, .spell = 3, .position = at});
  }
  std::vector<world::CombatEvent> first{
      {.tag = 6, .note = battle::BattleNote{battle::note::FlyFont{1, 0, battle::Who::chara(250)}}},
      {.tag = 3, .slot = 0, .entry = battle::EntryEvent{.slot = 0, .kind = 4, .position = at}}};
  if (spell) first.clear();
  std::vector<SpellFrame> frames;
  for (int i = 0; i < 40; ++i) {
    // World combat hands a running cast its frame each frame.
    if (spell && i > 0) {
      view.start_spell({.owner = 0, .spell = *spell, .position = at, .caster_flag = 1, .target_flag = 1, .target = 1,
                        .frame = static_cast<std::uint16_t>(i)});
    }
    const std::span<const world::CombatEvent> events = i == 0 ? std::span(first) : std::span<const world::CombatEvent>{};
    view.combat_phase(world::CombatPhase::EffectUpdate, {.events = events});
    view.combat_phase(world::CombatPhase::FrameEnd, {});
    desktop::Layers layers;
    w.fx->draw_effect_layer({.scene = &w.combat.scene, .members = &w.combat.members, .camera = &w.camera.camera,
                             .layers = &layers});
    w.fx->draw_particles({.camera = &w.camera.camera, .layers = &layers});
    SpellFrame out;
    out.elements = static_cast<std::size_t>(std::ranges::count_if(
        host->effects().elements.slots, [](const effect::Element& e) { return e.live != 0; }));
    out.visible = static_cast<std::size_t>(std::ranges::count_if(
        host->effects().elements.slots, [](const effect::Element& e) { return e.live != 0 && e.visible != 0; }));
    out.draws = host->effects().element_draws.size();
    out.fly = host->effects().fly_texts.size();
    gs::GsFrame frame = std::move(layers).into_frame();
    out.items = frame.items.size();
    const auto& particles = host->effects().particles;
    out.generators = particles.live.size() + particles.added.size();
    out.particles = particles.particle_count;
    out.line = fmt::format("{} elements {} seen {} draws {} generators {} particles {} fly {} items {} hash {:016x}", i,
                           out.elements, out.visible, out.draws, out.generators, out.particles, out.fly, out.items,
                           effect_frame_hash(frame));
    frames.push_back(out);
    if (i != 4 && i != 20 && i != 32) continue;
    // The rings' sheet is a texture of the effect files; the number's glyphs are the field's.
    auto picture = desktop::testing::draw_headless(std::move(frame),
                                                   spell ? testing::effect_files_archive() : testing::area_archive());
    if (!picture) continue;
    SpellFrame& kept = frames.back();
    kept.left = picture->width;
    for (std::uint32_t y = 0; y < picture->height; ++y) {
      for (std::uint32_t x = 0; x < picture->width; ++x) {
        const desktop::testing::Px p = picture->at(x, y);
        if (p[0] + p[1] + p[2] == 0) continue;
        if (kept.lit == 0) kept.first = p;
        ++kept.lit;
        kept.left = std::min(kept.left, x), kept.right = std::max(kept.right, x);
      }
    }
    desktop::testing::keep_png(picture->width, picture->height, picture->rgba, TOVEL_TEST_TMP "/area_spell",
                               fmt::format("{}_{:03}", run, i));
  }
  return frames;
}

std::vector<SpellFrame> AreaSceneTest::same_spell_runs(const std::array<const char*, 2>& names,
                                                       std::optional<std::int32_t> spell) {
  std::vector<std::vector<std::string>> runs;
  std::vector<SpellFrame> frames;
  for (const char* run : names) {
    auto s = session();
    auto entry = enter(*s, {.fx_fixture = true});
    EXPECT_TRUE(entry) << entry.error().error;
    if (!entry) return {};
    frames = spell_frames(**entry, run, spell);
    std::vector<std::string> lines;
    for (const SpellFrame& f : frames) lines.push_back(f.line);
    runs.push_back(lines);
  }
  EXPECT_EQ(runs[0], runs[1]);
  return frames;
}

TEST_F(AreaSceneTest, ADamageNumberAndAFlashShowInTheEffectLayerTheSameEachRun) {
  const std::vector<SpellFrame> frames = same_spell_runs({"first", "second"});
  ASSERT_EQ(frames.size(), 40u);
  // The flash lives its few frames; the number is drawn over the caster each frame for
  // a while, moving as it rises and fades, and then nothing is drawn.
  EXPECT_GT(frames[0].elements, 0u);
  EXPECT_EQ(frames[39].elements, 0u);
  EXPECT_EQ(frames[0].fly, 1u);
  std::set<std::string> hashes;
  for (std::size_t i = 0; i <= 20; ++i) {
    EXPECT_GT(frames[i].items, 0u) << frames[i].line;
    hashes.insert(frames[i].line.substr(frames[i].line.find("hash")));
  }
  EXPECT_GT(hashes.size(), 3u);
  EXPECT_EQ(frames[39].items, 0u);
  // In the kept picture the number is the only thing lit: a few glyphs wide, about the
  // caster's place mid-screen.
  const SpellFrame& kept = frames[4];
  EXPECT_GT(kept.lit, 0u);
  EXPECT_LT(kept.right - kept.left, 60u);
  EXPECT_GT(kept.left, 200u);
  EXPECT_LT(kept.right, 320u);
}

TEST_F(AreaSceneTest, AFireSpellsRingsStartOverItsTargetInTheElementDrawsTheSameEachRun) {
  const std::vector<SpellFrame> frames =
      same_spell_runs({"fire_first", "fire_second"}, static_cast<std::int32_t>(testing::kFireSpell));
  ASSERT_EQ(frames.size(), 40u);
  // The aura's generators of the first frame end at once (the fixture's generator rows
  // are empty); at frame 30 the flash's seven rings start over the target, each seen
  // by the camera and each drawn a frame through the rest of the cast.
  for (std::size_t i = 0; i < 30; ++i) EXPECT_EQ(frames[i].elements, 0u) << frames[i].line;
  for (std::size_t i = 30; i < 40; ++i) {
    EXPECT_EQ(frames[i].elements, 7u) << frames[i].line;
    EXPECT_EQ(frames[i].visible, 7u) << frames[i].line;
    EXPECT_EQ(frames[i].draws, 7u) << frames[i].line;
    EXPECT_EQ(frames[i].items, 7u) << frames[i].line;
  }
  // The kept pictures: nothing lit before the rings, then the rings' 16-unit sheet lit
  // over the target, whose place is 361 pixels in (the caster's, 100 to its left, stays
  // dark).
  EXPECT_EQ(frames[4].lit, 0u) << frames[4].line;
  EXPECT_EQ(frames[20].lit, 0u) << frames[20].line;
  const SpellFrame& rings = frames[32];
  EXPECT_GT(rings.lit, 0u) << rings.line;
  EXPECT_GE(rings.left, 361u - 8u);
  EXPECT_LE(rings.right, 361u + 8u);
  EXPECT_LT(rings.left, rings.right);
  // Drawn with the sheet's texture: the fixture's sheet reads palette index 1 past its
  // one entry, which the renderer shows magenta, where an untextured quad would be grey.
  EXPECT_GT(rings.first[0], 0);
  EXPECT_EQ(rings.first[1], 0);
  EXPECT_GT(rings.first[2], 0);
}

// World combat of one running action (id 7, hit counter 1): the player at slot 0, a
// striking member at 1 and a foe without a protect gauge at 2; skill 10 strikes one
// target.
void stage_hits(world::CombatState& state) {
  auto shared = std::make_shared<::tovel::combat::CombatSetup>();
  shared->tables = battle::testkit::tables();
  shared->tables.skills[10] = battle::testkit::skill_row({});
  state = world::CombatState::make(shared, 1);
  battle::testkit::SceneBuilder b;
  b.slot(battle::testkit::member_fighter(0x01, 0));
  b.slot(battle::testkit::member_fighter(0x02, 1));
  b.last().party_bits = 1;
  b.last().ai = 1;
  b.slot(battle::testkit::foe_fighter(0x20));
  b.last().center = battle::testkit::at_xy(1500, 0);
  b.last().foe()->row.protect_max = -1;
  state.scene = b.build();
  state.player_slot = 0;
  state.flow.borrow_mut()->actions = {{.id = 7, .hit_counter = 1}};
}

TEST_F(AreaSceneTest, TheEffectsHitRequestsLandOnTheAreasWorldCombat) {
  struct Case {
    const char* name;
    effect::HostRequest request;
    const char* notes;  // what waits for world combat's drain
    std::int16_t counter;
  } kCases[] = {
      {"a strike of the running action lands its bonus hit",
       {{effect::tag::kHitC, 1, 1, 1, 2, 7, 10}},
       "AttributeCriticalParticle on=#2\nChatAttributeCritical on=#1\nAffect kind=1 amount=288 skill=10 extra=0 "
       "on=#2 by=#1\nChatAttack dmg=288 sid=10 ai=#1 on=#2\n",
       -1},
      {"a strike of a finished action does nothing", {{effect::tag::kHitC, 1, 1, 1, 2, 99, 10}}, "", 1},
      {"a hit without a flagged caster finds its action but does no damage",
       {{effect::tag::kHitE, 1, 1, 2, 7, 0, 0, 0, 0, 0x20, 10}}, "", 1},
      {"a sound is no hit", {{effect::tag::kSound, 44}}, "", 1},
  };
  auto s = session();
  auto entry = enter(*s, {.fx_fixture = true});
  ASSERT_TRUE(entry) << entry.error().error;
  world::WorldState& w = *(*entry)->world;
  auto* host = dynamic_cast<fx::GameFx*>(w.fx.get());
  ASSERT_NE(host, nullptr);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    stage_hits(w.combat);
    host->land_hit(c.request);
    EXPECT_EQ(battle::testkit::transcript(w.combat.waiting_notes), c.notes);
    EXPECT_EQ(w.combat.flow.borrow()->actions[0].hit_counter, c.counter);
    EXPECT_FALSE(w.combat.flow.borrowed());
  }
}

TEST_F(AreaSceneTest, TheScriptsEndingPlaysTheStaffRollAndItsMusicReachesTheArea) {
  auto s = session();
  auto entry = enter(*s, {.fx_fixture = true});
  ASSERT_TRUE(entry) << entry.error().error;
  AreaScene& scene = **entry;
  auto* host = dynamic_cast<fx::GameFx*>(scene.world->fx.get());
  ASSERT_NE(host, nullptr);
  AreaHostRecord record;
  AreaEventHost events(scene, record);
  // The scripts' ending_kanji hands the names over and waits; world combat's next
  // hand-over starts the roll from the volume's group and the scene file.
  events.begin(event::HostTask::EndingKanji);
  EXPECT_TRUE(events.busy(event::HostTask::EndingKanji));
  world::EffectHostView& combat = scene.world->fx->effect_host();
  combat.staff_roll();
  ASSERT_NE(host->ending_scene(), nullptr);
  ASSERT_TRUE(host->ending_scene()->font);
  scene.requests.clear();
  int frames = 0;
  while (events.busy(event::HostTask::EndingKanji) && frames < 40000) {
    combat.staff_roll();
    effect_music_pass(scene);
    ++frames;
  }
  EXPECT_FALSE(events.busy(event::HostTask::EndingKanji));
  // The start placed the third listener; the first page's end started the music, the
  // roll's end stopped it.
  EXPECT_EQ(scene.listener_selector, 3u);
  std::vector<ModeRequest> music;
  for (const ModeRequest& r : scene.requests) {
    if (std::holds_alternative<request::BgmStream>(r) || std::holds_alternative<request::BgmStreamStop>(r))
      music.push_back(r);
  }
  const std::vector<ModeRequest> want{request::BgmStream{.track = 2}, request::BgmStreamStop{}};
  EXPECT_EQ(music, want);
}

TEST_F(AreaSceneTest, AFailedEntrySaysWhyAndHandsTheSaveRecordBack) {
  struct Case {
    const char* name;
    TestParts parts;
    bool no_disc;
    std::string want;
  } kCases[] = {
      {"no disc", {}, true, "/nonexistent/area.iso: No such file or directory"},
      {"the town's builder",
       {.neighbours = [](world::testing::FakeNeighbours& n) { n.fail_town = "town_a: missing"; }},
       false,
       "area 0 town 0 field -1 dungeon -1: town_a: missing"},
      {"the field UI", {.fail_field_ui = "xasc00: no such member"}, false, "the field's menus: xasc00: no such member"},
  };
  for (Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto s = session(c.parts);
    if (c.no_disc) s->state().source_path = "/nonexistent/area.iso";
    auto entry = enter(*s, c.parts, std::make_unique<event::EventVm>(std::make_shared<const event::ScriptSet>()));
    ASSERT_FALSE(entry);
    EXPECT_EQ(entry.error().error, c.want);
    ASSERT_TRUE(entry.error().save);
    ASSERT_TRUE(entry.error().save->save);
    // The record is the one given, as far as the load got with it.
    EXPECT_EQ(entry.error().save->save->u8_at(150), 0x6B);
    EXPECT_NE(entry.error().events, nullptr);
  }
}

TEST(AreaRows, ThePartyRowsFollowTheWorldsValues) {
  struct Case {
    const char* name;
    std::uint8_t flag;
    std::array<std::int32_t, 3> world, current, want;
  } kCases[] = {
      {"flag clear: a negative first keeps 18, a 0 reads as 18", 0, {-1, 0, 5}, {7, 7, 7}, {18, 18, 5}},
      {"flag set: rows stay as given, a negative first is 0", 1, {-1, 0, 5}, {7, 7, 7}, {0, 0, 5}},
      {"negatives keep the field UI's later words", 0, {2, -1, -1}, {7, 6, 4}, {2, 6, 4}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SaveData save = SaveData::zeroed();
    save.set_u8(26481, c.flag);
    EXPECT_EQ(party_rows_of(c.world, c.current, save), c.want);
  }
}

TEST_F(AreaSceneTest, TheWorldsEventsComeFirstThenTheStepsRequestsAndInBattleLast) {
  auto scene = testing::assembled_town();
  world::WorldState& w = *scene->world;
  scene->requests.clear();
  scene->requests.emplace_back(request::Movie{3});
  w.step_phase = 2;
  w.place.place = 2, w.place.previous_place = 1;
  w.events = {{.tag = 4, .first = 0}, {.tag = 7}, {.tag = 5}, {.tag = 5}, {.tag = 255}, {.tag = 4, .first = 1}};
  const std::vector<ModeRequest> got = scene->take_requests();
  const std::vector<ModeRequest> want{request::SoundFadeOut{}, request::GameStart{}, request::ChangeScene{scene_of(w.place)},
                                      request::Movie{3}, request::InBattle{false}};
  EXPECT_EQ(got, want);
  EXPECT_TRUE(w.events.empty());
  EXPECT_EQ(scene->leaving_text, "ChangeScene(0, 2)");
  EXPECT_EQ(scene->leaving, 1);
  EXPECT_EQ(w.link.leaving, 1) << "the world hears of the leave too";
  EXPECT_TRUE(scene->requests.empty());
  EXPECT_EQ(scene->host.trace.size(), 0u);

  // The event commands reach the field UI's bans and locks and the trace.
  w.events = {{.tag = 0, .byte = 1}, {.tag = 1}, {.tag = 3, .half = 3}};
  (void)scene->take_requests();
  EXPECT_EQ(scene->field_ui->ctrl.menu_ban, 1);
  EXPECT_EQ(scene->field_ui->ctrl.dim_state, 0);
  EXPECT_EQ(scene->field_ui->ctrl.allow_state, 3);
  EXPECT_EQ(scene->message_wait, 1);
  ASSERT_EQ(scene->host.trace.size(), 2u);
  EXPECT_EQ(scene->host.trace[0].text, "menu_ban 1");
  EXPECT_EQ(scene->host.trace[1].text, "message_open story");

  // A leave while leaving pushes nothing more.
  w.step_phase = 1;
  w.events = {{.tag = 5}};
  EXPECT_TRUE(scene->take_requests().empty());
}

TEST_F(AreaSceneTest, AStageEventsFirstWordPicksItsSoundCommand) {
  const auto tag = [](ModeRequest r) { return int(request_tag(r)); };
  struct Case {
    const char* name;
    world::WorldEvent event;
    std::vector<int> want;
  } kCases[] = {
      {"a place changed at load fades the sound out", {.tag = 4, .first = 0}, {tag(request::SoundFadeOut{})}},
      {"darkening ends on a new place: all sound off", {.tag = 4, .first = 1}, {tag(request::AllSoundOff{})}},
      {"darkening ends on the same place: the voice stops", {.tag = 4, .first = 2}, {tag(request::VoiceStop{})}},
      {"brightening ends: the music is told the place", {.tag = 4, .first = 4}, {tag(request::BgmCtrl{})}},
      {"the set-up stage with its flag byte is no sound", {.tag = 4, .byte = 1, .first = 6}, {}},
      {"a battle log notice is no sound", {.tag = 4, .first = 7}, {}},
      {"a flag byte beside sub-kind 0 still fades out", {.tag = 4, .byte = 2, .first = 0},
       {tag(request::SoundFadeOut{})}},
  };
  auto scene = testing::assembled_town();
  world::WorldState& w = *scene->world;
  w.step_phase = 1;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    scene->requests.clear();
    w.events = {c.event};
    std::vector<int> got;
    for (const ModeRequest& r : scene->take_requests()) got.push_back(tag(r));
    EXPECT_EQ(got, c.want);
  }
}

TEST_F(AreaSceneTest, AreaMusicAsksForThePlacesSoundScene) {
  struct Case {
    const char* name;
    std::int32_t kind, previous_kind, place, previous_place;
    std::optional<SoundScene> want;
  } kCases[] = {
      {"a new town", 0, 1, 3, 3, sound_scene::Town{3, false}},
      {"a town with no number counts as 0", 0, 1, -1, -1, sound_scene::Town{0, false}},
      {"the same town", 0, 0, 3, 3, std::nullopt},
      {"a new field", 1, 0, -1, -1, sound_scene::Field{0, 0, false}},
      {"a new dungeon", 2, 1, -1, -1, sound_scene::Dungeon{0}},
  };
  auto scene = testing::assembled_town();
  world::WorldState& w = *scene->world;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    scene->requests.clear();
    w.place.kind = c.kind, w.place.previous_kind = c.previous_kind;
    w.place.place = c.place, w.place.previous_place = c.previous_place;
    w.place.dungeon = w.place.previous_dungeon = w.place.section = w.place.previous_section = -1;
    w.step_phase = 1;
    w.events = {{.tag = 6}};
    std::vector<ModeRequest> want;
    if (c.want) want.emplace_back(request::SqLoad{*c.want});
    EXPECT_EQ(scene->take_requests(), want);
  }
}

TEST_F(AreaSceneTest, PlaceActionsPaceAndPauseAnswers) {
  auto scene = testing::assembled_town();
  struct Case {
    const char* name;
    bool want;
  } kCases[] = {{"gateout", true}, {"gofield", false}, {"gateout1", false}, {"gateou", false}, {"xxxxxxx", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    scene->world->events.clear();
    EXPECT_EQ(scene->press_action(c.name), c.want);
  }
  EXPECT_EQ(scene->frame_divisor(), 2u);
  scene->host.frame_rate_override = 1;
  EXPECT_EQ(scene->frame_divisor(), 1u);

  EXPECT_EQ(scene->pause_block(), std::nullopt);
  scene->host.game_over_started = 1;
  EXPECT_EQ(scene->pause_block(), true);
  EXPECT_EQ(scene->pause_block(), std::nullopt);
  EXPECT_EQ(scene->file_source(), nullptr);
  EXPECT_EQ(scene->status_text().substr(0, 36), "The Quarl - fade out 0 - area 0 fiel");
}

TEST_F(AreaSceneTest, TheStatusLineNamesThePlaceThePlayersActionTheTargetAndTheRunningEvent) {
  auto scene = testing::assembled_town();
  world::WorldState& w = *scene->world;
  auto ops = std::make_shared<world::testing::RecordingCombatOps>();
  ops->action = 41;
  w.combat.ops = ops;
  scene->events = std::make_unique<event::EventVm>(std::make_shared<const event::ScriptSet>());
  struct Case {
    const char* name;
    std::function<void(AreaScene&)> set;
    std::string has;
  } kCases[] = {
      {"the numbers without a name", [](AreaScene&) {}, " - area 0 field -1 - Coryl at "},
      {"the place's own name", [](AreaScene& a) { a.place_name = "Mac Anu"; }, " - Mac Anu - Coryl at "},
      {"no player: act 0 speed 0", [](AreaScene&) {}, ") act 0 speed 0 - events phase "},
      {"the player's action and speed",
       [](AreaScene& a) {
         a.world->combat.player_slot = 0;
         a.world->combat.party_ai.follow_ais[0].speed = std::bit_cast<std::uint32_t>(2.5f);
       },
       ") act 41 speed 2.5 - events phase "},
      {"the target", [](AreaScene& a) { a.world->talk.current = *world::CharRef::from_event_code(0x05000009); },
       " speed 0 - target 0x5000009 - events phase "},
      {"a running event",
       [](AreaScene& a) {
         a.events->cursor.mode = event::VmMode::RunMarked;
         a.events->cursor.event = 12, a.events->cursor.block = 3;
       },
       " speed 0 - event 12 block 3"},
      {"an event looking for its next block",
       [](AreaScene& a) {
         a.events->cursor.mode = event::VmMode::Searching;
         a.events->cursor.event = 7;
       },
       " speed 0 - event 7 block 0"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    scene->place_name.reset();
    w.combat.player_slot.reset();
    w.combat.party_ai.follow_ais.clear();
    w.talk.current = world::CharRef::none();
    scene->events->cursor = event::WalkCursor{};
    c.set(*scene);
    const std::string line = scene->status_text();
    EXPECT_TRUE(line.starts_with("The Quarl - ")) << line;
    EXPECT_NE(line.find(c.has), std::string::npos) << line;
  }
}

TEST_F(AreaSceneTest, LeavingHandsBackWhatTheWorldHoldsNow) {
  auto s = session();
  auto entry = enter(*s, {}, std::make_unique<event::EventVm>(std::make_shared<const event::ScriptSet>()));
  ASSERT_TRUE(entry) << entry.error().error;
  AreaScene& scene = **entry;
  scene.world->save_record.save.set_u8(100, 0x5A);
  scene.world->place.place = 4;
  scene.world->area_record.code = 77;
  scene.world->party.party_ids = {0, 3, -1};
  event::EventVm* vm = scene.events.get();
  ASSERT_NE(vm, nullptr);
  EXPECT_EQ(scene.phase, 1);
  LeftArea left = leave_area(std::move(*entry));
  ASSERT_TRUE(left.save.save);
  EXPECT_EQ(left.save.save->u8_at(100), 0x5A);
  EXPECT_EQ(left.events.get(), vm);
  ASSERT_TRUE(left.gate_area);
  EXPECT_EQ(left.gate_area->code, 77);
  EXPECT_EQ(left.place.place, 4);
  EXPECT_EQ(left.member_memory.party_ids, (std::array<std::int32_t, 3>{0, 3, -1}));
}

TEST_F(AreaSceneTest, TheSessionEntersThroughTheAreaMakerAndItsRecordLeavesWithTheMemory) {
  // The scene as its frames see it; its world's carried value is set on the first.
  auto seen = std::make_shared<AreaScene*>(nullptr);
  TestParts parts;
  parts.hosts = [seen](testing::StageLog& log) {
    log.on_stage = [seen](AreaStage stage, AreaScene& scene) {
      if (stage != AreaStage::Count) return;
      if (!*seen) scene.world->link.carried_value[3] = 7;
      *seen = &scene;
    };
  };
  auto started = Session::start_in_area(testing::area_inputs(), testing::marked_save(5), nullptr, std::nullopt,
                                        world::TownState{}, std::make_unique<FakeAreaMaker>(parts));
  ASSERT_TRUE(started) << started.error();
  Session& s = **started;
  EXPECT_EQ(s.scene_kind(), SceneKind::Area);
  EXPECT_TRUE(s.state().loading);
  EXPECT_EQ(s.state().loading->kind, LoadingDisplay::kTownCard);
  EXPECT_FALSE(s.state().text_cache.empty());
  ASSERT_TRUE(s.state().scene->scene_save());

  // Every frame the world's carried value goes to the session and the session's frame
  // number to the world.
  for (int i = 0; i < 2; ++i) (void)s.step(PadFrame{});
  ASSERT_NE(*seen, nullptr);
  EXPECT_EQ((*seen)->world->link.session_frame, s.state().frame);
  EXPECT_NE(s.state().frame, 0u);
  EXPECT_EQ(s.state().world_value[3], 7);

  s.state().scene->scene_save()->set_u8(200, 0x33);
  LeftScene left = s.state().scene->leave();
  ASSERT_TRUE(left.save && left.save->save);
  EXPECT_EQ(left.save->save->u8_at(200), 0x33);
  ASSERT_NE(left.member_memory, nullptr);
  EXPECT_EQ(left.member_memory->party_ids[0], 0);
  s.state().scene.reset();
}

TEST_F(AreaSceneTest, AChangeOfPlaceLeavesTheAreaAndEntersTheNextWithWhatItKept) {
  auto started = Session::start_in_area(testing::area_inputs(), testing::marked_save(5), nullptr, std::nullopt,
                                        world::TownState{}, std::make_unique<FakeAreaMaker>());
  ASSERT_TRUE(started) << started.error();
  Session& s = **started;
  EXPECT_EQ(s.state().member_memory, nullptr);
  PlaceRequest request;
  request.kind = 0;
  request.values = {0, 1, -2, -2, -2, -2};
  s.begin_place_change(request);
  ASSERT_TRUE(s.state().place_change.active);
  for (std::uint32_t i = 0; i <= Session::kPlaceChangeFrames; ++i) (void)s.step(PadFrame{});
  EXPECT_FALSE(s.state().place_change.active);
  ASSERT_EQ(s.scene_kind(), SceneKind::Area);
  EXPECT_EQ(s.state().place.place, 1);
  EXPECT_EQ(s.state().place.previous_place, -1);  // the start stood in no town
  EXPECT_NE(s.state().member_memory, nullptr);
  EXPECT_TRUE(s.state().gate_area);
}

// A change of place carries what the field UI's event 46 set: a field entered from a
// town then shows no loading display, and the byte is spent on that one world. The field
// UI's list cursors, the world's value and the map's named points go across too.
TEST_F(AreaSceneTest, AChangeOfPlaceAfterEvent46CarriesItsStateIntoAFieldWithNoLoadingDisplay) {
  struct Case {
    const char* name;
    bool event_46;
    bool loading;
  } kCases[] = {{"after event 46", true, false}, {"without it", false, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto seen = std::make_shared<AreaScene*>(nullptr);
    TestParts parts;
    parts.hosts = [seen](testing::StageLog& log) {
      log.on_stage = [seen](AreaStage stage, AreaScene& scene) {
        if (stage == AreaStage::Count) *seen = &scene;
      };
    };
    world::TownState town;
    town.kind = 0, town.place = 0;
    auto started = Session::start_in_area(testing::area_inputs(), testing::marked_save(5), nullptr, std::nullopt,
                                          town, std::make_unique<FakeAreaMaker>(parts));
    ASSERT_TRUE(started) << started.error();
    Session& s = **started;
    (void)s.step(PadFrame{});
    ASSERT_NE(*seen, nullptr);
    AreaScene& first = **seen;
    ASSERT_TRUE(first.field_ui);
    if (c.event_46) {
      fieldui::FieldUiEvent e;
      e.kind = 46;
      first.handle_ui_event(e);
    }
    first.world->link.carried_value[2] = 0x2E;
    ASSERT_GT(first.field_ui->ctrl.lists.size(), 2u);
    first.field_ui->ctrl.lists[2].cursor_row = 3;
    first.field_ui->ctrl.book_words = {7, 8};

    PlaceRequest request;
    request.kind = 0;
    request.values = {1, 0, 3, -1, -1, -1};
    s.begin_place_change(request);
    *seen = nullptr;
    for (std::uint32_t i = 0; i <= Session::kPlaceChangeFrames; ++i) (void)s.step(PadFrame{});
    ASSERT_EQ(s.scene_kind(), SceneKind::Area);
    EXPECT_EQ(s.state().place.kind, 1);
    EXPECT_EQ(s.state().loading.has_value(), c.loading);
    // The kept byte stays with the session, the one-shot byte went to the field's world.
    const std::uint8_t set = c.event_46 ? 1 : 0;
    EXPECT_EQ(s.state().world_bytes, (std::array<std::uint8_t, 2>{set, 0}));
    EXPECT_EQ(s.state().world_value[2], 0x2E);
    EXPECT_FALSE(s.state().area_memo);

    (void)s.step(PadFrame{});
    ASSERT_NE(*seen, nullptr);
    AreaScene& next = **seen;
    EXPECT_EQ(next.world->link.carried_bytes, (std::array<std::uint8_t, 2>{set, set}));
    EXPECT_EQ(next.world->link.carried_value[2], 0x2E);
    ASSERT_TRUE(next.field_ui);
    ASSERT_GT(next.field_ui->ctrl.lists.size(), 2u);
    EXPECT_EQ(next.field_ui->ctrl.lists[2].cursor_row, 3);
    EXPECT_EQ(next.field_ui->ctrl.book_words, (std::vector<std::uint32_t>{7, 8}));
  }
}

// The next area takes the named points of the last one back only on the same map.
TEST_F(AreaSceneTest, AnAreaOfTheSameMapTakesTheMemosPointsBack) {
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same ? "the same map" : "another map");
    auto s = session();
    auto probe = enter(*s);
    ASSERT_TRUE(probe) << probe.error().error;
    const std::string name = (*probe)->world->area->base().name;
    s->state().area_memo = AreaMemo{same ? name : name + "x", {world::NamedPoint{"gate", {1, 2, 3, 4}}}};
    auto entry = enter(*s);
    ASSERT_TRUE(entry) << entry.error().error;
    const auto& points = (*entry)->world->area->base().named_points;
    ASSERT_EQ(points.size(), same ? 1u : 0u);
    if (same) {
      EXPECT_EQ(points[0].name, "gate");
    }
    EXPECT_FALSE(s->state().area_memo);
  }
}

// A jump by words looks the area up on the server the party stands on and enters its
// field; words that make none are told and the place stays.
TEST_F(AreaSceneTest, AJumpByWordsEntersTheFieldTheWordsMake) {
  struct Case {
    const char* name;
    std::array<std::int32_t, 3> words;
    std::int32_t kind, field;
    std::optional<std::string> warning;
  } kCases[] = {
      {"Red Blue Moon, a keyword area of no number", {1, 2, 3}, 1, 0, std::nullopt},
      {"words of no table", {9990, 9991, 9992}, 0, -1, "WARN: the words 9990 9991 9992 are not all in their tables"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    world::TownState town;
    town.kind = 0, town.place = 0;
    auto started = Session::start_in_area(testing::area_inputs(), testing::marked_save(5), nullptr, std::nullopt,
                                          town, std::make_unique<FakeAreaMaker>());
    ASSERT_TRUE(started) << started.error();
    Session& s = **started;
    (void)warnings();
    s.begin_place_change({PlaceRequest::kWords, {c.words[0], c.words[1], c.words[2], 0, 0, 0}});
    for (std::uint32_t i = 0; i <= Session::kPlaceChangeFrames; ++i) (void)s.step(PadFrame{});
    ASSERT_EQ(s.scene_kind(), SceneKind::Area);
    EXPECT_EQ(s.state().place.kind, c.kind);
    EXPECT_EQ(s.state().place.dungeon, c.field);
    const auto w = warnings();
    if (c.warning) {
      EXPECT_NE(std::find(w.begin(), w.end(), *c.warning), w.end()) << (w.empty() ? std::string() : w.back());
    } else {
      ASSERT_TRUE(s.state().gate_area);
      EXPECT_EQ(s.state().gate_area->code, 0);
      EXPECT_EQ(s.state().gate_area->words, (std::array<std::int32_t, 3>{1, 2, 3}));
    }
  }
}

// The disc model is process-wide, so this runs in a child of its own.
TEST_F(AreaSceneTest, ATimedDiscHoldsTheFirstEntryAndNotARepeatOfItsReads) {
  EXPECT_EXIT(
      {
        auto s = session();
        FakeAreaMaker maker;
        auto n = maker.world_neighbours(*s);
        SessionState& st = s->state();
        st.loading_hold = 7;
        auto untimed = enter_area_with_loading(st, testing::marked_save(1), nullptr, 0, *n, maker.area_parts());
        const bool kept_without_timing = untimed && st.loading_hold == 7 && !st.text_cache.empty();
        st.text_cache.clear();
        set_disc_model(1.0);
        auto first = enter_area_with_loading(st, testing::marked_save(1), nullptr, 0, *n, maker.area_parts());
        const std::uint32_t first_hold = st.loading_hold;
        auto again = enter_area_with_loading(st, testing::marked_save(1), nullptr, 0, *n, maker.area_parts());
        const bool ok = kept_without_timing && first && again && first_hold > 0 && st.loading_hold == 0 && st.loading &&
                        st.loading->kind == LoadingDisplay::kTownCard;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(AreaSceneTest, TheGamesOwnMakerSaysInOneLineWhatStopsTheEntry) {
  struct Case {
    const char* name;
    std::int32_t kind;
    std::string want;
    // The disc's own path stands between the place and the rest.
    std::string want_end;
  } kCases[] = {
      {"a town", 0, "area 0 town 0 field -1 dungeon -1: town 0: the town's descriptor is not ported yet", ""},
      {"a field, whose disc holds no field table", 1, "area 1 town 0 field 3 dungeon -1: ",
       "TOVEL/TABLES/field.bin: not found: TOVEL/TABLES/field.bin"},
      {"a dungeon, whose group names no model file", 2,
       "area 2 town 0 field 3 dungeon 0: dungeon type 0: the dungeon group names no model file", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    world::TownState place;
    place.kind = c.kind, place.place = 0;
    if (c.kind > 0) place.dungeon = 3;
    if (c.kind == 2) place.section = 0;
    auto started = Session::start_in_area(testing::area_inputs(), testing::marked_save(5), nullptr, std::nullopt,
                                          place);
    ASSERT_FALSE(started);
    if (c.want_end.empty()) {
      EXPECT_EQ(started.error(), c.want);
    } else {
      EXPECT_TRUE(started.error().starts_with(c.want) && started.error().ends_with(c.want_end)) << started.error();
    }
  }
}

}  // namespace
}  // namespace tovel
