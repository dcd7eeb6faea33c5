/*
 * Opens SDL's game controllers and presents them as the program's own events, states and rumble
 * motors. Controllers are opened at construction, by `rescan` and by device events, and kept in
 * `open_` under their instance ids. `handle` queues events until `drain` takes them, while `state`
 * reads a controller directly. Motors hold only a weak reference to their controller, so they
 * never keep a removed one open.
 */
#include "sdl_gamepads.h"

#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "tovel/data/datadir.h"
#include "tovel/data/log.h"
#include "game_log.h"

namespace tovel {
namespace {

// Maps SDL's 16-bit range to about -1 to 1; the lowest value, -32768, falls just below -1.
float axis(SDL_GameController* c, SDL_GameControllerAxis a) {
  return float(SDL_GameControllerGetAxis(c, a)) / 32767.0f;
}

}  // namespace

void SdlMotors::set(bool small, std::uint8_t power) {
  // Multiplying by 257 spreads 8 bits over 16 exactly: 0 stays 0, 128 becomes 32896 and 255
  // becomes 65535. The other motor knows only off and full.
  large_ = std::uint16_t(power * 257u);
  weak_ = small ? 0xFFFF : 0;
  // Sent even when both are zero, which is what stops a running rumble.
  send(SDL_GetTicks64());
}

void SdlMotors::renew_at(std::uint64_t now_ms) {
  // Motors at rest need no renewal. Sending again after 60000 ms leaves about five and a half
  // seconds before SDL's 65535 ms run out, so this has to be called more often than that.
  if ((large_ != 0 || weak_ != 0) && now_ms - sent_at_ >= kRenewMs) send(now_ms);
}

void SdlMotors::send(std::uint64_t now_ms) {
  // Noted even when the pad is gone or SDL refuses, so a failed rumble is not tried again at every
  // call.
  sent_at_ = now_ms;
  // The locked handle keeps the controller open for the length of the SDL call.
  auto pad = pad_.lock();
  if (!pad) return;
  // The motors run until told otherwise, as the console's did: the longest rumble SDL
  // takes, renewed while it lasts.
  if (SDL_GameControllerRumble(pad.get(), large_, weak_, 0xFFFF) != 0) std::fprintf(stderr, "rumble: %s\n", SDL_GetError());
}

std::expected<std::unique_ptr<Gamepads>, std::string> start_gamepads() {
  // Balanced by the `SDL_QuitSubSystem` in the destructor of `SdlGamepads`. The mappings are added
  // before that object is made, because its constructor opens only the joysticks SDL has a mapping
  // for.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return std::unexpected(std::string(SDL_GetError()));
  // SDL's own mapping database is built in; a gamecontrollerdb.txt in the data folder
  // adds to it (or mends a mapping) for pads SDL does not know.
  if (auto root = DataDir::root()) {
    const std::filesystem::path db = *root / "gamecontrollerdb.txt";
    std::error_code ec;
    // With the error code given, a missing or unreadable file is passed over without an exception.
    if (std::filesystem::is_regular_file(db, ec)) {
      const int n = SDL_GameControllerAddMappingsFromFile(db.c_str());
      if (n < 0) kLog.warn("{}: {}", db.string(), SDL_GetError());
      else kLog.info("{}: {} gamepad mappings", db.string(), n);
    }
  }
  return std::make_unique<SdlGamepads>();
}

SdlGamepads::SdlGamepads() {
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i)) open(i);
}

SdlGamepads::~SdlGamepads() {
  // The controllers must be closed while the subsystem still runs; left to the member's own
  // destruction, they would be closed after it has quit.
  open_.clear();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlGamepads::open(int device_index) {
  // A device index shifts as pads come and go, so the lasting instance id is the key. The same pad
  // can be met by the constructor, an event and a rescan, and the `find` below keeps it from being
  // listed twice.
  const GamepadId id = SDL_JoystickGetDeviceInstanceID(device_index);
  if (find(id)) return;
  if (SDL_GameController* c = SDL_GameControllerOpen(device_index))
    open_.emplace_back(id, std::shared_ptr<SDL_GameController>(c, SDL_GameControllerClose));
}

// Drops detached controllers first, then opens new ones; those still attached keep their handle,
// so their motors stay live.
void SdlGamepads::rescan() {
  for (auto it = open_.begin(); it != open_.end();) {
    if (SDL_GameControllerGetAttached(it->second.get())) {
      ++it;
      continue;
    }
    it = open_.erase(it);  // the shared handle closes it once its last holder lets go
  }
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i)) open(i);
}

SDL_GameController* SdlGamepads::find(GamepadId id) const {
  for (const auto& [i, c] : open_)
    if (i == id) return c.get();
  return nullptr;
}

