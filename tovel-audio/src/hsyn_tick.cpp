// The sequencer: each port's MIDI bytes parsed into note, controller, program and bend
// events, then the tick's register writes in the order the sound processor needs them
// (key-offs, then key-ons, then the sounding voices' pitch and volume).
#include <algorithm>
#include <utility>

#include "tovel/audio/hsyn.h"

namespace tovel::audio {

namespace {

// Controller values 0..127 onto the synthesizer's 0..128.
std::int32_t rescale(std::uint32_t v) { return static_cast<std::int32_t>(((v & 0x1FF) * 33027u >> 15) & 0xFF); }

// A pan controller's offset, kept as a signed byte: -63 for the two lowest values and
// for those past 191, as the library reads them. Data bytes with bit 7 set get through
// the parser, so a channel's pan can lie past 63.
std::int32_t pan_controller(std::uint8_t v) {
  return (v >= 2 && v <= 191) ? static_cast<std::int8_t>(v - 64) : -63;
}

// A voice's own pan message is held to the right edge.
std::int32_t voice_pan(std::uint8_t v) { return std::min(pan_controller(v), 63); }

constexpr std::size_t kF9Length = 5, kFdLength = 7;

}  // namespace

void Hsyn::tick(SpuRegs& regs) {
  for (unsigned port = 0; port < kPortCount; ++port) {
    // The queue is taken whole; the parse may not append to it, and nothing it stops
    // before is kept for the next tick.
    std::swap(scratch_, ports[port].input);
    ports[port].input.clear();
    parse_port(port, scratch_, regs);
    scratch_.clear();
  }
  for (unsigned core = 0; core < 2; ++core) {
    if (key_off_bits[core] == 0) continue;
    regs.write_bits(spu_address(core, 0, spureg::kKeyOff), key_off_bits[core]);
    key_off_bits[core] = 0;
  }
  start_pending(0, regs);
  start_pending(1, regs);
  update_active(0, regs);
  update_active(1, regs);
  reclaim_allowed = true;
}

void Hsyn::parse_port(unsigned port, std::span<const std::uint8_t> bytes, SpuRegs& regs) {
  port &= 3;
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t b = bytes[i];
    if (b < 0x80) {  // no running status: a stray data byte
      ++i;
    } else if (b == 0xF0) {
      const auto end = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end(), 0xF7);
      i = end == bytes.end() ? n : static_cast<std::size_t>(end - bytes.begin()) + 1;
    } else if (b == 0xF9) {
      if (n - i < kF9Length) return;
      HsynChannel& c = ports[port].channels[bytes[i + 2] & 15];
      const std::uint8_t a = bytes[i + 3], hi = bytes[i + 4];
      switch (bytes[i + 1]) {
        case 0: c.next_expression = a; break;
        case 1: c.next_pan = a; break;
        case 2: c.next_bend = hi * 128 + a; break;
        default: break;
      }
      i += kF9Length;
    } else if (b == 0xFD) {
      if (n - i < kFdLength) return;
      per_voice_message(port, bytes.subspan(i).first<kFdLength>(), regs);
      i += kFdLength;
    } else if (b >= 0xF1) {
      ++i;
    } else {
      const unsigned kind = b >> 4, channel = b & 15;
      const bool two = kind == 0x9 || kind == 0xA || kind == 0xB || kind == 0xE;
      if (i + 1 >= n || (two && i + 2 >= n)) return;
      const std::uint8_t d = bytes[i + 1], e = two ? bytes[i + 2] : 0;
      i += two ? 3 : 2;
      switch (kind) {
        case 0x9:
          if (e != 0) {
            note_on(port, channel, d, e, 255, regs);
            break;
          }
          [[fallthrough]];
        case 0x8: note_off(port, channel, d, 255); break;
        case 0xB: controller(port, channel, d, e, regs); break;
        case 0xC: program_change(port, channel, d); break;
        case 0xE: pitch_bend(port, channel, static_cast<std::int16_t>(d + e * 128 - 8192)); break;
        default: break;  // key and channel pressure
      }
    }
  }
}

