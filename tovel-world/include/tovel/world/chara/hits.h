#pragma once
// What the world asks of the area's hit set and of the walkers' steps: settling a point
// on the hit meshes, pushing a character's body out of the others and the walls, the
// bodies every hittable character registers, and a walker's view and camera-fade steps.
// The hit set of tovel/world/hit.h implements the first; tests hand in recording ones.
#include <array>
#include <cstdint>

#include "tovel/battle/camera.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::chara {

// The attribute mask walking characters settle on.
inline constexpr std::uint32_t kWalkMask = 0x20000002u;

// A moving body of the hit set: a character or object that the other bodies and the
// meshes push out. Its owner keeps it; the set keeps a copy while it is registered.
struct HitEntry {
  ps2f::Vec4 position;
  // The horizontal push ground_at works out.
  ps2f::Vec4 push;
  // Console floats: the sphere's radius and how far above the position its centre lies.
  std::uint32_t radius = 0, centre_height = 0;
  // The triangle attribute bits it collides with (0: no mesh test), and which other
  // bodies' class bits push it.
  std::uint32_t mesh_mask = 0xFFFFFFFFu, body_mask = 0xFFFFFFFFu;
  // What this body is, for the other bodies' masks.
  std::uint32_t class_bits = 0;
  // The ground attributes ground_at found.
  std::uint32_t result_attributes = 0;
  std::int32_t id = 0;
  std::uint8_t registered = 0;
  std::uint8_t flag = 0;
  friend bool operator==(const HitEntry&, const HitEntry&) = default;
};

// A segment swept through the hit meshes: whether it hit, the first contact, how far
// from the start it lies, and that triangle's attribute.
struct SweepHit {
  bool hit = false;
  ps2f::Vec4 point;
  std::uint32_t distance = 0;
  std::uint32_t attribute = 0;
  friend bool operator==(const SweepHit&, const SweepHit&) = default;
};

class HitSet {
 public:
  virtual ~HitSet() = default;
  // The square-root selector the set's triangles were built with (the volume byte).
  virtual std::uint8_t selector() const = 0;
  // The ground height under the point through the meshes matching all of the mask's
  // bits; the area's ground or the point's own z when nothing is hit.
  virtual std::uint32_t move_point(const ps2f::Vec4& point, std::uint32_t mask) = 0;
  // Pushes the body out of the other bodies and the meshes into its push: 0 untouched,
  // 1 by bodies, 2 by meshes, 3 both.
  virtual std::uint32_t ground_at(HitEntry& body) = 0;
  // Registers the body (a copy joins the list) unless it is registered already.
  virtual void add_body(HitEntry& body) = 0;
  // Unregisters a registered body: the first listed one with its id leaves the list.
  virtual void remove_body(HitEntry& body) = 0;
  // The segment through the meshes matching the mask (all its bits, or any); the
  // contacts stay in the set.
  virtual SweepHit sweep(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask, bool all_bits) = 0;
  // The ground attribute bits of the latest query's hits: the nearest floor's class bits
  // and every hit's other bits. A set without meshes has none.
  virtual std::uint32_t ground_attributes() const { return 0; }
};

// A walker's range record: its distance and facing to the player, the fades of an
// event and the flags of how far away it is, kept fresh by the walker's view step.
struct WalkerView {
  // Distance to the player and the heading that faces it (radians).
  std::uint32_t length = 0, bearing = 0;
  // The character's table-row value, and the value it remembers (-1 none yet).
  std::int32_t row_value = 0;
  std::int32_t remembered_value = -1;
  // 1 fading in, 2 out, over fade_steps frames.
  std::uint16_t fade_mode = 0;
  std::int16_t fade_steps = 1;
  // The heading a command turns it toward (radians) and the turn's rate (0: no turn).
  std::uint32_t target_angle = 0;
  std::uint32_t turn_rate = 0;
  // The owner steps only active characters.
  std::uint8_t active = 1;
  std::uint8_t far = 0;
  std::uint8_t spare = 0;
  std::uint8_t near = 1;
  std::uint8_t kept = 0;
  std::uint8_t remembered = 0;
  // The fade value the step writes: how visible the character is.
  std::uint32_t fade = 0x3F800000u;
  ps2f::Vec4 offset;
};

// The fade part of a character's display block: how far the camera's distance and an
// event fade thin it out, and whether it is drawn this frame.
struct WalkerFade {
  // Close-fade radii for a level camera and for one pitched 45 degrees.
  std::uint32_t close_radius_level = 0, close_radius_45 = 0;
  std::uint32_t distance_factor = 0;
  std::uint32_t base_alpha = 0x3F800000u;  // set by the owner
  std::uint32_t shown_alpha = 0;
  // The event fade: its counter runs toward 0 by `step` unless held.
  std::int32_t tint = 0;
  std::uint16_t hold = 0;
  std::int16_t step = 0;
  std::int16_t counter = 0;
  std::uint8_t close_mode = 0;  // 1 enables the close-camera fade
  std::uint8_t drawn = 0;
  // The fade output: on, alpha, then the low three bytes of the tint.
  std::uint8_t fade_on = 0, fade_alpha = 0;
  std::array<std::uint8_t, 3> fade_tint{};
  friend bool operator==(const WalkerFade&, const WalkerFade&) = default;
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
