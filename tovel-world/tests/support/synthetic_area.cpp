/*
 * Runs a whole world over made-up scenery, cast, combat and effect hooks, and reduces each frame
 * to a set of part hashes. SyntheticWorld's constructor fills the world; its step sets the frame's
 * script and then steps the world, which calls back into the area, cast and combat classes here.
 * world_hash reads the result without changing it, and frame_line prints it so that two runs can
 * be compared part by part. The script and the random seeds are fixed, and state carries over, so
 * frames must run in order from 0.
 */
#include "synthetic_area.h"
#include "fnv_hash.h"

#include <algorithm>
#include <bit>
#include <string_view>
#include <variant>

#include <fmt/core.h>

#include "body_fixture.h"
#include "foe_battle.h"
#include "step_lines.h"
#include "texture_bases.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/combat/foe_step.h"
#include "tovel/world/systems/scrolls.h"
#include "tovel/world/systems/sky.h"
#include "tovel/world/systems/tables.h"

namespace tovel::world::testing {
namespace {

constexpr std::uint32_t kOneF = 0x3F800000u;
constexpr std::uint32_t kCentreF = 0x45000000u;  // 2048.0
constexpr std::uint32_t kEdgeF = 0x46BB8000u;    // 24000.0
constexpr std::uint32_t kTalkButton = 0x0040;
constexpr std::uint16_t kGlideButton = 0x4;
constexpr std::uint16_t kToggleButton = 0x1;
// Where the party's chain head stands: a room the dungeon requests may draw.
constexpr std::array<std::int32_t, 2> kPartyCell = {1, 2};

using test::Fnv;

// The synthetic town's scenery, in place of what a disc would give town 1: its model file
// "xsyn1" (a tower and a well that the statics passes draw, a river and lava whose
// textures scroll, and the sky's compound), the statics entry that places the tower and
// the well, two scroll channels with moving swing values, and a sky entry that follows
// the camera turned by the first swing value.
desktop::QrsFileRef scenery_model() {
  test::QrsBuilder q("xsyn1");
  q.object("_");
  std::array<std::int32_t, 4> ids{};
  // The order matters: the texture bases below go to ids[2] and ids[3], the river and the lava.
  constexpr std::array<const char*, 4> kNames = {"OBJ_tower", "OBJ_well", "OBJ_river", "OBJ_lava"};
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    ids[i] = q.object(kNames[i]);
    // Skipping the four characters of "OBJ_" turns "OBJ_tower" into the mesh name "MSH_tower".
    test::object_chunk(q, ids[i], 0, test::square_model(q, std::string("MSH_") + (kNames[i] + 4)));
  }
  test::texture_base_chunk(q, ids[2], 0, 0);
  test::texture_base_chunk(q, ids[3], 32, 0x100);
  const std::int32_t dome = q.object("OBJ_dome");
  test::object_chunk(q, dome, 0, test::square_model(q, "MSH_dome"));
  // The dome is drawn as a member of this compound; the sky entry in scenery_descs asks for it by
  // the compound's name.
  test::clump_chunk(q, q.object("CMP_sky"), {dome});
  return test::parse_qrs(q, "xsyn1");
}

const StaticsTable& scenery_statics() {
  // A function-local static is built on the first call and keeps its address, which the build
  // context takes. The name "xsyn1 yard" must match the one in the statics parameters of
  // scenery_descs.
  static const StaticsTable table = [] {
    StaticsTable t;
    t.models.push_back({"xsyn1 yard", 0, {}, {{3, "OBJ_tower", std::nullopt, 0}, {2, "OBJ_well", std::nullopt, 0},
                                              {1, "OBJ_river", std::nullopt, 0}, {1, "OBJ_lava", std::nullopt, 0}}});
    return t;
  }();
  return table;
}

std::vector<systems::SystemDesc> scenery_descs() {
  // The parameter records are static because the returned descriptors hold pointers to them after
  // this function has ended.
  static const systems::ParamRecord kStatics =
      systems::StaticsParams{.name = "xsyn1 yard", .apart = {0}, .layers = {0, 3, 2, 1}};
  static const systems::ParamRecord kScrolls = systems::ScrollParams{
      .swing_step = std::bit_cast<std::uint32_t>(0.0625f),
      .swing_limit = std::bit_cast<std::uint32_t>(0.5f),
      .swing_mode = 1,
      .speeds = {std::bit_cast<std::uint32_t>(0.03125f), std::bit_cast<std::uint32_t>(0.0078125f)},
      .groups = {systems::ScrollGroup{0, std::nullopt, {"OBJ_river"}, 0}, systems::ScrollGroup{0, 1, {"OBJ_lava"}, 1}},
      .wrap = 2};
  static const systems::SkyParams kSky{{systems::SkyEntry{.name = std::string("CMP_sky"), .placement = 3,
                                                          .use_scroll_angle = 1, .layer = 40}}};
  // The record itself holds a pointer to kSky, so both objects have to be static.
  static const systems::ParamRecord kSkyRecord = &kSky;
  // A copy of the town's descriptors, so the shared town record stays as it is. Swapping
  // parameters in place keeps the number and order of the entries, and SyntheticArea::update goes
  // on to run that same town's schedule over them.
  std::vector<systems::SystemDesc> descs(systems::town_record(1, 0)->descs.begin(),
                                         systems::town_record(1, 0)->descs.end());
  for (systems::SystemDesc& d : descs) {
    if (d.kind == 0) d.params = &kStatics;
    if (d.kind == 2) d.params = &kScrolls;
    if (d.kind == 3) d.params = &kSkyRecord;
  }
  return descs;
}

void hash_ref(Fnv& h, const CharRef& r) {
  h.u16(static_cast<std::uint16_t>(r.tag()));
  h.u64(r.slot());
}

void hash_request(Fnv& h, const EffectRequest& r) {
  for (std::uint32_t w : r.lead) h.u32(w);
  h.u32(r.kind);
  h.u32(r.value);
  h.text(r.file);
  h.text(r.object);
  h.vec(r.position);
  h.u64(r.word);
  h.u32(r.scale);
  h.u16(r.type);
  h.u16(r.count);
}

void hash_note(Fnv& h, const EffectNote& n) {
  h.u32(n.kind);
  h.u32(n.value);
  h.vec(n.position);
  for (std::uint32_t w : n.words) h.u32(w);
}

void hash_item(Fnv& h, const gs::GsItem& item) {
  // The kind of item goes in first, so two kinds with the same contents differ. Batches and model
  // draws add their contents; another kind would add nothing beyond its index.
  h.u32(static_cast<std::uint32_t>(item.index()));
  if (const auto* batch = std::get_if<gs::GsBatch>(&item)) {
    h.u64(batch->vertices.size());
    for (const gs::GsVertex& v : batch->vertices) {
      h.f32(v.x);
      h.f32(v.y);
      h.u32(v.z);
      h.f32(v.u);
      h.f32(v.v);
      for (std::uint8_t c : v.rgba) h.byte(c);
    }
    h.byte(batch->prim);
    // Records whether the batch has a texture, not which one.
    h.byte(batch->texture.has_value());
    for (std::uint16_t s : batch->scissor) h.u16(s);
  } else if (const auto* model = std::get_if<std::unique_ptr<gs::ModelDraw>>(&item)) {
    // The model is told by its file and number. The pointer's own value would differ from run to
    // run.
    h.text((*model)->file);
    h.u32((*model)->model);
  }
}

}  // namespace

