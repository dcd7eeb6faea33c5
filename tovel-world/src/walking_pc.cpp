/*
 * Builds a town's walking PC as a TownNpc and steers it afterwards. load_walking_pc resolves a
 * placement, from the town's table or given outright, drops it onto the ground, picks a start
 * clip, fills the record and registers its body with the HitSet. On the way it advances state the
 * town shares: the PC counter and, for some standing PCs, the talk fields. Later
 * walking_pc_command turns an ActorCommand into a target or a turn, and set_walking_pc_anim swaps
 * the clip by an index into the names kept at load. Coordinates are float bit patterns, so
 * arithmetic on them goes through ps2f and libm, not plain operators.
 */
#include "tovel/world/walking_pc.h"

#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/systems/geometry.h"

namespace tovel::world {
namespace {

constexpr std::uint32_t kPcTen = 0x41200000u;
constexpr std::uint32_t kPcStandOff = 0x43480000u;  // 200.0
constexpr std::uint32_t kPcRadius = 0x420C0000u;    // 35.0
constexpr std::uint32_t kPcHeight = 0x42F00000u;    // 120.0
constexpr std::uint32_t kPcSlowFade = 0x3E99999Au;  // 0.3
constexpr std::uint32_t kPcSlowSpeed = 0x40600000u;  // 3.5

const char kNoStartAnimation[] = "a walking PC's file has animations";

// The point record of number p, when p is one of the town's points.
std::optional<ps2f::Vec4> town_point(const town::TownNpcData& town, std::int32_t p) {
  if (p < 1 || p > town.highest_marker) return std::nullopt;
  // A number within highest_marker but past the records still counts as a point, so the caller's
  // value_or fallback is not used for it.
  if (static_cast<std::size_t>(p) >= town.markers.size()) return ps2f::Vec4{};
  return town.markers[static_cast<std::size_t>(p)].point;
}

// The PC's start animation: its third name, else the file's first animation by name.
std::optional<std::int32_t> start_animation(const desktop::QrsFile* file, const std::vector<std::string>& names) {
  if (!file) return std::nullopt;
  // With fewer than three names the lookup runs on an empty view, and a miss there leads to the
  // fallback below.
  const std::string_view start = names.size() >= 3 ? std::string_view(names[2]) : std::string_view();
  if (const auto at = file->find(start)) return static_cast<std::int32_t>(*at);
  if (file->anims.empty()) return std::nullopt;
  // The first animation gives only an object id, so its name is read from the object index and
  // looked up again to get the same kind of value as the line above. Id 0 and ids past the index
  // are refused.
  const std::int32_t id = file->anims.front().id;
  if (id <= 0 || static_cast<std::size_t>(id) >= file->index.objects.size()) return std::nullopt;
  if (const auto at = file->find(file->index.objects[static_cast<std::size_t>(id)].name))
    return static_cast<std::int32_t>(*at);
  return std::nullopt;
}

// (x + d sin a, y - d cos a, z, w) with a = angle * pi / 32768 and d = distance * 10.
ps2f::Vec4 point_at(const ps2f::Vec4& from, std::int16_t angle, std::int16_t distance) {
  // Angle 0 with distance 20 gives d = 200 and the point (x, y - 200); angle 16384 is a quarter
  // turn and gives about (x + 200, y).
  const std::uint32_t d = ps2f::mul(ps2f::from_i32(distance), kPcTen);
  const std::uint32_t a = ps2f::div(ps2f::mul(ps2f::from_i32(angle), chara::kPi), chara::kHalfTurnUnits);
  return {ps2f::add(from.x, ps2f::mul(d, libm::sinf(a))), ps2f::sub(from.y, ps2f::mul(d, libm::cosf(a))), from.z,
          from.w};
}

// A time of 1 stands for 64. Other values pass through as unsigned, so -1 becomes 65535; both
// callers refuse 0 first.
std::uint16_t turn_time(std::int16_t v) { return v == 1 ? 64 : static_cast<std::uint16_t>(v); }

}  // namespace

Made<TownNpc> load_walking_pc(town::TownNpcData& town, const WalkerSettings& settings, const LoadedPc& loaded,
                              const PlacementRequest& request, const ps2f::Vec4& reference, chara::HitSet& hits,
                              Rand& random) {
  const auto* table = std::get_if<TablePlacement>(&request);
  const auto* given = std::get_if<ExplicitPlacement>(&request);
  // 1. The kind.
  const std::int32_t kind = table ? table->kind : -1;

  // 2. The point and packed word.
  std::uint32_t word = 0;
  // The unsigned cast turns the -1 of a missing table into a huge number, so one comparison
  // rejects both ends. The word then stays 0, which names no point, and the position falls back to
  // the origin.
  if (static_cast<std::uint32_t>(kind) < town::TownNpcData::kKinds && town.town_index < town::TownNpcData::kTowns)
    word = town.placement[static_cast<std::size_t>(kind) * town::TownNpcData::kTowns + town.town_index];
  // Lowest byte first: 0x0302FF05 gives point 5, 0xFF for standing, talk slot 2 and talk phase 3.
  const std::array<std::uint8_t, 4> bytes = {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                                             static_cast<std::uint8_t>(word >> 16),
                                             static_cast<std::uint8_t>(word >> 24)};
  const std::int32_t p = static_cast<std::int8_t>(bytes[0]);
  ps2f::Vec4 position = town_point(town, p).value_or(ps2f::Vec4{0, 0, 0, ps2f::kOne});
  ps2f::Vec4 rotation{0, 0, 0, ps2f::kOne};
  if (given) {
    position = given->position;
    rotation = given->rotation;
  }

  // 3. Onto the ground.
  position.z = hits.move_point(position, chara::kWalkMask);
  // Kept apart from position, which a standing PC moves in step 8: the body and placement_position
  // hold the grounded point from before that shift.
  const ps2f::Vec4 placed = position;

  // 4. The start animation; without one the PC is left out and nothing is counted.
  std::vector<std::string> names;
  // A list number out of range, negative ones included, leaves names empty, and the start clip
  // then comes from the file alone.
  if (static_cast<std::uint32_t>(loaded.name_list) < town.name_lists.size())
    names = town.name_lists[static_cast<std::size_t>(loaded.name_list)];
  const auto start = start_animation(loaded.file.get(), names);
  // Must stay ahead of the counter, the talk fields, the random draw and add_body, so that a PC
  // left out changes none of them.
  if (!start) return std::unexpected(std::string(kNoStartAnimation));

  // 5. The serial number.
  const std::int32_t serial = static_cast<std::int32_t>(town.pc_counter + 256);
  ++town.pc_counter;

  // 6. The record.
  TownNpc pc;
  pc.settings = settings;
  pc.pose.clip = static_cast<std::uint64_t>(*start);
  pc.body.position = placed;
  pc.body.radius = kPcRadius;
  pc.body.centre_height = kPcHeight;
  pc.body.mesh_mask = 0x40000001;
  pc.body.body_mask = 0xFFFFFFFFu;
  pc.body.class_bits = hits.selector() != 0 ? 8u : 2u;
  pc.body.id = serial;
  pc.model = loaded.file;
  pc.position = position;
  pc.rotation = rotation;
  pc.settings_pair = {settings.pair[0], settings.pair[1], 0, ps2f::kOne, ps2f::kOne, ps2f::kOne};
  pc.names = std::move(names);
  pc.pairs = loaded.pairs;
  pc.name = loaded.name;
  pc.placement_position = placed;
  pc.kind = kind;
  pc.name_list = loaded.name_list;
  pc.candidates = bytes;
  pc.sqrt_selector = hits.selector();

  // 7. By the form of the placement.
  if (given) {
    pc.scripted = 1;
    pc.scripted_value = given->v;
    if (loaded.name_list >= 32 && loaded.name_list <= 40) {
      pc.opacity = kPcSlowFade;
      pc.speed = kPcSlowSpeed;
    }
    pc.command = TownNpc::kGoToTarget;
    // The signed view sends values of 0x8000 and up to the first branch too. There c is split low
    // byte first, so 0x0201 fills the last two candidates with 1 and 2. In the other branch the
    // candidates stay zero, as an explicit placement reads no table word.
    if (static_cast<std::int16_t>(given->v) < 5) {
      pc.candidates = {given->a, given->b, static_cast<std::uint8_t>(given->c), static_cast<std::uint8_t>(given->c >> 8)};
      pc.destination = pc.current = given->b;
      pc.previous = given->a;
      pc.state = 6;
    } else {
      pc.state = 8;
    }
  } else if (!table || kind < 0) {
    pc.command = 2;
  } else {
    // 8. From the table: standing beside its point, or walking from it.
    pc.destination = pc.current = bytes[1];
    pc.previous = bytes[0];
    if (bytes[1] == 0xFF) {
      pc.state = 5;
      // A quarter turn for each kind, wrapped to 16 bits. Kind 0 stands 200 below its point in y,
      // kind 1 200 above in x, kind 2 wraps to -32768 and stands 200 above in y, and kind 3 200
      // below in x.
      const auto units = static_cast<std::int16_t>(static_cast<std::uint16_t>(kind * 16384));
      const std::uint32_t a = ps2f::div(ps2f::mul(chara::kPi, ps2f::from_i32(units)), chara::kHalfTurnUnits);
      pc.position.x = ps2f::add(pc.position.x, ps2f::mul(kPcStandOff, libm::sinf(a)));
      pc.position.y = ps2f::sub(pc.position.y, ps2f::mul(kPcStandOff, libm::cosf(a)));
      // Looks at the point record itself, not the grounded copy; the heading below is taken after
      // the shift, so it turns the PC back towards its point.
      if (const auto point = town_point(town, p)) pc.look_at = *point;
      pc.talk_slot = static_cast<std::uint16_t>(static_cast<std::int8_t>(bytes[2]));
      pc.talk_phase = static_cast<std::int8_t>(bytes[3]);
      pc.standing = 1;
      if (bytes[2] <= 2) town.talk_frames[bytes[2]] = 0;
      // Phase 0 alone draws the table, 0 to 3, and restarts the line for the whole town. Other PCs
      // use up no random number, so the sequence depends on which PCs load.
      if (bytes[3] == 0) {
        town.talk_table = random.next_u32() & 3u;
        town.talk_line = 0;
      }
    } else {
      pc.state = 6;
    }
    pc.rotation.z = battle::heading(pc.position, pc.look_at);
    // From kind 3 on, keeps the flag bits that the kind lacks: kind 3 with flag_byte 6 gives 4.
    pc.kind_byte = kind < 3 ? 0 : static_cast<std::uint8_t>(~kind & town.flag_byte);
  }

  // 9. Registered, grounded again, and measured from the reference.
  pc.position_copy = pc.position;
  hits.add_body(pc.body);
  // The stand-off may have moved x and y since the first grounding, so the height is asked for
  // again. The offset below needs this final z.
  pc.position.z = hits.move_point(pc.position, chara::kWalkMask);
  pc.position_copy.z = pc.position.z;
  pc.offset = systems::wrap_delta(pc.position, reference);
  return pc;
}

// Returns whether the command was taken. Each refusal comes before the first write, so a refused
// command leaves the PC as it was.
bool walking_pc_command(TownNpc& pc, const ActorCommand& command, const std::optional<ps2f::Vec4>& point,
                        const std::optional<ps2f::Vec4>& other) {
  const auto& v = command.v;
  auto go = [&pc](const ps2f::Vec4& target) {
    pc.target = target;
    pc.command = TownNpc::kGoToTarget;
    // Restarts the step, so that a new target does not carry on from the progress of an earlier
    // command.
    pc.command_step = 0;
  };
  switch (command.kind) {
    case 0:
      pc.command = static_cast<std::uint16_t>(v[0]);
      pc.command_step = 0;
      return true;
    case 1:
      // Whole coordinates in tens: 12, -3, 0 become (120, -30, 0).
      go({ps2f::mul(ps2f::from_i32(v[0]), kPcTen), ps2f::mul(ps2f::from_i32(v[1]), kPcTen),
          ps2f::mul(ps2f::from_i32(v[2]), kPcTen), ps2f::kOne});
      return true;
    case 2:
      go(point_at(pc.position, v[0], v[1]));
      return true;
    case 3:
      if (!point) return false;
      // Sets w to one, whereas the point_at cases pass on the w of the position they start from.
      go({point->x, point->y, point->z, ps2f::kOne});
      return true;
    case 4:
      if (!other) return false;
      go(point_at(*other, v[2], v[3]));
      return true;
    case 7:
      if (v[1] == 0) return false;
      pc.turn_value = static_cast<std::uint16_t>(v[0]);
      pc.turn_time = turn_time(v[1]);
      return true;
    case 8:
      if (v[2] == 0 || !other) return false;
      // The heading is worked out once, here; if the other actor moves later, the stored angle
      // does not follow.
      pc.turn_value = static_cast<std::uint16_t>(chara::world_radians_to_angle(battle::heading(pc.position, *other)));
      pc.turn_time = turn_time(v[2]);
      return true;
    default:
      return false;
  }
}

// An index past the names, a PC without a model or a name the file lacks leaves the running clip
// untouched. The pose is reset only after the lookup has succeeded.
void set_walking_pc_anim(TownNpc& pc, std::size_t n) {
  if (n >= pc.names.size() || !pc.model) return;
  const auto at = pc.model->find(pc.names[n]);
  if (!at) return;
  pc.pose.hidden.clear();
  pc.pose.clip = *at;
  pc.pose.time = 0;
  pc.pose.shown = 0;
}

}  // namespace tovel::world
