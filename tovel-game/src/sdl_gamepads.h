#pragma once
// The gamepads of SDL's game-controller library; the window's event loop hands it the
// controller events it meets.
#include <SDL.h>

#include <vector>

#include "tovel/game/gamepad.h"

namespace tovel {

class SdlGamepads final : public Gamepads {
 public:
  SdlGamepads();
  ~SdlGamepads() override;
  void handle(const SDL_Event& e);

  std::vector<GamepadEvent> drain() override;
  std::vector<GamepadId> connected() const override;
  GamepadState state(GamepadId id) const override;
  std::string report() const override;
  std::unique_ptr<RumbleMotors> open_motors() override;

 private:
  void open(int device_index);
  SDL_GameController* find(GamepadId id) const;
  std::vector<GamepadEvent> pending_;
  std::vector<std::pair<GamepadId, SDL_GameController*>> open_;
};

}  // namespace tovel
