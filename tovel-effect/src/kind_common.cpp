// Generators from rows and the sounds of the later kind modules.
#include "kind_common.h"

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/effect/files.h"

namespace tovel::effect::kinds {

// Builds particle generators from rows of the world's generator table and queues positional sounds
// as requests. The optional lookup is the base: a row past the table gives none, which
// row_generator turns into a fatal error. A generator built here is not yet among the particles;
// the caller links it first and then adds it.
std::optional<particle::Generator> row_generator_if(EffectCx& cx, std::size_t row) {
  const auto& rows = cx.files.particle_tables.generators;
  if (row >= rows.size()) return std::nullopt;
  return particle::Generator::from_row(&rows[row], {}, cx.files.particle_tables.force_fields,
                                       cx.particles.next_generator_id);
}

particle::Generator row_generator(EffectCx& cx, std::size_t row, std::string_view who) {
  auto g = row_generator_if(cx, row);
  if (!g) {
    fatal(fmt::format("{}: generator row {} is past the table of {}", who, row,
                      cx.files.particle_tables.generators.size()));
  }
  return *g;
}

void attach_to_chara(particle::Generator& g, std::uint32_t chara, std::uint32_t raise) {
  g.position_link = {link::kChara, 0xFFFF, std::int32_t(chara), 0};
  // The raise goes in as float bits: 0x41A00000 lifts by 20.0.
  g.position_offset = {0, 0, raise, 0};
}

// Both indexes are checked before either row is read.
OptionalClut object_swap(const EffectCx& cx, std::size_t base, std::size_t code) {
  const auto& objects = cx.files.particle_tables.objects;
  if (base >= objects.size() || code >= objects.size() || !objects[base].present || !objects[code].present) return {};
  return {1, objects[base].object, objects[code].object};
}

void sound_at(EffectCx& cx, const ps2f::Vec4& p, std::uint32_t code) {
  push_request(cx, HostRequest{{tag::kSoundAt, p.x, p.y, p.z, p.w, code}});
}

void keep_sound_at(EffectCx& cx, const ps2f::Vec4& p, std::uint32_t code) {
  cx.requests.push_back(HostRequest{{tag::kSoundAt, p.x, p.y, p.z, p.w, code}});
}

}  // namespace tovel::effect::kinds
