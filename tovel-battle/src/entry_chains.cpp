// The area's entry chains: linking and unlinking, the frame's step with the presence
// rules, the key match, and what leaving an area keeps.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/entry.h"
#include "tovel/battle/entry_object.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/spawn.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace {

// These three texts belong to fatal stops: a box or a foe's state that should exist does not, or a
// snapshot meets a shared block that is lent out.
constexpr char kNoEntryObject[] = "an entry object";
constexpr char kNoEnemyState[] = "an enemy's state";
constexpr char kUnlentSnapshot[] = "a shared param read without Scene::lend";
// Floats are kept as their bit patterns because ps2f computes on the bits; this one is half of pi.
constexpr std::uint32_t kHalfPi = 0x3FC90FDBu;
constexpr std::uint32_t kNear = 0x45DAC000u;      // 7000.0
constexpr std::uint32_t kFar = 0x461C4000u;       // 10000.0
constexpr std::uint32_t kTurnDone = 0x3B449BA6u;  // 0.003
// In 16-bit angles, where 65536 is a full turn, this is 135 degrees.
constexpr std::int32_t kMaxTurn = 24576;

// Both arrays are checked because with_fields indexes entries while remove and step also index
// nodes.
void check_entry_slot(const EntryChains& chains, Slot slot) {
  if (slot >= chains.entries.size() || slot >= chains.nodes.size()) {
    tovel::fatal(fmt::format("entry slot {} past the chains' {} entries", slot, chains.entries.size()));
  }
}

// A slot past the states or with an absent state is fatal, so callers may use the reference
// without a check. It lasts until the vector of states is resized.
EnemyState& foe_state(EntryCx& cx, Slot slot) {
  std::vector<EnemyState>& states = cx.states_ref();
  if (slot >= states.size() || !states[slot].present()) tovel::fatal(kNoEnemyState);
  return states[slot];
}

// Runs f on the slot's entry fields and the heading its orientation keeps: a foe's state,
// or the box of a circle or an object.
template <class F>
decltype(auto) with_fields(EntryChains& chains, EntryCx& cx, Slot slot, F&& f) {
  // The callable has to be generic: f receives an EnemyState in one branch and an EntryBoxState in
  // the other, and reaches the fields by the names both share. An empty entry has no box and ends
  // in the fatal stop.
  check_entry_slot(chains, slot);
  Entry& entry = chains.entries[slot];
  if (std::holds_alternative<FoeEntry>(entry)) {
    EnemyState& s = foe_state(cx, slot);
    return f(s, s.heading);
  }
  EntryBoxState* box = chains.boxed(slot);
  if (box == nullptr) tovel::fatal(kNoEntryObject);
  return f(*box, box->placement.heading);
}

// One turn step toward the target heading, in 16-bit angles.
template <class Fields>
void turn(Fields& f, std::uint32_t& heading) {
  // A step of zero means no turn is under way.
  if (f.turn_step == 0) return;
  const auto h = static_cast<std::uint16_t>(radians_to_angle(heading));
  const auto t = static_cast<std::uint16_t>(f.target_heading);
  if (h != t) {
    // The subtraction wraps in 16 bits, which gives the short way round: from 60000 to 1000 it is
    // 6536 in the positive direction rather than 59000 back. Exactly half a turn, 32768, goes the
    // positive way.
    const auto d = static_cast<std::uint16_t>(t - h);
    const bool positive = d < 32769;
    const std::int32_t big = positive ? d : 65536 - d;
    // turn_step divides the remaining angle in sixteenths, so a larger value turns more slowly and
    // the steps shrink as the target nears. With 6536 left and a step of 64, this frame turns
    // 1634.
    std::int32_t q = f.turn_step > 0 ? big * 16 / f.turn_step : big * 16;
    // Without this minimum a small remainder would round down to no movement and the turn would
    // never close the gap.
    if (q == 0) q = 1;
    const std::int32_t by = std::min(q, kMaxTurn);
    heading = angle_to_radians(positive ? h + by : h - by);
  }
  // Once the heading is within 0.003 radians of the target the step is cleared, and later calls
  // return at the top.
  const std::uint32_t gap = ps2f::abs(ps2f::sub(heading, angle_to_radians(f.target_heading)));
  if (ps2f::le(gap, kTurnDone)) f.turn_step = 0;
}

