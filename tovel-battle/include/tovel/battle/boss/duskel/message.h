#pragma once
// Duskel's brothers share one life with him: a hit on any of the three is relayed so that
// all show the same hit points and one protect gauge, and the group regroups, retreats or
// casts together only once every brother has asked for it. Duskel's own fight
// (boss/duskel.h) carries out each message through `deliver`.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/sub_boss.h"

namespace tovel::battle::duskel {

// A brother's own state (his system kind 6): his message marks, his second clip, his
// place around Duskel and the Tornade's spin.
struct BrotherState {
  // One raised byte per message kind 1 to 7; kinds 0 and 3 act at once and keep none.
  std::array<std::uint8_t, 7> raised{};
  // The wave layer, a second clip beside his act's.
  Motion wave;
  // The defeat marker's pool index.
  std::optional<std::int32_t> marker;
  // Where he stands from Duskel's slot, and that place kept when the wave starts.
  ps2f::Vec4 offset, saved_offset;
  Slot duskel = 0;
  // The offset's own speed and direction; the wave's angle or the Tornade's turn a frame.
  std::uint32_t speed = 0, direction = 0, angle = 0;
  std::uint32_t angular_speed = 0x3DB2B8C3u, angular_step = 0x3E32B8C2u;
  std::int32_t index = 0;
  std::uint8_t spell_sent = 0;
  bool operator==(const BrotherState&) const = default;
};
void hash_value(StateHash& h, const BrotherState& w);
using BrotherFlags = BrotherState;
// A brother: his lent body, his state and, in the word, his scene slot.
using Brother = SubBoss<BrotherState>;

// Duskel's system kind 4: the brothers lent for the frame, whether each was really taken
// (a placeholder is dropped on return), their own systems while they are out, and the two
// slots fixed at set-up.
struct Brothers {
  std::vector<Brother> entries;
  std::vector<std::uint8_t> taken;
  std::vector<BossSystem> own;
  // The boxes the lent bodies came in, emptied while the bodies are out: each body goes
  // back in its own box, so the lending allocates nothing once the fight runs.
  std::vector<Box<Boss>> boxes;
  std::array<Slot, 2> slots{};
  std::uint8_t camera_pending = 0;
  // 0 until the group switches to its second list.
  std::int32_t second_phase = 0;
  bool operator==(const Brothers&) const = default;
};
void hash_value(StateHash& h, const Brothers& w);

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
