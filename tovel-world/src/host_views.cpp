// The hosts' views of the characters: where one stands next to the player and how tall
// it is, its points on the picture, the target display's marker, its name label, the
// pending arrival, a reference's position and the player's distance to a point.
#include <algorithm>

#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// The ride's height and the labels' and marker's heights, console floats.
constexpr std::uint32_t kViewRideHeight = 0x42F00000u;  // 120.0
constexpr std::uint32_t kViewLabelRise = 0x3F666666u;   // 0.9
constexpr std::uint32_t kViewMarkerRise = 0x3EE66666u;  // 0.45
constexpr std::uint32_t kViewTopRise = 0x43200000u;     // 160.0
// The arrow circles the picture's centre at 384 pixels.
constexpr std::uint32_t kViewArrowCentre = 0x43800000u;  // 256.0
constexpr std::uint32_t kViewArrowRadius = 0x43C00000u;  // 384.0
// A member's character record in the save image: ids below 18 in the first table, the
// rest in the second.
constexpr std::uint32_t kViewRecordSize = 220;
constexpr std::uint32_t kViewFirstRecords = 29832;
constexpr std::uint32_t kViewLaterRecords = 31340;
constexpr std::int32_t kViewFirstRecordCount = 18;

battle::FieldBounds view_wrap_bounds(const Bounds& b) { return {b.x0, b.y0, b.x1, b.y1}; }

ps2f::Vec4 view_raised(std::uint32_t rise) { return {0, 0, rise, 0}; }

// The camera record the world's camera mode looks through: 3 the event record, 2 the
// second, any other mode the first.
const battle::CameraState& view_camera_record(const battle::Camera& camera) {
  if (camera.selector == 3) return camera.presets[2];
  if (camera.selector == 2) return camera.presets[1];
  return camera.presets[0];
}

// The 16-bit screen angle of the line from a to b.
std::uint16_t view_screen_angle(const systems::GsProjection& a, const systems::GsProjection& b) {
  const std::uint32_t dy = ps2f::from_i32(b.y - a.y), dx = ps2f::from_i32(b.x - a.x);
  return static_cast<std::uint16_t>(chara::world_radians_to_angle(libm::atan2f(dy, dx)));
}

}  // namespace

std::optional<CharView> WorldState::view_of(const CharRef& ref) {
  ps2f::Vec4 position;
  std::uint32_t height = 0;
  switch (ref.tag()) {
    case CharTag::Npc:
    case CharTag::Object: {
      // The cast answers where its people stand as they are.
      CastGuard guard(cast);
      const FoundChara found = guard.cast().find({this, ref});
      if (!found.found()) return std::nullopt;
      return CharView{found.position, found.reach};
    }
    case CharTag::Member:
    case CharTag::Scene: {
      const auto slot = resolve_char(ref);
      if (!slot) return std::nullopt;
      // A listed slot past the scene's count is a broken invariant of world combat.
      const battle::Chara& chara = combat.scene.at(*slot);
      position = chara.pos;
      height = static_cast<std::uint32_t>(chara.head().word24);
      break;
    }
    case CharTag::Ride:
      if (!ride.ride_record) return std::nullopt;
      position = ride.ride_record->position;
      height = kViewRideHeight;
      break;
    default: return std::nullopt;
  }
  const battle::Wrapped near = battle::wrap_near(view_wrap_bounds(wrap_bounds()), player_reference(), position);
  return CharView{near.offset, height};
}

std::optional<ScreenPoint> WorldState::screen_point(const CharRef& ref) {
  const auto view = view_of(ref);
  if (!view) return std::nullopt;
  const systems::GsProjection p = systems::project_to_gs(camera.view_projection, view->position,
                                                         view_raised(ps2f::mul(kViewLabelRise, view->height)), 0);
  return ScreenPoint{chara_present(ref), p.ok, p.x, p.y};
}

systems::GsProjection WorldState::screen_point_at(const CharRef& ref, std::uint32_t factor,
                                                  std::uint32_t window_mode) {
  const auto view = view_of(ref);
  if (!view) return {};
  return systems::project_to_gs(camera.view_projection, view->position, view_raised(ps2f::mul(factor, view->height)),
                                window_mode);
}

