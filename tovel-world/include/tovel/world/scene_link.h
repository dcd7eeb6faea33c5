#pragma once
// What the area scene and its world tell each other between frames, beside what either
// owns: the value the session carries from one world to the next, the field UI as the
// world sees it, and the flags the world raises for the scene to read and clear.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tovel::world {

// An event character entry as the area's scripts hand it over: four 16-bit words (kind,
// code, marker, value).
using EventEntryWords = std::array<std::uint16_t, 4>;
// A placement record of the scripts: the point and w as console floats, its key, angle,
// floor and block.
struct EventPlacement {
  std::uint32_t x = 0, y = 0, z = 0, w = 0;
  std::int32_t key = -1;
  std::uint32_t angle = 0;
  std::uint16_t floor = 0, block = 0;
  bool operator==(const EventPlacement&) const = default;
};
// One placing the scripts asked of the world: the main characters, the cast and, with
// the first, the 16 placement records.
struct EventPlacing {
  std::vector<EventEntryWords> main, cast;
  std::vector<EventPlacement> placements;
  bool operator==(const EventPlacing&) const = default;
};

// What the scripts' commands set on the world for its own parts to read: the timer a
// battle set-up counts on, the condition effect, the character the scripts hold, the
// lesson the tutorial shows, the menu ban and the menu word it saved, the play word,
// the player's skill and the gate murk's animation, the place kind a room change aims
// at, and the scripts' position table.
struct EventHostWords {
  // -1.0 once the scripts asked for the battle to be made ready.
  float battle_ready_timer = 0.0f;
  std::uint8_t condition_effect = 0;
  // The (kind, code) of the held character; none while the hold record is free.
  std::optional<std::pair<std::int16_t, std::int16_t>> hold;
  // The lesson word (lesson | 4 while a lesson message is open, 7 when it is done) and
  // the flag raised with it.
  std::uint8_t lesson_word = 0, lesson_flag = 0;
  std::uint8_t menu_ban = 0;
  std::int32_t menu_word = 0, saved_menu_word = 0;
  std::uint32_t play_word = 0;
  std::uint8_t player_skill = 0;
  std::uint8_t gate_murk_anim = 0;
  std::uint8_t ending_kanji = 0;
  // The place kind (0 town, 1 field, 2 dungeon) of the last room change.
  std::int32_t target_place_kind = 0;
  std::array<EventPlacement, 16> positions{};
  bool operator==(const EventHostWords&) const = default;
};

// The area's event scripts as the world sees them between frames.
struct EventLink {
  EventHostWords host;
  // The world's event word (saved into the machine before its step, read back after)
  // and counter, and the scripts' 16 event words.
  std::uint16_t word = 0;
  std::uint64_t counter = 0;
  std::array<std::int32_t, 16> words{};
  // Non-zero while the pad's confirm and cancel buttons are swapped.
  std::uint32_t button_swap = 0;
  // Set while the entry waits for its placements.
  std::uint8_t entry_pending = 0;
  // The scripts' entries of kinds 3 and 4, and a copy of both entry arrays.
  std::uint32_t cast_count = 0;
  std::array<std::uint8_t, 256> entry_arrays{};
  // Each placing in order. The cast does not place event characters itself yet, so
  // what it was asked is kept here.
  std::vector<EventPlacing> placed;
};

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
  EventLink events;
  // What the field UI's events set for the world: the menu it entered, the hold of its
  // frame input, the breeder's byte, and the pad's controller type with its flag byte and
  // the byte cleared with them (the swap word is the events' button swap).
  std::uint8_t entered_menu = 0, hold = 0, breeder = 0;
  std::uint32_t controller_type = 0;
  std::uint8_t controller_flag = 0, controller_extra = 0;
  // Non-zero where getting off the Moggle is not staged: the ride ends at once.
  std::uint32_t ride_lock = 0;
  // The gate's transition stream: 0 none, 1 asked to start, 2 playing, 3 done; and the
  // two target words it opens.
  std::uint8_t gate_stage = 0;
  std::array<std::int32_t, 2> gate_targets{};
  // 1 while the area is entered through a gate: its field UI waits for the gate's stream
  // to be done before it starts afresh.
  std::uint8_t gate = 0;
};

}  // namespace tovel::world
