#pragma once
// What the area scene and its world tell each other between frames, beside what either
// owns: the value the session carries from one world to the next, the field UI as the
// world sees it, and the flags the world raises for the scene to read and clear.
#include <array>
#include <cstdint>

namespace tovel::world {

struct SceneLink {
  // The session's 16-byte value and its two flag bytes (the second spent by the entry);
  // the session copies the value back out every area frame and gives it to the next world.
  std::array<std::uint8_t, 16> carried_value{};
  std::array<std::uint8_t, 2> carried_bytes{};
  // The session's frame number, given every frame.
  std::uint32_t session_frame = 0;
  // Set once the area asked to leave: from then on no map follow-up and no second leave.
  std::uint8_t leaving = 0;
  // The field UI as the world sees it each frame: its four flag bytes, low byte first
  // (idle with no request for menu 74, menus banned, the ban held, locked on), and its
  // open menu (-1 none).
  std::uint32_t field_ui_flags = 0;
  std::int32_t open_menu = -1;
  // 1 where the map button cycles the area map's modes.
  std::uint8_t map_byte = 0;
  // Raised by the world; the scene reads and clears each: the party fell (the game-over
  // screen starts), the player has just locked on to an enemy.
  std::uint8_t game_over = 0, status = 0;
  // Set when the story message the world opened was answered.
  std::uint8_t message_answered = 0;
};

}  // namespace tovel::world
