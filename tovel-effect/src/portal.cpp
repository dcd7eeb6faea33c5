// The magic circle's pieces and its draws.
#include "tovel/effect/portal.h"

#include "tovel/effect/files.h"
#include "tovel/effect/host.h"

namespace tovel::effect::portal {

// Builds the circle's state from one effect file, and later draws a list of items with the
// circle's palette put on the posed ones. start gives nothing unless the file, both objects, the
// sprite member, the pose and the clip are all found, so a Portal it returns has its indices
// filled in. draw takes only clut_overrides from the Portal and hands items of other kinds on
// unchanged, in list order.
std::optional<Portal> start(const EffectFiles& files, const ps2f::Vec4& position, const ps2f::Vec4& rotation,
                            const ps2f::Vec4& origin, const ps2f::Vec4& window) {
  // 1. Every piece, or no circles at all.
  const auto file = files.find("xmagcir");
  if (!file) return std::nullopt;
  const desktop::QrsFile& qrs = files.file(*file);
  const auto circle = qrs.object_index("CMP_xmagcir0");
  const auto pattern = qrs.object_index("EFF_xmagpat1");
  if (!circle || !pattern) return std::nullopt;
  const auto member = files.eff_member(*file, *pattern);
  if (!member) return std::nullopt;
  auto pose = chara::Pose::make(qrs, "ANM_xmagcir1");
  const auto clip = qrs.object_index("ANM_xmagcir1");
  if (!pose || !clip) return std::nullopt;
  Portal p;
  p.file = *file;
  p.circle = std::uint32_t(*circle);
  p.pattern_member = member->first;
  p.pattern = std::uint32_t(*pattern);
  p.clip = std::uint32_t(*clip);
  p.pose = std::move(*pose);
  // 2. The palette goes on the clut material only when both are really there.
  const auto material = qrs.object_index("MAT_clut");
  const auto palette = qrs.object_index("CLT_x031c2");
  if (material && palette && qrs.objects.materials.contains(*material))
    p.clut_overrides.emplace_back(std::uint32_t(*material), std::uint32_t(*palette));
  // 3.
  p.position = position;
  p.wrapped = {wrap_range(ps2f::sub(position.x, origin.x), window.x, window.z),
               wrap_range(ps2f::sub(position.y, origin.y), window.y, window.w), position.z, ps2f::kOne};
  p.rotation = rotation;
  return p;
}

void draw(const Portal& portal, std::span<const DrawItem> items, const EffectFiles& files, desktop::Layers& layers,
          const EffectView& view) {
  for (const DrawItem& item : items) {
    const auto* posed = std::get_if<PosedDraw>(&item);
    if (posed == nullptr) {
      draw_item(item, files, layers, view);
      continue;
    }
    // A posed item whose file index lies past the end of the file list is skipped.
    if (posed->file >= files.files.size()) continue;
    // The span is const, so a copy takes the recolouring. Its own swaps are dropped first, which
    // means that a portal with no override draws the piece with no swaps at all.
    PosedDraw circle = *posed;
    circle.swaps.clear();
    for (const auto& [material, palette] : portal.clut_overrides) circle.swaps.push_back({material, palette});
    draw_item(circle, files, layers, view);
  }
}

}  // namespace tovel::effect::portal