// The script depends on n alone, so any frame's input can be worked out without the ones before
// it. Stretches are half open: the walk covers frames 40 to 44.
ScriptFrame script_frame(std::uint32_t n) {
  ScriptFrame f;
  // A talk press held three frames: the first opens the menu with the target in front.
  if (n >= 30 && n <= 32) f.input.pad.held = kTalkButton;
  f.walk = n >= 40 && n < 45;
  // World combat orbits the camera from frame 50 on: the stick turns it about the player
  // for ten frames, the zoom brings it nearer for three; otherwise the orbit only places
  // the eye (and leaves it while the glide runs).
  if (n >= 50 && n < 100) f.orbit = FollowPad{};
  if (n >= 50 && n < 60) {
    f.orbit->stick_angle = std::bit_cast<std::uint32_t>(1.5707964f);
    f.orbit->stick_magnitude = std::bit_cast<std::uint32_t>(100.0f);
  }
  // Asked for on three frames, 62 to 64, so -375.75 in all.
  if (n >= 62 && n < 65) f.zoom = std::bit_cast<std::uint32_t>(-125.25f);
  // The glide back behind the player, then the follow style toggled.
  if (n == 70) f.input.follow.buttons = kGlideButton;
  if (n == 110) f.input.follow.buttons = kToggleButton;
  // Area requests once the party is down on the dungeon floor.
  f.area_request = n == 60 || n == 130;
  f.effects = n == 90;
  return f;
}

