#pragma once
// The world's answers to its own steps: the talk step asks the talk host, the event
// camera asks the event-camera services. The world implements both over its state.
#include <cstdint>
#include <optional>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/records.h"

namespace tovel::world {

enum class TalkHostSlot : std::uint8_t { MenuAllowed, PlayerActionState, ActOn, FrameHook, Count };

class TalkHost {
 public:
  // Whether the field-UI menu may open; a negative id always may.
  virtual bool menu_allowed(std::int32_t menu) = 0;
  // The number of the action the player carries out, 0 for none.
  virtual std::int32_t player_action_state() const = 0;
  // Starts a world action of the player against the reference.
  virtual void act_on(const CharRef& target) = 0;
  // Once a frame: the battle state's status timers.
  virtual void frame_hook() = 0;

 protected:
  ~TalkHost() = default;
};

enum class CameraServiceSlot : std::uint8_t { CharaPosition, PlayerPosition, MarkerPoint, AimPoint, Count };

class EventCameraServices {
 public:
  virtual std::optional<ps2f::Vec4> chara_position(std::int32_t kind, std::int32_t code) = 0;
  virtual ps2f::Vec4 player_position() = 0;
  virtual std::optional<ps2f::Vec4> marker_point(std::int32_t marker) = 0;
  virtual ps2f::Vec4 aim_point() = 0;

 protected:
  ~EventCameraServices() = default;
};

}  // namespace tovel::world
