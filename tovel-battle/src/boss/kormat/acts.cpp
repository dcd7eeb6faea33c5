// Kormat's act machine: the idle and settling acts and the drain. His attacks are not
// built yet: each says so once and settles, so his pattern goes on to its next code.
#include <array>
#include <atomic>

#include "boss/kormat/detail.h"
#include "tovel/data/log.h"

namespace tovel::battle::kormat {

namespace {

using namespace detail;

const log::Target kActsLog{"tovel_battle::kormat"};

// Acts 1 and 2: back to act 0 with no lock and no clip started.
void settle(BossPart& part) {
  part.act_lock = 0;
  part.act = 0;
  part.act_timer = 0;
}

void not_built(BossPart& part) {
  static std::array<std::atomic<bool>, 27> told{};
  if (!told[static_cast<std::size_t>(part.act)].exchange(true)) {
    kActsLog.warn("Kormat's act {} is not built yet", part.act);
  }
  settle(part);
}

}  // namespace

void run_act(KormatState& state, BossPart& part, BossSystems& /*others*/, BattleCtx& ctx) {
  Owner owner(state);
  switch (part.act) {
    case 0:
    case 12: boss::idle_turn(part, owner, ctx, false); return;
    case 1:
    case 2: settle(part); return;
    case 11: enter_drained(part, state, ctx); return;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 13:
    case 14:
    case 16:
    case 17:
    case 18:
    case 20:
    case 21:
    case 22:
    case 23:
    case 25: not_built(part); return;
    case 26: return;
    default: part.set_act(ctx, 0, 0, true); return;
  }
}

}  // namespace tovel::battle::kormat
