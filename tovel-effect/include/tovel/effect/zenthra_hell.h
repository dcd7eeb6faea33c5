#pragma once
// Zenthra's hell run by the effect engine with no battle behind it: the boss code's own
// state and step under the engine's host. The host turns the hell's effect starts into the
// final boss's generators by code, its cues into sounds, and keeps the screen's two values
// the hell reads and writes; its views and its blow have nothing to act on here.
#include <cstdint>
#include <unordered_map>

#include "tovel/battle/boss/hosts.h"
#include "tovel/battle/boss/zenthra/hell.h"

namespace tovel {
class Rand;
}

namespace tovel::effect {
struct BossGenerators;
struct EffectCx;
class Elements;
}  // namespace tovel::effect

namespace tovel::effect::zenthra {

// The screen's tint (whole) and scale (fraction) as the hell sees them: they start where a
// fight's start of the hell sets them, so its fades run the same length here.
struct HellScreen {
  std::int32_t whole = 0x65808080;
  std::int32_t fraction = 0x3F8147AE;  // 1.01
  bool operator==(const HellScreen&) const = default;
};

class EngineHellHost final : public battle::BossEffectHost {
 public:
  EngineHellHost(EffectCx& cx, const BossGenerators& tables, Rand& rand, HellScreen& screen,
                 std::unordered_map<std::uint32_t, std::uint32_t>& owners)
      : cx_(cx), tables_(tables), rand_(rand), screen_(screen), owners_(owners) {}
  std::pair<std::int32_t, std::int32_t> values() override { return {screen_.whole, screen_.fraction}; }
  std::uint32_t random() override;
  // No battle takes the blow.
  void inflict(std::int32_t, std::int32_t) override {}
  // Starts (kinds 0 to 2 and 8): the generator of code value × 256 + 20 at the request's
  // point, when the catalogue has rows for it; 3: a sound at its volume; 4: the screen's
  // value by sub-kind (1 the fraction, 3 the whole); the others nothing.
  void request(const battle::EffectRequest& request) override;

 private:
  EffectCx& cx_;
  const BossGenerators& tables_;
  Rand& rand_;
  HellScreen& screen_;
  std::unordered_map<std::uint32_t, std::uint32_t>& owners_;
};

// One frame of an engine's own hell from the engine's source: its step, then its five
// rings as anchors 0x40060000 to 0x40060004. False at its end.
bool step_engine_hell(battle::zenthra::hell::Hell& hell, Rand& rand, HellScreen& screen, Elements& elements,
                      EffectCx& cx, const BossGenerators& tables,
                      std::unordered_map<std::uint32_t, std::uint32_t>& owners);

}  // namespace tovel::effect::zenthra
