#pragma once
// Zenthra's four fights from their defs' set-up to the defeat: the body, its core and
// five Mobbles lent every frame by the holders, the disc's pulses and escalations (in the
// fourth fight its chase over the four places, with a party that walks to each), the
// attack script, and a party that strikes the core and now and then the body.
// "zenthra-1" to "zenthra-4" in the step program.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "boss_battle.h"
#include "boss_kit.h"
#include "tovel/battle/boss/zenthra/fight.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::testkit {

class ZenthraBattle {
 public:
  ZenthraBattle(std::uint8_t fight, std::uint32_t seed);
  ZenthraBattle(const ZenthraBattle&) = delete;
  ZenthraBattle& operator=(const ZenthraBattle&) = delete;

  void step();
  BossBattleHash hash() const;
  const std::vector<std::string>& transcript() const { return transcript_; }

  Boss& body();
  zenthra::ZenthraState& state();
  zenthra::DiscState& disc();
  Slot core_slot();
  // The acts the body has been in.
  const std::set<std::int16_t>& acts() const { return acts_; }
  // How often the whole party has been brought back.
  std::uint32_t revivals() const { return revivals_; }

  // A blow of a kind and amount from the leader on a body's slot, through its hit list.
  void land(Slot slot, std::uint16_t kind, std::int16_t amount);

  Mt19937 rand;
  BossFight fight;
  // Clear: the frame's commands and notes are dropped and no transcript is kept.
  bool record = true;

 private:
  void script();
  // The party's walk toward the fourth fight's next place.
  void walk();
  void settle_camera(BossPart& part);
  // A party struck down to the last member is brought back a while later.
  void revive_party();

  std::vector<std::string> transcript_;
  std::vector<Slot> bodies_;
  std::set<std::int16_t> acts_;
  std::uint32_t frame_ = 0;
  std::uint32_t camera_frames_ = 0;
  std::optional<std::uint32_t> fallen_at_;
  std::uint32_t revivals_ = 0;
};

std::optional<std::vector<BossBattleFrame>> run_zenthra_scenario(std::string_view name, std::uint32_t frames,
                                                                 std::uint32_t seed);

}  // namespace tovel::battle::testkit
