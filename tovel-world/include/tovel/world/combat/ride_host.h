#pragma once
// The world as the ridden creature sees it in a fight: the battle ride's 25 services
// carried out over the frame's battle context, the ride record and what surrounds the
// ride. What each service does, by the battle ride's order:
//   0 ground height, 1 the ground kind of the latest query, 2 the flag word of the
//   latest ground hit (0 without one), 3 the ray distance with flag 1;
//   4 the creature's volume (id 0xFFFF) moved to the next point, colliding when a wall
//   stopped it, 5 that volume registered or withdrawn (the record's mode follows);
//   6 the point wrapped back by way of its near point;
//   7 the rider steers while the camera's selector is 1, 8 the stick turned by the
//   camera's yaw, 9 the current preset's mark while its mark byte is 1, 10 that byte
//   cleared;
//   11 and 12 the camera follows the creature (12 only with selector 1 and the follow-
//   behind style), the point kept as the context's second reference;
//   13 the default camera value, 14 the camera approach with its flag byte;
//   15 a body's named clip restarted, 16 a body advanced (the second's events kept),
//   17 the second body's clip events, 18 a node of the creature's model at its pose;
//   19 a draw of the ride's random source;
//   20 the objects around (the magic circles for portals), 21 the planar distance the
//   short way, 22 a named target where it stands (else the fight's target), 23 the
//   player's name;
//   24 the battle ride's reports, each kind the world command of its number: the
//   velocity (0) shifts the meshes' origin, a zone reached (1) marks the player as having
//   acted, the position reports set the bodies' vectors (2) and the step's output (3),
//   the camera report (6) is the second body's aim (its flag moved to bit 18, the done
//   byte set), the creation (7) sets the finished byte and any other kind goes on as a
//   tag-22 event.
#include <optional>

#include "tovel/battle/ride_step.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat/fight_hooks.h"

namespace tovel::world {

class CombatCx;

// What one frame's services write besides the ride record: the rider's new position,
// its follow head and the result byte.
struct RideOutputs {
  ps2f::Vec4 position;
  ps2f::Vec4 follow_head;
  std::uint8_t result = 2;
};

class CombatRideHost final : public battle::RideHost {
 public:
  CombatRideHost(CombatCx& cx, RideRecord& record, const RideSurroundings& around, std::optional<ps2f::Vec4> target,
                 Rand& random, RideOutputs& out)
      : cx_(cx), record_(record), around_(around), target_(target), random_(random), out_(out) {}

  std::uint32_t ground_height(const ps2f::Vec4& point, std::uint32_t mode) override;
  std::uint32_t ground_attribute(const ps2f::Vec4& point) override;
  std::int32_t zone_test(const ps2f::Vec4& point) override;
  std::uint32_t line_test(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mode) override;
  bool body_collision(battle::RideContact& contact) override;
  void register_body(const battle::RideContact& contact, bool on, std::uint32_t range) override;
  battle::RideWrap wrap_into(const ps2f::Vec4& point) override;
  bool rider_steering() override;
  std::uint32_t camera_heading(std::uint32_t stick_angle) override;
  std::optional<std::uint32_t> lock_angle() override;
  void lock_follow(std::int16_t difference) override;
  void steered_pose(const battle::MoggleRide& ride) override;
  void free_pose(const battle::MoggleRide& ride) override;
  std::uint32_t camera_value(const ps2f::Vec4& point, std::uint32_t fallback) override;
  battle::RideCameraCheck camera_distance(const ps2f::Vec4& point, std::uint32_t a, std::uint32_t b,
                                          std::uint32_t far, std::uint32_t near) override;
  void set_layer(std::uint32_t layer, std::string_view name) override;
  std::int32_t advance_layer(std::uint32_t layer, std::uint16_t speed) override;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> footstep_events() override;
  std::optional<ps2f::Vec4> node_position(std::string_view name) override;
  std::uint32_t random() override;
  std::vector<battle::ChargeCandidate> charge_candidates(std::int32_t type) override;
  std::uint32_t distance(const ps2f::Vec4& from, const ps2f::Vec4& to) override;
  std::optional<ps2f::Vec4> target_position(std::string_view name) override;
  std::string name_lookup(std::int32_t number) override;
  void push_event(const battle::RideEvent& event) override;

 private:
  // The camera's current preset, writable; none without the player's camera.
  battle::CameraState* current_preset();

  CombatCx& cx_;
  RideRecord& record_;
  const RideSurroundings& around_;
  std::optional<ps2f::Vec4> target_;
  Rand& random_;
  RideOutputs& out_;
};

}  // namespace tovel::world
