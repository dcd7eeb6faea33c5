#pragma once
// The effect engine's only view of the scene around it. Everything an effect needs to
// know (random numbers, where characters stand, the camera, the map's wrap window) it
// asks its host; everything it wants done (a hit, a sound, a screen shake) it reports as
// a HostRequest. The game's area host and the cut-scene player each implement it; the
// host is lent to every world operation, never owned. Floats are console float bits.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {
struct Camera;
}

namespace tovel::effect {

// A position with nothing to say: the origin, w 1.0.
inline constexpr ps2f::Vec4 kUnitW{0, 0, 0, 0x3F800000u};
// Half the arc either side of the camera's line within which effects count as in view.
inline constexpr std::uint16_t kViewArc = 0x3000;

namespace tag {
inline constexpr std::uint32_t kHitA = 0, kHitB = 1, kSoundAt = 2, kSound = 3, kScreen = 4, kSoundAtWith = 5,
                               kSoundWith = 6, kSignal = 7, kHitC = 8, kHitD = 9, kHitE = 10, kRelease = 11,
                               kBossWord = 12, kScreenFlash = 12;
}

// Eleven words: the tag, then the payload the tag lays out. Unused words stay zero.
struct HostRequest {
  std::array<std::uint32_t, 11> words{};
  std::uint32_t tag() const { return words[0]; }
  friend bool operator==(const HostRequest&, const HostRequest&) = default;
};

struct Projection {
  std::uint64_t palette_base = 0x00000F1800000160ull;
  std::uint64_t depth_word = 224;
  std::uint32_t near_z = 0x41000000u;     // 8.0
  std::uint32_t far_z = 0x49800000u;      // 1048576.0
  std::uint32_t fog_near = 0x3DCCCCCDu;   // 0.1
  std::uint32_t fog_far = 0x4B7FFFFFu;    // 16777215.0
  std::uint32_t fog_start = 0, fog_end = 0;
  std::uint32_t fog_low = 0, fog_high = 0, fog_slope = 0, fog_offset = 0;
  std::uint32_t fog_colour = 0;
  friend bool operator==(const Projection&, const Projection&) = default;
};

// One frame's camera as the effects see it.
struct EffectView {
  ps2f::Mat4 camera_matrix;
  ps2f::Mat4 world_to_screen;
  Projection projection;
  ps2f::Vec4 fade_eye;  // where fading distances are measured from
  ps2f::Vec4 eye;
  ps2f::Vec4 target;

  // The view of a camera record: its two matrices and the camera's selected preset.
  static EffectView from_camera(const ps2f::Mat4& camera_matrix, const ps2f::Mat4& world_to_screen,
                                const battle::Camera& camera);
  friend bool operator==(const EffectView&, const EffectView&) = default;
};

// A host's fog for the effect layers: near, far, start and end, and a 24-bit colour.
struct ProjectionOverride {
  std::uint32_t present = 0;
  std::uint32_t near = 0, far = 0, start = 0, end = 0;
  std::uint32_t colour = 0;
};

// The defaults with their fog terms derived: no fog.
Projection default_projection();
// The four fog distances and the colour set, the fog terms derived again.
void set_projection(EffectView& view, std::uint32_t near, std::uint32_t far, std::uint32_t start,
                    std::uint32_t end, std::uint32_t colour);
EffectView with_override(EffectView view, const ProjectionOverride& override);

class EffectHost {
 public:
  virtual ~EffectHost() = default;

