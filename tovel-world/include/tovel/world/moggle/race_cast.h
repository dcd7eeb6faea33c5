#pragma once
// The cast of every town: the town's characters, its race gate and course flags and,
// while the Moggle flag race runs, the run. It answers the world's questions about the
// gate beside the characters', places party members around the gate, and takes the race
// commands: a race starts only from the second volume on and only when none runs.
//
//   auto cast = std::make_unique<FlagRace>(std::move(gate), std::move(npc_cast));
//   cast->host_command(&world, packed);   // start, stop, leave the race; a Moggle's race bytes
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/cast.h"
#include "tovel/world/chara/race_gate.h"
#include "tovel/world/chara/race_request.h"
#include "tovel/world/chara/utils.h"
#include "tovel/world/moggle/race.h"
#include "tovel/world/world_parts.h"

namespace tovel::chara {
class BodyTarget;
class PartLighting;
}  // namespace tovel::chara

namespace tovel::moggle {

// The gate as events and the talk step name it: an object reference numbered 16.
inline constexpr std::int16_t kRaceGateObject = 16;
inline constexpr std::string_view kRaceGateName = "Tumult Gate";

// A course flag of the town as the race shows it and the party display marks it. Its
// frame says whether it is shown: from near enough until it has faded out.
struct RaceTownFlag {
  std::optional<RaceFlag> model;
  chara::RaceFlagFrame frame;
  std::uint32_t display_word = 0;
  // 0 to 2 the flag's place on the party display; anything else is not marked.
  std::uint64_t marker_slot = 0;
  ps2f::Vec4 position;
  std::int32_t display_value = 0;
  std::int32_t marker_value = 0;
  std::uint16_t display_count = 0;
};

// A course flag around its model: where the model stands, at the model's size when near.
RaceTownFlag make_race_town_flag(RaceFlag model);

// Each flag whose model is loaded and whose frame shows it, with its body and shadow at
// its position and rotation.
void draw_race_flags(std::span<const RaceTownFlag> flags, chara::BodyTarget& target, chara::PartLighting& lighting,
                     const ps2f::Mat4& view, const chara::LightSet& lights);

// The race's town for a town number: towns 0 to 7 belong to root towns 0, 1, 2, 3, 4,
// 0, 1, 2; any other number to 0.
std::int32_t race_root_town(std::int32_t town);

// The party slot a member takes: its own, else the first free one (which it then holds,
// one more in the count); none when five are in or no slot is free.
std::optional<std::size_t> race_party_slot(world::CastEntries& entries, std::int32_t id);

// Where a member of party slot 0 to 4 stands around the gate: on the 150.0 circle at the
// gate's heading turned by the slot's offset, facing the gate's way back (the offset is
// not added, so all of them face alike). The facing is a 16-bit angle.
struct RacePartyPoint {
  ps2f::Vec4 position;
  std::uint16_t facing = 0;
  friend bool operator==(const RacePartyPoint&, const RacePartyPoint&) = default;
};
RacePartyPoint race_party_point(const ps2f::Vec4& gate, std::uint32_t gate_yaw, std::size_t slot);

// What the cast hands the world at the end of a frame: 0 a race request, 1 a gate event
// (the gate step's cue and the gate's position).
struct RaceCastOutput {
  std::uint32_t sub_kind = 0;
  chara::RaceRequest request;
  std::int32_t gate_value = 0;
  ps2f::Vec4 position;
  friend bool operator==(const RaceCastOutput&, const RaceCastOutput&) = default;
};

class FlagRace final : public world::Cast {
 public:
  FlagRace(std::optional<chara::RaceGate> gate, std::unique_ptr<world::Cast> npcs);

  world::CastType type_id() const override { return world::CastType::FlagRace; }
  const world::NpcCast* npcs() const override { return npc_part->npcs(); }
  world::NpcCast* npcs_edit() override { return npc_part->npcs_edit(); }
  world::FoundChara find(const world::CastFind& query) const override;
  // Fills the town's cast once (town/cast.h); a failure is logged, the characters made
  // before it kept.
  void on_entry(world::WorldState* world) override;
  // Places one entry and answers 0; before the set-up the entry waits for it.
  std::int32_t script_signal(world::WorldState* world, std::uint64_t packed) override;
  // The run's frame when a race runs, then the gate and the characters.
  void update(world::CastUpdate& frame) override;
  void talk_targets(world::TalkTargets& targets) override;
  void effect_bodies(world::LightSink& lights) override;
  // The race's display first while a race runs, then the gate, then the characters.
  void draw(world::CastDraw& draw) override;
  std::optional<world::RideParams> focus_point() const override;
  bool add_party_member(world::WorldState* world, std::int32_t id) override;
  void actor_command(world::WorldState* world, const world::CharRef& ref, std::int32_t command,
                     std::int32_t value) override;
  // By the low byte: 1 stops and 2 leaves a running race; 3 and 4 write race bytes of
  // the Moggle the upper word names; any other starts a race with the upper word's
  // Moggle. False when nothing was there to take it.
  bool host_command(world::WorldState* world, std::uint64_t packed) override;
  bool is_racing() const override { return run != nullptr; }
  // The NPC cast's ids, the first of the two references that names a Moggle with what
  // the host reads of it, and the race's status.
  world::NpcIds npc_ids(const world::CharRef& current, const world::CharRef& previous) const override;
  void display_list(world::FlagMarkers& markers) override;

  // A race with the race Moggle `moggle` in town `town`; nothing on the first volume,
  // while a race runs, or when the race's files fail to load (logged). True when a run
  // began.
  bool start_race(const ArchiveRef& assets, std::uint8_t volume, std::int32_t town, std::int32_t moggle);

  std::optional<chara::RaceGate> gate;
  // The town's characters; never empty.
  std::unique_ptr<world::Cast> npc_part;
  std::vector<RaceTownFlag> flags;
  std::unique_ptr<RaceRun> run;
  // The volume's race tables, read when the first race runs.
  std::optional<RaceRunTables> tables;
  // The frame's outputs in order: the cast's own, then the run's requests. Made anew by
  // every update.
  std::vector<RaceCastOutput> outputs;
  // Where the run's requests start in `outputs`: the world hands the characters' events
  // on between the cast's own outputs and the run's.
  std::size_t run_outputs_from = 0;
  std::uint8_t set_up_done = 0;
};

}  // namespace tovel::moggle