SyntheticArea::SyntheticArea(CallLog& log) : RecordingFrameArea(log) {
  common.flags = 1;
  common.bounds = {0, 0, kEdgeF, kEdgeF};
  common.lights = {{0, {0, 0, 0xBF800000u, 0}}, {1, {kCentreF, kCentreF, 0x42C80000u, kOneF}}};
  // Keyed by frame number; frames without an entry have no event.
  events = {
      {5, {.tag = 0, .byte = 1, .half = 7, .first = 8, .second = 9}},
      {6, {.tag = 0, .byte = 0}},
      {10, {.tag = 1, .byte = 2, .half = 3, .first = 4, .second = 5}},
      {15, {.tag = 3, .byte = 6}},
      {20, {.tag = 2, .first = 0, .second = 3}},
      // Into dungeon 5, then onto its first section's floor.
      {30, {.tag = 2, .first = 1, .second = 5}},
      {31, {.tag = 2, .first = 2, .second = 1}},
  };
  request = TownRecord::by_kind(0, 2);
  // The model has to be there before the build context below takes it as its scene.
  model = scenery_model();
  systems::BuildContext context;
  context.scene = model;
  context.statics = &scenery_statics();
  auto built = systems::Systems::from_descs(scenery_descs(), context);
  // A failed build ends the run here, because the area would have no systems to update.
  if (!built) tovel::fatal(built.error());
  systems = std::move(*built);
}

void SyntheticArea::update(AreaFrame& frame) {
  RecordingFrameArea::update(frame);
  const systems::TownSystemsRecord* town = systems::town_record(1, 0);
  const systems::FrameView view{.camera = &frame.camera, .view = &frame.screen};
  // The generator is optional; the systems get a null pointer while the area has none.
  systems::FrameContext context{this, &view, &commands, &frame.effect_notes, 0, 0,
                                common.rng ? &*common.rng : nullptr};
  systems::run_area_frame(systems, {town->schedule, town->schedule, false}, frame.step, context, scratch);
  // Read after the systems have run, so the offsets belong to this frame's scroll values.
  systems::refresh_scroll_offsets(systems, model, scroll_offsets);
}

std::optional<TownRecord> SyntheticArea::combat_request(RoomContext& context) {
  // Outside a place of kind 2 the request is left to the recording base, and the battle generator
  // is not drawn from here.
  if (context.place.kind != 2) return RecordingFrameArea::combat_request(context);
  // On the dungeon floor the room comes from the battle generator, unless the party
  // stands on it.
  const std::uint32_t draw = context.random.next_u32();
  // Row and column come from different bits of one draw: 0x0202 is 514, so the row is 1 and the
  // column 2, which is the party's own cell. The draw is spent even when the cell turns out to be
  // taken.
  const std::int32_t row = static_cast<std::int32_t>(draw % 3);
  const std::int32_t column = static_cast<std::int32_t>((draw >> 8) % 5);
  if (!context.room_free.free(row, column)) return std::nullopt;
  // The kKeep fields come before the two that carry the drawn row and column.
  return TownRecord{TownRecord::kFull, TownRecord::kKeep, TownRecord::kKeep, TownRecord::kKeep,
                    TownRecord::kKeep, row, column};
}

