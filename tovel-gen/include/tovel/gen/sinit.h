#pragma once
// Runs the console executables' static initialisers (and a few other routines) in the
// EE emulator: a machine with a program's segments and overlay in RAM, its gp in r28
// and the C library served by the emulator's hooks; and the initialiser runs whose
// results the tables need.
//
//   auto m = tovel::sinit::machine(program);
//   if (!m) return std::unexpected(m.error());
//   auto v0 = m->call(address, {0x01200000}, 5'000'000);
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/eemu/machine.h"
#include "tovel/gen/program.h"

namespace tovel::sinit {

// The instruction budget of an initialiser run.
inline constexpr std::uint64_t kInitialiserBudget = 5'000'000;

// A new machine for the program: its PT_LOAD segments and, when it has one, its overlay
// image copied into RAM at their addresses; its gp put into r28 at each call; strcmp,
// strncmp, strlen, strcpy, strcat, memcpy, memmove, memset and memcmp served at their
// symbols' addresses. `flag` is handed on by the callers (the placement generators pass
// 0) and changes nothing in the set-up. Fails with "0x{:08x}: a segment past the
// emulator's 32 MiB" for a program that does not fit.
std::expected<eemu::Machine, std::string> machine(const Program& program, std::uint32_t flag = 0);

// Calls the routine named `routine` with no arguments and the initialiser budget.
// Errors: "{VOL}: no {routine}" and "{VOL}: {routine}: {emulator error}".
std::expected<void, std::string> run(eemu::Machine& m, const Program& program, std::uint8_t volume,
                                     std::string_view routine);

// The 64 words of `saveSysMsg` after clearing its 256 bytes and running the save
// manager's initialiser `__sinit_sdmng.cpp` of the volume's main executable; computed
// once per volume on each thread. Errors: the program cache's, "{VOL}: no {symbol}",
// "{VOL}: __sinit_sdmng.cpp: {error}".
std::expected<std::array<std::uint32_t, 64>, std::string> save_messages(std::uint8_t volume);
// The same run on a given program, without the cache.
std::expected<std::array<std::uint32_t, 64>, std::string> run_save_messages(const Program& program,
                                                                            std::uint8_t volume);

// The machine of the volume's `desktop` program after its mail tables' initialiser ran
// (`__sinit_mailtbl.cpp`, or `__sinit_mailtblp.cpp` for Parody Mode); made once per
// (volume, mode) on each thread and shared. The mail readers take their tables from it.
std::expected<std::shared_ptr<const eemu::Machine>, std::string> mail_machine(std::uint8_t volume, bool parody);

// What the mail tables' initialiser leaves: each mail's two reply slots (a negative slot
// is no reply), the reply table's address and its row count.
struct MailTables {
  std::vector<std::pair<std::int32_t, std::int32_t>> replies;
  std::uint32_t reply_table = 0;
  std::uint32_t reply_rows = 0;
};
// The seams that derive them from the machine after the run, for the normal tables and
// for Parody Mode. An answer is the table's address, its row count, then two words per
// mail; the default fails "{VOL}: __sinit_mailtbl.cpp: the mail tables' derivation is
// not ported yet" (`__sinit_mailtblp.cpp` for Parody Mode).
inline constexpr std::string_view kMailTablesSeam = "mail_tables";
inline constexpr std::string_view kMailTablesParodySeam = "mail_tables_parody";
// The run (`mail_machine`) and the derivation, once per (volume, mode) on each thread
// and shared; a failure of either is passed on unchanged and kept nowhere.
std::expected<std::shared_ptr<const MailTables>, std::string> mail_tables(std::uint8_t volume, bool parody);

}  // namespace tovel::sinit