// Mode 1 fades in and mode 2 fades out by 1/fade_frames a call, with both alphas kept equal and
// the mode cleared at the end. With 4 frames, a rise from 0 reaches 1 and ends on the fourth call.
// A fall from 1 reaches 0 on the fourth call but ends on the fifth, since it ends when the value
// would drop below 0.
template <class Fields>
void fade(Fields& f) {
  const std::uint32_t by = ps2f::div(ps2f::kOne, ps2f::from_i32(f.fade_frames));
  if (f.fade_mode == 1) {
    std::uint32_t a = ps2f::add(f.alpha[0], by);
    if (!ps2f::lt(a, ps2f::kOne)) {
      a = ps2f::kOne;
      f.fade_mode = 0;
    }
    f.alpha = {a, a};
  } else if (f.fade_mode == 2) {
    std::uint32_t a = ps2f::sub(f.alpha[0], by);
    if (ps2f::lt(a, 0)) {
      a = 0;
      f.fade_mode = 0;
    }
    f.alpha = {a, a};
  }
}

// The offset is negated so that the angle points the opposite way, then turned by a quarter. An
// offset of (0, 1) gives an arc tangent of -pi/2, so its bearing is 0.
std::uint32_t bearing_of_offset(const ps2f::Vec4& off) {
  return normalize_angle(ps2f::add(libm::atan2f(ps2f::neg(off.y), ps2f::neg(off.x)), kHalfPi));
}

// The distance and bearing of the offsets met lately, by the offset's bits. Both are
// functions of the offset (and the volume's root) alone, and an entry that stands still
// has the same offset frame after frame, so its arc tangent and root, the dearest part of
// its presence step, are worked out once while it stands.
struct PresenceSight {
  // known tells a filled place from a fresh one; without it an offset of zero bits in volume 0
  // would match a place that was never worked out.
  std::uint32_t x = 0, y = 0, distance = 0, bearing = 0;
  std::uint8_t volume = 0;
  bool known = false;
};
// The index is the top eight bits of the mix, which give exactly this many places.
constexpr std::size_t kPresenceSights = 256;
// Each offset has one place, and two offsets that share it overwrite each other. That costs a new
// computation but never a wrong answer, since the full bits and the volume are compared. The table
// belongs to the thread, so it needs no lock. The reference holds until a later call reuses the
// place, which is why presence_of copies both values at once.
const PresenceSight& presence_sight(std::uint8_t volume, const ps2f::Vec4& off) {
  static thread_local std::array<PresenceSight, kPresenceSights> sights{};
  const std::uint32_t mixed = (off.x * 0x9E3779B1u) ^ (off.y * 0x85EBCA77u) ^ volume;
  PresenceSight& s = sights[(mixed >> 24) % kPresenceSights];
  if (s.known && s.x == off.x && s.y == off.y && s.volume == volume) return s;
  s = {off.x, off.y, battle_sqrt(volume, ps2f::add(ps2f::mul(off.x, off.x), ps2f::mul(off.y, off.y))),
       bearing_of_offset(off), volume, true};
  return s;
}

