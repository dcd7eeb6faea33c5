// Calls from the start functions into the kind modules.
#include "tovel/effect/kinds.h"

#include <mutex>
#include <unordered_set>

#include "tovel/data/log.h"
#include "tovel/effect/ability.h"
#include "tovel/effect/arrival.h"
#include "tovel/effect/boss/commands.h"
#include "tovel/effect/boss/requests.h"
#include "tovel/effect/context.h"
#include "tovel/effect/convergence.h"
#include "tovel/effect/debris.h"
#include "tovel/effect/dust.h"
#include "tovel/effect/drain.h"
#include "tovel/effect/gimmick.h"
#include "tovel/effect/heal.h"
#include "tovel/effect/hit.h"
#include "tovel/effect/levelup.h"
#include "tovel/effect/particle/condition.h"
#include "tovel/effect/particle/starters.h"
#include "tovel/effect/shield.h"
#include "tovel/effect/spell.h"
#include "tovel/effect/strfx.h"
#include "tovel/effect/summoned.h"
#include "tovel/effect/summons.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/fall.h"
#include "tovel/effect/shockwave.h"
#include "tovel/effect/skillstart.h"
#include "tovel/effect/thunder.h"
#include "tovel/effect/tornado.h"
#include "tovel/effect/upheaval_object.h"

namespace tovel::effect {
namespace {

// Routes a start call to the function registered under the call's owner name. The shared table is
// filled once, on first use, by the modules' add_starts, and a table set in the world's tasks
// takes its place for that world. An owner without a function is logged and answered with an empty
// StartResult.
const log::Target kLog{"tovel_effect::start"};

// Said once per owner for the whole run, not once a frame.
// Besides these kinds: effect models draw without their clip's texture tracks and palette
// swaps, and sprite sheets draw untextured.
void say_not_built(std::string_view owner) {
  static std::mutex lock;
  static std::unordered_set<std::string_view> said;
  // The set is shared by all threads, so the lock covers the insert. It keeps views, not copies:
  // an owner's text must stay alive for the whole run.
  const std::scoped_lock hold(lock);
  if (said.insert(owner).second) kLog.debug("effect {} is not built yet", owner);
}

}  // namespace

const KindStarts& kind_starts() {
  // The first caller fills the table while C++ holds other threads back; afterwards it is const
  // and read without a lock.
  static const KindStarts table = [] {
    KindStarts t;
    ability::add_starts(t);
    arrival::add_starts(t);
    boss::add_starts(t);
    boss::add_pool_starts(t);
    convergence::add_starts(t);
    dust::add_starts(t);
    drain::add_starts(t);
    gimmick::add_starts(t);
    heal::add_starts(t);
    hit::add_starts(t);
    levelup::add_starts(t);
    condition::add_starts(t);
    debris::add_starts(t);
    starters::add_starts(t);
    shield::add_starts(t);
    spell::add_starts(t);
    strfx::add_starts(t);
    summons::add_starts(t);
    summoned::add_starts(t);
    thunder::add_starts(t);
    skillstart::add_starts(t);
    shockwave::add_starts(t);
    fall::add_starts(t);
    tornado::add_starts(t);
    upheaval::add_starts(t);
    return t;
  }();
  return table;
}

StartResult call_owner(EffectCx& cx, Elements* pool, const KindCall& call) {
  const KindStarts& table = cx.tasks.kinds ? *cx.tasks.kinds : kind_starts();
  const auto it = table.find(call.owner);
  // A name registered with an empty function counts as not built too.
  if (it == table.end() || !it->second) {
    say_not_built(call.owner);
    return {};
  }
  // The pool may be null; a start that needs one checks for itself.
  return it->second(pool, cx, call);
}

}  // namespace tovel::effect
