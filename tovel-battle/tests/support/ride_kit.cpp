/*
 * Answers every question the ride step asks with simple fixed geometry, and plays a scripted run
 * whose per-frame hashes can be compared between builds. Every host operation passes its arguments
 * through one recorder, so a call that is added, dropped, reordered or given another argument
 * shows in the running hash. Coordinates and distances are float bit patterns in unsigned words,
 * which is why sums and comparisons go through ps2f. Some answers depend on earlier calls: the
 * pose calls leave the place that node lookups build on, and advancing a layer arms the footsteps
 * collected later. The scripted run sets the host's answers for a frame, steps the ride, then
 * hashes both sides.
 */
#include "ride_kit.h"

#include <fmt/format.h>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::testkit {
namespace {

constexpr std::uint32_t kWallX = f32(3000.0f);
constexpr std::uint32_t kEdge = f32(5000.0f), kWidth = f32(10000.0f);
constexpr ps2f::Vec4 kPillar{f32(1000.0f), f32(1000.0f), 0, f32(1.0f)};
constexpr std::uint32_t kPillarRadius = f32(200.0f);
// A clip's length in 8.8 frames, and the beat its footsteps fall on.
constexpr std::uint32_t kClipLength = 40 * 256, kBeat = 8 * 256;

// FNV-1a over all eight bytes, low byte first, so the result does not depend on the machine's byte
// order. A 32-bit value also feeds in four zero bytes; hashing it at its own width would change
// every hash.
void mix(std::uint64_t& hash, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) {
    hash ^= (value >> (8 * i)) & 0xFFu;
    hash *= 0x100000001b3ull;
  }
}
void mix(std::uint64_t& hash, const ps2f::Vec4& v) {
  for (int i = 0; i < 4; ++i) mix(hash, v[i]);
}
// The length goes in first, so that "ab" then "c" differs from "a" then "bc". The cast stops a
// negative char from filling the upper bytes with ones.
void mix(std::uint64_t& hash, std::string_view text) {
  mix(hash, text.size());
  for (char c : text) mix(hash, static_cast<std::uint8_t>(c));
}

// Distance on the ground plane; z is ignored. From (0, 0) to (600, 800) it is 1000.
std::uint32_t planar(const ps2f::Vec4& from, const ps2f::Vec4& to) {
  const std::uint32_t dx = ps2f::sub(to.x, from.x), dy = ps2f::sub(to.y, from.y);
  return libm::sqrtf_sel(2, ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)));
}

}  // namespace

RideTables ride_tables(std::uint8_t volume) {
  RideTables t;
  t.anims = {"RIDE_st0", "RIDE_id0", "RIDE_st1", "RIDE_id1", "RIDE_id2", "RIDE_run", "RIDE_walk"};
  // Matches the list above index by index; a clip added to one needs its partner in the other.
  t.anims_pg = {"ANM_mgr0st0", "ANM_mgr0id0", "ANM_mgr0st1", "ANM_mgr0id1", "ANM_mgr0id2", "ANM_mgr0run",
                "ANM_mgr0walk"};
  t.files = {"moggle0", "moggle1", "moggle2"};
  t.angles = {0, 0x2000, -0x2000, 0x4000, -0x4000};
  t.volume = volume;
  // With volume 0 the search rows keep their default.
  if (volume != 0) {
    t.seek = RideSeek{{0, 0, 1},
                      {150.0f, 400.0f},
                      {"#a found it!", "Found #a", "#a, over there"},
                      {"Nothing near", "#a sees nothing", "No way"},
                      {"Never mind", "#a gives up", "Called off"},
                      {"At #a", "#a reached", "There"}};
  }
  return t;
}

// The operation number indexes the counters unchecked, so it must stay below kOperations. It is
// hashed ahead of the values, which keeps two operations with equal arguments apart. Empty text
// adds nothing, not even a length. A log line has the number in decimal and the values in hex:
// operation 8 with 0.5 reads "8 3f000000".
void FakeRideHost::note(std::size_t op, std::initializer_list<std::uint64_t> values, std::string_view text) {
  ++calls[op];
  mix(hash, op);
  for (std::uint64_t v : values) mix(hash, v);
  if (!text.empty()) mix(hash, text);
  if (log) {
    std::string line = fmt::format("{}", op);
    for (std::uint64_t v : values) line += fmt::format(" {:x}", v);
    if (!text.empty()) line += fmt::format(" '{}'", text);
    log->push_back(std::move(line));
  }
}

std::uint32_t FakeRideHost::ground_height(const ps2f::Vec4& point, std::uint32_t mode) {
  note(0, {point.x, point.y, mode});
  // A gentle slope up to the north-east.
  return ps2f::mul(ps2f::add(point.x, point.y), f32(0.05f));
}

