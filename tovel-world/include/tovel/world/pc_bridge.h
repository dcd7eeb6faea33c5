#pragma once
// The event command `pc`: event scripts walk, put, turn and pose the player character and
// the party members through it. Most kinds go to the battle code's event-party routines
// (through world combat's bridge), two to the characters' party motion; the world only
// fixes what is handed over and how a walk's arrival reaches the pending character.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tovel/world/area.h"

namespace tovel::world {

class WorldState;
struct PlacementRecord;

enum class PcKind : std::uint8_t {
  Act, WalkPos, WalkDir, WalkMarker, WalkChar, Mode, Command, PutMarker, PartyPutMarker, PartyPut, Put, Turn, Face,
  UseSkill, Tint, TintOff
};

// One `pc` command: the character it moves (a registered character's id, or -1 and -2
// for the party's second and third place) and the kind's fields in their order (see
// `pc_field_names`); `run` is WalkPos's byte.
struct PcCommand {
  PcKind kind = PcKind::Act;
  std::int16_t pc = 0;
  std::array<std::int16_t, 4> fields{};
  std::uint8_t run = 0;
};

// The names of the kind's fields after `pc`, in order.
std::span<const std::string_view> pc_field_names(PcKind kind);
std::string_view pc_kind_name(PcKind kind);
// The command's text form as the event host traces it: "WalkPos pc=0 x=1 y=2 z=3 run=1".
std::string pc_command_text(const PcCommand& command);
// The line world core logs for a carried-out command: "pc " and its text form, with
// " (not done)" when the routine did not finish it.
std::string pc_log_line(const PcCommand& command, bool done);

// Where the routines look markers up. The place kind says: in a town (kind 0) markers
// come from the marker table of the volume's world tables, as a town's marker search
// finds them; in a field or dungeon (any other kind) from the placement data, the
// points the area host placed the area's entries at.
enum class PcPlaceData : std::uint8_t { Placements, MarkerTable };

// A note an event-party routine hands back; kind 6 says the character's walk or
// placement is complete, 0xFF ends a list.
struct EventPartyNote {
  static constexpr std::uint8_t kArrived = 6;
  static constexpr std::uint8_t kEnd = 0xFF;
  std::uint8_t kind = kEnd;
  std::int32_t id = -1;
  std::optional<std::uint64_t> slot;
};

struct EventPartyAnswer {
  bool done = false;
  std::vector<EventPartyNote> notes;
};

// What one routine call is given beside the command.
struct EventPartyCall {
  // The five registered characters' ids, for the party's slots.
  std::array<std::int32_t, 5> ids{};
  std::vector<PlacementRecord> points;
  PcPlaceData place = PcPlaceData::MarkerTable;
  AreaCommon* area = nullptr;
};

// The battle code's event-party routines and the characters' party motion, as the bridge
// reaches them. The defaults do nothing and answer not done.
class EventParty {
 public:
  virtual ~EventParty() = default;
  virtual EventPartyAnswer run(WorldState& world, const PcCommand& command, const EventPartyCall& call);
  // The party services' mode `act` (0 to 8) on a member or slot reference; whether a
  // member was changed.
  virtual bool act(WorldState& world, std::int16_t pc, std::int16_t act, AreaCommon* area);
  // The roster's value of the member's entry.
  virtual void mode(WorldState& world, std::int16_t pc, std::int16_t param);
  // The records written back into the scene, the follow records and the party's slots.
  virtual void refresh_party(WorldState& world);
};

}  // namespace tovel::world
