// The story map's opening camera sweep and its floating rocks' placement.
#include "tovel/world/systems/helpers.h"

#include <algorithm>
#include <bit>

#include "tovel/battle/camera.h"
#include "tovel/data/log.h"
#include "tovel/data/ps2f.h"
#include "float_words.h"

namespace tovel::systems {
namespace {

const log::Target kHelpersLog{"tovel_world::systems::helpers"};

// The views the sweep flies between, and the frames it takes.
constexpr std::array<float, 3> kEyeFrom{1322.0f, -1128.0f, 1014.0f}, kEyeTo{-210.0f, 167.0f, 36.0f};
constexpr std::array<float, 3> kTargetFrom{1678.0f, -1433.0f, 1188.0f}, kTargetTo{162.0f, -133.0f, 178.0f};
constexpr std::int32_t kFlight = 120, kLastFrame = 139, kWaiting = 141, kOver = 142;
constexpr std::uint8_t kEventView = 3, kFollowView = 1;
// The event view's preset: the selectors 3 and above choose the third.
constexpr std::size_t kEventPreset = 2;

ps2f::Vec4 between(const std::array<float, 3>& from, const std::array<float, 3>& to, std::uint32_t f) {
  auto lane = [&](std::size_t i) { return ps2f::add(f32(from[i]), ps2f::mul(f, ps2f::sub(f32(to[i]), f32(from[i])))); };
  return {lane(0), lane(1), lane(2), ps2f::kOne};
}

// The eye and target written, then the preset's angles worked out again for the view.
void aim(battle::Camera& camera, const ps2f::Vec4& eye, const ps2f::Vec4& target) {
  battle::CameraState& p = camera.presets[kEventPreset];
  p.eye = eye;
  p.target = target;
  const ps2f::Vec4 angles = camera.angles_at(camera.selector, {});
  p.pitch_radians = angles.x;
  p.yaw_radians = angles.z;
}

}  // namespace

void camera_sweep_step(CameraSweep& s, battle::Camera& camera, bool may_finish, std::vector<SweepEvent>& events) {
  // 1. Nothing once over.
  if (s.done) return;
  // 2. The first frame: the event view at the first views.
  if (s.frame == 0) {
    camera.selector = kEventView;
    aim(camera, between(kEyeFrom, kEyeTo, 0), between(kTargetFrom, kTargetTo, 0));
    events.push_back({SweepNote::Begun, 0});
  }
  // 3. The flight, held at its end from frame 120; after frame 139 it has arrived.
  if (s.frame >= 0 && s.frame <= kLastFrame) {
    std::uint32_t f = ps2f::div(ps2f::from_i32(s.frame), f32(static_cast<float>(kFlight)));
    if (ps2f::lt(ps2f::kOne, f)) f = ps2f::kOne;
    aim(camera, between(kEyeFrom, kEyeTo, f), between(kTargetFrom, kTargetTo, f));
    ++s.frame;
    if (s.frame > kLastFrame) {
      events.push_back({SweepNote::Arrived, s.value});
      s.frame = kWaiting;
    }
    return;
  }
  // 4. The hand-back, once the story map allows it.
  if (s.frame == kWaiting && may_finish) {
    events.push_back({SweepNote::HandingBack, 0});
    camera.selector = kFollowView;
    events.push_back({SweepNote::HandedBack, 0});
    s.frame = kOver;
    s.done = true;
  }
}

RockPattern rock_pattern(std::int32_t type) {
  (void)type;
  return {};
}

std::expected<FloatingRock, std::string> place_floating_rock(std::int32_t type, RockGrid& grid,
                                                             std::span<const std::uint8_t> pattern, Rng& rng,
                                                             std::uint64_t& random) {
  FloatingRock rock;
  // 1-2. The count and the step.
  rock.count = 90 + rng.next() % 150;
  rock.step = 5 + rng.next() % 20;
  // 3-6. Two places and two signs, which the grid's cell below replaces: drawn all the
  //      same, so that the generator stays in step with the console's.
  for (int k = 0; k < 4; ++k) (void)rng.next();
  // 7. The height.
  rock.position[2] = ps2f::from_i32(static_cast<std::int32_t>(rng.next() % 7400 + 600));
  rock.position[3] = ps2f::kOne;
  // The grid: the stage's own cells first, then a free cell drawn.
  for (const std::uint8_t cell : pattern) {
    if (cell < grid.size()) grid[cell] = 1;
  }
  if (std::ranges::find(grid, 0) == grid.end()) return std::unexpected(std::string("floating rocks: the 10 x 10 grid is full"));
  std::size_t cell = grid.size();
  for (int tries = 0; tries < 10000; ++tries) {
    const std::uint32_t i = lcg64_next(random) % 10, j = lcg64_next(random) % 10;
    if (grid[i * 10 + j] == 0) {
      cell = i * 10 + j;
      break;
    }
  }
  if (cell == grid.size()) {
    static bool told = false;
    if (!told) {
      told = true;
      kHelpersLog.warn("floating rocks: no free cell in 10000 draws; the first free one is taken");
    }
    cell = static_cast<std::size_t>(std::ranges::find(grid, 0) - grid.begin());
  }
  grid[cell] = 1;
  rock.column = static_cast<std::uint32_t>(cell / 10);
  rock.row = static_cast<std::uint32_t>(cell % 10);
  const std::uint32_t d = f32(type == 10 ? 1500.0f : 800.0f);
  rock.position[0] = ps2f::mul(d, ps2f::sub(ps2f::from_i32(static_cast<std::int32_t>(rock.column)), f32(5.0f)));
  rock.position[1] = ps2f::mul(d, ps2f::sub(ps2f::from_i32(static_cast<std::int32_t>(rock.row)), f32(5.0f)));
  // 8-9. The spin and its sign.
  rock.spin = ps2f::div(ps2f::from_i32(static_cast<std::int32_t>(rng.next() % 15)), f32(1000.0f));
  if (rng.next() % 100 >= 51) rock.spin = ps2f::neg(rock.spin);
  return rock;
}

}  // namespace tovel::systems
