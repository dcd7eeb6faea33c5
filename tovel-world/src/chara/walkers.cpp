// The town's walking creatures: made at the first marker of their loop, and their frame
// (numbered as the steps of one frame go).
#include "tovel/world/chara/walkers.h"

#include <algorithm>

#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/chara/markers.h"
#include "tovel/world/systems/geometry.h"

namespace tovel::chara {

namespace {

using namespace std::string_view_literals;

// Markers 46 and 67 each come twice in this loop, so a walker's place is kept as an index into its
// points, not as a marker.
constexpr std::array kPath0{"DMY_marker46"sv, "DMY_marker45"sv, "DMY_marker44"sv, "DMY_marker09"sv, "DMY_marker46"sv,
                            "DMY_marker67"sv, "DMY_marker10"sv, "DMY_marker49"sv, "DMY_marker67"sv};
constexpr std::array kPath1{"DMY_marker03"sv, "DMY_marker06"sv, "DMY_marker48"sv, "DMY_marker47"sv,
                            "DMY_marker08"sv, "DMY_marker07"sv, "DMY_marker05"sv, "DMY_marker04"sv};
constexpr std::array kPath2{"DMY_marker18"sv, "DMY_marker19"sv, "DMY_marker20"sv};
// Goes out to marker 29 and back through 28 and 27, since the loop starts again at 26.
constexpr std::array kPath3{"DMY_marker26"sv, "DMY_marker27"sv, "DMY_marker28"sv,
                            "DMY_marker29"sv, "DMY_marker28"sv, "DMY_marker27"sv};

constexpr std::string_view kStand1 = "ANM_cdg1nut1", kStand2 = "ANM_cdg1nut0";
constexpr std::string_view kRun = "ANM_cdg1run0", kWalk = "ANM_cdg1wal0";

constexpr std::uint32_t kRadius = 0x42820000u;        // 65.0
constexpr std::uint32_t kCentreHeight = 0x42F00000u;  // 120.0
constexpr std::uint32_t kArrive = 0x42A00000u;        // 80.0
constexpr std::uint32_t kStuckMove = 0x42480000u;     // 50.0
constexpr std::uint32_t kWallsOff = 0x43960000u;      // 300.0
constexpr std::uint32_t kSide = 0x3F000000u;          // 0.5
constexpr std::uint32_t kRunSpeed = 0x41400000u;      // 12.0
constexpr std::uint32_t kWalkSpeed = 0x3FC00000u;     // 1.5
constexpr std::uint32_t kDustFloor = 0x3D4CCCCDu;     // 0.05
constexpr std::int32_t kStuckFrames = 120;

// Without the model or the clip the index becomes -1, on which animate returns at once, so the
// walker raises no events either.
void start_clip(MoggleWalker& w, std::string_view name) {
  const std::optional<std::size_t> at = w.model ? w.model->find(name) : std::nullopt;
  w.clip.index = at ? static_cast<std::int32_t>(*at) : -1;
  w.clip.time = 0;
}

// Height counts too, so a target well above or below the walker can keep it from arriving.
std::uint32_t walker_distance(std::uint8_t sel, const ps2f::Vec4& from, const ps2f::Vec4& to) {
  const ps2f::Vec4 d = ps2f::Vec4::sub(to, from);
  return libm::sqrtf_sel(sel, ps2f::Vec4::dot3(d, d));
}

// The turn toward the target on the 16-bit grid, a sixteenth of the difference a frame
// and never less than one unit; whether the walker now faces it within 22.5 degrees.
bool turn_to_target(MoggleWalker& w, std::uint32_t desired) {
  const std::int16_t a = world_radians_to_angle(desired);
  const std::int16_t b = world_radians_to_angle(w.heading);
  // The 16-bit wrap finds the short way round: a = -32000 and b = 32000 differ by 1536, so the
  // step is 96 forward across the wrap. Differences above 32768 turn backward.
  const std::uint32_t diff = static_cast<std::uint16_t>(a - b);
  std::int32_t step = 0;
  if (a != b) {
    const std::int32_t m = static_cast<std::int32_t>(diff <= 32768 ? diff : 65536 - diff);
    step = std::max(1, m / 16);
    if (diff > 32768) step = -step;
  }
  const auto turned = static_cast<std::int16_t>(b + step);
  w.heading = world_angle_to_radians(turned);
  // Measured after this frame's step, with 4096 units to 22.5 degrees. From 0 toward 4096 the step
  // is 256, which leaves 3840, so the walker already faces its target.
  const auto left = static_cast<std::int16_t>(a - turned);
  return left >= -4096 && left <= 4095;
}

// Clearing stuck makes move_step take a new reference position later in the same frame.
void aim_at_current(MoggleWalker& w) {
  w.target = w.points[w.current];
  w.stuck = 0;
}

void walk(MoggleWalker& w) {
  // Pressed against something, it veers half a radian to one side, then goes straight,
  // then veers to the other, so it slides round a corner instead of standing still.
  std::uint32_t h = w.heading;
  // Frames 0 to 39 veer one way, 60 to 99 the other, and those between and after go straight until
  // 120 starts over. Only the local h changes, so turn_to_target still works from the true
  // heading. The count is kept when contact ends, and the next contact resumes the cycle.
  if (w.pushed != 0) {
    if (w.pushed_frames < 40) h = ps2f::sub(w.heading, kSide);
    else if (w.pushed_frames >= 60 && w.pushed_frames < 100) h = ps2f::add(w.heading, kSide);
    if (w.pushed_frames >= 120) w.pushed_frames = 0;
  }
  const std::uint32_t speed = w.state == 3 ? kRunSpeed : kWalkSpeed;
  w.position.x = ps2f::add(w.position.x, ps2f::mul(speed, libm::sinf(h)));
  w.position.y = ps2f::sub(w.position.y, ps2f::mul(speed, libm::cosf(h)));
}

// Draws state 3, the run, or 4, the walk. A change of gait passes through the pause of state 5,
// which enters pending afterwards; the same gait goes on without a stop. The next point is chosen
// here in both cases, with the last followed by the first.
void arrive(MoggleWalker& w, Lcg64& random) {
  random.next();
  const std::int32_t next = 3 + static_cast<std::int32_t>((random.state >> 32) & 1u);
  if (next != w.state) {
    w.state = 5;
    w.sub_step = 0;
    w.pending = next;
  }
  w.previous = w.current;
  w.current = w.current + 1 >= w.points.size() ? 0 : w.current + 1;
  aim_at_current(w);
}

// Tests each axis alone, not the distance: 40 along x and 40 along y is nearly 57 away but doesn't
// count as moved.
bool moved_from(const ps2f::Vec4& p, const ps2f::Vec4& ref) {
  for (int i = 0; i < 3; ++i)
    if (ps2f::lt(kStuckMove, ps2f::abs(ps2f::sub(p[i], ref[i])))) return true;
  return false;
}

void move_step(MoggleWalker& w, const WalkerWorld& world) {
  if (w.sub_step == 0) {
    start_clip(w, w.state == 3 ? kRun : kWalk);
    w.sub_step = 1;
  }
  const std::uint32_t distance = walker_distance(world.hits.selector(), w.position, w.target);
  // Until it faces the target the walker turns on the spot. Leaving here also skips the stuck
  // count, so a long turn isn't taken for being held back.
  if (!turn_to_target(w, battle::heading(w.position, w.target))) return;
  if (ps2f::lt(kArrive, distance) && w.stuck <= kStuckFrames) {
    walk(w);
  } else if (ps2f::lt(distance, kArrive)) {
    arrive(w, world.world_random);
  } else {
    // Held back for 120 frames: back to the point it came from.
    std::swap(w.current, w.previous);
    // previous now names the point given up on. On reaching the older point, arrive steps the
    // index forward and so tries that point again.
    aim_at_current(w);
  }
  w.position.z = world.hits.move_point(w.position, kWalkMask);
  w.ground_bits = world.hits.ground_attributes();
  // stuck counts frames since stuck_at was taken. At 120, a walker more than 50 away on some axis
  // gets a new reference and a new count; otherwise the count reaches 121, and the next frame that
  // is neither a turn nor an arrival sends it back.
  if (w.stuck == 0) {
    w.stuck_at = w.position;
  } else if (w.stuck == kStuckFrames && moved_from(w.position, w.stuck_at)) {
    w.stuck_at = w.position;
    w.stuck = 0;
  }
  ++w.stuck;
}

// The pause takes 103 frames: one to start the clip, 101 until frames passes 100, and one to enter
// pending. Setting sub_step to 0 there makes move_step start the new gait's clip.
void pause_step(MoggleWalker& w) {
  switch (w.sub_step) {
    case 0:
      start_clip(w, kStand1);
      w.frames = 0;
      w.sub_step = 1;
      break;
    case 1:
      if (++w.frames > 100) w.sub_step = 2;
      break;
    default:
      if (w.pending == 3 || w.pending == 4) {
        w.state = w.pending;
        w.sub_step = 0;
      }
      break;
  }
}

void add_push(ps2f::Vec4& v, const ps2f::Vec4& push) {
  v = {ps2f::add(v.x, push.x), ps2f::add(v.y, push.y), ps2f::add(v.z, push.z), v.w};
}

void collide(MoggleWalker& w, HitSet& hits) {
  // The body must carry this frame's position before the query, since the walker has moved since
  // the last one.
  w.body.position = w.position;
  if (hits.ground_at(w.body) == 0) {
    w.pushed = 0;
    return;
  }
  add_push(w.position, w.body.push);
  // offset was measured from the position before the push, so it takes the same push.
  add_push(w.offset, w.body.push);
  w.body.position = w.position;
  // The set keeps its own copy of the body: it takes the pushed position.
  if (w.body.registered != 0) {
    hits.remove_body(w.body);
    hits.add_body(w.body);
  }
  w.pushed = 1;
  // Only walk resets this count, so it can grow for long on a walker that is pushed while
  // standing; the unsigned step makes it wrap past 32767.
  w.pushed_frames = static_cast<std::int16_t>(static_cast<std::uint16_t>(w.pushed_frames) + 1u);
}

// The first word tells the events apart: 0 for a footstep, 1 for dust.
WalkerEvent footstep(const MoggleWalker& w, std::uint32_t value) {
  return {{0, value, w.ground_bits, w.position.x, w.position.y, w.position.z, w.position.w, 0, 0}};
}

WalkerEvent dust(const MoggleWalker& w, Lcg64& random) {
  // k runs from 0 to 4 and varies the drift's length: back is -0.75, so s goes from -0.75 at k = 0
  // to -0.45 at k = 4.
  const auto k = static_cast<std::int32_t>(random.next() % 5);
  const std::uint32_t back = ps2f::mul(0x3D99999Au /* 0.075 */, ps2f::mul(0xBF800000u /* -1.0 */, 0x41200000u));
  const std::uint32_t s = ps2f::mul(0x3DCCCCCDu /* 0.1 */, ps2f::mul(back, ps2f::from_i32(10 - k)));
  const ps2f::Mat4 turn = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), w.heading);
  const ps2f::Vec4 drift = ps2f::Mat4::apply(turn, {0, s, 0, ps2f::kOne});
  return {{1, w.position.x, w.position.y, w.position.z, ps2f::kOne, drift.x, drift.y, drift.z, drift.w}};
}

