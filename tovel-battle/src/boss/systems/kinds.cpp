// The systems a def's kind bytes give a body.
#include <array>
#include <atomic>

#include "tovel/battle/boss/systems.h"
#include "tovel/data/log.h"

namespace tovel::battle::systems {

namespace {

const log::Target kKindsLog{"tovel_battle::boss_systems"};

void tell_once(std::uint8_t kind) {
  static std::array<std::atomic<bool>, 256> told{};
  if (!told[kind].exchange(true)) kKindsLog.warn("boss system kind {} is not built yet", kind);
}

void prepare_nothing(BossSystem& system, Boss& /*body*/, BattleCtx& /*ctx*/) { tell_once(system.kind); }
void step_nothing(BossSystem& system, std::uint8_t /*phase*/, BossPart& /*part*/, BossSystems& /*others*/,
                  BattleCtx& /*ctx*/) {
  tell_once(system.kind);
}

constexpr BossSystemOps kNotBuilt{prepare_nothing, step_nothing, nullptr};

}  // namespace

BossSystems from_kinds(std::span<const std::uint8_t> kinds) {
  BossSystems list;
  list.reserve(kinds.size());
  for (const std::uint8_t kind : kinds) {
    BossSystem system;
    system.kind = kind;
    system.ops = &kNotBuilt;
    list.emplace_back(kind, std::move(system));
  }
  return list;
}

}  // namespace tovel::battle::systems
