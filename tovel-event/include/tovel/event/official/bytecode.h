#pragma once
// The console game's events as its boot executable holds them: 16-bit bytecode reached
// through a table of ten pages of fifty entries, and two parallel tables of message
// records (normal and parody). The decoder turns them into the same records the script
// file's reader builds; a word it cannot read is reported at its index.
//
//   auto events = official::decode_official_scripts(elf);   // locator, then decoder
//   auto one = official::decode_event(tables.variant, words);
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tovel/event/official/elf.h"
#include "tovel/event/official/locate.h"
#include "tovel/event/script.h"

namespace tovel::event::official {

// A word that does not decode: its message and its index from the event's first word.
struct DecodeError {
  std::string message;
  std::size_t index = 0;

  // "at short {index} (+0x{byte offset}): {message}"
  std::string text() const;
  bool operator==(const DecodeError&) const = default;
};

struct DecodedEvent {
  std::vector<ScriptCondition> conditions;
  std::vector<ScriptBlock> blocks;
  // Words read, the ending 0xFFFF included; what follows it is never looked at.
  std::size_t length = 0;

  bool operator==(const DecodedEvent&) const = default;
};

// The instruction type of an opcode for the executable's volume code (0 to 3, the
// locator's variant); none where the opcode has no case in that executable.
std::optional<std::uint16_t> opcode_type(std::uint8_t volume_code, std::uint16_t opcode);

// Conditions from `position` up to and including their ending 0; `position` is left past it.
std::expected<std::vector<ScriptCondition>, DecodeError> decode_conditions(std::span<const std::uint16_t> words,
                                                                           std::size_t& position);
std::expected<DecodedEvent, DecodeError> decode_event(std::uint8_t volume_code, std::span<const std::uint16_t> words);

// One entry of the event table with its code read up to its end bound.
struct TableEvent {
  std::uint16_t number = 0;
  std::uint32_t code_address = 0;
  std::string label;
  std::vector<std::uint16_t> words;  // without trailing zero words

  bool operator==(const TableEvent&) const = default;
};

// In ascending number; unreadable entries and code are left out.
std::vector<TableEvent> read_event_table(const BootElf& elf, std::uint32_t table);
// Each table's own address, its pages and the lists they name: sorted, no repeats.
std::vector<std::uint32_t> collect_message_bounds(const BootElf& elf, std::uint32_t first, std::uint32_t second);
// Event n's message records in the table; empty when it has none or they cannot be read.
std::vector<ScriptMessage> read_message_list(const BootElf& elf, std::span<const std::uint32_t> bounds,
                                             std::uint16_t number, std::uint32_t table);

// The decoder alone, at addresses given: every event in ascending number, or the first
// one that does not decode as "event {n} at 0x{address}: {error}".
std::expected<std::vector<ScriptEvent>, std::string> decode_scripts(const BootElf& elf, const EventTables& tables);
// Finds the tables in the executable, then decodes; the locator's error as its own text.
std::expected<std::vector<ScriptEvent>, std::string> decode_official_scripts(const BootElf& elf);

}  // namespace tovel::event::official
