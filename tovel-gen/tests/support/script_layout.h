#pragma once
// A volume's events as the console executable lays them out: bytecode words, the page
// tables and the message lists, placed in one data region. Put into the interpreter
// fixture's executable (in_fixture) or into a synthetic disc's program, it is what the
// bytecode decoder reads.
//
//   auto image = tovel::test::lay_out_scripts(0x00500000, {{.number = 3, .words = {0, 0xFFFF}}});
//   auto options = tovel::test::in_fixture({.cases = 169}, image);
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "interpreter_fixture.h"

namespace tovel::test {

// A message record as the executable holds it: its mode, the name's bytes (none: a null
// name pointer) and up to three lines, each a zero-ended string.
struct LaidMessage {
  std::uint32_t mode = 0;
  std::optional<std::string> name;
  std::vector<std::string> lines;
};

struct LaidEvent {
  std::uint16_t number = 0;
  std::vector<std::uint16_t> words;
  std::string label;
  std::vector<LaidMessage> messages;
  std::vector<LaidMessage> parody;
};

struct ScriptImage {
  std::uint32_t base = 0;
  std::vector<std::uint8_t> data;
  std::array<std::uint32_t, 10> event_pages{};
  std::array<std::uint32_t, 10> first_pages{};
  std::array<std::uint32_t, 10> second_pages{};
  std::vector<std::uint32_t> code_addresses;  // per event, in the order given
};

// Code, labels, strings and lists from `base` on, in the order given, with 64 KiB of zeros
// after the last code so that no read of it meets the end.
ScriptImage lay_out_scripts(std::uint32_t base, std::span<const LaidEvent> events);

// The interpreter fixture's options with the image in its executable.
InterpreterOptions in_fixture(InterpreterOptions options, const ScriptImage& image);

}  // namespace tovel::test