template <class Fields>
void presence_of(EntryCx& cx, Slot slot, Fields& f, std::uint32_t& heading) {
  Scene& scene = cx.scene_ref();
  EntryWorld& world = cx.world_ref();
  // 1. The turn.
  turn(f, heading);
  // 2. Distance and bearing to the player, from one look at the world's near point.
  const PresenceSight& sight = presence_sight(cx.tables_ref().volume, world.near_point(scene.at(slot).pos));
  f.distance = sight.distance;
  f.bearing = sight.bearing;
  // 3. and 4. Near, far and the scene's lists.
  f.near = ps2f::le(f.distance, kNear) ? 1 : 0;
  // Between 7000 and 10000 an entry is neither near nor far. Within 10000 it is put on the scene's
  // lists again unless it is parked.
  if (ps2f::le(f.distance, kFar)) {
    f.far = 0;
    if (f.parked != 1) scene.enlist(slot);
  } else {
    f.far = 1;
    if (f.parked == 0) {
      // The event depends on delist's result, so an entry that was not listed sends none.
      if (scene.delist(slot)) entry::push_event(cx.events, {.slot = slot, .kind = 6});
      const std::int32_t w = f.placement.group_word;
      // A group word other than 0 and -1 parks the entry, and coming back into range then no
      // longer enlists it here. With 0 or -1 the flag stays 0 and the entry returns to the lists
      // when the player is near enough.
      f.parked = w != 0 && w != -1 ? 1 : 0;
    }
  }
  // 5. The fade.
  fade(f);
}

}  // namespace

// The context.
std::array<std::int32_t, 4> EntryCx::key() const { return {area_kind, id_for(area_kind), further[0], further[1]}; }
// Kinds 0 to 2 have an id of their own; for another kind the key carries 0.
std::int32_t EntryCx::id_for(std::int32_t k) const {
  return k >= 0 && k < 3 ? ids[static_cast<std::size_t>(k)] : 0;
}
namespace {
// Turns a missing part of the context into a fatal stop that names it, so the accessors below can
// return references.
template <class T>
T& need(T* p, const char* what) {
  if (p == nullptr) tovel::fatal(fmt::format("an entry context without its {}", what));
  return *p;
}
}  // namespace
const Tables& EntryCx::tables_ref() const { return need(tables, "tables"); }
Scene& EntryCx::scene_ref() const { return need(scene, "scene"); }
std::vector<EnemyState>& EntryCx::states_ref() const { return need(enemy_states, "enemy states"); }
EntryWorld& EntryCx::world_ref() const { return need(world, "world"); }
Rand& EntryCx::random_ref() const { return need(random, "random source"); }
SaveData& EntryCx::save_ref() const { return need(save, "save image"); }

void entry::push_event(std::vector<EntryEvent>& events, EntryEvent event) { events.push_back(std::move(event)); }

void EntryCx::push_placing(EntryEvent event, const EntryBody& body) {
  // The stop comes before the vector grows past 65535, so the count written to the event's 16-bit
  // field never wraps.
  if (bodies.size() >= 0xFFFFu) tovel::fatal("an entry call past 65535 placing events");
  bodies.push_back(body);
  // The number is taken after the push and therefore counts from 1, which leaves 0 free for events
  // without a body. body_of subtracts the 1 again.
  event.body = static_cast<std::uint16_t>(bodies.size());
  events.push_back(std::move(event));
}

// The reference points into bodies, so it must not be kept across a push_placing, which may move
// them.
const EntryBody& EntryCx::body_of(const EntryEvent& event) const {
  static constexpr EntryBody kNoBody{};
  if (event.body == 0) return kNoBody;
  if (event.body > bodies.size()) {
    tovel::fatal(fmt::format("an entry event names body {} of the call's {}", event.body, bodies.size()));
  }
  return bodies[event.body - 1u];
}

EntryBoxState EntryBoxState::make(const EntryPlacement& placement) {
  EntryBoxState s;
  s.placement = placement;
  return s;
}

// The chains.
EntryChains EntryChains::make(const EntryCx& cx) {
  EntryChains chains;
  chains.key = cx.key();
  return chains;
}

