#pragma once
// The town's four walking creatures: each follows a fixed loop of the town's markers,
// now running, now walking, pausing between legs, keeping to the ground, pushed by walls
// and other bodies, and leaving footstep and dust events for its owner. Beside them the
// range step every non-player character takes once a frame. Console floats throughout;
// the walker's heading is in radians.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/lcg64.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/chara/hits.h"
#include "tovel/world/chara/npc.h"

namespace tovel::desktop {
class QrsFile;
}

namespace tovel::chara {

// One frame of a character's distance and facing to the player, its command turn and
// its event fade; the fade value is the record's and goes to `fade_out` while it runs.
void npc_range_step(WalkerView& range, std::uint8_t sqrt_sel, const ps2f::Vec4& position, std::uint32_t& heading,
                    std::uint32_t& fade_out, const ps2f::Vec4& player);

// The world's walker steps: the range step of every non-player character, and the view
// fade of chara/npc.h with the camera's chosen eye.
class WorldWalkerSteps final : public WalkerSteps {
 public:
  void view_step(WalkerView& view, std::uint8_t sqrt_sel, const ps2f::Vec4& position, std::uint32_t& heading,
                 const ps2f::Vec4& player) override;
  std::uint8_t fade_step(WalkerFade& fade, const ps2f::Vec4& position, const battle::Camera& camera,
                         const ps2f::Vec4& player) override;
};

// The marker loops, walked in order and then from the start again.
inline constexpr std::size_t kWalkerPaths = 4;
std::span<const std::string_view> walker_path(std::size_t path);

// Nine words: kind 0 a footstep (the clip event's value, the ground bits, the position),
// kind 1 dust (the position with w 1.0, then the drift vector).
struct WalkerEvent {
  std::array<std::uint32_t, 9> words{};
  friend bool operator==(const WalkerEvent&, const WalkerEvent&) = default;
};

struct WalkerClip {
  // Into the model's animations; -1 none.
  std::int32_t index = -1;
  // 1/256 frames.
  std::uint32_t time = 0;
  std::uint32_t speed = 256;
};

// What a walker's frame takes from the world.
struct WalkerWorld {
  HitSet& hits;
  Lcg64& world_random;
  ps2f::Vec4 player;
};

struct MoggleWalker {
  std::shared_ptr<const desktop::QrsFile> model;
  WalkerClip clip;
  ps2f::Vec4 position;
  std::uint32_t heading = 0;
  // The position minus the player's, wrapped; moved with the pushes.
  ps2f::Vec4 offset;
  std::uint32_t ground_bits = 0;
  HitEntry body;
  // 1 and 2 stand and turn, 3 runs, 4 walks, 5 pauses; then the state after the pause.
  std::int32_t state = 3, sub_step = 0, frames = 0;
  std::int32_t pending = 0;
  std::vector<ps2f::Vec4> points;
  std::size_t current = 1, previous = 0;
  ps2f::Vec4 target;
  ps2f::Vec4 stuck_at;
  std::int32_t stuck = 0;
  std::uint8_t pushed = 0;
  std::int16_t pushed_frames = 0;
  WalkerView range;
  std::vector<WalkerEvent> events;

  // None for a path above 3, one whose markers give fewer than two points, or a model
  // without "ANM_cdg1nut0". The body joins the hit set.
  static std::optional<MoggleWalker> make(std::shared_ptr<const desktop::QrsFile> model, std::size_t path,
                                          const desktop::QrsFile& town, HitSet& hits);
  // One frame; the state it leaves.
  std::int32_t step(const WalkerWorld& world);
};

// The file of character row n (141 to 144 for the walkers), or that row's error; and the
// model object of a file, or the load's error.
struct WalkerFiles {
  std::function<std::expected<std::string, std::string>(std::int32_t row)> row_file;
  std::function<std::expected<std::shared_ptr<const desktop::QrsFile>, std::string>(std::string_view file,
                                                                                    std::string_view object)>
      load;
};

// The four walkers of a town whose creatures are present (1), sharing the first row's
// "CMP_trall"; a walker that cannot be made is left out.
std::expected<std::vector<MoggleWalker>, std::string> town_moggles(const WalkerFiles& files,
                                                                   const desktop::QrsFile& town, HitSet& hits,
                                                                   std::uint8_t present);

}  // namespace tovel::chara
