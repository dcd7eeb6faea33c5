#pragma once
// A boss fight run headless in world combat's boss frame order: the kept hits replayed,
// the second lists, the bodies' instructions taken, the first lists, the form change and
// the next frame begun. The "boss-stub" fight is a stub def with two bodies whose two
// recording systems spawn, move, stun and cut the camera on a fixed script, so every part
// of the framework the frame runs shows in the per-frame hash.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "boss_kit.h"

namespace tovel::battle::testkit {

enum class BossBattlePart : std::uint8_t { Bodies, Pools, Context, Slots, Transcript, Count };
inline constexpr std::size_t kBossBattleParts = static_cast<std::size_t>(BossBattlePart::Count);
inline constexpr std::array<std::string_view, kBossBattleParts> kBossBattlePartNames = {
    "bodies", "pools", "context", "slots", "transcript"};

struct BossBattleHash {
  std::array<std::uint64_t, kBossBattleParts> parts{};
  std::uint64_t whole() const;
  friend bool operator==(const BossBattleHash&, const BossBattleHash&) = default;
};

// One frame of a run: its hash and what it left for world combat, one line per command
// and note.
struct BossBattleFrame {
  BossBattleHash hash;
  std::vector<std::string> transcript;
};

class BossBattle {
 public:
  // The second body's slot; the first is the fight's boss slot.
  static constexpr Slot kSecondBody = 4;

  // `patterns`: the first body walks an attack pattern and hands its acts to the second,
  // which it lends for its step.
  explicit BossBattle(std::uint32_t seed, bool patterns = false);
  BossBattle(const BossBattle&) = delete;
  BossBattle& operator=(const BossBattle&) = delete;

  // One frame of the boss step; what it left is drained into the transcript.
  void step();
  BossBattleHash hash() const;
  const std::vector<std::string>& transcript() const { return transcript_; }
  Boss& body(Slot slot);

  // The fight's random source, before the fight that draws from it.
  Mt19937 rand;
  BossFight fight;

 private:
  std::vector<std::string> transcript_;
  std::uint32_t frame_ = 0;
};

// The per-frame hash of a fight over its bodies' slots and the frame's transcript.
BossBattleHash hash_bodies(const BossFight& fight, std::span<const Slot> bodies,
                           const std::vector<std::string>& transcript);

// Every frame of a battle run for `frames` frames: its hash and transcript.
template <class Battle>
std::vector<BossBattleFrame> run_frames(Battle& battle, std::uint32_t frames) {
  std::vector<BossBattleFrame> out;
  out.reserve(frames);
  for (std::uint32_t n = 0; n < frames; ++n) {
    battle.step();
    out.push_back({battle.hash(), battle.transcript()});
  }
  return out;
}

// Every frame of a named boss scenario, or none for a name it does not know.
std::optional<std::vector<BossBattleFrame>> run_boss_scenario(std::string_view name, std::uint32_t frames,
                                                              std::uint32_t seed);
std::string boss_battle_line(std::uint32_t n, const BossBattleHash& hash);
std::vector<std::string> differing_boss_battle_parts(std::string_view kept, std::string_view now);

}  // namespace tovel::battle::testkit
