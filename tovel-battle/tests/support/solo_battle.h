#pragma once
// A single-body boss fight run headless from its def's own set-up to its defeat, in world
// combat's boss frame order, against a party script: Vorrakh ("vorrakh"), Veyla ("veyla")
// and Kormat ("kormat") on combat lists written here, since the disc's are not at hand. The party
// strikes now and then, fills the protect gauge once, drains the boss and finishes it;
// every act the fight has is reached, acts 20 and 21 of Veyla's and Brannoch's and act 20
// of Kormat's by the script itself, as nothing in their lists or hit reactions sets them.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "boss_battle.h"
#include "boss_kit.h"

namespace tovel::battle::testkit {

class SoloBattle {
 public:
  // The fight's own lists unless a test hands others.
  SoloBattle(std::uint16_t number, std::uint32_t seed, const Combat* lists = nullptr);
  SoloBattle(const SoloBattle&) = delete;
  SoloBattle& operator=(const SoloBattle&) = delete;

  void step();
  BossBattleHash hash() const;
  const std::vector<std::string>& transcript() const { return transcript_; }
  Boss& body() { return *fight.boss().foe()->boss; }
  // Every act the body was in after a hit or a frame.
  const std::set<std::int16_t>& acts() const { return acts_; }

  Mt19937 rand;
  BossFight fight;

 private:
  void script();
  void land(std::uint16_t kind, std::int16_t amount);

  std::uint16_t number_;
  std::vector<std::string> transcript_;
  std::set<std::int16_t> acts_;
  std::uint32_t frame_ = 0, drained_at_ = 0, skill_frames_ = 0, scripted_done_ = 0;
  bool instruction_asked_ = false;
  // Quillan's cry, which no word of its own sets.
  bool cried_ = false;
};

// A random list of pattern codes for a soak: up to `longest` words, most near the codes
// the fights know and some far off, half the lists closed by -1.
std::vector<std::int32_t> random_code_list(Mt19937& r, std::uint32_t longest);

// The longest run of frames the body stayed in one act it does not wait in (an idle act
// 0 or 12, or act 14 while held) over `frames` steps, the pool filled before each step
// when `full`; every act seen goes into `reached`. A soak asks it to stay under 600.
struct LongestAct {
  std::uint32_t frames = 0;
  std::int16_t act = 0;
};
LongestAct longest_act(SoloBattle& b, std::uint32_t frames, bool full, std::set<std::int16_t>& reached);

// The frames of "vorrakh", "veyla" or "kormat"; none for another name.
std::optional<std::vector<BossBattleFrame>> run_solo_scenario(std::string_view name, std::uint32_t frames,
                                                              std::uint32_t seed);

}  // namespace tovel::battle::testkit
