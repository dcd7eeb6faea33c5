#pragma once
// The ridden Moggle's frame: the rider's stick turned into a heading and a speed relative
// to the camera, the Moggle kept on the ground and off walls, its seven motion states and
// their clips, footsteps and dust at its four legs, the charge at a nearby target and
// its message texts. World combat owns the state and calls `ride::step` once a frame
// with a `RideHost`, the only way this code reaches the world. Floats are console float
// bit patterns.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/battle/ride.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel {
class Rand;
}

namespace tovel::battle {

// What the host's collision tests read and write: -1, the line-test mode word, a flags
// word, how far ahead the Moggle looks, the line tests' lift, the next point with its
// ground height and the push out of a wall.
struct RideContact {
  std::int32_t first = -1;
  std::uint32_t mode = 0x40000001u;
  std::uint32_t word = 0x01000000u;
  std::uint32_t look_ahead = 0;
  std::uint32_t line_height = 0;
  ps2f::Vec4 next;
  ps2f::Vec4 push;
  friend bool operator==(const RideContact&, const RideContact&) = default;
};

// Flags byte bits.
inline constexpr std::uint8_t kRideStopped = 0x01, kRideMoving = 0x04, kRideIdle = 0x08, kRideRunning = 0x10,
                              kRideHold = 0x20, kRideArmed = 0x40, kRideMessage = 0x80;

// The ride's state, world combat's to keep.
struct MoggleRide {
  static constexpr std::size_t kMessageBytes = 79;

  ps2f::Vec4 position, previous, move;
  std::uint32_t heading = 0;
  ps2f::Vec4 target_velocity, smooth_velocity, charge_velocity;
  // The charge: its target, 0 none, 1 running at it, above 1 counting down to 1.
  std::string charge_name;
  ps2f::Vec4 charge_position;
  std::int32_t charge_mode = 0;
  std::int32_t charge_timer = 0;
  std::int32_t charge_countdown = 0;
  std::uint32_t charge_range = 0;
  std::uint32_t ground = 0;
  std::uint32_t camera_value = 0, shown_value = 0, base_scale = 0, speed_factor = 0, speed = 0, default_camera = 0;
  // The Moggle's number: its message column and its clips' digit.
  std::int32_t message_index = 0;
  std::array<std::uint16_t, 2> anim_speeds{};
  RideContact contact;
  std::uint16_t motion = 0, previous_motion = 0;
  std::int32_t end_flags = 0;
  std::int16_t idle = 0;
  // At most kMessageBytes bytes; the next step sends it.
  std::string message;
  std::uint8_t message_byte = 0;
  std::uint8_t full_ride = 0;
  std::uint8_t flags = 0;
  std::uint32_t frame = 0;
  friend bool operator==(const MoggleRide&, const MoggleRide&) = default;
};

// The rider's settings as the world holds them: the mode word, the frame's new button
// bits (0x10 charges), the stop, zone and value bytes.
struct RiderSettings {
  std::uint32_t mode = 0;
  std::uint32_t buttons = 0;
  std::uint8_t stop = 0;
  std::uint8_t zone = 0;
  std::uint8_t value = 0;
};

struct RiderLimits {
  std::uint32_t acceleration = 0, max_speed = 0, smoothing = 0, decay = 0;
};

// The frame's rider input: the stick's angle (radians) and magnitude (0 to 255).
struct RiderInput {
  bool has_limits = false;
  RiderLimits limits;
  std::uint32_t stick_angle = 0;
  std::int32_t stick = 0;
  RiderSettings settings;
};

// What the host hears of the ride, by kind: 0 velocity, 1 zone reached, 2 and 3 position
// reports, 4 footstep, 5 dust, 6 camera, 7 created, 8 message. `points` and `words` hold
// the kind's values in the order the step gives them.
struct RideEvent {
  std::uint8_t kind = 0;
  std::uint8_t sub = 0;
  std::vector<ps2f::Vec4> points;
  std::vector<std::uint32_t> words;
  std::string text;
  friend bool operator==(const RideEvent&, const RideEvent&) = default;
};

// One thing the charge may run at.
struct ChargeCandidate {
  ps2f::Vec4 position;
  std::string name;
  bool usable = false;
  bool done = false;
};

// The camera distance check's answer: the factor the kept value is scaled by, and
// whether the camera asks to hear of it.
struct RideCameraCheck {
  std::uint32_t factor = 0x3F800000u;
  bool ask = false;
};

struct RideWrap {
  ps2f::Vec4 point;
  bool wrapped = false;
};

// The world's services of the ride, in the order the ride first uses them.
class RideHost {
 public:
  // 0: the ground's height under the point (mode 0x20000001).
  virtual std::uint32_t ground_height(const ps2f::Vec4& point, std::uint32_t mode) = 0;
  // 1: the ground attribute at the point.
  virtual std::uint32_t ground_attribute(const ps2f::Vec4& point) = 0;
  // 2: 1 when the point lies in a zone the ride reports.
  virtual std::int32_t zone_test(const ps2f::Vec4& point) = 0;
  // 3: the distance to the first wall between the points, -1.0 when clear (mode
  // 0x40000001).
  virtual std::uint32_t line_test(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mode) = 0;
  // 4: whether a body stands at the contact's next point; writes its push.
  virtual bool body_collision(RideContact& contact) = 0;
  // 5: registers (on) or withdraws the Moggle's body.
  virtual void register_body(const RideContact& contact, bool on, std::uint32_t range) = 0;
  // 6: the point moved back inside the field's bounds.
  virtual RideWrap wrap_into(const ps2f::Vec4& point) = 0;
  // 7: whether the rider steers the Moggle itself.
  virtual bool rider_steering() = 0;
  // 8: the camera's heading for a stick angle.
  virtual std::uint32_t camera_heading(std::uint32_t stick_angle) = 0;
  // 9: the camera's lock angle, if it is locked on.
  virtual std::optional<std::uint32_t> lock_angle() = 0;
  // 10: turns the locked camera by the stick's 16-bit difference from the lock.
  virtual void lock_follow(std::int16_t difference) = 0;
  // 11, 12: the rider's pose while steering and while riding free.
  virtual void steered_pose(const MoggleRide& ride) = 0;
  virtual void free_pose(const MoggleRide& ride) = 0;
  // 13: the camera value at the point, from the default.
  virtual std::uint32_t camera_value(const ps2f::Vec4& point, std::uint32_t fallback) = 0;
  // 14: the camera distance check.
  virtual RideCameraCheck camera_distance(const ps2f::Vec4& point, std::uint32_t a, std::uint32_t b,
                                          std::uint32_t far, std::uint32_t near) = 0;
  // 15, 16: an animation layer's clip, and one advance at an 8.8 speed (its end flags).
  virtual void set_layer(std::uint32_t layer, std::string_view name) = 0;
  virtual std::int32_t advance_layer(std::uint32_t layer, std::uint16_t speed) = 0;
  // 17: the frame's footstep events: (kind, leg 0 to 3).
  virtual std::vector<std::pair<std::uint8_t, std::uint8_t>> footstep_events() = 0;
  // 18: a node of the Moggle's model.
  virtual std::optional<ps2f::Vec4> node_position(std::string_view name) = 0;
  // 19: a draw of the battle's random source.
  virtual std::uint32_t random() = 0;
  // 20: what the charge may run at, for the Moggle's search type.
  virtual std::vector<ChargeCandidate> charge_candidates(std::int32_t type) = 0;
  // 21: the planar distance between two points, the short way across the field.
  virtual std::uint32_t distance(const ps2f::Vec4& from, const ps2f::Vec4& to) = 0;
  // 22: where the named target stands now.
  virtual std::optional<ps2f::Vec4> target_position(std::string_view name) = 0;
  // 23: the Moggle's name for its messages.
  virtual std::string name_lookup(std::int32_t number) = 0;
  // 24: hands the world an event.
  virtual void push_event(const RideEvent& event) = 0;