void Hsyn::program_change(unsigned port_number, unsigned channel, std::uint8_t program) {
  HsynPort& port = ports[port_number & 3];
  if (!port.bank) return;
  HsynChannel& c = port.channels[channel & 15];
  c.program = program;
  const auto& programs = port.bank->programs;
  c.program_set = std::int64_t{program} <= port.last_program && program < programs.size() &&
                  programs[program] && programs[program]->split_count != 0;
}

void Hsyn::pitch_bend(unsigned port, unsigned channel, std::int32_t bend) {
  HsynChannel& c = ports[port & 3].channels[channel & 15];
  if (c.bend == bend) return;
  c.bend = bend;
  update_channel_voices(port, channel, "bend");
}

// The library's per-voice message: a note with an id, or a change to the voices of one
// key and id that leaves the channel's controllers alone.
void Hsyn::per_voice_message(unsigned port, std::span<const std::uint8_t, 7> m, SpuRegs& regs) {
  const std::uint8_t kind = m[1], target = m[2], key = m[3] & 0x7F, id = m[4], a = m[5], b = m[6];
  const unsigned channel = target & 15;
  const bool any_key = target & 0x10;
  if (kind == 16) {
    if (a != 0)
      note_on(port, channel, key, a, id, regs);
    else
      note_off(port, channel, key, id);
    return;
  }
  if (kind > 2) return;
  const HsynChannel& c = ports[port].channels[channel];
  const ChannelVoices& lists = ports[port].channel_voices[channel];
  for (const VoiceList* list : {&lists.held, &lists.sustained, &lists.released}) {
    for (const std::uint8_t v : *list) {
      HsynVoice& voice = voices[v];
      if (!voice.params || (id != 127 && voice.id != id) || (!any_key && voice.key != key)) continue;
      VoiceParams& p = *voice.params;
      if (kind == 0) {
        p.expression_used = rescale(a);
        update_channel_voice(p, c, "volume", mono);
      } else if (kind == 1) {
        apply_pan(p, voice_pan(a), mono);
      } else {
        HsynChannel bent = c;
        bent.bend = static_cast<std::int16_t>(a + b * 128 - 8192);
        update_channel_voice(p, bent, "bend", mono);
      }
    }
  }
}

void Hsyn::controller(unsigned port, unsigned channel, std::uint8_t number, std::uint8_t value, SpuRegs& regs) {
  port &= 3;
  channel &= 15;
  HsynChannel& c = ports[port].channels[channel];
  const auto set = [&](std::int32_t& field, std::int32_t to, std::string_view name) {
    if (field == to) return;
    field = to;
    update_channel_voices(port, channel, name);
  };
  switch (number) {
    case 1: set(c.modulation, rescale(value), "modulation"); break;
    case 2: set(c.breath, rescale(value), "breath"); break;
    case 5: c.portamento_time = std::uint32_t{value} * 20; break;
    case 7: set(c.volume, rescale(value), "volume"); break;
    case 10: set(c.pan, pan_controller(value), "pan"); break;
    case 11: set(c.expression, rescale(value), "expression"); break;
    case 64: sustain(port, channel, value); break;
    case 65:
      if (value == 0)
        c.portamento_key = 255;
      else if (c.portamento_key == 255)
        c.portamento_key = 128;
      break;
    case 120: all_sound_off(port, channel, regs); break;
    case 121: reset_controllers(port, channel); break;
    case 123: all_notes_off(port, channel); break;
    default: break;  // bank select, data entry and the parameter numbers change no sound
  }
}

void Hsyn::reset_controllers(unsigned port, unsigned channel) {
  sustain(port, channel, 0);
  HsynChannel& c = ports[port].channels[channel];
  const HsynChannel before = c;
  c.breath = 0;
  c.modulation = 0;
  c.volume = 128;
  c.pan = 0;
  c.sustain = 0;
  c.bend = 0;
  c.expression = 128;
  c.portamento_key = 255;
  if (before.bend != 0) update_channel_voices(port, channel, "bend");
  if (before.breath != 0) update_channel_voices(port, channel, "breath");
  if (before.modulation != 0) update_channel_voices(port, channel, "modulation");
  if (before.volume != 128) update_channel_voices(port, channel, "volume");
  if (before.pan != 0) update_channel_voices(port, channel, "pan");
  if (before.expression != 128) update_channel_voices(port, channel, "expression");
}

}  // namespace tovel::audio