void animate(MoggleWalker& w, Lcg64& random) {
  if (!w.model || w.clip.index < 0 || static_cast<std::size_t>(w.clip.index) >= w.model->anims.size()) return;
  const auto step = w.model->anims[static_cast<std::size_t>(w.clip.index)].advance_events(w.clip.time, w.clip.speed);
  w.clip.time = step.time;
  for (const auto& [kind, value] : step.events) {
    if ((kind != 1 && kind != 2) || value == 0) continue;
    w.events.push_back(footstep(w, value));
    // Dust follows its footstep only for value 1, while running and with fade above 0.05. dust
    // draws the random number, so frames without it leave the generator alone.
    if (value == 1 && ps2f::lt(kDustFloor, w.range.fade) && w.state == 3) w.events.push_back(dust(w, random));
  }
}

}  // namespace

// An unknown path gives an empty span. The others view constant arrays and stay valid for the
// whole run.
std::span<const std::string_view> walker_path(std::size_t path) {
  switch (path) {
    case 0: return kPath0;
    case 1: return kPath1;
    case 2: return kPath2;
    case 3: return kPath3;
    default: return {};
  }
}

std::optional<MoggleWalker> MoggleWalker::make(std::shared_ptr<const desktop::QrsFile> model, std::size_t path,
                                               const desktop::QrsFile& town, HitSet& hits) {
  if (path >= kWalkerPaths || !model || !model->find(kStand2)) return std::nullopt;
  MoggleWalker w;
  // A marker the town lacks becomes the origin instead of being dropped, so the points keep the
  // path's length and order.
  for (const std::string_view name : walker_path(path))
    w.points.push_back(marker_position(town, name).value_or(ps2f::Vec4{0, 0, 0, ps2f::kOne}));
  if (w.points.size() < 2) return std::nullopt;
  w.model = std::move(model);
  w.position = w.points[0];
  w.target = w.points[1];
  w.heading = battle::heading(w.points[0], w.points[1]);
  w.range.length = 0;
  w.range.bearing = 0;
  w.body.position = w.position;
  w.body.radius = kRadius;
  w.body.centre_height = kCentreHeight;
  w.body.body_mask = 0xFFFFFFFFu;
  w.body.class_bits = 2;
  w.body.id = 512 + static_cast<std::int32_t>(path);
  // Every refusal comes before this line, so no body is registered for a walker that isn't made.
  hits.add_body(w.body);
  return w;
}

