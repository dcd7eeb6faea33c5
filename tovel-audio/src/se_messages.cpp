// The sound-effect messages and the positional arithmetic, in the console's float
// operations so that a source sounds where and as loud as it did there.
#include "tovel/audio/se_messages.h"

#include <algorithm>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::audio {
namespace {

constexpr std::uint32_t kPi = 0x40490FDB;
std::uint8_t channel_of(const SeRow& row) { return row.bytes[2] & 0x0F; }

// An angle in radians as a 16-bit turn: trunc((r + pi) * 32768 / pi - 32768).
std::int32_t turn(std::uint32_t r) {
  // An angle of 0 gives 0 and pi / 2 gives about 16384; pi gives about 32768, which no longer fits
  // 16 signed bits, so pan_and_rear wraps the difference.
  return ps2f::to_i32(ps2f::sub(ps2f::div(ps2f::mul(ps2f::add(r, kPi), f32(32768)), kPi), f32(32768)));
}

}  // namespace

std::int32_t se_row_key(const SeRow& row) { return std::max<std::int32_t>(std::int8_t(row.bytes[3]), 0); }

// Unlike se_row_key, this masks the sign bit instead of raising negatives to 0: a byte of 0xFF
// gives 127 here and 0 there.
std::uint8_t se_voice_key(const SeRow& row) { return row.bytes[3] & 0x7F; }

std::array<std::uint8_t, 5> se_start_bytes(const SeRow& row, std::int32_t key) {
  // A channel past 15 would turn the status byte into another message; a valid table
  // never holds one.
  const std::uint8_t channel = channel_of(row);
  return {std::uint8_t(0xC0 | channel), std::uint8_t(row.bytes[0] & 0x7F), std::uint8_t(0x90 | channel),
          std::uint8_t(std::max(key, 0) & 0x7F), std::uint8_t(row.bytes[4] & 0x7F)};
}

// Empty means out of earshot; no listener means full velocity. With r at 3000, a row value of 256
// and a row velocity of 100, a distance of 2000 leaves 1000 and gives 100, while 1000 leaves 2000
// and is capped at 127. A result between 0 and 1 still returns 0, not empty.
std::optional<std::int32_t> distance_velocity(const SeRow& row, const ps2f::Vec4& pos,
                                              const std::optional<Listener>& ear, std::int32_t r,
                                              std::uint8_t volume_index) {
  if (!ear) return 127;
  const std::uint32_t dx = ps2f::sub(pos.x, ear->pos.x), dy = ps2f::sub(pos.y, ear->pos.y),
                      dz = ps2f::sub(pos.z, ear->pos.z);
  const std::uint32_t sum = ps2f::add(ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)), ps2f::mul(dz, dz));
  const std::uint32_t d = libm::sqrtf_sel(volume_index, sum);
  const std::uint32_t range = ps2f::div(ps2f::mul(f32(r), f32(std::int16_t(row.value))), f32(256));
  std::uint32_t left = ps2f::sub(range, d);
  // Without this floor, a negative remainder times a negative row velocity would come out positive
  // and be heard.
  if (ps2f::lt(left, 0)) left = 0;
  const std::uint32_t v =
      ps2f::div(ps2f::mul(f32(std::int8_t(row.bytes[4])), ps2f::div(left, f32(10))), f32(100));
  if (ps2f::le(v, 0)) return std::nullopt;
  return std::min(ps2f::to_i32(v), 127);
}

PanRear pan_and_rear(const ps2f::Vec4& pos, const std::optional<Listener>& ear) {
  if (!ear) return {};
  const std::uint32_t a = libm::atan2f(ps2f::sub(pos.y, ear->pos.y), ps2f::sub(pos.x, ear->pos.x));
  if (ps2f::order_key(a) == 0 && ear->kind == 1) return {};
  const std::uint32_t b = libm::atan2f(ps2f::sub(ear->view.y, ear->pos.y), ps2f::sub(ear->view.x, ear->pos.x));
  // The cast wraps the difference to the shorter way round: 60000 becomes -5536. A delta of 0 then
  // pans to 63, a quarter turn to about 0 or 126, and anything beyond a quarter either way counts
  // as rear.
  const auto delta = std::int16_t(std::uint32_t(turn(a) - turn(b)));
  const std::uint32_t s = libm::sinf(ps2f::div(ps2f::mul(kPi, f32(delta)), f32(32768)));
  const std::int32_t pan = ps2f::to_i32(ps2f::sub(f32(63), ps2f::mul(f32(63), s)));
  const auto u = std::uint16_t(delta);
  return {pan, u >= 16385 && u <= 49151};
}

std::vector<std::uint8_t> positional_start_bytes(const SeRow& row, std::int32_t key, std::uint8_t id,
                                                 std::int32_t velocity, PanRear where) {
  const std::uint8_t ch = channel_of(row);
  std::vector<std::uint8_t> out{std::uint8_t(0xC0 | ch), std::uint8_t(row.bytes[0] & 0x7F),
                                0xF9, 0x01, ch, std::uint8_t(where.pan), 0x00};
  // Pitch bend 8184, a little under the centre.
  if (where.rear) out.insert(out.end(), {0xF9, 0x02, ch, 0x78, 0x3F});
  out.insert(out.end(), {0xFD, 0x10, ch, std::uint8_t(key & 0x7F), id, std::uint8_t(velocity & 0x7F), 0x00});
  return out;
}

// The loop starts at velocity 127, and a second message for the same channel, key and id sets its
// level to 0. It stays silent until scene_sound, on a later call, sends a level in that same form.
std::vector<std::uint8_t> loop_start_bytes(const SeRow& row, std::uint8_t id) {
  const std::uint8_t ch = channel_of(row), key = std::uint8_t(se_row_key(row) & 0x7F);
  return {std::uint8_t(0xC0 | ch), std::uint8_t(row.bytes[0] & 0x7F), 0xFD, 0x10, ch, key, id, 0x7F, 0x00,
          0xFD, 0x00, ch, key, id, 0x00, 0x00};
}

}  // namespace tovel::audio
