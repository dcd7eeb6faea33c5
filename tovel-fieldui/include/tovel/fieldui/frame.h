#pragma once
// What every menu handler, the display pass and the book step receive besides the state:
// a copy of the area host's view of the running world this frame, and the frame's
// context (pad, game context, personal data, font, event list). The menus read the world
// only through it and act on it only through events, so they run without it.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/events.h"
#include "tovel/input/pad.h"

namespace tovel::desktop {
struct KanjiFont;
}  // namespace tovel::desktop

namespace tovel::fieldui {

struct PersonalData;
using Bytes = std::vector<std::uint8_t>;

// The area host's summary of a character.
struct CharaView {
  Bytes name;                    // Shift-JIS; the save's character name for the player
  std::uint32_t condition = 0;   // 0 is fit
  std::int32_t reference = 0;    // top byte the class, low 24 bits a number
  std::int32_t kind_mask = 0;    // bits 5 to 7: an enemy
  float distance = 0;            // from the player
  std::int32_t kind_number = 0;  // 1 shows a gauge
  float radius = 0;
  std::int16_t drain_ready = 0;  // a countdown; not 0 while it can be drained
  std::uint8_t shown = 0;
  // What the field HUD shows of it: bit 0 of the screen byte is on screen; the second
  // screen position is where a kind-0 character's label goes.
  std::uint8_t screen = 0;
  std::int32_t screen_x = 0, screen_y = 0;
  std::int32_t label_x = 0, label_y = 0;
  std::uint16_t hp = 0, max_hp = 0, sp = 0, max_sp = 0;
  std::uint8_t status_bits = 0, status_flash = 0;
  // What a chest, trap or idol the list window faces holds: its item code (negative: drawn
  // from a table) and its second code (a trap's kind, or a chest's table choice).
  std::int32_t item_code = -1, second_code = -1;
  // An examined food's number: its key item is 4 on from it.
  std::int16_t object_number = 0;
  // What a party member's card adds: the five added effects (present when not 0), the
  // condition words c0 to c8, the modifiers m0 to m6, the speed factor with the further
  // modifiers s0 to s5, and the member number.
  std::array<std::int16_t, 5> effects{};
  std::array<std::int16_t, 9> conditions{};
  std::array<std::int16_t, 7> modifiers{};
  float speed = 1.0f;
  std::array<std::int16_t, 6> more_modifiers{};
  std::int16_t member = 0;
  // A party member's order words as its party record holds them, which the chat menu
  // remembers to tell the host of changes.
  std::int32_t order_words = 0;
  // The card's word after its maximum SP and its gauge word, which refuse a member its
  // equipment (2 or more; 12 to 14).
  std::int16_t after_max_sp = 0;
  // Where it stands in the area (the target menu's reach of area skills), and for the
  // player the gauge a drain skill's cost lowers.
  std::array<float, 3> position{};
  std::int16_t gauge = 0;
  // A battle slot's strongest element (2 to 7; -1 when none leads or its record's kind
  // byte is below 32) and the action it carries out (0 none). The field UI passes them on
  // unread; a card that is no battle slot's has 0 in both.
  std::int32_t dominant_element = 0;
  std::int32_t running_action = 0;
  bool operator==(const CharaView&) const = default;
};

// A character that speaks a chat line and where it stands on screen.
struct Speaker {
  std::int32_t on_screen = 0;
  std::int32_t x = 0, y = 0;
  std::int32_t reference = 0;
  std::uint8_t flags = 0;
  bool operator==(const Speaker&) const = default;
};

// The cast's answer about the creature the list window faces.
struct CreatureRecord {
  std::int32_t reference = 0;  // class 5
  std::int32_t character = 0;  // a character row; from 154 on the grown creature
  std::uint32_t alternative_mood = 0;
  std::int16_t state = 0;  // 4 its special state
  std::int16_t alternative_flag = 0;
  std::uint8_t reaction = 0;
  std::int8_t mood = 0;
  std::uint8_t no_gift = 0;
  std::uint8_t feed = 0;
  std::uint8_t call = 0;
  bool operator==(const CreatureRecord&) const = default;
};

// A keyword triple's condition that the running event program sets: code and mode, both
// -1 while no program is loaded.
struct GateCondition {
  std::int16_t code = -1;
  std::int16_t mode = -1;
  bool operator==(const GateCondition&) const = default;
};

// The area host's input record: the running world as the field UI may see it this frame.
struct HostInput {
  std::vector<Speaker> speakers;
  std::vector<CharaView> characters;
  std::vector<CharaView> others;
  // The records an area skill reaches around its target, by the target's kind: party
  // members (flags 0x6), enemies (0xE0), the rest.
  std::array<std::vector<CharaView>, 3> area_groups;
  std::vector<std::pair<std::int32_t, std::int32_t>> members;  // (number, value), at most 5
  std::array<std::optional<CharaView>, 3> party;               // party-row order, the player first
  std::optional<CharaView> subject;
  std::optional<CharaView> previous_subject;
  std::int32_t place_kind = 0;  // 0 town, 1 field, 2 dungeon
  std::int32_t town_number = 0;
  std::int32_t area_number = -1;  // -1 in a town
  std::int32_t room = -1;
  std::int32_t town_index = 0;
  std::int32_t encounter = 0;  // 0 none, 1 engaged, 2 just after
  std::int32_t encounter_countdown = 0;
  std::int32_t time_out_of_town = 0;
  std::int32_t area_rank = 0;
  std::int32_t area_value = 0;
  std::array<GateCondition, 16> gate_conditions{};
  std::int32_t area_step = 0;
  std::optional<CreatureRecord> creature;
  // The party's three rideable creatures the flute may call: present, and the creature's
  // number (negative: none).
  struct CreatureSlot {
    std::uint8_t present = 0;
    std::int32_t number = -1;
    bool operator==(const CreatureSlot&) const = default;
  };
  std::array<CreatureSlot, 3> creature_slots{};
  std::array<std::int32_t, 3> party_rows{-1, -1, -1};
  std::int32_t battle_action = 0;
  std::int32_t event_word = 0;
  std::int32_t boss_word = -1;  // -1: no boss encounter
  std::int32_t area_kind = 2;
  std::int32_t area_id = 0;
  std::uint16_t race_time = 0;
  std::uint8_t race_phase = 0;
  std::uint8_t race_placing = 0;
  std::uint8_t race_mode = 2;  // 2: no flag race
  // A table character shown in another's place: its index, whom it stands for, and
  // whether it applies.
  std::int32_t substitute_index = 0;
  std::int32_t substitute_reference = 0;
  bool substitute = false;
  bool player_condition = false;
  bool player_busy = false;
  bool world_hold = false;
  bool riding = false;
  bool creature_call_pending = false;
  bool host_operation_pending = false;
  bool party_down = false;
  // Whether skills may be used here, and the orders menu's second skill flag.
  bool skill_use = false;
  bool second_skill = false;
  // What the item and chest menus read of the area: its sub-kind and blocking value, the
  // server and element its box tables are indexed by, the story-area flag, the two level
  // values with the level bonus, whether a battle runs, the two busy flags a leave waits
  // for and the value the gate-out hands back.
  std::int32_t area_sub_kind = 0;
  std::int32_t blocking = 0;
  std::int32_t server = 0, element = 0;
  bool story_area = false;
  std::int32_t first_level = 0, second_level = 0, level_bonus = 0;
  // The word the world keeps for the area's mode; a fountain's outcome follows it.
  std::int32_t area_mode = 0;
  std::int32_t in_battle = 0;
  std::array<std::int32_t, 2> busy{};
  std::int32_t return_value = 0;
  // The talk is to end now (the partner was called away, a scene starts).
  bool break_off = false;

