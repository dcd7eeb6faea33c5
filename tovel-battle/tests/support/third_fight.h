#pragma once
// Ulvareth's third form on the small boss field, against recording eyes: each eye call,
// laser and orb is written to a log, the eyes keep to a ring about the form's home point,
// a revived great eye comes back into the fight, a summoned one attacks for a while, and
// the lasers and the orb last a fixed number of frames in the pool. World combat's frame
// order runs around the body; the eyes stand in their own slots between frames.
#include <cstdint>
#include <string>
#include <vector>

#include "boss_kit.h"
#include "tovel/battle/boss/ulvareth/third.h"

namespace tovel::battle::testkit {

class RecordingEyes final : public ulvareth::third::EyeParts {
 public:
  boss::LentPart great_eye(BattleCtx& ctx, Slot slot, const ps2f::Vec4& spawn, const ps2f::Vec4& rotation) override;
  boss::LentPart small_eye(BattleCtx& ctx, Slot slot) override;
  void place(boss::LentPart& eye, BattleCtx& ctx, Slot owner, std::int32_t index) override;
  void follow_small(BattleCtx& ctx, boss::LentPart& eye, const ulvareth::third::SmallEyeMaster& master) override;
  void follow_great(BattleCtx& ctx, boss::LentPart& eye, BossPart& body,
                    const ulvareth::third::GreatEyeMaster& master) override;
  void revive(BattleCtx& ctx, boss::LentPart& eye, const ulvareth::third::GreatEyeMaster& master) override;
  void summon(BattleCtx& ctx, boss::LentPart& eye, const ulvareth::third::GreatEyeMaster& master) override;
  PoolBox laser(BattleCtx& ctx, const ps2f::Vec4& start, const ps2f::Vec4& member,
                std::span<const ps2f::Vec4> path, std::span<const std::uint64_t> eyes) override;
  PoolBox orb(BattleCtx& ctx, const ps2f::Vec4& drop, const ps2f::Vec4& rotation, const ps2f::Vec4& scale,
              const ps2f::Vec4& target, std::int32_t first, std::int32_t second) override;
  PoolStep small_object_step() override;

  // One line a call but the follow steps, which are counted.
  std::vector<std::string> log;
  std::uint32_t small_follows = 0, great_follows = 0;
  // The paths the lasers were given.
  std::vector<std::vector<ps2f::Vec4>> paths;
  // How long a laser (plus 5 a path eye) and the orb stay in the pool.
  std::int32_t laser_frames = 20, orb_frames = 240;
  // How long a summoned great eye attacks before it idles again.
  std::uint16_t attack_frames = 60;
  // The small eyes, the plunge's laser and the beams as the eyes' own code makes them,
  // still logged; the great eyes stay recorded.
  bool own_small_eyes = false;
  // The great eyes as the killer eyes' own code makes and steps them, still logged.
  bool own_killer_eyes = false;

 private:
  std::int16_t great_made_ = 0;
};

// The third form's lists and clips for a test: every act of the 23 named.
Combat third_lists(std::vector<std::int32_t> first, std::vector<std::int32_t> normal);

struct ThirdFight : BossFight {
  explicit ThirdFight(const Combat& lists, std::int32_t clip_frames = 60);

  void frames(std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) frame();
  }
  void party_down() {
    for (std::size_t i = 0; i < 3; ++i) member(i).state = 2;
  }

  ulvareth::third::ThirdForm& form();
  BossPart& part() { return body.part; }
  // An eye's body in its slot: small eyes 0 to 15, great eyes 0 to 2.
  BossPart& small_eye(std::size_t i);
  BossPart& great_eye(std::size_t i);
  Slot great_slot(std::size_t i) { return form().great_slots.at(i); }
  Slot small_slot(std::size_t i) { return form().small_slots.at(i); }
  // Every great eye out of the fight, or every one in it standing.
  void great_eyes_gone(bool gone);

  RecordingEyes eyes;
};

}  // namespace tovel::battle::testkit
