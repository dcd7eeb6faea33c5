#pragma once
// A volume's events as records laid out the way the console executable holds them
// (script_layout.h): bytecode words made from records, or given by hand. Put into a file
// of its own (script_elf) or into the interpreter fixture's executable (in_fixture), it is
// what the bytecode decoder reads.
//
//   auto image = tovel::test::script_image(0x00500000, {{.number = 3, .words = {0, 0xFFFF}}});
//   auto elf = tovel::test::script_elf(image);   // tables at image.tables
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "script_layout.h"
#include "tovel/event/official/locate.h"
#include "tovel/event/script.h"

namespace tovel::test {

struct ImageEvent {
  std::uint16_t number = 0;
  std::vector<std::uint16_t> words;
  std::string label;
  std::vector<event::ScriptMessage> messages;
  std::vector<event::ScriptMessage> parody;
};

// The events as an executable of that volume code can hold them: instructions without an
// opcode there left out, message lines that packed strings would misread left out, and
// all-zero records at a list's end dropped.
std::vector<event::ScriptEvent> as_console_holds(std::uint8_t volume_code, std::vector<event::ScriptEvent> events);

// The words of an event, opcodes chosen for the executable's volume code.
std::vector<std::uint16_t> encode_event(std::uint8_t volume_code, const event::ScriptEvent& e);
// The event as laid out, with its words encoded.
ImageEvent image_event(std::uint8_t volume_code, const event::ScriptEvent& e);

// lay_out_scripts of the events with their messages as the executable holds them.
ScriptImage script_image(std::uint32_t base, std::span<const ImageEvent> events);

// A file holding the image and, at `tables`, the three tables (events, messages, parody).
std::vector<std::uint8_t> script_elf(const ScriptImage& image, std::uint32_t tables = 0x00200000);
event::official::EventTables image_tables(std::uint32_t tables = 0x00200000, std::uint8_t variant = 0);

}  // namespace tovel::test
