#pragma once
// One run of the Moggle flag race, from the first fade-out to the return beside the
// town's merchant: the start line, the intro camera over the course, the count-down, the
// ride through the three flags, the best times in the save block, the result and the way
// back. The run draws and sounds nothing itself: it queues race requests for the area
// host, fills its display's draws and moves cameras and the player through the world it
// runs in. The town's flag race cast owns it and steps it once a frame.
//
//   RaceRun run = RaceRun::make(assets, moggle, server);
//   while (race_run_step(run, world, fades, tables)) ...;   // false: the run is over
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/data/savedata.h"
#include "tovel/data/volume.h"
#include "tovel/world/chara/race_request.h"
#include "tovel/world/moggle/race_hud.h"

namespace tovel::world {
class FadeHost;
}

namespace tovel::moggle {

// The race Moggle's ride while the race runs: the world's ride reads it every frame.
struct RaceRide {
  std::uint32_t top_speed = 0;
  std::uint32_t acceleration = 0;
  std::uint32_t ease_in = 0;
  std::uint32_t ease_out = 0;
  friend bool operator==(const RaceRide&, const RaceRide&) = default;
};

// One of the world's three camera records.
struct RaceCamera {
  ps2f::Vec4 eye;
  ps2f::Vec4 look;
  ps2f::Vec4 angles;
};

// What the run asks of the world it runs in; the town's cast answers for the world.
class RaceWorld {
 public:
  // The player: where it stands and faces (radians), and whether the pad moves it.
  virtual void move_player(const ps2f::Vec4& position, std::uint32_t facing) = 0;
  // The player's facing, or the world's start facing when the player has no record.
  virtual std::uint32_t player_facing() const = 0;
  virtual void lock_player(bool locked) = 0;

  // The ride: whether the player now rides that Moggle, whether it still rides, and the
  // ridden Moggle (when one is ridden) put down at a point.
  virtual bool start_race_ride(std::int32_t moggle) = 0;
  virtual bool riding() const = 0;
  virtual void place_ridden(const ps2f::Vec4& position, const ps2f::Vec4& rotation) = 0;

  // The camera selector (0 and 1 choose record 0, 2 record 1, 3 record 2), the records
  // and the follow camera's orbit (16-bit angles).
  virtual std::uint8_t camera_selector() const = 0;
  virtual void set_camera_selector(std::uint8_t selector) = 0;
  virtual RaceCamera camera(std::size_t record) const = 0;
  virtual void set_camera_view(std::size_t record, const ps2f::Vec4& eye, const ps2f::Vec4& look) = 0;
  virtual void set_follow_orbit(std::uint16_t yaw, std::uint16_t pitch, std::uint32_t distance) = 0;

  // The town: the walking townspeople's race flag (nothing without them), the area's
  // "DMY_merchant6" point, and every course flag's display word and count (and value,
  // when given).
  virtual void set_town_race_flag(bool racing) = 0;
  virtual std::optional<ps2f::Vec4> merchant_point() const = 0;
  virtual void show_flags(std::uint32_t display_word, std::uint16_t count, std::optional<std::int32_t> value) = 0;

  // A request that goes out with the cast's own outputs of the frame rather than after
  // the townspeople's.
  virtual void cast_output(const chara::RaceRequest& request) = 0;
  virtual SaveData& save() = 0;

 protected:
  ~RaceWorld() = default;
};

// The race group's tables of the volume and the three preset times of each race (the
// field UI's rankings, race n at n - 1).
struct RaceRunTables {
  const Race* race = nullptr;
  std::vector<std::array<std::uint16_t, 3>> default_times;
  // The race Moggle's run points: by the creature's form (`walk_kind`) and by the root
  // town (`walk_server`).
  std::vector<ps2f::Vec4> form_points, start_points;
  static RaceRunTables of(Volume volume);
};

struct RaceRun {
  // The display: its slots, the count-down, the timer with its laps and the draws.
  RaceHud hud;
  std::vector<chara::RaceRequest> requests;
  RaceRide ride;
  // 1.0 once the finish camera is set.
  std::uint32_t finish = 0;
  // The race Moggle (0: the town's own rows); its character is the number + 145.
  std::int32_t moggle = 0;
  // The root town 0 to 4, which is also the race the times are filed under.
  std::int32_t server = 0;
  std::int32_t fade = -1;
  std::int32_t phase = 0;
  std::int32_t sub = 0;
  std::int32_t counter = 0;
  // The step the race Moggle follows: 1 the camera on it, 2 to 4 its own, 5 the end of
  // the intro, 6 the race, 7 back to its start.
  std::uint16_t intro_phase = 0;
  std::uint8_t leave = 0;
  std::uint8_t race_over = 0;
  std::uint8_t state = 0;
  // 1 the race was ended by command, 2 the result has been shown.
  std::uint8_t end_mark = 0;

  static RaceRun make(RaceHudAssetsRef assets, std::int32_t moggle, std::int32_t server);
  // rank << 24 | end mark << 16 | time, for the area host.
  std::uint32_t status() const;
};

// One frame of the run; false once it is over (every request it queued is still in
// `requests` for the caller to hand on).
bool race_run_step(RaceRun& run, RaceWorld& world, world::FadeHost& fades, const RaceRunTables& tables);

// The race commands that reach a run: the race is over (the timer stops), and the player
// asks to leave (the run fades out and ends).
void race_stop(RaceRun& run);
void race_leave(RaceRun& run);

}  // namespace tovel::moggle
