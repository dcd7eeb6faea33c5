#include "frame_fakes.h"

#include <fmt/core.h>

#include "tovel/data/log.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::world::testing {

void capture_warnings() {
  // The initialiser of a function-local static runs on the first call alone, even when threads
  // race to it, so later calls do nothing.
  static const bool installed = [] {
    log::install(*log::Filter::parse("warn"));
    return true;
  }();
  (void)installed;
}

void RecordingCombat::combat_step_events(WorldState&, AreaCommon&, const Bounds&) {
  log_.push_back("combat.step_events");
}
SyncRecord RecordingCombat::chara_sync_record(WorldState&, std::uint64_t slot, std::uint8_t flag) {
  log_.push_back(fmt::format("combat.sync_record {}", slot));
  return {.slot = slot, .member_flag = flag, .listed = 1};
}
std::uint8_t RecordingCombat::sync_chara_to_scene(WorldState&, const SyncRecord& record) {
  log_.push_back(fmt::format("combat.sync_to_scene {}", record.slot));
  // The answer differs from the flag that came in through chara_sync_record, so a test can see
  // which of the two was stored: flag 1 gives 2, and 255 wraps to 0.
  return static_cast<std::uint8_t>(record.member_flag + 1);
}
void RecordingCombat::follow_find(WorldState&, std::uint64_t slot) {
  log_.push_back(fmt::format("combat.follow_find {}", slot));
}
void RecordingCombat::town_combat_step(WorldState&, std::uint64_t slot, AreaCommon&) {
  log_.push_back(fmt::format("combat.town_combat_step {}", slot));
}
FrameResult RecordingCombat::combat_step_characters(WorldState& world, const CombatContext& context) {
  log_.push_back(fmt::format("combat.step_characters free={}", context.party_free));
  // The hook runs before `result` is read, so it can change the world and also set the result of
  // this very call.
  if (on_characters) on_characters(world);
  return result;
}
void RecordingCombat::combat_step_actions(WorldState&, const CombatContext&, EffectHostView&, const FrameResult&) {
  log_.push_back("combat.step_actions");
}
void RecordingCombat::combat_step_late(WorldState&, const CombatContext&, EffectHostView&) {
  log_.push_back("combat.step_late");
}
void RecordingCombat::apply_party_status(WorldState&, const StatusCall& call, AreaCommon&) {
  log_.push_back(fmt::format("combat.status {} {}", call.target, call.kind));
  statuses.push_back(call);
}
// Adds the scene slot, status, id pair, follow entry and member record together, because they
// refer to one another by slot number. Id 0 is the player: it gets kind 0 and becomes
// `player_slot`, while any other id gets kind 1. With `place_entries` off the entry is still
// logged and listed by the caller, but the world stays as it was.
void RecordingCombat::place(WorldState& world, std::int32_t id, const ps2f::Vec4& position) {
  if (!place_entries) return;
  // Read before the scene grows, so the count is the new slot's index: with two slots present, id
  // 5 gets slot 2 and the pair {5, 2}.
  const std::uint64_t slot = world.combat.scene.slot_count();
  world.combat.slot_status.push_back(0);
  battle::Chara chara;
  chara.pos = position;
  world.combat.scene.slots.push_back(std::move(chara));
  world.combat.pairs.push_back({id, slot});
  world.combat.party_ai.follow_ais[slot] = {};
  world.combat.members[slot] = {.flag = 1, .kind = id == 0 ? 0u : 1u};
  if (id == 0) world.combat.player_slot = slot;
}
void RecordingCombat::enter_player_chara(WorldState& world, const PlayerEntry& entry) {
  log_.push_back(fmt::format("combat.enter_player mode={} value={}", entry.mode, entry.value));
  players.push_back(entry);
  place(world, 0, entry.position);
}
void RecordingCombat::enter_member_chara(WorldState& world, const MemberEntry& entry) {
  log_.push_back(fmt::format("combat.enter_member {} index={}", entry.id, entry.index));
  members.push_back(entry);
  place(world, entry.id, entry.position);
}
std::vector<ActionNote> RecordingCombat::party_order(WorldState&, const PartyOrder& order) {
  log_.push_back(fmt::format("combat.party_order {} {} {}", order.selector, order.value, order.mode));
  orders.push_back(order);
  return order_notes;
}
std::optional<std::uint64_t> RecordingCombat::remove_encounter(WorldState&, std::int16_t kind, std::int16_t value) {
  log_.push_back(fmt::format("combat.remove_encounter {} {}", kind, value));
  return removed;
}
std::optional<std::int32_t> RecordingCombat::flow_request(WorldState&, std::uint64_t actor, std::uint64_t target,
                                                          const BattleCommand&) {
  log_.push_back(fmt::format("combat.flow_request {} {}", actor, target));
  // The answer is the same for any actor, target and command, and the command leaves no trace in
  // the log.
  return 7;
}
void RecordingCombat::sync_member(WorldState&, std::uint64_t slot, AreaCommon&, std::int32_t value, bool all_down) {
  log_.push_back(fmt::format("combat.sync_member {} {} {}", slot, value, all_down));
}
std::int32_t RecordingCombat::post_party_message(WorldState&, std::int32_t message, std::uint16_t sender,
                                                 std::int16_t receiver, std::int16_t, std::uint16_t, std::int32_t,
                                                 std::uint64_t, std::uint64_t) {
  // The log text differs from the method's name, and a test must match the text. Only message,
  // sender and receiver are written; posts that differ in the other arguments look alike.
  log_.push_back(fmt::format("combat.party_ai_post {} {} {}", message, sender, receiver));
  return 0;
}
void RecordingCombat::hold_member(WorldState&, std::uint64_t slot) {
  log_.push_back(fmt::format("combat.hold_member {}", slot));
}
void RecordingCombat::refresh_party_entries(WorldState&) { log_.push_back("combat.refresh_party_entries"); }
void RecordingCombat::set_party_params(WorldState&, bool restore) {
  log_.push_back(fmt::format("combat.set_party_params {}", restore));
}
void RecordingCombat::write_room_bounds(WorldState&, std::uint64_t slot, const RoomRect& rect) {
  log_.push_back(fmt::format("combat.room_bounds {} {} {} {}", slot, rect.x, rect.y, rect.size));
}

