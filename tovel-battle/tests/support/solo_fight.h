#pragma once
// A single-body boss fight on the small boss field: the def's own set-up on the boss slot
// with the combat lists a test writes, every clip a fixed number of frames long, and world
// combat's frame order around the one body.
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "boss_kit.h"
#include "tovel/battle/boss/kormat.h"
#include "tovel/battle/boss/veyla.h"
#include "tovel/battle/boss/vorrakh.h"

namespace tovel::battle::testkit {

struct SoloFight : BossFight {
  // The boss slot's row carries a protect maximum of 101.
  SoloFight(std::uint16_t number, const Combat& lists, std::int32_t clip_frames = 60);

  void frames(std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) frame();
  }
  // Every member down.
  void party_down() {
    for (std::size_t i = 0; i < 3; ++i) member(i).state = 2;
  }

  // Frames 1 to `frames` from here: each (frame, kind) of a queued command of the kinds.
  using Timetable = std::vector<std::pair<std::uint32_t, std::size_t>>;
  Timetable timetable(std::uint32_t frames, std::initializer_list<std::size_t> kinds);

  BossPart& part() { return body.part; }
  vorrakh::VorrakhSystem& vorrakh();
  veyla::VeylaSystem& veyla();
  kormat::KormatState& kormat();
  Motion& wave();
  // The pool's taken entries of a type.
  std::vector<std::size_t> objects_of_type(std::uint8_t type) const;
};

}  // namespace tovel::battle::testkit
