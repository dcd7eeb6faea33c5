// The flag race itself: the count-down, the ride through the flags, the finish and the
// result, with the display items they show in front of the camera.
#include <bit>
#include <span>

#include "moggle/race_detail.h"
#include "tovel/data/ps2f.h"

namespace tovel::moggle {
namespace {

constexpr std::uint32_t race_phase_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// How far in front of the camera the count-down and the result stand.
constexpr std::uint32_t kRaceCountDepth = race_phase_bits(-800.0f);
constexpr std::uint32_t kRaceResultDepth = race_phase_bits(-500.0f);
// The count-down stays up this long after the go.
constexpr std::uint16_t kRaceGoShown = 30;
// Frames the player is held at the finish before the fade, and the result's times up.
constexpr std::int32_t kRaceFinishHold = 30;
constexpr std::int32_t kRaceCupShown = 190;
constexpr std::int32_t kRaceOutShown = 180;
constexpr std::int32_t kRaceCupAfter = 10;
// The race Moggle's character is its number past this.
constexpr std::int32_t kRaceMoggleCharacter = 145;

void hand_on_hud_requests(RaceRun& run) {
  run.requests.insert(run.requests.end(), run.hud.requests.begin(), run.hud.requests.end());
  run.hud.requests.clear();
}

std::uint32_t count_height(const Race& race, std::size_t s) {
  return race_phase_bits(race_row(race.count_height, s, "count_height"));
}
std::uint32_t cup_height(const Race& race, std::size_t s) {
  return race_phase_bits(race_row(race.cup_height, s, "cup_height"));
}

// The first steps of both finishes: the player is held, and after a second the fade.
// True when the fade started (the state has moved on to `fade_state`).
bool finish_hold(RaceRun& run, RaceWorld& world, world::FadeHost& fades, std::uint8_t fade_state) {
  if (run.sub == 0) {
    world.lock_player(true);
    if (++run.counter > kRaceFinishHold) {
      run.sub = 1;
      run.counter = 0;
    }
    return false;
  }
  race_start_fade(run, fades);
  run.state = fade_state;
  return true;
}

bool race_finish_success(RaceRun& run, RaceWorld& world, world::FadeHost& fades, const Race& race, std::size_t s) {
  switch (run.sub) {
    case 0:
    case 1:
      return finish_hold(run, world, fades, 8);
    case 2:
      for (std::size_t slot : {kCup, kPlace, kCupIdle})
        draw_race_hud_item(run, world, slot, kRaceResultDepth, cup_height(race, s));
      if (++run.counter > kRaceCupShown) {
        run.sub = 6;
        run.counter = 0;
        run.end_mark = 2;
        run.requests.push_back(chara::RaceRequest{4, 0, 0, {}});
      }
      return false;
    case 3:
    case 4:
      draw_race_hud_item(run, world, kOut, kRaceResultDepth, cup_height(race, s));
      if (++run.counter > kRaceOutShown) {
        ++run.phase;
        run.sub = 5;
        run.end_mark = 2;
      }
      return false;
    case 6:
      if (++run.counter > kRaceCupAfter) {
        run.requests.push_back(chara::RaceRequest::with_value(3, 5));
        run.phase = 5;
      }
      return false;
    default:
      return false;
  }
}

bool race_finish_failed(RaceRun& run, RaceWorld& world, world::FadeHost& fades, const Race& race, std::size_t s) {
  switch (run.sub) {
    case 0:
    case 1:
      return finish_hold(run, world, fades, 10);
    case 2:
      draw_race_hud_item(run, world, kOver, kRaceResultDepth, cup_height(race, s));
      if (++run.counter > kRaceOutShown) {
        ++run.phase;
        run.sub = 3;
        run.end_mark = 2;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace

void draw_race_hud_item(RaceRun& run, const RaceWorld& world, std::size_t slot, std::uint32_t depth,
                        std::uint32_t height) {
  if (slot >= run.hud.slots.size()) fatal(fmt::format("race display slot {} past its {}", slot, run.hud.slots.size()));
  std::optional<desktop::AnimPlayer>& player = run.hud.slots[slot];
  if (!player) return;
  const ps2f::Vec4 angles = world.camera(0).angles;
  const ps2f::Vec4 eye = world.camera(camera_record(world.camera_selector())).eye;
  player->step();
  run.hud.overlay.push_back({*player, place_along_heading(angles, eye, depth, height)});
}

bool race_phase(RaceRun& run, RaceWorld& world, world::FadeHost& fades, const Race& race, std::size_t s) {
  switch (run.phase) {
    case 0: {
      const bool go = race_countdown_tick(run.hud);
      hand_on_hud_requests(run);
      if (go) {
        // The go: the player rides, the camera follows.
        world.lock_player(false);
        world.set_camera_selector(1);
        run.phase = 1;
      }
      draw_race_hud_item(run, world, kCountdown, kRaceCountDepth, count_height(race, s));
      return false;
    }
    case 1: {
      // After the go the count-down's word counts the frames the "go" stays up.
      const std::uint16_t shown = run.hud.countdown++;
      if (shown < kRaceGoShown) draw_race_hud_item(run, world, kCountdown, kRaceCountDepth, count_height(race, s));
      if (run.end_mark == 1) run.phase = 2;
      return false;
    }
    case 2:
      return run.hud.laps >= 3 ? race_finish_success(run, world, fades, race, s)
                               : race_finish_failed(run, world, fades, race, s);
    default:
      return false;
  }
}

void race_file_result(RaceRun& run, RaceWorld& world, const RaceRunTables& tables, const Race& race) {
  // Race n's preset times are the rankings' row n - 1; a race without a row has none.
  std::array<std::uint16_t, 3> defaults{};
  const std::int64_t row = std::int64_t{run.server} - 1;
  if (row >= 0 && static_cast<std::size_t>(row) < tables.default_times.size())
    defaults = tables.default_times[static_cast<std::size_t>(row)];
  const auto character = static_cast<std::uint16_t>(run.moggle + kRaceMoggleCharacter);
  run.hud.rank = record_race_time(world.save(), defaults, run.server, static_cast<std::uint16_t>(run.hud.time),
                                  character);
  if (!run.hud.assets) return;
  const RaceHudAssets& assets = *run.hud.assets;
  if (run.hud.rank >= 1 && run.hud.rank <= 3) {
    const std::size_t rank = run.hud.rank;
    run.hud.slots[kCup] = race_result_anim(assets, kCup, race_row(race.cup_anms, rank, "cup_anms"));
    run.hud.slots[kPlace] = race_result_anim(assets, kPlace, race_row(race.place_anms, rank, "place_anms"));
  } else {
    run.hud.slots[kOut] = race_result_anim(assets, kOut, "ANM_xp_out_a");
  }
}

}  // namespace tovel::moggle
