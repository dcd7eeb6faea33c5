// The particle model task: its object from a code, its growth and fade, its draw.
#include "tovel/effect/particle_model.h"

#include <array>

#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"

namespace tovel::effect {
namespace {

constexpr std::uint32_t kModelGrowth = 0x3F000000u, kModelFadeStep = 0x3D4CCCCDu;
constexpr std::uint16_t kModelLayer = 20;

// One object with its base palette and the six palettes its codes choose between.
struct ModelFamily {
  std::string_view object, base;
  std::array<std::string_view, 6> variants;
  std::uint8_t plain, first;  // the codes of the base palette alone and of the run 0 to 6
};

constexpr ModelFamily kFamilies[] = {
    {"CMP_x030", "CLT_x030", {"CLT_x030c1", "CLT_x030c2", "CLT_x030c3", "CLT_x030c4", "CLT_x030c5", "CLT_x030c6"}, 32,
     161},
    {"CMP_x031", "CLT_x031", {"CLT_x031c1", "CLT_x031c2", "CLT_x031c3", "CLT_x031c4", "CLT_x031c5", "CLT_x031c6"}, 33,
     168},
    {"CMP_x033", "CLT_x033", {"CLT_x033c1", "CLT_x033c2", "CLT_x033c3", "CLT_x033c4", "CLT_x033c5", "CLT_x033c6"}, 35,
     175},
    {"CMP_x037", "CLT_x037", {"CLT_x037c1", "CLT_x037c2", "CLT_x037c3", "CLT_x037c4", "CLT_x037c5", "CLT_x037c6"}, 42,
     190},
    {"CMP_x038", "CLT_x003", {"CLT_x003c1", "CLT_x003c2", "CLT_x003c3", "CLT_x003c4", "CLT_x003c5", "CLT_x003c6"}, 43,
     197},
};

// A fade that crossed zero: negative with a non-zero exponent.
bool faded_below_zero(std::uint32_t f) { return (f & 0x80000000u) != 0 && (f & 0x7F800000u) != 0; }

// diag(s) turned about x, then y, then z and put at t, each turn from its kept sine and
// cosine.
ps2f::Mat4 model_matrix(ParticleModel& m) {
  if (!m.turn_known || m.turned != m.rotation) {
    m.turn = {ps2f::sin_cos(m.rotation.x), ps2f::sin_cos(m.rotation.y), ps2f::sin_cos(m.rotation.z)};
    m.turned = m.rotation;
    m.turn_known = true;
  }
  return ps2f::Mat4::from_srt_xyz_by(m.position, m.turn, m.scale);
}

}  // namespace

ParticleModelNames particle_model_names(std::uint8_t code) {
  if (code == 34) return {"CMP_x032", "", ""};
  for (const ModelFamily& f : kFamilies) {
    if (code == f.plain) return {f.object, f.base, f.base};
    // Variant 0 of a run is the base palette itself.
    if (code >= f.first && code <= f.first + 6)
      return {f.object, f.base, code == f.first ? f.base : f.variants[code - f.first - 1]};
  }
  return {};
}

ParticleModel ParticleModel::make(const EffectCx& cx, const ps2f::Vec4& position, const ps2f::Vec4& rotation,
                                  const ps2f::Vec4& scale, std::uint8_t code) {
  ParticleModel m;
  const ParticleModelNames names = particle_model_names(code);
  m.object_name = names.object;
  m.base_clut = names.base_clut;
  m.variant_clut = names.variant_clut;
  if (const auto file = cx.files.find("particle"); file && !names.object.empty()) {
    const desktop::QrsFile& qrs = cx.files.file(*file);
    if (const auto object = qrs.object_index(names.object)) {
      m.found = true;
      m.file = *file;
      m.object = *object;
    }
    const auto base = names.base_clut.empty() ? std::nullopt : qrs.object_index(names.base_clut);
    const auto variant = base ? qrs.object_index(names.variant_clut) : std::nullopt;
    if (base && variant) {
      m.clut_swap = true;
      m.base_clut_object = std::uint32_t(*base);
      m.variant_clut_object = std::uint32_t(*variant);
    }
  }
  m.position = position;
  m.rotation = rotation;
  m.scale = scale;
  m.growth = {kModelGrowth, kModelGrowth, kModelGrowth, kModelGrowth};
  m.alpha = ps2f::kOne;
  m.fade_step = kModelFadeStep;
  m.drawn_alpha = ps2f::kOne;
  return m;
}

void ParticleModel::step(EffectCx& cx) {
  if (header.life >= 0) {
    if (header.life == 0) header.finished = 1;
    --header.life;
  }
  if (fading) {
    scale = ps2f::Vec4::add(scale, growth);
    drawn_alpha = alpha;
    alpha = ps2f::sub(alpha, fade_step);
    if (faded_below_zero(alpha)) header.finished = 1;
  }
  if (!found) return;
  const ps2f::Mat4 matrix = model_matrix(*this);
  std::optional<ClutSwap> swap;
  if (clut_swap) swap = ClutSwap{base_clut_object, variant_clut_object};
  cx.draws.emplace_back(ClumpDraw{matrix, file, std::uint32_t(object), drawn_alpha, swap, kModelLayer, 0});
}

}  // namespace tovel::effect
