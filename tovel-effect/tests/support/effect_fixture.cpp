// The effect fixture's group, file and worlds.
#include "effect_fixture.h"

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "qrs_builder.h"
#include "tovel/data/fatal.h"

namespace tovel::test {
namespace {

// Either text may be nullopt for a row that names nothing.
tovel::EffectRow row(std::optional<std::string_view> file, std::optional<std::string_view> object, std::int32_t kind) {
  return {file, object, kind};
}

// Ids may come in any order: the table grows to fit, and skipped ids become nameless rows of kind
// -1. Putting id 1 first gives two entries, with row 0 a filler; id 170 later brings the size to
// 171.
void put(std::vector<tovel::EffectRow>& rows, std::size_t id, tovel::EffectRow r) {
  if (rows.size() <= id) rows.resize(id + 1, row(std::nullopt, std::nullopt, -1));
  rows[id] = r;
}

}  // namespace

EffectGroup effect_group(std::vector<std::string_view> files) {
  EffectGroup g;
  for (std::string_view f : files) g.group.files.push_back({f, 0, 0, 0});
  // The list closes with an empty name after the given files, so a call with no files still yields
  // one entry.
  g.group.files.push_back({"", 0, 0, 0});
  auto& rows = g.group.rows;
  put(rows, fx::kClump, row("xeffect", "CMP_ring", 0));
  put(rows, fx::kArrival, row("xeffect", "CMP_ring", 0));
  put(rows, fx::kOnce, row("xeffect", "SPR_spark", 3));
  put(rows, fx::kLoop, row("xeffect", "SPR_spark", 4));
  put(rows, fx::kHold, row("xeffect", "SPR_spark", 5));
  put(rows, fx::kPosedLoop, row("xeffect", "ANM_loop", 1));
  put(rows, fx::kRows2Object, row(std::nullopt, std::nullopt, 0));
  put(rows, fx::kMarking, row("xeffect", "ANM_once", 1));
  // The field and battle pool takes its names from the second table, its kinds from
  // the first.
  g.group.rows2 = rows;
  // The kind 3 here differs from the 0 this id has in the first table, so taking the kind from the
  // wrong table shows up as a different value.
  put(g.group.rows2, fx::kRows2Object, row("xeffect", "CMP_ring", 3));
  // Id 171 is one past the first table's last row, 170, so it exists in this table alone.
  put(g.group.rows2, fx::kRows2Only, row("xeffect", "CMP_ring", 0));
  g.group.str_rows = rows;
  // These tables get their lengths only; the entries keep their default values, and a test that
  // depends on one has to fill it in.
  g.group.generators.resize(239);
  g.group.thunder_offsets.resize(16);
  g.group.element_generators.resize(13);
  g.group.element_ffs.resize(19);
  g.group.summons_wave.resize(4);
  g.group.ring89.resize(4);
  g.group.ring90.resize(5);
  g.group.ring91.resize(5);
  g.group.tornado_smoke1.resize(4);
  g.group.tornado_smoke2.resize(4);
  g.group.tornado_smoke3.resize(4);
  g.group.particle_effects.resize(39);
  g.group.fall_level.resize(4);
  g.group.fall_delay.resize(4);
  g.group.fall_et.resize(12);
  // Each number tells its own place: the tens digit runs on over the rows of both tables and the
  // units digit is the column plus one. So 53 is ability_down's row 1, column 2.
  g.group.ability_up = {{1, 2, 3, 4, 5, 6, 7}, {11, 12, 13, 14, 15, 16, 17}, {21, 22, 23, 24, 25, 26, 27},
                        {31, 32, 33, 34, 35, 36, 37}};
  g.group.ability_down = {{41, 42, 43, 44, 45, 46, 47}, {51, 52, 53, 54, 55, 56, 57}, {61, 62, 63, 64, 65, 66, 67}};
  g.group.qrs_anm = {{"xeffect", "CMP_ring"}, {"particle", ""}};
  g.group.panel_cam_dist = 250.0f;
  return g;
}

std::vector<std::uint8_t> xeffect_qrs() {
  QrsBuilder q("xeffect");
  // Objects are numbered in the order they are named, and this one takes 0. A new name goes last,
  // or the numbers after it shift.
  q.object("_");
  const std::int32_t ring = q.object("CMP_ring");
  const std::int32_t loop = q.object("ANM_loop");
  const std::int32_t once = q.object("ANM_once");
  const std::int32_t spark = q.object("SPR_spark");
  // A clump record holds its object, the node count and then that many node numbers.
  q.chunk(0x0900, words({std::uint32_t(ring), 2, 7, 8}));
  AnimBuilder looping(loop, 10);
  looping.frame(0).frame(0xFFFFFFFE);
  q.anim(looping);
  AnimBuilder ending(once, 0);
  ending.frame(0);
  q.anim(ending);
  // The two sizes are powers of two: 2 and 2 make a 4 by 4 texture, hence 16 texels.
  const auto [texture, clut] = q.indexed8("spark", 2, 2, std::vector<std::uint8_t>(16, 1), {{255, 255, 255, 128}});
  (void)clut;
  q.eff({.object = spark,
         .texture = texture,
         .flags = 1,
         .rect = {-8.0f, -8.0f, 8.0f, 8.0f},
         .width = 4,
         .height = 4,
         .frames = {{0, 4096}, {4, 4096}, {8, 2048}}});
  return q.build();
}

ArchiveRef effect_archive(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& members) {
  ArchiveBuilder b;
  for (const auto& [name, bytes] : members) b.add(name, bytes);
  auto archive = Archive::open(b.build());
  // A list without members ends here too, since an archive opens only with at least one.
  if (!archive) fatal("the effect fixture's archive does not open");
  return *archive;
}

ArchiveRef xeffect_archive() { return effect_archive({{"xeffect.qrs", xeffect_qrs()}}); }

effect::Effects fixture_world() {
  const EffectGroup g = effect_group();
  // The temporary archive reference lasts until the full expression ends, so it is held all
  // through make.
  auto w = effect::Effects::make(g.tables(), *xeffect_archive(), 0);
  if (!w) fatal("the effect fixture's world does not load: " + w.error().display());
  return std::move(*w);
}

effect::StreamEffects fixture_stream_world() {
  const EffectGroup g = effect_group();
  // Group, archive and volume are those of fixture_world, so the two worlds differ in type alone.
  auto w = effect::StreamEffects::make(g.tables(), *xeffect_archive(), 0);
  if (!w) fatal("the effect fixture's world does not load: " + w.error().display());
  return std::move(*w);
}

effect::EffectView forward_view() {
  effect::EffectView v;
  // perspective_view starts from this view and replaces just these two matrices; a change to the
  // other fields reaches it as well.
  v.camera_matrix = v.world_to_screen = ps2f::Mat4::identity();
  v.projection = effect::default_projection();
  v.eye = v.fade_eye = {0, 0, 0, ps2f::kOne};
  v.target = {0, 0x447A0000u, 0, ps2f::kOne};  // (0, 1000, 0)
  return v;
}

}  // namespace tovel::test
