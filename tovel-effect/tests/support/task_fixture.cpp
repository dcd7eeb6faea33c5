// The task fixture's "particle" file and world.
#include "task_fixture.h"

#include <string>

#include "qrs_builder.h"
#include "tovel/data/fatal.h"

namespace tovel::test {
namespace {

void clump(QrsBuilder& q, std::string_view name, std::uint32_t node) {
  const std::int32_t id = q.object(name);
  q.chunk(0x0900, words({std::uint32_t(id), 1, node}));
}

// A grey quad strip through the four corners, in that order.
QrsModelPart quad(std::array<std::array<std::int16_t, 3>, 4> corners) {
  QrsModelPart p;
  p.positions.assign(corners.begin(), corners.end());
  p.normals = {{0, 0, 127, 1}, {0, 0, 127, 1}, {0, 0, 127, 0}, {0, 0, 127, 0}};
  p.colours.assign(4, {0x80, 0x80, 0x80, 0x80});
  p.uvs.assign(4, 0);
  return p;
}

}  // namespace

// Both windings of one quad, so it shows from either side.
void both_sides(std::vector<QrsModelPart>& parts, std::array<std::array<std::int16_t, 3>, 4> c) {
  parts.push_back(quad(c));
  parts.push_back(quad({c[1], c[0], c[3], c[2]}));
}

// Object `name` drawn as `parts`, under no parent.
std::int32_t meshed(QrsBuilder& q, std::string_view name, std::vector<QrsModelPart> parts) {
  const std::int32_t object = q.object(name);
  const std::int32_t model = q.model({"MSH_" + std::string(name.substr(4)), 4096.0f, 0, 0, 0, std::move(parts)});
  q.chunk(0x0100, words({std::uint32_t(object), 0, std::uint32_t(model), 0}));
  return object;
}

std::vector<std::uint8_t> particle_qrs() {
  QrsBuilder q("particle");
  q.object("_");
  // The bolt's segment: 900 units along y, 20 across in x and in z.
  std::vector<QrsModelPart> segment;
  both_sides(segment, {{{-10, 0, 0}, {10, 0, 0}, {-10, 900, 0}, {10, 900, 0}}});
  both_sides(segment, {{{0, 0, -10}, {0, 0, 10}, {0, 900, -10}, {0, 900, 10}}});
  const std::int32_t seg = meshed(q, "OBJ_seg", std::move(segment));
  // A 60-unit square standing in the x-z plane, the looping clip's one node.
  std::vector<QrsModelPart> square;
  both_sides(square, {{{0, 0, 0}, {60, 0, 0}, {0, 0, 60}, {60, 0, 60}}});
  const std::int32_t sq = meshed(q, "OBJ_sq", std::move(square));
  clump(q, "CMP_x012", std::uint32_t(seg));
  clump(q, "CMP_x100", 7);
  clump(q, "CMP_x604", 7);
  clump(q, "CMP_x031", 7);
  for (int k = 0; k < 9; ++k) clump(q, "CMP_rock" + std::to_string(k), 7);
  AnimBuilder loop(q.object("ANM_x300"), 10);
  loop.frame(0).controller(sq, 1, {ctl::vec3({0, 0, 0})}).frame(0xFFFFFFFE);
  q.anim(loop);
  AnimBuilder piece(q.object("ANM_x305"), 0);
  piece.frame(0);
  q.anim(piece);
  AnimBuilder once(q.object("ANM_x502"), 0);
  once.frame(0);
  q.anim(once);
  AnimBuilder loop2(q.object("ANM_x603"), 10);
  loop2.frame(0).frame(0xFFFFFFFE);
  q.anim(loop2);
  for (const char* p : {"CLT_rock", "CLT_rockc2", "CLT_red", "CLT_base", "CLT_x031", "CLT_x031c1"}) q.object(p);
  const std::int32_t sheet = q.object("EFF_x006");
  const std::int32_t plain = q.object("EFF_plain");
  const auto [texture, clut] = q.indexed8("spark", 2, 2, std::vector<std::uint8_t>(16, 1), {{255, 255, 255, 128}});
  (void)clut;
  q.eff({.object = sheet,
         .texture = texture,
         .flags = 3,
         .rect = {-8.0f, -8.0f, 8.0f, 8.0f},
         .width = 4,
         .height = 4,
         .frames = {{0, 4096}, {4, 4096}, {8, 2048}}});
  q.eff({.object = plain,
         .texture = texture,
         .flags = 0x20,
         .rect = {-8.0f, -8.0f, 8.0f, 8.0f},
         .width = 4,
         .height = 4,
         .frames = {{0, 4096}}});
  // Last, so the objects before it keep their numbers: the fading model of the space code.
  clump(q, "CMP_x030", std::uint32_t(sq));
  // After it, the boss sets' two sprite sheets and the palettes they swap to.
  for (const char* name : {"EFF_x000", "EFF_x011"})
    q.eff({.object = q.object(name),
           .texture = texture,
           .flags = 3,
           .rect = {-8.0f, -8.0f, 8.0f, 8.0f},
           .width = 4,
           .height = 4,
           .frames = {{0, 4096}, {4, 4096}}});
  for (const char* p : {"CLT_x000c5", "CLT_x000c7", "CLT_x011c2"}) q.object(p);
  // Then the bolt's two palettes.
  for (const char* p : {"CLT_x012", "CLT_x012c1"}) q.object(p);
  // Then the summoned body's energy shard.
  q.eff({.object = q.object("EFF_x005"),
         .texture = texture,
         .flags = 3,
         .rect = {-8.0f, -8.0f, 8.0f, 8.0f},
         .width = 4,
         .height = 4,
         .frames = {{0, 4096}}});
  // Then the boss part's own model, the square again.
  clump(q, "CMP_x202a", std::uint32_t(sq));
  return q.build();
}

ArchiveRef particle_archive() { return effect_archive({{"particle.qrs", particle_qrs()}}); }

effect::Effects particle_world() {
  const EffectGroup g = effect_group({"PARTICLE.QRS"});
  auto w = effect::Effects::make(g.tables(), *particle_archive(), 0);
  if (!w) fatal("the task fixture's world does not load: " + w.error().display());
  return std::move(*w);
}

void drop_effect_files(effect::Effects& world) {
  const EffectGroup g = effect_group({});
  // An archive opens only with a member: one no list names.
  auto bare = effect::Effects::make(g.tables(), *effect_archive({{"unnamed.bin", {0}}}), world.files.volume);
  if (!bare) fatal("the task fixture's file-less world does not load: " + bare.error().display());
  bare->tasks = std::move(world.tasks);
  world = std::move(*bare);
}

}  // namespace tovel::test