 protected:
  ~RideHost() = default;
};

namespace ride {

// A new ride at the position: one draw of `random` (the frame counter is it >> 3), the
// body registered, both layers set to state 2's clips; the full ride says it was made.
MoggleRide make(const RideTables& kind, std::int32_t number, const ps2f::Vec4& position, const ps2f::Vec4& second,
                RideHost& host, Rand& random);

// One frame of the ride.
void step(MoggleRide& ride, RideHost& host, const RideTables& kind, const RiderInput& input);
// The stick movement; 0 when it armed, re-aimed or ended a charge this frame, else 1.
std::int32_t drive(const RideTables& kind, MoggleRide& ride, RideHost& host, const RiderInput& input);
// The charge's frame while its mode is nonzero.
void charge(const RideTables& kind, MoggleRide& ride, RideHost& host, const RiderInput& input);
// The nearest usable candidate: -1 found within reach, 1 found farther, 0 none.
std::int32_t seek_target(const RideTables& kind, MoggleRide& ride, RideHost& host, const RiderInput& input);
// The motion states, their clips and speeds, and the footsteps.
void animate(MoggleRide& ride, RideHost& host, const RideTables& kind, const RiderInput& input);
// The camera distance step.
void camera(MoggleRide& ride, RideHost& host, const RiderInput& input, std::uint32_t value);
// Dust at the legs whose bits are given (1 front left, 2 front right, 4 rear left, 8
// rear right), blown along the angle.
void dust(MoggleRide& ride, RideHost& host, std::uint32_t angle, std::uint32_t legs);
// Makes message `row` (0 found, 1 none, 2 called off, 3 arrived) the pending one, "#a"
// replaced by the name (the host's name for the Moggle when none is given).
void say(const RideTables& kind, MoggleRide& ride, RideHost& host, std::uint32_t row,
         std::optional<std::string_view> name);

// The stick's response: nothing below 64, 32 to 126 for 64 to 127, itself from 128.
std::int32_t stick_response(std::int32_t magnitude);
// The message text: "#a" replaced, then cut to 79 bytes without splitting a Shift-JIS
// character.
std::string expand_message(std::string_view text, std::string_view name);

}  // namespace ride
}  // namespace tovel::battle
