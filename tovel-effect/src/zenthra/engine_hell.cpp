// Zenthra's hell under the effect engine's own host.
#include "tovel/effect/zenthra_hell.h"

#include "tovel/battle/boss/zenthra/effect_codes.h"
#include "tovel/data/bytes.h"
#include "tovel/data/mt19937.h"
#include "tovel/effect/context.h"
#include "tovel/effect/element.h"
#include "tovel/effect/host.h"
#include "tovel/effect/zenthra.h"

namespace tovel::effect::zenthra {

std::uint32_t EngineHellHost::random() { return rand_.next_u32(); }

void EngineHellHost::request(const battle::EffectRequest& r) {
  switch (r.kind) {
    case 0: case 1: case 2: case 8: {
      // As a fight's host sends it on: the request's value names the code.
      const std::uint32_t code = static_cast<std::uint32_t>(r.head_value) * 256u + 20u;
      // The value sits above a low byte of 20: a head_value of 3 gives 3 * 256 + 20 = 788. A code
      // with no rows is dropped silently.
      const std::optional<zb::EffectRows> rows = zb::effect_rows(code);
      if (!rows) return;
      const GeneratorPick pick = pick_of(*rows);
      EventPlace place;
      // The position is four little-endian words at bytes 8 to 23 of head, so head must hold at
      // least 24 bytes.
      place.position = {le::u32(r.head.data() + 8), le::u32(r.head.data() + 12), le::u32(r.head.data() + 16),
                        le::u32(r.head.data() + 20)};
      (void)start_generator(cx_, tables_, code, pick, place, 0xFFu, owners_);
      return;
    }
    case 3:
      push_request(cx_, HostRequest{{tag::kSoundWith, static_cast<std::uint32_t>(r.cue), r.cue_byte}});
      return;
    case 4:
      // Sub-kinds 1 and 3 each set their own field and leave the other; the rest change nothing.
      if (r.sub_kind == 1) screen_.fraction = r.value;
      if (r.sub_kind == 3) screen_.whole = r.value;
      return;
    default:
      return;
  }
}

bool step_engine_hell(battle::zenthra::hell::Hell& hell, Rand& rand, HellScreen& screen, Elements& elements,
                      EffectCx& cx, const BossGenerators& tables,
                      std::unordered_map<std::uint32_t, std::uint32_t>& owners) {
  // The host lives for one call; what must last between steps belongs to the caller.
  EngineHellHost host(cx, tables, rand, screen, owners);
  const bool alive = battle::zenthra::hell::step(hell, host);
  // Done after the step so the anchors get the rings' new values, even when the step returns
  // false. Ring 2 goes under key 0x40060002.
  for (std::size_t k = 0; k < hell.rings.size(); ++k) elements.anchors[std::int32_t(0x40060000u + k)] = hell.rings[k];
  return alive;
}

}  // namespace tovel::effect::zenthra
