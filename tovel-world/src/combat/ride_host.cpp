// The ridden creature's services in a fight, over the frame's battle context and the
// ride record.
#include "tovel/world/combat/ride_host.h"

#include <algorithm>
#include <cstring>

#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/combat/motion.h"
#include "tovel/world/hit.h"

namespace tovel::world {
namespace {

// The hit set finds the creature's body by this id, and ride_end removes it under the same volume
// id, so the two have to agree.
constexpr auto kRideBodyId = static_cast<std::int32_t>(battle::kRideVolumeId);
// The camera preset the rider steers under, and the style whose follow keeps clear of
// the meshes.
constexpr std::uint8_t kRideSteerSelector = 1;
constexpr std::int32_t kRideFollowBehind = 3;
// Report kinds of the battle ride.
constexpr std::uint8_t kRideVelocity = 0, kRideZone = 1, kRideBodyReport = 2, kRideStepReport = 3, kRideCameraReport = 6,
                        kRideCreated = 7;
// Where the camera report's flag goes in the aim's flag word.
constexpr std::uint32_t kRideAimFlagShift = 18;
constexpr std::uint8_t kRideEventTag = 22;
// The one candidate type that selects the circles; charge_candidates reads the objects for any
// other value.
constexpr std::int32_t kRidePortals = 2;

// The result points into the hit set's own list, so callers copy the entry before they change or
// remove it. Null stands for both a missing hit set and an unlisted body, which is why a non-null
// result also proves the hit set is there.
const chara::HitEntry* listed_ride_body(const hit::HitSet* hits) {
  if (!hits) return nullptr;
  const auto bodies = hits->bodies();
  const auto it = std::ranges::find(bodies, kRideBodyId, &chara::HitEntry::id);
  return it == bodies.end() ? nullptr : &*it;
}

// Copied with memcpy because the byte array need not be aligned for a 32-bit read; `at` has to
// leave four bytes before the event's end.
std::uint32_t ride_event_word(const battle::BodyEvent& e, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, e.data() + at, 4);
  return v;
}

// Lowest byte first: a payload of 0x0201 gives bytes 1, 2 and then zeros, so the payload's low
// half is the word at 0 and its high half the word at 4 on a little-endian host.
battle::BodyEvent ride_event_bytes(std::uint64_t payload) {
  battle::BodyEvent e{};
  for (std::size_t i = 0; i < e.size(); ++i) e[i] = static_cast<std::uint8_t>(payload >> (8 * i));
  return e;
}

std::string ride_name_text(const battle::Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace

std::uint32_t CombatRideHost::ground_height(const ps2f::Vec4& point, std::uint32_t mode) {
  return cx_.ground_height(point, mode);
}

std::uint32_t CombatRideHost::ground_attribute(const ps2f::Vec4&) { return cx_.ground_kind(); }

// The point plays no part: the answer is the attribute of the hit set's last hit, so it depends on
// which query ran before. Without hits it is 0.
std::int32_t CombatRideHost::zone_test(const ps2f::Vec4&) {
  if (!cx_.hits || cx_.hits->hit_total() == 0) return 0;
  return static_cast<std::int32_t>(cx_.hits->last_hit().attribute);
}

std::uint32_t CombatRideHost::line_test(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mode) {
  return cx_.ray_distance(from, to, mode, true);
}

// Tries the creature's next position against the hit set without moving the listed entry from
// here: a copy takes the position, and the push it receives goes back into the contact. With no
// body registered the push stays as the caller left it.
bool CombatRideHost::body_collision(battle::RideContact& contact) {
  const chara::HitEntry* listed = listed_ride_body(cx_.hits);
  if (!listed) return false;
  chara::HitEntry body = *listed;
  body.position = contact.next;
  const std::uint32_t result = cx_.hits->ground_at(body);
  contact.push = body.push;
  return (result & 1u) != 0;
}

// The record's mode follows the request and not the list: ride_end removes the volume only while
// mode is 1. Without a hit set the mode keeps its old value.
void CombatRideHost::register_body(const battle::RideContact& contact, bool on, std::uint32_t range) {
  if (!cx_.hits) return;
  if (on) {
    record_.mode = 1;
    // A repeated registration adds no second body; the listed one keeps its position and radius.
    if (listed_ride_body(cx_.hits)) return;
    chara::HitEntry body;
    body.position = contact.next;
    body.radius = range;
    body.id = kRideBodyId;
    cx_.hits->add_body(body);
    return;
  }
  record_.mode = 0;
  if (const chara::HitEntry* listed = listed_ride_body(cx_.hits)) {
    // A copy, since the pointer leads into the very list that remove_body changes.
    chara::HitEntry body = *listed;
    cx_.hits->remove_body(body);
  }
}

// The point is first brought to its near copy and then wrapped; the flag is true when the outcome
// differs from the point given.
battle::RideWrap CombatRideHost::wrap_into(const ps2f::Vec4& point) {
  const ps2f::Vec4 back = cx_.wrap_point(cx_.near_point(point));
  return {back, back != point};
}

bool CombatRideHost::rider_steering() { return cx_.camera && cx_.camera->selector == kRideSteerSelector; }

// Angles here are float bits held in integer words, so the sum has to go through ps2f::add; a
// plain + would add the bit patterns.
std::uint32_t CombatRideHost::camera_heading(std::uint32_t stick_angle) {
  return cx_.camera ? ps2f::add(cx_.camera->angles().z, stick_angle) : stick_angle;
}

std::optional<std::uint32_t> CombatRideHost::lock_angle() {
  if (!cx_.camera) return std::nullopt;
  const battle::CameraState& preset = cx_.camera->selected();
  if (preset.lock != 1) return std::nullopt;
  return preset.locked_heading;
}

// Clears the lock in the player camera's selected preset, while lock_angle reads the lock through
// the context's other camera pointer.
void CombatRideHost::lock_follow(std::int16_t) {
  if (battle::CameraState* preset = current_preset()) preset->lock = 0;
}

void CombatRideHost::steered_pose(const battle::MoggleRide& ride) {
  cx_.actor_position = ride.position;
  if (!cx_.player_camera) return;
  const ps2f::Vec4 a = cx_.view_angles();
  motion::motion_steps(*cx_.state).camera_follow(*cx_.player_camera, ride.position, {a.x, a.y, a.z}, cx_.entry_info);
}

// The actor position is written in any case; the camera follows only under the rider's selector
// and when preset 0 has the follow-behind style. Otherwise its pose is left alone.
void CombatRideHost::free_pose(const battle::MoggleRide& ride) {
  cx_.actor_position = ride.position;
  battle::Camera* camera = cx_.player_camera;
  if (!camera || camera->selector != kRideSteerSelector || camera->presets[0].style != kRideFollowBehind) return;
  motion::motion_steps(*cx_.state).camera_follow_probed(*camera, ride.position, cx_.entry_info, cx_.town_kind, cx_.hits);
}

std::uint32_t CombatRideHost::camera_value(const ps2f::Vec4&, std::uint32_t fallback) { return fallback; }

battle::RideCameraCheck CombatRideHost::camera_distance(const ps2f::Vec4& point, std::uint32_t a, std::uint32_t b,
                                                        std::uint32_t far, std::uint32_t near) {
  if (!cx_.camera) return {};
  const battle::CameraState& preset = cx_.camera->selected();
  // Both points are wrapped about the same origin, so that a rider and a camera target on opposite
  // sides of the area's seam are not measured across the whole area.
  const ps2f::Vec4 p = battle::wrap_offset(cx_.bounds, cx_.wrap_origin, point).offset;
  const ps2f::Vec4 q = battle::wrap_offset(cx_.bounds, cx_.wrap_origin, preset.target).offset;
  bool flag = false;
  const std::uint32_t factor = battle::approach_factor(cx_.camera->sqrt_selector, p, q,
                                                       static_cast<std::uint16_t>(preset.yaw), a, b, far, near, flag);
  return {factor, flag};
}

void CombatRideHost::set_layer(std::uint32_t layer, std::string_view name) {
  if (!record_.model) return;
  const std::optional<std::size_t> at = record_.model->find(name);
  if (!at) return;
  // emplace discards the old pose, so the clip starts from a fresh one; a name the model lacks has
  // already returned and leaves the running clip untouched.
  chara::Pose& pose = record_.bodies[layer & 1u].pose.emplace();
  pose.clip = *at;
  if (layer != 0) record_.events.clear();
}

std::int32_t CombatRideHost::advance_layer(std::uint32_t layer, std::uint16_t speed) {
  std::optional<chara::Pose>& pose = record_.bodies[layer & 1u].pose;
  // 0 means both "still running" and "nothing to play", so a caller waiting for 1 never gets it
  // from a layer without a valid clip.
  if (!record_.model || !pose || pose->clip >= record_.model->anims.size()) return 0;
  pose->speed = speed;
  const auto [ended, passed] = pose->advance_events(*record_.model);
  // The events are replaced, not gathered: footstep_events sees just those passed in the latest
  // advance. Layer 0 leaves the list alone.
  if (layer != 0) {
    record_.events.clear();
    for (const std::uint64_t e : passed) record_.events.push_back(ride_event_bytes(e));
  }
  return ended ? 1 : 0;
}

std::vector<std::pair<std::uint8_t, std::uint8_t>> CombatRideHost::footstep_events() {
  std::vector<std::pair<std::uint8_t, std::uint8_t>> out;
  out.reserve(record_.events.size());
  for (const battle::BodyEvent& e : record_.events)
    out.emplace_back(static_cast<std::uint8_t>(ride_event_word(e, 0)), static_cast<std::uint8_t>(ride_event_word(e, 4)));
  return out;
}

// Failure gives the origin with w set to one, never an empty optional, so a caller can't tell a
// missing node by testing for a value.
std::optional<ps2f::Vec4> CombatRideHost::node_position(std::string_view name) {
  const ps2f::Vec4 none{0, 0, 0, ps2f::kOne};
  const std::optional<chara::Pose>& pose = record_.bodies[1].pose;
  if (!record_.model || !pose || pose->clip >= record_.model->anims.size()) return none;
  const std::optional<std::int32_t> node = record_.model->object_index(name);
  if (!node) return none;
  const ps2f::Mat4 root = ps2f::Mat4::from_translation(record_.state.position);
  const chara::NodeWorld nodes = pose->evaluate(*record_.model, root, std::span<const std::int32_t>(&*node, 1));
  const auto it = nodes.find(*node);
  if (it == nodes.end()) return none;
  const ps2f::Vec4& at = it->second[3];
  return ps2f::Vec4{at.x, at.y, at.z, ps2f::kOne};
}

std::uint32_t CombatRideHost::random() { return random_.next_u32(); }

std::vector<battle::ChargeCandidate> CombatRideHost::charge_candidates(std::int32_t type) {
  const std::vector<battle::Slot>& slots = type == kRidePortals ? around_.circles : around_.objects;
  const battle::Scene& scene = cx_.state->scene;
  std::vector<battle::ChargeCandidate> out;
  for (const battle::Slot slot : slots) {
    // Checked before scene.at, which needs a slot inside the scene. A slot in range but not listed
    // still comes out, marked unusable.
    if (slot >= scene.slot_count()) continue;
    const battle::Chara& c = scene.at(slot);
    out.push_back({.position = c.pos,
                   .name = ride_name_text(cx_.chara_name(slot)),
                   .usable = scene.contains(slot),
                   .done = c.state != 0});
  }
  return out;
}

// The end point is first moved to its copy nearest the start, so the distance runs the short way
// over the seam.
std::uint32_t CombatRideHost::distance(const ps2f::Vec4& from, const ps2f::Vec4& to) {
  const std::uint8_t sel = record_.tables ? record_.tables->volume : 0;
  return battle::distance_2d(sel, from, battle::wrap_near(cx_.bounds, from, to).offset);
}

// Objects are searched before circles and the first equal name wins, usable or not; without a
// match the step's own target is returned, which may be empty.
std::optional<ps2f::Vec4> CombatRideHost::target_position(std::string_view name) {
  for (const std::int32_t type : {0, kRidePortals})
    for (const battle::ChargeCandidate& c : charge_candidates(type))
      if (c.name == name) return c.position;
  return target_;
}

std::string CombatRideHost::name_lookup(std::int32_t) { return {around_.name.begin(), around_.name.end()}; }

// Reports with a home in the hit set, the record or the step's outputs are stored there; other
// kinds, such as 4 and 5, go out as combat events.
void CombatRideHost::push_event(const battle::RideEvent& e) {
  const ps2f::Vec4 first = e.points.empty() ? ps2f::Vec4{} : e.points[0];
  switch (e.kind) {
    case kRideVelocity:
      if (cx_.hits) cx_.hits->shift(first.x, first.y);
      return;
    case kRideBodyReport:
      if (e.points.size() >= 2) record_.bodies[e.sub & 1u].vectors = {e.points[0], e.points[1]};
      return;
    case kRideStepReport:
      // FieldRide::step starts the result at 2, which makes ride_step leave the rider in place.
      // This report replaces it with 0 or 1, and so lets the new position through.
      out_.position = first;
      if (e.points.size() >= 2) out_.follow_head.z = e.points[1].w;
      out_.result = static_cast<std::uint8_t>(e.words.empty() ? 0 : e.words[0] & 1u);
      return;
    case kRideZone: cx_.reserved_byte = 1; return;
    case kRideCameraReport:
      if (e.words.size() >= 5) {
        record_.aim = {e.words[0], e.words[2], e.words[3], e.words[4]};
        // A flag of 1 becomes 0x40000, which is bit 18.
        record_.aim_flags = e.words[1] << kRideAimFlagShift;
      }
      // Set even when the words were too few and the old aim stays; ride_step clears these bytes
      // before each ride frame.
      record_.frame_bytes[0] = 1;
      return;
    case kRideCreated: record_.frame_bytes[1] = 1; return;
    default: {
      CombatEvent ev{.tag = kRideEventTag, .value = e.words.empty() ? 0 : e.words[0], .points = {first, {}}};
      ev.bytes[0] = e.kind;
      ev.bytes[1] = e.sub;
      cx_.state->events.push_back(std::move(ev));
      return;
    }
  }
}

battle::CameraState* CombatRideHost::current_preset() {
  battle::Camera* camera = cx_.player_camera;
  if (!camera) return nullptr;
  const battle::CameraState& selected = camera->selected();
  // selected() gives a const view, so its index is worked out to reach the writable preset. This
  // holds only while the selected preset is an element of this camera's own array.
  return &camera->presets[static_cast<std::size_t>(&selected - camera->presets.data())];
}

}  // namespace tovel::world
