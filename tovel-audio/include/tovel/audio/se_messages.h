#pragma once
// The messages that start and steer sound effects on the synthesizer's port 0, and the
// arithmetic of positional ones: how loud a source is at its distance from the listener,
// where it sits in the stereo field, and whether it is behind (the console bends the
// pitch of a sound from behind a little down).
//
//   auto v = distance_velocity(row, pos, ear, 5500, volume_index);   // none: out of range
//   auto where = pan_and_rear(pos, ear);
//   auto bytes = positional_start_bytes(row, key, 0, *v, where);
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/audio/payloads.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/sound.h"

namespace tovel::audio {

// An integer as a console float.
constexpr std::uint32_t f32(std::int32_t v) { return ps2f::from_i32(v); }

// The town's ambience loop and the object loop of the SE table.
inline constexpr std::size_t kTownAmbienceRow = 42, kObjectLoopRow = 44;

// The row's key as a plain sound effect plays it (0 when 0 or negative).
std::int32_t se_row_key(const SeRow& row);
// The row's key as the positional and looping effects' voice messages carry it: its low
// seven bits, so a negative key plays as the note those bits name rather than as 0.
std::uint8_t se_voice_key(const SeRow& row);
// The five bytes that start SE row `row` at `key` on port 0.
std::array<std::uint8_t, 5> se_start_bytes(const SeRow& row, std::int32_t key);

// The velocity of the row's sound at its distance from the ear, with range factor r:
// 127 without an ear; none when the sound is out of range.
std::optional<std::int32_t> distance_velocity(const SeRow& row, const ps2f::Vec4& pos,
                                              const std::optional<Listener>& ear, std::int32_t r,
                                              std::uint8_t volume_index);

struct PanRear {
  std::int32_t pan = 63;
  bool rear = false;
  bool operator==(const PanRear&) const = default;
};
PanRear pan_and_rear(const ps2f::Vec4& pos, const std::optional<Listener>& ear);

// A positional start: program, pan, the rear bend when behind, then a key-on of voice `id`.
std::vector<std::uint8_t> positional_start_bytes(const SeRow& row, std::int32_t key, std::uint8_t id,
                                                 std::int32_t velocity, PanRear where);
// A loop that starts silent: the program, a key-on of voice `id` at 127, voice volume 0.
std::vector<std::uint8_t> loop_start_bytes(const SeRow& row, std::uint8_t id);

}  // namespace tovel::audio
