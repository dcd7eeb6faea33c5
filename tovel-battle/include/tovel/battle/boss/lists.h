#pragma once
// Three single passes over battle lists: the boss instructions taken out of a command
// list, a batch of gimmick results wrapped as battle records, and the point lists of a
// boss's parts gathered for its systems.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/battle/boss/command.h"

namespace tovel::battle {

// Moves every instruction (tag 21) out of the list into `words`, in order; the other
// commands keep theirs.
void take_instructions(Commands& list, std::vector<cmd::Instruction>& words);

// A gimmick result as a battle record of kind 30, beside its context reference.
template <class Result, class Context>
struct GimmickRecord {
  static constexpr std::uint32_t kKind = 30;
  Context context;
  Result result;
};

template <class Result, class Context>
void wrap_gimmick_results(std::vector<GimmickRecord<Result, Context>>& records, std::vector<Result>&& results,
                          Context context) {
  records.reserve(records.size() + results.size());
  for (Result& r : results) records.push_back({context, std::move(r)});
  results.clear();
}

// One point of a part's list: five words, the third an index.
struct PointEntry {
  std::array<std::uint32_t, 5> words{};
  bool operator==(const PointEntry&) const = default;
};
// A part's point list: its kind (0 to 2) and its entries.
struct PartPoints {
  std::uint32_t kind = 0;
  std::vector<PointEntry> entries;
};

// The parts' lists in order (a list of kind 3 or above, or none, gives nothing), then the
// last slice; every index raised by 5 times its list's kind.
void gather_part_points(std::vector<PointEntry>& out, std::span<const std::optional<PartPoints>> parts,
                        std::span<const PointEntry> last, std::uint32_t last_kind);

}  // namespace tovel::battle
