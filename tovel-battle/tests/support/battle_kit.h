#pragma once
// Test builders of the battle records: tables from rows made in code, scenes of slots, a
// scripted random source and a transcript of notes, one line a note.
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>

#include "tovel/battle/chara.h"
#include "tovel/battle/note.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/mt19937.h"
#include "recording_sink.h"

namespace tovel::battle::testkit {

// Rows that pass every size check: 304 skills (the condition skills carry their
// modifier amounts: tail values 30 and 20, element values 10 to 60; debuffs negative),
// three rows of each equipment list, two level-up rows and three characters.
TableSources sources();
// The tables built from sources(), or from the given rows.
Tables tables();
Tables tables(TableSources sources);

// The 220-byte record of a party character with every field set to a value of its own.
Param sample_param(std::uint32_t seed);
FoeRow sample_foe(std::uint32_t flags);

// Slots added in order; each is listed by the side its head's flags choose.
class SceneBuilder {
 public:
  SceneBuilder& member(Param param);
  SceneBuilder& foe(FoeRow row);
  SceneBuilder& inline_slot(CharaHead head, ParamBlock block = {});
  // A slot made by hand, listed by its head's side flags.
  SceneBuilder& slot(Chara chara);
  // The last slot added, for setting fields.
  Chara& last();
  Scene build() const { return scene_; }

 private:
  SceneBuilder& add(Chara chara, std::uint32_t sides);
  Scene scene_;
};

// Hands out the given draws in order; running dry, or ending with draws left, fails the
// test.
class ScriptedRand final : public Rand {
 public:
  explicit ScriptedRand(const std::vector<std::uint32_t>& draws) : draws_(draws.begin(), draws.end()) {}
  ~ScriptedRand() override;
  std::uint32_t next_u32() override;
  std::size_t left() const { return draws_.size(); }

 private:
  std::deque<std::uint32_t> draws_;
};

// One line a note: its name, its numbers and its subjects ("Affect kind=9 amount=12
// skill=0 extra=0 on=#3 by=#3").
std::string transcript(const Notes& notes);
std::string describe(const BattleNote& note);

// Collects the play events raised while it lives, as a session's frame does; `take`
// gives those raised since the last take.
using PlayEventLog = events::testkit::EventLog;

}  // namespace tovel::battle::testkit
