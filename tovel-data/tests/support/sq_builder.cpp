/*
 * Writes sequence files front to back, leaving room for sizes and offsets that are filled in once
 * the bytes they describe are placed. write_sq wraps bare events for write_sq_sequences, which
 * does the layout; SqEvents builds such events, each led by a pending delta time that put_number
 * encodes.
 */
#include "sq_builder.h"

#include "bank_builder.h"
#include "tovel/data/bytes.h"

namespace tovel::test {

std::vector<std::uint8_t> write_sq(const std::vector<std::vector<std::uint8_t>>& sequences, std::uint16_t resolution) {
  std::vector<SqSequence> full;
  for (const auto& events : sequences) full.push_back({events, {}, resolution});
  return write_sq_sequences(full);
}

std::vector<std::uint8_t> write_sq_sequences(const std::vector<SqSequence>& sequences) {
  std::vector<std::uint8_t> out;
  put_scei_tag(out, "Vers");
  le::put32(out, SqLayout::kSequ);  // the Vers chunk's size, which is where Sequ starts
  le::put32(out, 0x0001'0000);
  put_scei_tag(out, "Sequ");
  le::put32(out, 24);
  le::put32(out, 0);
  le::put32(out, 0);
  le::put32(out, SqLayout::kMidi);
  put_scei_tag(out, "Midi");
  const std::size_t size_at = out.size();
  le::put32(out, 0);
  // The field holds the last index, not the count, so one sequence writes 0; the list must not be
  // empty.
  le::put32(out, std::uint32_t(sequences.size() - 1));
  const std::size_t table = out.size();
  out.resize(out.size() + 4 * sequences.size());
  for (std::size_t i = 0; i < sequences.size(); ++i) {
    const SqSequence& s = sequences[i];
    // Offsets count from the Midi chunk's start; out.data() is fetched anew because appending can
    // move the buffer.
    le::store32(out.data() + table + 4 * i, std::uint32_t(out.size() - SqLayout::kMidi));
    // The events follow the 10-byte header and the note table.
    le::put32(out, std::uint32_t(10 + s.note_table.size()));
    le::put16(out, s.resolution);
    le::put16(out, s.note_table.empty() ? 0 : 1);
    le::put16(out, std::uint16_t(s.note_table.size()));
    le::put_bytes(out, s.note_table);
    le::put_bytes(out, s.events);
  }
  le::store32(out.data() + size_at, std::uint32_t(out.size() - SqLayout::kMidi));
  return out;
}

// 480 is 3 * 128 + 96 and becomes 0x83 0x60, the top bit marking every byte but the last. Zero
// still takes one byte, and five groups hold any 32-bit value.
void put_number(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = value & 0x7F;
    value >>= 7;
  } while (value != 0);
  while (n-- > 0) out.push_back(std::uint8_t(groups[n] | (n > 0 ? 0x80 : 0)));
}

SqEvents& SqEvents::after(std::uint32_t delta) {
  next_delta = delta;
  return *this;
}

// The delta is spent here, so the next event falls on the same tick unless after is called again.
SqEvents& SqEvents::event(std::initializer_list<std::uint8_t> event_bytes) {
  put_number(bytes, next_delta);
  next_delta = 0;
  bytes.insert(bytes.end(), event_bytes.begin(), event_bytes.end());
  return *this;
}

// The channel is ORed in unmasked and must be 0 to 15: note_off on 16 would give 0x90, a note on.
SqEvents& SqEvents::note_on(std::uint8_t channel, std::uint8_t key, std::uint8_t velocity) {
  return event({std::uint8_t(0x90 | channel), key, velocity});
}

SqEvents& SqEvents::note_off(std::uint8_t channel, std::uint8_t key) { return event({std::uint8_t(0x80 | channel), key}); }

SqEvents& SqEvents::controller(std::uint8_t channel, std::uint8_t number, std::uint8_t value) {
  return event({std::uint8_t(0xB0 | channel), number, value});
}

SqEvents& SqEvents::program(std::uint8_t channel, std::uint8_t program) {
  return event({std::uint8_t(0xC0 | channel), program});
}

// Three bytes, high first: 500000 goes out as 07 A1 20.
SqEvents& SqEvents::tempo(std::uint32_t us) {
  return event({0xFF, 0x51, 0x03, std::uint8_t(us >> 16), std::uint8_t(us >> 8), std::uint8_t(us)});
}

// A pending delta goes to the first controller; the second follows at delta 0.
SqEvents& SqEvents::loop_start(std::uint8_t channel, std::uint8_t id) {
  controller(channel, 99, 0);
  return controller(channel, 6, id);
}

SqEvents& SqEvents::loop_end(std::uint8_t channel, std::uint8_t id, std::uint8_t count) {
  controller(channel, 99, 1);
  controller(channel, 6, id);
  return controller(channel, 38, count);
}

SqEvents& SqEvents::end_of_track() { return event({0xFF, 0x2F, 0x00}); }

}  // namespace tovel::test
