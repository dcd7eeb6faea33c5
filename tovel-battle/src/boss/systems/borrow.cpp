// Reaching one system of a body while keeping the others in reach.
#include "tovel/battle/boss/systems.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::systems {

namespace {

// The pointers aim into the list itself, so adding or removing systems while they are held can
// leave them dangling.
std::vector<BossSystem*> all_but(BossSystems& list, std::size_t index) {
  std::vector<BossSystem*> others;
  others.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i != index) others.push_back(&list[i].second);
  }
  return others;
}

}  // namespace

SystemBorrow split_borrow(BossSystems& list, std::size_t index) {
  if (index >= list.size()) tovel::fatal("removal index out of range");
  return {&list[index].second, all_but(list, index)};
}

// The first entry of the kind decides. If it owns no state, as with kinds 10 and 21, the answer is
// nullopt and later entries of that kind are not tried.
std::optional<KindBorrow> take_kind(BossSystems& list, std::uint8_t kind) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].first != kind) continue;
    SystemState* state = list[i].second.owned.get();
    if (state == nullptr) return std::nullopt;
    return KindBorrow{state, all_but(list, i)};
  }
  return std::nullopt;
}

}  // namespace tovel::battle::systems
