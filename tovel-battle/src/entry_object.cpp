// The entry chains' hosts: the world's default entry object, and the battle's wrapper that
// runs a foe's motion with the records it leaves, and the gimmicks of objects.
#include "tovel/battle/entry_object.h"

#include "tovel/battle/races.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/spawn.h"
#include "tovel/data/fatal.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/savedata.h"

namespace tovel::battle {
namespace {
constexpr std::int32_t kDropCue = 215;
}  // namespace

// This default takes no account of the race: whichever one is asked for, the foe is built by
// races::default_foe from its placement and slot.
FoeBuild EntryObject::make_foe(EntryCx& cx, std::uint32_t /*race*/, const EntryPlacement& placement, Slot slot) {
  return races::default_foe(cx, placement, slot);
}

ObjectBuild EntryObject::make_object(EntryCx& cx, const EntryPlacement& placement, Slot /*slot*/) {
  return {entry::object_body(cx, placement), Box<EntryBoxState>(EntryBoxState::make(placement))};
}

namespace enemy_motion {

// Kinds 7 and 8 are only noted down here; step_foe carries them out once the motion has returned,
// in the order they were pushed. A missing record list or world drops the event silently, while a
// defeat without its save or tables is fatal.
void apply_event(Sink& sink, Slot slot, const Event& event) {
  switch (event.kind) {
    case 5:
      if (sink.save == nullptr || sink.tables == nullptr) tovel::fatal("a defeat without its save image");
      entry_save::count_defeat(*sink.save, *sink.tables, event.foe_kind);
      entry_save::set_defeat_values(*sink.save, *sink.tables, event.foe_kind, sink.values);
      return;
    case 7:
      if (sink.records) sink.records->push_back({Record::Kind::Drop, {}, 0});
      return;
    case 8:
      if (sink.records) sink.records->push_back({Record::Kind::Summon, event.placement, event.value});
      return;
    default:
      if (sink.world) sink.world->post_command(slot, event.command, event.frame);
  }
}

}  // namespace enemy_motion

namespace gimmick {
// Answering kNotHandled is what makes step_object fall back to the wrapped entry object.
std::int32_t not_handled(EntryChains&, EntryCx&, Slot) { return kNotHandled; }
std::optional<ObjectBuild> no_build(EntryCx&, const EntryPlacement&, Slot) { return std::nullopt; }
}  // namespace gimmick

ps2f::Vec4 GimmickWorld::keep_near(const ps2f::Vec4& point) const {
  const EntryWorld& world = cx_.world_ref();
  return world.wrap_point(world.near_point(point));
}

std::uint32_t GimmickWorld::next_random() { return cx_.random_ref().next_u32(); }

bool BattleEntryObject::step_foe(EntryChains& chains, EntryCx& cx, Slot slot) {
  std::vector<EnemyState>& states = cx.states_ref();
  // 1. The foes the motion counts as near.
  std::int32_t near = 0;
  // The count is taken before the state leaves the list, so the stepping foe counts itself when it
  // is on the chain and meets the test.
  chains.each(EntryChains::kFoes, [&](Slot s) {
    if (s < states.size() && states[s].present() && states[s].in_key == 1 && states[s].far == 0) ++near;
  });
  // 2. One frame of motion with the state taken out of the list.
  if (slot >= states.size() || !states[slot].present()) tovel::fatal("an enemy's state");
  // During the motion the list holds a default EnemyState at this slot; the real one is reachable
  // only through the reference passed in.
  EnemyState state = std::exchange(states[slot], EnemyState{});
  std::vector<enemy_motion::Record> records;
  enemy_motion::Sink sink{cx.world, cx.save, cx.tables, &records, defeat_values};
  const std::int32_t answer = motion_(cx, slot, state, near, sink);
  // The state must be back before the records are replayed, because drop_object reads it from the
  // list and is fatal when it is not present.
  cx.states_ref()[slot] = std::move(state);
  // 3. The summons and drops it left.
  for (const enemy_motion::Record& r : records) {
    // Records after an End are discarded, even summons and drops.
    if (r.kind == enemy_motion::Record::Kind::End) break;
    if (r.kind == enemy_motion::Record::Kind::Drop) {
      entry::drop_object(chains, cx, *this, slot);
      continue;
    }
    const entry::SpawnResult spawned = entry::step_member(chains, cx, *this, r.placement, 1);
    // A summon that yields no slot is skipped whole, including its kind 17 event.
    if (!spawned.spawned || !spawned.last) continue;
    const Slot n = *spawned.last;
    std::vector<EnemyState>& now = cx.states_ref();
    // The bound and presence test guard only the state writes; the event below is pushed either
    // way.
    if (n < now.size() && now[n].present()) {
      now[n].alpha = {ps2f::kOne, ps2f::kOne};
      cx.scene_ref().at(n).state = 1;
      now[n].summon = r.value;
      // The summon value is the new foe's entrance.
      now[n].spawn_timer = r.value;
    }
    entry::push_event(cx.events, {.slot = n, .kind = 17});
  }
  return answer == 1;
}

// The gimmick gets the first say. Its answer of 1 gives true, kNotHandled passes the step to the
// inner object, and any other answer gives false.
bool BattleEntryObject::step_object(EntryChains& chains, EntryCx& cx, Slot slot) {
  const std::int32_t answer = gimmick_step_(chains, cx, slot);
  if (answer == gimmick::kNotHandled) return inner_.step_object(chains, cx, slot);
  return answer == 1;
}

FoeBuild BattleEntryObject::make_foe(EntryCx& cx, std::uint32_t race, const EntryPlacement& placement, Slot slot) {
  return inner_.make_foe(cx, race, placement, slot);
}

ObjectBuild BattleEntryObject::make_object(EntryCx& cx, const EntryPlacement& placement, Slot slot) {
  return inner_.make_object(cx, placement, slot);
}

std::optional<ObjectBuild> BattleEntryObject::build_object(EntryCx& cx, const EntryPlacement& placement, Slot slot) {
  return gimmick_build_(cx, placement, slot);
}

// Hooks that are not a BattleEntryObject have no gimmicks to build, so the caller gets an empty
// result.
std::optional<ObjectBuild> gimmick_build(EntryObject& hooks, EntryCx& cx, const EntryPlacement& placement, Slot slot) {
  if (auto* battle = dynamic_cast<BattleEntryObject*>(&hooks)) return battle->build_object(cx, placement, slot);
  return std::nullopt;
}

void entry::drop_object(EntryChains& chains, EntryCx& cx, EntryObject& hooks, Slot slot) {
  const std::vector<EnemyState>& states = cx.states_ref();
  if (slot >= states.size() || !states[slot].present()) tovel::fatal("an enemy's state");
  const EnemyState& foe = states[slot];
  // This return comes before any random draw, so a foe with group kind 0 leaves the generator's
  // sequence untouched.
  if (foe.placement.group_kind == 0) return;
  // One time in four.
  if ((cx.random_ref().next_u32() & 3) != 0) return;
  // The second draw happens only when the first one passes. A first draw of 8 passes (8 & 3 is 0),
  // and a second draw of 7 then gives kind 1 (7 & 1).
  const std::uint32_t kind = cx.random_ref().next_u32();
  const ps2f::Vec4 at = cx.scene_ref().at(slot).pos;
  EntryPlacement p;
  p.position = at;
  p.tilt = foe.tilt;
  p.heading = foe.heading;
  p.scale = foe.scale;
  p.save_bit = p.group_mode = p.group_kind = p.group_size = -1;
  p.mode = 1;
  p.kind = static_cast<std::int32_t>(kind & 1);
  p.key = foe.placement.key;
  p.cell = foe.placement.cell;
  p.group_word = 1;
  p.ground = -1;
  // The foe is a reference into the state list, so all that is needed from it has been copied into
  // p by now, and nothing below reads it again.
  pick_foe_kind(chains, cx, hooks, p);
  // Both events carry the foe's slot, not one for the drop, and are pushed whatever came of the
  // call above.
  push_event(cx.events, {.slot = slot, .kind = 4, .position = at});
  push_event(cx.events, {.slot = slot, .kind = 3, .position = at, .value = kDropCue});
}

}  // namespace tovel::battle
