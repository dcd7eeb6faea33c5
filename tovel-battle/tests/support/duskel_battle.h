#pragma once
// Duskel's fight run headless from his def's own set-up to his stop, with his two brothers
// in their own slots, on combat lists written here, since the disc's are not at hand. The
// party strikes a brother now and then, fills the protect gauge once, drains the group and
// finishes it; each frame's transcript ends with the three slots' health and gauge.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "boss_battle.h"
#include "boss_kit.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::testkit {

class DuskelBattle {
 public:
  explicit DuskelBattle(std::uint32_t seed);
  DuskelBattle(const DuskelBattle&) = delete;
  DuskelBattle& operator=(const DuskelBattle&) = delete;

  void step();
  BossBattleHash hash() const;
  const std::vector<std::string>& transcript() const { return transcript_; }
  Boss& body() { return *fight.boss().foe()->boss; }
  Slot brother(std::size_t i) const { return brothers_[i]; }
  // Every act Duskel and each brother were in after a frame.
  const std::set<std::int16_t>& acts() const { return acts_; }
  const std::set<std::int16_t>& brother_acts() const { return brother_acts_; }
  std::uint32_t drained_at() const { return drained_at_; }

  Mt19937 rand;
  BossFight fight;

 private:
  void script();
  void land(std::size_t brother, std::uint16_t kind, std::int16_t amount);

  std::vector<std::string> transcript_;
  std::set<std::int16_t> acts_, brother_acts_;
  std::array<Slot, 2> brothers_{};
  std::uint32_t frame_ = 0, drained_at_ = 0, skill_frames_ = 0, hits_ = 0, flinches_ = 0;
};

// The frames of "duskel"; none for another name.
std::optional<std::vector<BossBattleFrame>> run_duskel_scenario(std::string_view name, std::uint32_t frames,
                                                                std::uint32_t seed);

}  // namespace tovel::battle::testkit