void SyntheticCast::talk_targets(TalkTargets& targets) {
  // The base fills or records the list first; the loop then overwrites three fields of whatever
  // targets it finds.
  RecordingFrameCast::talk_targets(targets);
  // Straight ahead of a player facing +x (the heading's quarter turn), 100 to 140 away,
  // each opening the talk menu.
  std::int32_t k = 0;
  for (TalkTarget& t : targets.list) {
    // k is raised inside this expression, so the first target lies at -100 and has group 1, the
    // second at -120 with group 2, the third at -140 with group 3.
    t.offset = {0, std::bit_cast<std::uint32_t>(-100.0f - 20.0f * static_cast<float>(k++)), 0, kOneF};
    t.flags = 0x08;
    t.group = static_cast<std::uint16_t>(k);
  }
}

FrameResult SyntheticCombat::combat_step_characters(WorldState& world, const CombatContext& context) {
  // The base's answer is kept and returned unchanged, whatever the scripted changes below do to
  // the combat state.
  const FrameResult result = RecordingCombat::combat_step_characters(world, context);
  CombatState& c = world.combat;
  // The party is listed, the player first, and its head stands on chain 0, the foes
  // still in the fight behind it.
  c.scene.party.clear();
  for (const SceneEntry& pair : c.pairs) c.scene.party.push_back(pair.slot);
  if (c.player_slot) {
    // The chain starts again from the player alone each frame. Without this, foes linked on the
    // frame before would be linked a second time.
    c.entry_chains.chains[0] = {*c.player_slot, *c.player_slot, 1};
    // Covers the last slot before nodes and entries are indexed by slot. A player slot means there
    // is at least one slot, so the subtraction does not wrap.
    c.entry_chains.cover(c.scene.slot_count() - 1);
    c.entry_chains.nodes[*c.player_slot] = {};
    // Resized before the reference below is taken, since growing the list could move its elements.
    c.enemy_states.resize(c.scene.slot_count());
    battle::EnemyState& head = c.enemy_states[*c.player_slot];
    head.tag = 0;
    head.placement.cell = kPartyCell;
    for (battle::Slot slot = 0; slot < c.scene.slot_count(); ++slot) {
      // The player is the chain's head and must not be linked behind itself; slots without a foe
      // entry are skipped too.
      if (slot == *c.player_slot || !std::holds_alternative<battle::FoeEntry>(c.entry_chains.entries[slot])) continue;
      if (c.enemy_states[slot].present()) c.entry_chains.link(battle::EntryChains::kFoes, slot);
    }
  }
  // The members walk along x.
  for (const SceneEntry& pair : c.pairs) {
    // The pair with id 0 stays put on the walk frames; the others move 1.0 each time, 5.0 over
    // frames 40 to 44.
    if (pair.id == 0 || !frame_.walk) continue;
    ps2f::Vec4& p = c.scene.slots[pair.slot].pos;
    p.x = ps2f::add(p.x, kOneF);
  }
  if (frame_.orbit) follow_manual_orbit(world.camera, *frame_.orbit, frame_.zoom);
  if (frame_.area_request) c.area_request = 1;
  if (frame_.effects) {
    const ps2f::Vec4 at{kCentreF, kCentreF, kOneF, kOneF};
    // The values in these records differ from field to field, so two fields swapped on the way to
    // the effect hooks would change the hash.
    c.pending_symbols.push_back({at, 0x0102030405060708ull, 0x0A0B, 0x0C0D0E0Fu});
    EffectRequest own;
    own.lead = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    own.kind = 2;
    own.value = 3;
    own.file = "xeffect";
    own.object = "EFF_x001";
    own.position = at;
    own.word = 12;
    own.scale = kOneF;
    own.type = 13;
    own.count = 14;
    c.pending_effects.push_back(own);
    c.pending_notes.push_back({9, 0x11, at, {1, 2, 3, 4, 5, 6, 7}});
  }
  // The foes decide and move as world combat runs them.
  step_foes(world, context);
  return result;
}