std::uint32_t FakeRideHost::ground_attribute(const ps2f::Vec4& point) {
  note(1, {point.x, point.y});
  // Checked after the note, so an override changes the answer but not the record of this call.
  if (ground_override) return *ground_override;
  if (ps2f::lt(point.x, 0)) return 0x71c2e3u;  // water: no dust
  if (ps2f::lt(f32(2000.0f), point.y)) return 0x00561234u;
  return 0x0004404au;
}

std::int32_t FakeRideHost::zone_test(const ps2f::Vec4& point) {
  note(2, {point.x, point.y});
  return zone_answer;
}

// Gives the distance to the wall along x alone, or -1.0 when both ends lie on the same side. From
// x = 2900 to 3100 it is 100, whatever y and z do. A start at exactly 3000 counts as already
// beyond.
std::uint32_t FakeRideHost::line_test(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mode) {
  note(3, {from.x, from.y, from.z, to.x, to.y, to.z, mode});
  const bool crosses = ps2f::lt(from.x, kWallX) != ps2f::lt(to.x, kWallX);
  return crosses ? ps2f::abs(ps2f::sub(kWallX, from.x)) : 0xBF800000u;
}

// The push is written only on a hit; otherwise the contact stays as it came. Each axis is pushed
// 60 away from the centre: (900, 1050) is about 112 from it and gets (-60, 60).
bool FakeRideHost::body_collision(RideContact& contact) {
  note(4, {contact.next.x, contact.next.y});
  if (!ps2f::lt(planar(kPillar, contact.next), kPillarRadius)) return false;
  contact.push = {ps2f::lt(contact.next.x, kPillar.x) ? f32(-60.0f) : f32(60.0f),
                  ps2f::lt(contact.next.y, kPillar.y) ? f32(-60.0f) : f32(60.0f), 0, 0};
  return true;
}

void FakeRideHost::register_body(const RideContact& contact, bool on, std::uint32_t range) {
  note(5, {static_cast<std::uint32_t>(contact.first), contact.mode, contact.word, contact.line_height, on, range});
}

// Shifts each axis by at most one field width: 5200 becomes -4800, while exactly 5000 stays. A
// point more than a whole width outside is still outside afterwards.
RideWrap FakeRideHost::wrap_into(const ps2f::Vec4& point) {
  note(6, {point.x, point.y});
  RideWrap out{point, false};
  for (std::uint32_t* lane : {&out.point.x, &out.point.y}) {
    if (ps2f::lt(kEdge, *lane)) *lane = ps2f::sub(*lane, kWidth), out.wrapped = true;
    else if (ps2f::lt(*lane, ps2f::neg(kEdge))) *lane = ps2f::add(*lane, kWidth), out.wrapped = true;
  }
  return out;
}

bool FakeRideHost::rider_steering() {
  note(7, {steering});
  return steering;
}

std::uint32_t FakeRideHost::camera_heading(std::uint32_t stick_angle) {
  note(8, {stick_angle});
  return ps2f::add(stick_angle, f32(0.5f));
}

std::optional<std::uint32_t> FakeRideHost::lock_angle() {
  note(9, {lock.value_or(0)});
  return lock;
}

// Going through 16 unsigned bits records -1 as ffff rather than as 64 set bits.
void FakeRideHost::lock_follow(std::int16_t difference) { note(10, {static_cast<std::uint16_t>(difference)}); }

void FakeRideHost::steered_pose(const MoggleRide& ride) {
  note(11, {ride.heading});
  // Kept for node_position, which places the legs around the last pose given.
  seen_ = ride.position;
}

void FakeRideHost::free_pose(const MoggleRide& ride) {
  note(12, {ride.heading});
  seen_ = ride.position;
}

std::uint32_t FakeRideHost::camera_value(const ps2f::Vec4& point, std::uint32_t fallback) {
  note(13, {point.x, point.y, fallback});
  return fallback;
}

RideCameraCheck FakeRideHost::camera_distance(const ps2f::Vec4& point, std::uint32_t a, std::uint32_t b,
                                              std::uint32_t far, std::uint32_t near) {
  note(14, {point.x, point.y, a, b, far, near});
  // The camera closes in on the Moggle near the pillar.
  const bool near_pillar = ps2f::lt(planar(kPillar, point), f32(600.0f));
  // The counter already includes this call, so the flag is set on the 16th, 32nd and so on.
  return {near_pillar ? f32(0.5f) : f32(1.0f), calls[14] % 16 == 0};
}

void FakeRideHost::set_layer(std::uint32_t layer, std::string_view name) {
  note(15, {layer}, name);
  if (layer < clip_.size()) clip_[layer] = 0;
}

