/*
 * Plays a sequence file as timed MIDI messages for the synthesizer's ports. load checks the file
 * and selects its first sequence, select reads that sequence's header and rewinds, and set_playing
 * queues the channel state known so far and lets the slot run. step turns its time into ticks,
 * process runs the events due, and send queues their messages under a limit per port; step then
 * hands the queue over. feed_sequence_slots steps three slots and copies their messages into the
 * synthesizer's inputs. process can also run without sending, which brings a slot to a later tick
 * with its channel state kept up.
 */
#include "tovel/audio/sq_slot.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "tovel/audio/hsyn.h"

namespace tovel::audio {

namespace {

// A port's share of one step: what its input queue may receive, each message counted
// with 8 bytes of overhead as the library's buffer does.
constexpr std::uint64_t kPortBudget = 1032;
constexpr std::uint16_t kUnset = 0xFFFF;
// A variable-length number has at most five bytes; more would wrap the 32 bits anyway.
constexpr int kNumberBytes = 5;
// Loop jumps that one call follows before it leaves the rest to the next tick.
constexpr int kJumpsPerCall = 16;
// Music moves a few ticks per synthesizer tick (four at 120 beats a minute and 480 ticks
// a beat). A file whose tempo gives a tick length of a few units would make one step run
// hundreds of thousands of ticks and stall the audio thread; past this many, the rest of
// the step's time is dropped and such a sequence simply plays slower.
constexpr int kTicksPerStep = 256;

bool is_set(std::uint16_t v) { return (v & 0x80) == 0; }

bool tag_at(std::span<const std::uint8_t> data, std::uint64_t at, const char (&tag)[9]) {
  return at <= data.size() && data.size() - at >= 8 && std::memcmp(data.data() + at, tag, 8) == 0;
}

}  // namespace

SqSlot::SqSlot() {
  channel_volume.fill(127);
  channel_scale.fill(128);
  for (auto& c : channel_state) c.fill(kUnset);
  channel_port.fill(1);
}

std::uint16_t SqSlot::u16_at(std::uint64_t at) const {
  return static_cast<std::uint16_t>(byte_at(at) | byte_at(at + 1) << 8);
}

std::uint32_t SqSlot::u32_at(std::uint64_t at) const {
  return std::uint32_t{u16_at(at)} | std::uint32_t{u16_at(at + 2)} << 16;
}

// The reset frees the old data before file is copied, so file must not point into this slot's own
// data.
bool SqSlot::load(std::span<const std::uint8_t> file, unsigned p) {
  // 1. Everything back to its load value; the message buffers keep their memory.
  SqMessages keep = std::move(messages), keep_handed = std::move(handed_);
  *this = SqSlot();
  keep.clear();
  keep_handed.clear();
  messages = std::move(keep);
  handed_ = std::move(keep_handed);

  // 2. The chunk checks.
  data.assign(file.begin(), file.end());
  if (data.size() <= 7 || !tag_at(data, 0, "IECSsreV")) return false;
  const std::uint64_t b = data.size() < 12 ? 0xFFFFFFFFu : u32_at(8);
  if (!tag_at(data, b, "IECSuqeS") || !has(b, 24)) return false;
  const std::uint32_t c = u32_at(b + 20);
  if (c == 0xFFFFFFFF || !tag_at(data, c, "IECSidiM")) return false;

  // 3. and 4.
  midi_offset = c;
  slot_flags = kSlotLoaded;
  const std::uint16_t port = static_cast<std::uint16_t>(1u << (p & 15));
  channel_port.fill(port);
  sysex_port = port;
  return select(0);
}

bool SqSlot::select(std::uint32_t n) {
  slot_flags &= ~(kSlotPlaying | kSlotEnded);
  selected = 0;
  const std::uint64_t c = midi_offset;
  if (has(c, 16) && u32_at(c + 12) < n) return false;
  const std::uint64_t entry = c + 16 + 4 * std::uint64_t{n};
  const std::uint64_t s = c + (has(entry, 4) ? u32_at(entry) : 0xFFFFFFFFu);
  const std::uint32_t first_event = u32_at(s);
  // process reads the table's length at s + 8 and its pairs from s + 10, so the first event must
  // lie at 12 or later for one pair to fit before it.
  note_table = (u16_at(s + 6) == 1 && u16_at(s + 8) != 0 && first_event > 11) ? s + 6 : 0;
  for (auto& loop : loops) loop = Loop{};
  seq_start = s + first_event;
  tempo = 500000;
  speed = 256;
  resolution = u16_at(s + 4);
  // Comes after the fields above, since rewind works out the tick length from them and reads the
  // first delta at seq_start. A rewind by itself keeps the tempo and the loop records; select is
  // what resets them.
  rewind();
  selected = 1;
  return true;
}

void SqSlot::compute_tick_len() {
  // At 500000 microseconds a beat, 480 ticks a beat and speed 256 this is 64000000 / 480 * 256 /
  // 256 = 133333, a tick of about 1042 microseconds in 128ths. A zero resolution or speed gives 0,
  // which step takes as the end.
  tick_len = (resolution == 0 || speed == 0) ? 0 : ((tempo * 128u) / resolution * 256u) / speed;
}

void SqSlot::rewind() {
  tick = next_event = time_acc = 0;
  running_status = 0;
  no_delta = 0;
  nrpn = 255;
  data_entry = 255;
  read_pos = seq_start;
  channel_volume.fill(127);
  for (auto& c : channel_state) c.fill(kUnset);
  compute_tick_len();
  next_event = read_number().value;
}

// Takes 7 bits a byte, high ones first, while bit 7 says another follows: 0x81 0x48 is 1 * 128 +
// 72 = 200. When the data ends inside a number, the value is 0 and cut is set.
SqSlot::Number SqSlot::read_number() {
  Number n;
  for (int k = 0; k < kNumberBytes; ++k) {
    if (read_pos >= data.size()) return Number{0, true};
    const std::uint8_t b = data[read_pos++];
    n.value = (n.value << 7) | (b & 0x7F);
    if (!(b & 0x80)) break;
  }
  return n;
}

void SqSlot::send(std::uint16_t port_mask, std::span<const std::uint8_t> message) {
  // One message can go to several ports: mask 5 stores it for ports 0 and 2, a copy each. A port
  // without room loses this message alone, and the others still get it.
  for (std::uint8_t i = 0; port_mask != 0 && i < 3; ++i, port_mask >>= 1) {
    if (!(port_mask & 1) || port_bytes[i] + message.size() + 8 > kPortBudget) continue;
    port_bytes[i] += message.size();
    messages.list.push_back({i, static_cast<std::uint32_t>(messages.bytes.size()),
                             static_cast<std::uint32_t>(message.size())});
    messages.bytes.insert(messages.bytes.end(), message.begin(), message.end());
  }
}

void SqSlot::queue_channel(unsigned channel, std::span<const std::uint8_t> message) {
  used_channels |= static_cast<std::uint16_t>(1u << channel);
  send(channel_port[channel], message);
}

void SqSlot::queue_stop() {
  for (unsigned ch = 0; ch < 16; ++ch) {
    if (!((used_channels >> ch) & 1)) continue;
    const std::uint8_t status = static_cast<std::uint8_t>(0xB0 | ch);
    // The damper goes up first, as in MIDI a held damper keeps notes sounding past all notes off.
    const std::uint8_t pedal[] = {status, 64, 0}, notes_off[] = {status, 123, 0};
    send(channel_port[ch], pedal);
    send(channel_port[ch], notes_off);
  }
  used_channels = 0;
}

// Records the controller and acts on the loop and port ones; true means that reading has jumped
// back to a loop start. The port change of controller 32 is in place before process sends the
// message, so the message goes to the new port.
bool SqSlot::control_change(unsigned ch, std::uint8_t controller, std::uint8_t e, bool send_on,
                            std::uint8_t& sent_value) {
  const std::uint8_t v = e & 0x7F;
  auto& state = channel_state[ch];
  switch (controller) {
    case 0: state[kBank] = v; break;
    case 1: state[kModulation] = v; break;
    case 2: state[kBreath] = v; break;
    case 5: state[kPortamentoTime] = v; break;
    case 10: state[kPan] = v; break;
    case 11: state[kExpression] = v; break;
    case 64: state[kDamper] = v; break;
    case 65: state[kPortamento] = v; break;
    case 7:
      channel_volume[ch] = v;
      state[kVolume] = v;
      // The stored volume stays unscaled and only the sent byte is changed: with both scales at
      // 128, 100 * 128 * 128 >> 14 gives 100 again.
      sent_value = static_cast<std::uint8_t>(std::min<std::uint32_t>(127, (v * channel_scale[ch] * volume_scale) >> 14));
      break;
    case 32: channel_port[ch] = static_cast<std::uint16_t>(1u << (e & 15)); break;
    case 99:
      nrpn = v;
      data_entry = 255;
      break;
    case 6: {  // loop start, when the parameter number is 0
      data_entry = v;
      if (nrpn != 0) break;
      Loop* record = nullptr;
      for (auto& loop : loops)
        if (loop.id == v) record = &loop;
      if (!record)
        for (auto& loop : loops)
          if (loop.id == 255 && !record) record = &loop;
      // read_pos is already past this event, so a jump does not run the loop start again. A start
      // with a known id takes over its record; with no such record and no free one, it is not
      // kept.
      if (record) *record = Loop{read_pos, tick, v, 255, running_status, no_delta};
      break;
    }
    case 38: {  // loop end, when the parameter number is 1
      if (nrpn != 1 || data_entry == 255 || !send_on) break;
      Loop* record = nullptr;
      for (auto& loop : loops)
        if (loop.id == data_entry && !record) record = &loop;
      if (!record) break;
      // v is the number of jumps: with 2 the count goes 2, 1, 0, and the third arrival passes on
      // and frees the count, so the passage is heard three times. A v of 0 jumps every time.
      if (record->count == 255) record->count = v;
      bool jump = v == 0;
      if (!jump && record->count != 0) {
        jump = true;
        record->count -= 1;
      } else if (!jump) {
        record->count = 255;
      }
      if (!jump) break;
      read_pos = record->position;
      running_status = record->running_status;
      no_delta = record->no_delta;
      tick = next_event = record->tick;
      return true;
    }
    default: break;
  }
  return false;
}

// Runs the events due at tick and returns true once the next one lies later or a loop jump has to
// wait for the next tick. False means that the sequence cannot go on: its end, the end of the data
// or a malformed event.
bool SqSlot::process(bool send_on) {
  int jumps = 0;
  while (tick >= next_event) {
    if (read_pos >= data.size()) return false;
    const std::uint32_t event_tick = tick;
    std::uint8_t status = data[read_pos++], d;
    if (status & 0x80) {
      if (read_pos >= data.size()) return false;
      d = data[read_pos++];
    } else {
      d = status;
      status = running_status;
      if (status == 0) return false;
    }

    if (status < 0xF0) {
      running_status = status;
      unsigned ch = status & 15;
      std::uint8_t message[3] = {status, d, 0};
      std::size_t length = 2;
      std::uint8_t delta_bits = d;
      bool dropped = false, jumped = false;
      switch (status >> 4) {
        case 0xC: channel_state[ch][kProgram] = d & 0x7F; break;
        case 0x9:
        case 0xB:
        case 0xE:
          message[2] = byte_at(read_pos++);
          length = 3;
          delta_bits |= message[2];
          if ((status >> 4) == 0xE) channel_state[ch][kBend] = static_cast<std::uint16_t>(d | message[2] << 8);
          if ((status >> 4) == 0xB) jumped = control_change(ch, d, message[2], send_on, message[2]);
          break;
        case 0xA:
          if (note_table != 0) {
            // A compressed note: the table entry gives status and key, the data byte's
            // low bits the velocity.
            const std::uint32_t index = (d & 0xF0) | ch;
            // Status 0xA3 with data 0x25 gives index 0x23, or 35, whose pair lies at bytes 70 and
            // 71 of the table, and the low bits 5 give velocity 47. The word compared is the
            // length of the pairs in bytes; an index past it sends nothing, but its delta still
            // counts.
            if (index * 2 >= u16_at(note_table + 2)) {
              dropped = true;
            } else {
              message[0] = byte_at(note_table + 4 + index * 2);
              message[1] = byte_at(note_table + 5 + index * 2);
              message[2] = static_cast<std::uint8_t>(((d & 0x0F) << 3) | 7);
              ch = message[0] & 15;
            }
          } else {
            message[2] = byte_at(read_pos++);
            delta_bits |= message[2];
          }
          length = 3;
          break;
        default: break;  // note off and channel pressure: two bytes
      }
      if (!dropped) {
        for (std::size_t k = 1; k < length; ++k) message[k] &= 0x7F;
        used_channels |= static_cast<std::uint16_t>(1u << ch);
        if (send_on) send(channel_port[ch], std::span(message, length));
      }
      if (jumped) {
        // A loop end back to a start at this very tick would repeat inside this call
        // for ever, and so would two loops that jump into each other with no time
        // between them; they play on at the next tick instead.
        if (!no_delta) next_event += read_number().value;
        if (tick == event_tick || ++jumps >= kJumpsPerCall) return true;
        continue;
      }
      // Bit 7 on a data byte says that the next event follows at the same tick with no delta
      // stored: 90 3C E4 is a note at velocity 100 without a delta. The bit is masked off before
      // sending.
      no_delta = (delta_bits & 0x80) ? 1 : 0;
      if (!no_delta) next_event += read_number().value;
      continue;
    }

    switch (status) {
      case 0xF0: {
        const Number length = read_number();
        if (length.cut) return false;
        if (send_on) {
          const std::uint64_t available = has(read_pos, length.value) ? length.value : 0;
          if (available + 1 + 8 <= kPortBudget) {
            // Only the status when the bytes run past the end of the data.
            std::uint8_t buffer[kPortBudget];
            buffer[0] = 0xF0;
            if (available != 0) std::memcpy(buffer + 1, data.data() + read_pos, available);
            send(sysex_port, std::span(buffer, available + 1));
          }
        }
        read_pos += length.value;
        break;
      }
      case 0xF7: {
        --read_pos;  // the length follows the status at once
        const Number length = read_number();
        if (length.cut) return false;
        read_pos += length.value;
        break;
      }
      case 0xFF: {
        const Number length = read_number();
        if (length.cut) return false;
        if (d == 0x51) {
          if (length.value != 3) return false;
          tempo = std::uint32_t{byte_at(read_pos)} << 16 | std::uint32_t{byte_at(read_pos + 1)} << 8 |
                  byte_at(read_pos + 2);
          compute_tick_len();
        } else if (d == 0x2F) {
          // select clears this flag and rewind does not, so an ended slot has to be selected again
          // before set_playing takes it.
          slot_flags |= kSlotEnded;
          return false;
        }
        read_pos += length.value;
        break;
      }
      default: return false;
    }
    next_event += read_number().value;
  }
  return true;
}

const SqMessages& SqSlot::step() {
  if (playing()) {
    bool stop = false;
    std::uint32_t acc = time_acc;
    if (tick_len == 0) {
      // A sequence with no tick length would never advance; it counts as ended.
      slot_flags |= kSlotEnded;
      stop = true;
    } else if (!process(true)) {
      stop = true;
    } else {
      acc += step_time;
      for (int ticks = 0; acc >= tick_len; ++ticks) {
        if (ticks == kTicksPerStep) {
          acc = 0;
          break;
        }
        // What is left after the last whole tick is carried to the next step, so time is not lost
        // to rounding: 300000 at a tick length of 133333 makes 2 ticks and keeps 33334.
        acc -= tick_len;
        tick += 1;
        if (!process(true)) {
          stop = true;
          break;
        }
      }
    }
    time_acc = acc;
    if (stop) {
      slot_flags &= ~kSlotPlaying;
      queue_stop();
      time_acc = 0;
    }
  }
  port_bytes = {};
  // Also hands over what set_playing queued between steps, so a slot that has just been stopped
  // still gets its note-offs out. The returned reference holds these messages until the next step.
  std::swap(handed_, messages);
  messages.clear();
  return handed_;
}

bool SqSlot::set_playing(bool on) {
  if (!on) {
    if (playing()) {
      queue_stop();
      slot_flags &= ~kSlotPlaying;
    }
    return true;
  }
  if (!(slot_flags & kSlotLoaded) || (slot_flags & kSlotEnded) || !selected) return false;
  for (unsigned ch = 0; ch < 16; ++ch) {
    const auto& state = channel_state[ch];
    const std::uint8_t control = static_cast<std::uint8_t>(0xB0 | ch);
    const auto controller = [&](std::uint8_t number, std::uint16_t value) {
      if (!is_set(value)) return;
      const std::uint8_t m[] = {control, number, static_cast<std::uint8_t>(value)};
      queue_channel(ch, m);
    };
    // Bank goes before program, because in MIDI a bank takes effect with the program change after
    // it.
    controller(0, state[kBank]);
    if (is_set(state[kProgram])) {
      const std::uint8_t m[] = {static_cast<std::uint8_t>(0xC0 | ch), static_cast<std::uint8_t>(state[kProgram])};
      queue_channel(ch, m);
    }
    controller(1, state[kModulation]);
    controller(2, state[kBreath]);
    controller(5, state[kPortamentoTime]);
    if (is_set(state[kVolume])) {
      channel_volume[ch] = static_cast<std::uint8_t>(state[kVolume]);
      if (playing()) {
        const std::uint32_t scaled = std::min<std::uint32_t>(127, (state[kVolume] * channel_scale[ch] * volume_scale) >> 14);
        controller(7, static_cast<std::uint16_t>(scaled));
      }
    }
    controller(10, state[kPan]);
    controller(11, state[kExpression]);
    controller(64, state[kDamper]);
    controller(65, state[kPortamento]);
    const std::uint16_t bend = state[kBend];
    if ((bend & 0x80) == 0 && (bend & 0x8000) == 0) {
      const std::uint8_t m[] = {static_cast<std::uint8_t>(0xE0 | ch), static_cast<std::uint8_t>(bend & 0xFF),
                                static_cast<std::uint8_t>(bend >> 8)};
      queue_channel(ch, m);
    }
  }
  slot_flags |= kSlotPlaying;
  return true;
}

void feed_sequence_slots(std::span<SqSlot, 3> slots, std::array<bool, 3>& slot_started,
                         std::array<bool, 3>& slot_running, Hsyn& hsyn) {
  for (std::size_t k = 0; k < 3; ++k) slot_running[k] = slots[k].playing();
  for (std::size_t k = 0; k < 2; ++k) {
    if (slots[k].playing() || !slot_started[k]) continue;
    // A started slot that no longer plays goes back to its first sequence, ready for a new start
    // but not started; the third slot is left out.
    slots[k].select(0);
    if (slots[k].tick != 0) slots[k].rewind();
    slot_started[k] = false;
  }
  for (auto& slot : slots) {
    const SqMessages& out = slot.step();
    for (const auto& m : out.list) {
      const auto bytes = out.bytes_of(m);
      // Ports 0 to 2 of a slot land in inputs 1 to 3; input 0 is the one main_tick fills from
      // se_queue.
      auto& input = hsyn.ports[(m.port + 1u) & 3].input;
      input.insert(input.end(), bytes.begin(), bytes.end());
    }
  }
}

}  // namespace tovel::audio
