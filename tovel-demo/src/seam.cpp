// The title's posed models: the fixed light turned into each model's frame, and the
// player's drawing with the title's options.
#include "tovel/demo/seam.h"

#include <bit>

#include "tovel/data/model.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/posed_draw.h"

namespace tovel::demo {
namespace {

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

std::optional<gs::LightSet> title_light_set(const desktop::ModelInfo& info, const ps2f::Mat4& world) {
  if (!model_lit(info)) return std::nullopt;
  static const light::Light kLight = title_light();
  static const ps2f::Vec4 kAmbient = title_ambient();
  return model_light_matrix(kLight, kAmbient, world);
}

}  // namespace

light::Light title_light() {
  light::Light l;
  l.kind = light::Point;
  l.position = {bits(-8500.0f), 0, bits(6500.0f), ps2f::kOne};
  l.colour = light::light_colour(0xFFFFFF);
  l.intensity = ps2f::kOne;
  return l;
}

ps2f::Vec4 title_ambient() {
  const std::uint32_t a = bits(0.35f);
  return {a, a, a, 0};
}

bool model_lit(const desktop::ModelInfo& info) { return !(info.flags & model::flag::kNoNormals); }

std::optional<gs::LightSet> model_light_matrix(const std::optional<light::Light>& light, const ps2f::Vec4& ambient,
                                               const ps2f::Mat4& model) {
  if (!light) return std::nullopt;
  // The light at the model's origin: its direction there and its colour.
  ps2f::Mat4 directions{}, colours{};
  const ps2f::Vec4 origin{model[3].x, model[3].y, model[3].z, ps2f::kOne};
  if (const auto hit = light->apply(0, origin)) {
    directions[0] = hit->direction;
    colours[0] = hit->colour;
  }
  colours[3] = ambient;
  // Directions toward the light, through the model's rotation: a model-frame normal
  // times the product gives its dot products with them.
  const ps2f::Mat4 turned = ps2f::Mat4::mul(light::Light::direction_matrix(directions), model);
  const light::ShadeMatrices s = light::shade(turned, colours);
  gs::LightSet out{};
  for (std::size_t i = 0; i < 9; ++i) {
    out[i] = std::bit_cast<float>(s.normal[i]);
    out[9 + i] = std::bit_cast<float>(s.colour[i]);
  }
  out[18] = std::bit_cast<float>(s.ambient.x);
  out[19] = std::bit_cast<float>(s.ambient.y);
  out[20] = std::bit_cast<float>(s.ambient.z);
  return out;
}

void draw_posed_models(desktop::Layers& layers, const desktop::AnimPlayer& player) {
  const desktop::PosedDrawOptions options{&title_light_set, true};
  desktop::draw_posed_player(layers, kPosedModelLayer, layers.view, player, 1, options);
}

}  // namespace tovel::demo
