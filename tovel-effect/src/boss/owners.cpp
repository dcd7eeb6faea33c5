// The boss pool's owners as the world's start functions reach them.
#include "tovel/effect/boss/requests.h"
#include "tovel/effect/world.h"

namespace tovel::effect::boss {

// Makes these starts reachable by name. A call that lacks what its start needs does nothing and
// answers with the default result.
void add_pool_starts(KindStarts& table) {
  table["boss::start"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    if (call.world && pool) start(call.world->boss_fx, *pool, cx, cx.files.boss_generators);
    return StartResult{};
  };
  // The first argument's low byte is the request's kind and the rest are its words. A negative
  // slot means no entry was made, so it must not be turned into an index.
  table["zenthra::start"] = [](Elements*, EffectCx& cx, const KindCall& call) {
    if (!call.world || call.args.empty()) return StartResult{};
    const BossFxRequest r{std::uint8_t(call.args[0]), {call.args.begin() + 1, call.args.end()}};
    const std::int32_t slot = request(call.world->boss_fx, cx, cx.files.boss_generators, r);
    return slot < 0 ? StartResult{} : StartResult{true, std::size_t(slot)};
  };
  // The first four fixed words are the burst's point.
  table["start_generator_burst"] = [](Elements*, EffectCx& cx, const KindCall& call) {
    const auto& w = call.fixed;
    if (w.size() >= 4) start_generator_burst(cx, cx.files.boss_generators, {w[0], w[1], w[2], w[3]});
    return StartResult{};
  };
}

}  // namespace tovel::effect::boss