  virtual std::uint32_t random() = 0;  // 31 bits
  virtual ps2f::Vec4 subject_position() = 0;
  virtual ps2f::Vec4 bounds() = 0;  // x0, y0, x1, y1
  virtual const EffectView& view() = 0;
  virtual ps2f::Vec4 chara_position(std::uint32_t chara) = 0;
  virtual ps2f::Vec4 object_position(std::uint32_t object) = 0;
  virtual std::uint32_t chara_height(std::uint32_t chara) = 0;
  virtual std::uint32_t chara_width(std::uint32_t chara) = 0;
  virtual bool chara_flag(std::uint32_t chara) = 0;  // false: the character is gone
  virtual std::uint32_t chara_flags(std::uint32_t chara) = 0;
  virtual std::int32_t party_index(std::uint32_t chara) = 0;
  virtual std::uint32_t fly_panel_line(std::uint32_t) { return 0; }
  virtual bool fly_panel_ready(std::uint32_t) { return true; }
  virtual bool fly_panel_active(std::uint32_t) { return false; }
  virtual std::uint32_t chara_size_class(std::uint32_t chara) = 0;
  virtual std::int32_t chara_param(std::uint32_t chara, std::uint32_t which) = 0;
  virtual std::uint32_t chara_state(std::uint32_t chara) = 0;
  virtual std::uint32_t battle_random() = 0;
  // As many battle randoms as `out` holds, in the order that many battle_random calls
  // give them: a bolt takes three dozen at once, and a host that draws them in one call
  // saves a call apiece. A host that overrides battle_random and not this keeps its order.
  virtual void battle_randoms(std::span<std::uint32_t> out) {
    for (std::uint32_t& r : out) r = battle_random();
  }
  virtual ps2f::Vec4 chara_point(std::uint32_t chara, std::uint16_t code) = 0;
  virtual std::uint32_t chara_value(std::uint32_t index, std::int16_t code) = 0;
  virtual ps2f::Vec4 wrapped_origin(std::uint32_t chara) = 0;
  virtual std::optional<std::uint32_t> paired_chara(std::uint32_t) { return std::nullopt; }
  virtual std::uint32_t ground_query(const ps2f::Vec4& point) = 0;
  virtual std::uint32_t chara_value_of(std::int16_t kind, std::int16_t code, std::uint32_t index) = 0;
  virtual std::array<std::uint32_t, 3> time_pair() = 0;
  virtual std::uint32_t host_value() = 0;
  // 9900.0: no ground.
  virtual std::uint32_t ground_below(const ps2f::Vec4&) { return 0x461AB000u; }
  virtual std::uint32_t ground_query_mask(const ps2f::Vec4& point, std::uint32_t mask) = 0;
  // -1.0: no hit.
  virtual std::uint32_t ground_hit(const ps2f::Vec4&, ps2f::Vec4&, std::uint32_t) { return 0xBF800000u; }
  virtual ps2f::Vec4 camera_angles(const ps2f::Vec4& angles) = 0;
  virtual void request(const HostRequest& request) = 0;
};

// The console's 64-bit generator: x := x × 6364136223846793005 + 1, bits 32 to 62 out.
struct Lcg31 {
  std::uint64_t state = 0;
  std::uint32_t next();
};

// The cut-scene's host: a scene with no characters, no ground and no battle, only its
// own random generator and the view its player builds each frame. The player hands it
// its one random state, which its specials draw from as well; a seed gives the host a
// state of its own.
class FixedEffectHost : public EffectHost {
 public:
  explicit FixedEffectHost(std::uint64_t seed = 0) : rng_{seed} {}
  FixedEffectHost(std::uint64_t& state, const EffectView& view) : shared_(&state), view_(view) {}
  void set_view(const EffectView& view) { view_ = view; }
  std::uint64_t random_state() const { return shared_ ? *shared_ : rng_.state; }

  std::uint32_t random() override;
  ps2f::Vec4 subject_position() override;
  ps2f::Vec4 bounds() override;
  const EffectView& view() override { return view_; }
  ps2f::Vec4 chara_position(std::uint32_t) override;
  ps2f::Vec4 object_position(std::uint32_t) override { return {}; }
  std::uint32_t chara_height(std::uint32_t) override { return 0; }
  std::uint32_t chara_width(std::uint32_t) override { return 0; }
  bool chara_flag(std::uint32_t) override { return true; }
  std::uint32_t chara_flags(std::uint32_t) override { return 0; }
  std::int32_t party_index(std::uint32_t) override { return -1; }
  std::uint32_t chara_size_class(std::uint32_t) override { return 0; }
  std::int32_t chara_param(std::uint32_t, std::uint32_t) override { return -1; }
  std::uint32_t chara_state(std::uint32_t) override { return 0; }
  std::uint32_t battle_random() override { return 0; }
  ps2f::Vec4 chara_point(std::uint32_t, std::uint16_t code) override;
  std::uint32_t chara_value(std::uint32_t, std::int16_t) override { return 1; }
  ps2f::Vec4 wrapped_origin(std::uint32_t) override;
  std::uint32_t ground_query(const ps2f::Vec4&) override { return 0; }
  std::uint32_t chara_value_of(std::int16_t, std::int16_t, std::uint32_t) override { return 1; }
  std::array<std::uint32_t, 3> time_pair() override { return {1, 0, 0}; }
  std::uint32_t host_value() override { return 0; }
  std::uint32_t ground_query_mask(const ps2f::Vec4& point, std::uint32_t) override { return point.z; }
  ps2f::Vec4 camera_angles(const ps2f::Vec4& angles) override { return angles; }
  void request(const HostRequest&) override {}

