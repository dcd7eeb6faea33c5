// Each system's share of its body's frame outputs, by kind, before its owner's own: the
// places, sub-bodies and markers world combat draws from after the boss has run.
#include <bit>
#include <cstring>

#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/duskel.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/tessik/leaf.h"
#include "tovel/battle/boss/ulvareth/third.h"
#include "tovel/battle/boss/zenthra/fight.h"
#include "tovel/battle/boss/zenthra/mobble.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/scene.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::systems {

namespace {

template <class State>
const State* state_of(const BossSystem& system) {
  return dynamic_cast<const State*>(system.owned.get());
}


// Hask stands apart from Duskel only while act 3 calls him: the act's step 2, whose
// frame count in the high half stays 0 all through it.
void place_hask(const duskel::HaskWords& hask, Boss& body) {
  if (body.part.act != 3 || body.part.act_timer != 2) return;
  body.output.record.reset();
  body.output.position = hask.position;
  body.output.rotation = {0, 0, hask.heading, ps2f::kOne};
  body.output.shown = 1;
  body.output.byte = 0;
}

// A root stands half as large again as its model.
void place_root(Boss& body, BattleCtx& ctx) {
  const ps2f::Mat4 m = frame::placement_matrix(2, std::bit_cast<std::uint32_t>(1.5f), ctx.scene->at(ctx.current).pos,
                                               body.part.rotation);
  std::array<std::uint8_t, 64> record{};
  static_assert(sizeof(m) == 64);
  std::memcpy(record.data(), &m, 64);
  body.output.record = record;
}

}  // namespace

void prepare(BossSystem& system, Boss& body, BattleCtx& ctx) {
  // Kinds 19, 22 and 23 place the body where the frame's start put it; 22 and 23 list their
  // seeds and roots through their owners, as 8, 14, 16, 20, 25 and 27 prepare there.
  switch (system.kind) {
    case 0:
      body.motion_shown = 1;
      break;
    case 3:
      body.output.shown = 0;
      break;
    case 4:
      if (const auto* s = state_of<duskel::BrothersState>(system)) {
        body.sub_bodies.insert(body.sub_bodies.end(), s->brothers.slots.begin(), s->brothers.slots.end());
      }
      break;
    case 5:
      if (const auto* s = state_of<duskel::HaskState>(system)) place_hask(*s, body);
      break;
    case 7:
      body.act_eight = body.part.act == 8 ? 1 : 0;
      break;
    case 11:
      // The leaf keeps no trail record of its own, so its act 21 adds no trail entry.
      if (const auto* s = state_of<tessik::LeafState>(system)) {
        body.markers.push_back({8, ctx.current, s->saved_position});
      }
      break;
    case 15:
      if (const auto* s = state_of<zenthra::CoreHolder>(system)) body.sub_bodies.push_back(s->slot);
      break;
    case 24:
      // By the frame's start the eyes are back in their slots and the lent sets empty:
      // the slots the set-up kept name them.
      if (const auto* s = state_of<ulvareth::third::ThirdForm>(system)) {
        body.sub_bodies.insert(body.sub_bodies.end(), s->small_slots.begin(), s->small_slots.end());
        body.sub_bodies.insert(body.sub_bodies.end(), s->great_slots.begin(), s->great_slots.end());
      }
      break;
    case 26:
      place_root(body, ctx);
      break;
    case 30:
      if (const auto* s = state_of<zenthra::MobbleState>(system)) {
        body.markers.push_back({4, ctx.current, s->effect_point});
      }
      break;
    default:
      break;
  }
  if (system.ops != nullptr && system.ops->prepare != nullptr) system.ops->prepare(system, body, ctx);
}

}  // namespace tovel::battle::systems
