// The event command `pc`, carried out in the world.
#include "tovel/world/pc_bridge.h"

#include <fmt/core.h>

#include "tovel/data/log.h"
#include "tovel/world/chara/party.h"
#include "tovel/world/chara/party_members.h"
#include "tovel/world/combat/bridges.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

const log::Target kPcLog{"tovel_world::pc"};

struct PcKindInfo {
  std::string_view name;
  std::array<std::string_view, 4> fields;
  std::size_t count;
};

constexpr std::array<PcKindInfo, 16> kPcKinds = {{
    {"Act", {"act"}, 1},
    {"WalkPos", {"x", "y", "z", "run"}, 4},
    {"WalkDir", {"rot", "dist"}, 2},
    {"WalkMarker", {"marker"}, 1},
    {"WalkChar", {"ty", "code", "rot", "dist"}, 4},
    {"Mode", {"param"}, 1},
    {"Command", {"on"}, 1},
    {"PutMarker", {"marker"}, 1},
    {"PartyPutMarker", {"marker"}, 1},
    {"PartyPut", {"x", "y", "z"}, 3},
    {"Put", {"x", "y", "z"}, 3},
    {"Turn", {"dirc", "chg"}, 2},
    {"Face", {"ty", "code", "chg"}, 3},
    {"UseSkill", {"skill"}, 1},
    {"Tint", {"r", "g", "b", "rate"}, 4},
    {"TintOff", {}, 0},
}};

const PcKindInfo& pc_kind_info(PcKind kind) { return kPcKinds[static_cast<std::size_t>(kind) % kPcKinds.size()]; }

// Whether the pending reference names the note's character: a scene slot by its slot, a
// member by its id.
bool pc_note_names(const CharRef& pending, const EventPartyNote& note) {
  switch (pending.tag()) {
    case CharTag::Scene: return note.slot && *note.slot == pending.slot();
    case CharTag::Member: return note.id == pending.id();
    default: return false;
  }
}

// Steps 1 to 4 of every routine call: the registered ids, a copy of the event points,
// the place data and the area's common part.
EventPartyCall pc_routine_call(WorldState& world) {
  EventPartyCall call;
  for (std::size_t i = 0; i < call.ids.size(); ++i) call.ids[i] = world.party.cast_entries.entries[i].id;
  call.points = world.placement_records;
  call.place = world.place.kind != 0 ? PcPlaceData::Placements : PcPlaceData::MarkerTable;
  call.area = world.area ? &world.area->base_edit() : nullptr;
  return call;
}

// A walk the script waited for has arrived: the pending character is met.
void pc_meet_arrivals(WorldState& world, const std::vector<EventPartyNote>& notes) {
  for (const EventPartyNote& note : notes) {
    if (note.kind == EventPartyNote::kEnd) break;
    if (note.kind != EventPartyNote::kArrived || world.talk.current.is_none()) continue;
    if (pc_note_names(world.talk.current, note)) {
      world.talk.previous = world.talk.current;
      world.talk.current = CharRef::none();
    }
  }
}

// The command carried out, before its log line.
bool carry_out(WorldState& world, const PcCommand& command) {
  switch (command.kind) {
    case PcKind::Act: {
      AreaCommon* area = world.area ? &world.area->base_edit() : nullptr;
      const bool done = world.event_party->act(world, command.pc, command.fields[0], area);
      world.event_party->refresh_party(world);
      return done;
    }
    case PcKind::Mode:
      world.event_party->mode(world, command.pc, command.fields[0]);
      return true;
    case PcKind::UseSkill:
    case PcKind::Tint:
    case PcKind::TintOff:
      // Not carried out by the world; the host's trace shows them as not done.
      return false;
    default: break;
  }

  const EventPartyAnswer answer = world.event_party->run(world, command, pc_routine_call(world));
  pc_meet_arrivals(world, answer.notes);
  return answer.done;
}

}  // namespace

EventPartyAnswer EventParty::run(WorldState& world, const PcCommand& command, const EventPartyCall& call) {
  return run_event_party(world, command, call);
}
bool EventParty::act(WorldState& world, std::int16_t pc, std::int16_t act, AreaCommon*) {
  return chara::party_set_mode(world.party, world.chara->member_lookup(world), pc, act);
}
void EventParty::mode(WorldState& world, std::int16_t pc, std::int16_t param) {
  chara::roster_set_value(world.party, pc, param);
}
void EventParty::refresh_party(WorldState&) {}

std::span<const std::string_view> pc_field_names(PcKind kind) {
  const PcKindInfo& info = pc_kind_info(kind);
  return {info.fields.data(), info.count};
}

std::string_view pc_kind_name(PcKind kind) { return pc_kind_info(kind).name; }

std::string pc_command_text(const PcCommand& command) {
  std::string out = fmt::format("{} pc={}", pc_kind_name(command.kind), command.pc);
  const auto names = pc_field_names(command.kind);
  for (std::size_t i = 0; i < names.size(); ++i) {
    // WalkPos keeps its run flag as a byte of its own.
    const int value = command.kind == PcKind::WalkPos && i == 3 ? command.run : command.fields[i];
    out += fmt::format(" {}={}", names[i], value);
  }
  return out;
}

std::string pc_log_line(const PcCommand& command, bool done) {
  return fmt::format("pc {}{}", pc_command_text(command), done ? "" : " (not done)");
}

bool WorldState::run_pc_command(const PcCommand& command) {
  const bool done = carry_out(*this, command);
  kPcLog.debug("{}", pc_log_line(command, done));
  return done;
}

void WorldState::begin_ending_names() {
  // The ending places the player at the origin, as a `pc` Put of character 0 would.
  const PcCommand origin{PcKind::Put, 0, {0, 0, 0, 0}, 0};
  const EventPartyAnswer answer = event_party->run(*this, origin, pc_routine_call(*this));
  pc_meet_arrivals(*this, answer.notes);
  const SaveData& save = save_record.save;
  const auto character = save.character_name(), user = save.user_name();
  EffectSetup setup;
  setup.player_names = desktop::PlayerNames{{character.begin(), character.end()}, {user.begin(), user.end()}};
  fx->set_pending(std::move(setup));
}

}  // namespace tovel::world