EyeTarget LiftingBattleCamera::camera_effect_view(const battle::CameraShake&, std::uint8_t, const EyeTarget& view) {
  if (lift_ == 0) return view;
  EyeTarget v = view;
  // Both numbers are bit patterns of floats held in integers, so a plain `+` would give a wrong
  // height. A lift of 0x3F800000 (1.0) takes a z of 0x40000000 (2.0) to 0x40400000 (3.0). The sum
  // goes into a copy, leaving the caller's view alone.
  v.eye.z = ps2f::add(v.eye.z, lift_);
  return v;
}

void RecordingChara::event_camera_step(WorldState&, const FollowPad&, std::array<std::uint16_t, 2> options) {
  log_.push_back("chara.event_camera_step");
  camera_options.push_back(options);
}
void RecordingChara::release_cast_entry(WorldState&, std::size_t index, std::int32_t mode) {
  log_.push_back(fmt::format("chara.release_cast_entry {} {}", index, mode));
}
void RecordingChara::mark_party_present(WorldState&) { log_.push_back("chara.mark_party_present"); }
// Every operation gets the preset answer and slots; only a removal touches the world.
std::vector<std::uint64_t> RecordingChara::party_motion(WorldState& world, PartyMotion op, std::int32_t arg,
                                                        std::int32_t& answer) {
  log_.push_back(fmt::format("chara.party_motion {} {}", static_cast<int>(op), arg));
  answer = motion_answer;
  if (op == PartyMotion::Remove) {
    // The motion's removal: -1 and -2 name the second and third place, -3 both.
    auto& ids = world.party.party_ids;
    // Starts at 1, so the first place is never cleared, whatever the argument.
    for (std::size_t k = 1; k < 3; ++k) {
      // A negative argument names places, any other an id. From ids {0, 5, 7}, 7 leaves {0, 5,
      // -1}, -1 leaves {0, -1, 7} and -3 leaves {0, -1, -1}. An id held in both places is cleared
      // from both.
      const bool named = arg == -3 || arg == -static_cast<std::int32_t>(k) || (arg >= 0 && ids[k] == arg);
      if (named) ids[k] = -1;
    }
  }
  return motion_slots;
}
std::shared_ptr<chara::Prop> fake_prop(const std::string& file) {
  auto qrs = std::make_shared<desktop::QrsFile>();
  qrs->name = file;
  auto prop = std::make_shared<chara::Prop>();
  prop->file = std::move(qrs);
  return prop;
}
// Adds to the attachments without replacing any, while fake_hands reads the front one: after two
// calls the first weapon is still the one reported.
void hang_fake_hands(chara::Prop& prop, const std::string& file, std::uint32_t weapon_class) {
  auto weapon = std::make_shared<desktop::QrsFile>();
  weapon->name = file;
  prop.attachments.push_back({std::move(weapon), 0, weapon_class});
}
std::optional<std::pair<std::string, std::uint32_t>> fake_hands(const chara::Prop& prop) {
  if (prop.attachments.empty()) return std::nullopt;
  return std::pair{prop.attachments.front().file->name, prop.attachments.front().object};
}
bool RecordingChara::attach_hands(chara::Prop& model, const ArchiveRef&, const std::string& file,
                                  std::uint32_t weapon_class) {
  hang_fake_hands(model, file, weapon_class);
  return true;
}
std::expected<std::shared_ptr<chara::Prop>, std::string> RecordingChara::load_prop(const ArchiveRef&,
                                                                                   const std::string& file,
                                                                                   const std::string& object) {
  log_.push_back(fmt::format("chara.load_prop {} {}", file, object));
  // Checked after logging, so a failed load leaves its line too. Only the file name is compared,
  // not the object, and the first match gives the error.
  for (const auto& [name, error] : failing) {
    if (name == file) return std::unexpected(error);
  }
  return fake_prop(file);
}
std::optional<std::pair<std::string, std::uint32_t>> RecordingChara::member_model_name(const WorldState&,
                                                                                       std::int32_t id) {
  // Id 2 is the only member with a model of its own here; the others take the caller's path for an
  // empty answer.
  if (id == 2) return std::pair<std::string, std::uint32_t>{"wpsw02", 0};
  return std::nullopt;
}
void RecordingChara::draw(WorldState&, const BodyDraw& draw, desktop::Layers&) {
  log_.push_back(fmt::format("chara.draw {} layer={} slot={}", static_cast<int>(draw.what), draw.layer, draw.slot));
  draws.push_back(draw);
}

