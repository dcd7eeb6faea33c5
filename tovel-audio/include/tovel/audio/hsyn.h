#pragma once
// The sound library's synthesizer: four ports of sixteen MIDI channels, each port playing
// from one bank, turned into the 48 voices of the sound processor. Note events pick
// tones from the bank, take (or steal) voices and collect key-on and key-off masks; the
// tick parses each port's MIDI bytes and runs the two voice steps that write registers.
// Every register access goes through SpuRegs; the caller holds the sound-state lock.
//
//   Hsyn hsyn;
//   hsyn.set_bank(1, bank, 0x5020);
//   hsyn.ports[1].input.assign({0xC0, 0x00, 0x90, 60, 100});
//   hsyn.tick(spu);
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tovel/audio/spu.h"
#include "tovel/audio/voice_params.h"
#include "tovel/data/scei.h"

namespace tovel::audio {

inline constexpr std::size_t kPortCount = 4, kChannelCount = 16;

// A list of voice numbers whose front is index 0; insertions go to the front, so the
// back holds the oldest entry. A voice sits in at most one core list and one channel
// list at a time, so 48 places always suffice; copies are cheap, which the scans rely on.
class VoiceList {
 public:
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::uint8_t operator[](std::size_t i) const { return items_[i]; }
  std::uint8_t back() const { return items_[count_ - 1]; }
  const std::uint8_t* begin() const { return items_.data(); }
  const std::uint8_t* end() const { return items_.data() + count_; }

  void push_front(std::uint8_t v);
  std::uint8_t pop_back();
  bool contains(std::uint8_t v) const;
  // The first occurrence; false when there is none.
  bool remove(std::uint8_t v);
  void remove_all(std::uint8_t v);

 private:
  std::array<std::uint8_t, kVoiceCount> items_{};
  std::size_t count_ = 0;
};

struct ChannelVoices {
  VoiceList held, sustained, released;
};

// Voice flags.
inline constexpr std::uint32_t kVoicePending = 0x8, kVoicePedal = 0x100, kVoiceKey = 0x200, kHoldMask = 0x300;

struct HsynVoice {
  bool in_use = false;
  std::uint8_t port = 0, channel = 0;
  std::optional<VoiceParams> params;  // kept after the voice is freed, until its next note
  std::int64_t priority = 0;
  std::uint8_t key = 0;
  std::uint8_t id = 255;  // 255: a plain MIDI note
  std::uint16_t env_snapshot = 0;
  std::uint8_t end_guard = 0;
  std::uint32_t flags = 0;
  std::uint8_t unassigned = 255;
};

struct HsynPort {
  std::array<HsynChannel, kChannelCount> channels{};
  std::array<ChannelVoices, kChannelCount> channel_voices{};
  std::vector<std::uint8_t> input;  // MIDI bytes, emptied by every tick
  std::int64_t priority_base = 16;
  std::int64_t voice_limit = 32;
  std::int32_t volume = 256;  // 256 is unity
  std::shared_ptr<const SceiBank> bank;
  // The last valid index of each bank list (-1 when it is empty).
  std::int64_t last_program = -1, last_sample_set = -1, last_sample = -1, last_vag = -1;
  std::uint32_t bank_base = 0;  // sound-RAM address of the bank body
  std::int64_t active_voices = 0;
};

class Hsyn {
 public:
  Hsyn();

  void set_bank(unsigned port, std::shared_ptr<const SceiBank> bank, std::uint32_t bank_base);

  // Note events; velocity 1 to 127, id 255 for plain MIDI notes.
  void note_on(unsigned port, unsigned channel, std::uint8_t key, std::uint8_t velocity, std::uint8_t id,
               SpuRegs& regs);
  void note_off(unsigned port, unsigned channel, std::uint8_t key, std::uint8_t id);
  void sustain(unsigned port, unsigned channel, std::uint8_t value);
  void all_notes_off(unsigned port, unsigned channel);
  void all_sound_off(unsigned port, unsigned channel, SpuRegs& regs);
  void port_notes_off(unsigned port);
  void port_sound_off(unsigned port, SpuRegs& regs);
  // Controller 121 on every channel of the port, writing no register.
  void reset_port_controllers(unsigned port);

  // One synthesizer tick: each port's queue parsed, then the key-offs, the key-ons and
  // the per-voice updates written.
  void tick(SpuRegs& regs);
  // The two per-tick voice steps.
  void start_pending(unsigned core, SpuRegs& regs);
  void update_active(unsigned core, SpuRegs& regs);

  // The sequencer's message handlers, reached through the port bytes.
  void parse_port(unsigned port, std::span<const std::uint8_t> bytes, SpuRegs& regs);
  void controller(unsigned port, unsigned channel, std::uint8_t number, std::uint8_t value, SpuRegs& regs);
  void update_channel_voices(unsigned port, unsigned channel, std::string_view name);

  std::array<HsynVoice, kVoiceCount> voices{};
  std::array<VoiceList, 2> free, pending, active;
  std::array<HsynPort, kPortCount> ports{};
  std::array<std::uint32_t, 2> key_on_bits{}, key_off_bits{};
  std::array<std::array<std::uint32_t, 4>, 2> mix_bits{};  // dry left, dry right, wet left, wet right
  std::array<std::uint32_t, 2> noise_bits{};
  std::uint32_t lfo_seed = 0x2CEE9D7;
  bool reclaim_allowed = true;
  bool mono = false;

  // Allocation and the cuts; public so that tests can drive them one at a time.
  std::optional<std::uint8_t> take_free_voice(std::uint8_t attribute);
  bool reclaim_finished(SpuRegs& regs);
  std::optional<std::uint8_t> steal_active(std::int64_t limit, std::uint8_t attribute);
  std::optional<std::uint8_t> steal_pending(std::int64_t limit, std::uint8_t attribute);
  bool steal_for_port(unsigned port, std::int64_t limit, SpuRegs& regs);
  void release_voice(std::uint8_t v, bool forget);
  void forget_channel_voice(std::uint8_t v);
  void exclusive_cut(unsigned port, unsigned channel, std::uint8_t group, SpuRegs& regs);

 private:
  void key_off_bit(std::uint8_t v) { key_off_bits[v / kVoicesPerCore] |= 1u << (v % kVoicesPerCore); }
  void take_over(std::uint8_t v, bool key_off);
  void lower_active_voices(const HsynVoice& voice);
  void per_voice_message(unsigned port, std::span<const std::uint8_t, 7> m, SpuRegs& regs);
  void pitch_bend(unsigned port, unsigned channel, std::int32_t bend);
  void program_change(unsigned port, unsigned channel, std::uint8_t program);
  void reset_controllers(unsigned port, unsigned channel);

  std::vector<std::uint8_t> scratch_;  // the queue being parsed; swapped with a port's
};

// A voice's register address: voice v % 24 of core v / 24, register `reg`.
constexpr std::uint16_t voice_address(std::uint8_t v, std::uint8_t reg) {
  return spu_address(v / kVoicesPerCore, v % kVoicesPerCore, reg);
}

}  // namespace tovel::audio
