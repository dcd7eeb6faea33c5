#pragma once
// The hand-edited dungeons: the rows of the gcmn array EditDungeon, as many as the DUNGEON
// constructor's loop over it allows, each with its run of 76-byte room records and its run
// of 32-byte records, runs shared between rows written once.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tovel/gen/placement/dungeon_code.h"
#include "tovel/gen/placement/placement.h"

namespace tovel::dungeon {

// The address of EditDungeon ("no symbol EditDungeon").
Result<std::uint32_t> edit_dungeon_address(const Program& program);
// The bound of the constructor's loop: the first sltiu within 32 words of the reference to
// EditDungeon, or "no EditDungeon address" or "DUNGEON::DUNGEON: no EditDungeon bound".
Result<std::uint32_t> edit_dungeon_count(const Program& program);

struct EditRow {
  std::uint32_t key1 = 0, key2 = 0;
  std::string name;
  std::size_t room_run = 0, second_run = 0;
};
using EditRuns = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
struct EditDungeons {
  EditRuns room_runs, second_runs;
  std::vector<EditRow> rows;
};

// Every row with its runs interned, first use first.
Result<EditDungeons> edit_dungeons(const Program& program);
// Section 9: the room runs with each record's room size and exit mask checked, the second
// runs, the rows.
Result<void> push_edit_dungeons(const Program& program, const EditDungeons& edits, placement::Blob& blob);

}  // namespace tovel::dungeon