// Slot 5 makes both arrays at least 6 long. A resize may move their elements, so references into
// nodes or entries do not outlast this call.
void EntryChains::cover(Slot slot) {
  if (nodes.size() <= slot) nodes.resize(slot + 1);
  if (entries.size() <= slot) entries.resize(slot + 1);
}

// Appends at the tail, so walk and step meet slots in the order they were linked. The node is
// overwritten, so the slot must not be in a chain already. The entry itself is not set here;
// restore stores it before linking.
void EntryChains::link(std::size_t chain, Slot slot) {
  cover(slot);
  Chain& c = chains.at(chain);
  nodes[slot] = Node{c.tail, std::nullopt};
  if (c.tail) nodes.at(*c.tail).next = slot;
  else c.head = slot;
  c.tail = slot;
  ++c.count;
}

void EntryChains::remove(std::size_t chain, EntryCx& cx, Slot slot) {
  check_entry_slot(*this, slot);
  // 1. Out of the chain, its neighbours joined; a slot the chain does not hold stays out.
  Chain& c = chains.at(chain);
  Node& node = nodes[slot];
  // The head is the one member without a prev, so it is recognised by the chain's head instead. A
  // node does not record its chain, so the caller has to pass the one the slot was linked in.
  if (node.prev || c.head == slot) {
    if (node.prev) nodes.at(*node.prev).next = node.next;
    else c.head = node.next;
    if (node.next) nodes.at(*node.next).prev = node.prev;
    else c.tail = node.prev;
    // The cleared node makes a second removal pass over the unlinking.
    node = Node{};
    --c.count;
  }
  // 2. The entry taken away; a foe's state with it.
  Entry taken = std::exchange(entries[slot], EmptyEntry{});
  // The slot was emptied by the exchange above, so removing it again ends here and sends no second
  // set of events.
  if (std::holds_alternative<EmptyEntry>(taken)) return;
  HitVolume volume;
  std::int32_t id = 0;
  if (std::holds_alternative<FoeEntry>(taken)) {
    // The state is moved out and an absent one left behind; its volume and id are kept for the
    // steps below.
    EnemyState state = std::exchange(foe_state(cx, slot), EnemyState{});
    volume = state.volume;
    id = state.id;
  } else {
    const EntryBoxState* box = std::holds_alternative<CircleEntry>(taken) ? std::get<CircleEntry>(taken).state.get()
                                                                          : std::get<ObjectEntry>(taken).state.get();
    if (box != nullptr) {
      volume = box->volume;
      id = box->id;
    }
  }
  // 3. What the world hears of it.
  entry::push_event(cx.events, {.slot = slot, .kind = 7, .value = id});
  // A volume that was never registered, or was withdrawn by match_key, is not withdrawn again.
  if (volume.registered != 0) cx.world_ref().set_volume(slot, volume, false);
  Scene& scene = cx.scene_ref();
  if (scene.contains(slot)) {
    scene.delist(slot);
    entry::push_event(cx.events, {.slot = slot, .kind = 6});
  }
}

// Callers get a copy of the slots, so prune and remove_foe_by_id can remove entries while going
// through it.
std::vector<Slot> EntryChains::walk(std::size_t chain) const {
  std::vector<Slot> out;
  each(chain, [&](Slot slot) { out.push_back(slot); });
  return out;
}

