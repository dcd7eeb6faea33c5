/*
 * Decides a field's weather and time of day, and runs the rain and thunder that follow from them.
 * The build functions set up state once; each step then refills the rain's list of effect requests
 * and queues draws that refer to it by index. Thunder keeps its countdowns inside the rain's
 * state, so it does nothing without a rain system, and the rain has to step first to start the
 * strike countdown. Both draw from the frame's generator, so the order of draws is part of the
 * result.
 */
#include "tovel/world/systems/rain.h"

#include <bit>

#include <fmt/core.h>

#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "float_words.h"

namespace tovel::systems {
namespace {


// The rows: types 4 and 7 to 10 have the storms, 5 and 6 the snow.
constexpr std::array<std::uint32_t, 8> kStormy = {0, 0, 0, 1, 2, 2, 3, 3};
constexpr std::array<std::uint32_t, 4> kSnowy = {4, 4, 4, 4};
constexpr std::array<std::uint32_t, 4> kPlain = {0, 0, 0, 1};
// The times rows share their column with the weather rows but differ in length: column 7 of a
// stormy type has weather 3 and no time.
constexpr std::array<std::uint32_t, 7> kStormyTimes = {0, 1, 2, 0, 0, 2, 0};
constexpr std::array<std::uint32_t, 5> kSnowyTimes = {0, 1, 2, 0, 0};
constexpr std::array<std::uint32_t, 4> kPlainTimes = {0, 1, 2, 0};

bool snowy(std::uint32_t type) { return type == 5 || type == 6; }
bool stormy(std::uint32_t type) { return type == 4 || (type >= 7 && type <= 10); }

template <std::size_t N>
std::optional<std::uint32_t> at(const std::array<std::uint32_t, N>& row, std::uint32_t s) {
  return s < N ? std::optional(row[s]) : std::nullopt;
}

constexpr std::array<std::string_view, 4> kBolts = {"EFF_sfp8thu1", "EFF_sfp8thu2", "EFF_sfp8thu3",
                                                    "EFF_sfp8thu4"};

// Without a request list the note is dropped.
void request(FrameContext& frame, const world::EffectNote& note) {
  if (frame.requests) frame.requests->push_back(note);
}

world::EffectNote flash_request() {
  world::EffectNote n;
  n.kind = 6;
  n.value = 10;
  n.words = {0x80FFFFFFu, 0, 0, f32(512.0f), f32(384.0f), 0, 0};
  return n;
}

constexpr std::array<std::string_view, 4> kRainStreaks = {"EFF_sfp8rai1", "EFF_sfp8rai2", "EFF_sfp8rai3",
                                                          "EFF_sfp8rai4"};
constexpr std::array<std::string_view, 4> kStormStreaks = {"EFF_sfp8rai7", "EFF_sfp8rai8", "EFF_sfp8rai9",
                                                           "EFF_sfp8rai10"};
constexpr std::string_view kSplash = "EFF_sfp8rai6";
constexpr std::int32_t kStreakFrames = 20;
// A splash plays 15 frames, though its request still gives the streak's length.
constexpr std::int32_t kSplashFrames = 15;

// A drop's scatter offset: -1500 to 1499 around the camera.
std::uint32_t rain_offset(std::uint32_t r) { return ps2f::from_i32(static_cast<std::int32_t>(r % 3000) - 1500); }

// The point brought within the box around the centre, kept as a place of the world.
ps2f::Vec4 rain_wrap(const ps2f::Vec4& p, const RainView& v) { return wrap_beside(p, v.centre, v.box); }

// With no ground to ask, the height is zero.
std::uint32_t rain_ground(const RainView& v, std::uint32_t x, std::uint32_t y) {
  return v.ground ? v.ground->height(x, y) : 0;
}

}  // namespace

EffectDraw rain_request(std::string_view name, const ps2f::Vec4& at, std::int32_t frame) {
  EffectDraw e;
  e.flags = {1, 1};
  e.group = "field_eff";
  e.name = name;
  e.position = at;
  e.scale_x = e.scale_y = e.scale_z = ps2f::kOne;
  e.frame = static_cast<std::uint16_t>(frame);
  e.length = static_cast<std::uint16_t>(kStreakFrames);
  return e;
}

// Weather without rain returns with no drops, and that empty list is what makes rain_update do
// nothing.
RainState rain_build(const FieldValues& field, Rng& rng) {
  RainState s;
  s.thunder = {std::nullopt, 750, 0, 0};
  const std::uint32_t weather = field_weather(field.field_type, field.weather);
  if (weather != 2 && weather != kStorm) return s;
  const auto& names = weather == kStorm ? kStormStreaks : kRainStreaks;
  s.drops.resize(kRainDrops);
  for (RainDrop& d : s.drops) {
    // The draw falls evenly into four groups of a thousand: 2750 of 4000 gives name 2.
    d.streak = names[rng.next() % 4000 / 1000];
    // Random starting frames from 0 to 19 keep the drops from landing all at once.
    d.streak_frame = static_cast<std::int32_t>(rng.next() % kStreakFrames);
  }
  // Room for every streak and splash, so a frame never grows the list.
  s.requests.reserve(2 * kRainDrops);
  return s;
}

// Every drop is scattered anew around the camera on each step; only its frame counters and height
// carry over. A drop shows streak frames 0 to 19, then starts its splash in the same step that the
// streak wraps. The splash lasts 15 steps, so it has ended before the next streak of 20 does.
void rain_update(RainState& s, std::uint8_t operation, FrameContext& frame, const RainView& view) {
  if (operation != UpdateMessage::kStep || s.drops.empty() || !frame.rng) return;
  Rng& rng = *frame.rng;
  s.requests.clear();
  // The first active step sets the first thunder flash 60 to 119 frames ahead.
  if (!s.thunder.flash) s.thunder.flash = rng.next() % 60 + 60;
  for (RainDrop& d : s.drops) {
    const std::uint32_t r1 = rng.next();
    const std::uint32_t r2 = rng.next();
    d.position.x = ps2f::add(rain_offset(r1), view.camera.x);
    d.position.y = ps2f::add(rain_offset(r2), view.camera.y);
    const ps2f::Vec4 p = rain_wrap(rain_wrap(d.position, view), view);
    d.streak_at = {p.x, p.y, rain_ground(view, p.x, p.y), ps2f::kOne};
    s.requests.push_back(rain_request(d.streak, d.streak_at, d.streak_frame));
    if (++d.streak_frame == kStreakFrames) {
      d.streak_frame = 0;
      d.splash_frame = 0;
      d.splash_active = 1;
      d.splash_origin = {d.position.x, d.position.y, ps2f::add(d.position.z, f32(10.0f)), d.position.w};
    }
    if (d.splash_active != 0) {
      // The splash uses this step's place, 10 above the ground, and not the stored origin.
      d.splash_at = {p.x, p.y, ps2f::add(f32(10.0f), rain_ground(view, p.x, p.y)), ps2f::kOne};
      s.requests.push_back(rain_request(kSplash, d.splash_at, d.splash_frame));
      if (++d.splash_frame == kSplashFrames) d.splash_active = 0;
    }
  }
  // The draws carry positions in the request list, so the list must stay as it is until the next
  // step clears it.
  for (std::size_t i = 0; i < s.requests.size(); ++i) push_draw(frame, 16, 9, 0, i);
}

// A selector past its row falls back to 5 for the snowy types and to 0 for the rest: type 5 with
// selector 4 gives 5, type 8 with selector 4 gives 2.
std::uint32_t field_weather(std::uint32_t t, std::uint32_t s) {
  if (snowy(t)) return at(kSnowy, s).value_or(5);
  return (stormy(t) ? at(kStormy, s) : at(kPlain, s)).value_or(0);
}

std::optional<std::uint32_t> field_time_of_day(std::uint32_t t, std::uint32_t s) {
  if (snowy(t)) return at(kSnowyTimes, s);
  return stormy(t) ? at(kStormyTimes, s) : at(kPlainTimes, s);
}

// Reads the rows directly and not through field_weather, so a selector past either row hides the
// flare instead of taking a fallback. Type 4 shows it for selector 3 (weather 1, time 0) but not
// for selector 2 (time 2).
bool field_flare_visible(const FieldValues& field) {
  if (field.ground == 3) return false;
  const std::uint32_t t = field.field_type, s = field.weather;
  const std::optional<std::uint32_t> weather = snowy(t) ? at(kSnowy, s) : stormy(t) ? at(kStormy, s) : at(kPlain, s);
  const std::optional<std::uint32_t> time = field_time_of_day(t, s);
  if (!weather || !time) return false;
  return (*weather == 0 || *weather == 1 || *weather == 4) && *time <= 1;
}

Thunder thunder_build(const FieldValues& field) {
  Thunder s;
  for (std::size_t k = 0; k < s.bolts.size(); ++k) s.bolts[k].object = kBolts[k];
  // The first bolt's state doubles as the switch for all thunder: thunder_update stops at once
  // when it is 2.
  s.bolts[0].state = field_weather(field.field_type, field.weather) == kStorm ? 0 : 2;
  return s;
}

void thunder_update(Thunder& s, std::uint8_t operation, FrameContext& frame, const AmbientContext& view,
                    OtherSystems others) {
  if (operation != UpdateMessage::kStep) return;
  SystemEntry* rain_entry = others.first_of(16);
  auto* rain = rain_entry ? std::get_if<RainState>(&rain_entry->state) : nullptr;
  if (!rain || s.bolts[0].state == 2 || !frame.rng) return;
  Rng& rng = *frame.rng;
  ThunderFields& t = rain->thunder;
  // Cleared on each step, so thunder_effect gives a bolt only for steps that set the output again
  // below.
  s.output.shown = false;
  // 1. The strikes: a bolt every 30 to 59 frames once the rain's first countdown ends.
  if (!t.flash) {
    // Stepping before the rain has set its countdown puts the first strike over four billion steps
    // away, and rain_update will not replace a value already set.
    t.flash = static_cast<std::uint32_t>(-1);
  } else if (--*t.flash == 0) {
    const std::uint32_t k = rng.next() % 4000 / 1000;
    s.bolt = k;
    // Places the bolt 9001 to 15000 units out along negative y, before it is turned by the view's
    // yaw and a random angle of -0.785 to 0.775.
    const auto offset = static_cast<std::int32_t>(rng.next() % 6000) - 3000;
    ps2f::Vec4 at{0, ps2f::add(f32(-12000.0f), ps2f::from_i32(offset)), f32(900.0f), ps2f::kOne};
    const std::uint32_t angle =
        ps2f::sub(ps2f::div(ps2f::from_i32(static_cast<std::int32_t>(rng.next() % 157)), f32(100.0f)), f32(0.785f));
    // With a yaw of 3.0 and an angle of 0.5 the sum 3.5 passes 3.14, so the yaw becomes -3.0 and
    // the bolt is turned by -2.5.
    std::uint32_t yaw = view.angles.z;
    // A bolt never strikes behind the viewer across the half turn.
    if (ps2f::lt(f32(3.14f), ps2f::abs(ps2f::add(yaw, angle)))) yaw = ps2f::neg(yaw);
    yaw = ps2f::add(yaw, angle);
    const ps2f::Mat4 turn = ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), {0, 0, yaw, 0});
    s.bolts[k].position = ps2f::Mat4::apply(turn, at);
    // The bolt shows in this step and the next three, well before the next strike can come.
    s.frames = 4;
    t.flash = rng.next() % 30 + 30;
  }
  // 2. The rolls: a flash every 900 to 1499 frames, heard 29 to 48 frames later.
  if (--t.roll == 0) {
    request(frame, flash_request());
    t.roll = static_cast<std::int32_t>(rng.next() % 600 + 900);
    t.echo = static_cast<std::int32_t>(rng.next() % 20 + 30);
    t.echo_pending = 1;
  }
  // The countdown already runs in the step that set it, so a draw of 30 sounds 29 steps later.
  if (t.echo_pending != 0 && --t.echo == 0) {
    world::EffectNote sound;
    sound.kind = 2;
    sound.value = view.precision == 0 ? 236 : 235;
    request(frame, sound);
    t.echo_pending = 0;
  }
  if (s.frames > 0) {
    if (s.bolt > 3) fatal(fmt::format("a thunder bolt {} is past the four bolts", s.bolt));
    const Bolt& b = s.bolts[s.bolt];
    // The focus is added at each step, so a visible bolt moves along with the view in x and y
    // while its height stays fixed.
    s.output = {true, b.state, b.object,
                {ps2f::add(b.position.x, view.focus.x), ps2f::add(b.position.y, view.focus.y), b.position.z,
                 b.position.w}};
    s.frames -= 1;
    push_draw(frame, 17, 9, 0, 0);
  }
}

std::optional<EffectDraw> thunder_effect(const Thunder& s) {
  if (!s.output.shown) return std::nullopt;
  EffectDraw e;
  e.group = "field_eff";
  e.name = s.output.object;
  e.flags = {s.output.state, 1};
  e.position = s.output.position;
  e.scale_x = e.scale_y = e.scale_z = ps2f::kOne;
  e.length = 20;
  return e;
}

}  // namespace tovel::systems