void SdlGamepads::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      open(e.cdevice.which);
      pending_.push_back({GamepadEvent::Kind::Connected, GamepadId(e.cdevice.which), 0});
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      pending_.push_back({GamepadEvent::Kind::Disconnected, e.cdevice.which, 0});
      for (auto it = open_.begin(); it != open_.end(); ++it)
        if (it->first == e.cdevice.which) {
          // Erasing invalidates the iterator, so the loop has to end here.
          open_.erase(it);
          break;
        }
      break;
    case SDL_CONTROLLERBUTTONDOWN: pending_.push_back({GamepadEvent::Kind::ButtonPressed, e.cbutton.which, 1}); break;
    case SDL_CONTROLLERBUTTONUP: pending_.push_back({GamepadEvent::Kind::Other, e.cbutton.which, 0}); break;
    case SDL_CONTROLLERAXISMOTION:
      pending_.push_back({GamepadEvent::Kind::AxisChanged, e.caxis.which, float(e.caxis.value) / 32767.0f});
      break;
    default: break;
  }
}

std::vector<GamepadEvent> SdlGamepads::drain() {
  std::vector<GamepadEvent> out;
  // Swapping empties the queue, so each event is handed out once.
  out.swap(pending_);
  return out;
}

std::vector<GamepadId> SdlGamepads::connected() const {
  std::vector<GamepadId> out;
  for (const auto& [id, c] : open_)
    if (SDL_GameControllerGetAttached(c.get())) out.push_back(id);
  return out;
}

GamepadState SdlGamepads::state(GamepadId id) const {
  GamepadState s;
  SDL_GameController* c = find(id);
  // An unknown or removed id gives the default state.
  if (!c) return s;
  auto button = [&](PadButton b, SDL_GameControllerButton sb) {
    s.buttons[std::size_t(b)] = SDL_GameControllerGetButton(c, sb) != 0;
  };
  button(PadButton::DpadUp, SDL_CONTROLLER_BUTTON_DPAD_UP);
  button(PadButton::DpadDown, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  button(PadButton::DpadLeft, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  button(PadButton::DpadRight, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  button(PadButton::South, SDL_CONTROLLER_BUTTON_A);
  button(PadButton::East, SDL_CONTROLLER_BUTTON_B);
  button(PadButton::West, SDL_CONTROLLER_BUTTON_X);
  button(PadButton::North, SDL_CONTROLLER_BUTTON_Y);
  button(PadButton::LeftShoulder, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
  button(PadButton::RightShoulder, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  button(PadButton::Start, SDL_CONTROLLER_BUTTON_START);
  button(PadButton::Select, SDL_CONTROLLER_BUTTON_BACK);
  button(PadButton::LeftStick, SDL_CONTROLLER_BUTTON_LEFTSTICK);
  button(PadButton::RightStick, SDL_CONTROLLER_BUTTON_RIGHTSTICK);
  // SDL gives the triggers as axes from 0 to 1; half way counts as pressed.
  s.lz = axis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
  s.rz = axis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
  s.buttons[std::size_t(PadButton::LeftTrigger)] = s.lz > 0.5f;
  s.buttons[std::size_t(PadButton::RightTrigger)] = s.rz > 0.5f;
  // SDL's Y axes point down; ours point up.
  s.lx = axis(c, SDL_CONTROLLER_AXIS_LEFTX);
  s.ly = -axis(c, SDL_CONTROLLER_AXIS_LEFTY);
  s.rx = axis(c, SDL_CONTROLLER_AXIS_RIGHTX);
  s.ry = -axis(c, SDL_CONTROLLER_AXIS_RIGHTY);
  return s;
}

std::string SdlGamepads::report() const {
  std::string out;
  for (const auto& [id, c] : open_) {
    SDL_Joystick* j = SDL_GameControllerGetJoystick(c.get());
    // SDL may have no name for either; the mapped name falls back to the joystick's, then to "?".
    const char* mapped = SDL_GameControllerName(c.get());
    const char* system = SDL_JoystickName(j);
    const SDL_JoystickGUID guid = SDL_JoystickGetGUID(j);
    std::string uuid;
    for (int i = 0; i < 16; ++i) uuid += fmt::format("{}{:02x}", i ? ", " : "", guid.data[i]);
    if (!out.empty()) out += "\n";
    out += fmt::format("gamepad {}: {} ({}) uuid [{}] connected {}", id, mapped ? mapped : (system ? system : "?"),
                       system ? system : "?", uuid, SDL_GameControllerGetAttached(c.get()) ? "true" : "false");
  }
  return out;
}

// Takes the first attached controller with rumble, in the order they were opened, or null when
// there is none.
std::unique_ptr<RumbleMotors> SdlGamepads::open_motors() {
  for (const auto& [id, c] : open_)
    if (SDL_GameControllerGetAttached(c.get()) && SDL_GameControllerHasRumble(c.get()))
      return std::make_unique<SdlMotors>(c);
  return nullptr;
}

}  // namespace tovel
