// Tessik's leaves' holder (system kind 8): the twelve leaf slots, their bodies lent out
// of their slots for Tessik's frame, each leaf's frame, the anchors on Tessik's model,
// and the names of the leaf and light objects world combat lists for the leaves out. Also
// the three answers Tessik gives its leaves.
#include <fmt/format.h>

#include "boss/tessik/detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/chara.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::tessik {

using namespace detail;

namespace {

// The first name has no number and the rest have two digits: index 0 gives OBJ_ex31leaf, index 3
// gives OBJ_ex31leaf03.
std::string numbered(std::string_view base, std::size_t i) {
  return i == 0 ? std::string(base) : fmt::format("{}{:02}", base, i);
}

// Whether the slot's body has its leaf out.
bool slot_leaf_out(BattleCtx& ctx, Slot slot) {
  // Looks in the slot itself, so it must run while the bodies are at home and not on loan to the
  // holder. A slot with no foe, no body or no leaf system counts as not out; a slot past the scene
  // is fatal.
  if (slot >= ctx.scene->slot_count()) tovel::fatal("index out of bounds: a leaf slot past the scene");
  const FoeRecord* foe = ctx.scene->at(slot).foe();
  if (foe == nullptr || !foe->boss) return false;
  for (const auto& [kind, system] : foe->boss->systems) {
    if (kind != kLeafKind) continue;
    const auto* s = dynamic_cast<const LeafState*>(system.owned.get());
    return s != nullptr && s->armed != 0;
  }
  return false;
}

const TessikState* own_of(const Boss& body) {
  for (const auto& [kind, system] : body.systems) {
    if (kind == kOwnKind) return dynamic_cast<const TessikState*>(system.owned.get());
  }
  return nullptr;
}

// Unlike own_of, which answers null, a missing state is fatal here, since the leaves' steps take
// it by reference.
TessikState& own_among(BossSystems& others) {
  for (auto& [kind, system] : others) {
    if (kind != kOwnKind) continue;
    if (auto* s = dynamic_cast<TessikState*>(system.owned.get())) return *s;
  }
  tovel::fatal("Tessik's def has its own");
}

void prepare_holder(BossSystem& system, Boss& body, BattleCtx& ctx) {
  auto* leaves = dynamic_cast<TessikLeaves*>(system.owned.get());
  if (leaves == nullptr) tovel::fatal("a system the def names");
  prepare_leaves(*leaves, body, ctx);
}

void step_holder(BossSystem& system, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  auto* leaves = dynamic_cast<TessikLeaves*>(system.owned.get());
  if (leaves == nullptr) tovel::fatal("a system the def names");
  leaves_step(*leaves, phase, part, others, ctx);
}

}  // namespace

const BossSystemOps kLeavesOps{prepare_holder, step_holder, nullptr};

// Of the loan only the number of entries counts, not what is in the bodies. same() compares these
// same three things, so a field added to one belongs in the other.
void TessikLeaves::hash(StateHash& h) const { h.add(slots, lent.stations, lent.entries.size()); }

bool TessikLeaves::same(const SystemState& other) const {
  const auto* o = dynamic_cast<const TessikLeaves*>(&other);
  return o != nullptr && o->slots == slots && o->lent.stations == lent.stations &&
         o->lent.entries.size() == lent.entries.size();
}

std::string leaf_object(std::size_t i) { return numbered("OBJ_ex31leaf", i); }
std::string light_object(std::size_t i) { return numbered("OBJ_ex31ligh", i); }

// The phase numbers are not an order: 2 and 8 work on the entries that 11 takes out of the slots
// and 12 gives back, so they find nothing unless 11 has run first.
void leaves_step(TessikLeaves& leaves, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  switch (phase) {
    case 3:
      if (!ctx.model_point) return;
      for (std::size_t i = 0; i < kStations; ++i) {
        // A point the model does not give leaves that station at its last known place.
        if (std::optional<ps2f::Vec4> p = ctx.model_point(ctx.current, leaf_object(i))) leaves.lent.stations[i] = *p;
      }
      return;
    case 11:
      leaves.lent.entries.clear();
      for (const Slot slot : leaves.slots) {
        if (slot >= ctx.scene->slot_count()) tovel::fatal("index out of bounds: a leaf slot past the scene");
        if (std::optional<boss::LentPart> taken = boss::LentPart::take(*ctx.scene, slot, kLeafKind)) {
          // A slot that yields nothing is skipped, so an entry's index counts the bodies taken and
          // need not match its place in `slots`. The steps and orders use the entry index.
          leaves.lent.entries.push_back(std::move(*taken));
        }
      }
      return;
    case 2: {
      TessikState& state = own_among(others);
      for (std::size_t i = 0; i < leaves.lent.entries.size(); ++i) {
        BossPart& leaf = leaves.lent.entries[i].body->part;
        if (leaf.hold != 0) continue;
        // Set before the step, so a leaf stays hidden only if its own step clears this again in
        // the same frame.
        leaf.shown = 1;
        step_leaf(leaves, i, part, state, ctx);
      }
      return;
    }
    case 8:
      for (const boss::LentPart& leaf : leaves.lent.entries) ctx.scene->at(leaf.slot).event_mark = 0;
      return;
    case 12: {
      // The list is moved to a local so the holder is already empty while the bodies go home. The
      // clear is needed because a moved-from vector has no promised contents.
      std::vector<boss::LentPart> back = std::move(leaves.lent.entries);
      leaves.lent.entries.clear();
      for (boss::LentPart& leaf : back) std::move(leaf).give_back(*ctx.scene);
      return;
    }
    default: return;
  }
}

