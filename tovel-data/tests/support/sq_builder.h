#pragma once
// Sequence files for tests: the Vers, Sequ and Midi chunks around event bytes the caller
// gives, one sequence each, numbered from 0.
//
//   auto sq = test::write_sq({{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0x00, 0xFF, 0x2F, 0x00}});
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace tovel::test {

struct SqLayout {
  static constexpr std::uint32_t kSequ = 0x10;  // the Sequ chunk
  static constexpr std::uint32_t kMidi = 0x28;  // the Midi chunk
};

// Each sequence's header says `resolution` ticks per quarter note and has no note table;
// its events follow it.
std::vector<std::uint8_t> write_sq(const std::vector<std::vector<std::uint8_t>>& sequences,
                                   std::uint16_t resolution = 480);

// A variable-length number: 7 bits a byte, most significant first.
void put_number(std::vector<std::uint8_t>& out, std::uint32_t value);

// The events of one sequence, each after its delta time (`after` sets the next one's,
// 0 by default). Loop markers are the parameter-number controllers the players read:
// 99 = 0 then 6 = id opens loop `id`; 99 = 1, 6 = id, 38 = count closes it.
//
//   auto events = test::SqEvents().program(0, 0).note_on(0, 60, 100).after(480).note_off(0, 60)
//                     .end_of_track().bytes;
struct SqEvents {
  SqEvents& after(std::uint32_t delta);
  SqEvents& note_on(std::uint8_t channel, std::uint8_t key, std::uint8_t velocity);
  SqEvents& note_off(std::uint8_t channel, std::uint8_t key);
  SqEvents& controller(std::uint8_t channel, std::uint8_t number, std::uint8_t value);
  SqEvents& program(std::uint8_t channel, std::uint8_t program);
  SqEvents& tempo(std::uint32_t us_per_quarter);
  SqEvents& loop_start(std::uint8_t channel, std::uint8_t id);
  SqEvents& loop_end(std::uint8_t channel, std::uint8_t id, std::uint8_t count);
  SqEvents& end_of_track();
  // Any event's bytes after the delta time.
  SqEvents& event(std::initializer_list<std::uint8_t> bytes);

  std::vector<std::uint8_t> bytes;
  std::uint32_t next_delta = 0;
};

// A sequence with an optional note table (pairs of status and key bytes) between its
// header and its events.
struct SqSequence {
  std::vector<std::uint8_t> events;
  std::vector<std::uint8_t> note_table;
  std::uint16_t resolution = 480;
};
std::vector<std::uint8_t> write_sq_sequences(const std::vector<SqSequence>& sequences);

}  // namespace tovel::test
