#pragma once
// Where the console game keeps its event tables, found by the shape of its interpreter's
// MIPS code rather than by symbols, which a disc's executable does not have: the opcode
// dispatch of Execute and its jump table (whose size tells the opcode set), the similar
// dispatch of CheckOpen, the calls of CheckOpen that load eventTbl, and the two message
// tables that the message opcode's code loads.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "tovel/event/official/elf.h"

namespace tovel::event::official {

struct EventTables {
  std::uint32_t execute = 0;     // the first word of Execute's dispatch
  std::uint32_t jump_table = 0;
  std::uint32_t cases = 0;       // 168, 169 or 170
  std::uint32_t check_open = 0;  // CheckOpen's first word
  std::uint32_t event_table = 0;
  std::uint32_t messages_first = 0;
  std::uint32_t messages_second = 0;
  // The opcode set: 0 for 168 cases, 1 for 169, 2 for 170 whose case 169 goes straight
  // back to the dispatch, 3 for other 170-case tables.
  std::uint8_t variant = 0;

  bool operator==(const EventTables&) const = default;
};

struct DispatchCandidate {
  std::uint32_t address = 0;
  std::uint32_t cases = 0;

  bool operator==(const DispatchCandidate&) const = default;
};

// An addiu whose source register held a known lui value: the address it builds.
struct AddressLoad {
  std::uint32_t address = 0;
  std::uint32_t value = 0;

  bool operator==(const AddressLoad&) const = default;
};

// Every opcode dispatch in the code, with the bound its sltiu checks, in code order.
std::vector<DispatchCandidate> dispatch_candidates(std::span<const CodeWord> code);

// The addresses the addiu instructions from start up to end build from lui values; an
// unreadable word ends the scan.
std::vector<AddressLoad> address_loads(const BootElf& elf, std::uint32_t start, std::uint32_t end);

std::expected<EventTables, std::string> locate_event_tables(const BootElf& elf);

}  // namespace tovel::event::official