void EntryChains::step(EntryCx& cx, EntryObject& hooks) {
  for (std::size_t chain = 0; chain < 3; ++chain) {
    std::optional<Slot> at = chains[chain].head;
    // The count from before the pass bounds it: if the first of three entries links a fourth, the
    // pass still makes three visits and the new one waits for the next frame.
    const std::int32_t count = chains[chain].count;
    for (std::int32_t n = 0; at && n < count; ++n) {
      const Slot slot = *at;
      check_entry_slot(*this, slot);
      // The next link first: the step may remove this slot.
      at = nodes[slot].next;
      const Entry& entry = entries[slot];
      if (std::holds_alternative<EmptyEntry>(entry)) continue;
      if (std::holds_alternative<FoeEntry>(entry)) {
        const std::vector<EnemyState>& states = cx.states_ref();
        // An entry outside the current key stays linked but gets neither its presence step nor its
        // own step.
        if (slot >= states.size() || !states[slot].present() || states[slot].in_key != 1) continue;
      } else if (const EntryBoxState* box = boxed(slot); box == nullptr || box->in_key != 1) {
        continue;
      }
      // Presence runs first, so the entry's own step reads this frame's distance, bearing, near
      // and far.
      entry::presence(*this, cx, slot);
      bool done = false;
      if (chain == kFoes) done = hooks.step_foe(*this, cx, slot);
      else if (chain == kCircles) done = entry::step_circle(*this, cx, hooks, slot);
      else done = hooks.step_object(*this, cx, slot);
      // The step routines report that an entry is done, and the removal happens here once they
      // have returned.
      if (done) remove(chain, cx, slot);
    }
  }
}

// Decides whether an entry belongs to the current key, and brings its volume and height in line
// with that.
void EntryChains::match_key(EntryCx& cx, Slot slot) {
  with_fields(*this, cx, slot, [&](auto& f, std::uint32_t&) {
    const std::uint8_t in = f.placement.key == key ? 1 : 0;
    f.in_key = f.in_key_copy = in;
    EntryWorld& world = cx.world_ref();
    // The world is told on a change alone, and registered records what it was last told.
    if (in != f.volume.registered) {
      world.set_volume(slot, f.volume, in != 0);
      f.volume.registered = in;
    }
    // A ground value of -1 asks for the height to be taken from the world, and that is done just
    // for entries in the key.
    if (f.placement.ground != -1 || in == 0) return;
    Chara& body = cx.scene_ref().at(slot);
    std::uint32_t z = world.ground_height(body.pos, kEntryGroundMask);
    if (f.placement.mode == 1 && f.placement.kind == kCircleKind) z = ps2f::add(z, kCircleLift);
    body.pos.z = z;
    f.placement.position = body.pos;
    // The centre is taken after the new z is in place, since it is derived from the position.
    body.center = world.near_point(body.pos);
  });
}

// With all set, the three chains are emptied. Otherwise a foe goes when its group word is neither
// 0 nor -1, and an object goes for the same reason or because it is fading out; circles stay. A
// group word of 3 drops a foe, while -1 keeps it. The result holds the heads that are left.
std::array<std::optional<Slot>, 3> EntryChains::prune(EntryCx& cx, bool all) {
  for (std::size_t chain = 0; chain < 3; ++chain) {
    for (const Slot slot : walk(chain)) {
      bool drop = all;
      if (!all && chain == kFoes) {
        const std::vector<EnemyState>& states = cx.states_ref();
        if (slot < states.size() && states[slot].present()) {
          const std::int32_t w = states[slot].placement.group_word;
          drop = w != 0 && w != -1;
        }
      } else if (!all && chain == kObjects) {
        if (const EntryBoxState* box = boxed(slot)) {
          const std::int32_t w = box->placement.group_word;
          drop = (w != 0 && w != -1) || box->fade_mode == 2;
        }
      }
      if (drop) remove(chain, cx, slot);
    }
  }
  return {chains[0].head, chains[1].head, chains[2].head};
}

// Copies body, entry and any present state in chain order and changes nothing in the chains. The
// slots are recorded beside the copies, index for index.
EntryChains::Snapshot EntryChains::snapshot(const EntryCx& cx) const {
  Snapshot out;
  const Scene& scene = cx.scene_ref();
  const std::vector<EnemyState>& states = cx.states_ref();
  for (std::size_t chain = 0; chain < 3; ++chain) {
    for (const Slot slot : walk(chain)) {
      check_entry_slot(*this, slot);
      // A part's shared block comes from its owner; one lent out cannot be read.
      Chara body = scene.lent_copy(slot).get();
      if (const FoeRecord* foe = body.foe(); foe != nullptr && foe->shared.state == SharedState::Elsewhere) {
        tovel::fatal(kUnlentSnapshot);
      }
      std::optional<EnemyState> state;
      if (slot < states.size() && states[slot].present()) state = states[slot];
      out.lists[chain].push_back(Saved{std::move(body), entries[slot], std::move(state)});
      out.slots[chain].push_back(slot);
    }
  }
  return out;
}

