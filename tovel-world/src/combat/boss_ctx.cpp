// The world boss code runs in: its camera context on loan, the services of its call and
// the boss-part host. Every service that touches the hit entries holds them alone for
// the call, so a service that reaches them again while one runs stops the program.
#include "tovel/world/combat/boss_ctx.h"

#include "tovel/world/combat.h"
#include "tovel/world/combat/boss.h"

#include <algorithm>

#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/combat/member_record.h"
#include "tovel/world/combat/member_sync.h"
#include "tovel/world/hit.h"

namespace tovel::world {

// This is also what the record holds while its real context is out on loan, so a reader in that
// time sees selector 1, stage 1 and defaults for the rest.
battle::BossContext BossCameraRecord::fresh() {
  battle::BossContext c;
  c.camera.selector = 1;
  c.stage = 1;
  return c;
}

// The exchange puts the record's context into the cell and a fresh one in its place. The loan
// keeps a pointer to the record, so the record must outlive it and must not move.
BossContextLoan::BossContextLoan(BossCameraRecord& record)
    : record_(&record), cell_(std::exchange(record.context, BossCameraRecord::fresh())) {}

// Writes the cell's context back over whatever the record holds by then, so changes made to the
// record itself during the loan are lost. The cell is borrowed for this, so no exclusive borrow
// may still be open when the loan ends.
BossContextLoan::~BossContextLoan() { record_->context = *cell_.borrow(); }

// The order of the names does not follow the masks: `first` becomes the body mask, `second` the
// mesh mask and `third` the class bits. Signed fields keep their bits, so -1 arrives as
// 0xFFFFFFFF.
chara::HitEntry hit_entry_of(const HitEntryShape& shape, std::int32_t id, std::uint8_t active) {
  chara::HitEntry e;
  e.position = shape.position;
  e.push = shape.push;
  e.radius = static_cast<std::uint32_t>(shape.size_a);
  e.centre_height = static_cast<std::uint32_t>(shape.size_b);
  e.mesh_mask = static_cast<std::uint32_t>(shape.second);
  e.body_mask = static_cast<std::uint32_t>(shape.first);
  e.class_bits = static_cast<std::uint32_t>(shape.third);
  e.result_attributes = static_cast<std::uint32_t>(shape.extra);
  e.id = id;
  e.registered = active;
  e.flag = 0;
  return e;
}

namespace {

// Replaces the first entry that has the same id. If none has it, nothing is added, so an entry
// must have been registered before a change can show.
void overwrite_entry(hit::HitSet& hits, const chara::HitEntry& e) {
  const auto bodies = hits.bodies();
  const auto it = std::ranges::find(bodies, e.id, &chara::HitEntry::id);
  if (it != bodies.end()) hits.set_body(static_cast<std::size_t>(it - bodies.begin()), e);
}

}  // namespace

// The function shares ownership of the table, so it may outlive the files it came from. A missing
// table or an unknown name gives a default AnimInfo.
battle::BossAnimLookup anim_length_lookup(std::shared_ptr<const BossFiles::AnimNames> names) {
  return [names = std::move(names)](std::string_view name) -> battle::AnimInfo {
    if (!names) return {};
    const auto it = names->find(name);
    return it == names->end() ? battle::AnimInfo{} : it->second;
  };
}

// The id and the shape are copied when the probe is made, so later changes to the fight's hit
// entry do not reach it until the services are built again. The hit set cell is held by reference
// and must outlive the probe.
battle::CollisionCheck ground_probe(HitSetCell& hits, std::int32_t id, const HitEntryShape& shape) {
  return [&hits, id, shape](const ps2f::Vec4& position) -> std::optional<ps2f::Vec4> {
    const auto held = hits.borrow_mut();
    hit::HitSet* set = *held;
    if (!set) return std::nullopt;
    chara::HitEntry e = hit_entry_of(shape, id, 1);
    e.position = position;
    // The tried position is written into the set before the question is asked, so the set already
    // has the entry there when ground_at runs. If no ground is found, the entry stays at that
    // position.
    overwrite_entry(*set, e);
    if (set->ground_at(e) == 0) return std::nullopt;
    const ps2f::Vec4 c = e.push;
    // The entry moves by the push without its z: a push of 1, 2, 3 shifts it 1 in x, 2 in y and 0
    // in z. The caller still gets all the lanes of the push back.
    e.position = ps2f::Vec4::add(e.position, ps2f::Vec4{c.x, c.y, 0, c.w});
    overwrite_entry(*set, e);
    return c;
  };
}

// Without a hit set the point's own z comes back, the same answer keep_target gives. The cell is
// captured by reference and must outlive the function.
std::function<std::uint32_t(const ps2f::Vec4&)> hits_move_point(HitSetCell& hits) {
  return [&hits](const ps2f::Vec4& point) -> std::uint32_t {
    const auto held = hits.borrow_mut();
    return *held ? (*held)->move_point(point, 0x20000000u) : point.z;
  };
}

// No list and an empty list are opposites here: without a list every id passes, with an empty one
// none does.
std::function<bool(std::uint32_t)> slot_filter(std::optional<std::set<std::uint32_t>> ids) {
  return [ids = std::move(ids)](std::uint32_t id) { return !ids || ids->contains(id); };
}

// The span is only a view, so the words behind it must live as long as the function. An index
// beyond the end reads as 0.
std::function<std::uint32_t(std::size_t)> u32_table_get(std::span<const std::uint32_t> table) {
  return [table](std::size_t index) { return index < table.size() ? table[index] : 0u; };
}

// Always reports no contact, so setup_services can be built without a hit set.
battle::CollisionCheck no_ground() {
  return [](const ps2f::Vec4&) -> std::optional<ps2f::Vec4> { return std::nullopt; };
}
std::function<std::uint32_t(const ps2f::Vec4&)> keep_target() {
  return [](const ps2f::Vec4& point) { return point.z; };
}
std::function<bool(std::uint32_t)> accept_all() {
  return [](std::uint32_t) { return true; };
}
std::function<std::uint32_t(std::size_t)> const_zero() {
  return [](std::size_t) { return 0u; };
}

// The same rule as hit_entry_id. remove_slot_records looks for a slot's volumes by that id, so the
// two have to agree.
std::uint32_t BossPartCx::id_of(battle::Slot slot) const {
  return player_ == slot ? 0u : static_cast<std::uint32_t>(slot + 4096);
}

// Works on the change: a volume already in the wanted state leaves the set alone, so asking twice
// does not add a second entry. The entry is made with the flag as it was before the change, 0 for
// adding and 1 for removing.
void BossPartCx::set_volume(battle::Slot slot, battle::HitVolume& volume, bool on) {
  const auto held = hits_->borrow_mut();
  if (hit::HitSet* set = *held) {
    if (on && volume.registered == 0) {
      chara::HitEntry e = volume_entry(volume, id_of(slot), 0, 0);
      set->add_body(e);
    } else if (!on && volume.registered != 0) {
      chara::HitEntry e = volume_entry(volume, id_of(slot), 1, 0);
      set->remove_body(e);
    }
  }
  // Follows the wish even when there is no hit set; the volume then counts as registered although
  // no entry was added.
  volume.registered = on ? 1 : 0;
}

// Asks for the ground with a copy of the volume's entry and writes the push into volume.b, found
// or not; the result tells the two apart. The entry in the set is not changed here, which is
// update_volume's work.
bool BossPartCx::move_volume(battle::Slot slot, battle::HitVolume& volume) {
  const auto held = hits_->borrow_mut();
  hit::HitSet* set = *held;
  if (!set) return false;
  chara::HitEntry e = volume_entry(volume, id_of(slot), volume.registered, 0);
  const std::uint32_t found = set->ground_at(e);
  volume.b = e.push;
  return found != 0;
}

void BossPartCx::update_volume(battle::Slot slot, const battle::HitVolume& volume) {
  const auto held = hits_->borrow_mut();
  if (hit::HitSet* set = *held) overwrite_entry(*set, volume_entry(volume, id_of(slot), volume.registered, 0));
}

std::optional<ps2f::Vec4> BossPartCx::ray_point(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask) {
  const auto held = hits_->borrow_mut();
  if (!*held) return std::nullopt;
  const chara::SweepHit hit = (*held)->sweep(from, to, mask, false);
  if (!hit.hit) return std::nullopt;
  return hit.point;
}

// The position is row 3 of the node's matrix, where the translation lies. A slot without a record
// and a node without a matrix both give nothing.
std::optional<ps2f::Vec4> BossPartCx::node_position(battle::Slot slot, std::string_view node) {
  const auto it = members_->find(slot);
  if (it == members_->end()) return std::nullopt;
  const std::optional<ps2f::Mat4> m = member_node_matrix(it->second, node);
  if (!m) return std::nullopt;
  return m->rows[3];
}

// False means just that the slot has no member record. A missing model file or an unknown object
// still returns true, with every result marked not found, so the caller has to look at `found` as
// well.
bool BossPartCx::node_matrices(battle::Slot slot, std::string_view object, std::uint64_t time,
                               std::span<const std::string> nodes, std::span<battle::NodeResult> out) {
  const auto it = members_->find(slot);
  if (it == members_->end()) return false;
  const MemberRecord& record = it->second;
  const desktop::QrsFile* file = record.model && record.model->file ? record.model->file.get() : nullptr;
  const std::optional<std::size_t> clip = file ? file->find(object) : std::nullopt;
  if (!clip) {
    for (battle::NodeResult& r : out) r.found = 0;
    return true;
  }
  chara::Pose pose;
  pose.clip = *clip;
  // The time packs two words: the low half is the pose's time and the high half its shown value,
  // so 0x0000000500000003 gives 3 and 5.
  pose.time = static_cast<std::uint32_t>(time);
  pose.shown = static_cast<std::uint32_t>(time >> 32);
  const ps2f::Vec4 angles{record.rotation.x, record.rotation.y, record.rotation.z, 0};
  const std::vector<chara::PosedNode> posed =
      pose.node_matrices(*file, ps2f::Mat4::from_rotation_translation(record.position, angles));
  const auto& names = file->index.objects;
  // The shorter list sets the count; results beyond the asked nodes are left as the caller had
  // them.
  const std::size_t count = std::min(nodes.size(), out.size());
  for (std::size_t i = 0; i < count; ++i) {
    // The node collected last wins when two bear the name.
    const auto named = std::find_if(posed.rbegin(), posed.rend(), [&](const chara::PosedNode& n) {
      // Nodes numbered 0 or below do not match, and the number is checked against the name list
      // before it is used as an index.
      const auto id = static_cast<std::size_t>(n.node);
      return n.node > 0 && id < names.size() && names[id].name == nodes[i];
    });
    out[i] = named == posed.rend() ? battle::NodeResult{}
                                   : battle::NodeResult{.found = 1, .position = named->matrix.rows[3]};
  }
  return true;
}

// What is handed out as the point is the follow's `rot` field.
std::optional<ps2f::Vec4> BossPartCx::follow_point(battle::Slot slot) {
  const auto it = follows_->find(slot);
  if (it == follows_->end()) return std::nullopt;
  return it->second.rot;
}

// The result leans on its arguments in part: the hit set cell and the table are referred to and
// must outlive it, while the id list, the entry shape and the boss's id are taken as they are now.
// A shape that changes later needs new services.
BossServices step_services(const BossFight& fight, const CombatState& state, HitSetCell& hits,
                           std::optional<std::set<std::uint32_t>> ids, std::span<const std::uint32_t> table) {
  return {.anim_lookup = anim_length_lookup(fight.files ? fight.files->anim_names : nullptr),
          .ground = ground_probe(hits, hit_entry_id(state, fight.boss_slot), fight.hit_entry),
          .height = hits_move_point(hits),
          .id_filter = slot_filter(std::move(ids)),
          .index_lookup = u32_table_get(table)};
}

// Needs nothing but the files: no contact, heights unchanged, every id accepted and every index 0.
// Boss code can so run its setup before there is a hit set to ask.
BossServices setup_services(const BossFiles& files) {
  return {.anim_lookup = anim_length_lookup(files.anim_names),
          .ground = no_ground(),
          .height = keep_target(),
          .id_filter = accept_all(),
          .index_lookup = const_zero()};
}

// Stores addresses, not copies, so the state, the party, the situation and the world must outlive
// the context. Without shared data the tables pointer is null.
void fill_battle_ctx(battle::BattleCtx& ctx, CombatState& state, const battle::Party& party,
                     const battle::BattleSituation* situation, battle::BattleWorld* wrap) {
  ctx.world = wrap;
  ctx.tables = state.shared ? &state.shared->tables : nullptr;
  ctx.scene = &state.scene;
  ctx.party = &party;
  ctx.situation = situation;
  ctx.rand = &state.world_random;
  ctx.second_rand = &state.mt;
}

// The two services taken here are copied in, while the host and the context cell are held by
// address and must outlive ctx. The model_point function also goes through the host, so it sees
// the member records as they are when it is called.
void fill_boss_ctx(battle::BattleCtx& ctx, const BossServices& services, battle::BossPartHost& host,
                   battle::CheckedCell<battle::BossContext>& context, std::optional<battle::Slot> player,
                   battle::Slot current) {
  ctx.anim_lookup = services.anim_lookup;
  ctx.collision = services.ground;
  ctx.model_point = [&host](battle::Slot slot, std::string_view node) { return host.node_position(slot, node); };
  ctx.part_host = &host;
  ctx.settings.context = &context;
  ctx.player = player;
  ctx.boss_slot = current;
  ctx.current = current;
  ctx.suppress = 0;
}

}  // namespace tovel::world
