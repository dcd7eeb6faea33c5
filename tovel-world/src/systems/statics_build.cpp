// The statics objects' and the statics animated objects' builders: an entry of the
// volume's statics table, each object found in the area's model file at its placement.
// Nothing is half-built: the first missing name ends the build with its text.
#include <algorithm>
#include <bit>
#include <fmt/core.h>

#include "tovel/data/field.h"
#include "tovel/data/qrs_objects.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/systems/sky.h"
#include "tovel/world/systems/statics.h"
#include "tovel/world/town/mod.h"

namespace tovel::systems {
namespace {

// The entry of that name (bytes of equal length) in a list of the table.
template <class Entry>
const Entry* statics_entry(const std::vector<Entry>& list, std::string_view name) {
  const auto at = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.name == name; });
  return at == list.end() ? nullptr : &*at;
}

std::string statics_file_name(const BuildContext& c) { return c.scene ? c.scene->name : std::string(); }

// The placement of a named object: its position with w 1.0, and its turn when asked.
struct StaticsPlace {
  ps2f::Vec4 position{0, 0, 0, ps2f::kOne};
  ps2f::Vec4 rotation;
};
StaticsPlace statics_place(const BuildContext& c, std::string_view name, qrs::PoseQuery::Kind kind) {
  StaticsPlace out;
  if (!c.scene) return out;
  const qrs::DummyPose p = qrs::named_object_pose({kind, name}, c.scene->index, c.scene->objects);
  out.position = {std::bit_cast<std::uint32_t>(p[0]), std::bit_cast<std::uint32_t>(p[1]),
                  std::bit_cast<std::uint32_t>(p[2]), ps2f::kOne};
  out.rotation = {std::bit_cast<std::uint32_t>(p[4]), std::bit_cast<std::uint32_t>(p[5]),
                  std::bit_cast<std::uint32_t>(p[6]), 0};
  return out;
}

// The build's own table where it carries one, else the volume's from the store; the
// store's text when it cannot read the group.
std::expected<const StaticsTable*, std::string> statics_table_of(const BuildContext& c) {
  if (c.statics) return c.statics;
  const std::optional<Volume> volume = Volume::try_index(c.volume);
  if (!volume) return std::unexpected(fmt::format("no volume {} to read the statics of", c.volume));
  return store::statics_checked(*volume);
}

}  // namespace

Built<StaticsObjects> statics_build(const StaticsParams& params, const ParamRecord* record, const BuildContext& c) {
  (void)record;
  // 1. The entry.
  const auto table = statics_table_of(c);
  if (!table) return std::unexpected(table.error());
  const StaticModel* entry = statics_entry((*table)->models, params.name);
  if (!entry) return std::unexpected(params.name);
  // 2. Its objects in order, each found in the model file.
  StaticsObjects s;
  s.file = c.scene;
  s.apart = params.apart;
  s.layers = params.layers;
  s.unlit = params.unlit;
  s.records.reserve(entry->parts.size());
  for (std::size_t i = 0; i < entry->parts.size(); ++i) {
    const StaticModelPart& part = entry->parts[i];
    const std::string name = stage_name(part.name, c);
    const std::optional<std::int32_t> object = c.scene ? c.scene->object_index(name) : std::nullopt;
    if (!object) return std::unexpected(fmt::format("{}: {}", statics_file_name(c), name));
    StaticsRecord r;
    r.id = i;
    r.object = static_cast<std::uint32_t>(*object);
    const std::string placed = part.extra ? stage_name(*part.extra, c) : name;
    r.position = statics_place(c, placed, qrs::PoseQuery::Position).position;
    r.radius = std::bit_cast<std::uint32_t>(part.value);
    r.type = part.kind;
    s.records.push_back(r);
  }
  return s;
}

Built<AnimatedObjects> animated_objects_build(const RideParams& params, const ParamRecord* record,
                                              const BuildContext& c) {
  // 1. The entry.
  const auto table = statics_table_of(c);
  if (!table) return std::unexpected(table.error());
  const StaticObject* entry = statics_entry((*table)->objects, params.statics);
  if (!entry) return std::unexpected(params.statics);
  AnimatedObjects s;
  s.params = record;
  s.file = c.scene;
  // 2. The first `limit` objects; one without a clip still counts.
  const std::size_t limit =
      params.limit ? static_cast<std::size_t>(std::min<std::uint64_t>(*params.limit, entry->parts.size()))
                   : entry->parts.size();
  for (std::size_t i = 0; i < limit; ++i) {
    const StaticObjectPart& part = entry->parts[i];
    if (!part.first) continue;
    const std::optional<std::size_t> clip = c.scene ? c.scene->find(*part.first) : std::nullopt;
    if (!clip) return std::unexpected(fmt::format("{}: {}", statics_file_name(c), *part.first));
    const StaticsPlace place =
        statics_place(c, part.extra.value_or(*part.first), qrs::PoseQuery::PositionAndRotation);
    StaticsAnimated o;
    o.clip = *clip;
    o.entry = i;
    o.matrix = ps2f::Mat4::from_rotation_translation(place.position, place.rotation);
    o.position = place.position;
    o.value = part.value;
    o.byte = part.kind;
    s.animated.push_back(o);
  }
  // 3. The lights of each object's clip, at its time and place.
  for (std::size_t k = 0; k < s.animated.size(); ++k) {
    const StaticsAnimated& o = s.animated[k];
    auto lights = town::load_part_lights(*c.scene, o.clip);
    if (!lights) return std::unexpected(std::move(lights.error()));
    for (const light::KeyedLight& keyed : lights->lights) {
      s.part_lights.push_back({keyed.eval(o.time, o.matrix), k, std::nullopt});
    }
  }
  return s;
}

}  // namespace tovel::systems
