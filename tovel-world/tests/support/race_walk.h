#pragma once
// A whole flag race headless: a synthetic race town (the race's files, the gate, three
// course flags, the merchant's point and the race Moggle) whose player rides a recorded
// pad script from the start of the race to the return beside the merchant. The walk
// stands in for the area host: once the third flag has stopped the timer it ends the
// race, at the end of the result it lets the player leave, and otherwise it only records
// what the cast hands on.
//
//   RaceWalk walk;
//   while (walk.step()) walk.frame();   // false once the run is over
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "race_run_fakes.h"
#include "tovel/data/race_tables.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/layers.h"
#include "tovel/input/pad.h"
#include "tovel/world/moggle/mod.h"
#include "tovel/world/moggle/race_cast.h"
#include "tovel/world/world.h"

namespace tovel::world::testing {

class RecordingHitSet;

// A stretch of the recorded script: the left stick held for `frames` frames.
struct RacePadSpan {
  std::uint32_t frames = 0;
  float left_angle = 0;
  std::uint8_t left_magnitude = 0;
};
// The script the walk rides: still through the intro and the count-down, then up to the
// first flag, right to the second, down to the third, and still again.
std::vector<RacePadSpan> race_pad_script();

// Where the course lies: the start line, the three flags (marker slots 0 to 2), the end
// point and the merchant's point, all on the ground at z 10.
inline constexpr float kRaceWalkFlags[3][2] = {{0, 1200}, {1200, 1200}, {1200, 0}};

// What the walk keeps of one frame.
struct RaceWalkFrame {
  std::uint32_t frame = 0;
  std::uint8_t state = 0;
  std::int32_t phase = 0;
  std::uint16_t intro_phase = 0;
  bool racing = false;
  // What the cast handed on, in order.
  std::vector<moggle::RaceCastOutput> outputs;
  // The display's records: the overlay items' placements and the timer's cells.
  std::vector<moggle::Placement> overlay;
  std::vector<moggle::HudSprite> sprites;
  std::int16_t time = 0;
  std::uint8_t laps = 0;
  std::array<std::int16_t, 3> lap_times{};
  ps2f::Vec4 player;
  ps2f::Vec4 moggle;
  bool locked = false;
  std::uint8_t selector = 0;
};

struct RaceWalkOptions {
  // The save block's town byte, which picks the race (its root town).
  std::uint8_t town = 1;
  // The race Moggle's number; its character is 145 past it.
  std::int32_t moggle = 1;
};

class RaceWalk {
 public:
  explicit RaceWalk(const RaceWalkOptions& options = {});
  ~RaceWalk();
  RaceWalk(const RaceWalk&) = delete;
  RaceWalk& operator=(const RaceWalk&) = delete;

  // One frame (the first asks for the race); false once the frame found no run left.
  bool step();
  const RaceWalkFrame& frame() const { return last_; }
  // The cast drawn into layers as the frame ends.
  desktop::Layers draw();
  // Frames run until the run is over, at most `limit`; the frames kept.
  std::vector<RaceWalkFrame> run_to_end(std::uint32_t limit = 2000);

  WorldState world;
  Race race;
  RecordingFades fades;
  std::unique_ptr<moggle::FlagRace> cast;
  PadFrame pad;
  SaveData save_before = SaveData::zeroed();
  bool race_began = false;

 private:
  void ride_the_pad();
  void step_moggle();
  void answer_as_host();

  RaceWalkOptions options_;
  std::vector<RacePadSpan> script_;
  struct Randoms;
  std::unique_ptr<RecordingHitSet> hits_;
  std::unique_ptr<Randoms> randoms_;
  std::optional<moggle::Moggle> moggle_;
  std::vector<ps2f::Vec4> form_points_, start_points_;
  std::uint32_t frames_ = 0;
  std::uint8_t flags_taken_ = 0;
  bool stopped_ = false, left_ = false;
  RaceWalkFrame last_;
};

}  // namespace tovel::world::testing
