// The driver's request operations beyond the plain sound effects: positional and looping
// effects, the music requests that plan through DriverState, and the voice requests.
#include <algorithm>

#include "tovel/audio/driver.h"
#include "tovel/data/ps2f.h"

namespace tovel::audio {

// For requests that only edit DriverState. Nothing is applied here, so a request that produces
// actions has to go through run_plan instead.
void SoundDriver::change(const std::function<void(DriverState&)>& change) {
  SoundLock lock(shared_->mutex);
  change(shared_->state.driver);
}

// Queues a one-off effect placed around the listener. A negative note, an unplayable row or a
// distance at which distance_velocity yields nothing leaves the queue untouched.
void SoundDriver::se_3d(std::uint64_t n, const ps2f::Vec4& pos, std::optional<std::int8_t> note,
                        const std::optional<Listener>& ear) {
  if (n >= banks_.table().se.size()) return;
  SoundLock lock(shared_->mutex);
  if ((note && *note < 0)) return;
  const SeRow* row = playable_row(n);
  if (!row) return;
  const auto heard = distance_velocity(*row, pos, ear, 5500, shared_->state.driver.volume_index);
  if (!heard) return;
  // The row's byte 4 caps the distance velocity: heard at 90 with a cap of 64 plays at 64, with a
  // cap of 100 at 90. The byte is read as signed, so 0x80 and above turn negative and the effect
  // is dropped below.
  const std::int32_t velocity = std::min<std::int32_t>(*heard, std::int8_t(row->bytes[4]));
  if (velocity < 0) return;
  const std::int32_t key = note ? *note : se_voice_key(*row);
  append_bytes(shared_->state.se_queue, positional_start_bytes(*row, key, 0, velocity, pan_and_rear(pos, ear)));
}

void SoundDriver::se_loop_on(std::uint64_t n, const ps2f::Vec4& pos, const std::optional<Listener>& ear) {
  // se_loop is overwritten whatever happens, and a start that fails leaves kNoLoop there. A loop
  // already held in it should therefore be stopped before another is started.
  std::uint32_t handle = kNoLoop;
  if (n < banks_.table().se.size()) {
    SoundLock lock(shared_->mutex);
    SoundState& s = shared_->state;
    if (const SeRow* row = playable_row(n)) {
      // The loop's volume follows the distance alone, not capped by the row.
      if (const auto heard = distance_velocity(*row, pos, ear, 5500, s.driver.volume_index)) {
        const PanRear where = pan_and_rear(pos, ear);
        // The id is taken last, so a row that is unplayable or out of hearing does not use one up.
        if (const auto id = s.driver.take_loop_id()) {
          append_bytes(s.se_queue, positional_start_bytes(*row, se_voice_key(*row), *id, *heard, where));
          handle = *id;
        }
      }
    }
  }
  se_loop = handle;
}

// Pass the same row number the loop was started with, because the channel and key of the stop
// message come from that row while the id comes from se_loop.
void SoundDriver::se_loop_off(std::uint64_t n, bool forget) {
  if (se_loop == kNoLoop) return;
  if (n < banks_.table().se.size()) {
    SoundLock lock(shared_->mutex);
    SoundState& s = shared_->state;
    if (const SeRow* row = playable_row(n)) {
      // Gives the id's slot back. An id above 7 skips this write, but its stop message is still
      // queued.
      if (se_loop <= 7) s.driver.tobj_ids[se_loop] = 0xFF;
      const std::uint8_t ch = row->bytes[2] & 0x0F;
      // The key the loop was started on, or the key-off would miss it.
      append_bytes(s.se_queue, std::array<std::uint8_t, 7>{0xFD, 0x10, ch, se_voice_key(*row),
                                                           std::uint8_t(se_loop), 0x00, 0x00});
    }
  }
  // Not forgotten, the same loop can be stopped again.
  if (forget) se_loop = kNoLoop;
}

// Starts the object loop once: while tobj_ready is set, further calls do nothing. When no id is
// free the flag stays clear, so a later call can try again.
void SoundDriver::tobj_se_loop_start() {
  const auto& rows = banks_.table().se;
  if (rows.size() <= kObjectLoopRow) return;
  SoundLock lock(shared_->mutex);
  DriverState& d = shared_->state.driver;
  if (d.tobj_ready) return;
  const auto id = d.take_loop_id();
  if (!id) return;
  append_bytes(shared_->state.se_queue, loop_start_bytes(rows[kObjectLoopRow], *id));
  d.tobj_id = *id;
  d.tobj_ready = true;
}

// Updates the pan and level of the loop tobj_se_loop_start began, and does nothing until that has
// succeeded.
void SoundDriver::tobj_se_loop(const ps2f::Vec4& pos, std::uint32_t rate, const Listener& ear) {
  const auto& rows = banks_.table().se;
  if (rows.size() <= kObjectLoopRow) return;
  SoundLock lock(shared_->mutex);
  DriverState& d = shared_->state.driver;
  if (!d.tobj_ready) return;
  const SeRow& row = rows[kObjectLoopRow];
  // Out of hearing the level becomes 0 and the loop keeps running, ready to be heard again. The
  // rate is a float's bit pattern: a level of 100 at 0.5 gives 50, and at 3.0 the 300 wraps to 44.
  const std::int32_t g = distance_velocity(row, pos, ear, 15000, d.volume_index).value_or(0);
  // The low byte of the product; 2^31 and beyond saturate to 255 there.
  const auto value = std::uint8_t(ps2f::to_i32(ps2f::mul(ps2f::from_i32(g), rate)) & 0xFF);
  const PanRear where = pan_and_rear(pos, ear);
  const std::uint8_t ch = row.bytes[2] & 0x0F, key = std::uint8_t(se_row_key(row)), id = std::uint8_t(d.tobj_id);
  // Each message is seven bytes, opening with 0xFD, a kind, the channel, the key and the loop id.
  // Pan goes first and level last, with the kind 2 message between them only when the sound is to
  // the rear.
  std::vector<std::uint8_t> bytes{0xFD, 0x01, ch, key, id, std::uint8_t(where.pan), 0x00};
  if (where.rear) bytes.insert(bytes.end(), {0xFD, 0x02, ch, key, id, 0x78, 0x3F});
  bytes.insert(bytes.end(), {0xFD, 0x00, ch, key, id, value, 0x00});
  append_bytes(shared_->state.se_queue, bytes);
}

// The row is taken by reference into the table, which is sound because run_plan calls the plan
// before it returns. The range test must come first, as the plan indexes the table unchecked.
void SoundDriver::desktop_bgm(std::uint64_t n) {
  const auto& rows = banks_.table().wave;
  if (n >= rows.size()) return;
  run_plan([&](DriverState& d, Plan& plan) { d.desktop_bgm(banks_.table(), rows[n], plan); });
}

void SoundDriver::bgm(std::uint64_t n) {
  const auto& rows = banks_.table().wave;
  if (n >= rows.size()) return;
  run_plan([&](DriverState& d, Plan& plan) { d.request_bgm(banks_.table(), rows[n], plan); });
}

void SoundDriver::sq_load(const SoundScene& target) {
  run_plan([&](DriverState& d, Plan& plan) { d.sq_load(banks_.table(), target, plan); });
}

void SoundDriver::bgm_ctrl(const BgmWorld& world) {
  run_plan([&](DriverState& d, Plan& plan) { d.bgm_ctrl(world, plan); });
}

void SoundDriver::pg_bgm(const PgBgmEvent& event) {
  // The end of a race stops its streamed track first, as BgmStreamStop does.
  if (std::holds_alternative<pg_bgm::End>(event)) bgm_stream_stop();
  // Planned after the stream stop has returned, so an End event works from the state that call
  // leaves behind.
  run_plan([&](DriverState& d, Plan& plan) { d.pg_bgm(event, plan); });
}

void SoundDriver::scene_sound(const SceneInput& input) {
  run_plan([&](DriverState& d, Plan& plan) { d.scene_sound(banks_.table(), input, plan); });
}

void SoundDriver::sq_play(std::int32_t k) {
  // A negative number would turn into a huge index in the cast to size_t.
  if (k < 0) return;
  run_plan([&](DriverState& d, Plan& plan) { d.start_binding(std::size_t(k), plan); });
}

void SoundDriver::sq_stop(std::int32_t k) {
  if (k < 0) return;
  run_plan([&](DriverState& d, Plan& plan) { d.stop_binding(std::size_t(k), plan); });
}

void SoundDriver::sq_fade(std::int32_t seq, std::uint16_t volume, std::int32_t time, std::uint8_t mode) {
  // A fade only changes driver state, so it needs neither a plan nor a disc read.
  change([&](DriverState& d) { d.sq_fade(seq, volume, time, mode); });
}

void SoundDriver::sound_fade_out() {
  change([](DriverState& d) { d.fade_all(); });
}
void SoundDriver::sound_game_over() {
  change([](DriverState& d) { d.sound_game_over(); });
}
void SoundDriver::gate_murk_sound(std::int32_t state) {
  change([&](DriverState& d) { d.gate_murk(state); });
}
void SoundDriver::all_sound_off() {
  change([](DriverState& d) { d.all_sound_off(); });
}

void SoundDriver::stream_bgm(const StrBgm& c) {
  run_plan([&](DriverState& d, Plan& plan) { d.stream_bgm(c, plan); });
}

void SoundDriver::stream_music(std::uint64_t num, std::int32_t size, bool after, const StreamGame& game) {
  run_plan([&](DriverState& d, Plan& plan) { d.stream_music(banks_.table(), num, size, after, game, plan); });
}

void SoundDriver::voice(std::int32_t event, std::int32_t msg) {
  change([&](DriverState& d) {
    // Without tables the request is still passed on; the log line only explains the silence, once.
    if (!d.voice_tables) say_no_voices();
    d.voice(event, msg);
  });
}
void SoundDriver::voice_stop() {
  change([](DriverState& d) { d.voice_stop(); });
}
void SoundDriver::voice_options(bool english, bool parody, const std::array<std::int8_t, 21>& talk_num) {
  change([&](DriverState& d) { d.voice_options(english, parody, talk_num); });
}
void SoundDriver::skill_words(bool event_running, std::uint32_t char_type, std::int16_t char_id, std::int32_t sid,
                              bool type_bit) {
  // Follows the same path as voice: the missing tables are reported, then DriverState decides what
  // to do with the request.
  change([&](DriverState& d) {
    if (!d.voice_tables) say_no_voices();
    d.skill_words(event_running, char_type, char_id, sid, type_bit);
  });
}

}  // namespace tovel::audio
