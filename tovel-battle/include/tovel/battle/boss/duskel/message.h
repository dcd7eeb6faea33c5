#pragma once
// Duskel's brothers share one life with him: a hit on any of the three is relayed so that
// all show the same hit points and one protect gauge, and the group regroups, retreats or
// casts together only once every brother has asked for it. Duskel's own fight (his set-up,
// recovery, act setter and pattern step) is not built yet; it carries out each message
// through `deliver`.
#include <array>
#include <cstdint>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/sub_boss.h"

namespace tovel::battle::duskel {

// One raised byte per message kind 1 to 7.
struct BrotherFlags {
  std::array<std::uint8_t, 7> raised{};
  bool operator==(const BrotherFlags&) const = default;
};
// A brother: his lent body, his message flags and, in the word, his scene slot.
using Brother = SubBoss<BrotherFlags>;

struct Brothers {
  std::vector<Brother> entries;
  std::uint8_t camera_pending = 0;
  // 0 until the group switches to its second list.
  std::int32_t second_phase = 0;
  bool operator==(const Brothers&) const = default;
};

// What Duskel's fight does for the messages, each with his slot current.
class BrotherOwner {
 public:
  virtual ~BrotherOwner() = default;
  // The brothers' recovery.
  virtual void recover(BossPart& part, Brothers& brothers, BattleCtx& ctx) = 0;
  // Duskel's act setter: his part, then both brothers'.
  virtual void set_act(BossPart& part, Brothers& brothers, BattleCtx& ctx, std::int16_t act, std::uint16_t mode,
                       bool animate) = 0;
  // His pattern resumed.
  virtual void restart_pattern(BossPart& part, BattleCtx& ctx) = 0;
  // His pattern step on the second list from its start.
  virtual void start_super(BossPart& part, BattleCtx& ctx) = 0;
};

// The foe row whose protect maximum sets the half-gauge switch.
inline constexpr std::size_t kGaugeRow = 4;

namespace message {

// Carries out message `kind` from brother `sender`, with Duskel's slot current: kinds 0
// and 3 at once, the others once every brother raised them (their flags then cleared on
// all). A list shorter than two stops the program.
void deliver(BossPart& part, Brothers& brothers, std::size_t sender, std::uint8_t kind, BrotherOwner& owner,
             BattleCtx& ctx);

}  // namespace message
}  // namespace tovel::battle::duskel