SyntheticWorld::SyntheticWorld() {
  // The combat object is given the world's log and frame. step rewrites that frame, and this is
  // how the script reaches combat.
  world.combat.ops = std::make_shared<SyntheticCombat>(log, frame);
  world.chara = std::make_unique<RecordingChara>(log);
  world.area = std::make_unique<SyntheticArea>(log);
  world.cast.put(std::make_unique<SyntheticCast>(log));
  auto hooks = std::make_unique<RecordingFx>(log);
  // A plain pointer is kept for reading the records, because the next line hands ownership to the
  // world. It is good for as long as world.fx holds these hooks.
  fx = hooks.get();
  world.fx = std::move(hooks);
  world.party = PartyBlock::fresh();
  world.party.party_ids = {0, 1, 2};
  world.party.cast_entries.entries[1] = {1, 1, 10};
  world.party.cast_entries.entries[2] = {2, 0, 20};
  world.party.cast_entries.count = 3;
  world.party.member_count = 3;
  world.chara_files = {"cwdhsw02", "cwpcnm01", "cwpcbl02"};
  world.entry_place.position = {kCentreF, kCentreF, 0, kOneF};
  world.entry_place.members = {ps2f::Vec4{kCentreF, 0, 0, kOneF}, ps2f::Vec4{0, kCentreF, 0, kOneF}, {}};
  world.camera = FollowCamera::make(0, world.entry_place.position, {}, 0, {0, 0, 0});
  world.combat.world_random.state = 0x1234;
  // Two foes of the scripted races stand near the entry, spawned with their AI before the
  // party is placed (so they hold the first slots).
  auto setup = std::make_shared<combat::CombatSetup>();
  setup->tables = battle::testkit::foe_tables();
  setup->foe_clips = battle::testkit::foe_clips();
  setup->foe_paces = battle::testkit::foe_paces(setup->tables);
  std::uint16_t counter = 0;
  // A fixed seed and a fresh counter make both foes come out alike in each run. They share this
  // generator, so the second foe depends on the draws of the first.
  Mt19937 spawn_rand = Mt19937::warmed(0, counter);
  const battle::enemy_ai::WorldField ground;
  // Measured from the entry place at (2048, 2048), the foes stand at (900, 300) and (-800, -600).
  constexpr float kFoesAt[2][2] = {{2948, 2348}, {1248, 1448}};
  for (std::size_t i = 0; i < 2; ++i) {
    const ps2f::Vec4 at{std::bit_cast<std::uint32_t>(kFoesAt[i][0]), std::bit_cast<std::uint32_t>(kFoesAt[i][1]), 0,
                        kOneF};
    battle::enemy_ai::Spawned made =
        battle::testkit::scripted_foe(setup->tables, i, at, static_cast<std::uint16_t>(i), ground, spawn_rand);
    const battle::Slot slot = world.combat.scene.push(std::move(made.chara), 1);
    // The lists are indexed by slot and grown to reach the new one; foe_slot later relies on the
    // state list reaching that far.
    world.combat.slot_status.resize(slot + 1, 0);
    world.combat.enemy_states.resize(slot + 1);
    // The state is changed before it is moved into the list; after the move `made` no longer holds
    // it.
    made.state.in_key = made.state.in_key_copy = 1;
    world.combat.enemy_states[slot] = std::move(made.state);
    world.combat.entry_chains.cover(slot);
    world.combat.entry_chains.entries[slot] = battle::FoeEntry{};
  }
  // Handed over last, since the loop above still reads the tables through this pointer.
  world.combat.shared = std::move(setup);
  world.combat.area_request = 1;
  TrailQuad quad;
  // Adding i to the bits of 2048.0 moves x up by i of the smallest float steps there, 1/4096 each.
  // The corners are nearly in one place but still hash apart, and so do their colours.
  for (std::uint32_t i = 0; i < 4; ++i) quad[i] = {{kCentreF + i, kCentreF, kOneF, kOneF}, 0x80204060u + i};
  world.combat.trails = {{quad}};
}

