#pragma once
// A scripted battle of 120 frames in the hit scene: four casts (two tornado spells, an
// upheaval and a summons), ten hits of the seven hit starts and twenty rising numbers, each frame's
// record hashed with FNV-1a by part. The headless step program keeps its lines in a
// golden file; a change of effect behaviour updates them in the same commit.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::test {

inline constexpr std::size_t kBattleParts = 6;
inline constexpr std::array<std::string_view, kBattleParts> kBattlePartNames{"elements", "particles", "draws",
                                                                             "requests", "fly",       "casts"};

struct BattleFrame {
  std::array<std::uint64_t, kBattleParts> parts{};
  // FNV-1a over the parts.
  std::uint64_t whole() const;
};

struct BattleRun {
  std::vector<BattleFrame> frames;
  std::uint32_t casts = 0, hits = 0, numbers = 0;  // what the script started
  std::uint32_t handled = 0;                      // spell frames a system took
};

// Runs the script for `frames` frames from a fresh world.
BattleRun run_battle(std::uint32_t frames);

// "frame {n} {whole} elements={..} ...": the whole hash in 16 hexadecimal digits, then
// each part's folded to 8.
std::string battle_line(std::uint32_t n, const BattleFrame& frame);

}  // namespace tovel::test
