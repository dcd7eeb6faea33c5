/*
 * Serves two small jobs of combat drawing: turning a flare object into a draw request, and
 * building a body on first use.
 */
#include "tovel/world/combat/shared_lists.h"

#include <utility>

namespace tovel::world {

std::optional<FlareDraw> flare_source(const FlareScene& scene, const FlareObject& object,
                                      std::span<const std::uint64_t> keys) {
  FlareDraw draw;
  if (object.kind == kFlareWholeScene) {
    draw.objects = scene.objects;
    draw.priority = -20;
  } else if (object.kind == kFlarePlacedObject && object.index < scene.placed.size()) {
    const FlarePlaced& placed = scene.placed[object.index];
    draw.objects = {placed.object};
    draw.matrix = placed.matrix;
  } else {
    // An unknown kind and a placed index past the end both end here, so the caller has nothing to
    // draw.
    return std::nullopt;
  }
  draw.model = scene.model;
  draw.keys.assign(keys.begin(), keys.end());
  return draw;
}

std::expected<chara::Body*, std::string> lazy_body(std::optional<chara::Body>& kept, std::uint8_t kind,
                                                   std::uint32_t a, std::uint32_t b, const BodyBuilder& build) {
  // A failed build leaves the holder empty, so the next call tries again. Once a body is kept,
  // kind, a and b are no longer looked at.
  if (!kept) {
    std::expected<chara::Body, std::string> made = build(kind, a, b);
    if (!made) return std::unexpected(std::move(made.error()));
    kept.emplace(std::move(*made));
  }
  return &*kept;
}

}  // namespace tovel::world
