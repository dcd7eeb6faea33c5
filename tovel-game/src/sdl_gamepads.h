#pragma once
// The gamepads of SDL's game-controller library; the window's event loop hands it the
// controller events it meets.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "tovel/game/gamepad.h"

namespace tovel {

// The two motors of one SDL controller, bound to its lifetime: once the pad is removed
// (and SDL has freed it) they are inert, and the frame loop opens the next pad's.
class SdlMotors final : public RumbleMotors {
 public:
  // SDL's longest rumble is 65535 ms; a held one is sent again after this long.
  static constexpr std::uint64_t kRenewMs = 60000;

  explicit SdlMotors(std::weak_ptr<SDL_GameController> pad) : pad_(std::move(pad)) {}
  void set(bool small, std::uint8_t power) override;
  bool live() const override { return !pad_.expired(); }
  void renew() override { renew_at(SDL_GetTicks64()); }
  // The same with the clock given, and when the rumble was last sent (tests).
  void renew_at(std::uint64_t now_ms);
  std::uint64_t sent_at() const { return sent_at_; }

 private:
  void send(std::uint64_t now_ms);
  std::weak_ptr<SDL_GameController> pad_;
  std::uint16_t large_ = 0, weak_ = 0;
  std::uint64_t sent_at_ = 0;
};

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
  void rescan() override;

 private:
  void open(int device_index);
  SDL_GameController* find(GamepadId id) const;
  std::vector<GamepadEvent> pending_;
  // The only owners of the controllers: closing one here frees it in SDL.
  std::vector<std::pair<GamepadId, std::shared_ptr<SDL_GameController>>> open_;
};

}  // namespace tovel
