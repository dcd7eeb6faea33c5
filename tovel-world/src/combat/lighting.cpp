#include "tovel/world/combat/lighting.h"

#include <array>

#include "tovel/data/ps2f.h"

namespace tovel::world {
namespace {

constexpr std::uint32_t kSunIntensity = 0x3E99999Au;  // 0.3f
constexpr int kNoPriority = -128;

int priority(const light::Light& l) { return static_cast<std::int8_t>(l.switch_byte); }

// Every light of the two lists in their order, first list first.
template <class F>
void each_light(const LightSource& source, F&& f) {
  for (const light::Light& l : source.first) f(l);
  for (const light::Light& l : source.second) f(l);
}

// The highest priority strictly below `below` among the lights, or kNoPriority.
int next_level(const LightSource& source, int below) {
  int best = kNoPriority;
  each_light(source, [&](const light::Light& l) {
    const int p = priority(l);
    if (p < below && p > best) best = p;
  });
  return best;
}

}  // namespace

light::ShadeMatrices light_matrices(std::uint8_t light_byte, const LightSource& source, const ps2f::Vec4& ambient,
                                    const ps2f::Mat4& model) {
  // 1. No light yet: the identity directions, no colour but the ambient's.
  ps2f::Mat4 directions = ps2f::Mat4::identity();
  ps2f::Mat4 colours;
  colours[3] = ambient;
  const ps2f::Vec4& at = model[3];
  // 2. to 4. Levels from the highest priority down, each level's lights in list order,
  // until three have lit the point. Until three are kept the threshold is -128, and once
  // three are, every later light sits no higher than the third: the first three lights
  // met above -128 that reach the point are the ones used.
  int kept = 0;
  for (int level = next_level(source, 128); level > kNoPriority && kept < 3; level = next_level(source, level)) {
    each_light(source, [&](const light::Light& l) {
      if (kept == 3 || priority(l) != level) return;
      std::optional<light::LightHit> hit;
      if ((source.flags & 1) != 0 && l.kind == light::Directional) {
        light::Light sun = l;
        sun.intensity = kSunIntensity;
        hit = sun.apply(light_byte, at);
      } else {
        hit = l.apply(light_byte, at);
      }
      if (!hit) return;
      const int row = 2 - kept++;
      directions[row] = {hit->direction.x, hit->direction.y, hit->direction.z, ps2f::kOne};
      colours[row] = {hit->colour.x, hit->colour.y, hit->colour.z, 0};
    });
  }
  // 5. to 7. The rows negated and normalised, taken through the model's matrix, then
  // the vertex-lighting form of that and the colours.
  const ps2f::Mat4 lit = ps2f::Mat4::mul(light::Light::direction_matrix(directions), model);
  return light::shade(lit, colours);
}

}  // namespace tovel::world
