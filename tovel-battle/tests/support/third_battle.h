#pragma once
// Ulvareth's third form run headless from its set-up to its defeat ("ulvareth-third"), in
// world combat's boss frame order, with its own small eyes, killer eyes, laser and
// reflected beams, and a party script on combat lists written here, since
// the disc's are not at hand. The lists walk every code of the form; the party strikes
// while the body is on the field, holds a world event through the capture and finishes
// the form in its second half.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "boss_battle.h"
#include "boss_kit.h"
#include "third_fight.h"

namespace tovel::battle::testkit {

class ThirdBattle {
 public:
  explicit ThirdBattle(std::uint32_t seed);
  ThirdBattle(const ThirdBattle&) = delete;
  ThirdBattle& operator=(const ThirdBattle&) = delete;

  void step();
  BossBattleHash hash() const;
  const std::vector<std::string>& transcript() const { return transcript_; }
  Boss& body() { return *fight.boss().foe()->boss; }
  // Every act the body was in after a frame or a blow.
  const std::set<std::int16_t>& acts() const { return acts_; }

  Mt19937 rand;
  BossFight fight;
  RecordingEyes eyes;

 private:
  void script();

  std::vector<Slot> bodies_;
  std::vector<std::string> transcript_;
  std::set<std::int16_t> acts_;
  std::uint32_t frame_ = 0, event_frames_ = 0;
};

// The frames of "ulvareth-third"; none for another name.
std::optional<std::vector<BossBattleFrame>> run_third_scenario(std::string_view name, std::uint32_t frames,
                                                               std::uint32_t seed);

}  // namespace tovel::battle::testkit
