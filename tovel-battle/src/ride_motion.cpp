// The ridden Moggle's motion states and clips, its footsteps and dust, the camera's
// distance and the Moggle's messages.
#include <algorithm>

#include "ride_detail.h"
#include "tovel/battle/ride_step.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::ride {

using namespace detail;

namespace {

// One leg that can raise dust: bit picks it in the mask given to dust, node is looked up for the
// point, and value goes into the dust event's third word.
struct Leg {
  std::string_view node;
  std::uint32_t bit;
  std::uint32_t value;
};
// The order counts, as dust walks the legs in turn and the last one picked sets the event's value
// and the point whose ground is read: mask 15 ends on the fourth leg with 37, mask 3 on the second
// with 35.
constexpr std::array<Leg, 4> kLegs{{{"OBJ_t0 fl leg2", 1, 35},
                                    {"OBJ_t0 fr leg2", 2, 35},
                                    {"OBJ_t0 rl leg2", 4, 37},
                                    {"OBJ_t0 rr leg2", 8, 37}}};
constexpr std::uint32_t kFrontLegs = 3;

// Grounds that raise the grey dust, and those that raise none (water, ice and the like);
// every other ground raises the brown dust.
constexpr std::array<std::uint32_t, 11> kGreyGrounds{0x304050, 0x404040, 0x405060, 0x505050, 0x507080, 0x606060,
                                                     0x7090a0, 0x90b0c0, 0xc0c0c0, 0xd0d0d0, 0xe0e0e0};
constexpr std::array<std::uint32_t, 5> kNoDustGrounds{0x60b0d0, 0x70c0e0, 0x8080f0, 0xb0c000, 0xc0d000};
constexpr std::uint32_t kGreyDust = 4, kBrownDust = 133;

constexpr std::uint16_t kNormalSpeed = 256;

// The clamp comes before the narrowing cast: 70000 gives 65535 where a bare cast would wrap to
// 4464, and a negative value gives 0.
std::uint16_t saturate_u16(std::uint32_t x) {
  return static_cast<std::uint16_t>(std::clamp(ps2f::to_i32(x), 0, 0xFFFF));
}

bool sjis_lead(char c) {
  // char may be signed, and a lead byte such as 0x81 would then compare as negative.
  const auto b = static_cast<std::uint8_t>(c);
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

std::optional<std::string_view> message_text(const RideTables& kind, std::uint32_t row, std::int32_t index) {
  if (!kind.seek || index < 0) return std::nullopt;
  // The order is the row number that say's callers pass: 0 when a target is found, 1 when there is
  // none, 2 on cancelling, 3 on arrival.
  const std::array<const std::vector<std::string_view>*, 4> rows{&kind.seek->found, &kind.seek->none,
                                                                 &kind.seek->cancel, &kind.seek->near};
  if (row >= rows.size() || static_cast<std::size_t>(index) >= rows[row]->size()) return std::nullopt;
  return (*rows[row])[static_cast<std::size_t>(index)];
}

}  // namespace

// Below 64 the stick is dead. The middle band climbs from 32 at 64 to 126 at 127 (3 * 63 / 2 = 94,
// plus 32) and meets the raw value at 128. Callers take a non-zero result as a held stick.
std::int32_t stick_response(std::int32_t magnitude) {
  if (magnitude < 64) return 0;
  if (magnitude < 128) return (3 * (magnitude - 64)) / 2 + 32;
  return magnitude;
}

std::string expand_message(std::string_view text, std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    // A pair is copied whole so that its second byte is not read as a lead byte itself; a lead
    // byte at the very end has no partner and is copied alone below.
    if (sjis_lead(text[i]) && i + 1 < text.size()) {
      out.append(text.substr(i, 2));
      i += 2;
    } else if (text[i] == '#' && i + 1 < text.size() && text[i + 1] == 'a') {
      out.append(name);
      i += 2;
    } else {
      out.push_back(text[i++]);
    }
  }
  // The cut comes after the names: a long name must not push the text past its buffer,
  // and a double-byte character is kept whole or left out.
  std::size_t keep = 0;
  while (keep < out.size()) {
    const std::size_t length = sjis_lead(out[keep]) && keep + 1 < out.size() ? 2 : 1;
    if (keep + length > MoggleRide::kMessageBytes) break;
    keep += length;
  }
  out.resize(keep);
  return out;
}