void prepare_leaves(TessikLeaves& leaves, Boss& body, BattleCtx& ctx) {
  // All leaf slots are listed as sub-bodies, out or not. The object names follow only for leaves
  // that are out, and not at all while the marker is set or in act 26.
  body.sub_bodies.insert(body.sub_bodies.end(), leaves.slots.begin(), leaves.slots.end());
  const TessikState* own = own_of(body);
  if (own != nullptr && own->marker) return;
  if (body.part.act == 26) return;
  for (std::size_t i = 0; i < leaves.slots.size(); ++i) {
    if (i >= kStations) tovel::fatal("index out of bounds: a thirteenth leaf slot");
    if (!slot_leaf_out(ctx, leaves.slots[i])) continue;
    body.leaf_objects.push_back(leaf_object(i));
    body.leaf_objects.push_back(light_object(i));
  }
}

void step_leaf(TessikLeaves& leaves, std::size_t index, BossPart& part, TessikState& state, BattleCtx& ctx) {
  if (index >= leaves.lent.entries.size()) tovel::fatal("index out of bounds: a leaf past Tessik's leaf list");
  boss::LentPart& lent = leaves.lent.entries[index];
  Boss& body = *lent.body;
  BossPart& leaf = body.part;
  if (leaf.hold != 0) return;
  const Slot kept = ctx.current;
  // The calls below work on ctx.current, so it names the leaf until the end of the frame. An early
  // return between here and the restore would leave Tessik's later code acting on the leaf.
  ctx.current = lent.slot;
  leaf.collect_notes(ctx, {});
  leaf.track_target(ctx);
  if (leaf.stun != 0) {
    // A stun lasts 61 stepped frames: the counter goes from 1 to 61 and the 61st clears both
    // fields. Flash is held at 0 throughout, that last frame included.
    if (++leaf.stun_counter >= 61) {
      leaf.stun_counter = 0;
      leaf.stun = 0;
    }
    body.flash = 0;
  } else {
    leaf.stun_counter = 0;
  }
  // The step comes before the move and the motion, so a speed, clip or hidden flag it sets counts
  // in this same frame.
  leaf::step(leaves.lent, index, part, state, ctx);
  frame::move_part(leaf, ctx);
  if (leaf.shown != 0) {
    body.step_motion_faded(leaf_of(lent).burst_values);
    (void)leaf.update_view(ctx);
  }
  ctx.current = kept;
}

void leaf_order(TessikLeaves& leaves, std::size_t index, std::int32_t order, BossPart& part, TessikState& state,
                BattleCtx& ctx) {
  leaf::order(leaves.lent, index, order, part, state, ctx);
}

void order_all(TessikLeaves& leaves, std::int32_t order, BossPart& part, TessikState& state, BattleCtx& ctx) {
  // Reaches the entries on loan only, held leaves included; with nothing on loan it does nothing.
  for (std::size_t i = 0; i < leaves.lent.entries.size(); ++i) leaf_order(leaves, i, order, part, state, ctx);
}

void enter_act_27(BossPart& part, BattleCtx& ctx) { start_act(part, ctx, 27, kHeld, true); }
void enter_act_28(BossPart& part, BattleCtx& ctx) { start_act(part, ctx, 28, kHeld, true); }

// One leaf that is not out, or not yet halted, is enough to leave the answer open. An empty list
// passes the loop and counts as landed.
void check_landed(BossPart& part, TessikState& state, LeafList& leaves, BattleCtx& ctx) {
  if (part.act == 27 || part.act == 28) return;
  for (boss::LentPart& leaf : leaves.entries) {
    if (!leaf_out(leaf) || !leaf_halted(leaf)) return;
  }
  state.leaves_landed = 1;
  // Act 30 ends here, going to act 0 under lock 3, unlike the usual idle, which leaves the lock
  // free.
  if (part.act == 30) start_act(part, ctx, 0, kHeld, true);
}

}  // namespace tovel::battle::tessik
