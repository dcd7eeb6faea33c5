#pragma once
// The field fireflies (kind 9): glowing points that drift near the viewer, fade in and
// out, come back around the viewer or a place when they die, and throw sparks and
// companions of their own, so each firefly is the root of a small tree of at most three
// children. Everything draws from the area's generator in a fixed order, so the same seed
// gives the same swarm.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tovel/world/chara/markers.h"
#include "tovel/world/systems/mod.h"

namespace tovel::systems {

// Where a firefly finds the ground: the current field, a generated field's map, the
// owner's own function of (x, y), or a flat ground at 0.
struct GroundSource {
  enum Tag : std::uint8_t { Current = 0, Map = 1, Owner = 2, Flat = 3 };
  Tag tag = Flat;
  const Field* field = nullptr;
  std::function<std::uint32_t(std::uint32_t, std::uint32_t)> owner;
  std::uint32_t height(std::uint32_t x, std::uint32_t y) const;
};

// What a fireflies update sees of the view: the ground (none in a story map), the focus,
// the view's yaw in `angles.z`, the viewer, the wrap box {x0, y0, x1, y1} around the
// viewer and the precision byte.
struct AmbientContext {
  std::optional<GroundSource> ground;
  ps2f::Vec4 focus, angles, viewer;
  std::array<std::uint32_t, 4> box{};
  std::uint8_t precision = 0;
};

// The kind-9 descriptor: the field flag, the area's 16-byte entries, the count and the
// places it spawns around (none: the field's own points).
struct FireflyParams {
  std::uint8_t field_flag = 0;
  std::vector<std::array<std::uint8_t, 16>> entries;
  std::uint32_t count = 0;
  std::vector<std::string> places;
  std::uint32_t area_index = 0;
};

// One collected glow: the wrapped position, brightness, size and the counter's low bits.
struct FireflyDraw {
  ps2f::Vec4 position;
  std::uint32_t brightness = 0, size = 0;
  std::uint16_t counter = 0;
  friend bool operator==(const FireflyDraw&, const FireflyDraw&) = default;
};

// Boxes of dropped children, kept for the next ones.
using FireflyBoxes = std::vector<std::unique_ptr<chara::Firefly>>;

struct Fireflies {
  std::vector<chara::Firefly> roots;
  const FireflyParams* params = nullptr;
  std::string name;
  std::array<std::uint8_t, 16> entry{};
  bool disabled = false;
  // The frame's collected glows, reused from frame to frame, and the children's spare
  // boxes (room for three a root).
  std::vector<FireflyDraw> draws;
  FireflyBoxes spare;
};

// The point p relative to the viewer with x and y brought into the box, z kept.
ps2f::Vec4 wrap_into_box(const ps2f::Vec4& p, const ps2f::Vec4& viewer, const std::array<std::uint32_t, 4>& box);
// The same point put back as a place of the world beside the centre (z kept, w 1.0): where
// the ambient systems draw what they wrap.
ps2f::Vec4 wrap_beside(const ps2f::Vec4& p, const ps2f::Vec4& centre, const std::array<std::uint32_t, 4>& box);

chara::Firefly firefly_new(Rng& rng, const ps2f::Vec4& velocity, const ps2f::Vec4& point, const GroundSource& ground);
void firefly_update(chara::Firefly& f, const AmbientContext& c, Rng& rng, FireflyBoxes* spare = nullptr);
void firefly_retarget(chara::Firefly& f, Rng& rng, const ps2f::Vec4& centre, const AmbientContext& c);
void firefly_collect(chara::Firefly& f, const AmbientContext& c, std::vector<FireflyDraw>& out);

// The per-type value of a field type and field index; 2 and 3 switch the fireflies off.
std::uint8_t firefly_type_value(std::uint32_t field_type, std::uint32_t field_index);

Built<Fireflies> fireflies_new(const SystemDesc& desc, BuildContext& c);
// One frame of update kind `operation`: only a step, with the area's generator present,
// moves anything; the glows go out as draw commands of code 10, one per item.
void fireflies_update(Fireflies& s, std::uint8_t operation, const AmbientContext& c, Rng* rng, FrameContext& frame);

// ---- The area fireflies (kind 10) ---------------------------------------------------------

// The kind-10 descriptor: its flag byte and the number of swarms it makes. A list entry
// without a record gets these: every list the volumes hold asks for five swarms.
struct AreaFireflyParams {
  std::uint8_t flags = 0;
  std::uint32_t count = 5;
};

// The swarms themselves, which the swarm steps make, move and draw; the area fireflies only
// decide when there are any and hand the frame on.
class SwarmElements {
 public:
  virtual ~SwarmElements() = default;
  // One swarm anywhere in a world of the given size (f32 words), over the ground.
  virtual void spawn(bool digital, std::uint32_t width, std::uint32_t depth, const GroundSource& ground,
                     Rng& rng) = 0;
  virtual void step(const AmbientContext& c, Rng& rng) = 0;
  // Adds the swarms' draw items and answers how many it added.
  virtual std::size_t collect(const AmbientContext& c, Rng& rng) = 0;
  // The swarms anew from a room's data.
  virtual void rebuild(std::span<const std::uint8_t> data, Rng& rng) = 0;
  // The requests the last collect made, which the draw items copy; none by default.
  virtual const std::vector<EffectDraw>* requests() const { return nullptr; }
};

struct AreaFireflies {
  std::shared_ptr<SwarmElements> elements;
  AreaFireflyParams params;
  std::array<std::uint8_t, 16> field_record{};
  // Whether a room's data may bring swarms, and whether they are the digital kind.
  std::uint8_t flag = 0, digital = 0;
  std::size_t made = 0;
};

// Builds the area fireflies: "an area's fireflies" outside a field or a dungeon. The swarms
// come from `make` (none when it is empty); only a field with data makes any at once.
Built<AreaFireflies> area_fireflies_new(const SystemDesc& desc, BuildContext& c,
                                        const std::function<std::shared_ptr<SwarmElements>()>& make);
// Steps (update 0) and draws (updates 0 and 7) the swarms, one draw command of code 9 per
// item; nothing without the area's generator.
void area_fireflies_update(AreaFireflies& s, std::uint8_t operation, const AmbientContext& c, Rng* rng,
                           FrameContext& frame);
// A room event of kind 6 with data brings the room's swarms when the flags allow it.
void area_fireflies_event(AreaFireflies& s, std::uint8_t event, std::span<const std::uint8_t> data, Rng& rng);

}  // namespace tovel::systems