void animate(MoggleRide& ride, RideHost& host, const RideTables& kind, const RiderInput& input) {
  const bool own_clips = full_outside_mode(ride, input);
  // 1. Idle variations after 450 frames of standing.
  if (ride.motion <= 3) {
    // make starts idle at 440, so a fresh Moggle left standing gets its first variation on the
    // 11th frame, when the count reaches 451.
    if (++ride.idle > 450) {
      ride.idle = 0;
      if (ride.motion == 0) ride.motion = 1;
      else if (ride.motion == 2) ride.motion = 3;
    }
  } else {
    ride.idle = 0;
  }
  // 2. A variation that has played out.
  if (ride.end_flags != 0) {
    // end_flags is what layer 1 returned on the previous frame, so a variation is left one frame
    // after its clip reports the end.
    if (ride.motion == 1) ride.motion = 2;
    else if (ride.motion == 3) ride.motion = 4;
  }
  // 3. Starting, stopping, walking and running.
  const bool moving = (ride.flags & kRideMoving) != 0;
  // kRideIdle still holds last frame's standing, so each branch runs once per change. A start that
  // is already a run gets 6 here and is turned to 5 just below, in the same frame.
  if (moving && (ride.flags & kRideIdle)) {
    ride.flags &= static_cast<std::uint8_t>(~kRideIdle);
    ride.motion = own_clips ? 5 : 6;
  } else if (!moving && !(ride.flags & kRideIdle)) {
    ride.flags |= kRideIdle;
    if (ride.motion == 5 || ride.motion == 6) ride.motion = 2;
  }
  if (moving) {
    const bool running = (ride.flags & kRideRunning) != 0;
    if (running && ride.motion == 6) ride.motion = 5;
    else if (!running && ride.motion == 5 && !own_clips) ride.motion = 6;
  }
  // 4. A new state's clips.
  if (ride.motion != ride.previous_motion) {
    // make leaves previous_motion at 0xFFFF, so the first frame comes through here too.
    // message_index sets the digit in layer 1's name.
    host.set_layer(0, anim_name(kind, static_cast<std::int16_t>(ride.motion)));
    host.set_layer(1, layer_name(kind, ride.motion, ride.message_index));
    ride.previous_motion = ride.motion;
  }
  // 5. The clips' speed.
  std::uint16_t speed = kNormalSpeed;
  if (ride.motion == 5) {
    // At factor 1.3 this gives 332, or 665 with the rider's own clips. State 6 has twice the base,
    // so a walk at factor 0.5 plays at the normal 256.
    std::uint32_t x = ps2f::mul(f32(256.0f), ride.speed_factor);
    if (own_clips) x = ps2f::mul(x, f32(2.0f));
    speed = saturate_u16(x);
  } else if (ride.motion == 6) {
    speed = saturate_u16(ps2f::mul(f32(512.0f), ride.speed_factor));
  }
  ride.anim_speeds = {speed, speed};
  (void)host.advance_layer(0, speed);
  ride.end_flags = host.advance_layer(1, speed);
  // 6. Footsteps, with dust when running and on the idle variation's stamp.
  for (const auto& [event, leg] : host.footstep_events()) {
    if (event != 1 && event != 2) continue;
    host.push_event({.kind = 4, .words = {leg, ride.ground}});
    if (ride.motion == 5) dust(ride, host, ride.heading, kAllLegs);
    else if (ride.motion == 3 && leg == 0) dust(ride, host, ride.heading, kFrontLegs);
  }
}

