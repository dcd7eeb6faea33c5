#pragma once
// A talk host that answers from its fields and notes what the talk step asked, and
// builders of candidates around a player facing along +x.
#include <bit>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "tovel/world/talk.h"

namespace tovel::world::testing {

inline std::uint32_t fbits(float v) { return std::bit_cast<std::uint32_t>(v); }

class FakeTalkHost : public TalkHost {
 public:
  bool menu_allowed(std::int32_t menu) override {
    asked.push_back(menu);
    return menu < 0 || !banned.contains(menu);
  }
  std::int32_t player_action_state() const override { return action_state; }
  void act_on(const CharRef& target) override { acted.push_back(target); }
  void frame_hook() override { ++hooks; }

  std::set<std::int32_t> banned;
  std::int32_t action_state = 0;
  std::vector<std::int32_t> asked;
  std::vector<CharRef> acted;
  int hooks = 0;
};

// The player at the origin facing +x (heading pi/2 puts bearing 0 straight ahead).
inline Talker facing_x(std::uint8_t volume = 2) {
  Talker t;
  t.facing.z = fbits(1.5707963267948966f);
  t.volume = volume;
  return t;
}

// A candidate at distance d and bearing b (radians) from the player.
inline TalkCandidate candidate_at(CharRef who, float d, float bearing, std::uint32_t flags) {
  TalkCandidate c;
  c.who = who;
  c.offset = {fbits(d * std::cos(bearing)), fbits(d * std::sin(bearing)), 0, fbits(1.0f)};
  c.flags = flags;
  return c;
}

}  // namespace tovel::world::testing
