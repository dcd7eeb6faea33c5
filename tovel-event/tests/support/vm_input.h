#pragma once
// A volume's events and the host's scripted answers as bytes: the fuzz target's input,
// the committed seeds (the tests' own scripts) and the soak's random scripts.
//
// Header, one byte each: volume (its top bit: apply the events state-only instead of
// stepping the machine), phase (-1, 0, 2, 4 or 5 by the byte mod 5), message
// answer, open menu (0 none, else the byte - 1), busy calls per task, flags (game over,
// time held, spc present, entry present, boss, pad, target gone, never answered), frame
// rate, the three party slots (signed), the answer's first frame, and the place (kind,
// town, field, dungeon, floor, block, server; signed). Then records, each a tag byte mod
// 7 and its payload: 0 an event (u16 number), 1 a block, 2 a start condition and 3 a block
// condition (kind byte, then its words), 4 a setting (id byte, words), 5 an instruction
// (type byte, words), 6 a message record (mode byte). Words are u16 little-endian, as many
// as the record's keys; a record whose kind does not exist takes no words and is dropped.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/event/script.h"
#include "vm_driver.h"

namespace tovel::event::test {

struct VmInput {
  std::uint8_t volume = 0;
  bool state_only = false;
  std::uint8_t phase = 4;  // index into -1, 0, 2, 4, 5
  std::uint8_t answer = 1;
  std::uint8_t menu = 0;
  std::uint8_t busy = 0;
  std::uint8_t flags = 0;
  std::uint8_t rate = 2;
  std::array<std::int8_t, 3> party{0, -1, -1};
  std::uint8_t answer_frame = 0;
  std::array<std::int8_t, 7> place{};
  std::vector<ScriptEvent> events;
};

VmInput decode_vm_input(std::span<const std::uint8_t> bytes);

// The bytecode form: "EVBC", the header above, a u16 event number, then the event's
// console bytecode (u16 words) decoded for the volume byte's executable code. An event
// that does not decode leaves the list empty.
inline constexpr std::string_view kBytecodeMagic = "EVBC";
bool is_bytecode_input(std::span<const std::uint8_t> bytes);
VmInput decode_vm_bytecode(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_vm_bytecode(const VmInput& header, std::uint16_t number,
                                             std::span<const std::uint16_t> words);
std::vector<std::uint8_t> encode_vm_input(const VmInput& input);
// A driver over the input's events with its host answering as the header says.
VmDriver drive(const VmInput& input);
std::int32_t phase_of(std::uint8_t index);
// The state-only runs over the input: the carry-over into the volume the phase byte names
// (1 to 4), then every event applied as a story start would, over a story table built from
// the place bytes. Answers the save image's changes as a hash.
std::uint64_t run_state_only_input(const VmInput& input);

struct NamedInput {
  std::string name;
  VmInput input;
};
// The tests' scripts that seed the fuzz target.
std::vector<NamedInput> seed_inputs();

}  // namespace tovel::event::test
