// The boss body's plain fields carried into riv everi's records: its dynamic hit entry,
// its ribbon, its posed objects, and the member records of the boss slot, of the slots
// that show its part models and of the part bodies' own slots.
#include <algorithm>

#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat/boss.h"
#include "tovel/world/combat/boss_ctx.h"
#include "tovel/world/combat/member_record.h"
#include "tovel/world/hit.h"

namespace tovel::world {

namespace {

// A boss's member records are built as the part state.
constexpr std::int32_t kPartState = 6;

// Gives the first entry with the id. The index holds until the set next changes, so the callers
// use it at once.
std::optional<std::size_t> hit_entry_index(const hit::HitSet& hits, std::int32_t id) {
  const auto bodies = hits.bodies();
  const auto it = std::ranges::find(bodies, id, &chara::HitEntry::id);
  if (it == bodies.end()) return std::nullopt;
  return static_cast<std::size_t>(it - bodies.begin());
}

// What one slot's record is made of this frame.
struct SlotModel {
  std::string name;
  std::array<std::uint32_t, 2> build_values{};
  std::array<std::uint32_t, 2> frames{};
  ps2f::Vec4 position, rotation;
  std::uint8_t visible = 0;
  std::uint32_t value = 0;
};

const desktop::QrsFile* qrs_of(const MemberRecord& record) {
  return record.model && record.model->file ? record.model->file.get() : nullptr;
}

// One slot's record follows its model: rebuilt for another file, pointed at the motion's
// clip, and written with the frame's frames, place, visibility and value. A slot without
// a record gets one only when it may build one and is visible.
MemberRecord* upkeep_slot(CombatState& state, std::uint64_t slot, const BossFiles::Model& file, const SlotModel& m,
                          bool builds) {
  auto it = state.members.find(slot);
  // A slot with a record is rebuilt when its file differs, visible or not. One without needs both
  // `builds` and visibility. With no file nothing is rebuilt, and a record already there is kept
  // and still gets this frame's values below.
  const bool rebuild = file && (it == state.members.end() ? builds && m.visible != 0 : it->second.model != file);
  if (rebuild) {
    // If the record cannot be made, the old one stays and is written to as before; a slot that had
    // none ends at the null return below.
    if (std::optional<MemberRecord> made = MemberRecord::make(file, m.name, kPartState, 0, m.position, m.rotation,
                                                              m.build_values)) {
      it = state.members.insert_or_assign(slot, std::move(*made)).first;
    }
  }
  if (it == state.members.end()) return nullptr;
  MemberRecord& r = it->second;
  if (const desktop::QrsFile* qrs = qrs_of(r)) {
    const std::optional<std::size_t> clip = qrs->find(m.name);
    chara::Pose& pose = r.pose ? *r.pose : r.pose.emplace();
    // The hidden nodes belong to the clip that was playing, so a change of clip drops them. A name
    // the file does not know leaves the old clip and its hidden nodes in place.
    if (clip && pose.clip != *clip) {
      pose.clip = *clip;
      pose.hidden.clear();
    }
  }
  if (r.pose) {
    r.pose->time = m.frames[0];
    r.pose->shown = m.frames[1];
  }
  r.position = m.position;
  r.rotation = m.rotation;
  r.has_body = m.visible;
  // The one value goes to both fields, so they agree after each upkeep.
  r.draw_value = m.value;
  r.alpha = m.value;
  r.update = 0;
  return &r;
}

// The order matters: upkeep_slot writes the first to the pose's time and the second to its shown
// value.
std::array<std::uint32_t, 2> motion_frames(const battle::Motion& motion) { return {motion.frame, motion.reached}; }

// The boss's file for its motion name: by prefix (rule 1), by name (rule 2), none (0).
BossFiles::Model boss_file(const BossFiles& files, std::string_view name) {
  // An empty prefix under rule 1 matches every name, as starts_with does, and so picks the extra
  // file whenever there is one. Rule 2 gives no file for an unknown name, and upkeep_slot then
  // keeps the model the slot already has.
  switch (files.boss_rule) {
    case 1:
      return !files.extra_files.empty() && name.starts_with(files.prefix) ? files.extra_files[0] : files.default_file;
    case 2: {
      const std::optional<std::size_t> at = files.find_file(name);
      return at ? files.extra_files[*at] : nullptr;
    }
    default: return nullptr;
  }
}

}  // namespace

// Compares what the body wants with the flag the fight kept, and changes the hit set but not that
// flag. hit_entry_upkeep sets it afterwards. In the other order the flag would already agree with
// the body, and the entry would not be added.
void register_hit_entry(const BossFight& fight, const CombatState& state, hit::HitSet* hits, const BossBody& body) {
  if (!hits) return;
  const std::int32_t id = hit_entry_id(state, fight.boss_slot);
  if (body.hit_flag != 0 && fight.hit_entry.registered == 0) {
    // Goes in with its active flag at 0; the hit_entry_upkeep that follows writes the real one.
    chara::HitEntry e = hit_entry_of(fight.hit_entry, id, 0);
    hits->add_body(e);
  } else if (body.hit_flag == 0 && fight.hit_entry.registered == 1) {
    if (const std::optional<std::size_t> at = hit_entry_index(*hits, id)) {
      chara::HitEntry e = hits->bodies()[*at];
      e.registered = 1;
      hits->remove_body(e);
    }
  }
}

void hit_entry_upkeep(BossFight& fight, const CombatState& state, hit::HitSet* hits, const BossBody& body) {
  // A body that is done leaves its entry inactive even while hit_flag is still set.
  const std::uint8_t active = body.hit_flag != 0 && body.done == 0 ? 1 : 0;
  const ps2f::Vec4 position = state.scene.at(fight.boss_slot).pos;
  const std::int32_t id = hit_entry_id(state, fight.boss_slot);
  if (hits) {
    if (const std::optional<std::size_t> at = hit_entry_index(*hits, id)) {
      // The move is made on a copy, so the fight's shape stays constant here and is brought up to
      // date once below, whether or not there is a hit set.
      HitEntryShape moved = fight.hit_entry;
      moved.position = position;
      hits->set_body(*at, hit_entry_of(moved, id, active));
    }
  }
  fight.hit_entry.position = position;
  fight.hit_entry.registered = active;
}

void ribbon_step(BossFight& fight, const CombatState& state, const BossBody& body) {
  const RibbonRequest& request = body.ribbon;
  // Mode 0 leaves even the strip of the last call as it was. Mode 2 adds a sample when the boss's
  // record and the node are found; otherwise the strip is just built again from the samples there
  // are.
  if (request.mode == 0) return;
  std::optional<std::array<ps2f::Vec4, 2>> points;
  if (request.mode == 2) {
    if (const MemberRecord* record = member_record_of(state, fight.boss_slot)) {
      if (const std::optional<ps2f::Mat4> m = member_node_matrix(*record, request.node)) {
        const auto placed = [&](ps2f::Vec4 offset) {
          // The w of one lets the matrix's translation act on the offset: on an unturned node at
          // 10, 0, 0 the offset 1, 0, 0 lands at 11, 0, 0.
          offset.w = ps2f::kOne;
          return ps2f::Mat4::apply(*m, offset);
        };
        points = std::array{placed(request.offsets[0]), placed(request.offsets[1])};
      }
    }
  }
  BossRibbon& ribbon = fight.ribbon;
  if (points) {
    // The mark comes before the points, since `write` below uses head, tail and overrun as they
    // stand after it.
    ribbon.push_mark(6);
    const auto write = [&](ps2f::Vec4 BossRibbon::Sample::* field, const ps2f::Vec4& p) {
      if (ribbon.head < 16) ribbon.samples[ribbon.head].*field = p;
      // Once the ring has overrun, the same point goes to the tail sample as well. The tests
      // against 16 keep both indices inside the ring.
      if (ribbon.overrun == 1 && ribbon.tail < 16) ribbon.samples[ribbon.tail].*field = p;
    };
    // Ribbon mode 0 stores no point, mode 1 the first alone, and any other mode both.
    if (ribbon.mode != 0) write(&BossRibbon::Sample::a, (*points)[0]);
    if (ribbon.mode != 0 && ribbon.mode != 1) write(&BossRibbon::Sample::b, (*points)[1]);
  }
  // The strip runs from the newest sample back, each pair a little fainter.
  std::vector<PolygonPoint>& strip = fight.polygon.points;
  strip.clear();
  const std::size_t shown = std::min<std::size_t>(ribbon.count, 16);
  for (std::size_t i = 0; i < shown; ++i) {
    // The mask wraps the index around the 16 samples: head 14 with i 3 reads sample 1.
    const BossRibbon::Sample& s = ribbon.samples[(ribbon.head + i) & 15];
    // Alpha falls by 8 a sample: 0x80 for the newest, 0x40 for i 8 and 8 for i 15. At i 8 the
    // whole colour is 0x40808080.
    const auto alpha = static_cast<std::uint32_t>(0x80 - (0x80 * i) / 16);
    const std::uint32_t colour = (alpha << 24) | 0x808080u;
    strip.push_back({s.a, colour});
    // In mode 1 no second point is stored, so the first is used twice, which keeps two points to
    // each sample.
    strip.push_back({ribbon.mode == 1 ? s.a : s.b, colour});
  }
}

// Empties the draws first, so it has to run before part_model_upkeep and second_command_pass add
// theirs.
void posed_draws(BossFight& fight, const BossBody& body) {
  fight.draws.clear();
  for (const PosedObject& p : body.posed) {
    BossDraw d{.tag = 3, .object = p.object};
    d.transform = ps2f::Mat4::from_rotation_translation(p.position, {p.rotation[0], p.rotation[1], p.rotation[2], 0});
    fight.draws.push_back(std::move(d));
  }
}

void boss_model_upkeep(BossFight& fight, CombatState& state, const BossBody& body) {
  const BossFiles* files = fight.files.get();
  const std::string name = body.motion.name.value_or("");
  // A boss record made again for another file keeps the two values it was built with.
  const MemberRecord* old = member_record_of(state, fight.boss_slot);
  // The old record's two values are copied here, before upkeep_slot can replace that record and
  // leave `old` pointing at the new one's contents.
  const SlotModel boss{.name = name,
                       .build_values = old ? old->approach : std::array<std::uint32_t, 2>{},
                       .frames = motion_frames(body.motion),
                       .position = body.model_position,
                       .rotation = body.model_rotation,
                       .visible = static_cast<std::uint8_t>(body.done != 0 || body.enable == 0 ? 0 : body.visible),
                       .value = body.value};
  const BossFiles::Model file = files ? boss_file(*files, name) : nullptr;
  // The last argument forbids building, so a boss slot without a record stays without one here,
  // while an existing record is still changed over to another file.
  if (MemberRecord* record = upkeep_slot(state, fight.boss_slot, file, boss, false)) {
    // The body's overrides hide the nodes of the clip it plays; without any, none hide.
    std::vector<std::uint32_t> hidden;
    if (record->model) {
      for (const NodeOverride& o : body.overrides) {
        // An override for a node the model does not have is left out. The list is written even
        // when empty, so nodes hidden last frame show again once their override is gone.
        if (o.hidden != 0 && std::ranges::find(record->model->nodes, o.node) != record->model->nodes.end()) {
          hidden.push_back(static_cast<std::uint32_t>(o.node));
        }
      }
    }
    if (record->pose) record->pose->hidden = std::move(hidden);
  }
  // Emptied when the body does not ask for the copy, so overrides from an earlier frame do not
  // linger.
  fight.node_overrides = body.copy_overrides != 0 ? body.overrides : std::vector<NodeOverride>{};
  for (const PartModel& entry : body.part_models) {
    // An entry whose file is missing is passed over, and any record its slot has keeps its earlier
    // values.
    if (!files || entry.file >= files->extra_files.size()) continue;
    const SlotModel m{.name = entry.name.value_or(""),
                      .frames = entry.frames,
                      .position = state.scene.at(entry.slot).pos,
                      .rotation = entry.rotation,
                      .visible = static_cast<std::uint8_t>(body.done != 0 ? 0 : entry.visible),
                      .value = entry.value};
    upkeep_slot(state, entry.slot, files->extra_files[entry.file], m, true);
  }
}

void part_model_upkeep(BossFight& fight, CombatState& state, const BossBody& body, const PartBodies& parts,
                       const SlotTints& tints) {
  const BossFiles* files = fight.files.get();
  for (std::size_t i = 0; i < fight.part_slots.size(); ++i) {
    const std::uint64_t slot = fight.part_slots[i];
    const auto found = parts.find(slot);
    if (found == parts.end() || !found->second) continue;
    const BossBody& part = *found->second;
    // The marker shows last frame's value, so a part fades in one frame behind its body.
    const auto previous = fight.part_values.find(slot);
    // A part seen for the first time shows as one. Values of 1, 0.5 and 0.25 over three frames are
    // shown as 1, 1 and 0.5.
    const std::uint32_t shown = previous == fight.part_values.end() ? ps2f::kOne : previous->second;
    fight.part_values.insert_or_assign(slot, part.value);
    // Stands ahead of the file tests, so the marker and the stored value do not depend on a model
    // being there. A boss that is done gets no markers.
    if (part.draw_extra != 0 && body.done == 0) fight.draws.push_back(BossDraw{.tag = 2, .value = shown, .slot = slot});
    if (!files) continue;
    const std::string name = part.motion.name.value_or("");
    std::optional<std::size_t> file;
    if (files->part_rule == 2) {
      file = files->find_file(name);
    } else {
      // The same choice as in copy_part; the loop index is the part's position in part_slots.
      file = files->part_rule == 1 || i == 0 ? 0 : 1;
    }
    if (!file || *file >= files->extra_files.size()) continue;
    // A boss that is done hides all its parts. Hiding sets the visibility to 0 and keeps the
    // record, so the part can show again without being rebuilt.
    const bool shows = part.enable == 1 && part.done == 0 && body.done == 0;
    const SlotModel m{.name = name,
                      .frames = motion_frames(part.motion),
                      .position = state.scene.at(slot).pos,
                      .rotation = part.rotation,
                      .visible = static_cast<std::uint8_t>(shows ? part.visible : 0),
                      .value = part.value};
    MemberRecord* record = upkeep_slot(state, slot, files->extra_files[*file], m, true);
    if (!record) continue;
    record->part_block = part.part_block;
    record->part_value = part.part_value;
    // Cleared first, so a slot that has left `tints`, or whose pair gives no tint, does not keep
    // last frame's.
    record->tint.reset();
    if (const auto tint = tints.find(slot); tint != tints.end()) {
      if (const std::optional<std::uint32_t> t = transparency_tint(tint->second.first, tint->second.second)) {
        // The low byte is split from the 24 bits above it: 0x11223380 gives 0x80 and 0x112233.
        record->tint = MemberTint{static_cast<std::uint8_t>(*t & 0xFF), *t >> 8};
      }
    }
  }
}

}  // namespace tovel::world
