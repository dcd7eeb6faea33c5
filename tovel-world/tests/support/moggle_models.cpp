/*
 * Produces small moggle model files, each a single coloured block on one hip object with named
 * clips, and the table rows and world positions that go with them. A model file registers all its
 * names first, then writes mesh, object, clump and clips, which refer to one another by id.
 */
#include "moggle_models.h"

#include "body_fixture.h"
#include "qrs_builder.h"

namespace tovel::test {
namespace {

QrsModelPart moggle_block(std::array<std::uint8_t, 3> colour) {
  constexpr std::int16_t h = kMoggleBlockHalf;
  QrsModelPart p;
  // The corners run x fastest, then y, then z. The normals below follow that order: the first four
  // belong to the -h face and point down z, the last four point up.
  for (const auto& v : std::initializer_list<std::array<std::int16_t, 3>>{
           {-h, -h, -h}, {h, -h, -h}, {-h, h, -h}, {h, h, -h}, {-h, -h, h}, {h, -h, h}, {-h, h, h}, {h, h, h}}) {
    p.positions.push_back(v);
  }
  p.normals = {{0, 0, -64, 1}, {0, 0, -64, 1}, {0, 0, -64, 0}, {0, 0, -64, 0},
               {0, 0, 64, 1},  {0, 0, 64, 1},  {0, 0, 64, 0},  {0, 0, 64, 0}};
  p.colours.assign(8, {colour[0], colour[1], colour[2], 0x80});
  p.uvs.assign(8, 0);
  return p;
}

}  // namespace

std::vector<std::uint8_t> moggle_model_file(std::string_view name, std::array<std::uint8_t, 3> colour,
                                            std::initializer_list<std::string_view> clips, std::int32_t frames) {
  const std::string n(name);
  QrsBuilder q(n);
  q.object("_");
  std::vector<std::int32_t> clip_objects;
  for (const std::string_view clip : clips) clip_objects.push_back(q.object(clip));
  const std::int32_t body = q.object("CMP_trall");
  const std::int32_t hip = q.object("OBJ_t0 hip");
  const std::int32_t mesh = q.model({"MSH_" + n, 4096.0f, 0, 0, 0, {moggle_block(colour)}});
  object_chunk(q, hip, 0, mesh);
  clump_chunk(q, body, {hip});
  // Every clip holds the hip at the origin, so a file's clips differ by name and not by motion.
  for (const std::int32_t clip : clip_objects) {
    AnimBuilder a(clip, frames);
    a.frame(0);
    at(a, hip, {0, 0, 0});
    q.anim(a);
  }
  return q.build();
}

ArchiveRef moggle_town_archive() {
  return archive_of({
      {"cdogbodb.qrs", moggle_model_file("cdogbodb", {40, 220, 40}, {"ANM_cdganut0", "ANM_cdgbnut0"})},
      {"cdogboda.qrs", moggle_model_file("cdogboda", {40, 40, 220},
                                         {"ANM_cdgbnut0", "ANM_cdgbwal0", "ANM_cdgbeat0", "ANM_cdgbevo0"})},
      {"cdogbod0.qrs", moggle_model_file("cdogbod0", {220, 40, 40},
                                         {"ANM_cdg0nut0", "ANM_cdg0nut1", "ANM_cdg0run0", "ANM_cdg0wal0"})},
  });
}

void add_moggle_rows(std::vector<qrNpcTable>& rows) {
  static const std::vector<std::string_view> kClip{"ANM_cdganut0"};
  // Only ever grows the table: 158 rows make index 157 valid, and a longer table keeps its extra
  // rows.
  if (rows.size() < 158) rows.resize(158);
  for (std::size_t r = 145; r <= 157; ++r) {
    // Rows 145 to 153 get CDOGBOD0, 154 and 155 CDOGBODB, 156 and 157 CDOGBODA.
    rows[r].e0 = r <= 153 ? "CDOGBOD0.BIN" : r <= 155 ? "CDOGBODB.BIN" : "CDOGBODA.BIN";
    rows[r].entry.anm = kClip;
    rows[r].entry.clut = "TEX_cdog";
    // Numbers derived from the row tell which one was used: row 150 has 3150 here and 4150 in e5.
    rows[r].e4 = static_cast<std::uint32_t>(3000 + r);
    rows[r].e5 = static_cast<std::uint32_t>(4000 + r);
  }
}

void add_moggle_places(World& world) {
  const auto fill = [](Vectors4& v, float base) {
    // Every component is distinct, so a mixed-up table, vector or axis shows: pg_cam_view[2][3] is
    // 200 + 20 + 3 = 223.
    for (std::size_t i = 0; i < 4; ++i)
      for (std::size_t k = 0; k < 4; ++k) v[i][k] = base + 10.0f * static_cast<float>(i) + static_cast<float>(k);
  };
  fill(world.pg_cam_pos, 100);
  fill(world.pg_cam_view, 200);
  fill(world.pg_inu_pos, 300);
  fill(world.pg_player_pos, 400);
}

}  // namespace tovel::test
