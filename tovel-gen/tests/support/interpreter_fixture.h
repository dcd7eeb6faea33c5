#pragma once
// A synthetic event interpreter as the console game's boot executable holds it: CheckOpen
// with its 41-case dispatch, Execute with its opcode dispatch and jump table, the message
// case that builds the two message tables, and the callers that hand CheckOpen eventTbl.
// Each option bends one feature the table locator reads, so a test can show each of its
// verdicts. The code comes with its assembler listing, which the real assembler turns
// into the same words.
//
//   auto fixture = tovel::test::interpreter_fixture({.cases = 169});
//   // fixture.elf is the file; fixture.expected the addresses the locator must find.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tovel::test {

// How CheckOpen opens its stack frame.
enum class FramePrologue : std::uint8_t {
  Below,          // addiu $sp, $sp, -48 a few words below the dispatch
  JustBelow,      // the word right below the dispatch
  PositiveFirst,  // an addiu $sp, $sp, +48 right below, the real one further down
  None,           // no frame is opened anywhere below
};

struct CallSite {
  std::uint32_t table = 0;  // the address the site builds; 0 for the fixture's eventTbl
  bool divide = true;       // the lui of 0x51EB before it
};

struct InterpreterOptions {
  std::uint32_t code_base = 0x00100000;
  std::uint32_t data_base = 0x00300000;
  // Words of other code before the interpreter (0 to place it at the start).
  std::uint32_t filler_words = 16;
  // Execute's sltiu bound; also the jump table's length.
  std::uint32_t cases = 168;
  // With 170 cases: case 169 jumps straight back to the dispatch.
  bool case_169_returns = false;
  // nops between Execute's beq and its sltiu; a fourth fails the match.
  std::uint32_t execute_nops = 0;
  std::uint32_t execute_dispatches = 1;
  std::uint32_t check_open_bound = 41;
  std::uint32_t check_open_dispatches = 1;
  FramePrologue prologue = FramePrologue::Below;
  // Whether Execute builds its jump table's address with an addiu.
  bool jump_table_load = true;
  // Distinct tables the message case builds (0 to 2).
  std::uint32_t message_tables = 2;
  // Case 6's code is the highest jump target.
  bool message_case_last = false;
  std::vector<CallSite> callers = {CallSite{}};
  // The callers come first in the code, before any filler (with code_base 0, below 256).
  bool callers_first = false;
  // Page addresses for eventTbl and the two message tables, and a data segment of its
  // own at scripts_address holding what they point at (none when empty).
  std::array<std::uint32_t, 10> event_pages{};
  std::array<std::uint32_t, 10> message_pages_first{};
  std::array<std::uint32_t, 10> message_pages_second{};
  std::uint32_t scripts_address = 0x00400000;
  std::vector<std::uint8_t> scripts;
};

// What a locator must find in the fixture.
struct InterpreterAddresses {
  std::uint32_t execute = 0;
  std::uint32_t jump_table = 0;
  std::uint32_t cases = 0;
  std::uint32_t check_open = 0;
  std::uint32_t event_table = 0;
  std::uint32_t messages_first = 0;
  std::uint32_t messages_second = 0;
  std::uint8_t variant = 0;
  std::vector<std::uint32_t> call_sites;
};

struct InterpreterFixture {
  std::vector<std::uint8_t> elf;
  std::vector<std::uint32_t> code;  // the executable segment's words, at code_base
  std::vector<std::uint32_t> data;  // the jump table and the three tables, at data_base
  std::string listing;              // the same code as assembler source, one line a word
  InterpreterAddresses expected;
};

InterpreterFixture interpreter_fixture(const InterpreterOptions& options);

}  // namespace tovel::test
