// The shared sound state on both threads: the render the output thread calls once per
// device buffer, and the apply of a planned action list on the game thread.
#include <algorithm>
#include <array>
#include <limits>

#include "tovel/audio/driver.h"
#include "audio_log.h"

namespace tovel::audio {
namespace {

std::int16_t saturate(std::int32_t v) {
  return std::int16_t(std::clamp<std::int32_t>(v, std::numeric_limits<std::int16_t>::min(),
                                               std::numeric_limits<std::int16_t>::max()));
}

// A valid table never names a slot past 2 or a port past 3; when one does, the action
// is skipped and said once for the process.
bool in_range(std::uint64_t value, std::uint64_t last, const char* what) {
  if (value <= last) return true;
  static std::atomic<bool> said{false};
  if (!said.exchange(true)) kDriverLog.warn("a sound table names {} {} (at most {}): skipped", what, value, last);
  return false;
}

// The frames a synthesizer's output is mixed in at a time, ticks allowing.
constexpr std::size_t kMixRun = 256;

// Called after the first frame's advance_clock: how many frames from it, at most `left`,
// go by before the next tick, so that one mix can make them; the clock is moved past
// the others.
std::size_t take_run(std::uint64_t& clock, std::size_t left) {
  const std::uint64_t quiet = clock < kTickPeriod ? (kTickPeriod - 1 - clock) / kTickStep : 0;
  const std::size_t run = std::min<std::uint64_t>({left, kMixRun, 1 + quiet});
  clock += (run - 1) * kTickStep;
  return run;
}

}  // namespace

void copy_bank_body(Spu& spu, std::uint64_t at, std::span<const std::uint8_t> body) {
  // Cut at the end of sound RAM.
  if (at >= kSpuRamBytes) return;
  const std::size_t n = std::min<std::uint64_t>(body.size(), kSpuRamBytes - at);
  std::copy_n(body.begin(), n, spu.ram.begin() + std::ptrdiff_t(at));
}

SoundState::SoundState(Synth synth, std::shared_ptr<const VoiceTables> voice, std::uint8_t volume_index,
                       const SoundTable& table, SharedBank common)
    : spu(std::move(synth.spu)), hsyn(std::move(synth.hsyn)), driver(std::move(voice), volume_index),
      sound_table(&table), common_bank(std::move(common)) {}

void SoundState::main_tick() {
  append_bytes(hsyn.ports[0].input, se_queue);
  se_queue.clear();
  feed_sequence_slots(seq_slots, slot_started, slot_running, hsyn);
  hsyn.tick(*spu);
}

StereoFrame SoundState::stream_next() {
  auto run_out = [this] {
    stream = std::monostate{};
    spu->input_volume_left = spu->input_volume_right = 0;
  };
  if (auto* s = std::get_if<StreamSamples>(&stream)) {
    const std::uint64_t n = s->samples.size();
    if (s->pos + 1 >= n) {
      run_out();
      return {};
    }
    const StereoFrame f{s->samples[s->pos], s->samples[s->pos + 1]};
    s->pos += 2;
    if (s->pos + 1 >= n && s->loop) s->pos = 0;
    return f;
  }
  if (auto* v = std::get_if<VoiceWord>(&stream)) {
    if (auto f = v->next()) return *f;
    run_out();
  }
  return {};
}

bool SoundState::prompt_has_work() const {
  if (!prompt_queue.empty()) return true;
  const Hsyn& h = prompt->hsyn;
  for (unsigned c = 0; c < 2; ++c)
    if (!h.pending[c].empty() || !h.active[c].empty()) return true;
  return std::ranges::any_of(prompt->spu->voices, [](const SpuVoice& v) { return v.phase != EnvelopePhase::Off; });
}

void SoundState::render(std::span<std::int16_t> buffer) {
  const std::size_t frames = buffer.size() / 2;
  if (freeze > 0) {
    std::fill_n(buffer.begin(), frames * 2, std::int16_t{0});
  } else {
    std::array<StereoFrame, kMixRun> in, out;
    for (std::size_t f = 0; f < frames;) {
      if (advance_clock(tick_clock)) main_tick();
      const std::size_t run = take_run(tick_clock, frames - f);
      if (std::holds_alternative<std::monostate>(stream)) {
        spu->mix({}, std::span(out).first(run));
      } else {
        // A stream that runs out zeroes the input gains in that frame; every later frame's
        // input is silence, which any gain leaves silent, so the gains from before the run
        // serve the whole run.
        const std::uint16_t gain_left = spu->input_volume_left, gain_right = spu->input_volume_right;
        for (std::size_t k = 0; k < run; ++k) in[k] = stream_next();
        const std::uint16_t after_left = spu->input_volume_left, after_right = spu->input_volume_right;
        spu->input_volume_left = gain_left, spu->input_volume_right = gain_right;
        spu->mix(std::span(in).first(run), std::span(out).first(run));
        spu->input_volume_left = after_left, spu->input_volume_right = after_right;
      }
      for (std::size_t k = 0; k < run; ++k, ++f) {
        buffer[2 * f] = out[k].left;
        buffer[2 * f + 1] = out[k].right;
      }
    }
  }
  if (prompt && prompt_has_work()) render_prompt(buffer.first(frames * 2));
}

void SoundState::render_prompt(std::span<std::int16_t> buffer) {
  std::array<StereoFrame, kMixRun> out;
  for (std::size_t f = 0; f < buffer.size() / 2;) {
    if (advance_clock(prompt_clock)) {
      append_bytes(prompt->hsyn.ports[0].input, prompt_queue);
      prompt_queue.clear();
      prompt->hsyn.tick(*prompt->spu);
    }
    const std::size_t run = take_run(prompt_clock, buffer.size() / 2 - f);
    prompt->spu->mix({}, std::span(out).first(run));
    for (std::size_t k = 0; k < run; ++k, ++f) {
      buffer[2 * f] = saturate(std::int32_t{buffer[2 * f]} + out[k].left);
      buffer[2 * f + 1] = saturate(std::int32_t{buffer[2 * f + 1]} + out[k].right);
    }
  }
}

void SoundState::silence_ports(bool reset_controllers) {
  for (unsigned p = 0; p < kPortCount; ++p) {
    if (reset_controllers) hsyn.reset_port_controllers(p);
    hsyn.port_notes_off(p);
    hsyn.port_sound_off(p, *spu);
    hsyn.ports[p].volume = 0;
  }
  for (std::size_t k = 0; k < 3; ++k) {
    seq_slots[k].set_playing(false);
    slot_started[k] = false;
  }
}

void SoundState::start_slot_at(std::size_t k, std::uint32_t p) {
  SqSlot& slot = seq_slots[k];
  if (slot.tick > p) slot.rewind();
  // Every event up to p is run without sending, so the slot's channels hold what they
  // would have held there; a malformed sequence ends the walk.
  while (slot.tick < p && !(slot.slot_flags & kSlotEnded)) {
    if (slot.next_event >= p) {
      slot.tick = p;
      break;
    }
    slot.tick = slot.next_event;
    if (!slot.process(false)) break;
  }
  if (slot.set_playing(true)) slot_started[k] = true;
}

void SoundState::sync_slots() {
  const bool r0 = slot_running[0], r1 = slot_running[1];
  if (sync_mode == 2) {
    if (!r1) start_slot_at(1, 0);
  } else if (sync_mode == 0 || sync_mode == 1) {
    if (r0 && !r1) start_slot_at(1, seq_slots[0].tick);
    else if (!r0 && r1) start_slot_at(0, seq_slots[1].tick);
  }
}

void SoundState::apply(const SoundBanks& banks, std::span<SoundAction> actions,
                       std::vector<std::optional<std::vector<std::uint8_t>>> buffers) {
  std::size_t next_buffer = 0;
  for (SoundAction& a : actions) {
    std::visit(
        [&](auto& x) {
          using A = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<A, action::QueueBytes>) {
            append_bytes(se_queue, x.bytes);
          } else if constexpr (std::is_same_v<A, action::SetPortVolume>) {
            if (in_range(x.port, 3, "port")) hsyn.ports[x.port].volume = x.volume;
          } else if constexpr (std::is_same_v<A, action::SetMasterVolume>) {
            spu->master_volume_left = spu->master_volume_right = x.level;
          } else if constexpr (std::is_same_v<A, action::LoadBank>) {
            // A missing or broken bank leaves the playing one alone.
            auto bank = banks.bank_at(x.offset);
            if (!bank) return;
            silence_ports(true);
            copy_bank_body(*spu, std::uint64_t{kAreaBankBase} + sound_table->commse[2], (*bank)->body);
            area_bank = std::move(*bank);
          } else if constexpr (std::is_same_v<A, action::SilenceAll>) {
            silence_ports(false);
          } else if constexpr (std::is_same_v<A, action::SetOutput>) {
            hsyn.mono = x.output == 0;
          } else if constexpr (std::is_same_v<A, action::SetEffect>) {
            spu->set_reverb_mode(x.flags);
          } else if constexpr (std::is_same_v<A, action::BindSequence>) {
            if (!area_bank || !in_range(x.k, 2, "sequence slot")) return;
            const unsigned port = unsigned(x.k) + 1;
            hsyn.set_bank(port, area_bank->header, kAreaBankBase + sound_table->commse[2]);
            hsyn.ports[port].priority_base = 16;
            hsyn.ports[port].voice_limit = 32;
            if (const SceiSequence* sq = area_bank->sequence(int(x.k))) seq_slots[x.k].load(sq->bytes, unsigned(x.k));
          } else if constexpr (std::is_same_v<A, action::StartSlot>) {
            if (!in_range(x.k, 2, "sequence slot")) return;
            SqSlot& slot = seq_slots[x.k];
            if (slot.tick != 0) slot.rewind();
            if (slot.tick == 0) slot.set_playing(true);
            slot_started[x.k] = true;
          } else if constexpr (std::is_same_v<A, action::StopSlot>) {
            if (!in_range(x.k, 2, "sequence slot")) return;
            seq_slots[x.k].set_playing(false);
            slot_started[x.k] = false;
          } else if constexpr (std::is_same_v<A, action::PlayVoice>) {
            std::optional<std::vector<std::uint8_t>> buffer;
            if (next_buffer < buffers.size()) buffer = std::move(buffers[next_buffer]);
            ++next_buffer;
            // A playing stream or voice wins; a failed read plays nothing.
            if (!std::holds_alternative<std::monostate>(stream) || !buffer) return;
            auto word = VoiceWord::create(std::move(*buffer), x.size);
            if (!word) return;
            spu->input_volume_left = std::uint16_t(x.volume >> 16);
            spu->input_volume_right = std::uint16_t(x.volume & 0xFFFF);
            stream = std::move(*word);
          } else if constexpr (std::is_same_v<A, action::StopVoice>) {
            stream = std::monostate{};
            spu->input_volume_left = spu->input_volume_right = 0;
          } else if constexpr (std::is_same_v<A, action::SetSyncMode>) {
            sync_mode = x.mode;
          } else if constexpr (std::is_same_v<A, action::SyncSlots>) {
            sync_slots();
          }
        },
        a);
  }
}

}  // namespace tovel::audio