  bool operator==(const HostInput&) const = default;
};

// The area kind the box item tables read, from the area record's type and value.
std::int32_t area_kind(std::int32_t type, std::int32_t value);
// The town index of a town number: 0 to 4 through 0, 1, 2, 3, 4, 0, 1, 2 (7 and above as 7).
std::int32_t town_index(std::int32_t town_number);

struct FieldUiFrame {
  // A copy of the host's record; the context stays empty for the caller.
  static FieldUiFrame build(const HostInput& input);

  HostInput world;

  // The context, filled by the state for every run and refilled before a resumed item
  // use; a saved frame keeps only the world and the two subjects.
  std::optional<CharaView> subject;
  std::optional<CharaView> previous_subject;
  const PadFrame* pad = nullptr;
  desktop::SaveContext* context = nullptr;
  const PersonalData* personal = nullptr;
  const desktop::KanjiFont* font = nullptr;
  std::vector<FieldUiEvent>* events = nullptr;
  std::int32_t frame_counter = 0;
  std::int32_t cursor_mode = 2;
  // The save's player names as `frame_names` last read them, kept here so that the
  // frame the state reuses reads them into the same room every time.
  mutable desktop::PlayerNames names;

  // Appends to the frame's event list.
  void push(FieldUiEvent event) const { events->push_back(std::move(event)); }
};

}  // namespace tovel::fieldui
