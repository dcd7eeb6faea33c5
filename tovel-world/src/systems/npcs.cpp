/*
 * Steps the active NPCs by the kind their variant record holds and queues what they ask for as
 * outputs, which the next NpcCast::update clears. Commands come in the other way: actor_command
 * passes them to npc_notify, which sets talk state or drives a Moggle, and a Moggle's requests
 * become outputs or a move of the player. The body is the authority on a character; the entry's
 * own record is a copy refreshed after each step.
 */
#include "tovel/world/systems/npcs.h"

#include <array>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "tovel/data/lcg64.h"
#include "tovel/data/savedata.h"
#include "tovel/world/area.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/chara/model_lighting.h"
#include "tovel/world/hit.h"
#include "tovel/world/moggle/feed.h"
#include "tovel/world/systems/geometry.h"
#include "tovel/world/world.h"

namespace tovel::world {

namespace {

// The save block's byte that switches the standing NPCs' volume flag.
constexpr std::size_t kNpcVolumeByte = 25900;
// The object a character's model file draws as its body.
constexpr std::string_view kNpcBodyObject = "CMP_trall";

// Kind-0 classes that answer a talk the merchants' way.
bool npc_merchant_talk_class(std::int32_t c) {
  return c == 10 || c == 16 || c == 22 || c == 28 || c == 29 || c == 158;
}

template <class T>
T* npc_kind_record(NpcEntry& e) {
  // Null for an entry without a body as well as for a body of another kind, so npc_update can use
  // it as a plain type test.
  return e.body ? std::get_if<T>(&e.body.get()->record) : nullptr;
}

// The world's record follows the character after every step.
void sync_npc_record(NpcEntry& e) {
  const NpcBody* b = e.body.get();
  if (!b) return;
  e.kind = b->kind();
  e.record.id = b->id;
  e.record.position = b->position();
  e.record.facing = b->heading();
  // The two kinds not named here leave the number as it was.
  if (const auto* w = std::get_if<NpcWalker>(&b->record)) e.record.number = w->npc_number;
  if (const auto* pc = std::get_if<TownNpc>(&b->record)) e.record.number = pc->npc_number;
}

void npc_out(NpcCast& cast, std::int32_t id, std::int32_t kind, NpcEventData data) {
  cast.parts->outputs.push_back({static_cast<std::uint32_t>(id), {kind, std::move(data)}});
}

// Notes are sent and the hidden flag is read even when the camera or the hits are missing. The
// notes must go out here, because npc_update erases a hidden walker right after this returns.
void npc_step_standing(NpcCast& cast, NpcEntry& e, NpcWalker& w, NpcUpdateContext& ctx, bool& remove) {
  w.volume = ctx.save != nullptr && ctx.save->u8_at(kNpcVolumeByte) != 0 ? 1 : 0;
  if (ctx.camera != nullptr && ctx.hits != nullptr) {
    chara::WorldWalkerSteps steps;
    npc_walker_frame(w, NpcFrame{*ctx.camera, *ctx.hits, steps, ctx.player});
  }
  for (const NpcNote note : w.notes) npc_out(cast, e.body.get()->id, 7, static_cast<std::uint8_t>(note));
  w.notes.clear();
  remove = w.hidden;
}

void npc_step_walking_pc(NpcCast& cast, NpcEntry& e, TownNpc& pc, NpcUpdateContext& ctx) {
  TownWalkingPcs* town = town_walking_pcs(cast);
  if (town == nullptr) return;
  // Emptied before the step, or requests already sent last frame would go out again.
  pc.requests.clear();
  if (ctx.camera == nullptr || ctx.hits == nullptr || ctx.random == nullptr || ctx.save == nullptr) return;
  const chara::ViewCamera view = chara::view_camera_of(*ctx.camera);
  pc.step(TownNpcContext{view, *ctx.hits, *ctx.random, *ctx.save, ctx.player}, town->data);
  for (const NpcRequest& r : pc.requests) npc_out(cast, e.body.get()->id, r.kind, r);
}

void npc_step_dog(NpcCast& cast, NpcEntry& e, chara::MoggleWalker& dog, NpcUpdateContext& ctx) {
  dog.events.clear();
  if (ctx.hits == nullptr || ctx.world_random == nullptr) return;
  std::uint32_t fade = 0;
  // The range is worked out from the position before this frame's movement. What the draw reads
  // later is dog.range.fade; the local fade is not used again.
  chara::npc_range_step(dog.range, ctx.hits->selector(), dog.position, dog.heading, fade, ctx.player);
  dog.step(chara::WalkerWorld{*ctx.hits, *ctx.world_random, ctx.player});
  for (const chara::WalkerEvent& ev : dog.events) npc_out(cast, e.body.get()->id, 9, ev);
}

// Hands the frame's footsteps back to npc_update instead of acting on them, since only
// npc_moggle_footsteps knows whether this Moggle is the one that raises dust.
std::vector<moggle::MoggleFootstep> npc_step_moggle(NpcCast& cast, NpcEntry& e, moggle::Moggle& m,
                                                NpcUpdateContext& ctx) {
  m.requests.clear();
  m.footsteps.clear();
  // The update adds the frame's models to draw; the last frame's are not drawn again.
  m.draws.clear();
  moggle::MoggleContext mctx{ctx.camera, ctx.hits, ctx.world_random, ctx.random, ctx.save, ctx.player, ctx.race};
  m.update(mctx);
  std::vector<moggle::MoggleFootstep> set_aside = std::move(m.footsteps);
  m.footsteps.clear();
  // A mount asked in the update has no effect here.
  (void)convert_moggle_requests(cast, static_cast<std::uint32_t>(e.body.get()->id), m.requests);
  return set_aside;
}

// The Moggle footstep service: the last Moggle of the list raises its dust and the
// request that goes with it for its own steps.
void npc_moggle_footsteps(NpcCast& cast, std::size_t stepping, const std::vector<moggle::MoggleFootstep>& steps,
                      NpcUpdateContext& ctx) {
  // The list's size stands for "no Moggle found". The loop counts down without wrapping below
  // zero: three entries are tried as 2, 1, 0.
  std::size_t last = cast.entries.size();
  for (std::size_t k = cast.entries.size(); k-- > 0;) {
    if (npc_kind_record<moggle::Moggle>(cast.entries[k])) {
      last = k;
      break;
    }
  }
  if (last == cast.entries.size()) return;
  moggle::Moggle& m = *npc_kind_record<moggle::Moggle>(cast.entries[last]);
  // Steps of a Moggle that is not the last are dropped: with Moggles at 2 and 5, those of 2 raise
  // nothing and those of 5 do. The last one's requests are converted below in either case.
  if (last == stepping && ctx.world_random != nullptr) {
    for (const moggle::MoggleFootstep& s : steps) moggle::form_footstep_dust(m, s, *ctx.world_random);
  }
  (void)convert_moggle_requests(cast, static_cast<std::uint32_t>(cast.entries[last].body.get()->id), m.requests);
}

}  // namespace

NpcBodyBox::NpcBodyBox() = default;
// The box owns its body. Copying it clones the body, so two entries do not share one; moving it
// hands the body over and leaves the source empty.
NpcBodyBox::NpcBodyBox(NpcBody body) : body_(std::make_unique<NpcBody>(std::move(body))) {}
NpcBodyBox::NpcBodyBox(const NpcBodyBox& other)
    : body_(other.body_ ? std::make_unique<NpcBody>(*other.body_) : nullptr) {}
NpcBodyBox& NpcBodyBox::operator=(const NpcBodyBox& other) {
  if (this != &other) body_ = other.body_ ? std::make_unique<NpcBody>(*other.body_) : nullptr;
  return *this;
}
NpcBodyBox::NpcBodyBox(NpcBodyBox&&) noexcept = default;
NpcBodyBox& NpcBodyBox::operator=(NpcBodyBox&&) noexcept = default;
NpcBodyBox::~NpcBodyBox() = default;

ps2f::Vec4 NpcBody::position() const {
  return std::visit([](const auto& r) { return r.position; }, record);
}

std::uint32_t NpcBody::heading() const {
  // A TownNpc turns by a full rotation, so its heading is the z of that; a kind with neither form
  // answers 0.
  if (const auto* pc = std::get_if<TownNpc>(&record)) return pc->rotation.z;
  return std::visit(
      [](const auto& r) -> std::uint32_t {
        if constexpr (requires { r.heading; }) return r.heading;
        else return 0;
      },
      record);
}

namespace {

// The character's model drawn as its "CMP_trall"; none for a Moggle (it draws its own
// models), a character without a model, or a model without that object.
std::shared_ptr<const chara::Prop> npc_model_body(const NpcKindRecord& record) {
  const QrsShare* model = std::visit(
      [](const auto& r) -> const QrsShare* {
        if constexpr (std::is_same_v<std::decay_t<decltype(r)>, moggle::Moggle>) return nullptr;
        else return &r.model;
      },
      record);
  if (model == nullptr || !*model) return nullptr;
  auto prop = chara::prop_by_object_name(*model, kNpcBodyObject);
  if (!prop) return nullptr;
  return std::make_shared<const chara::Prop>(std::move(*prop));
}

}  // namespace

// Writes whichever of rotation and heading the kind has, a heading taking only z. The entry's own
// record is not touched, so it lags until the next sync.
void place_npc_at(NpcBody& body, const ps2f::Vec4& position, const ps2f::Vec4& rotation) {
  std::visit(
      [&](auto& r) {
        r.position = position;
        if constexpr (requires { r.rotation; }) r.rotation = rotation;
        if constexpr (requires { r.heading; }) r.heading = rotation.z;
      },
      body.record);
}

// Null when the cast holds no walking PCs or an object of another type; callers must test it.
TownWalkingPcs* town_walking_pcs(NpcCast& cast) { return dynamic_cast<TownWalkingPcs*>(cast.walking_pcs.get()); }

NpcEntry make_npc_entry(NpcBody body) {
  // The prop is made only if the caller gave none, and before the body moves into its box. The
  // sync then makes the record valid ahead of the first step.
  if (!body.prop) body.prop = npc_model_body(body.record);
  NpcEntry e;
  e.body = NpcBodyBox(std::move(body));
  sync_npc_record(e);
  return e;
}

void npc_update(NpcCast& cast, NpcUpdateContext& ctx) {
  // The count is fixed at the start while i moves on only past entries that stay. With A, B, C and
  // A removed, B slides to 0 and is stepped on the second visit, C on the third, and no visit is
  // left over.
  const std::size_t visits = cast.entries.size();
  std::size_t i = 0;
  for (std::size_t v = 0; v < visits && i < cast.entries.size(); ++v) {
    NpcEntry& e = cast.entries[i];
    NpcBody* b = e.body.get();
    // An inactive entry is passed over whole: no step, no outputs, no sync.
    if (b == nullptr || b->active == 0) {
      ++i;
      continue;
    }
    bool remove = false;
    std::vector<moggle::MoggleFootstep> set_aside;
    if (auto* w = npc_kind_record<NpcWalker>(e)) npc_step_standing(cast, e, *w, ctx, remove);
    else if (auto* pc = npc_kind_record<TownNpc>(e)) npc_step_walking_pc(cast, e, *pc, ctx);
    else if (auto* dog = npc_kind_record<chara::MoggleWalker>(e)) npc_step_dog(cast, e, *dog, ctx);
    else if (auto* m = npc_kind_record<moggle::Moggle>(e)) set_aside = npc_step_moggle(cast, e, *m, ctx);
    if (npc_kind_record<moggle::Moggle>(cast.entries[i])) npc_moggle_footsteps(cast, i, set_aside, ctx);
    if (remove) {
      // The next entry moves into i and is stepped on the next visit.
      cast.entries.erase(cast.entries.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    sync_npc_record(cast.entries[i]);
    ++i;
  }
}

// Turns a Moggle's requests into outputs, apart from a move, which is returned to the caller
// because only actor_command acts on it. The start value comes back unchanged when no move is
// asked.
NpcMove convert_moggle_requests(NpcCast& cast, std::uint32_t id, std::vector<moggle::MoggleRequest>& requests,
                                NpcMove start) {
  NpcMove result = start;
  const auto sid = static_cast<std::int32_t>(id);
  for (const moggle::MoggleRequest& r : requests) {
    switch (r.tag) {
      case 7: {
        std::string text;
        const SharedMoggle* shared = cast.parts->moggles.get();
        // A negative word becomes a huge unsigned number and fails the bound test: -1 turns into
        // 4294967295. The output is still sent, with an empty text.
        const auto n = static_cast<std::uint32_t>(r.words[0]);
        if (shared != nullptr && n < shared->bubbles.size()) text = shared->bubbles[n];
        npc_out(cast, sid, 11, std::move(text));
        break;
      }
      case 9:
        npc_out(cast, sid, 12, NpcCameraEvent{r.point, r.direction, r.words[0]});
        break;
      case 10:
        // With several moves in one list the last one wins.
        result.moved = 1;
        result.point = r.point;
        result.heading = static_cast<std::uint32_t>(r.words[0]);
        break;
      default:
        npc_out(cast, sid, 10, r);
        break;
    }
  }
  // The step, the footstep service and npc_notify all convert the same list, so what stays in it
  // would be sent twice.
  requests.clear();
  return result;
}

std::int32_t race_next_action(std::int32_t chara_id, std::uint32_t random) {
  // An id outside the race range gets 7, the action that code 14 sets in npc_notify.
  if (chara_id < moggle::kFormIdBase || chara_id > moggle::kLastRaceId) return 7;
  return moggle::form_talk_mood(chara_id - moggle::kFormIdBase, random);
}

// Applies a command code to one character; 0, 14 and 15 are the codes tested here, and each kind
// answers them in its own way. Only a Moggle can return a move. An unknown id or an entry without
// a body is ignored.
NpcMove npc_notify(NpcCast& cast, std::int32_t id, std::int32_t code, std::int32_t value, Rand& random,
                   battle::Camera* camera) {
  NpcEntry* e = npc_by_id(cast.entries, id);
  if (e == nullptr || !e->body) return {};
  NpcBody& b = *e->body.get();
  if (std::get_if<TownNpc>(&b.record)) {
    TownWalkingPcs* town = town_walking_pcs(cast);
    if (town == nullptr) return {};
    if (code == 15) b.talk_state = 2;
    if (code == 14) {
      b.talk_state = 2;
      // The hold lies in the town's shared state, not in the character: code 14 takes it and code
      // 0 gives it back, both only for a body with hold set.
      if (b.hold) town->talk_hold = 1;
    }
    if (code == 0) {
      if (b.hold) {
        b.talk_state = 5;
        b.talk_next = 1;
        town->talk_hold = 0;
      } else {
        b.talk_state = 3;
      }
    }
    return {};
  }
  if (std::get_if<chara::MoggleWalker>(&b.record)) {
    b.talk_code = static_cast<std::uint16_t>(code);
    if (code == 0) b.talk_state = 4;
    if (code == 14) b.talk_state = 1;
    if (code == 15) {
      b.talk_state = 2;
      b.talk_next = 0;
    }
    return {};
  }
  if (auto* m = std::get_if<moggle::Moggle>(&b.record)) {
    // Kind 1 only changes talk words and works without a camera; the other kinds need one, and
    // without it the command is dropped.
    if (m->kind == 2) {
      if (camera != nullptr) m->command_form(code, *camera, random);
    } else if (m->kind == 1) {
      b.talk_code = static_cast<std::uint16_t>(code);
      if (code == 0 && b.talk_wait) b.wait_word = 2;
      if (code == 14) {
        b.next_action = 7;
        if (b.talk_wait) b.wait_word = 1;
      }
      // The number is drawn before the id is checked, so the shared generator advances even when
      // the answer is a plain 7.
      if (code == 15) b.next_action = race_next_action(m->chara_id, random.next_u32());
    } else if (camera != nullptr) {
      // The value goes in whole and again as its upper 16 bits: 0x00030005 also passes 3.
      m->command(code, value, static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) >> 16), *camera);
    }
    return convert_moggle_requests(cast, static_cast<std::uint32_t>(b.id), m->requests);
  }
  if (auto* w = std::get_if<NpcWalker>(&b.record)) {
    const std::int32_t c = w->npc_number;
    b.talk_code = static_cast<std::uint16_t>(code);
    if (npc_merchant_talk_class(c)) {
      if (code == 14 || code == 15) {
        b.talk_state = 1;
        b.talk_next = 0;
      }
      if (code == 0) b.talk_state = 2;
    } else if (c < 175 || c >= 180) {
      b.talk_blocked = 1;
    } else {
      if (code == 0) b.talk_state = 2;
      if (code == 14) {
        b.talk_state = 1;
        b.talk_next = 1;
      }
      if (code == 15) b.talk_state = 1;
    }
  }
  return {};
}

// The body's id counts when there is one, else the record's. The first match wins among
// duplicates. The pointer goes into the vector, so adding or erasing entries can invalidate it.
NpcEntry* npc_by_id(std::vector<NpcEntry>& list, std::int32_t id) {
  for (NpcEntry& e : list) {
    if ((e.body ? e.body.get()->id : e.record.id) == id) return &e;
  }
  return nullptr;
}
const NpcEntry* npc_by_id(const std::vector<NpcEntry>& list, std::int32_t id) {
  for (const NpcEntry& e : list) {
    if ((e.body ? e.body.get()->id : e.record.id) == id) return &e;
  }
  return nullptr;
}

// The cast.

NpcCast::NpcCast() : parts(std::make_unique<NpcCastParts>()) {}
NpcCast::~NpcCast() = default;

FoundChara NpcCast::find(const CastFind& query) const {
  // Another tag, an unknown id and an entry without a body all give the same default result.
  if (query.ref.tag() != CharTag::Npc) return {};
  const NpcEntry* e = npc_by_id(entries, query.ref.id());
  if (e == nullptr || !e->body) return {};
  const NpcBody& b = *e->body.get();
  FoundChara found;
  found.tag = static_cast<std::int32_t>(CharTag::Npc);
  found.name = b.name;
  found.position = b.position();
  found.reach = b.reach;
  found.angle = b.angle_word;
  found.present = b.present;
  return found;
}

void NpcCast::talk_targets(TalkTargets& targets) {
  for (const NpcEntry& e : entries) {
    const NpcBody* b = e.body.get();
    // Only a present value of exactly 1 makes a target, not any nonzero one.
    if (b == nullptr || b->present != 1) continue;
    TalkTarget t;
    t.kind = static_cast<std::uint16_t>(CharTag::Npc);
    t.id = b->id;
    t.offset = systems::wrap_delta(b->position(), targets.player);
    t.offset.w = ps2f::kOne;
    t.angle = b->angle_word;
    t.radius = b->talk_reach;
    targets.list.push_back(t);
  }
}

hit::HitSet* npc_walk_set(NpcCast& cast, WorldState& world) {
  // A hit set placed in the parts takes precedence over the area's. With neither the result is
  // null, and the walker, walking PC and dog steps then skip their movement.
  if (cast.parts->hits != nullptr) return cast.parts->hits;
  return world.area ? world.area->hit_set() : nullptr;
}

void NpcCast::update(CastUpdate& frame) {
  // The world takes the outputs after each update; they are made anew every frame.
  parts->outputs.clear();
  // This exit comes after the clearing, so a cast that has become empty does not offer last
  // frame's outputs again.
  if (frame.world == nullptr || entries.empty()) return;
  WorldState& world = *frame.world;
  NpcUpdateContext ctx;
  ctx.camera = &world.camera.camera;
  ctx.hits = npc_walk_set(*this, world);
  ctx.world_random = &world.combat.world_random;
  // Both random pointers name one generator, so the order of the entries decides which numbers
  // each character draws.
  ctx.random = &world.combat.world_random;
  ctx.save = &world.save_record.save;
  ctx.player = world.player_view().position;
  ctx.race = parts->race;
  npc_update(*this, ctx);
}

// Outputs a command queues here join the same list and are lost unless taken before the next
// update.
void NpcCast::actor_command(WorldState* world, const CharRef& ref, std::int32_t command, std::int32_t value) {
  if (world == nullptr || ref.tag() != CharTag::Npc) return;
  const NpcMove move = npc_notify(*this, ref.id(), command, value, world->combat.world_random,
                                  &world->camera.camera);
  // The heading becomes the z of a rotation, the same axis NpcBody::heading reads.
  if (move.moved) world->move_player_to(move.point, {0, 0, move.heading, ps2f::kOne});
}

// Both references are ignored. Ids follow the list's order, and entries without a body are
// included by their record's id.
NpcIds NpcCast::npc_ids(const CharRef&, const CharRef&) const {
  NpcIds ids;
  ids.ids.reserve(entries.size());
  for (const NpcEntry& e : entries) ids.ids.push_back(e.body ? e.body.get()->id : e.record.id);
  return ids;
}

}  // namespace tovel::world
