/*
 * Keeps the battle's characters in one vector of slots, while three side lists hold slot numbers
 * into it. A foe may keep its stats in another slot, so readers of stats first resolve the owning
 * slot and then read the block there. To let code change such a foe as if it held its own stats,
 * the block is moved into it and must be moved back by the matching call. The end of an action
 * works on the bare slots: the skill's end first, then the SP cost, then the wait for the clip.
 */
#include "tovel/battle/scene.h"

#include <algorithm>

#include <fmt/core.h>

#include "tovel/battle/enemy_motion.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/fatal.h"

namespace tovel::battle {
namespace {

// Flags that carry both sides count as party, and flags with neither go to the others.
SlotList& list_of(Scene& scene, std::uint32_t sides) {
  if (sides & kPartySides) return scene.party;
  if (sides & kFoeSides) return scene.foes;
  return scene.others;
}

constexpr char kUnlentRead[] = "a shared param read without Scene::lend";

void check_slot(const Scene& scene, Slot slot) {
  if (slot >= scene.slots.size()) {
    tovel::fatal(fmt::format("scene slot {} past the scene's {} slots", slot, scene.slots.size()));
  }
}

}  // namespace

void SlotList::push_back(Slot slot) {
  items_.push_back(slot);
  // High slots are only tallied together, which keeps counts_ at no more than kCounted entries
  // however large a slot number gets.
  if (slot >= kCounted) {
    ++far_;
    return;
  }
  if (slot >= counts_.size()) counts_.resize(slot + 1, 0);
  // A count rather than a flag, so that a slot pushed twice is still held after one erase.
  ++counts_[slot];
}

SlotList::const_iterator SlotList::erase(const_iterator at) {
  // The slot is read first because erasing from items_ invalidates the iterator.
  const Slot slot = *at;
  if (slot >= kCounted) --far_;
  else --counts_[slot];
  return items_.erase(at);
}

void SlotList::clear() {
  items_.clear();
  counts_.clear();
  far_ = 0;
}

bool SlotList::holds(Slot slot) const {
  if (slot < counts_.size()) return counts_[slot] != 0;
  // A slot below kCounted but past the counts was never pushed since the last clear, so it is
  // answered without a search. The items are searched only for a high slot while some high slot is
  // listed.
  return far_ != 0 && slot >= kCounted && std::ranges::find(items_, slot) != items_.end();
}

void Scene::past_the_slots(Slot slot) const {
  tovel::fatal(fmt::format("scene slot {} past the scene's {} slots", slot, slots.size()));
}

// The new slot's number is the size before the push. A list number above 2 stores the character
// without listing it anywhere.
Slot Scene::push(Chara chara, std::uint8_t list) {
  const Slot slot = slots.size();
  slots.push_back(std::move(chara));
  if (list == 0) party.push_back(slot);
  else if (list == 1) foes.push_back(slot);
  else if (list == 2) others.push_back(slot);
  return slot;
}

bool Scene::contains(Slot slot) const { return party.holds(slot) || foes.holds(slot) || others.holds(slot); }

// The party bits are tested first, so a mask with both sides gives the party alone. No value means
// that the mask names neither side, which differs from an empty list.
std::optional<std::vector<Slot>> Scene::members_of(std::uint8_t mask) const {
  if ((mask & 0x06) != 0) return party.items();
  if ((mask & kFoeBits) != 0) return foes.items();
  return std::nullopt;
}

bool Scene::enlist(Slot slot) {
  SlotList& list = list_of(*this, at(slot).head().flags);
  // The test covers all three lists, so a slot whose flags have changed sides is not listed a
  // second time.
  if (contains(slot)) return false;
  list.push_back(slot);
  return true;
}

bool Scene::delist(Slot slot) {
  if (!contains(slot)) return false;
  // The flags as they are now pick the list to erase from. A slot still listed under its former
  // side is not found there, stays listed, and the answer is false.
  SlotList& list = list_of(*this, at(slot).head().flags);
  const auto it = std::ranges::find(list, slot);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

// The slot just past the end appends, and an existing one is overwritten. Growing the states here
// lets spawn_foe write states[slot] right after.
void Scene::store_chara(std::vector<EnemyState>& states, Slot slot, Chara chara) {
  if (slot == slots.size()) slots.push_back(std::move(chara));
  else at(slot) = std::move(chara);
  if (states.size() < slots.size()) states.resize(slots.size());
}

std::optional<Slot> Scene::find_by_id(std::uint32_t mask, std::int16_t id) const {
  // One list is searched, even for a mask that names several sides; lists_id, by contrast, goes
  // through each side the mask names.
  const SlotList& list = (mask & kPartySides) ? party : (mask & kFoeSides) ? foes : others;
  for (const Slot slot : list) {
    const CharaHead& head = at(slot).head();
    if ((head.flags & mask) != 0 && head.char_id == id) return slot;
  }
  return std::nullopt;
}

// The redirection is followed for one step, not along a chain. Characters that are no foe, and
// foes holding their own stats, answer with their own slot.
Slot Scene::reached(Slot slot) const {
  const FoeRecord* foe = at(slot).foe();
  if (foe == nullptr || foe->shared.state != SharedState::Elsewhere) return slot;
  // The redirection names a slot of this scene; one past it is a broken invariant.
  check_slot(*this, foe->shared.slot);
  return foe->shared.slot;
}

Scene::ParamView Scene::param(Slot slot) const {
  const Chara& asked = at(slot);
  // The tag tells the kind of the slot asked for, even when the block comes from another slot.
  const std::size_t tag = asked.source.index();
  if (const Param* m = asked.member()) return {&m->current, tag};
  if (asked.foe() != nullptr) {
    const FoeRecord* owner = at(reached(slot)).foe();
    if (owner == nullptr) tovel::fatal(kUnlentRead);
    return {&owner->shared.read().current, tag};
  }
  return {&std::get<InlineRecord>(asked.source).block, tag};
}

std::optional<Scene::StatBlocks> Scene::stat_block(Slot slot) const {
  const Chara& asked = at(slot);
  if (const Param* m = asked.member()) return StatBlocks{&m->mods, &m->mod_timers};
  if (asked.foe() == nullptr) return std::nullopt;
  const FoeRecord* owner = at(reached(slot)).foe();
  if (owner == nullptr) tovel::fatal(kUnlentRead);
  const FoeStats& stats = owner->shared.read();
  return StatBlocks{&stats.mods, &stats.mod_timers};
}

const FoeStats* Scene::shared_param(Slot slot) const {
  const FoeRecord* owner = at(reached(slot)).foe();
  // An owner that is no foe gives null here, where param and stat_block stop the program.
  return owner == nullptr ? nullptr : &owner->shared.read();
}

FoeStats* Scene::shared_param_write(Slot slot) {
  FoeRecord* owner = at(reached(slot)).foe();
  return owner == nullptr ? nullptr : &owner->shared.write();
}

// A foe with stats elsewhere is copied and the owner's stats put into the copy, so the caller
// reads one whole character while the scene stays unchanged. Otherwise the view is of the slot
// itself, without a copy.
Scene::LentView Scene::lent_copy(Slot slot) const {
  const Chara& part = at(slot);
  const Slot owner = reached(slot);
  const FoeRecord* owner_foe = owner == slot ? nullptr : at(owner).foe();
  if (owner_foe == nullptr) return LentView::of(part);
  Chara copy = part;
  copy.foe()->shared = SharedParam{SharedState::Here, 0, owner_foe->shared.read()};
  return LentView::owning(std::move(copy));
}

std::optional<Slot> Scene::begin_lend(Slot slot) {
  const Slot owner = reached(slot);
  // No value means nothing was moved, so there is nothing for end_lend to give back.
  if (owner == slot) return std::nullopt;
  // The owner's block moves into the part; the owner points at the part meanwhile, so
  // any other part that shares the block stops when read through the scene. An owner
  // that is no foe has no block to move.
  FoeRecord* owner_foe = at(owner).foe();
  if (owner_foe == nullptr) return std::nullopt;
  // With part 5 and owner 3, slot 5 now holds the block and slot 3 points at 5, so a read of slot
  // 3 still finds it.
  SharedParam taken = std::exchange(owner_foe->shared, SharedParam{SharedState::Elsewhere, slot, {}});
  at(slot).foe()->shared = std::move(taken);
  return owner;
}

// Needs the owner that begin_lend returned for this slot. Changes made to the block meanwhile
// travel back with it, and the part points at its owner again.
void Scene::end_lend(Slot slot, Slot owner) {
  SharedParam taken = std::exchange(at(slot).foe()->shared, SharedParam{SharedState::Elsewhere, owner, {}});
  at(owner).foe()->shared = std::move(taken);
}

namespace {

// The party side's bits that pay SP and wait for their clip.
constexpr std::uint32_t kPaysSp = 0x05;

std::int32_t sp_cost(const Tables& tables, std::int32_t skill) {
  const SkillRow* row = tables.skill(skill);
  return row == nullptr ? 0 : row->sp_cost;
}

}  // namespace

// True means the action is finished, false that it has still to wait. The skill's end is run once
// per call, and an answer of 2 from it leaves before any SP or command is touched.
bool end_of_action(std::vector<Chara>& slots, const Tables& tables, const ActionEnd& end, const SkillEnd& skill_end) {
  if (end.actor >= slots.size()) {
    tovel::fatal(fmt::format("scene slot {} past the scene's {} slots", end.actor, slots.size()));
  }
  // 1. No target: the skill's end alone.
  if (!end.target) return skill_end(slots[end.actor]) != 2;
  // 2. The skill's end on the acting slot; a target other than the actor is taken for
  // writing beside it and pays in its place.
  Chara* payer = nullptr;
  std::int32_t answer = 0;
  if (*end.target == end.actor) {
    answer = skill_end(slots[end.actor]);
    payer = &slots[end.actor];
  } else {
    // Both slots are held for writing at once, which needs two different slots; the branch above
    // takes the case where they are the same.
    auto [actor, target] = borrow_two_slots(slots, end.actor, *end.target);
    answer = skill_end(actor);
    payer = &target;
  }
  if (answer == 2) return false;
  // 3. The SP cost, never below 0.
  const bool party_side = (payer->head().flags & kPaysSp) != 0;
  if (answer == 1 && end.action == 0 && party_side) {
    // The subtraction is done in 64 bits and clamped before narrowing: 30 SP less a cost of 45
    // leaves 0, not -15.
    const std::int64_t left = std::int64_t{payer->sp} - sp_cost(tables, end.skill);
    payer->sp = static_cast<std::int16_t>(std::clamp<std::int64_t>(left, 0, INT16_MAX));
  } else if (end.action != 0 && end.action != 2) {
    // Actions other than 0 and 2 end here, without waiting for the clip or clearing the payer's
    // command.
    return true;
  }
  // 4. A party slot waits for its clip to end before its command is cleared.
  if (!party_side) return true;
  if (payer->clip_ended == 0) return false;
  payer->skill = 0;
  payer->skill_mode = 0;
  return true;
}

}  // namespace tovel::battle