CombatEntryAnswer SyntheticCombat::combat_entry_step(WorldState& world, CombatContext& context,
                                                    const EntryParams& params, CombatEntryLists& lists,
                                                    const EncounterLayout& layout, CombatEntryContext& entry) {
  // A full copy, not a reference: the entry step may rewrite the list, and the foes' entries are
  // put back from this copy afterwards.
  const std::vector<battle::Entry> kept = world.combat.entry_chains.entries;
  // The qualified call runs the CombatOps version directly and passes over an override in between.
  CombatEntryAnswer answer = CombatOps::combat_entry_step(world, context, params, lists, layout, entry);
  battle::EntryChains& chains = world.combat.entry_chains;
  for (battle::Slot slot = 0; slot < kept.size(); ++slot) {
    if (!std::holds_alternative<battle::FoeEntry>(kept[slot])) continue;
    // The list may have come back shorter, so it is made to reach the slot before the write.
    chains.cover(slot);
    chains.entries[slot] = kept[slot];
  }
  return answer;
}

void SyntheticWorld::step(std::uint32_t n, desktop::Layers& layers) {
  // Must come before the world's step, because combat reads this frame through the reference it
  // was given.
  frame = script_frame(n);
  world.step(frame.input, layers, nullptr);
}

std::uint64_t FrameHash::whole() const {
  Fnv h;
  // Folds the parts in their stored order, so moving a part changes the whole even when its own
  // hash is the same.
  for (std::uint64_t p : parts) h.u64(p);
  return h.value();
}

namespace {
// The harness's foes are the slots whose chain entry is a foe's; their state list covers
// them from the start.
bool foe_slot(const CombatState& combat, battle::Slot slot) {
  // Both sizes are checked before the entry is looked at, which lets callers index the entries and
  // enemy_states with a slot that passes.
  const auto& entries = combat.entry_chains.entries;
  return slot < entries.size() && slot < combat.enemy_states.size() &&
         std::holds_alternative<battle::FoeEntry>(entries[slot]);
}
}  // namespace

FrameHash world_hash(const SyntheticWorld& s, const desktop::Layers& layers) { return world_hash(s.world, s.fx, layers); }

