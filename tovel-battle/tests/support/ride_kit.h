#pragma once
// A ride host over a small made-up field, for the ride's tests, its scripted run and its
// benchmark: a slope for ground, a wall along x = 3000, a pillar at (1000, 1000), water
// west of x = 0, a field that wraps at +-5000, two foods to charge at, clips that end and
// step on a fixed beat. Every call is counted by operation and folded into a running
// hash; with a log attached each is also written out as a line.
#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "float_bits.h"
#include "tovel/battle/ride_step.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::testkit {

// Ride tables of a group made in code: seven states' clips, digit clips of eight and
// more characters, three model files, the four message rows for Moggles 0 to 2 and
// their search types and ranges. `volume` is the version byte.
RideTables ride_tables(std::uint8_t volume);

class FakeRideHost final : public RideHost {
 public:
  static constexpr std::size_t kOperations = 25;

  std::vector<ChargeCandidate> candidates{{{f32(800.0f), f32(1500.0f), 0, f32(1.0f)}, "food_a", true, false},
                                          {{f32(-1200.0f), f32(400.0f), 0, f32(1.0f)}, "food_b", true, false}};
  bool steering = false;
  std::optional<std::uint32_t> lock;
  std::int32_t zone_answer = 0;
  // When set, the ground attribute everywhere.
  std::optional<std::uint32_t> ground_override;
  std::vector<RideEvent> events;
  std::vector<std::string>* log = nullptr;
  std::array<std::uint32_t, kOperations> calls{};
  std::uint64_t hash = 0xcbf29ce484222325ull;
  Mt19937 rng;

  std::uint32_t ground_height(const ps2f::Vec4& point, std::uint32_t mode) override;
  std::uint32_t ground_attribute(const ps2f::Vec4& point) override;
  std::int32_t zone_test(const ps2f::Vec4& point) override;
  std::uint32_t line_test(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mode) override;
  bool body_collision(RideContact& contact) override;
  void register_body(const RideContact& contact, bool on, std::uint32_t range) override;
  RideWrap wrap_into(const ps2f::Vec4& point) override;
  bool rider_steering() override;
  std::uint32_t camera_heading(std::uint32_t stick_angle) override;
  std::optional<std::uint32_t> lock_angle() override;
  void lock_follow(std::int16_t difference) override;
  void steered_pose(const MoggleRide& ride) override;
  void free_pose(const MoggleRide& ride) override;
  std::uint32_t camera_value(const ps2f::Vec4& point, std::uint32_t fallback) override;
  RideCameraCheck camera_distance(const ps2f::Vec4& point, std::uint32_t a, std::uint32_t b, std::uint32_t far,
                                  std::uint32_t near) override;
  void set_layer(std::uint32_t layer, std::string_view name) override;
  std::int32_t advance_layer(std::uint32_t layer, std::uint16_t speed) override;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> footstep_events() override;
  std::optional<ps2f::Vec4> node_position(std::string_view name) override;
  std::uint32_t random() override;
  std::vector<ChargeCandidate> charge_candidates(std::int32_t type) override;
  std::uint32_t distance(const ps2f::Vec4& from, const ps2f::Vec4& to) override;
  std::optional<ps2f::Vec4> target_position(std::string_view name) override;
  std::string name_lookup(std::int32_t number) override;
  void push_event(const RideEvent& event) override;

  // The kinds of the events pushed so far.
  std::vector<std::uint8_t> event_kinds() const;

 private:
  void note(std::size_t op, std::initializer_list<std::uint64_t> values, std::string_view text = {});
  ps2f::Vec4 seen_;
  std::array<std::uint32_t, 2> clip_{};
  std::uint32_t beats_ = 0;
  bool step_due_ = false;
};

// Hashes the ride's whole state into `hash` (FNV-1a).
void hash_ride(std::uint64_t& hash, const MoggleRide& ride);

// What a scripted ride went through: the motion states, the event kinds, the messages
// sent, the charge modes and the host operations called.
struct RideCoverage {
  std::array<bool, 7> motions{};
  std::array<bool, 9> events{};
  std::vector<std::string> messages;
  std::array<bool, 3> charge{};  // none, running, counting down
  std::array<std::uint32_t, FakeRideHost::kOperations> calls{};
};

// The scripted ride: 2000 frames of stick, charge and dismount input on a Moggle of the
// full ride; one line a frame ("frame state-hash calls-hash").
std::vector<std::string> scripted_ride(std::size_t frames, RideCoverage* coverage = nullptr);
// The rider's input of the script's frame.
RiderInput scripted_input(std::size_t frame);

}  // namespace tovel::battle::testkit