// One frame, in an order that matters: the state moves the walker, collide corrects the position,
// and animate comes last so that its events carry the corrected one. The returned state is the one
// after any change made this frame.
std::int32_t MoggleWalker::step(const WalkerWorld& world) {
  // 1. Where the player is.
  offset = systems::wrap_delta(position, world.player);
  // 2 to 4. The state's own frame.
  switch (state) {
    case 1:
    case 2:
      if (sub_step == 0) {
        start_clip(*this, state == 1 ? kStand1 : kStand2);
        ++sub_step;
      }
      // range.bearing is only read here; npc_range_step is what brings it up to date.
      heading = battle::turn_toward(heading, range.bearing, 64);
      break;
    case 3:
    case 4:
      move_step(*this, world);
      break;
    case 5:
      pause_step(*this);
      break;
    default:
      break;
  }
  // 5. Far from the player it passes through walls: nobody sees it do so.
  body.mesh_mask = ps2f::le(kWallsOff, range.length) ? 1u : 0x40000001u;
  // 6. Pushed by the walls and the other bodies.
  collide(*this, world.hits);
  // 7. The clip and the events it passed.
  animate(*this, world.world_random);
  return state;
}

// Any present value but 1 gives an empty list, not an error. The model is loaded once, from the
// first path's file, and shared by the walkers; a failed lookup or load fails the whole call.
std::expected<std::vector<MoggleWalker>, std::string> town_moggles(const WalkerFiles& files,
                                                                   const desktop::QrsFile& town, HitSet& hits,
                                                                   std::uint8_t present) {
  std::vector<MoggleWalker> walkers;
  if (present != 1) return walkers;
  std::shared_ptr<const desktop::QrsFile> model;
  for (std::size_t path = 0; path < kWalkerPaths; ++path) {
    // Looked up for each path even once the model is loaded, so a missing later row still ends in
    // an error.
    const auto file = files.row_file(141 + static_cast<std::int32_t>(path));
    if (!file) return std::unexpected(file.error());
    if (!model) {
      auto loaded = files.load(*file, "CMP_trall");
      if (!loaded) return std::unexpected(loaded.error());
      model = std::move(*loaded);
    }
    // A path that make refuses is left out, so the list can be shorter than the number of paths
    // and a place in it isn't a path number.
    if (auto w = MoggleWalker::make(model, path, town, hits)) walkers.push_back(std::move(*w));
  }
  return walkers;
}

}  // namespace tovel::chara
