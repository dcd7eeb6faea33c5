#include "tovel/world/systems/bird.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "tovel/data/ps2f.h"
#include "tovel/data/qrs_objects.h"
#include "tovel/world/systems/rain.h"

namespace tovel::systems {
namespace {

constexpr std::uint32_t kFlockPi = 0x40490FDBu;    // pi
constexpr std::uint32_t kFlockTurn = 0x3D00ADFDu;  // pi / 100

std::uint32_t flock_f32(float v) { return std::bit_cast<std::uint32_t>(v); }

// The flock's members: the compound's ids the file knows, sorted, each once.
std::vector<std::uint32_t> flock_objects(const desktop::QrsFile& file) {
  std::vector<std::uint32_t> out;
  const auto compound = file.object_index("CMP_sfp8how1");
  if (!compound) return out;
  for (const qrs::Clump& clump : file.objects.clumps) {
    if (clump.id != *compound) continue;
    for (const std::int32_t id : clump.members) {
      if (id >= 0 && static_cast<std::size_t>(id) < file.index.objects.size()) out.push_back(static_cast<std::uint32_t>(id));
    }
    break;
  }
  std::ranges::sort(out);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

Flock flock_build(const FieldValues& field, const desktop::QrsFileRef& effects, const ps2f::Vec4& start) {
  Flock f;
  f.draw.placement = {};
  const auto time = field_time_of_day(field.field_type, field.weather);
  const std::uint32_t weather = field_weather(field.field_type, field.weather);
  if (!time || *time == 2 || weather == 2 || weather == kStorm) return f;
  f.mode = kFlockActive;
  if (effects) {
    f.draw.model = effects;
    f.draw.nodes = flock_objects(*effects);
  }
  f.home = {start.x, start.y, flock_f32(800.0f), 0};
  f.position = f.home;
  f.turn = kFlockTurn;
  f.heading = kFlockPi;
  return f;
}

void flock_step(Flock& f, const AmbientContext& view) {
  // 1. The step along the heading, in whole units; the console took the host's
  // single-precision sine and cosine here.
  const std::uint32_t a = f.heading;
  const float angle = std::bit_cast<float>(a);
  const std::uint32_t dx = ps2f::from_i32(ps2f::to_i32(ps2f::mul(flock_f32(20.0f), flock_f32(sinf(angle)))));
  const std::uint32_t dy = ps2f::from_i32(ps2f::to_i32(ps2f::mul(flock_f32(-20.0f), flock_f32(cosf(angle)))));
  // 2. Kept next to the view.
  const ps2f::Vec4 q = wrap_into_box(f.position, view.viewer, view.box);
  f.position = {ps2f::add(q.x, view.viewer.x), ps2f::add(q.y, view.viewer.y), q.z, ps2f::kOne};
  // 3. Moved on.
  f.position = {ps2f::add(f.position.x, dx), ps2f::add(f.position.y, dy), f.position.z,
                ps2f::add(f.position.w, ps2f::kOne)};
  // 4. Far from the view, by a double square root as the console had it.
  const double qx = std::bit_cast<float>(q.x), qy = std::bit_cast<float>(q.y);
  f.mode = std::sqrt(qx * qx + qy * qy) > 9600.0 ? kFlockFar : kFlockActive;
  // 5. Facing its heading.
  f.draw.placement = ps2f::Mat4::from_rotation_translation(f.position, {0, 0, a, 0});
  // 6. Half a circle each way: past pi (or -pi) it turns round from home.
  const std::uint32_t step = f.turn;
  f.heading = ps2f::add(a, step);
  const bool forward = !ps2f::lt(step, 0) && step != 0;
  if (forward ? !ps2f::lt(f.heading, kFlockPi) : !ps2f::lt(ps2f::neg(kFlockPi), f.heading)) {
    f.turn = forward ? ps2f::neg(kFlockTurn) : kFlockTurn;
    f.heading = ps2f::sub(f.heading, step);
    f.position = {f.home.x, f.home.y, f.home.z, f.position.w};
  }
}

std::optional<DrawEntry> flock_item(const DrawCommand& c, const Flock& f) {
  if (c.code != 5) return std::nullopt;
  return bird_query(f.draw);
}

}  // namespace tovel::systems
