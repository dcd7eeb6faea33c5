#pragma once
// The player character fought headless for the step program: his battle control steps him
// every frame on a world of fixed-length clips whose swings strike on a fixed frame, steered
// by a scripted pad (a walk, two plain attacks, a skill, a run that the follow record's
// running speed carries, and the idle stand after). One line a frame: the hash of his slot,
// follow record and view, then his act, chain step, place, the notes he handed the world
// and the blows he struck at the foe so far.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::battle::testkit {

namespace player_scenario {
struct PlayerScenario;
}

// The scenario's player kept from call to call, for the benchmark: each call steps the
// next frames of the pad's script, which starts again every 300 frames.
class PlayerRun {
 public:
  PlayerRun();
  ~PlayerRun();
  void frames(std::uint32_t count);
  // The notes the player handed the world so far, so the steps are not optimised away.
  std::uint32_t notes() const;

 private:
  std::unique_ptr<player_scenario::PlayerScenario> scenario_;
  std::uint32_t frame_ = 0;
};

// The lines of the named player scenario ("player"), or none for another name.
std::optional<std::vector<std::string>> run_player_scenario(std::string_view name, std::uint32_t frames);

// The same player for `frames` frames of random pad records (push, direction, hold), with
// attacks and skills ordered and the player put down and brought back at random: the
// first frame whose state, act or HP left its range, said as a sentence; none when every
// frame kept them.
std::optional<std::string> player_soak(std::uint32_t frames, std::uint64_t seed);

}  // namespace tovel::battle::testkit
