#pragma once
// The battle's primitive objects: rings of coloured quads around a centre (a weapon tip's
// glow, a gimmick's aura or ring), built on console floats and handed to the renderer as
// a list of commands rather than drawn here, so a test can read every corner.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

struct Scene;
using Slot = std::uint64_t;

// What the renderer and the character poses answer for trails and primitives.
class TrailCallbacks {
 public:
  virtual ~TrailCallbacks() = default;
  // A position into the view's space.
  virtual ps2f::Vec4 transform_point(const ps2f::Vec4& point) { return point; }
  // A centre through the renderer's two point operations (world to placement).
  virtual ps2f::Vec4 place_point(const ps2f::Vec4& point) { return point; }
  // A character node's matrix by name; `ext` asks for the "EXT" variant.
  virtual std::optional<ps2f::Mat4> node_matrix(std::span<const std::uint8_t> /*name*/, bool /*ext*/) {
    return std::nullopt;
  }
  struct SubNode {
    ps2f::Vec4 offset;
    ps2f::Vec4 angles;
  };
  virtual std::optional<SubNode> sub_node(std::span<const std::uint8_t> /*name*/) { return std::nullopt; }
  // The view's three angles, for rings that face the camera.
  virtual ps2f::Vec4 view_angles() { return {}; }
  // A 31-bit random draw.
  virtual std::uint32_t random() { return 0; }
};

struct PrimTemplate {
  std::uint32_t radius = 0, length = 0, width = 0, spread = 0;
  std::uint32_t inner_colour = 0, outer_colour = 0;  // R, G, B, A from the low byte
  std::int16_t flags = 0;                             // bit 0 faces the camera, bit 2 builds geometry
  std::int16_t segments = 0;
  friend bool operator==(const PrimTemplate&, const PrimTemplate&) = default;
};

struct PrimCorner {
  ps2f::Vec4 pos;
  std::uint32_t colour = 0;
  friend bool operator==(const PrimCorner&, const PrimCorner&) = default;
};

// Inner-left, outer-left, inner-right, outer-right, then the colours the fading works from.
struct PrimQuad {
  std::array<PrimCorner, 4> corners{};
  std::uint32_t inner_colour = 0, outer_colour = 0;
  friend bool operator==(const PrimQuad&, const PrimQuad&) = default;
};

enum class PrimKind : std::uint8_t { Place = 1, Close = 2, Quads = 3 };

struct PrimCommand {
  PrimKind kind = PrimKind::Close;
  ps2f::Mat4 matrix{};
  std::uint32_t rgb = 0;
  std::array<std::uint32_t, 4> limits{};
  std::vector<PrimCorner> corners;  // four a quad
  friend bool operator==(const PrimCommand&, const PrimCommand&) = default;
};

struct Prim {
  std::optional<Slot> anchor;
  std::uint64_t owner_word = 0;
  std::vector<PrimQuad> quads;
  ps2f::Mat4 matrix{};
  std::uint32_t rgb = 0;
  std::array<std::uint32_t, 4> limits{};
  std::uint8_t command = 0;
  ps2f::Vec4 pos{};
  std::uint32_t angle_x = 0, angle_y = 0, angle_z = 0;
  std::uint32_t phase = 0, phase2 = 0, phase_seed = 0;
  std::uint32_t radius = 0, scale_a = 0, scale_b = 0, step = 0, tilt = 0, alpha = 0;
  std::uint32_t length = 0, width = 0, spread = 0, jitter_length = 0, jitter_tilt = 0;
  PrimTemplate base;
  std::uint8_t toggle = 0;
  std::int16_t state = 0;  // 0 first frame, 1 running, 2 closing
  std::uint8_t active = 0;
  std::uint8_t open = 0;
  // The owner's two words (a glow keeps its colour index and its timer here).
  std::array<std::int32_t, 2> words{};
  friend bool operator==(const Prim&, const Prim&) = default;

  static Prim make(const PrimTemplate& t, std::optional<Slot> anchor, std::uint64_t owner_word);
  static void restart(Prim& p);
  static void build(Prim& p, TrailCallbacks& cb);
  static void fade_quad(PrimQuad& q, std::uint32_t factor);
  static void emit(Prim& p, TrailCallbacks& cb, std::vector<PrimCommand>& out);
  static void close(Prim& p, std::vector<PrimCommand>& out);
  static void pulse(Prim& p, TrailCallbacks& cb, std::vector<PrimCommand>& out);
  static void orbit(Prim& p, const Scene& scene, TrailCallbacks& cb, std::vector<PrimCommand>& out);
};

// Every quad's corner and base colours: inner and outer.
void paint_corners(Prim& p, std::uint32_t inner, std::uint32_t outer);
// The placement command of the object's matrix, rgb and limits; marks the sequence open.
void place(Prim& p, std::vector<PrimCommand>& out);
// The running steps of a weapon tip's glow and of a gimmick's ring, with no motion of
// their own: the glow places itself and counts its timer (its owner builds, emits and
// closes it), closing when the timer runs out; the ring places, builds, emits and closes.
void glow_step(Prim& p, TrailCallbacks& cb, std::vector<PrimCommand>& out);
void orbit_step(Prim& p, TrailCallbacks& cb, std::vector<PrimCommand>& out);

// Value byte 0, saturation byte 1, hue byte 2; answers red | green << 8 | blue << 16.
std::uint32_t hsv_to_rgb(std::uint32_t hsv);
// The saturation byte times (1.4 - s), the alpha byte times a, then hsv_to_rgb with the
// alpha on top.
std::uint32_t hsv_scale(std::uint32_t hsva, std::uint32_t s, std::uint32_t a);
// Each float times 255.0, truncated and clamped to 0..255.
std::array<std::uint8_t, 3> colour_bytes(std::uint32_t r, std::uint32_t g, std::uint32_t b);

// Screen points in units where 0x8000 is the centre.
struct ScreenPoint {
  std::int32_t x = 0, y = 0, z = 0;
};
// False when check is clear or a depth is negative, or both x lie more than 5632 from the
// centre; else whether p's y, or else q's, lies within 4608 of it.
bool segment_on_screen(const ScreenPoint& p, const ScreenPoint& q, bool check);

}  // namespace tovel::battle
