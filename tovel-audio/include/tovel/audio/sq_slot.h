#pragma once
// A sequence player: one sequence of an SQ file (the sound library's sequence container)
// turned, tick by tick of the synthesizer, into MIDI messages for its ports. It keeps
// each channel's program and controllers so a stopped sequence resumes with them, and
// plays the format's loop markers. It makes no sound itself.
//
//   SqSlot slot;
//   if (slot.load(file, 0) && slot.set_playing(true))
//     for (const auto& m : slot.step().list) hsyn.ports[m.port + 1].input.append_range(...);
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tovel::audio {

class Hsyn;

// The messages of one step, their bytes kept in one buffer so that a steady stream of
// steps reuses the same memory.
struct SqMessages {
  struct Message {
    std::uint8_t port = 0;  // 0 to 2
    std::uint32_t offset = 0, length = 0;
  };
  std::vector<Message> list;
  std::vector<std::uint8_t> bytes;

  std::span<const std::uint8_t> bytes_of(const Message& m) const { return std::span(bytes).subspan(m.offset, m.length); }
  void clear() {
    list.clear();
    bytes.clear();
  }
};

// Slot flags.
inline constexpr std::uint32_t kSlotLoaded = 1, kSlotPlaying = 2, kSlotEnded = 4;

class SqSlot {
 public:
  struct Loop {
    std::uint64_t position = 0;
    std::uint32_t tick = 0;
    std::uint8_t id = 255;     // 255: free
    std::uint8_t count = 255;  // 255: not counting
    std::uint8_t running_status = 0;
    std::uint8_t no_delta = 0;
  };
  // The remembered values of a channel, in this order; bit 7 set means unset.
  enum StateIndex : std::uint8_t { kProgram, kBank, kModulation, kBreath, kPortamentoTime, kVolume, kPan,
                                   kExpression, kDamper, kPortamento, kBend, kStateCount };

  SqSlot();

  // The file is copied; sequence 0 is selected. Slot k's channels start on port p.
  bool load(std::span<const std::uint8_t> file, unsigned p);
  bool select(std::uint32_t n);
  void rewind();
  bool set_playing(bool on);
  // Every event due at `tick`; false when the sequence ends, runs out or is malformed.
  bool process(bool send);
  // One synthesizer tick. The messages stay valid until the next step.
  const SqMessages& step();
  void send(std::uint16_t port_mask, std::span<const std::uint8_t> message);

  bool playing() const { return slot_flags & kSlotPlaying; }

  std::vector<std::uint8_t> data;
  SqMessages messages;
  std::uint64_t midi_offset = 0, note_table = 0, seq_start = 0, read_pos = 0;
  std::array<std::uint8_t, 16> channel_volume{}, channel_scale{};
  std::array<std::array<std::uint16_t, kStateCount>, 16> channel_state{};
  std::array<Loop, 8> loops{};
  std::array<std::uint16_t, 16> channel_port{};
  std::array<std::uint64_t, 3> port_bytes{};
  std::uint32_t slot_flags = 0;
  std::uint32_t tick = 0, next_event = 0, time_acc = 0, tick_len = 0;  // time in 1/128 us
  std::uint32_t resolution = 480, tempo = 500000, speed = 256, volume_scale = 128;
  std::uint32_t step_time = 533376;  // one synthesizer tick, 4167 us
  std::uint16_t used_channels = 0, sysex_port = 1;
  std::uint8_t selected = 0, running_status = 0, no_delta = 0, nrpn = 255, data_entry = 255;

 private:
  std::uint8_t byte_at(std::uint64_t at) const { return at < data.size() ? data[at] : 0; }
  std::uint16_t u16_at(std::uint64_t at) const;
  std::uint32_t u32_at(std::uint64_t at) const;
  bool has(std::uint64_t at, std::uint64_t length) const { return at <= data.size() && length <= data.size() - at; }
  struct Number {
    std::uint32_t value = 0;
    bool cut = false;  // the data ended inside it
  };
  Number read_number();
  void compute_tick_len();
  void queue_stop();
  void queue_channel(unsigned channel, std::span<const std::uint8_t> message);
  // A control change's effect on the slot; true when it jumped to a loop start.
  bool control_change(unsigned channel, std::uint8_t controller, std::uint8_t value, bool send,
                      std::uint8_t& sent_value);

  SqMessages handed_;  // what the last step returned
};

// The main synthesizer's tick of the three slots: their playing bits copied into
// `slot_running`; slots 0 and 1 that stopped while marked started are put back at
// sequence 0 and unmarked; then slots 0, 1 and 2 step in order and their messages go to
// the inputs of ports 1 to 3.
void feed_sequence_slots(std::span<SqSlot, 3> slots, std::array<bool, 3>& slot_started,
                         std::array<bool, 3>& slot_running, Hsyn& hsyn);

}  // namespace tovel::audio
