/*
 * Reads a light clip of a town file and reduces it to the plain light set that characters use.
 * load_part_lights returns the whole keyed record, and load_light_set samples from it the lights
 * asked for by name.
 */
#include "tovel/world/town/mod.h"

#include <fmt/format.h>

#include <algorithm>

#include "tovel/data/fatal.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::town {

namespace {
// Keyed lights are sampled at frame 1.
constexpr std::uint32_t kSampleTime = 256;
}  // namespace

std::expected<light::LightSet, std::string> load_part_lights(const desktop::QrsFile& file, std::uint64_t clip) {
  // A clip number past the end is fatal, while a record that cannot be read comes back as an
  // error.
  if (clip >= file.anims.size()) fatal(fmt::format("light clip {} past the file's {} clips", clip, file.anims.size()));
  auto set = light::read_light_set(file.index.bytes, file.anims[clip].offset);
  if (!set) return std::unexpected(set.error().display());
  return std::move(*set);
}

std::expected<chara::LightSet, std::string> load_light_set(const desktop::QrsFile& file, std::uint64_t clip,
                                                           std::span<const std::string_view> names, std::uint8_t mode) {
  auto record = load_part_lights(file, clip);
  if (!record) return std::unexpected(std::move(record.error()));
  chara::LightSet set;
  for (const std::string_view name : names) {
    const std::optional<std::int32_t> index = file.object_index(name);
    if (!index) return std::unexpected(fmt::format("{}: no light {}", file.name, name));
    // A name without an object is an error, but an object the clip does not key is skipped, so
    // set.lights can be shorter than names.
    const auto node = std::ranges::find(record->lights, static_cast<std::uint32_t>(*index), &light::KeyedLight::id);
    if (node != record->lights.end()) set.lights.push_back(node->eval(kSampleTime, ps2f::Mat4::identity()));
  }
  if (record->ambient_present) {
    const ps2f::Vec4 c = light::light_colour(record->ambient);
    set.ambient_colour = {c.x, c.y, c.z, c.w};
  }
  set.mode = mode;
  return set;
}

}  // namespace tovel::town
