/*
 * Works out battle facts from table rows: the foes of an encounter, the first row of a foe's
 * group, trade list places and equipment limits. paired_rows joins each list's words with the fill
 * after it and its console address. encounter_foes then picks a run of indexes, and
 * enemy_list_word turns each into an address and finds the word there, so an index outside its
 * group can still reach a neighbouring list. The functions keep no state of their own.
 */
#include "tovel/data/battle_rules.h"

#include <algorithm>
#include <limits>

namespace tovel::battle_rules {
namespace {

constexpr std::int32_t kGroups = 7;

// Null for a row outside the lists or a group outside 0 to 6; callers turn that into no word or no
// foes.
const EnemyListGroup* group_at(std::span<const EnemyList> lists, std::int32_t row, std::int32_t group) {
  if (row < 0 || static_cast<std::size_t>(row) >= lists.size() || group < 0 || group >= kGroups) return nullptr;
  return &lists[static_cast<std::size_t>(row)][static_cast<std::size_t>(group)];
}

std::vector<std::uint32_t> as_words(std::span<const std::int32_t> words) {
  std::vector<std::uint32_t> out;
  out.reserve(words.size());
  for (const std::int32_t w : words) out.push_back(static_cast<std::uint32_t>(w));
  return out;
}

}  // namespace

std::optional<std::uint32_t> enemy_list_word(std::span<const EnemyList> lists, std::int32_t row, std::int32_t group,
                                             std::int32_t index) {
  const EnemyListGroup* start = group_at(lists, row, group);
  if (start == nullptr) return std::nullopt;
  // The console adds in 32 bits, so an index before the list wraps as it did there.
  const std::uint32_t address = static_cast<std::uint32_t>(start->address) + 4u * static_cast<std::uint32_t>(index);
  // The search covers all lists, not just the one asked for, and the first group in row order that
  // holds the address wins. With a group at 1000 holding three words and two following, index 3
  // gives address 1012, so e is 3 and the answer is following[0].
  for (const EnemyList& list : lists) {
    for (const EnemyListGroup& g : list) {
      const auto base = static_cast<std::uint32_t>(g.address);
      if (base > address) continue;
      const std::uint64_t e = (address - base) / 4u;
      if (e < g.words.size()) return g.words[e];
      // The line above has returned for smaller e, so this subtraction cannot wrap.
      if (e - g.words.size() < g.following.size()) return g.following[e - g.words.size()];
    }
  }
  return std::nullopt;
}

std::optional<std::vector<std::uint32_t>> enemy_list_group(std::span<const EnemyList> lists, std::int32_t row,
                                                           std::int32_t group) {
  const EnemyListGroup* g = group_at(lists, row, group);
  if (g == nullptr) return std::nullopt;
  return g->words;
}

namespace {

// The run of `count` foes, each handed to `put` in turn.
template <class Put>
void foe_run(std::uint8_t volume_index, std::span<const EnemyList> lists, std::int32_t row, std::int32_t group,
             std::int32_t start, std::int64_t count, Put put) {
  const EnemyListGroup* g = group_at(lists, row, group);
  if (g == nullptr || count <= 0) return;
  const auto n = static_cast<std::int64_t>(g->words.size());
  std::int64_t idx = start;
  // After volume index 0, a run that would pass the end slides back to finish on the group's last
  // word: 5 words, start 4, count 3 reads 2, 3, 4. A count above the group's size makes idx
  // negative and reads words before the group. Volume index 0 keeps its start: 5 words, start 3,
  // count 4 reads 3, 4, 4, 4.
  if (volume_index != 0 && std::int64_t{start} + count > n) idx = n - count;
  for (std::int64_t i = 0; i < count; ++i) {
    // An index outside 32 bits reaches no word the console could have read.
    if (idx < std::numeric_limits<std::int32_t>::min() || idx > std::numeric_limits<std::int32_t>::max()) break;
    const auto word = enemy_list_word(lists, row, group, static_cast<std::int32_t>(idx));
    // The first index without a word ends the run, so callers may get fewer foes than they asked
    // for.
    if (!word) break;
    put(*word);
    // Volume 1 stays on the group's last word rather than stepping off it.
    if (volume_index != 0 || idx + 1 != n) ++idx;
  }
}

}  // namespace

std::vector<std::uint32_t> encounter_foes(std::uint8_t volume_index, std::span<const EnemyList> lists,
                                          std::int32_t row, std::int32_t group, std::int32_t start,
                                          std::int32_t count) {
  std::vector<std::uint32_t> out;
  foe_run(volume_index, lists, row, group, start, count, [&](std::uint32_t word) { out.push_back(word); });
  return out;
}

// The count asked for is out's size; the return value says how many were written, and entries past
// it keep their old contents.
std::size_t encounter_foes(std::uint8_t volume_index, std::span<const EnemyList> lists, std::int32_t row,
                           std::int32_t group, std::int32_t start, std::span<std::uint32_t> out) {
  std::size_t found = 0;
  foe_run(volume_index, lists, row, group, start, static_cast<std::int64_t>(out.size()),
          [&](std::uint32_t word) { out[found++] = word; });
  return found;
}

std::vector<EnemyList> paired_rows(std::span<const EnemyLists> lists, std::span<const EnemyListEnds> ends) {
  // Lists and ends are paired by position, and rows beyond the shorter of the two are dropped.
  const std::size_t n = std::min(lists.size(), ends.size());
  std::vector<EnemyList> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t g = 0; g < out[i].size(); ++g) {
      EnemyListGroup& group = out[i][g];
      // A NULL list has no words, only its place among the others.
      if (lists[i][g].list) group.words = as_words(*lists[i][g].list);
      group.following = as_words(ends[i][g].fill);
      group.address = static_cast<std::int32_t>(ends[i][g].va);
    }
  }
  return out;
}