FrameHash world_hash(const WorldState& world, const RecordingFx* fx, const desktop::Layers& layers) {
  FrameHash out;
  Fnv h;
  // Stores the running hash under the given part. A field belongs to the next part() call after
  // it, so one added in the wrong place shows up under another name.
  auto part = [&](HashPart p) { out.parts[static_cast<std::size_t>(p)] = h.take(); };

  h.mat(world.camera.view);
  h.mat(world.camera.view_projection);
  for (const battle::CameraState& state : world.camera.camera.presets) {
    h.vec(state.eye);
    h.vec(state.target);
    h.u16(static_cast<std::uint16_t>(state.yaw));
    h.u16(state.pitch);
    h.u32(state.distance);
    h.u32(static_cast<std::uint32_t>(state.style));
  }
  h.byte(world.camera.camera.selector);
  h.byte(world.camera.gliding);
  part(HashPart::Camera);

  // The combat random state goes with the foes, its one user in the run.
  for (std::uint32_t w : world.combat.mt.words()) h.u32(w);
  h.u32(static_cast<std::uint32_t>(world.combat.mt.index()));
  h.u16(world.combat.mt_counter);
  part(HashPart::Generators);

  h.u64(world.host_requests.size());
  for (const HostRequest& r : world.host_requests) {
    h.u16(r.kind);
    h.u16(r.half);
    h.u32(r.word);
    h.u64(r.first);
    h.u64(r.second);
  }
  part(HashPart::Requests);

  const battle::Scene& scene = world.combat.scene;
  h.u64(scene.slots.size());
  for (battle::Slot slot = 0; slot < scene.slots.size(); ++slot) {
    // Foes are hashed in their own part at the end. Their slots still count in the size above and
    // in the lists below.
    if (foe_slot(world.combat, slot)) continue;
    const battle::Chara& c = scene.slots[slot];
    h.vec(c.pos);
    h.u32(c.motion_flags);
    h.u16(c.state);
    h.u32(c.head().flags);
  }
  for (const auto* list : {&scene.party, &scene.foes, &scene.others}) {
    h.u64(list->size());
    for (battle::Slot slot : *list) h.u64(slot);
  }
  // std::map keeps the follow records in slot order.
  for (const auto& [slot, follow] : world.combat.party_ai.follow_ais) {
    h.u64(slot);
    h.vec(follow.rot);
  }
  part(HashPart::Scene);

  const TalkState& t = world.talk;
  h.u64(t.nearby.size());
  for (const NearbyEntry& c : t.nearby) {
    hash_ref(h, c.ref);
    h.u32(c.distance);
    h.u32(c.bearing);
  }
  hash_ref(h, t.current);
  hash_ref(h, t.previous);
  hash_ref(h, t.chosen);
  h.u32(t.chosen_flags);
  h.u32(static_cast<std::uint32_t>(t.index));
  h.u32(t.settle);
  h.u32(static_cast<std::uint32_t>(t.cooldown));
  for (bool b : {t.acting, t.busy, t.active, t.suspended, t.clear_pending}) h.byte(b);
  h.byte(t.last_cycle_value);
  part(HashPart::Talk);

  h.u64(world.combat.pairs.size());
  for (const SceneEntry& pair : world.combat.pairs) {
    h.u32(static_cast<std::uint32_t>(pair.id));
    h.u64(pair.slot);
  }
  for (const std::optional<battle::Slot>& p : world.combat.party.members) {
    // The flag tells an empty place from slot 0, since both give the same number on the next line.
    h.byte(p.has_value());
    h.u64(p.value_or(0));
  }
  h.u32(static_cast<std::uint32_t>(world.combat.party.count));
  for (std::int32_t id : world.party.party_ids) h.u32(static_cast<std::uint32_t>(id));
  h.u32(static_cast<std::uint32_t>(world.party.shared_entry));
  for (const battle::EntryChains::Chain& chain : world.combat.entry_chains.chains) {
    h.byte(chain.head.has_value());
    h.u64(chain.head.value_or(0));
  }
  // This covers the states of foes as well, so a foe's change of tag, cell or busy flag shows
  // under Party too.
  for (const battle::EnemyState& f : world.combat.enemy_states) {
    h.byte(f.tag);
    h.u32(static_cast<std::uint32_t>(f.placement.cell[0]));
    h.u32(static_cast<std::uint32_t>(f.placement.cell[1]));
    h.byte(f.busy);
  }
  part(HashPart::Party);

  // std::map keeps the layers in ascending order.
  for (const auto& [number, layer] : layers.layers) {
    h.u16(static_cast<std::uint16_t>(number));
    // Sizes go in ahead of the contents, so an item that moves from one batch to the next changes
    // the hash.
    h.u64(layer.batches.size());
    for (const auto& batch : layer.batches) {
      h.u64(batch.size());
      for (const gs::GsItem& item : batch) hash_item(h, item);
    }
    h.u64(layer.depth_items.size());
    for (const auto& [depth, item] : layer.depth_items) {
      h.f32(depth);
      hash_item(h, item);
    }
    h.u64(layer.over.size());
    for (const auto& batch : layer.over) {
      h.u64(batch.size());
      for (const gs::GsItem& item : batch) hash_item(h, item);
    }
  }
  for (float f : layers.shadows.light_direction) h.f32(f);
  // A world with another kind of area skips this block instead of failing; its layers are still
  // hashed.
  if (const auto* area = dynamic_cast<const SyntheticArea*>(world.area.get())) {
    h.u64(area->commands.size());
    for (const systems::DrawCommand& c : area->commands) {
      h.u16(c.code);
      h.u16(c.argument);
      h.u64(c.index);
      for (std::uint32_t w : c.payload) h.u32(w);
      h.byte(c.kind);
    }
    // The scrolls' offsets by object, in object order (the map's own order is the
    // hashing's).
    std::vector<std::pair<std::int32_t, std::uint16_t>> scrolls(area->scroll_offsets.begin(), area->scroll_offsets.end());
    // Sorting by object makes the hash independent of the order in which the map hands out its
    // pairs.
    std::sort(scrolls.begin(), scrolls.end());
    h.u64(scrolls.size());
    for (const auto& [object, packed] : scrolls) {
      h.u32(static_cast<std::uint32_t>(object));
      h.u16(packed);
    }
    h.byte(area->common.rng.has_value());
    // The flag above tells a missing generator from one whose seed and count are both 0.
    h.u32(area->common.rng ? area->common.rng->seed : 0);
    h.u32(area->common.rng ? area->common.rng->count : 0);
  }
  part(HashPart::Layers);

  h.u64(world.events.size());
  for (const WorldEvent& e : world.events) {
    h.byte(e.tag);
    h.byte(e.byte);
    h.u16(e.half);
    h.u32(e.first);
    h.u32(e.second);
  }
  part(HashPart::Events);

  h.bytes(world.save_record.save.bytes());
  const TownState& p = world.place;
  for (std::int32_t v : p.counters) h.u32(static_cast<std::uint32_t>(v));
  for (std::int32_t v : {p.kind, p.previous_kind, p.row, p.place, p.dungeon, p.section, p.floor, p.room,
                         p.previous_row, p.previous_place, p.previous_dungeon, p.previous_section, p.previous_floor,
                         p.previous_room}) {
    h.u32(static_cast<std::uint32_t>(v));
  }
  part(HashPart::Place);

  // Null hooks hash as two zero counts, the same as hooks that started and queued nothing.
  h.u64(fx ? fx->started.size() : 0);
  if (fx)
    for (const EffectRequest& r : fx->started) hash_request(h, r);
  h.u64(fx ? fx->queued.size() : 0);
  if (fx)
    for (const EffectNote& n : fx->queued) hash_note(h, n);
  part(HashPart::Effects);

  // The phase, not the frames spent in it: a frame on which nothing moves hashes alike.
  h.u32(world.step_phase);
  part(HashPart::Step);

  h.u64(world.combat.world_random.state);
  for (battle::Slot slot = 0; slot < scene.slots.size(); ++slot) {
    if (!foe_slot(world.combat, slot)) continue;
    const battle::Chara& c = scene.slots[slot];
    // The slot goes in with each foe, because no count is written and the other slots are skipped.
    h.u64(slot);
    h.vec(c.pos);
    h.u32(c.motion_flags);
    h.u16(c.state);
    h.u32(static_cast<std::uint32_t>(c.hp));
    // Within the list's bounds, as foe_slot has compared the slot with its size.
    const battle::EnemyState& f = world.combat.enemy_states[slot];
    h.byte(f.tag);
    h.u16(f.state);
    h.u16(f.timer);
    h.byte(f.has_target);
    h.u64(f.target.value_or(0));
    h.u32(f.gap);
    h.u32(f.approach);
    h.u32(f.heading);
    h.u16(static_cast<std::uint16_t>(f.cooldown));
    h.u32(static_cast<std::uint32_t>(f.action_value));
  }
  part(HashPart::Foes);
  return out;
}

