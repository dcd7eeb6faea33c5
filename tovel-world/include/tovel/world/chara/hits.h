#pragma once
// What the world asks of the characters' hit set and of their walker steps: settling a
// point on the hit meshes, probing the ground under a character, and the list of hit
// entries every hittable character registers in; a walker's view and camera-fade steps.
// The characters' own hit set implements these; tests hand in recording ones.
#include <cstdint>

#include "tovel/battle/camera.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::chara {

// The attribute mask walking characters settle on.
inline constexpr std::uint32_t kWalkMask = 0x20000002u;

// One registered hittable character in the hit set's list.
struct HitEntry {
  ps2f::Vec4 position;
  std::uint64_t zero_a = 0, zero_b = 0;
  std::uint32_t radius = 0, height = 0;
  std::int32_t link_a = -1, link_b = -1;
  std::uint32_t kind = 0;
  std::uint32_t zero = 0;
  std::int32_t id = 0;
  std::uint8_t registered = 0;
  std::uint8_t tag = 0;
  friend bool operator==(const HitEntry&, const HitEntry&) = default;
};

// A character's ground probe: where it stands, and what the hit set found there.
struct GroundProbe {
  ps2f::Vec4 position;
  ps2f::Vec4 ground;
  std::uint32_t attributes = 0;
  std::uint8_t collides = 0;
  std::uint8_t has_height = 1;
};

// A segment swept through the hit meshes: whether it hit, the first contact and that
// triangle's attribute.
struct SweepHit {
  bool hit = false;
  ps2f::Vec4 point;
  std::uint32_t attribute = 0;
  friend bool operator==(const SweepHit&, const SweepHit&) = default;
};

class HitSet {
 public:
  virtual ~HitSet() = default;
  // The square-root selector the set's triangles were built with (the volume byte).
  virtual std::uint8_t selector() const = 0;
  // The ground height under the point through the meshes matching the mask; the point's
  // own z when nothing is hit.
  virtual std::uint32_t move_point(const ps2f::Vec4& point, std::uint32_t mask) = 0;
  // Bit 0: met another entry; bit 1: ground found under a probe with a height.
  virtual std::uint32_t ground_at(GroundProbe& probe) = 0;
  // Appends a copy to the list of hit entries.
  virtual void add_hit(const HitEntry& entry) = 0;
  // Removes the first entry with the id; nothing when none has it.
  virtual void remove_hit(std::int32_t id) = 0;
  // The segment through the meshes matching the mask; the contacts stay in the set.
  virtual SweepHit sweep(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask, std::uint32_t mode) {
    (void)from; (void)to; (void)mask; (void)mode;
    return {};
  }
};

// A registered entry leaves the set's list (the first with its id) and is marked so;
// an unregistered one changes nothing.
void unregister_collision(HitSet& hits, HitEntry& entry);

// A walker's view of the player, kept fresh by the walker's view step.
struct WalkerView {
  std::uint32_t turn_rate = 0;
  std::uint32_t target_angle = 0;
  ps2f::Vec4 offset;
  std::uint32_t length = 0, bearing = 0;
  std::uint8_t near = 0, far = 0;
  std::uint8_t fade_mode = 0;
  std::uint32_t fade = 0x3F800000u;
  std::uint32_t fade_steps = 1;
};

// A walker's camera fade: how transparent it is drawn as the camera closes in.
struct WalkerFade {
  std::uint32_t base = 0x3F800000u;
  std::uint32_t current = 0x3F800000u;
  std::uint32_t percent = 0;
  std::uint32_t step = 0;
  std::uint32_t colour = 0;
  std::uint32_t packed_alpha = 0;
  bool flag = false;
};

class WalkerSteps {
 public:
  virtual ~WalkerSteps() = default;
  virtual void view_step(WalkerView& view, std::uint8_t sqrt_sel, const ps2f::Vec4& position, std::uint32_t& heading,
                         const ps2f::Vec4& player) = 0;
  // The fade result byte.
  virtual std::uint8_t fade_step(WalkerFade& fade, const ps2f::Vec4& position, const battle::Camera& camera,
                                 const ps2f::Vec4& player) = 0;
};

}  // namespace tovel::chara
