#include "area_fixture.h"

#include <algorithm>
#include <span>

#include <fmt/format.h>

#include "container_builder.h"
#include "dungeon_blob.h"
#include "effect_fixture.h"
#include "fieldui_fixture.h"
#include "hit_scene.h"
#include "iso_builder.h"
#include "kanji_fixture.h"
#include "mark_files.h"
#include "tovel/data/tables.h"
#include "placement_builder.h"
#include "qrs_builder.h"
#include "record_writer.h"
#include "tovel/data/newgame.h"
#include "tovel/data/party_chat_tables.h"
#include "tovel/data/talk_tables.h"
#include "tovel/data/area.h"
#include "tovel/data/battle_rows.h"
#include "tovel/data/effect_tables.h"
#include "tovel/data/gcmn.h"
#include "tovel/data/store.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/fatal.h"
#include "tovel/event/vm/vm.h"
#include "tovel/game/fx.h"
#include "tovel/world/load.h"
#include "tovel/world/fx.h"
#include "tovel/world/world.h"

namespace tovel::testing {
namespace {

// The battle group's skill rows as far as the effects read them: row kFireSpell is a
// first-level fire spell (element bit 2), which the spells' tornado system casts.
std::span<const qrSkillParam> spell_skill_rows() {
  static const std::vector<qrSkillParam> rows = [] {
    std::vector<qrSkillParam> r(kFireSpell + 1);
    r[kFireSpell].flags = 0x04;
    return r;
  }();
  return rows;
}

// The effect fixture's group with the fire spell's rings (ids 89 to 91) drawn as the
// file's looping spark in both of the group's tables, at full size.
test::EffectGroup spell_effect_group() {
  test::EffectGroup g = test::effect_group();
  for (auto* rows : {&g.group.rows, &g.group.rows2}) {
    if (rows->size() <= 91) rows->resize(92, {std::nullopt, std::nullopt, -1});
    for (std::size_t id = 89; id <= 91; ++id) (*rows)[id] = {"xeffect", "SPR_spark", 4};
  }
  // Each ring at full size through its life, rising nothing.
  for (auto& r : g.group.ring89) std::ranges::fill(r, 1.0f);
  for (std::size_t k = 0; k < 4; ++k) {
    std::ranges::fill(g.group.ring90[k], 1.0f);
    std::ranges::fill(g.group.ring91[k], 1.0f);
  }
  return g;
}

// Area 20 is a keyword area of the words Red, Blue and Moon on server 0.
test::AreaBlob area_blob() {
  test::AreaBlob blob;
  blob.keywords = {{.word = "Red", .position = 0, .id = 1},
                   {.word = "Blue", .position = 1, .id = 2},
                   {.word = "Moon", .position = 2, .id = 3}};
  test::EventAreaRow keyword{.code = 20, .words = {"Red", "Blue", "Moon"}, .server = 0};
  keyword.flag = 1;
  blob.event_areas = {keyword};
  blob.volume_num = 4;
  return blob;
}

const std::filesystem::path* made_disc = nullptr;

const std::filesystem::path& made() {
  if (!made_disc) fatal("the area disc is used before it is made");
  return *made_disc;
}

// The loading cards' texts: five towns with their subtitles, the five server symbols.
std::vector<std::uint8_t> loaddisp_group() {
  desktop::testing::TableFile f;
  f.u32(5);
  for (int i = 0; i < 5; ++i) f.text(fmt::format("Town{}", i)).text(fmt::format("Sub{}", i));
  f.u32(5);
  for (auto s : {"D", "T", "L", "S", "O"}) f.text(s);
  return f.text("Server").out;
}

// The last volume's field staff roll, short: nine generators, sixteen credits and one end
// page, each table closed by its row without text.
StfRoll staff_roll_group() {
  static const std::array<std::string, 16> credits = [] {
    std::array<std::string, 16> c;
    for (std::size_t n = 0; n < c.size(); ++n) c[n] = fmt::format("credit {}", n);
    return c;
  }();
  StfRoll g;
  g.gens.resize(9);
  g.gens_va = 0x5CEE00;
  g.rand_x = g.rand_y = g.rand_y2 = {100, 200, 300, 400, 500, 600};
  for (const std::string& c : credits) g.lines.push_back({10, 0, c});
  g.lines.push_back({});
  g.end_lines = {{20, 0, "the end"}, {}};
  return g;
}

// The staff roll's scene file with its ring and book clips, long enough for the credits
// and the end page to run out first.
std::vector<std::uint8_t> ending_qrs() {
  test::QrsBuilder q("ending");
  q.object("_");
  for (const char* clip : {"ANM_ring_anm_2", "ANM_book_anm2"}) q.anim(test::AnimBuilder(q.object(clip), 400).frame(0));
  return q.build();
}

}  // namespace

const std::filesystem::path& area_disc_at(const std::function<std::filesystem::path()>& folder) {
  static const std::vector<std::uint8_t> gcmn = test::synthetic_gcmn(kAreaVolume);
  static const GcmnRow rows[1] = {test::gcmn_row_for(kAreaVolume, gcmn)};
  static const std::filesystem::path disc = [&] {
    set_known_gcmn_for_tests(rows);
    test::DungeonBlob dungeon;
    dungeon.volume_num = 4;
    test::ContainerFiles files{
        {"DATA/GCMN.PRG", gcmn},
        {"TOVEL/TABLES/area.bin", area_blob().bytes()},
        {"TOVEL/TABLES/dungeon.bin", dungeon.bytes()},
        {"TOVEL/TABLES/newgame.bin", test::record_bytes(fieldui::testing::small_newgame())},
        {"TOVEL/TABLES/battle.bin", test::record_bytes(fieldui::testing::small_battle())},
        {"TOVEL/TABLES/fieldui.bin", test::record_bytes(fieldui::testing::small_fieldui())},
        {"TOVEL/TABLES/dtmenu.bin", test::record_bytes(fieldui::testing::small_dtmenu())},
        {"TOVEL/TABLES/party_chat.bin", test::record_bytes(PartyChat{})},
        {"TOVEL/TABLES/talk.bin", test::record_bytes(Talk{})},
        {"TOVEL/TABLES/loaddisp.bin", loaddisp_group()},
        {"TOVEL/TABLES/stfroll.bin", test::record_bytes(staff_roll_group())}};
    // The kanji font's groups, as the first volume's kit has them.
    for (auto& [key, bytes] : desktop::testing::font_groups())
      if (key.first == 0) files.push_back({fmt::format("TOVEL/TABLES/{}.bin", store::group_name(key.second)), bytes});
    return test::write_container(folder(), kAreaVolume, files);
  }();
  // Other suites of the process may have served other discs in between.
  set_known_gcmn_for_tests(rows);
  store::set_disc(kAreaVolume, disc);
  made_disc = &disc;
  return disc;
}

ArchiveRef effect_files_archive() {
  static const ArchiveRef archive = test::effect_archive({{"xeffect.qrs", test::xeffect_qrs()},
                                                          {"x81.qrs", test::xeffect_qrs()},
                                                          {"xasc00.qrs", test::white_xasc00_qrs()},
                                                          {"xmagcir.qrs", test::xmagcir_qrs()},
                                                          {"ending.qrs", ending_qrs()}});
  return archive;
}

ArchiveRef area_archive() {
  static const ArchiveRef archive = fieldui::testing::field_archive();
  return archive;
}

void StageLog::stage(AreaStage s, AreaScene& scene) {
  names->emplace_back(stage_name(s));
  if (on_stage) on_stage(s, scene);
}

void StageLog::field_ui_stage(FieldUiStage s, AreaScene& scene) {
  names->push_back(fmt::format("field UI: {}", stage_name(s)));
  if (on_field_ui_stage) on_field_ui_stage(s, scene);
}

gs::GsFrame StageLog::game_over_frame(AreaScene& scene) {
  // The screen's own frame, marked so a test sees it came from here.
  gs::GsFrame frame = AreaHosts::game_over_frame(scene);
  frame.clear_colour = 0x4F;
  return frame;
}

AreaParts area_parts(const TestParts& test, std::shared_ptr<std::vector<std::string>> names) {
  AreaParts parts = AreaParts::game();
  std::optional<std::string> fail = test.fail_field_ui;
  parts.field_ui = [fail](const DiscSource&, const Archive&)
      -> std::expected<std::unique_ptr<fieldui::FieldUiState>, std::string> {
    if (fail) return std::unexpected(*fail);
    return fieldui::testing::small_state(kAreaVolume.index());
  };
  if (test.fx_error) {
    std::string error = *test.fx_error;
    parts.fx = [error](const ArchiveRef&, std::uint8_t,
                       world::WorldState&) -> std::expected<std::unique_ptr<world::WorldFx>, std::string> {
      return std::unexpected(error);
    };
  }
  if (test.fx_fixture) {
    parts.fx = [](const ArchiveRef&, std::uint8_t volume,
                  world::WorldState& world) -> std::expected<std::unique_ptr<world::WorldFx>, std::string> {
      const ArchiveRef files = effect_files_archive();
      const test::EffectGroup group = spell_effect_group();
      effect::WorldTables tables = group.tables();
      tables.skills = spell_skill_rows();
      auto host = fx::GameFx::make(tables, files, volume);
      if (!host) return std::unexpected(std::move(host.error()));
      (*host)->bind(world);
      return std::unique_ptr<world::WorldFx>(std::move(*host));
    };
  }
  std::function<void(StageLog&)> hook = test.hosts;
  parts.hosts = [hook, names] {
    auto log = std::make_unique<StageLog>();
    if (names) log->names = names;
    if (hook) hook(*log);
    return log;
  };
  return parts;
}

std::unique_ptr<world::WorldNeighbours> FakeAreaMaker::world_neighbours(Session&) {
  auto n = std::make_unique<world::testing::FakeNeighbours>();
  n->disc_volume = kAreaVolume;
  if (parts_.neighbours) parts_.neighbours(*n);
  return n;
}

AreaParts FakeAreaMaker::area_parts() { return testing::area_parts(parts_); }

SessionInputs area_inputs() { return SessionInputs{made(), area_archive(), true, std::nullopt, 0}; }

std::unique_ptr<AreaScene> assembled_town(const TestParts& test) {
  world::testing::FakeNeighbours n;
  n.disc_volume = kAreaVolume;
  if (test.neighbours) test.neighbours(n);
  world::LoadArgs args;
  args.save_record = world::testing::record_in_town(0);
  args.party = world::PartyBlock::fresh();
  auto world = world::WorldState::load(n, std::move(args));
  if (!world) fatal("the test town did not load");
  std::unique_ptr<event::EventVm> none;
  auto scene = AreaScene::assemble(made(), area_archive(), std::move(*world), none, area_parts(test));
  if (!scene) fatal("the test town was not assembled");
  return std::make_unique<AreaScene>(std::move(*scene));
}

std::unique_ptr<AreaScene> quiet_town() {
  std::unique_ptr<AreaScene> scene = assembled_town();
  scene->requests.clear();
  (void)log::ConsoleLog::take();
  return scene;
}

}  // namespace tovel::testing
