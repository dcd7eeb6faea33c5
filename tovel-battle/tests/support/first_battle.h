#pragma once
// Ulvareth's first form run headless from its set-up to its form change
// ("ulvareth-first"), in world combat's boss frame order, on combat lists written here
// since the disc's are not at hand. The list walks every code of the form; the party
// strikes the body while it is on the field and the rooted seeds now and then, and the
// player's slot is at hand once the defeat has played, so the second form takes over.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "boss_battle.h"
#include "first_fight.h"

namespace tovel::battle::testkit {

// The second form's own run ("ulvareth-second") gives it lists that walk every code of
// its own, with waits between, and its value, so that it reaches its super list, its
// barrier and its defeat; the dance, which no list code names, is set once from idle.
enum class FirstRun { first, second };

class FirstBattle {
 public:
  explicit FirstBattle(std::uint32_t seed, FirstRun run = FirstRun::first);
  FirstBattle(const FirstBattle&) = delete;
  FirstBattle& operator=(const FirstBattle&) = delete;

  void step();
  BossBattleHash hash() const;
  const std::vector<std::string>& transcript() const { return transcript_; }
  Boss& body() { return *fight.boss().foe()->boss; }
  // Every act the body was in after a frame, and the most seeds out at once.
  const std::set<std::int16_t>& acts() const { return acts_; }
  std::size_t most_seeds_out() const { return most_out_; }
  bool changed() const { return changed_; }

  Mt19937 rand, second;
  BossFight fight;
  GroundField ground;

 private:
  void script();

  std::vector<Slot> seed_slots_;
  std::vector<std::string> transcript_;
  std::set<std::int16_t> acts_;
  std::uint32_t frame_ = 0;
  std::size_t most_out_ = 0;
  bool changed_ = false;
  bool second_valued_ = false;
  FirstRun run_ = FirstRun::first;
  bool danced_ = false;
  std::set<std::int16_t> second_acts_;
};

// The frames of "ulvareth-first" and "ulvareth-second"; none for another name.
std::optional<std::vector<BossBattleFrame>> run_first_scenario(std::string_view name, std::uint32_t frames,
                                                               std::uint32_t seed);

}  // namespace tovel::battle::testkit
