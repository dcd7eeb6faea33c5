// The hit scene's file, group and host.
#include "hit_scene.h"

#include "qrs_builder.h"

namespace tovel::test {

std::vector<std::uint8_t> xhit_qrs() {
  QrsBuilder q("xhit");
  q.object("_");
  const std::int32_t slash = q.object("CMP_slash");
  const std::int32_t node = q.object("OBJ_slash");
  const std::int32_t flash = q.object("SPR_flash");
  QrsModelPart square;
  // The corners are in strip order, bottom pair then top pair, so the two triangles share the
  // middle edge.
  square.positions = {{-30, 0, -30}, {30, 0, -30}, {-30, 0, 30}, {30, 0, 30}};
  // The normals point along -y, back at a camera that looks along +y. The fourth value is 1 on the
  // strip's first two vertices and 0 on the two that each complete a triangle.
  square.normals = {{0, -64, 0, 1}, {0, -64, 0, 1}, {0, -64, 0, 0}, {0, -64, 0, 0}};
  square.colours.assign(4, {220, 40, 40, 0x80});
  square.uvs.assign(4, 0);
  const std::int32_t model = q.model({"MDL_slash", 4096.0f, 0, 0, 0, {square}});
  // The node ties the model to an object number, and the clump below then lists that node.
  q.chunk(0x0100, words({std::uint32_t(node), 0, std::uint32_t(model), 0}));
  q.chunk(0x0900, words({std::uint32_t(slash), 1, std::uint32_t(node)}));
  // Every texel is index 1, the white entry of the palette.
  const auto [texture, clut] =
      q.indexed8("flash", 2, 2, std::vector<std::uint8_t>(16, 1), {{0, 0, 0, 0}, {255, 255, 255, 128}});
  (void)clut;
  q.eff({.object = flash,
         .texture = texture,
         .flags = 1,
         .rect = {-8.0f, -8.0f, 8.0f, 8.0f},
         .width = 4,
         .height = 4,
         .frames = {{0, 4096}}});
  return q.build();
}

std::vector<std::uint8_t> white_xasc00_qrs() {
  QrsBuilder q("xasc00");
  q.object("_");
  // Sizes 8 and 8 are powers of two, 256 by 256, so 65536 texels are needed.
  q.indexed8("xasc00", 8, 8, std::vector<std::uint8_t>(256 * 256, 1), {{0, 0, 0, 0}, {255, 255, 255, 128}});
  return q.build();
}

ArchiveRef hit_archive() {
  return effect_archive(
      {{"xeffect.qrs", xeffect_qrs()}, {"xhit.qrs", xhit_qrs()}, {"xasc00.qrs", white_xasc00_qrs()}});
}

EffectGroup hit_group() {
  EffectGroup g = effect_group({"XEFFECT.QRS", "XHIT.QRS"});
  auto put = [&g](std::size_t id, tovel::EffectRow r) {
    // Both tables get the row, because one pool reads names from the second and kinds from the
    // first.
    for (auto* rows : {&g.group.rows, &g.group.rows2}) {
      if (rows->size() <= id) rows->resize(id + 1, tovel::EffectRow{std::nullopt, std::nullopt, -1});
      (*rows)[id] = r;
    }
  };
  put(131, {"xhit", "CMP_slash", 0});
  for (const std::size_t id : {150, 151, 152, 153, 154, 169}) put(id, {"xhit", "SPR_flash", 4});
  return g;
}

BattleHost::BattleHost() {
  set_view(perspective_view());
  // Through the perspective view character 1 lands on pixel (256, 224), and character 3 at x = 256
  // - 300 * 200 / 900, about 189.
  at = {{1, point(0, 1000, 0)}, {2, point(0, 600, 0)}, {3, point(-200, 900, 0)}, {4, point(200, 900, 0)}};
}

}  // namespace tovel::test
