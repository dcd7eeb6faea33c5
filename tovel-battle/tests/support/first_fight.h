#pragma once
// Ulvareth's first form on the small boss field: ground everywhere but inside a hole the
// test may dig, eight seeds of a foe row with 40 of value, named clips of 90 frames, and
// world combat's frame order run around the body.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "boss_kit.h"
#include "tovel/battle/boss/ulvareth/first.h"

namespace tovel::battle::testkit {

// The ground answers every ray but those that fall inside the hole.
class GroundField final : public BattleWorld {
 public:
  std::uint32_t ray_distance(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask, bool flag) override;
  // A square hole of the half-width about the point; none while the half-width is 0.
  ps2f::Vec4 hole_centre;
  float hole_half = 0.0f;
  std::uint32_t rays = 0;
};

// The first form's clips, the seeds' clips and its list.
Combat first_lists(std::vector<std::int32_t> normal);

struct FirstFight : BossFight {
  explicit FirstFight(std::vector<std::int32_t> normal = {2, 30, -1}, std::int32_t clip_frames = 90);

  void frames(std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) frame();
  }
  void hit_seed(std::size_t i, std::uint16_t kind, std::int16_t amount, std::int16_t skill = 0);
  void party_down() {
    for (std::size_t i = 0; i < 3; ++i) member(i).state = 2;
  }

  ulvareth::first::FirstForm& form();
  BossPart& part() { return body.part; }
  Slot seed_slot(std::size_t i) { return form().seed_slots.at(i); }
  BossPart& seed_part(std::size_t i) { return scene.at(seed_slot(i)).foe()->boss->part; }
  ulvareth::seed::Seed& seed_state(std::size_t i);
  // Seed i taken out of its dormancy and rooted at the point, as a landing roots it.
  void root(std::size_t i, const ps2f::Vec4& at);
  // The seeds that are out of their dormancy.
  std::size_t seeds_out();

  GroundField ground;
  SteadyRand second{0x12345678u};
};

}  // namespace tovel::battle::testkit
