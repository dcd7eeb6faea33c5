#pragma once
// The whole fight headless: the player steered by a scripted pad through his battle
// control, two members the party AI decides for, and eight scripted foes of four races.
// Over the script's 600 frames the player walks, swings a chain of three, starts a skill,
// runs and is hit by the foes; a member heals him with an item, another is put down by
// the foes and brought back with a revival item; the player drains a foe; and for the
// last stretch the party AI drives the player too, asked by his own step, through riv
// everi's engage request.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foe_battle.h"

namespace tovel::battle::testkit {

struct FullSetup {
  std::uint32_t seed = 0;
  std::size_t foes = 8;
  // A foe taken out comes back this many frames later (0: never).
  std::uint32_t respawn_after = 0;
  // Keep a transcript of each frame's notes and requests.
  bool transcript = false;
};

// What the fight went through so far.
struct FullTally {
  std::uint32_t player_blows = 0, member_blows = 0, removed = 0, items_used = 0, revived = 0;
  std::uint32_t engaged = 0, engage_started = 0, foe_launches = 0, drained = 0;
  // The player's acts seen (bit n for act n), the HP he lost and the whole party lost.
  std::uint32_t acts_seen = 0;
  std::int32_t player_hp_lost = 0, party_hp_lost = 0;
};

namespace full_battle {
struct Fight;
}

// The fight kept from call to call: each step is the next frame of the script, which
// starts again every 600 frames.
class FullBattle {
 public:
  explicit FullBattle(const FullSetup& setup);
  ~FullBattle();
  FullBattle(const FullBattle&) = delete;
  FullBattle& operator=(const FullBattle&) = delete;

  void step();
  // The frame just stepped: its hash and, with a transcript, its lines.
  BattleHash hash() const;
  const std::vector<std::string>& transcript() const;
  const FullTally& tally() const;
  // The player's slot, for the soak's checks, and the pad's push and direction it may
  // overwrite after the script's.
  const Chara& player() const;
  void pad(std::uint8_t push, std::uint32_t direction, std::uint8_t hold);
  std::uint32_t frame() const;

 private:
  std::unique_ptr<full_battle::Fight> fight_;
};

// Every frame's hash of the "full" scenario, or none for another name.
std::optional<std::vector<BattleHash>> run_full_scenario(std::string_view name, std::uint32_t frames,
                                                         std::uint32_t seed);
// Its transcript: "frame {n}" and then one indented line per note and request.
std::vector<std::string> full_transcript(std::uint32_t frames, std::uint32_t seed);

// The fight for `frames` frames with a random pad over the script, foes coming back 120
// frames after they fall: the first frame whose player state, act or HP left its range,
// said as a sentence; none when every frame kept them.
std::optional<std::string> full_soak(std::uint32_t frames, std::uint64_t seed);

}  // namespace tovel::battle::testkit