std::vector<EnemyList> paired_rows(Volume volume) {
  const Battle& battle = store::battle(volume);
  return paired_rows(battle.enemy_lists, battle.enemy_list_ends);
}

std::int32_t foe_group_first_row(std::span<const std::int32_t> group_sizes, std::int32_t override_row,
                                 std::int32_t row) {
  // Zero counts as an override row too; a negative value means none.
  if (override_row >= 0) return override_row;
  // These four rows form one group whatever the sizes say.
  if (row >= 203 && row <= 206) return 203;
  // Sizes come from the tables; the sum wraps as the console's word does rather than
  // overflowing.
  std::uint32_t first = 0;
  // Sizes 3, 4, 2 and row 5: the first group ends at 3, the second at 7, so the answer is 3. A row
  // past the last group gets the sum of the sizes, here 9.
  for (const std::int32_t size : group_sizes) {
    const std::uint32_t end = first + static_cast<std::uint32_t>(size);
    if (static_cast<std::int32_t>(end) > row) break;
    first = end;
  }
  return static_cast<std::int32_t>(first);
}

// A link of zero or more is the answer itself; otherwise it is the first row of the family holding
// index, with the same exception for rows 203 to 206.
std::int32_t drained_form(std::span<const std::int32_t> family_sizes, std::int32_t link, std::int32_t index) {
  return foe_group_first_row(family_sizes, link, index);
}

std::int32_t trade_list_index(std::uint8_t volume_index, std::int32_t n) {
  // Maps 145 to 153 onto 36 to 44 in all volumes, ahead of the volume's own cases and the plain n
  // - 30 below.
  if (n >= 145 && n <= 153) return n - 109;
  if (volume_index >= 1) {
    switch (n) {
      case 120: return 53;
      case 121: return 52;
      case 180: return 49;
      case 181: return 48;
      case 182: return 50;
      case 183: return 51;
      default: break;
    }
  }
  return n - 30;
}

bool is_walking_pc(std::uint8_t volume_index, std::int32_t n) {
  if (n >= 30 && n <= 79) return true;
  return volume_index >= 1 && (n == 120 || n == 121 || (n >= 180 && n <= 183));
}

std::int32_t equipment_limit(std::span<const std::int16_t> f_limit, std::int32_t server, std::int32_t row) {
  // Row 2 reads five places further on: server 3 gives place 13, or 18 for row 2. The sum is made
  // in 64 bits so a large server cannot overflow before the range test, which answers 0 outside
  // the table.
  const std::int64_t at = std::int64_t{server} + 10 + (row == 2 ? 5 : 0);
  if (at < 0 || static_cast<std::uint64_t>(at) >= f_limit.size()) return 0;
  return f_limit[static_cast<std::size_t>(at)];
}

}  // namespace tovel::battle_rules