std::vector<FrameHash> step_synthetic(std::uint32_t frames) {
  SyntheticWorld s;
  std::vector<FrameHash> hashes;
  hashes.reserve(frames);
  for (std::uint32_t n = 0; n < frames; ++n) {
    // New layers for each frame, so a hash covers what this frame drew and nothing left from
    // before.
    desktop::Layers layers;
    s.step(n, layers);
    hashes.push_back(world_hash(s, layers));
    // The host takes the queue each frame, as the area host does.
    s.world.events.clear();
    s.world.host_requests.clear();
    s.log.clear();
  }
  return hashes;
}

namespace {

// Folds both halves into 32 bits: 0x0000000100000003 gives 1 ^ 3, which is 2.
std::uint32_t folded(std::uint64_t v) { return static_cast<std::uint32_t>(v ^ (v >> 32)); }

// The words of a kept line, split at spaces.

}  // namespace

std::string frame_line(std::uint32_t n, const FrameHash& hash) {
  std::string line = fmt::format("frame {} {:016x}", n, hash.whole());
  // The names are matched to the parts by index, so kHashPartNames must list them in the order of
  // HashPart. differing_parts hands the same names over to compare two such lines.
  for (std::size_t i = 0; i < kHashParts; ++i) line += fmt::format(" {}={:08x}", kHashPartNames[i], folded(hash.parts[i]));
  return line;
}

std::vector<std::string> differing_parts(std::string_view kept, std::string_view now) {
  return test::differing_hash_parts(kept, now, kHashPartNames);
}

}  // namespace tovel::world::testing