void RecordingFrameArea::update(AreaFrame& frame) {
  log_.push_back("area.update");
  // The values follow the field order of SeenFrame, with the empty optional in the place of
  // `value_of_cell`. The pointers refer to what the caller owns: they can be compared later, but
  // read only while those objects live.
  SeenFrame seen{&frame.random, frame.layers, frame.screen, frame.party.chains, frame.party.fighters,
                 std::nullopt,   frame.step,   frame.party_idle};
  // Left empty when no lookup was handed over, which keeps that case apart from a lookup that
  // answered false.
  if (frame.party.value_of) seen.value_of_cell = frame.party.value_of(asked_cell);
  seen_frame = seen;
  // `updates` still counts the earlier calls here, since it is raised last. Events at 0 and 2 come
  // with the first and third update, and several with one number all come, in list order.
  for (const auto& [at, event] : events) {
    if (at == updates) frame.events.push_back(event);
  }
  frame.arrived = output_flag;
  ++updates;
}
std::optional<TownRecord> RecordingFrameArea::combat_request(RoomContext& context) {
  log_.push_back("area.combat_request");
  SeenRequest seen{&context.random, context.room_free.free(asked_cell[0], asked_cell[1]), 0};
  // Drawing moves the caller's generator on by one, so a test can check that it is the shared one;
  // otherwise `draw` stays 0.
  if (request_draws) seen.draw = context.random.next_u32();
  seen_request = seen;
  return request;
}
bool RecordingFrameArea::enter_room(std::int32_t row, std::int32_t column, RoomContext& context) {
  log_.push_back(fmt::format("area.enter_room {} {}", row, column));
  // Replaces what an earlier combat_request noted, and takes no draw even when `request_draws` is
  // set.
  seen_request = SeenRequest{&context.random, context.room_free.free(asked_cell[0], asked_cell[1]), 0};
  return true;
}
void RecordingFrameArea::combat_grid(std::vector<std::uint8_t>& grid) const {
  // This call writes no log line, so the counter is its only trace; it is mutable because the
  // method is const.
  ++grids;
  grid.assign(65536, 1);
}
std::optional<RoomRect> RecordingFrameArea::room_bounds(std::int32_t) const { return room; }
void RecordingFrameArea::boss_notice(const BossNotice& notice) {
  log_.push_back(fmt::format("area.boss_notice {} {}", notice.kind, notice.value));
  notices.push_back(notice);
}
BossArena RecordingFrameArea::boss_arena() const {
  log_.push_back("area.boss_arena");
  return {};
}

