#pragma once
// What the player sees of the Moggle flag race and what it keeps: the count-down, the lap
// timer with its rows of lap times, the overlay animations, the course flags and the
// three best times of each race in the save block. The race's run (the characters'
// flag race) makes one display record when the race begins and calls these each frame.
//
//   auto hud = RaceHud::make(assets, moggle, race);
//   if (race_countdown_tick(hud)) ...;           // the go
//   race_timer_hud(hud, timer_cells);
//   draw_race_overlay(hud, layers, view);
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/battle_rows.h"
#include "tovel/data/error.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/data/race_tables.h"
#include "tovel/data/savedata.h"
#include "tovel/data/volume.h"
#include "tovel/desktop/anm.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/pose.h"
#include "tovel/desktop/view.h"
#include "tovel/world/chara/race_request.h"
#include "tovel/world/systems/hud_textures.h"

namespace tovel::chara {
struct Prop;
}

namespace tovel::moggle {

// The layer the overlay and the timer are drawn on.
inline constexpr std::int16_t kRaceHudLayer = 200;
// Ten minutes at 30 frames a second: the timer stops here.
inline constexpr std::int16_t kRaceTimeLimit = 18000;

// Loaded once per race and shared by its display: the text and cup files and four
// pictures: the digit strip (texture 0) and the three flag icons (1 to 3).
struct RaceHudAssets {
  desktop::QrsFileRef text;
  desktop::QrsFileRef cup;
  std::array<systems::HudTexture, 4> textures;
};
using RaceHudAssetsRef = std::shared_ptr<const RaceHudAssets>;

// The first file or picture that fails gives its error; the race then shows no display.
DataResult<RaceHudAssetsRef> load_race_hud_assets(const Archive& assets);

// Where a model stands: rotation (radians) first, then translation.
struct Placement {
  ps2f::Vec4 rotation;
  ps2f::Vec4 translation;
  friend bool operator==(const Placement&, const Placement&) = default;
};

struct OverlayEntry {
  desktop::AnimPlayer player;
  Placement placement;
};

// One cell of a picture on the design screen (512 x 384).
struct HudSprite {
  // 0 the digits, 1 to 3 the flag icons.
  std::uint64_t texture = 0;
  std::int32_t cell = 0;
  float x = 0, y = 0, width = 0, height = 0;
  // Texels.
  std::uint32_t cell_width = 0, cell_height = 0;
  friend bool operator==(const HudSprite&, const HudSprite&) = default;
};

// The animation slots, in the race run's order.
enum RaceHudSlot : std::size_t { kCountdown = 0, kCup = 1, kPlace = 2, kCupIdle = 3, kOut = 4, kOver = 5 };

struct RaceHud {
  std::vector<OverlayEntry> overlay;
  std::vector<HudSprite> sprites;
  std::vector<chara::RaceRequest> requests;
  // The count-down and the cup's idle animation from the start; the rank, out and
  // time-over animations when the result is known. An animation a file lacks stays empty.
  std::array<std::optional<desktop::AnimPlayer>, 6> slots;
  RaceHudAssetsRef assets;
  std::int32_t moggle = 0;
  std::int32_t race = 0;
  std::int32_t marker = -1;
  std::int32_t countdowns_done = 0;
  // (hundredths << 24) | (seconds << 16) | (minutes << 8).
  std::uint32_t display_time = 0;
  std::int16_t countdown_frames = 0;
  std::uint16_t countdown = 4;
  // Frames of 1/30 second.
  std::int16_t time = 0;
  std::array<std::int16_t, 3> lap_times{};
  bool running = false;
  std::uint8_t laps = 0;
  // -1 until the race marks the lap's flag passed, then that flag's kind 0 to 2.
  std::array<std::int8_t, 3> lap_flags{-1, -1, -1};
  std::uint8_t rank = 0;
  bool finished = false;

  static RaceHud make(RaceHudAssetsRef assets, std::int32_t moggle, std::int32_t race);
};

// One frame of the count-down: a tick every 30 frames from 4 down to 0 (requests 0 with
// 236 to 239), then the go (requests 8 and 3) on the next call. True when the go had
// come before this call.
bool race_countdown_tick(RaceHud& hud);

// One frame of the timer while it runs (laps, the ten-minute stop), then the sprites of
// the main timer at the eight positions and one row per recorded lap.
void race_timer_hud(RaceHud& hud, std::span<const race::TimerCell> positions);

// The overlay animations at their placements, then the sprites as sheets of their
// pictures, all on kRaceHudLayer.
void draw_race_overlay(RaceHud& hud, desktop::Layers& layers, const desktop::View& view);

// The named animation from the cup file for `which` 1 to 3, else from the text file;
// none when the file has no such animation.
std::optional<desktop::AnimPlayer> race_result_anim(const RaceHudAssets& assets, std::int32_t which,
                                                    std::string_view name);

// Files the time among race n's three best times in the save block: 1 to 3 the place it
// took, 4 when it missed the third by fewer than 30 frames, 0 otherwise. Empty entries
// compare as the defaults, in order. Races whose record would not lie wholly inside the
// block (0, and 199 on) write nothing and answer 0.
std::uint8_t record_race_time(SaveData& save, std::span<const std::uint16_t> default_times, std::int32_t race,
                              std::uint16_t time, std::uint16_t row);
// The save block's offset of race n's record; none for a race without one.
std::optional<std::size_t> race_record_offset(std::int32_t race);

// A course flag standing at its dummy point, ready to draw.
struct RaceFlag {
  desktop::QrsFileRef file;
  std::int32_t object = 0;
  std::vector<std::int32_t> nodes;
  // The material drawn with another picture: (material, texture) object ids.
  std::optional<std::pair<std::int32_t, std::int32_t>> swap;
  desktop::AnimPlayer anim;
  ps2f::Vec4 position;
  ps2f::Vec4 rotation;
  std::uint32_t scale = 0;
  std::int32_t size = 0;
  // The flag drawn as a body at its clip; none when the file lacks the clip.
  std::shared_ptr<const chara::Prop> body;
  std::optional<chara::Pose> pose;
};

// The race group's flags and the battle group's gimmick rows the flags read.
struct RaceFlagTables {
  std::span<const std::optional<race::Markers>> markers;
  std::span<const std::optional<std::string_view>> cluts;
  std::span<const qrGimmickTable> gimmicks;
};
RaceFlagTables race_flag_tables(Volume volume);

using RaceFlagResult = std::expected<std::optional<RaceFlag>, std::string>;
// Flag `flag` of course variant `variant` (0 to 2) at the area file's dummy point; none
// for an unknown flag or a missing dummy; the loader's or the model's error otherwise.
RaceFlagResult build_race_flag(const Archive& assets, const RaceFlagTables& tables, const desktop::QrsFile& area,
                               std::int32_t flag, std::int32_t variant);

// The point `forward` ahead along the heading of (pitch, yaw) = (angles.x, angles.y), at
// `height` when it is not 0, facing back along the yaw.
Placement place_along_heading(const ps2f::Vec4& angles, const ps2f::Vec4& position, std::uint32_t forward,
                              std::uint32_t height);

}  // namespace tovel::moggle
