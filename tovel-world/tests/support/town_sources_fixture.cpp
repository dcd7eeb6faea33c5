/*
 * Builds in memory what the town cast's sources read and sets a world on top of it. The helpers
 * each make one input: the town file with its markers, the archive of model files, the world
 * tables and the people rows. Names and numbers tie these together, so a row's model name, its
 * archive member and a marker's number must agree across the helpers. The constructor makes the
 * data members first, then the world with its area, then the race, and last the sources, which it
 * puts into the state of the race's NPC cast.
 */
#include "town_sources_fixture.h"

#include <fmt/format.h>

#include "archive_builder.h"
#include "body_fixture.h"
#include "float_bits.h"
#include "moggle_models.h"
#include "qrs_builder.h"
#include "race_fixture.h"
#include "tovel/data/fatal.h"
#include "town_npc_fixture.h"

namespace tovel::world::testing {
namespace {

using test::bits;

// Indexed by marker number, so slot 0 is a filler and the loop in sources_town_file starts at 1.
// The same list becomes the tables' marker names, which keeps a number such as the 3 in mark_pos
// equal to DMY_marker03 in the town file.
constexpr std::array<std::string_view, 7> kSourcesMarkerNames{"",
                                                               "DMY_marker01",
                                                               "DMY_marker02",
                                                               "DMY_marker03",
                                                               "DMY_marker04",
                                                               "DMY_marker05",
                                                               "DMY_marker06"};

// Adds a named object and gives it a position: the chunk repeats the id that q.object returned,
// then x, y and z as raw float bits. The point's w is dropped.
void sources_dummy(test::QrsBuilder& q, std::string_view name, const ps2f::Vec4& p) {
  const std::int32_t id = q.object(name);
  q.chunk(0x1300, test::words({static_cast<std::uint32_t>(id), p.x, p.y, p.z}));
}

ps2f::Vec4 sources_point(float x, float y, float z = 0.0f) { return {bits(x), bits(y), bits(z), ps2f::kOne}; }

desktop::QrsFileRef sources_town_file() {
  test::QrsBuilder q("town");
  q.object("_");
  for (std::uint8_t n = 1; n <= 6; ++n) sources_dummy(q, kSourcesMarkerNames[n], SyntheticTown::marker(n));
  for (int n = 1; n <= 6; ++n) sources_dummy(q, fmt::format("DMY_merchant{}", n), SourcesTown::stall(n));
  // The third dogs' path; the other paths' markers are not in this town.
  sources_dummy(q, "DMY_marker18", SourcesTown::dog_marker());
  sources_dummy(q, "DMY_marker19", sources_point(900, -2500));
  sources_dummy(q, "DMY_marker20", sources_point(1500, -2500));
  for (int v = 0; v < 3; ++v) sources_dummy(q, fmt::format("DMY_flag0_{}", v), sources_point(100.0f * v, -1000, 7));
  // Where a race creature of form 0 waits, and town 1's own creature's three markers.
  sources_dummy(q, "DMY_cdog0", SourcesTown::moggle_marker(0));
  for (int n = 1; n <= 3; ++n) sources_dummy(q, fmt::format("DMY_marker{}", 33 + n), SourcesTown::moggle_marker(n));
  return test::parse_qrs(q, "town");
}

// A model file of "CMP_trall" (a hip and a right hand) and the clips named, each
// looping over 30 frames.
std::vector<std::uint8_t> sources_model_file(std::string_view name, std::span<const char* const> clips) {
  test::QrsBuilder q{std::string(name)};
  q.object("_");
  std::vector<std::int32_t> clip_ids;
  for (const char* clip : clips) clip_ids.push_back(q.object(clip));
  const std::int32_t trall = q.object("CMP_trall");
  const std::int32_t hip = q.object("OBJ_t0 hip");
  const std::int32_t hand = q.object("OBJ_t0 r hand");
  test::object_chunk(q, hip, 0, 0);
  test::object_chunk(q, hand, hip, 0);
  test::clump_chunk(q, trall, {hip, hand});
  for (const std::int32_t id : clip_ids) {
    test::AnimBuilder a(id, 30);
    a.frame(0xFFFFFFFEu);  // looping
    a.frame(0);
    test::at(a, hip, {0, 0, 0});
    q.anim(a);
  }
  return q.build();
}

constexpr std::array<const char*, 3> kStandClips{"ANM_ctr1nut0", "ANM_ctr1act0", "ANM_ctr1act2"};
constexpr std::array<const char*, 4> kDogClips{"ANM_cdg1nut0", "ANM_cdg1nut1", "ANM_cdg1run0", "ANM_cdg1wal0"};

ArchiveRef sources_archive(const SourcesFiles& files) {
  test::ArchiveBuilder b;
  const ArchiveRef race = race_archive();
  // The race files are copied into the new archive because the world and the sources are both
  // handed this single one.
  for (const ArchiveMember& m : race->members()) b.add(m.name, race->read_entry(m).value());
  const auto add = [&b](std::string_view name, const std::vector<std::uint8_t>& bytes) {
    b.add(std::string(name) + ".qrs", bytes);
  };
  // A switched-off file is only left out of the archive; the rows and tables go on naming it,
  // which gives a test the case of a named file that is not there.
  if (files.pc) add(kSourcesPcFile, sources_model_file(kSourcesPcFile, kWalkerClips));
  if (files.stand) add(kSourcesStandFile, sources_model_file(kSourcesStandFile, kStandClips));
  if (files.dog) add(kSourcesDogFile, sources_model_file(kSourcesDogFile, kDogClips));
  add(kSourcesWeaponFile, test::weapon_file("XSWORD", {""}));
  const ArchiveRef moggles = test::moggle_town_archive();
  for (const ArchiveMember& m : moggles->members()) b.add(m.name, moggles->read_entry(m).value());
  auto archive = Archive::open(b.build());
  if (!archive) fatal("the town sources' archive opens");
  return *archive;
}

World sources_tables() {
  World t = SyntheticTown().tables;
  t.markers.assign(kSourcesMarkerNames.begin(), kSourcesMarkerNames.end());
  // Position in this list is the PC type: kSourcesPcFile sits at 3, equal to kSourcesPcType, and
  // the clips go to the same index of rtpc_anms below. If one moves, the others must follow.
  t.rtpc_qrs_names = {OptText{"xcw0"}, OptText{"xcw1"}, OptText{"xcw2"}, OptText{kSourcesPcFile}, OptText{"xgone"}};
  t.rtpc_anms.assign(5, {});
  for (const char* clip : kWalkerClips) t.rtpc_anms[kSourcesPcType].push_back(OptText{clip});
  // Every generic walking PC holds the sword in its right hand.
  t.rtpc_weapon_names.assign(50, OptText{"XSWORD"});
  // Kind 0 walks from marker 1 to 2, kind 1 stands at marker 3's stall, kind 2 walks from
  // 5 to 6; town 0's column.
  t.mark_pos.assign(16, MarkPos{});
  t.mark_pos[0][0] = {1, 2, 0, 0};
  t.mark_pos[1][0] = {3, -1, 0, 1};
  t.mark_pos[2][0] = {5, 6, 0, 0};
  t.walk_extra_rows = {90, 91};
  test::add_moggle_places(t);
  return t;
}

std::vector<qrNpcTable> sources_rows() {
  std::vector<qrNpcTable> rows(180);
  // Each row starts with its own index in e6, so a value read back tells which row it came from.
  for (std::size_t r = 0; r < rows.size(); ++r) rows[r].e6 = static_cast<std::int32_t>(r);
  // Rows 0 to 28 stand and 30 to 79 walk; row 29 between them is given no name, which makes it
  // kSourcesNoFileRow.
  for (std::size_t r = 0; r <= 28; ++r) rows[r].e0 = "XSTAND.BIN";
  for (std::size_t r = 30; r <= 79; ++r) {
    rows[r].e0 = "XPCWALK.BIN";
    rows[r].e8 = 10;  // the walking PCs' class
  }
  rows[100].e0 = "XGONE.BIN";
  rows[101].e0 = "XSTAND.BIN";
  rows[static_cast<std::size_t>(kSourcesEventRow)].e0 = "XSTAND.BIN";
  for (std::size_t r = 141; r <= 144; ++r) rows[r].e0 = "XDOG.BIN";
  test::add_moggle_rows(rows);
  return rows;
}

}  // namespace

// Stalls are 600 apart along x at y 1500: n = 1 gives -1400 and n = 6 gives 1600.
ps2f::Vec4 SourcesTown::stall(int n) { return sources_point(-2000.0f + 600.0f * static_cast<float>(n), 1500); }
ps2f::Vec4 SourcesTown::dog_marker() { return sources_point(300, -2500); }
ps2f::Vec4 SourcesTown::moggle_marker(int n) { return sources_point(-1200.0f + 400.0f * static_cast<float>(n), 2500); }

SourcesTown::SourcesTown(std::uint8_t volume, std::int8_t town, const SourcesFiles& files)
    : tables(sources_tables()),
      rows(sources_rows()),
      flag_markers{race::Markers{"DMY_flag0_0", "DMY_flag0_1", "DMY_flag0_2"}},
      flag_cluts{std::nullopt, "TEX_flagred", "TEX_flagblue"},
      gimmicks(46),
      town_file(sources_town_file()),
      assets(sources_archive(files)) {
  gimmicks[45].e6 = 33;
  world.volume = volume;
  world.save_record.save.set_u8(TownState::kSaveTown, static_cast<std::uint8_t>(town));
  auto town_area = std::make_unique<RecordingArea>(AreaType::Town, 0);
  town_area->scene = town_file;
  // The raw pointer is taken before the move, since town_area is null after it. The world owns the
  // area, so `area` is valid only while world.area keeps this object.
  area = town_area.get();
  world.area = std::move(town_area);
  world.assets = assets;
  world.town_pc_count = 12;
  race = std::make_unique<moggle::FlagRace>(std::nullopt, nullptr);
  // town_tables() reads the members set up above, and npcs() on the next line goes through `race`,
  // so both lines must stay after them.
  sources = std::make_shared<town::TableTownSources>(town_tables(), assets, volume, town);
  town::town_cast_state(npcs()).sources = sources;
}

// The result holds the address of the member `tables`, so it must not be used after this fixture
// is gone.
town::TownTables SourcesTown::town_tables() const { return {&tables, rows, {flag_markers, flag_cluts, gimmicks}}; }

std::vector<std::pair<std::int32_t, std::int32_t>> SourcesTown::kinds_and_ids() {
  std::vector<std::pair<std::int32_t, std::int32_t>> out;
  for (const NpcEntry& e : npcs().entries) out.emplace_back(e.kind, e.record.id);
  return out;
}

}  // namespace tovel::world::testing
