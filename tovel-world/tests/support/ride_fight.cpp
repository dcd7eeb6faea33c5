/*
 * Steps a mounted rider through a fixed stick script in a three-member combat scene and turns each
 * frame into one text line. ride_lines builds a single RideFight and calls frame with numbers
 * rising from 0; frame feeds the stick from input_of to ride_step, closes the ride with ride_end
 * when the step answers true, and then hashes the outcome. The generator, the field ride and the
 * hit set carry over between frames, so a line depends on the frames before it.
 */
#include "ride_fight.h"

#include <bit>
#include <memory>

#include <fmt/format.h>

#include "fnv_hash.h"
#include "hit_fixtures.h"
#include "npc_fixtures.h"
#include "tovel/data/lcg64.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/combat/ride_step.h"
#include "tovel/world/hit.h"

namespace tovel::world::testing {
namespace {

// The slot numbers follow the order in which RideFight pushes its three members into the scene.
constexpr battle::Slot kRider = 0, kBox = 1, kCircle = 2;
// Walking ahead from frame 10, running to the side from 60, let go at 90; the fight's
// target says the ride may end from frame 100.
constexpr std::uint32_t kWalkFrom = 10, kRunFrom = 60, kLetGo = 90, kTargetFrom = 100;
constexpr std::uint32_t kQuarterTurn = 0x3FC90FDBu;

// Frames 0 to 9 and 90 onward give an empty stick, 10 to 59 push at angle 0 with 200, and 60 to 89
// at the quarter turn with 255. The let-go test comes first, so frame 95 does not fall through to
// the running case.
RideInput input_of(std::uint32_t n) {
  if (n >= kLetGo || n < kWalkFrom) return {};
  if (n < kRunFrom) return {{{0, 200}, {0, 0}}};
  return {{{kQuarterTurn, 255}, {0, 0}}};
}

struct RideFight {
  CombatState combat = CombatState::make(std::make_shared<combat::CombatSetup>(), 1);
  hit::HitSet hits = hit::testing::set_of(hit::testing::floor_square(32768.0f, 0.0f));
  battle::Camera camera;
  std::unique_ptr<CombatCx> cx;
  Lcg64 random{21};
  FieldRide field;
  RideSurroundings around;
  bool ended = false;

  RideFight() {
    for (int i = 0; i < 3; ++i) combat.scene.push(battle::Chara::new_member(battle::Param{}), 0);
    combat.player_slot = kRider;
    combat.pairs = {{0, kRider}};
    combat.scene.at(kBox).pos = hit::testing::pt(400, -300, 0);
    combat.scene.at(kCircle).pos = hit::testing::pt(-500, 200, 0);
    around.objects = {kBox};
    around.circles = {kCircle};
    combat.ride.mount = PendingMount{.tables = moggle_tables(), .model = moggle_model(), .number = 0};
    combat.ride.active = 1;
    combat.ride.ready = 1;
    WorldView view;
    view.hits = &hits;
    view.camera = &camera;
    view.player_camera = &camera;
    // The view points at hits and camera, which are declared before cx and so are destroyed after
    // it.
    cx = std::make_unique<CombatCx>(CombatCx::make(combat, view, false));
  }

  std::string frame(std::uint32_t n) {
    // Set before the step, so that the step of frame 100 already sees the target.
    if (n == kTargetFrom) combat.ride.target = RideTarget{hit::testing::pt(0, 0, 0), 1};
    std::string what = "riding";
    if (!ended) {
      if (ride_step(combat, *cx, kRider, random, input_of(n), 0, field, around)) {
        ride_end(combat, *cx, kRider);
        // Stops further steps: this frame's line says "ended" and the later ones "off".
        ended = true;
        what = "ended";
      }
    } else {
      what = "off";
    }
    const battle::Chara& rider = combat.scene.at(kRider);
    test::Fnv h;
    h.vec(rider.pos);
    h.u32(rider.motion_flags);
    h.u32(combat.ride.frames);
    h.u64(random.state);
    // Without a ride record this value stays and prints as -1 through the signed cast below.
    std::uint16_t motion = 0xFFFF;
    if (combat.ride.record) {
      const battle::MoggleRide& s = combat.ride.record->state;
      motion = s.motion;
      h.vec(s.position);
      h.u32(s.heading);
      h.u32(s.speed);
      h.u16(s.motion);
      h.byte(s.flags);
      h.u32(s.frame);
      for (const RideBody& b : combat.ride.record->bodies) h.u64(b.pose ? b.pose->clip : 0xFFFF);
    }
    h.u64(hits.bodies().size());
    for (const chara::HitEntry& body : hits.bodies()) h.i32(body.id);
    h.u64(combat.events.size());
    // Taking the queue empties it, so one frame's events do not enter the next frame's hash.
    for (const CombatEvent& e : std::exchange(combat.events, {})) {
      h.byte(e.tag);
      h.u32(e.value);
    }
    return fmt::format("ride {} {:016x} at ({:.2f}, {:.2f}) motion {} {}", n, h.value(),
                       std::bit_cast<float>(rider.pos.x), std::bit_cast<float>(rider.pos.y),
                       static_cast<std::int16_t>(motion), what);
  }
};

}  // namespace

std::shared_ptr<const battle::RideTables> moggle_tables() {
  auto t = std::make_shared<battle::RideTables>();
  t->anims = {"mog_idle", "mog_look", kMoggleStanding, "mog_idle2", "mog_look2", "mog_run", "mog_walk"};
  t->anims_pg = {"mog_pgi0", "mog_pgl0", "mog_pgs0", "mog_pgj0", "mog_pgm0", "mog_pgr0", "mog_pgw0"};
  t->volume = 1;
  return t;
}

std::shared_ptr<const desktop::QrsFile> moggle_model() {
  return clip_model({"mog_idle", "mog_look", kMoggleStanding, "mog_run", "mog_walk", "mog_pgs0", "mog_pgw0"}, {}, 24);
}

std::vector<std::string> ride_lines(std::uint32_t frames) {
  RideFight fight;
  std::vector<std::string> lines;
  lines.reserve(frames);
  for (std::uint32_t n = 0; n < frames; ++n) lines.push_back(fight.frame(n));
  return lines;
}

}  // namespace tovel::world::testing
