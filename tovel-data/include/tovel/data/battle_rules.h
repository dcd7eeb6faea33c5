#pragma once
// The battle's rules that the codex and the record book share with the battle itself:
// the volume's enemy lists as the console executable lays them out, and the run of foe
// kinds an area's encounter group reads out of them. Volume 1 reads on past a list's end
// into whatever words follow it, so a list keeps those words and its console address.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/data/battle_tables.h"
#include "tovel/data/volume.h"

namespace tovel::battle_rules {

// One list of foe kinds: its words, the words after it up to the next list, and the
// console address of its first word.
struct EnemyListGroup {
  std::vector<std::uint32_t> words;
  std::vector<std::uint32_t> following;
  std::int32_t address = 0;
  bool operator==(const EnemyListGroup&) const = default;
};

// The seven groups (area types) of one enemy-list row (a server).
using EnemyList = std::array<EnemyListGroup, 7>;

// The word at an index of a group, found the way the console finds it: by its address,
// in the first group of any row whose address lies at or below it and whose words or
// following words reach it. None for a row or group out of range, or an address that
// no group reaches.
std::optional<std::uint32_t> enemy_list_word(std::span<const EnemyList> lists, std::int32_t row, std::int32_t group,
                                             std::int32_t index);

// A group's words; none for a row or group out of range.
std::optional<std::vector<std::uint32_t>> enemy_list_group(std::span<const EnemyList> lists, std::int32_t row,
                                                           std::int32_t group);

// The count foe kinds an encounter group gives from its start word. Volumes 2 to 4 keep
// the run inside the group (moving its start back); volume 1 (index 0) repeats the
// group's last word, and a start at or past the end reads the following words. The run
// ends early at the first index that reaches no word; out-of-range arguments give none.
std::vector<std::uint32_t> encounter_foes(std::uint8_t volume_index, std::span<const EnemyList> lists,
                                          std::int32_t row, std::int32_t group, std::int32_t start,
                                          std::int32_t count);
// The same run written into `out`, as many foes as it has room for; how many were found.
// A caller asking again and again keeps one buffer instead of a vector a call.
std::size_t encounter_foes(std::uint8_t volume_index, std::span<const EnemyList> lists, std::int32_t row,
                           std::int32_t group, std::int32_t start, std::span<std::uint32_t> out);

// The row that stands for a foe row's whole group of variants: the override row when it
// is not negative; rows 203 to 206 answer 203 (one foe whose variants sit outside the
// grouping); otherwise the first row of the row's group, the groups being consecutive
// runs of the listed sizes. A row past every group answers the total of all sizes.
std::int32_t foe_group_first_row(std::span<const std::int32_t> group_sizes, std::int32_t override_row,
                                 std::int32_t row);

// The form a Quell Drain turns an enemy into: the row's own drain link when it is not
// negative, else the first row of its family, by the rule above.
std::int32_t drained_form(std::span<const std::int32_t> family_sizes, std::int32_t link, std::int32_t index);

// The walking trade list of character n: n - 30; 145-153 give n - 109 on every volume;
// on volumes 2 to 4 (indexes 1 to 3) 120, 121 and 180-183 have lists of their own.
std::int32_t trade_list_index(std::uint8_t volume_index, std::int32_t n);
// Characters 30-79 walk the towns, and on volumes 2 to 4 also 120, 121 and 180-183.
bool is_walking_pc(std::uint8_t volume_index, std::int32_t n);
// How far up an equipment table a town's random offer reaches on a server: the
// `f_limit` entry 10 + server, or 15 + server for row 2; 0 outside the list.
std::int32_t equipment_limit(std::span<const std::int16_t> f_limit, std::int32_t server, std::int32_t row);

// Rows of the two store lists paired by index, as many as the shorter has.
std::vector<EnemyList> paired_rows(std::span<const EnemyLists> lists, std::span<const EnemyListEnds> ends);
// The volume's enemy lists from the table store.
std::vector<EnemyList> paired_rows(Volume volume);

}  // namespace tovel::battle_rules
