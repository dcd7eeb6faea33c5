// The flag race's run: its states from the first fade-out to the return to town.
#include "tovel/world/moggle/race.h"

#include <bit>

#include <fmt/format.h>

#include "moggle/race_detail.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/fatal.h"
#include "tovel/data/fieldui.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/cast.h"
#include "tovel/world/chara/angle.h"

namespace tovel::moggle {
namespace {

using chara::RaceRequest;

// Where the follow camera takes up the player again.
constexpr std::uint16_t kRaceOrbitPitch = 1512;
constexpr std::uint32_t kRaceOrbitDistance = 0x44728000u;  // 970.0
// The course flags while the race runs, and back in town.
constexpr std::uint32_t kRaceFlagsRacing = 0x50001u;
constexpr std::uint32_t kRaceFlagsInTown = 0xF0002u;
constexpr std::uint16_t kRaceFlagsInTownCount = 256;

// 1 the camera on the race Moggle, 5 the intro's end, 6 the race, 7 back to its start.
constexpr std::uint16_t kIntroCamera = 1, kIntroEnd = 5, kIntroRace = 6, kIntroHome = 7;

// Table floats are handed on as their raw bit pattern, since the ps2f arithmetic works on 32-bit
// words: 1.0 becomes 0x3F800000, not 1.
std::uint32_t race_bits(float v) { return std::bit_cast<std::uint32_t>(v); }
ps2f::Vec4 race_point(const race::Vec4& v) {
  return {race_bits(v[0]), race_bits(v[1]), race_bits(v[2]), race_bits(v[3])};
}

void queue(RaceRun& run, RaceRequest request) { run.requests.push_back(request); }
void queue_kind(RaceRun& run, std::uint16_t kind) { queue(run, RaceRequest{kind, 0, 0, {}}); }

// When the fade still runs nothing else happens this frame; otherwise, unless the state
// keeps it, the fade is ended and the state's work follows.
bool fade_running(RaceRun& run, world::FadeHost& fades, bool end = true) {
  // `end` is false in states 1, 8, 10 and 12. They wait for a fade-out, do their work while the
  // picture is covered and need the same fade handle for the fade_in that follows.
  if (fades.fade_busy(run.fade)) return true;
  if (end) fades.end_fade(run.fade);
  return false;
}

void fade_in(RaceRun& run, world::FadeHost& fades) { fades.fade_in(run.fade, kRaceFadeFrames, 0); }

void follow_camera(RaceWorld& world) {
  world.set_follow_orbit(static_cast<std::uint16_t>(chara::world_radians_to_angle(world.player_facing())),
                         kRaceOrbitPitch, kRaceOrbitDistance);
}

// The ridden Moggle, and with `player` the player too, at the race's end point.
void ride_end(RaceWorld& world, const Race& race, std::size_t s, bool player) {
  const ps2f::Vec4 position = race_point(race_row(race.ride_end_pos, s, "ride_end_pos"));
  const ps2f::Vec4 rotation = race_point(race_row(race.ride_end_rot, s, "ride_end_rot"));
  world.place_ridden(position, rotation);
  // Only the z part of the rotation serves as the player's heading. State 8 brings the player
  // along; state 10 moves the Moggle alone.
  if (player) world.move_player(position, rotation.z);
}

void finish_camera(RaceRun& run, RaceWorld& world, const Race& race, std::size_t s) {
  // Selector 3 reads camera record 2 (see camera_record), so the view written next is the one
  // shown. Changing one of the two numbers alone would show another record.
  world.set_camera_selector(3);
  world.set_camera_view(2, race_point(race_row(race.finish_cam_pos, s, "finish_cam_pos")),
                        race_point(race_row(race.finish_cam_view, s, "finish_cam_view")));
  run.finish = ps2f::kOne;
}

// The tail of the racing states: the timer, then the way out when the player asked.
void race_tail(RaceRun& run, world::FadeHost& fades, const Race& race) {
  race_timer_hud(run.hud, race.timer_cells);
  // A wish to leave takes effect here, so it waits through states that don't run the tail. Without
  // it the run goes to state 7, also from states 9 and 11.
  if (run.leave) {
    race_start_fade(run, fades);
    run.state = 12;
  } else {
    run.state = 7;
  }
}

// Every branch sets run.state itself. Phase 0 sets the camera, phase 1 waits in state 3 for the
// fade, phases 2 to 4 are moved on by the Moggle's driven steps, and phase 5 counts down to the
// race.
void intro_step(RaceRun& run, RaceWorld& world, world::FadeHost& fades, const Race& race, std::size_t s) {
  switch (run.intro_phase) {
    case 0: {
      world.set_camera_selector(3);
      // Moggle 0 takes the town's rows, any other value the rows by kind. A negative one still
      // counts as its own kind but reads row 0, which keeps the cast to size_t from giving a huge
      // index.
      const bool own = run.moggle != 0;
      const auto m = static_cast<std::size_t>(run.moggle < 0 ? 0 : run.moggle);
      const ps2f::Vec4 eye = race_point(own ? race_row(race.intro_pos_kind, m, "intro_pos_kind")
                                            : race_row(race.intro_pos_server, s, "intro_pos_server"));
      const ps2f::Vec4 look = race_point(own ? race_row(race.intro_view_kind, m, "intro_view_kind")
                                             : race_row(race.intro_view_server, s, "intro_view_server"));
      world.set_camera_view(2, eye, look);
      run.intro_phase = kIntroCamera;
      fade_in(run, fades);
      queue(run, RaceRequest::with_value(3, 3));
      run.state = 4;
      return;
    }
    case kIntroCamera:
      run.state = 3;
      return;
    case kIntroEnd:
      // The counter starts at 0 in state 3 and grows by one a frame: the fade-out begins on the
      // 31st frame, when it reads 30, and the phase turns to 6 on the 62nd, when it reads 61. The
      // 30-frame fade thus has time to finish before state 5 fades in again.
      if (run.counter == 30) race_start_fade(run, fades);
      if (run.counter > 60) {
        run.counter = 0;
        run.intro_phase = kIntroRace;
      } else {
        ++run.counter;
      }
      run.state = 4;
      return;
    default:
      // The race Moggle moves the intro on through its own steps.
      run.state = 4;
      return;
  }
}

}  // namespace

RaceRunTables RaceRunTables::of(Volume volume) {
  RaceRunTables tables;
  // This points at the store's table and copies nothing, so the store's table has to outlive these
  // tables.
  tables.race = &store::race(volume);
  for (const fieldui::RaceRanks& ranks : store::fieldui(volume).race_ranks) {
    std::array<std::uint16_t, 3> times{};
    for (std::size_t k = 0; k < times.size(); ++k) times[k] = static_cast<std::uint16_t>(ranks[k].time);
    tables.default_times.push_back(times);
  }
  // Row order is kept in both point lists, so an index into the race table's rows also finds the
  // converted point.
  for (const race::Vec4& p : tables.race->walk_kind) tables.form_points.push_back(race_point(p));
  for (const race::Vec4& p : tables.race->walk_server) tables.start_points.push_back(race_point(p));
  return tables;
}

RaceRun RaceRun::make(RaceHudAssetsRef assets, std::int32_t moggle, std::int32_t server) {
  RaceRun run;
  run.hud = RaceHud::make(std::move(assets), moggle, server);
  run.moggle = moggle;
  run.server = server;
  return run;
}

std::uint32_t RaceRun::status() const {
  // Rank sits in bits 24 and up, the end mark in bits 16 to 23 and the time in the low 16. Rank 1,
  // mark 2 and time 600 give 0x01020258. The cast keeps a wider or negative time out of the mark's
  // bits.
  return std::uint32_t{hud.rank} << 24 | std::uint32_t{end_mark} << 16 | static_cast<std::uint16_t>(hud.time);
}

// This stops the clock and marks the end but leaves run.state alone, so the run must still be
// stepped to reach its way out.
void race_stop(RaceRun& run) {
  run.hud.running = false;
  run.race_over = 1;
  run.end_mark = 1;
}

void race_leave(RaceRun& run) { run.leave = 1; }

// Meant to be called once a frame; each call handles one state. State 15 moves to 16 and still
// returns true, so false comes on the call after that.
bool race_run_step(RaceRun& run, RaceWorld& world, world::FadeHost& fades, const RaceRunTables& tables) {
  if (tables.race == nullptr) fatal("the flag race runs without its tables");
  const Race& race = *tables.race;
  const auto s = static_cast<std::size_t>(run.server < 0 ? 0 : run.server);
  // The draws are made anew every frame.
  run.hud.overlay.clear();
  run.hud.sprites.clear();

  switch (run.state) {
    case 0:
      queue_kind(run, 5);
      world.set_town_race_flag(true);
      race_start_fade(run, fades);
      run.state = 1;
      break;
    case 1: {
      // The player is moved only once the fade-out is complete, so the jump to the start isn't
      // seen.
      if (fade_running(run, fades, false)) break;
      const std::int16_t facing = race_row(race.coryl_rot, s, "coryl_rot");
      world.move_player(race_point(race_row(race.coryl_pos, s, "coryl_pos")), chara::world_angle_to_radians(facing));
      world.lock_player(true);
      // When the ride doesn't start, only the two outputs are skipped; the intro goes on all the
      // same.
      if (world.start_race_ride(run.moggle)) {
        world.cast_output(RaceRequest::with_half(9, 1));
        world.cast_output(RaceRequest::with_half(7, 3));
      }
      run.state = 2;
      // The intro starts on the frame the player is set down.
      intro_step(run, world, fades, race, s);
      break;
    }
    case 2:
      intro_step(run, world, fades, race, s);
      break;
    case 3:
      if (fade_running(run, fades)) break;
      // Going from phase 1 to 2 hands the intro to the race Moggle, whose driven steps begin
      // there. The counter is cleared now for the count in phase 5.
      ++run.intro_phase;
      run.counter = 0;
      run.state = 4;
      break;
    case 4:
      // Until the intro is over every frame is the intro's step; it comes back here on
      // the next frame.
      if (run.intro_phase != kIntroRace) {
        // State 2 doesn't outlast this call, because intro_step replaces it with 3 or 4.
        run.state = 2;
        intro_step(run, world, fades, race, s);
        break;
      }
      queue_kind(run, 4);
      // The follow camera is selected one frame before state 5 reads it, and state 5 copies that
      // view for the race.
      world.set_camera_selector(1);
      follow_camera(world);
      run.state = 5;
      break;
    case 5: {
      // The view must be read before the selector changes to 3. Read afterwards, it would come
      // from record 2 itself and not from the follow camera.
      const RaceCamera selected = world.camera(camera_record(world.camera_selector()));
      world.set_camera_view(2, selected.eye, selected.look);
      world.set_camera_selector(3);
      queue(run, RaceRequest::with_half(8, 3));
      world.show_flags(kRaceFlagsRacing, 0, std::nullopt);
      const auto m = static_cast<std::size_t>(run.moggle < 0 ? 0 : run.moggle);
      const ps2f::Vec4 ride = race_point(run.moggle != 0 ? race_row(race.ride_kind, m, "ride_kind")
                                                         : race_row(race.ride_server, s, "ride_server"));
      run.ride = {ride.x, ride.y, ride.z, ride.w};
      fade_in(run, fades);
      run.state = 6;
      break;
    }
    case 6:
      if (fade_running(run, fades)) break;
      run.state = 7;
      break;
    case 7:
      // A finish that started its fade has moved to its own state already.
      if (race_phase(run, world, fades, race, s)) break;
      // The tail writes 7 or 12 to run.state, which would undo the state a finish has just chosen.
      race_tail(run, fades, race);
      break;
    case 8:
      if (fade_running(run, fades, false)) break;
      ride_end(world, race, s, true);
      finish_camera(run, world, race, s);
      race_file_result(run, world, tables, race);
      queue_kind(run, 4);
      queue(run, RaceRequest::with_half(8, 3));
      fade_in(run, fades);
      run.state = 9;
      break;
    case 9:
      if (fade_running(run, fades)) break;
      // Rank 0 gives sub 3, rank 4 gives sub 4 and the other ranks give 2, before the tail sends
      // the run back to state 7 or out through 12.
      if (run.hud.rank == 0 || run.hud.rank == 4) {
        run.sub = run.hud.rank == 0 ? 3 : 4;
        queue(run, RaceRequest::with_value(3, 6));
      } else {
        run.sub = 2;
        queue(run, RaceRequest::with_value(3, 4));
      }
      race_tail(run, fades, race);
      break;
    case 10:
      if (fade_running(run, fades, false)) break;
      // Unlike state 8, this finish files no result and leaves the player where they are.
      ride_end(world, race, s, false);
      finish_camera(run, world, race, s);
      queue(run, RaceRequest::with_half(8, 3));
      queue_kind(run, 4);
      fade_in(run, fades);
      run.state = 11;
      break;
    case 11:
      if (fade_running(run, fades)) break;
      // At or past the time limit the "over" clip is set, if the assets are there, and sub moves
      // on by one. Below it sub becomes 3 and the end mark 2, which status() reports.
      if (run.hud.time >= kRaceTimeLimit) {
        if (run.hud.assets) run.hud.slots[kOver] = race_result_anim(*run.hud.assets, kOver, "ANM_xp_over_a");
        ++run.sub;
      } else {
        run.sub = 3;
        run.end_mark = 2;
      }
      race_tail(run, fades, race);
      break;
    case 12: {
      if (fade_running(run, fades, false)) break;
      queue_kind(run, 4);
      run.race_over = 1;
      // Phase 7 makes the driven Moggle take its start position and rotation again and puts its
      // body back among the hit bodies.
      run.intro_phase = kIntroHome;
      world.set_camera_selector(1);
      queue(run, RaceRequest::with_half(7, 1));
      queue(run, RaceRequest::with_half(8, 1));
      queue_kind(run, 6);
      world.set_town_race_flag(false);
      world.show_flags(kRaceFlagsInTown, kRaceFlagsInTownCount, 0);
      // Back in town the player stands facing the merchant.
      const ps2f::Vec4 end = race_point(race_row(race.end_pos, s, "end_pos"));
      const std::optional<ps2f::Vec4> merchant = world.merchant_point();
      // Without a merchant in the world the player keeps the present facing.
      world.move_player(end, merchant ? battle::heading(end, *merchant) : world.player_facing());
      run.state = 13;
      break;
    }
    case 13:
      // The orbit is built from the player's facing, so this has to come after state 12 has turned
      // the player.
      follow_camera(world);
      fade_in(run, fades);
      run.state = 14;
      break;
    case 14:
      if (fade_running(run, fades)) break;
      run.state = 15;
      break;
    case 15:
      // The run waits for the player to get down from the Moggle.
      if (world.riding()) break;
      queue(run, RaceRequest::with_half(9, 0));
      run.state = 16;
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace tovel::moggle