void camera(MoggleRide& ride, RideHost& host, const RiderInput& input, std::uint32_t value) {
  ride.camera_value = value;
  RideCameraCheck check;
  if (host.rider_steering()) {
    ride.camera_value = ride.shown_value = ps2f::kOne;
  } else {
    const bool far = input.settings.mode != 0;
    check = host.camera_distance(ride.position, f32(120.0f), f32(120.0f), far ? f32(7000.0f) : f32(4000.0f),
                                 far ? f32(600.0f) : f32(400.0f));
    ride.camera_value = ride.shown_value = ps2f::mul(ride.camera_value, check.factor);
  }
  if (!ps2f::lt(f32(0.05f), ride.camera_value) && !check.ask) return;
  // Half of 256 times the shown value, rounded up.
  const std::uint32_t half = ps2f::mul(f32(128.0f), ride.shown_value);
  // A shown value of 0.3 gives 38.4, cut to 38 and stepped up to 39. The 64-bit type keeps that
  // step from overflowing at the largest int.
  std::int64_t whole = ps2f::to_i32(half);
  if (ps2f::lt(ps2f::from_i32(static_cast<std::int32_t>(whole)), half)) ++whole;
  host.push_event({.kind = 6,
                   .words = {static_cast<std::uint32_t>(std::clamp<std::int64_t>(whole, 0, 0xFFFF)),
                             (ride.ground >> 18) & 1u, ride.camera_value, ride.shown_value, f32(360.0f)}});
}

void dust(MoggleRide& ride, RideHost& host, std::uint32_t angle, std::uint32_t legs) {
  std::vector<ps2f::Vec4> points;
  std::uint32_t count = ps2f::kOne, weight = f32(0.5f), value = 0;
  const std::uint32_t lift_unit = ps2f::mul(ps2f::mul(f32(0.1f), f32(0.075f)), ride.base_scale);
  for (const Leg& leg : kLegs) {
    if ((legs & leg.bit) == 0) continue;
    ps2f::Vec4 at = host.node_position(leg.node).value_or(ride.position);
    // One number is drawn per picked leg before the ground is known, so dustless ground uses them
    // up as well. With base_scale 60 the unit is 0.45, and 6 to 10 of them lift the point by 2.7
    // to 4.5.
    const std::uint32_t r = host.random();
    at.z = ps2f::add(at.z, ps2f::mul(lift_unit, ps2f::from_i32(10 - static_cast<std::int32_t>(r % 5))));
    // True from the second picked leg on: one point keeps 1.0 and 0.5, two or more send 3.0 and
    // 1.0.
    if (!points.empty()) {
      count = f32(3.0f);
      weight = ps2f::kOne;
    }
    points.push_back(at);
    value = leg.value;
  }
  if (points.empty()) return;
  const std::uint32_t ground = host.ground_attribute(points.back()) & 0xf0f0f0u;
  if (std::ranges::find(kNoDustGrounds, ground) != kNoDustGrounds.end()) return;
  const std::uint32_t kind = std::ranges::find(kGreyGrounds, ground) != kGreyGrounds.end() ? kGreyDust : kBrownDust;
  host.push_event({.kind = 5, .points = std::move(points), .words = {count, weight, value, kind, angle}});
}

// The message is stored and flagged here, and step sends it later, so a second call before then
// replaces the first. A row or number without text still flags an empty message.
void say(const RideTables& kind, MoggleRide& ride, RideHost& host, std::uint32_t row,
         std::optional<std::string_view> name) {
  const std::string_view text = message_text(kind, row, ride.message_index).value_or(std::string_view{});
  std::string looked_up;
  // looked_up is declared outside the branch because name becomes a view into it, which
  // expand_message reads after the branch has ended.
  if (!name && text.find("#a") != std::string_view::npos) {
    looked_up = host.name_lookup(ride.message_index);
    name = looked_up;
  }
  ride.message = expand_message(text, name.value_or(std::string_view{}));
  ride.message_byte = static_cast<std::uint8_t>(row);
  ride.flags |= kRideMessage;
}

}  // namespace tovel::battle::ride
