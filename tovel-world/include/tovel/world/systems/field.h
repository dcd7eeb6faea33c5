#pragma once
// Bodies of the field's ambient kinds the areas share: the zone filter (kind 27), which
// picks by the camera's place which statics objects draw and which action group runs,
// and the movement adapter the breath steps of world combat move with.
#include <cstdint>
#include <memory>
#include <optional>

#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/area/named.h"
#include "tovel/world/systems/items.h"
#include "tovel/world/systems/mod.h"

namespace tovel::chara {
class HitSet;
}

namespace tovel::systems {

// The air layer (kind 14): the animated text object of "sfzair1" hung a distance ahead
// of the view, turned with the camera. Without the file or its clip it draws nothing.
struct AirLayer {
  std::shared_ptr<const desktop::QrsFile> file;
  std::optional<area::NamedInstance> object;
  std::int32_t object_id = 0;
  std::size_t clip = 0;
  std::uint32_t time = 0;
  std::uint32_t distance = 0;
  ps2f::Mat4 matrix = ps2f::Mat4::identity();
};
AirLayer air_layer_build(const AirLayerParams& params, const BuildContext& c);
// The placement a distance ahead of the view at the camera's angles, kept within the
// bounds around the view position.
ps2f::Mat4 air_layer_matrix(std::uint32_t distance, const ps2f::Vec4& view, const ps2f::Vec4& angles,
                            const battle::FieldBounds& bounds);
// Pass 0 places and steps the layer and asks for its draw (code 3 at layer 30).
void air_layer_update(AirLayer& s, std::uint8_t operation, FrameContext& frame);
// The layer's model at its placement, at 0.7 alpha.
std::optional<DrawEntry> air_layer_item(const AirLayer& s);

// The zone filter's three values, as its 12 bytes hold them.
struct Zones {
  std::int32_t a = 0;      // in zone A
  std::int32_t b = 0;      // 2 in zone B, else 0
  std::int32_t north = 0;  // north of 1600.0
  friend bool operator==(const Zones&, const Zones&) = default;
};
Zones zones_of(const ZoneSwitch& state);
// Pass 2: the zones of the camera's point (x, y as f32).
Zones find_zones(std::uint32_t x, std::uint32_t y);
// Pass 3 for one item of a category (1 to 3): the id it draws as, or none when the zones
// leave it out.
std::optional<std::int64_t> zone_item(const Zones& zones, std::uint8_t category, std::int64_t id, std::uint32_t x,
                                      std::uint32_t y);
// The kind's update: pass 2 finds the zones, pass 3 (category in byte 1) emits the
// statics items that pass and, for category 3 outside the south-west corner, the values
// of action group 3.
void zone_filter_update(ZoneSwitch& state, const UpdateMessage& message, FrameContext& frame, OtherSystems others);

// How the breath steps move: the distance to the first hit along a segment (-1.0 when
// nothing is hit), the ground under a point, the nearest image of a point beside the
// reference, and an offset put back inside the bounds.
class BreathMovement {
 public:
  virtual ~BreathMovement() = default;
  virtual std::uint32_t hit_distance(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask) = 0;
  virtual std::uint32_t ground_height(const ps2f::Vec4& point, std::uint32_t mask) = 0;
  virtual ps2f::Vec4 wrap_offset(const ps2f::Vec4& point) const = 0;
  virtual ps2f::Vec4 wrap_into(const ps2f::Vec4& offset) const = 0;
};

// The adapter over an area's collision, around a reference point within bounds.
class HitSetBreath final : public BreathMovement {
 public:
  HitSetBreath(chara::HitSet& hits, const ps2f::Vec4& reference, const battle::FieldBounds& bounds)
      : hits_(hits), reference_(reference), bounds_(bounds) {}
  std::uint32_t hit_distance(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask) override;
  std::uint32_t ground_height(const ps2f::Vec4& point, std::uint32_t mask) override;
  ps2f::Vec4 wrap_offset(const ps2f::Vec4& point) const override;
  ps2f::Vec4 wrap_into(const ps2f::Vec4& offset) const override;

 private:
  chara::HitSet& hits_;
  ps2f::Vec4 reference_;
  battle::FieldBounds bounds_;
};

}  // namespace tovel::systems
