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

}  // namespace

std::vector<std::uint8_t> particle_qrs() {
  QrsBuilder q("particle");
  q.object("_");
  clump(q, "CMP_x012", 7);
  clump(q, "CMP_x100", 7);
  clump(q, "CMP_x604", 7);
  clump(q, "CMP_x031", 7);
  for (int k = 0; k < 9; ++k) clump(q, "CMP_rock" + std::to_string(k), 7);
  AnimBuilder loop(q.object("ANM_x300"), 10);
  loop.frame(0).frame(0xFFFFFFFE);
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
  for (const char* p : {"CLT_rock", "CLT_rockc2", "CLT_red", "CLT_base"}) q.object(p);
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
  return q.build();
}

ArchiveRef particle_archive() { return effect_archive({{"particle.qrs", particle_qrs()}}); }

effect::Effects particle_world() {
  const EffectGroup g = effect_group({"PARTICLE.QRS"});
  auto w = effect::Effects::make(g.tables(), *particle_archive(), 0);
  if (!w) fatal("the task fixture's world does not load: " + w.error().display());
  return std::move(*w);
}

}  // namespace tovel::test
