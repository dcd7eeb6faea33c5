// The character marks' "particle" and "xmagcir" files and their world.
#include "mark_files.h"

#include "qrs_builder.h"
#include "tovel/data/fatal.h"

namespace tovel::test {
namespace {

// Gives two parts, one for each winding, so the square shows from both sides. The corners go in
// strip order, not around the edge.
std::vector<QrsModelPart> square(std::array<std::array<std::int16_t, 3>, 4> corners) {
  std::vector<QrsModelPart> parts;
  both_sides(parts, corners);
  return parts;
}

// A clip of `frames` frames over the node, played once.
void once(QrsBuilder& q, std::string_view name, std::int32_t node, std::int32_t frames) {
  AnimBuilder a(q.object(name), frames);
  // No closing 0xFFFFFFFE entry follows, unlike in the looping clips of the other fixtures.
  a.frame(0).controller(node, 1, {ctl::vec3({0, 0, 0})});
  q.anim(a);
}

void sheet(QrsBuilder& q, std::string_view name) {
  const std::int32_t object = q.object(name);
  // The texture is named after the object without its four-character prefix: "EFF_x013" gives
  // "x013". A name shorter than four characters would make substr throw.
  const auto [texture, clut] = q.indexed8(std::string(name.substr(4)), 2, 2, std::vector<std::uint8_t>(16, 1),
                                          {{255, 255, 255, 128}});
  (void)clut;
  q.eff({.object = object,
         .texture = texture,
         .flags = 3,
         .rect = {-8.0f, -8.0f, 8.0f, 8.0f},
         .width = 4,
         .height = 4,
         .frames = {{0, 4096}, {4, 4096}, {8, 4096}}});
}

}  // namespace

std::vector<std::uint8_t> mark_particle_qrs() {
  QrsBuilder q("particle");
  q.object("_");
  // The mesh comes before the clips, which need its object number for their controllers.
  const std::int32_t sq = meshed(q, "OBJ_sq", square({{{0, 0, 0}, {60, 0, 0}, {0, 0, 60}, {60, 0, 60}}}));
  once(q, "ANM_x070", sq, 4);
  once(q, "ANM_x069", sq, 2);
  const std::int32_t col = meshed(q, "OBJ_col", square({{{-10, 0, 0}, {10, 0, 0}, {-10, 0, 100}, {10, 0, 100}}}));
  const std::int32_t clump = q.object("CMP_col");
  q.chunk(0x0900, words({std::uint32_t(clump), 1, std::uint32_t(col)}));
  sheet(q, "EFF_x013");
  // The palettes are object names only; no chunk is written for them.
  q.object("CLT_x000c3");
  q.object("CLT_x002");
  return q.build();
}

std::vector<std::uint8_t> xmagcir_qrs(const CircleParts& parts) {
  QrsBuilder q("xmagcir");
  q.object("_");
  const std::int32_t cir =
      meshed(q, "OBJ_cir", square({{{-100, -100, 0}, {100, -100, 0}, {-100, 100, 0}, {100, 100, 0}}}));
  const std::int32_t clump = q.object("CMP_xmagcir0");
  q.chunk(0x0900, words({std::uint32_t(clump), 1, std::uint32_t(cir)}));
  sheet(q, "EFF_xmagpat1");
  // The optional pieces come after the fixed ones, so leaving one out never renumbers the circle,
  // its clump or the sheet. It does shift the later options: "MAT_clut" is object 5 with the clip
  // and 4 without.
  if (parts.clip) once(q, "ANM_xmagcir1", cir, 8);
  // `material` counts only when `material_name` is set. Name without material gives an object with
  // no 0x0200 record; without the name neither is written.
  if (parts.material_name) {
    const std::int32_t mat = q.object("MAT_clut");
    if (parts.material) q.chunk(0x0200, words({std::uint32_t(mat), 0, 0, 0}));
  }
  if (parts.palette) q.object("CLT_x031c2");
  return q.build();
}

EffectGroup mark_group() {
  EffectGroup g = effect_group({"PARTICLE.QRS", "XMAGCIR.QRS"});
  const auto put = [&](std::size_t id, std::string_view file, std::string_view object, std::uint8_t kind) {
    // Names and kinds may be read from different tables, so both get the same row.
    for (auto* rows : {&g.group.rows, &g.group.rows2}) {
      if (rows->size() <= id) rows->resize(id + 1, {std::nullopt, std::nullopt, -1});
      (*rows)[id] = {file, object, kind};
    }
  };
  put(2, "particle", "EFF_x013", 2);
  put(130, "particle", "CMP_col", 0);
  put(132, "particle", "EFF_x013", 2);
  put(133, "particle", "EFF_x013", 2);
  return g;
}

ArchiveRef mark_archive(const CircleParts& parts) {
  // "xeffect" is not among the members, though rows kept from the base group, such as 1 and 8,
  // still name it.
  return effect_archive({{"particle.qrs", mark_particle_qrs()}, {"xmagcir.qrs", xmagcir_qrs(parts)}});
}

effect::Effects mark_world(const CircleParts& parts) {
  const EffectGroup g = mark_group();
  // `parts` changes the archive alone; the group's rows are the same whichever pieces are left
  // out.
  auto w = effect::Effects::make(g.tables(), *mark_archive(parts), 0);
  if (!w) fatal("the marks' world does not load: " + w.error().display());
  return std::move(*w);
}

}  // namespace tovel::test