void RecordingFrameCast::talk_targets(TalkTargets& targets) {
  log_.push_back("cast.talk_targets");
  // Appends to whatever the list holds, with ids from 100 up: three candidates give 100, 101 and
  // 102, and a count of 0 adds none.
  for (int i = 0; i < candidates_; ++i) targets.list.push_back({.kind = 3, .id = 100 + i});
}
void RecordingFrameCast::draw(CastDraw& draw) {
  log_.push_back("cast.draw");
  drawn_into = draw.layers;
  // True when the world holds another cast than this one during the call; a drawing without a
  // world counts as false.
  taken_out_while_drawing = draw.world != nullptr && &draw.world->cast.get() != this;
}
std::optional<RideParams> RecordingFrameCast::focus_point() const {
  log_.push_back("cast.focus_point");
  return std::nullopt;
}
bool RecordingFrameCast::add_party_member(WorldState*, std::int32_t id) {
  log_.push_back(fmt::format("cast.add_party_member {}", id));
  ++consent_asked;
  return consent;
}
void RecordingFrameCast::actor_command(WorldState*, const CharRef& ref, std::int32_t command, std::int32_t value) {
  log_.push_back(fmt::format("cast.actor_command {} {} {}", ref.id(), command, value));
}

void RecordingFx::start_effects(const FxStart& start) {
  log_.push_back(fmt::format("fx.start_effects {}", start.requests.size()));
  // Replaces the requests of the previous call, so only the log shows that there were several.
  started.assign(start.requests.begin(), start.requests.end());
  start_layers = start.layers;
}
void RecordingFx::queue_effect_notes(std::vector<EffectNote> notes) {
  // The size has to be logged before the move on the next line empties the vector.
  log_.push_back(fmt::format("fx.queue_effect_notes {}", notes.size()));
  queued = std::move(notes);
}

FrameWorld::FrameWorld(int candidates) {
  auto c = std::make_shared<RecordingCombat>(log);
  combat = c.get();
  world.combat.ops = std::move(c);
  auto ch = std::make_unique<RecordingChara>(log);
  chara = ch.get();
  world.chara = std::move(ch);
  auto a = std::make_unique<RecordingFrameArea>(log);
  area = a.get();
  world.area = std::move(a);
  auto cs = std::make_unique<RecordingFrameCast>(log, candidates);
  cast = cs.get();
  world.cast.put(std::move(cs));
  auto f = std::make_unique<RecordingFx>(log);
  fx = f.get();
  world.fx = std::move(f);
  world.party = PartyBlock::fresh();
}

// Does the same bookkeeping as RecordingCombat::place, so a change to one belongs in the other. It
// differs in writing no log line, setting no position, taking the kind from the caller and
// ignoring `place_entries`. The constructor adds no character, so a test that needs a player slot
// calls this with id 0.
std::uint64_t FrameWorld::add_chara(std::int32_t id, std::uint32_t kind) {
  const std::uint64_t slot = world.combat.scene.slot_count();
  world.combat.slot_status.push_back(0);
  world.combat.scene.slots.push_back({});
  world.combat.pairs.push_back({id, slot});
  world.combat.party_ai.follow_ais[slot] = {};
  world.combat.members[slot] = {.flag = 1, .kind = kind};
  if (id == 0) world.combat.player_slot = slot;
  return slot;
}

}  // namespace tovel::world::testing