// Returns 1 when the clip ends, carrying the excess into the next round. At speed 256, one frame a
// call, that is every 40th call.
std::int32_t FakeRideHost::advance_layer(std::uint32_t layer, std::uint16_t speed) {
  note(16, {layer, speed});
  if (layer >= clip_.size()) return 0;
  const std::uint32_t before = clip_[layer];
  clip_[layer] += speed;
  // Compared before the wrap below, so the clip's end counts as a beat too: 9984 + 256 = 10240
  // moves from beat 4 to 5. Only layer 1 makes footsteps, and several beats crossed at once arm
  // just one.
  if (layer == 1 && clip_[layer] / kBeat != before / kBeat) step_due_ = true;
  if (clip_[layer] < kClipLength) return 0;
  clip_[layer] %= kClipLength;
  return 1;
}

// Hands out a due step once, then clears it. Successive beats give legs 0 to 3 in turn, the first
// number of the leading pair alternating between 1 and 2: {1, 0}, {2, 1}, {1, 2}, {2, 3}.
std::vector<std::pair<std::uint8_t, std::uint8_t>> FakeRideHost::footstep_events() {
  note(17, {step_due_});
  if (!step_due_) return {};
  step_due_ = false;
  const auto leg = static_cast<std::uint8_t>(beats_++ % 4);
  return {{static_cast<std::uint8_t>(1 + leg % 2), leg}, {3, leg}};
}

std::optional<ps2f::Vec4> FakeRideHost::node_position(std::string_view name) {
  note(18, {}, name);
  // The legs stand 40 units out to either side and to the front and back.
  const std::uint32_t dx = name.find(" f") != std::string_view::npos ? f32(40.0f) : f32(-40.0f);
  const std::uint32_t dy = name.find("l leg") != std::string_view::npos ? f32(-40.0f) : f32(40.0f);
  return ps2f::Vec4{ps2f::add(seen_.x, dx), ps2f::add(seen_.y, dy), seen_.z, seen_.w};
}

std::uint32_t FakeRideHost::random() {
  const std::uint32_t r = rng.next_u32();
  note(19, {r});
  return r;
}

// The type is recorded but does not filter; candidates marked done are returned as well.
std::vector<ChargeCandidate> FakeRideHost::charge_candidates(std::int32_t type) {
  note(20, {static_cast<std::uint32_t>(type)});
  return candidates;
}

std::uint32_t FakeRideHost::distance(const ps2f::Vec4& from, const ps2f::Vec4& to) {
  note(21, {from.x, from.y, to.x, to.y});
  return planar(from, to);
}

std::optional<ps2f::Vec4> FakeRideHost::target_position(std::string_view name) {
  note(22, {}, name);
  for (const ChargeCandidate& c : candidates)
    if (c.name == name) return c.position;
  return std::nullopt;
}

std::string FakeRideHost::name_lookup(std::int32_t number) {
  note(23, {static_cast<std::uint32_t>(number)});
  return fmt::format("Mog{}", number);
}

void FakeRideHost::push_event(const RideEvent& event) {
  // Points and words are folded into one value first, so a log line shows a single number for
  // them, followed by the text.
  std::uint64_t h = event.kind * 256u + event.sub;
  for (const ps2f::Vec4& p : event.points) mix(h, p);
  for (std::uint32_t w : event.words) mix(h, w);
  note(24, {h}, event.text);
  events.push_back(event);
}

std::vector<std::uint8_t> FakeRideHost::event_kinds() const {
  std::vector<std::uint8_t> out;
  for (const RideEvent& e : events) out.push_back(e.kind);
  return out;
}

// Field order is part of the result, so moving or adding a field changes every state hash. Signed
// fields pass through their own unsigned width to avoid sign extension.
void hash_ride(std::uint64_t& hash, const MoggleRide& r) {
  for (const ps2f::Vec4* v : {&r.position, &r.previous, &r.move, &r.target_velocity, &r.smooth_velocity,
                              &r.charge_velocity, &r.charge_position, &r.contact.next, &r.contact.push})
    mix(hash, *v);
  mix(hash, r.charge_name);
  mix(hash, r.message);
  for (std::uint64_t v : {std::uint64_t{r.heading}, std::uint64_t(std::uint32_t(r.charge_mode)),
                          std::uint64_t(std::uint32_t(r.charge_timer)), std::uint64_t(std::uint32_t(r.charge_countdown)),
                          std::uint64_t{r.charge_range}, std::uint64_t{r.ground}, std::uint64_t{r.camera_value},
                          std::uint64_t{r.shown_value}, std::uint64_t{r.base_scale}, std::uint64_t{r.speed_factor},
                          std::uint64_t{r.speed}, std::uint64_t{r.default_camera},
                          std::uint64_t(std::uint32_t(r.message_index)), std::uint64_t{r.anim_speeds[0]},
                          std::uint64_t{r.anim_speeds[1]}, std::uint64_t{r.contact.look_ahead},
                          std::uint64_t{r.contact.line_height}, std::uint64_t{r.motion}, std::uint64_t{r.previous_motion},
                          std::uint64_t(std::uint32_t(r.end_flags)), std::uint64_t(std::uint16_t(r.idle)),
                          std::uint64_t{r.message_byte}, std::uint64_t{r.full_ride}, std::uint64_t{r.flags},
                          std::uint64_t{r.frame}})
    mix(hash, v);
}

