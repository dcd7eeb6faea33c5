// The member records: a battle character's body in the world, the objects its two bodies
// play, their frames, its right hand, and the battle-world services that make a slot's
// record from the area's cast.
#include "tovel/world/combat/member_record.h"

#include <algorithm>
#include <string>

#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/arms.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat/cx.h"

namespace tovel::world {
namespace {

// Both places that build a record from the cast pass this position with a zero rotation, so a new
// body stands at the origin.
const ps2f::Vec4 kStanding{0, 0, 0, ps2f::kOne};
constexpr std::int32_t kPartyCharacter = 2;

// The pointer is borrowed from the model and is good only while that model is held. A missing
// model and a model without a file both give null, so callers need one test.
const desktop::QrsFile* file_of(const std::shared_ptr<const chara::Prop>& model) {
  return model ? model->file.get() : nullptr;
}

// The name of the file's first object, when it names anything.
std::optional<std::string> first_object_name(const desktop::QrsFile& file) {
  if (file.anims.empty()) return std::nullopt;
  const auto at = static_cast<std::uint32_t>(file.anims.front().id);
  const auto& names = file.index.objects;
  // Object 0 counts as no object. The unsigned form lets one upper bound catch a negative id too:
  // -1 becomes 4294967295.
  if (at == 0 || at >= names.size()) return std::nullopt;
  return names[at].name;
}

// The low byte comes first: a payload of 0x0201 gives e[0] = 1 and e[1] = 2. The shift is defined
// only while an event has at most eight bytes.
MemberEvent event_bytes(std::uint64_t payload) {
  MemberEvent e{};
  for (std::size_t i = 0; i < e.size(); ++i) e[i] = static_cast<std::uint8_t>(payload >> (8 * i));
  return e;
}

}  // namespace

std::optional<MemberRecord> MemberRecord::make(std::shared_ptr<const chara::Prop> model, std::string_view object,
                                               std::int32_t state, std::int32_t id, const ps2f::Vec4& position,
                                               const ps2f::Vec4& rotation, std::array<std::uint32_t, 2> approach) {
  const desktop::QrsFile* file = file_of(model);
  if (!file) return std::nullopt;
  std::optional<std::size_t> at = file->find(object);
  // A character asked for by an empty or foreign name stands in its model's first clip.
  if (!at) {
    if (const std::optional<std::string> first = first_object_name(*file)) at = file->find(*first);
  }
  // Without a clip no record is made, so a record from here starts with a pose whose clip was
  // found in its own file.
  if (!at) return std::nullopt;
  MemberRecord r;
  r.flag = 1;
  // A party character's record holds its model from the start, which is what the frame's
  // draw asks of it. The gimmicks' and the bosses' draws place their bodies by matrices
  // their own code has not filled yet, so their records stay undrawn.
  r.model_flag = state == kPartyCharacter ? 1 : 0;
  r.kind = static_cast<std::uint32_t>(state);
  r.sub_id = static_cast<std::uint32_t>(id);
  r.position = position;
  r.rotation = rotation;
  r.approach = approach;
  r.draw_factors = {ps2f::kOne, ps2f::kOne};
  r.pose.emplace().clip = *at;
  r.model = std::move(model);
  return r;
}

// The two bodies treat an unknown name differently: the main one keeps playing what it has, the
// second one is left with no pose.
void set_body_object(MemberRecord& record, bool second, std::string_view name) {
  if (!second) {
    const desktop::QrsFile* file = file_of(record.model);
    const std::optional<std::size_t> at = file ? file->find(name) : std::nullopt;
    if (!at) return;
    // An existing pose is reused rather than replaced, so the speed last given to it carries over
    // to the new object.
    chara::Pose& pose = record.pose ? *record.pose : record.pose.emplace();
    pose.hidden.clear();
    pose.clip = *at;
    // Both times go back together, so the new clip starts at its first frame.
    pose.time = pose.shown = 0;
    return;
  }
  // The speed has to be read before the reset below drops the pose that holds it. A second body
  // with no pose yet gets 256.
  const std::uint32_t speed = record.second_pose ? record.second_pose->speed : 256;
  record.second_pose.reset();
  const desktop::QrsFile* file = file_of(record.second_model);
  const std::optional<std::size_t> at = file ? file->find(name) : std::nullopt;
  if (!at) return;
  chara::Pose& pose = record.second_pose.emplace();
  pose.clip = *at;
  pose.speed = speed;
}

// The answer is 1 when the clip ended during this advance, else 0. The speed stays in the pose,
// where a later change of object finds it.
std::uint8_t advance_member_pose(MemberRecord& record, bool second, std::uint16_t speed) {
  std::optional<chara::Pose>& pose = second ? record.second_pose : record.pose;
  const desktop::QrsFile* file = file_of(second ? record.second_model : record.model);
  // With nothing to play the event list is not touched either, because it is cleared only further
  // down.
  if (!pose || !file || pose->clip >= file->anims.size()) return 0;
  pose->speed = speed;
  const auto [ended, passed] = pose->advance_events(*file);
  std::vector<MemberEvent>& events = second ? record.second_events : record.events;
  // The list holds the events of one advance only, since those of the call before are dropped
  // here.
  events.clear();
  for (const std::uint64_t e : passed) events.push_back(event_bytes(e));
  return ended ? 1 : 0;
}

// The time keeps its fraction in the low eight bits: 0x0380 is frame 3. A body without a pose
// reads 0, the same as one on its first frame.
std::uint16_t member_frame(const MemberRecord& record, bool second) {
  const std::optional<chara::Pose>& pose = second ? record.second_pose : record.pose;
  return pose ? static_cast<std::uint16_t>(pose->time >> 8) : 0;
}

ps2f::Mat4 member_model_matrix(const MemberRecord& record) {
  // The record's fourth rotation component is left out and zero is passed in its place.
  const ps2f::Vec4 angles{record.rotation.x, record.rotation.y, record.rotation.z, 0};
  return ps2f::Mat4::from_rotation_translation(record.position, angles);
}

namespace {

ps2f::Mat4 model_matrix(const MemberRecord& record) { return member_model_matrix(record); }

// The main body's nodes at its pose, under the model matrix; none without a model or a
// pose within its clips.
std::optional<chara::NodeWorld> posed_nodes(const MemberRecord& record, const ps2f::Mat4& root) {
  const desktop::QrsFile* file = file_of(record.model);
  if (!file || !record.pose || record.pose->clip >= file->anims.size()) return std::nullopt;
  // A file was found, so the model is there and its nodes can be read without another test.
  return record.pose->evaluate(*file, root, record.model->nodes);
}

}  // namespace

std::optional<ps2f::Mat4> member_node_matrix(const MemberRecord& record, std::string_view node) {
  const desktop::QrsFile* file = file_of(record.model);
  if (!file) return std::nullopt;
  const auto& names = file->index.objects;
  const std::vector<std::int32_t>& nodes = record.model->nodes;
  // Only the nodes of this model are searched, not every name in the file, so an object the file
  // names but the model doesn't list gives no matrix.
  const auto named = std::ranges::find_if(nodes, [&](std::int32_t id) {
    return id != 0 && static_cast<std::uint32_t>(id) < names.size() && names[static_cast<std::size_t>(id)].name == node;
  });
  // The name is settled before the pose is evaluated, so an unknown node costs no posing.
  if (named == nodes.end()) return std::nullopt;
  const std::optional<chara::NodeWorld> world = posed_nodes(record, model_matrix(record));
  if (!world) return std::nullopt;
  const auto it = world->find(*named);
  if (it == world->end()) return std::nullopt;
  return it->second;
}

// A body that can't be posed gives its model matrix for both hands, so the caller has a usable
// pair either way.
std::pair<ps2f::Mat4, ps2f::Mat4> member_hand_matrices(const MemberRecord& record) {
  const ps2f::Mat4 root = model_matrix(record);
  const std::optional<chara::NodeWorld> world = posed_nodes(record, root);
  if (!world) return {root, root};
  return chara::hand_matrices(*record.model, *world, root);
}

// Unlike the pair above, this gives nothing when the hand can't be found or posed.
std::optional<ps2f::Mat4> right_hand_matrix(const MemberRecord& record) {
  return member_node_matrix(record, chara::kRightHand);
}

std::optional<ps2f::Vec4> member_node_position(const CombatState& state, battle::Slot slot, std::string_view node) {
  const MemberRecord* record = member_record_of(state, slot);
  if (!record) return std::nullopt;
  const std::optional<ps2f::Mat4> m = member_node_matrix(*record, node);
  if (!m) return std::nullopt;
  // The matrices keep their translation in the last row, which is the node's place in the world.
  return m->rows[3];
}

const MemberRecord* member_record_of(const CombatState& state, battle::Slot slot) {
  const auto it = state.members.find(slot);
  return it == state.members.end() ? nullptr : &it->second;
}

MemberRecord* member_record_for_update(CombatState& state, battle::Slot slot) {
  const auto it = state.members.find(slot);
  return it == state.members.end() ? nullptr : &it->second;
}

// A slot that already has a record keeps its model and only changes object; the cast is searched
// only for a slot without one.
void set_member_object(CombatState& state, battle::Slot slot, bool second, std::string_view name) {
  MemberRecord* record = member_record_for_update(state, slot);
  if (!record) {
    const std::optional<combat::CastEntry> entry = combat::find_cast_object(state.cast_entries, name);
    if (!entry) return;
    std::optional<MemberRecord> made =
        MemberRecord::make(entry->part, name, entry->kind, entry->id, kStanding, {}, entry->words);
    if (!made) return;
    record = &state.members.insert_or_assign(slot, std::move(*made)).first->second;
  }
  // This also runs for a record just made. Such a record has no second model, so asking for its
  // second body leaves that body without a pose.
  set_body_object(*record, second, name);
}

// The slot's old record stays as it was unless the character has a prop record, a party entry in
// the cast and a clip to stand in.
void rebuild_member_record(CombatState& state, battle::Slot slot, std::int32_t chara) {
  const auto prop = std::ranges::find(state.prop_records, chara, &combat::PropRecord::chara);
  if (prop == state.prop_records.end()) return;
  // What the character carries names its object only once it holds it.
  const std::string_view name = prop->state >= 7 ? std::string_view(prop->carried) : std::string_view();
  const auto entry = std::ranges::find_if(
      state.cast_entries, [&](const combat::CastEntry& e) { return e.kind == 2 && e.id == chara; });
  if (entry == state.cast_entries.end()) return;
  std::optional<MemberRecord> made = MemberRecord::make(entry->part, name, 2, chara, kStanding, {}, entry->words);
  if (!made) return;
  // The second body gets its model here but no pose; it plays nothing until an object is set for
  // it.
  made->second_model = prop->model;
  // The whole record is replaced, so the events, poses and hand matrix of the old one go with it.
  state.members.insert_or_assign(slot, std::move(*made));
}

void CombatCx::rebuild_member_record(battle::Slot slot, std::int32_t chara) {
  world::rebuild_member_record(*state, slot, chara);
}

void CombatCx::set_member_object(battle::Slot slot, bool second, std::span<const std::uint8_t> name) {
  world::set_member_object(*state, slot, second,
                           std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
}

std::uint16_t CombatCx::body_state(battle::Slot slot, bool second) {
  const MemberRecord* record = member_record_of(*state, slot);
  return record ? member_frame(*record, second) : 0;
}

// Only the low 16 bits of the speed count: 0x10100 plays as 0x0100.
std::uint8_t CombatCx::advance_member_pose(battle::Slot slot, bool second, std::uint32_t speed) {
  MemberRecord* record = member_record_for_update(*state, slot);
  return record ? world::advance_member_pose(*record, second, static_cast<std::uint16_t>(speed)) : 0;
}

// The events are added after what `out` already holds and stay in the record, so a second call
// before the next advance adds them again.
void CombatCx::body_list(battle::Slot slot, bool second, std::vector<battle::BodyEvent>& out) {
  const MemberRecord* record = member_record_of(*state, slot);
  if (!record) return;
  const std::vector<MemberEvent>& events = second ? record->second_events : record->events;
  out.insert(out.end(), events.begin(), events.end());
}

std::optional<ps2f::Mat4> CombatCx::member_matrix(battle::Slot slot) {
  const MemberRecord* record = member_record_of(*state, slot);
  if (!record) return std::nullopt;
  // A hand matrix stored in the record wins over the one worked out from the pose.
  return record->hand_matrix ? record->hand_matrix : right_hand_matrix(*record);
}

}  // namespace tovel::world

namespace tovel::combat {

// Several entries may hold the same object. If A and B both do but only B lists one of its nodes,
// B is returned though A comes first; A is the answer only when no entry lists a node.
std::optional<CastEntry> find_cast_object(std::span<const CastEntry> entries, std::string_view name) {
  std::optional<CastEntry> fallback;
  for (const CastEntry& e : entries) {
    const desktop::QrsFile* file = e.part ? e.part->file.get() : nullptr;
    const std::optional<std::size_t> at = file ? file->find(name) : std::nullopt;
    if (!at) continue;
    if (!fallback) fallback = e;
    // The model that draws one of the object's nodes is the one it belongs to.
    for (const auto& [node, resolved] : file->anims[*at].object_ids) {
      if (std::ranges::find(e.part->nodes, node) != e.part->nodes.end()) return e;
    }
  }
  return fallback;
}

}  // namespace tovel::combat
