#pragma once
// The world's answers to the talk step and the event camera, and the talk lookup that
// runs the talk step each frame: the menu bans, the player's action, actions against
// the target and the status timers of the frame; the positions, markers and aim the
// event camera asks for.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/talk.h"
#include "tovel/world/world.h"

namespace tovel::world {

// Host request kinds the talk lookup queues.
namespace talk_request {
inline constexpr std::uint16_t kNpcTalk = 5;
inline constexpr std::uint16_t kNpcService = 6;
inline constexpr std::uint16_t kBlocked = 8;
inline constexpr std::uint16_t kFieldMenu = 9;
inline constexpr std::uint16_t kPromptGone = 10;
}  // namespace talk_request

// The talk host of one frame: the world, its area's common part and camera, the player
// slot and the area kind.
class WorldTalkHost final : public TalkHost {
 public:
  WorldTalkHost(WorldState& world, AreaCommon& common);

  bool menu_allowed(std::int32_t menu) override;
  std::int32_t player_action_state() const override;
  void act_on(const CharRef& target) override;
  // The status timers: each running timer counts down and, once run out, applies its
  // status of kind 7 within the area's bounds.
  void frame_hook() override;

 private:
  WorldState& world_;
  AreaCommon& common_;
};

// The event camera's questions. `fallback` is the position (and aim) used without a
// player character.
class WorldCameraServices final : public EventCameraServices {
 public:
  WorldCameraServices(WorldState& world, MarkerLookup markers, ps2f::Vec4 fallback);

  std::optional<ps2f::Vec4> chara_position(std::int32_t kind, std::int32_t code) override;
  ps2f::Vec4 player_position() override;
  // Fields and dungeons search the first 15 placement records; towns the scene file.
  std::optional<ps2f::Vec4> marker_point(std::int32_t marker) override;
  // The player's facing record (radians, the heading third); without a player the entry
  // place's facing.
  ps2f::Vec4 aim_point() override;

 private:
  WorldState& world_;
  MarkerLookup markers_;
  ps2f::Vec4 fallback_;
};

}  // namespace tovel::world
