/*
 * Turns what a cast puts out into host requests, keeping the order in which it came about.
 * CastDelivery::before and after go on either side of the cast's update: before sends the
 * townspeople's waiting outputs, or holds them for a flag race, and after sends the rest. One
 * signal byte becomes a world flag instead of a request, and camera shots become requests of their
 * own kind.
 */
#include "tovel/world/cast_output.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "tovel/world/moggle/race_cast.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// A standing townsperson's event byte that tells the area host, and nothing more.
constexpr std::int32_t kStandingEventKind = 7;
constexpr std::uint8_t kSignalByte = 2;
constexpr std::int32_t kCameraEventKind = 12;

bool same_npc_output(const NpcOutput& a, const NpcOutput& b) {
  return a.id == b.id && a.event.kind == b.event.kind && a.event.data == b.event.data;
}

void push_cast_output(WorldState& world, CastOutput out, std::uint32_t word) {
  HostRequest r;
  r.kind = HostRequest::kCastOutput;
  r.half = static_cast<std::uint16_t>(out.sub_kind);
  r.word = word;
  r.cast = std::make_shared<const CastOutput>(std::move(out));
  world.host_requests.push_back(std::move(r));
}

void push_race_outputs(WorldState& world, const std::vector<moggle::RaceCastOutput>& outputs, std::size_t from,
                       std::size_t to) {
  // Both bounds are checked, so a range reaching past the list just ends early.
  for (std::size_t i = from; i < to && i < outputs.size(); ++i) {
    const moggle::RaceCastOutput& o = outputs[i];
    if (o.sub_kind == CastOutput::kGateEvent) {
      push_cast_output(world, {CastOutput::kGateEvent, CastGateEvent{o.gate_value, o.position}}, 0);
    } else {
      push_cast_output(world, {CastOutput::kRaceRequest, o.request}, 0);
    }
  }
}

}  // namespace

bool operator==(const HostRequest& a, const HostRequest& b) {
  if (a.kind != b.kind || a.half != b.half || a.word != b.word || a.first != b.first || a.second != b.second ||
      a.camera != b.camera)
    return false;
  // Requests made separately hold different pointers, so two present payloads are compared by
  // content. Two nulls are equal; one null is not.
  if (!a.cast || !b.cast) return a.cast == b.cast;
  return *a.cast == *b.cast;
}

bool operator==(const CastOutput& a, const CastOutput& b) {
  // The index test comes first so that the std::get calls below cannot throw.
  if (a.sub_kind != b.sub_kind || a.payload.index() != b.payload.index()) return false;
  if (const auto* npc = std::get_if<NpcOutput>(&a.payload)) return same_npc_output(*npc, std::get<NpcOutput>(b.payload));
  if (const auto* gate = std::get_if<CastGateEvent>(&a.payload)) return *gate == std::get<CastGateEvent>(b.payload);
  return std::get<chara::RaceRequest>(a.payload) == std::get<chara::RaceRequest>(b.payload);
}

void deliver_npc_outputs(WorldState& world, std::vector<NpcOutput>& outputs) {
  for (NpcOutput& o : outputs) {
    if (o.event.kind == kCameraEventKind) {
      if (const auto* shot = std::get_if<NpcCameraEvent>(&o.event.data)) {
        world.host_requests.push_back(
            {.kind = HostRequest::kCameraShot, .camera = CameraShot{shot->eye, shot->look, shot->view}});
        continue;
      }
    }
    if (o.event.kind == kStandingEventKind) {
      const auto* byte = std::get_if<std::uint8_t>(&o.event.data);
      // A standing event with any other byte goes on as an ordinary NPC event.
      if (byte != nullptr && *byte == kSignalByte) {
        world.flags.cast_signal = 1;
        continue;
      }
    }
    // Taken before o is moved away.
    const std::uint32_t id = o.id;
    push_cast_output(world, {CastOutput::kNpcEvent, std::move(o)}, id);
  }
  outputs.clear();
}

void CastDelivery::before(WorldState& world, Cast& cast) {
  NpcCast* npcs = cast.npcs_edit();
  if (npcs == nullptr) return;
  if (cast.type_id() == CastType::FlagRace) {
    // The town's update clears the list, so what waits is kept aside for after it.
    held_ = std::move(npcs->parts->outputs);
    // A moved-from vector has unspecified contents, so it is emptied explicitly.
    npcs->parts->outputs.clear();
  } else {
    deliver_npc_outputs(world, npcs->parts->outputs);
  }
}

void CastDelivery::after(WorldState& world, Cast& cast) {
  NpcCast* npcs = cast.npcs_edit();
  auto* race = cast.type_id() == CastType::FlagRace ? dynamic_cast<moggle::FlagRace*>(&cast) : nullptr;
  // Splits the race's outputs at the mark, held to the list's size. With five outputs and a mark
  // of 3, the first three go before the townspeople's and the last two after.
  const std::size_t run_from = race ? std::min(race->run_outputs_from, race->outputs.size()) : 0;
  if (race) push_race_outputs(world, race->outputs, 0, run_from);
  // Held outputs were waiting before the update, so they go ahead of the new ones.
  deliver_npc_outputs(world, held_);
  if (npcs != nullptr) deliver_npc_outputs(world, npcs->parts->outputs);
  if (race) {
    push_race_outputs(world, race->outputs, run_from, race->outputs.size());
    race->outputs.clear();
    race->run_outputs_from = 0;
  }
}

}  // namespace tovel::world