std::optional<HudPlacement> WorldState::hud_placement(std::uint64_t slot) const {
  if (slot >= combat.scene.slot_count()) return std::nullopt;
  const battle::Chara& chara = combat.scene.at(slot);
  const ps2f::Vec4 player = player_reference();
  // 1. The character next to the player.
  const ps2f::Vec4 at = battle::wrap_near(view_wrap_bounds(wrap_bounds()), player, chara.pos).offset;
  // The head's size word holds the character's height as a float.
  const auto height = static_cast<std::uint32_t>(chara.head().word24);
  const ps2f::Mat4& vp = camera.view_projection;
  HudPlacement out;
  // 2 to 4. The marker point at half the height, the point above the head in the visible
  // picture, and the head.
  const systems::GsProjection mid = systems::project_to_gs(vp, at, view_raised(ps2f::mul(kViewMarkerRise, height)), 0);
  const systems::GsProjection top = systems::project_to_gs(vp, at, view_raised(kViewTopRise), 1);
  const systems::GsProjection head = systems::project_to_gs(vp, at, view_raised(ps2f::mul(kViewLabelRise, height)), 0);
  out.on_screen = mid.ok;
  out.x = mid.x;
  out.window_class = top.ok ? top.window_class : 0;
  out.y = head.ok ? head.y : 0;
  // 5. The arrow around the centre points from the player toward the character as the
  // camera looks.
  const std::uint32_t a = ps2f::sub(battle::heading(player, at), view_camera_record(camera.camera).yaw_radians);
  out.marker_x = ps2f::to_i32(ps2f::sub(kViewArrowCentre, ps2f::mul(kViewArrowRadius, libm::sinf(a))));
  out.marker_y = ps2f::to_i32(ps2f::sub(kViewArrowCentre, ps2f::mul(kViewArrowRadius, libm::cosf(a))));
  // 6. The lines from the marker point up to the head and to the point above it.
  out.head_angle = view_screen_angle(mid, head);
  out.top_angle = view_screen_angle(mid, top);
  // 7. A party character's marker is the (id, slot) entry of its id; its own slot's wins.
  if (chara.head().flags & battle::kPartySides) {
    const std::int32_t id = chara.head().char_id;
    for (std::size_t i = 0; i < combat.pairs.size(); ++i) {
      if (combat.pairs[i].id != id) continue;
      if (!out.marker) out.marker = static_cast<std::uint32_t>(i);
      if (combat.pairs[i].slot == slot) {
        out.marker = static_cast<std::uint32_t>(i);
        break;
      }
    }
  }
  return out;
}

std::optional<NameLabel> WorldState::name_label(const CharRef& ref) {
  const auto view = view_of(ref);
  if (!view) return std::nullopt;
  NameLabel label{.ref = ref, .height = view->height};
  switch (ref.tag()) {
    case CharTag::Member: {
      const std::int32_t id = ref.id();
      if (id >= 0) {
        label.name = std::string(text(static_cast<std::size_t>(id)));
        const std::uint32_t base = id < kViewFirstRecordCount ? kViewFirstRecords : kViewLaterRecords;
        label.save_offset = base + kViewRecordSize * static_cast<std::uint32_t>(id);
      }
      if (const auto slot = resolve_char(ref)) label.flags = combat.scene.at(*slot).head().flags;
      break;
    }
    case CharTag::Scene: {
      // A foe's name is the console's own bytes; a slot without one shows none.
      const battle::CharaHead& head = combat.scene.at(ref.slot()).head();
      if (head.name) label.name.assign(head.name->begin(), head.name->end());
      label.flags = head.flags;
      break;
    }
    case CharTag::Npc:
    case CharTag::Object: {
      CastGuard guard(cast);
      const FoundChara found = guard.cast().find({this, ref});
      label.name = found.name;
      label.value = found.angle;
      break;
    }
    default: break;
  }
  return label;
}

std::optional<ArrivalInfo> WorldState::arrival_info() {
  if (talk.current.is_none()) return std::nullopt;
  const CharRef ref = talk.current;
  const auto code = ref.event_code();
  if (!code) return std::nullopt;
  return ArrivalInfo{*code, name_label(ref), chara_number(ref)};
}

std::optional<ps2f::Vec4> WorldState::reference_point(std::int32_t kind, std::int16_t value,
                                                      const ObjectSource& objects) const {
  return reference_position(kind, value, *this, objects);
}

std::uint32_t WorldState::player_distance(const ps2f::Vec4& point) const {
  const ps2f::Vec4 player = player_reference();
  const ps2f::Vec4 near = battle::wrap_near(view_wrap_bounds(wrap_bounds()), player, point).offset;
  return battle::distance_2d(volume, near, player);
}

}  // namespace tovel::world