 private:
  Lcg31 rng_;
  std::uint64_t* shared_ = nullptr;
  EffectView view_{ps2f::Mat4::identity(), ps2f::Mat4::identity(), default_projection(), {}, {}, {}};
};

// The wrapped world: positions repeat every window width in x and y.
std::uint32_t wrap_range(std::uint32_t v, std::uint32_t lo, std::uint32_t hi);
std::uint32_t wrap_toward(std::uint32_t coordinate, std::uint32_t offset, std::uint32_t origin, std::uint32_t lo,
                          std::uint32_t hi);
// The point's offset from the origin in the wrapped world (z kept, w 1.0).
ps2f::Vec4 wrap_position(const ps2f::Vec4& point, const ps2f::Vec4& origin, const ps2f::Vec4& bounds);
// The image of the point nearest the origin.
ps2f::Vec4 wrap_into_view(const ps2f::Vec4& point, const ps2f::Vec4& origin, const ps2f::Vec4& bounds);

// One axis of the window, its edges and widths worked out once: the same results as
// wrap_range and wrap_toward on its bounds, for the many points of one frame.
struct WrapAxis {
  std::uint32_t mid = 0, low_edge = 0, high_edge = 0, width = 0, back = 0;

  static WrapAxis make(std::uint32_t lo, std::uint32_t hi);
  std::uint32_t range(std::uint32_t v) const;
  // Inline: bolts and rings bring every point they place into view through it.
  std::uint32_t toward(std::uint32_t coordinate, std::uint32_t offset, std::uint32_t origin) const {
    if (ps2f::lt(origin, mid)) {
      if (ps2f::lt(high_edge, offset)) return ps2f::add(coordinate, back);
    } else if (ps2f::lt(offset, low_edge)) {
      return ps2f::add(coordinate, width);
    }
    return coordinate;
  }
};

// The window about one origin: wrap_position and wrap_into_view for many points.
struct Wrap {
  ps2f::Vec4 origin;
  WrapAxis x, y;

  static Wrap make(const ps2f::Vec4& origin, const ps2f::Vec4& bounds);
  ps2f::Vec4 position(const ps2f::Vec4& point) const;
  ps2f::Vec4 into_view(const ps2f::Vec4& point) const;
  // A local point plus the origin, x and y toward the image in view, at height z; w is 1,
  // so its sum is never taken. Inline for the points of every bolt.
  ps2f::Vec4 world(const ps2f::Vec4& local, std::uint32_t z) const {
    return {x.toward(ps2f::add(local.x, origin.x), local.x, origin.x),
            y.toward(ps2f::add(local.y, origin.y), local.y, origin.y), z, ps2f::kOne};
  }
};

// The view test of one frame made once: the camera's two points wrapped about the
// origin and the bearing between them, so each point costs one bearing of its own.
struct ViewTest {
  Wrap wrap;
  ps2f::Vec4 from;
  std::uint32_t centre = 0;  // the bearing from a to b in 16-bit units
  std::uint16_t arc = 0;

  static ViewTest make(const ps2f::Vec4& origin, const ps2f::Vec4& bounds, const ps2f::Vec4& a, const ps2f::Vec4& b,
                       std::uint16_t arc);
  bool contains(const ps2f::Vec4& point) const;
  // The two halves of contains, for bearings taken many at once: the wrapped offset of
  // the point from a, and whether a bearing (radians) to it lies within the arc.
  ps2f::Vec4 steps_to(const ps2f::Vec4& point) const;
  bool within(std::uint32_t bearing) const;
  // contains for a point whose steps_to are (x, y), worked out beforehand.
  bool sees(std::uint32_t x, std::uint32_t y) const;
};

// Whether the point, seen from a, lies strictly within ±arc (16-bit angle) of b, all
// measured as wrapped offsets from the origin in the ground plane.
bool in_view(const ps2f::Vec4& point, const ps2f::Vec4& origin, const ps2f::Vec4& bounds, const ps2f::Vec4& a,
             const ps2f::Vec4& b, std::uint16_t arc);

}  // namespace tovel::effect