// Depends on the frame number alone. Later rules overwrite earlier ones, so their order matters:
// frame 1100 has phase 300 and gets stick 128, then the charge window sets it to 0.
RiderInput scripted_input(std::size_t frame) {
  RiderInput in;
  in.settings.mode = 1;
  in.limits = {f32(0.5f), f32(40.0f), f32(0.1f), f32(0.9f)};
  in.has_limits = true;
  const std::size_t phase = frame % 400;
  // Walk, run and stand in turns, the stick sweeping round.
  if (phase < 120) in.stick = 60 + static_cast<std::int32_t>(phase);
  else if (phase < 220) in.stick = 250;
  else if (phase < 260) in.stick = 0;
  else if (phase < 330) in.stick = 128;
  // The Moggle stands at first, long enough for its idle variation to play out.
  if (frame < 60) in.stick = 0;
  // Hands off the stick while a charge runs its course.
  if (frame >= 1000 && frame < 1150) in.stick = 0;
  // Sweeps from -3.14 to 3.13 over 628 frames, then starts again.
  in.stick_angle = ps2f::mul(ps2f::from_i32(static_cast<std::int32_t>(frame % 628) - 314), f32(0.01f));
  // Charge presses: an arming, a call-off while armed, and a press that ends a run.
  for (std::size_t press : {225u, 300u, 640u, 655u, 1030u, 1035u, 1245u, 1250u, 1640u})
    if (frame == press) in.settings.buttons |= 0x10;
  // Outside the rider's mode for a while: the rider's own limits.
  if (frame >= 1400 && frame < 1520) in.settings.mode = 0;
  // The dismount: the Moggle stops for the last frames.
  if (frame >= 1900) in.settings.stop = 1;
  if (frame >= 1700 && frame < 1760) in.settings.zone = 1;
  in.settings.value = static_cast<std::uint8_t>(frame % 97);
  return in;
}

std::vector<std::string> scripted_ride(std::size_t frames, RideCoverage* coverage) {
  const RideTables kind = ride_tables(2);
  FakeRideHost host;
  Mt19937 random;
  MoggleRide ride = ride::make(kind, 1, {f32(200.0f), f32(-300.0f), 0, f32(1.0f)}, {0, 0, 0, f32(1.0f)}, host, random);
  std::vector<std::string> lines;
  for (std::size_t frame = 0; frame < frames; ++frame) {
    // True for the last 20 frames of every 300.
    host.steering = frame % 300 >= 280;
    host.lock = frame % 500 < 100 ? std::optional<std::uint32_t>(f32(0.3f)) : std::nullopt;
    host.zone_answer = frame % 50 == 0 ? 1 : 0;
    // The second food wanders; for a while both are eaten up.
    host.candidates[1].position.x = ps2f::add(host.candidates[1].position.x, f32(1.5f));
    for (ChargeCandidate& c : host.candidates) c.done = frame >= 1200 && frame < 1300;
    // Cleared before the step so that coverage reads this frame's events alone; the call counts
    // and the host's hash keep running.
    host.events.clear();
    ride::step(ride, host, kind, scripted_input(frame));
    if (coverage) {
      if (ride.motion < coverage->motions.size()) coverage->motions[ride.motion] = true;
      for (const RideEvent& e : host.events) {
        if (e.kind < coverage->events.size()) coverage->events[e.kind] = true;
        if (e.kind == 8) coverage->messages.push_back(e.text);
      }
      coverage->charge[ride.charge_mode == 0 ? 0 : ride.charge_mode == 1 ? 1 : 2] = true;
      // The counts are running totals, so they are copied, not added.
      coverage->calls = host.calls;
    }
    // The state hash starts afresh each frame, while the host's hash carries on from the start. A
    // single differing call therefore marks the last column from that frame on, even if the ride's
    // state agrees again.
    std::uint64_t state = 0xcbf29ce484222325ull;
    hash_ride(state, ride);
    lines.push_back(fmt::format("{:4} {:016x} {:016x}", frame, state, host.hash));
  }
  return lines;
}

}  // namespace tovel::battle::testkit
