// The battle list steps: each is one pass over its list.
#include "tovel/battle/boss/lists.h"

namespace tovel::battle {

void take_instructions(Commands& list, std::vector<cmd::Instruction>& words) {
  // The others move up over the gaps in place; nothing is copied twice.
  auto kept = list.begin();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (const auto* i = std::get_if<cmd::Instruction>(&*it)) {
      words.push_back(*i);
      continue;
    }
    if (kept != it) *kept = std::move(*it);
    ++kept;
  }
  list.erase(kept, list.end());
}

namespace {

void append_raised(std::vector<PointEntry>& out, std::span<const PointEntry> entries, std::uint32_t kind) {
  out.reserve(out.size() + entries.size());
  for (PointEntry e : entries) {
    e.words[2] += 5u * kind;
    out.push_back(e);
  }
}

}  // namespace

void gather_part_points(std::vector<PointEntry>& out, std::span<const std::optional<PartPoints>> parts,
                        std::span<const PointEntry> last, std::uint32_t last_kind) {
  for (const std::optional<PartPoints>& p : parts) {
    if (p && p->kind < 3) append_raised(out, p->entries, p->kind);
  }
  append_raised(out, last, last_kind);
}

}  // namespace tovel::battle
