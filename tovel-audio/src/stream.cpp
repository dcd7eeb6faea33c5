// The stream slot's requests (BGM.BIN tracks, the cut-scene's and movie's sample blocks)
// and the music rules that cut-scene streams apply to the bindings.
#include <algorithm>

#include "tovel/audio/driver.h"
#include <fmt/format.h>

#include "tovel/data/disc_source.h"

namespace tovel::audio {
namespace {

// Full level for movie and cut-scene blocks, which ignore bgm_volume; bgm_stream scales its own
// level by it.
constexpr std::uint16_t kFullStream = 0x7FFF;

void set_stream_volume(Spu& spu, std::uint16_t v) { spu.input_volume_left = spu.input_volume_right = v; }

}  // namespace

// A negative sq drops the whole command, even a valid sq2. Past that test sq is unsigned, so the
// cases need to check only its upper bound.
void DriverState::stream_bgm(const StrBgm& c, Plan& plan) {
  if (c.sq < 0) return;
  const auto sq = std::size_t(c.sq);
  // vol is a fraction of 256: a base volume of 100 with vol 128 gives 50. It reads bindings[k], so
  // it is called only after the index has been checked.
  const auto with_vol = [&](std::size_t k) { return (std::int32_t{bindings[k].base_volume} * c.vol) >> 8; };
  switch (c.cmd) {
    case 0: start_binding(sq, plan); break;
    case 1:
      if (sq < 3) stop_binding(sq, plan);
      // A vol of 0xFFFF means that no port volume is sent. Otherwise bgm_volume is scaled by
      // vol/256, so 200 with vol 128 sends 100; binding sq answers to port sq + 1.
      if (sq < 3 && c.vol != 0xFFFF) send_port(sq + 1, std::uint16_t((std::int64_t{c.vol} * bgm_volume) >> 8), plan);
      if (c.sq2 >= 0 && c.sq2 < 3) stop_binding(std::size_t(c.sq2), plan);
      break;
    case 2:
      if (sq <= 2) {
        // The start comes first, so that the fade to the scaled volume acts on the newly started
        // binding.
        start_binding_at(sq, 0, plan);
        fade_binding(sq, with_vol(sq), c.time, kFadeTo);
      }
      break;
    case 3:
      if (sq < bgm_ports && sq < 3) fade_binding(sq, with_vol(sq), c.time, kFadeOutAndStop);
      break;
    case 4:
      // Commands of this kind cross-fade: sq leaves while sq2 enters over the same time. The
      // incoming binding goes to its own base volume and vol is not used. Either half is skipped
      // alone when its index is out of range.
      if (sq < bgm_ports && sq < 3) fade_out(sq, c.time);
      if (c.sq2 >= 0 && c.sq2 <= 2) {
        const auto sq2 = std::size_t(c.sq2);
        start_binding_at(sq2, 0, plan);
        if (sq2 < bgm_ports) fade_binding(sq2, bindings[sq2].base_volume, c.time, kFadeTo);
      }
      break;
    default: break;
  }
}

// Bit 0 of size enables the rules for the start of a stream and bit 1 those for its end, so 3
// enables both and 2 only the end. A game status of 7 suppresses the end rules but not the start
// rules.
void DriverState::stream_music(const SoundTable& tables, std::uint64_t num, std::int32_t size, bool after,
                               const StreamGame& game, Plan& plan) {
  // volume_index decides how num is read: the streams that halve the music are 112 to 119 when it
  // is 0 and 118 to 125 otherwise. A rule placed in the wrong branch would hit a different stream.
  const std::uint8_t v = volume_index;
  const auto fade_in_30 = [&](std::size_t k) {
    start_binding_at(k, 0, plan);
    fade_in(k, 30);
  };
  // The target comes from base_volume and not from the level reached so far: a base of 100 gives
  // 50, whether a stream is starting or ending.
  const auto halve_first = [&] { fade_binding(0, (std::int32_t{bindings[0].base_volume} * 128) >> 8, 30, kFadeTo); };
  const auto in = [&](std::uint64_t lo, std::uint64_t hi) { return num >= lo && num <= hi; };
  if (after) {
    // The stream has ended.
    if (!(size & 2) || game.status == 7) return;
    // These numbers are tested before the split on v, so 3, 25 and 26 act for every volume_index,
    // while 134 needs a nonzero one.
    if (num == 3 || num == 25 || num == 26 || (num == 134 && v != 0)) {
      fade_in_30(0);
    } else if (num == 8) {
      stop_binding(0, plan);
      stop_binding(1, plan);
    } else if (num == 12) {
      start_binding(1, plan);
    } else if (num == 13) {
      // The town's ambience loop ends with the stream.
      world_mode = 0;
      for (std::uint8_t id = 0; id < tobj_ids.size(); ++id) {
        // An entry equal to its own index marks the id to end; the loop handles the first such id
        // and stops.
        if (tobj_ids[id] != id) continue;
        if (tables.se.size() > kTownAmbienceRow) {
          const SeRow& row = tables.se[kTownAmbienceRow];
          const std::uint8_t ch = row.bytes[2] & 0x0F, key = std::uint8_t(se_row_key(row));
          plan.push_back(action::QueueBytes{{0xFD, 0x10, ch, key, id, 0x00, 0x00}});
        }
        // The id is released even if the table has too few rows for the message to be queued.
        tobj_ids[id] = 0xFF;
        break;
      }
    } else if (v != 0) {
      if (num == 87 || num == 131) {
        fade_in_30(1);
      } else if (num == 113 && game.field == 16) {
        start_binding(0, plan);
        if (bgm_ports == 3) start_binding(2, plan);
      } else if (in(118, 125)) {
        halve_first();
      } else if ((num == 132 && v >= 2) || num == 133) {
        // Stream 133 turned the crisis rule off and brought binding 1 in when it started, so its
        // end turns the rule on again and stops binding 1 before binding 0 returns.
        crisis_enabled = true;
        if (num == 133) stop_binding(1, plan);
        fade_in_30(0);
      }
    } else {
      if (num == 107 && game.field == 16) {
        start_binding(0, plan);
        if (bgm_ports == 3) start_binding(2, plan);
      } else if (in(112, 119)) {
        halve_first();
      }
    }
    return;
  }
  // The stream starts.
  if (!(size & 1)) return;
  if (num == 8 || num == 58 || (in(127, 130) && v != 0)) {
    world_mode = 0;
    send_port(2, std::uint16_t(bgm_volume), plan);
    plan.push_back(action::SyncSlots{});
    slot_state[1] = 1;
    fade_out(0, 30);
  } else if (num == 25 || num == 26) {
    fade_binding(0, 0, 30, kFadeTo);
  } else if (num == 56 || (num == 133 && v != 0)) {
    crisis_enabled = false;
    plan.push_back(action::SyncSlots{});
    fade_out(0, 30);
    fade_in(1, 30);
    if (num == 133) slot_state[1] = 1;
  } else if (num == 57 || (num == 132 && v != 0)) {
    fade_out(1, 30);
  } else if (v != 0) {
    if (num == 126 || num == 131) {
      // While the crisis music is active, binding 1 is the one to fade; binding 0 is faded in the
      // other cases.
      if (v >= 2 && crisis_active) fade_out(1, 30);
      else fade_out(0, 30);
    } else if (num == 87 || num == 134) {
      fade_out(0, 30);
    } else if (in(118, 125)) {
      halve_first();
    }
  } else if (in(112, 119)) {
    halve_first();
  }
}

// Loads track n and puts it in the stream slot. Each failure returns before the lock is taken, so
// the slot and its volume stay as they were.
std::expected<void, std::string> SoundDriver::bgm_stream(std::uint64_t n) {
  const auto& rows = banks_.table().bgm;
  if (n >= rows.size()) return std::unexpected(fmt::format("BGM.BIN track {}", n));
  if (!disc_path) return std::unexpected(std::string("the disc image"));
  const BgmRow& row = rows[n];
  const std::string past = fmt::format("BGM.BIN track {} runs past the file", n);
  // Negative values must be refused before the casts below, which would turn them into huge
  // unsigned ranges.
  if (row.offset < 0 || row.size < 0) return std::unexpected(past);
  // 1. The disc is read before the lock is taken, so the output never waits for it.
  auto source = DiscSource::open(*disc_path);
  if (!source) return std::unexpected(source.error().display());
  auto file = source->find("VOICE/BGM.BIN");
  if (!file) return std::unexpected(file.error().display());
  auto bytes = source->read_range(*file, std::uint64_t(row.offset), std::uint64_t(row.size));
  if (!bytes) return std::unexpected(bytes.error().display());
  if (bytes->size() < std::size_t(row.size)) return std::unexpected(past);
  // 2. Little-endian samples; an odd last byte is dropped.
  StreamSamples track;
  track.samples.resize(std::size_t(row.size) / 2);
  // The low byte comes first: 0x34, 0x12 becomes 0x1234. Halving the size keeps 2 * i + 1 inside
  // the bytes checked above.
  for (std::size_t i = 0; i < track.samples.size(); ++i)
    track.samples[i] = std::int16_t((*bytes)[2 * i] | ((*bytes)[2 * i + 1] << 8));
  track.loop = (std::uint32_t(row.param) & 0xF) != 0;
  // 3. Under the lock it replaces whatever the slot held.
  SoundLock lock(shared_->mutex);
  SoundState& s = shared_->state;
  // A bgm_volume of 256 gives 0x7FFF and 128 gives 0x3FFF. Volume and samples change under one
  // lock, so the new track isn't heard at the old level.
  set_stream_volume(*s.spu, std::uint16_t((std::int64_t{s.driver.bgm_volume} * 0x7FFF) >> 8));
  s.stream = std::move(track);
  return {};
}

// Empties the slot only if it holds StreamSamples; other contents and the input volume are left
// alone.
void SoundDriver::bgm_stream_stop() {
  SoundLock lock(shared_->mutex);
  if (std::holds_alternative<StreamSamples>(shared_->state.stream)) shared_->state.stream = std::monostate{};
}

void SoundDriver::movie_audio_stop() {
  SoundLock lock(shared_->mutex);
  SoundState& s = shared_->state;
  // A voice keeps decoding, unheard.
  set_stream_volume(*s.spu, 0);
  if (std::holds_alternative<StreamSamples>(s.stream)) s.stream = std::monostate{};
}

void SoundDriver::movie_audio(std::vector<std::int16_t> samples) {
  SoundLock lock(shared_->mutex);
  SoundState& s = shared_->state;
  set_stream_volume(*s.spu, kFullStream);
  s.stream = StreamSamples{std::move(samples), 0, false};
}

// Any non-looping StreamSamples in the slot is extended, whoever put it there. Its play position
// is kept, so the next block follows without a restart.
void SoundDriver::stream_pcm(std::vector<std::int16_t> samples) {
  SoundLock lock(shared_->mutex);
  SoundState& s = shared_->state;
  set_stream_volume(*s.spu, kFullStream);
  // A cut-scene feeds one continuous stream block by block; a looping track is replaced.
  if (auto* playing = std::get_if<StreamSamples>(&s.stream); playing && !playing->loop) {
    playing->samples.insert(playing->samples.end(), samples.begin(), samples.end());
    return;
  }
  s.stream = StreamSamples{std::move(samples), 0, false};
}

}  // namespace tovel::audio
