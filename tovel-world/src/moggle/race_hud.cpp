/*
 * Runs the race's screen display from a shared state record that each step changes in place. The
 * count-down step sets the running flag, and from then on the timer step advances the clock, banks
 * laps and stops itself at the third lap or the time limit. The timer step also turns the times
 * into a fresh sprite list, which the drawing step sends to the layers after the placed
 * animations. The remaining helpers pick animations out of the loaded files and work out where
 * such an animation stands relative to the camera.
 */
#include "tovel/world/moggle/race_hud.h"

#include <utility>

#include "tovel/data/ps2f.h"
#include "tovel/desktop/sprite.h"
#include "tovel/world/chara/angle.h"

namespace tovel::moggle {
namespace {

constexpr std::string_view kRaceCupFile = "xp_cup";
// The order matters, because sprites name their picture by its index here: 0 is the digit strip,
// and a lap's flag kind plus one picks one of the other three.
constexpr std::array<std::string_view, 4> kRaceHudTextures = {"TEX_xp_tim_1", "TEX_xpflag02", "TEX_xpflag03",
                                                              "TEX_xpflag04"};
// The count-down's steps and the go.
constexpr std::uint16_t kRaceGoSound = 8;
constexpr std::uint16_t kRaceDisplayMode = 3;
constexpr std::uint16_t kRaceCountdownTick = 0;
// Cell 10 of the digit strip is the separator between minutes, seconds and hundredths.
constexpr std::int32_t kRaceSeparatorCell = 10;

// Gives an empty player when the file is absent or lacks the animation, so a slot filled from here
// can stay empty and is then passed over when drawn.
std::optional<desktop::AnimPlayer> race_player_bound(const desktop::QrsFileRef& file, std::string_view name) {
  if (!file || !file->find(name)) return std::nullopt;
  desktop::AnimPlayer player;
  player.bind(file, name);
  return player;
}

// (hundredths << 24) | (seconds << 16) | (minutes << 8) of a time in 30ths of a second.
std::uint32_t race_packed_time(std::int32_t time) {
  const auto t = static_cast<std::uint32_t>(time < 0 ? 0 : time);
  // For example, 2000 frames give 1 minute, 200 / 30 = 6 seconds and 20 * 100 / 30 = 66
  // hundredths, all rounded down, which packs to 0x42060100.
  const std::uint32_t minutes = t / 1800, seconds = (t % 1800) / 30, hundredths = ((t % 30) * 100) / 30;
  return hundredths << 24 | seconds << 16 | minutes << 8;
}

// The eight cells of a packed time: mm:ss:hh with the separator between the pairs.
std::array<std::int32_t, 8> race_time_cells(std::uint32_t packed) {
  const auto minutes = static_cast<std::int32_t>((packed >> 8) & 0xFF);
  const auto seconds = static_cast<std::int32_t>((packed >> 16) & 0xFF);
  const auto hundredths = static_cast<std::int32_t>((packed >> 24) & 0xFF);
  return {minutes / 10, minutes % 10, kRaceSeparatorCell, seconds / 10, seconds % 10, kRaceSeparatorCell,
          hundredths / 10, hundredths % 10};
}

}  // namespace

DataResult<RaceHudAssetsRef> load_race_hud_assets(const Archive& assets) {
  auto text = desktop::QrsFile::load(assets, systems::kHudTextFile);
  if (!text) return std::unexpected(text.error());
  auto cup = desktop::QrsFile::load(assets, kRaceCupFile);
  if (!cup) return std::unexpected(cup.error());
  auto textures = systems::load_hud_textures(kRaceHudTextures, assets);
  if (!textures) return std::unexpected(textures.error());
  return std::make_shared<const RaceHudAssets>(RaceHudAssets{std::move(*text), std::move(*cup), std::move(*textures)});
}

// Null assets are accepted: the slots then stay empty and the overlay draws no sprites, while the
// count-down and the clock still work.
RaceHud RaceHud::make(RaceHudAssetsRef assets, std::int32_t moggle, std::int32_t race) {
  RaceHud hud;
  if (assets) {
    hud.slots[kCountdown] = race_player_bound(assets->text, "ANM_xp_count_a");
    hud.slots[kCupIdle] = race_player_bound(assets->cup, "ANM_xpchnut0");
  }
  hud.assets = std::move(assets);
  hud.moggle = moggle;
  hud.race = race;
  return hud;
}

// Returns true on the call that finds the count already at zero, one call after the step that
// brought it there. The caller must leave the count-down phase on true, since another call at zero
// would send the go requests again.
bool race_countdown_tick(RaceHud& hud) {
  const bool gone = hud.countdown == 0;
  if (gone) {
    ++hud.countdowns_done;
    hud.running = true;
    hud.requests.push_back(chara::RaceRequest::with_half(kRaceGoSound, 1));
    hud.requests.push_back(chara::RaceRequest::with_value(kRaceDisplayMode, 0));
  }
  // The go sets running just above, which keeps this block from taking the unsigned count below
  // zero on the same call.
  if (!hud.running) {
    ++hud.countdown_frames;
    if (hud.countdown_frames > 29) {
      // The request carries the count from before the step, so the last four steps (4 to 3 down to
      // 1 to 0) send 236, 237, 238 and 239.
      const std::uint16_t before = hud.countdown;
      --hud.countdown;
      hud.countdown_frames = 0;
      if (hud.countdown < 4) hud.requests.push_back(chara::RaceRequest::with_value(kRaceCountdownTick, 240 - before));
    }
  }
  return gone;
}

void race_timer_hud(RaceHud& hud, std::span<const race::TimerCell> positions) {
  if (hud.running) {
    // Packed before the clock moves on, so the display shows this frame's time and keeps the last
    // one once the race has stopped.
    hud.display_time = race_packed_time(hud.time);
    // A lap's flag is negative until the player takes one. Testing the lap count first keeps the
    // index within the three laps, and at most one lap is banked a frame. The banked time is the
    // running total since the go, not the lap's own length.
    if (hud.laps < 3 && hud.lap_flags[hud.laps] >= 0) {
      hud.lap_times[hud.laps] = hud.time;
      ++hud.laps;
    }
    if (hud.laps == 3) {
      // The third lap ends the race on its own frame: that frame adds no time.
      hud.running = false;
      hud.finished = true;
    } else {
      ++hud.time;
    }
    // Running out of time finishes the race with fewer than three laps, which is how the finish
    // phase tells a failure from a success.
    if (hud.time > kRaceTimeLimit) {
      hud.running = false;
      hud.finished = true;
      hud.time = kRaceTimeLimit;
    }
  }

  // The list is rebuilt on every call, running or not, so the final times stay on screen after the
  // finish.
  hud.sprites.clear();
  const auto main = race_time_cells(hud.display_time);
  const std::size_t count = positions.size() < main.size() ? positions.size() : main.size();
  for (std::size_t i = 0; i < count; ++i) {
    hud.sprites.push_back({0, main[i], static_cast<float>(positions[i][0]), static_cast<float>(positions[i][1] + 20),
                           16, 32, 32, 64});
  }
  for (std::size_t lap = 0; lap < hud.laps && lap < 3; ++lap) {
    const float y = static_cast<float>(64 + 24 * lap);
    const std::int8_t kind = hud.lap_flags[lap];
    // A flag kind of 2 picks picture 3, and a negative kind falls back to picture 1. The lap rows
    // stand at y 64, 88 and 112, with the flag 4 higher than its digits.
    hud.sprites.push_back({static_cast<std::uint64_t>(kind < 0 ? 0 : kind) + 1, 0, 0, y - 4, 24, 24, 64, 64});
    const auto cells = race_time_cells(race_packed_time(hud.lap_times[lap]));
    for (std::size_t k = 0; k < cells.size(); ++k)
      hud.sprites.push_back({0, cells[k], static_cast<float>(34 + 12 * k), y, 12, 24, 32, 64});
  }
}

void draw_race_overlay(RaceHud& hud, desktop::Layers& layers, const desktop::View& view) {
  for (OverlayEntry& entry : hud.overlay) {
    entry.player.base =
        ps2f::Mat4::from_rotation_translation(entry.placement.translation, entry.placement.rotation);
    entry.player.draw_in(layers, kRaceHudLayer, view);
  }
  if (!hud.assets) return;

  const desktop::Viewport viewport = desktop::Viewport::full_screen();
  desktop::Sprite sheet;
  std::optional<std::uint64_t> current;
  for (const HudSprite& s : hud.sprites) {
    if (s.texture >= hud.assets->textures.size()) continue;
    // Consecutive sprites with the same picture share one batch. The sheet holds a single texture,
    // so the cells gathered so far must be flushed before it is replaced; the empty start value
    // makes even picture 0 count as a change.
    if (current != s.texture) {
      if (current) sheet.flush(layers);
      const systems::HudTexture& picture = hud.assets->textures[s.texture];
      sheet.texture = picture.texture.tex_ref();
      sheet.tex_height = static_cast<std::int32_t>(picture.texture.height);
      sheet.layer = kRaceHudLayer;
      current = s.texture;
    }
    const systems::HudTexture& picture = hud.assets->textures[s.texture];
    sheet.cell_w = static_cast<std::int32_t>(s.cell_width);
    sheet.cell_h = static_cast<std::int32_t>(s.cell_height);
    // A zero cell width would divide by zero, so it counts as a single column.
    sheet.columns = s.cell_width == 0 ? 1 : static_cast<std::int32_t>(picture.width / s.cell_width);
    sheet.x = s.x;
    sheet.y = s.y;
    sheet.width = s.width;
    sheet.height = s.height;
    sheet.draw_cell(static_cast<std::uint8_t>(s.cell), viewport);
  }
  if (current) sheet.flush(layers);
}

std::optional<desktop::AnimPlayer> race_result_anim(const RaceHudAssets& assets, std::int32_t which,
                                                    std::string_view name) {
  const bool from_cup = which >= 1 && which <= 3;
  return race_player_bound(from_cup ? assets.cup : assets.text, name);
}

// Turns a step of the given length along the y axis by the camera's yaw and pitch and adds it to
// the position. The numbers are float bit patterns, not integers. With both angles zero, a forward
// of -800.0 lands 800.0 down the y axis from the position.
Placement place_along_heading(const ps2f::Vec4& angles, const ps2f::Vec4& position, std::uint32_t forward,
                              std::uint32_t height) {
  ps2f::Mat4 m = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), angles.y);
  m = ps2f::Mat4::rotate_y(m, 0);
  m = ps2f::Mat4::rotate_x(m, angles.x);
  const ps2f::Vec4 ahead = ps2f::Mat4::apply(m, {0, forward, 0, ps2f::kOne});

  Placement out;
  out.translation.x = ps2f::add(position.x, ahead.x);
  out.translation.y = ps2f::add(position.y, ahead.y);
  // A height of zero (either sign, or too small to count) keeps the ground's.
  out.translation.z = ps2f::detail::exponent(height) != 0 ? height : ps2f::add(position.z, ahead.z);
  out.translation.w = ps2f::kOne;
  // The model faces back along the heading: the yaw's 16-bit angle turned by a half turn.
  const auto turned = static_cast<std::uint16_t>(static_cast<std::uint32_t>(chara::world_radians_to_angle(angles.y)) ^
                                                 0x8000u);
  // Read as signed, the turned angle stays within half a turn either way: 0x4000 becomes 0xC000,
  // which is -16384, a quarter turn the other way. The pitch is left out, so the item stands
  // upright however the camera tilts.
  out.rotation = {0, 0,
                  ps2f::div(ps2f::mul(ps2f::from_i32(static_cast<std::int16_t>(turned)), chara::kPi),
                            chara::kHalfTurnUnits),
                  ps2f::kOne};
  return out;
}

}  // namespace tovel::moggle
