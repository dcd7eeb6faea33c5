// The town's cast around its characters: the gate, the party around it, the race
// commands and what the world reads of a running race.
#include "tovel/world/moggle/race_cast.h"

#include <algorithm>
#include <bit>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "tovel/battle/party_ai.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/log.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/frame_ops.h"
#include "tovel/world/systems/geometry.h"
#include "tovel/world/systems/npc_cast.h"
#include "tovel/world/systems/npcs.h"
#include "tovel/world/town.h"
#include "tovel/world/town/cast.h"
#include "tovel/world/world.h"

namespace tovel::moggle {
namespace {

const log::Target kRaceLog{"tovel_world::race"};
const log::Target kTownCastLog{"tovel_world::town"};

constexpr std::uint32_t race_cast_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

constexpr std::uint32_t kGateReach = race_cast_bits(100.0f);
constexpr std::uint32_t kGateTalkReach = race_cast_bits(60.0f);
constexpr std::int32_t kGateAngleWord = 8192;
constexpr std::uint32_t kPartyCircle = race_cast_bits(150.0f);
constexpr std::uint32_t kHalfTurnAngle = race_cast_bits(32768.0f);
// Each party slot's turn around the gate, in the 16-bit unit.
constexpr std::array<std::int32_t, 5> kPartySlotTurn = {0, 8192, -8192, 16384, -24576};
// Towns 5, 6 and 7 share the race rows of towns 0, 1 and 2.
constexpr std::array<std::int32_t, 8> kRootTowns = {0, 1, 2, 3, 4, 0, 1, 2};
// The gate's talk: 11 opens it (or keeps it open), 0 closes it.
constexpr std::int32_t kGateOpenCommand = 11, kGateCloseCommand = 0;

bool names_gate(const world::CharRef& ref) {
  return ref.tag() == world::CharTag::Object && ref.number() == kRaceGateObject;
}

// The Moggle of the cast's list with the id; none when the id is absent or its first
// character is of another kind.
// Read or written alike, so one body serves a const and a changing cast.
template <class Cast>
auto* race_moggle_of(Cast& npcs, std::int32_t id) {
  // A null result covers an absent id, an entry without a body and a body of another kind, so
  // callers need just one check.
  auto* entry = world::npc_by_id(npcs.entries, id);
  return entry != nullptr && entry->body ? std::get_if<Moggle>(&entry->body.get()->record) : nullptr;
}

// The race bytes a command word writes: 3 the first from bits 8..15; 4 the second from
// bits 8..15 and, with bit 16 set, the third from bits 24..31.
void write_race_bytes(Moggle& m, std::uint64_t packed) {
  // 0x0503 sets eating to 5. 0x02010504 sets mood to 5 and, as bit 16 is set, growing to 2; with
  // that bit clear growing keeps its value. Any low byte but 3 is treated as 4, so the caller must
  // let only these two through.
  const auto low = static_cast<std::uint8_t>(packed >> 8);
  if ((packed & 0xFF) == 3) {
    m.eating = low;
    return;
  }
  m.mood = low;
  if (packed & 0x10000u) m.growing = static_cast<std::uint8_t>(packed >> 24);
}

// The member's scene slot stands at the point, facing the 16-bit angle.
void place_race_member(world::WorldState& world, std::int32_t id, const RacePartyPoint& point) {
  world::CombatState& combat = world.combat;
  const auto pair = std::ranges::find(combat.pairs, id, &world::SceneEntry::id);
  // A member that isn't in the scene, for instance because its model failed to load, is passed
  // over silently.
  if (pair == combat.pairs.end() || pair->slot >= combat.scene.slot_count()) return;
  combat.scene.at(pair->slot).pos = point.position;
  // The heading is read as signed 16 bits, so 0x8000 becomes -32768, half a turn the negative way.
  // Only the z rotation is set; x and y go to zero.
  battle::FollowAi::entry(combat.party_ai, pair->slot).rot = {
      0, 0, chara::world_angle_to_radians(static_cast<std::int16_t>(point.facing)), ps2f::kOne};
}

// World combat takes the member on: its model from the characters' files, its start
// point the origin or, for the party's second and third, the area's start camera points.
void enter_race_member(world::WorldState& world, std::int32_t id, std::size_t slot, const world::CastEntry& entry) {
  // Id 0, negative ids, ids past the file list and ids with an empty file name bring nobody into
  // the scene. The test for a positive id also has to come before the cast to size_t.
  if (id <= 0 || static_cast<std::size_t>(id) >= world.chara_files.size()) return;
  const std::string& file = world.chara_files[static_cast<std::size_t>(id)];
  if (file.empty()) return;
  // A character the scene holds already keeps its slot and loads nothing.
  if (std::ranges::find(world.combat.pairs, id, &world::SceneEntry::id) != world.combat.pairs.end()) return;
  auto model = world.chara->load_prop(world.assets, file, "CMP_trall");
  if (!model) {
    kRaceLog.warn("party member {}: {}", id, model.error());
    return;
  }
  ps2f::Vec4 at{0, 0, 0, ps2f::kOne};
  if (id == world.party.party_ids[1]) at = world.entry_place.members[0];
  if (id == world.party.party_ids[2]) at = world.entry_place.members[1];
  world::combat_ops(world.combat)
      .enter_member_chara(world, {id, at, 0, entry.value, 1, std::move(*model), world.place.kind,
                                  static_cast<std::uint32_t>(slot)});
}

}  // namespace

RaceTownFlag make_race_town_flag(RaceFlag model) {
  RaceTownFlag flag;
  // Position and scale are read before the model is moved into the flag; after the move the source
  // can't be relied on.
  flag.position = model.position;
  flag.frame.base_scale = model.scale;
  flag.model = std::move(model);
  return flag;
}

// A town outside 0 to 7 falls back to root town 0: town 6 gives 1, town 8 or -1 gives 0. The
// result is used as the row index into the per-town race tables.
std::int32_t race_root_town(std::int32_t town) {
  return town >= 0 && town < static_cast<std::int32_t>(kRootTowns.size()) ? kRootTowns[static_cast<std::size_t>(town)]
                                                                          : 0;
}

// An id of -1 marks a free entry. With ids 7, -1, -1 and a count of 1, id 9 takes slot 1 and the
// count becomes 2, while asking for 7 gives slot 0 and leaves the count alone. A full list gives
// no slot.
std::optional<std::size_t> race_party_slot(world::CastEntries& entries, std::int32_t id) {
  if (entries.count >= entries.entries.size()) return std::nullopt;
  auto& list = entries.entries;
  auto slot = std::ranges::find(list, id, &world::CastEntry::id);
  if (slot == list.end()) {
    slot = std::ranges::find(list, -1, &world::CastEntry::id);
    if (slot == list.end()) return std::nullopt;
    slot->id = id;
    ++entries.count;
  }
  return static_cast<std::size_t>(slot - list.begin());
}

RacePartyPoint race_party_point(const ps2f::Vec4& gate, std::uint32_t gate_yaw, std::size_t slot) {
  // The slot comes from the party's cast entries, while the turn table has five rows; a slot
  // beyond them ends the program instead of reading past the table.
  if (slot >= kPartySlotTurn.size()) fatal(fmt::format("party slot {} past its {}", slot, kPartySlotTurn.size()));
  const std::int32_t facing = chara::world_radians_to_angle(gate_yaw);
  const std::int32_t a = facing + kPartySlotTurn[slot];
  // The sum may leave the 16-bit range, which does no harm, as it only goes through sine and
  // cosine. With the gate facing 0, slot 3 has a = 16384, so t is a quarter turn and the point
  // lies 150 to the gate's +x side.
  const std::uint32_t t = ps2f::div(ps2f::mul(ps2f::from_i32(a), chara::kPi), kHalfTurnAngle);
  RacePartyPoint out;
  out.position.x = ps2f::add(gate.x, ps2f::mul(kPartyCircle, libm::sinf(t)));
  out.position.y = ps2f::sub(gate.y, ps2f::mul(kPartyCircle, libm::cosf(t)));
  out.position.z = gate.z;
  out.position.w = ps2f::kOne;
  // Flipping the top bit adds half a turn modulo 65536. Every slot gets this same facing, opposite
  // to the gate's, whatever its place on the circle.
  out.facing = static_cast<std::uint16_t>(static_cast<std::uint16_t>(facing) ^ 0x8000u);
  return out;
}

// A null cast is replaced by an empty NpcCast, since the other methods call npc_part without
// testing it.
FlagRace::FlagRace(std::optional<chara::RaceGate> g, std::unique_ptr<world::Cast> npcs)
    : gate(std::move(g)), npc_part(npcs ? std::move(npcs) : std::make_unique<world::NpcCast>()) {}

void FlagRace::on_entry(world::WorldState* world) {
  if (world == nullptr) return;
  if (world::Made<void> done = town::set_up_town_cast(*this, *world); !done)
    kTownCastLog.warn("the town's entries: {}", done.error());
}

// Until the set-up is done the signal is put in the pending list, in order of arrival; afterwards
// it is placed at once. Failures are only logged, and the script gets 0 either way.
std::int32_t FlagRace::script_signal(world::WorldState* world, std::uint64_t packed) {
  world::NpcCast* npcs = npcs_edit();
  if (world == nullptr || npcs == nullptr) return 0;
  if (set_up_done == 0) {
    // The low 32 bits are the command word, and bits 32 and 40 become two flags.
    // 0x000001010000002A is kept as word 0x2A with both flags 1.
    town::town_cast_state(*npcs).pending.push_back(
        {static_cast<std::uint32_t>(packed), static_cast<std::uint8_t>(packed >> 32 & 1),
         static_cast<std::uint8_t>(packed >> 40 & 1)});
    return 0;
  }
  if (world::Made<void> placed = town::place_town_entry(*npcs, *world, packed); !placed)
    kTownCastLog.warn("the town's entries: {}", placed.error());
  return 0;
}

world::FoundChara FlagRace::find(const world::CastFind& query) const {
  if (query.ref.tag() == world::CharTag::Npc) return npc_part->find(query);
  // A reference that is neither an NPC nor this gate, or a gate that doesn't exist, gives a
  // default FoundChara.
  if (!names_gate(query.ref) || !gate) return {};
  world::FoundChara found;
  found.tag = static_cast<std::int32_t>(world::CharTag::Object);
  found.name = std::string(kRaceGateName);
  found.position = gate->position;
  found.reach = kGateReach;
  found.angle = kGateAngleWord;
  found.present = 1;
  return found;
}

void FlagRace::talk_targets(world::TalkTargets& targets) {
  // The NPCs' targets come first in the list and the gate is added behind them. Its talk radius of
  // 60 is smaller than the reach of 100 that find() reports.
  npc_part->talk_targets(targets);
  if (!gate) return;
  world::TalkTarget t;
  t.kind = static_cast<std::uint16_t>(world::CharTag::Object);
  t.sub_kind = kRaceGateObject;
  t.offset = systems::wrap_delta(gate->position, targets.player);
  t.angle = kGateAngleWord;
  t.radius = kGateTalkReach;
  targets.list.push_back(t);
}

void FlagRace::effect_bodies(world::LightSink& lights) {
  if (!gate) return;
  lights.add(gate->wave.evaluated);
  lights.add(gate->circle_lights);
}

std::optional<world::RideParams> FlagRace::focus_point() const {
  // The ride values are those state 5 of the run reads from the race tables; race_over is set by
  // race_stop or in state 12.
  if (!run) return std::nullopt;
  return world::RideParams{run->ride.top_speed, run->ride.acceleration, run->ride.ease_in, run->ride.ease_out,
                           run->race_over};
}

// The order matters: the slot is claimed first because entering needs its entry, and placing comes
// last because it looks the member up in the scene. The placing also overrides the start point
// used on entering. True means a slot was found, not that the model loaded.
bool FlagRace::add_party_member(world::WorldState* world, std::int32_t id) {
  if (world == nullptr) return false;
  world::CastEntries& entries = world->party.cast_entries;
  const std::optional<std::size_t> slot = race_party_slot(entries, id);
  if (!slot) return false;
  world::CastEntry& entry = entries.entries[*slot];
  entry.mode = 1;
  enter_race_member(*world, id, *slot, entry);
  // Without a gate the party gathers around the origin as if the gate's yaw were 0.
  const ps2f::Vec4 at = gate ? gate->position : ps2f::Vec4{0, 0, 0, ps2f::kOne};
  place_race_member(*world, id, race_party_point(at, gate ? gate->yaw : 0, *slot));
  return true;
}

void FlagRace::actor_command(world::WorldState* world, const world::CharRef& ref, std::int32_t command,
                             std::int32_t value) {
  if (ref.tag() == world::CharTag::Npc) {
    npc_part->actor_command(world, ref, command, value);
    return;
  }
  if (!names_gate(ref) || !gate) return;
  // Commands other than 11 and 0 are dropped for the gate, and `value` isn't used for it.
  if (command == kGateOpenCommand || command == kGateCloseCommand) chara::race_gate_command(gate->state, command);
}

// The low byte picks the command and the upper 32 bits carry an id. Commands 1 and 2 need a
// running race, 3 and 4 a Moggle with that id. Any other byte tries to start a race, so
// 0x0000000500000000 starts one with Moggle 5.
bool FlagRace::host_command(world::WorldState* world, std::uint64_t packed) {
  const auto hi = static_cast<std::int32_t>(packed >> 32);
  switch (packed & 0xFF) {
    case 1:
      if (!run) return false;
      race_stop(*run);
      return true;
    case 2:
      if (!run) return false;
      race_leave(*run);
      return true;
    case 3:
    case 4: {
      world::NpcCast* npcs = npcs_edit();
      Moggle* m = npcs != nullptr ? race_moggle_of(*npcs, hi) : nullptr;
      if (m == nullptr) return false;
      write_race_bytes(*m, packed);
      return true;
    }
    default: {
      if (world == nullptr) return false;
      // The saved byte is read as signed, so 0xFF is town -1, which race_root_town turns into 0.
      const auto town = static_cast<std::int8_t>(world->save_record.save.u8_at(world::TownState::kSaveTown));
      return start_race(world->assets, world->volume, town, hi);
    }
  }
}

bool FlagRace::start_race(const ArchiveRef& assets, std::uint8_t volume, std::int32_t town, std::int32_t moggle) {
  // A second race can't replace a running one, and volume 0 has no race.
  if (run || volume == 0) return false;
  if (!assets) {
    kRaceLog.warn("the flag race's files: no assets");
    return false;
  }
  auto hud = load_race_hud_assets(*assets);
  if (!hud) {
    kRaceLog.warn("the flag race's files: {}", hud.error().display());
    return false;
  }
  // The run is created only after its files have loaded, so a failed start leaves `run` empty and
  // a later try is still possible.
  run = std::make_unique<RaceRun>(RaceRun::make(std::move(*hud), moggle, race_root_town(town)));
  return true;
}

world::NpcIds FlagRace::npc_ids(const world::CharRef& current, const world::CharRef& previous) const {
  world::NpcIds ids = npc_part->npc_ids(current, previous);
  if (const world::NpcCast* npcs = this->npcs()) {
    // The current character is tried before the previous one and the loop stops at the first
    // Moggle, so the current one wins when both are.
    for (const world::CharRef& ref : {current, previous}) {
      if (ref.tag() != world::CharTag::Npc) continue;
      const Moggle* m = race_moggle_of(*npcs, ref.id());
      if (m == nullptr) continue;
      ids.marker = world::NpcIds::kMoggleFound;
      ids.moggle = world::MoggleSnapshot{ref,
                                         m->row.id,
                                         m->ground_bits,
                                         m->view_factor,
                                         static_cast<std::uint32_t>(m->eating) | std::uint32_t{m->mood} << 8 |
                                             std::uint32_t{m->growing} << 16,
                                         m->mood};
      break;
    }
  }
  if (run) {
    ids.race_status = run->status();
    ids.timer_running = run->hud.running ? 1 : 0;
  } else {
    // The timer field has three values: 1 running, 0 stopped, 2 no race at all. In the last case
    // race_status keeps what the NPC part gave.
    ids.timer_running = 2;
  }
  return ids;
}

void FlagRace::display_list(world::FlagMarkers& markers) {
  if (!run) {
    // Without a race only the first slot is marked, with 2; the other slots keep what they held.
    markers.slots[0].present = 2;
    return;
  }
  markers.slots = {};
  for (const RaceTownFlag& flag : flags) {
    // There are marker slots 0 to 2, and a flag with a higher number isn't shown. Slots were
    // cleared above, so one without a flag stays at its default; if two flags name the same slot,
    // the later one stands.
    if (flag.marker_slot > 2) continue;
    world::FlagMarker& m = markers.slots[flag.marker_slot];
    m.present = 1;
    m.position = flag.position;
    m.value = flag.marker_value;
  }
}

}  // namespace tovel::moggle
