#pragma once
// The battle flow's running actions as their neighbours see them: which slot acts, on
// what, with which skill. The flow's own steps arrive with the flow.
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/battle/param.h"

namespace tovel::battle {

struct RunningAction {
  std::uint32_t id = 0;
  std::uint8_t kind = 0;
  std::optional<Slot> actor;
  std::optional<Slot> target;
  std::int32_t skill = -1;
  // A signed byte the end-of-action step reads.
  std::int8_t action = 0;
  std::uint16_t value = 0;
  // Carried across the hits its effects land: 0 plain, 1 the bonus hit still to come,
  // -1 once it has landed, anything else doubles the aimed-at target's hits.
  std::int16_t hit_counter = 0;
  bool operator==(const RunningAction&) const = default;
};

struct Flow {
  std::vector<RunningAction> actions;

  // Whether the slot runs an action of kind 1.
  bool runs_kind_one(Slot slot) const {
    for (const RunningAction& a : actions) {
      if (a.kind == 1 && a.actor == slot) return true;
    }
    return false;
  }
  bool operator==(const Flow&) const = default;
};

}  // namespace tovel::battle