// Appends the saved entries at fresh slots at the end of the scene, so old slot numbers no longer
// apply and the returned list gives the new ones. Chain order is kept because entries are linked
// in the order they were saved.
std::vector<Slot> EntryChains::restore(EntryCx& cx, const Snapshot& saved) {
  Scene& scene = cx.scene_ref();
  std::vector<EnemyState>& states = cx.states_ref();
  std::vector<Slot> restored;
  for (std::size_t chain = 0; chain < 3; ++chain) {
    for (const Saved& s : saved.lists[chain]) {
      const Slot slot = scene.slot_count();
      cover(slot);
      // Has to come before states[slot] is indexed, as the vector must reach the new slot by then.
      scene.store_chara(states, slot, s.body);
      states[slot] = s.state.value_or(EnemyState{});
      entries[slot] = s.entry;
      // A box that names its own slot is pointed at the new one; one without such a number stays
      // without.
      if (EntryBoxState* box = boxed(slot); box != nullptr && box->own_slot) box->own_slot = slot;
      link(chain, slot);
      restored.push_back(slot);
    }
  }
  // A second pass, so each entry is stored and linked before its key, volume and ground height are
  // settled.
  for (const Slot slot : restored) match_key(cx, slot);
  return restored;
}

std::optional<Slot> EntryChains::remove_foe_by_id(EntryCx& cx, std::int16_t id) {
  const Scene& scene = cx.scene_ref();
  for (const Slot slot : walk(kFoes)) {
    if (slot >= scene.slot_count()) continue;
    const CharaHead& head = scene.at(slot).head();
    // The id counts just for a body with one of these two flag bits, and the first match in chain
    // order is the one removed.
    if ((head.flags & 0x60u) != 0 && head.char_id == id) {
      remove(kFoes, cx, slot);
      return slot;
    }
  }
  return std::nullopt;
}

// The entry routines.
void entry::presence(EntryChains& chains, EntryCx& cx, Slot slot) {
  with_fields(chains, cx, slot, [&](auto& f, std::uint32_t& heading) { presence_of(cx, slot, f, heading); });
}

// An unset slot is ignored. A present foe state takes precedence over a box, and a slot with
// neither is left alone.
void entry::clear_drop(EntryChains& chains, std::vector<EnemyState>& states, std::optional<Slot> slot) {
  if (!slot) return;
  if (*slot < states.size() && states[*slot].present()) {
    states[*slot].placement.group_kind = 0;
  } else if (EntryBoxState* box = chains.boxed(*slot)) {
    box->placement.group_kind = 0;
  }
}

// The flag is written in any case, but delisting is tried only from 0, so changing one parked
// value to another leaves the lists alone.
void entry::park(std::uint8_t& flag, Scene& scene, std::vector<EntryEvent>& events, Slot slot, std::uint8_t value) {
  if (flag == 0 && scene.delist(slot)) push_event(events, {.slot = slot, .kind = 6});
  flag = value;
}

// Uses the same formula as the presence step but works the bearing out afresh, without the table
// of sights.
std::uint32_t entry::bearing_to_reference(const BattleWorld& world, const ps2f::Vec4& point) {
  return bearing_of_offset(world.near_point(point));
}

std::optional<Slot> entry::remove_by_id(EntryChains& chains, EntryCx& cx, std::int16_t id) {
  return chains.remove_foe_by_id(cx, id);
}

}  // namespace tovel::battle
