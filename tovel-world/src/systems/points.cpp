/*
 * Sets up randomly timed effects at a model's marked points, steps the animated objects near a
 * position, and switches a pose to another clip. The functions share no state and work on what the
 * caller passes in. Coordinates travel as raw float bits through ps2f and libm, and turn into
 * native floats only to be compared.
 */
#include "tovel/world/systems/points.h"

#include <fmt/format.h>

#include "tovel/data/anim.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/qrs_objects.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/pose.h"

namespace tovel::systems {

// Each timing spends three draws, for variant, delay and count in that order, so changing them
// shifts what later users of rng receive. A delay draw of 250 gives 50 + 30 = 80. A point absent
// from the model fails with its name, after the draws are spent.
Built<EffectPoints> build_effect_points(const desktop::QrsFile& model, std::optional<std::uint16_t> word, Rng& rng) {
  if (!word) return std::unexpected(std::string("town05: EFF_se1_1ef1"));
  EffectPoints out;
  // Words 0 and 1 both give one variant, which also keeps the modulo below from dividing by zero.
  out.variants = *word < 2 ? 1 : *word;
  for (EffectTiming& t : out.timings) {
    const std::uint32_t e = rng.next(), f = rng.next(), g = rng.next();
    t.delay = static_cast<std::int32_t>(f % 100) + 30;
    t.count = static_cast<std::int32_t>(g % 15) + 1;
    t.variant = static_cast<std::int16_t>(e % static_cast<std::uint32_t>(out.variants));
  }
  for (std::size_t n = 1; n <= out.points.size(); ++n) {
    const std::string name = fmt::format("DMY_omnpoint{:02}", n);
    const auto id = model.object_index(name);
    const auto dummy = id ? model.objects.dummies.find(*id) : model.objects.dummies.end();
    if (dummy == model.objects.dummies.end()) return std::unexpected(name);
    const auto& p = dummy->second.position;
    out.points[n - 1] = {std::bit_cast<std::uint32_t>(p[0]), std::bit_cast<std::uint32_t>(p[1]),
                         std::bit_cast<std::uint32_t>(p[2]), ps2f::kOne};
  }
  return out;
}

std::vector<std::uint64_t> activate_action_group(AnimatedObjects& objects, std::uint8_t group, std::uint32_t x,
                                                 std::uint32_t y, std::uint8_t sqrt_sel) {
  std::vector<std::uint64_t> values;
  for (ActionObject& o : objects.actions) {
    if (o.group != group) continue;
    const std::uint32_t dx = ps2f::sub(x, o.x), dy = ps2f::sub(y, o.y);
    const std::uint32_t d = libm::sqrtf_sel(sqrt_sel, ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)));
    // The sign bit is dropped, and a radius of zero reaches any distance. Otherwise the test is
    // strict: an object exactly at its radius is left out.
    const std::uint32_t reach = o.radius & 0x7FFFFFFFu;
    const bool near = reach == 0 || std::bit_cast<float>(d) < std::bit_cast<float>(reach);
    if (!near) continue;
    // Without a file or a valid clip only the animation is skipped; the object's value is still
    // returned.
    if (objects.file && o.clip < objects.file->anims.size()) {
      const anim::AdvanceResult r = objects.file->anims[o.clip].advance(o.time, o.step);
      if (r.moved) o.shown = r.clamped;
      o.time = r.time;
    }
    values.push_back(o.value);
  }
  return values;
}

// An unknown clip returns false and leaves the pose untouched, since the lookup comes before any
// change.
bool set_pose_clip(chara::Pose& pose, const desktop::QrsFile& file, std::string_view clip) {
  const auto found = file.find(clip);
  if (!found) return false;
  pose.hidden.clear();
  pose.clip = *found;
  pose.time = 0;
  pose.shown = 0;
  return true;
}

}  // namespace tovel::systems
