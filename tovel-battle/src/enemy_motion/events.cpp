// The foe step's queue of events and the notes it dispatches on a foe's behalf.
#include "tovel/battle/enemy_motion/events.h"

#include <variant>

#include "tovel/battle/geometry.h"
#include "tovel/battle/races.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::enemy_motion {
namespace {

constexpr char kNoEnemyState[] = "an enemy's state";

// The slot a subject names for the acting slot; none for the target and nobody.
std::optional<Slot> named_slot(const Who& who, Slot acting) {
  if (who.tag == Who::Me) return acting;
  if (who.tag == Who::Char) return who.slot;
  return std::nullopt;
}

void hand_to_sink(FoeMotionCx& cx, Slot slot, const FoeEvent& event) {
  if (cx.sink) cx.sink(cx, slot, event);
}

}  // namespace

void no_enemy_state() { tovel::fatal(kNoEnemyState); }

RaceOf race_of(const Tables& tables, std::int32_t row) {
  const std::int32_t index = races::race_of(tables, row);
  if (index < 0 || index > 22) return {22, index < 0 ? -1 : index};
  return {index, index};
}

std::vector<std::uint64_t> target_keys(const Tables& tables, const Scene& scene, const std::vector<Slot>& candidates,
                                       const ps2f::Vec4& point, std::uint32_t limit, std::uint8_t mode) {
  std::vector<std::uint64_t> keys;
  keys.reserve(candidates.size());
  for (Slot slot : candidates) {
    const Chara& c = scene.at(slot);
    const std::uint32_t dx = ps2f::sub(c.pos.x, point.x), dy = ps2f::sub(c.pos.y, point.y);
    const std::uint32_t d =
        battle_sqrt(tables.volume, ps2f::add(ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)), ps2f::mul(0, 0)));
    if (c.state != 0 || !ps2f::lt(ps2f::abs(d), ps2f::abs(limit))) {
      keys.push_back(0);
      continue;
    }
    const std::uint64_t distance = c.no_loss != 0 && mode != 1 ? 0 : d;
    keys.push_back(distance | (std::uint64_t{static_cast<std::uint16_t>(c.hp)} << 32) |
                   (std::uint64_t{static_cast<std::uint16_t>(c.head().level)} << 48));
  }
  return keys;
}

void push(FoeMotionCx& cx, FoeEvent event) {
  // The queues take turns through the spares; one that first held a single event would
  // grow again in some later, busier frame, so each starts with room for a busy one.
  constexpr std::size_t kQueueRoom = 8;
  if (cx.events.capacity() == 0) cx.events.reserve(kQueueRoom);
  cx.events.push_back(std::move(event));
}

void lend_spares(FoeSpares& spares, FoeMotionCx& cx) {
  cx.events = std::move(spares.events);
  cx.events.clear();
  cx.spare_queues = std::move(spares.queues);
  cx.spare_notes = std::move(spares.notes);
  cx.spare_slots = std::move(spares.slots);
  cx.spare_body_events = std::move(spares.body_events);
}

void take_back_spares(FoeSpares& spares, FoeMotionCx& cx) {
  // Events the frame left unsent are dropped, as they were with a context of its own.
  cx.events.clear();
  spares.events = std::move(cx.events);
  spares.queues = std::move(cx.spare_queues);
  spares.notes = std::move(cx.spare_notes);
  spares.slots = std::move(cx.spare_slots);
  spares.body_events = std::move(cx.spare_body_events);
}

void flush_events(FoeMotionCx& cx, Slot slot) {
  // Most of a foe's frames queue nothing: an empty queue is left in place rather than
  // swapped through the spares.
  if (cx.events.empty()) return;
  std::vector<FoeEvent> queue = std::exchange(cx.events, take_spare(cx.spare_queues));
  for (const FoeEvent& e : queue) {
    if (e.kind == FoeEvent::kEnd) break;
    if (e.kind == 0) {
      dispatch_note(cx, slot, e.note);
    } else if (e.kind == 1) {
      if ((e.flags & 1u) != 0) inflict(cx, slot, e.target, true, slot, kEventMark, 0);
    } else {
      hand_to_sink(cx, slot, e);
    }
  }
  keep_spare(cx.spare_queues, std::move(queue));
}

void dispatch_note(FoeMotionCx& cx, Slot slot, const BattleNote& note) {
  if (const auto* a = std::get_if<note::Affect>(&note)) {
    const std::optional<Slot> target = named_slot(a->on, slot);
    if (!target) return;
    const bool act = a->by.tag == Who::Me || a->by.tag == Who::Char;
    inflict(cx, slot, *target, act, named_slot(a->by, slot), a->kind, a->p.amount);
    return;
  }
  if (const auto* r = std::get_if<note::EnemyRetarget>(&note)) {
    const std::optional<Slot> named = named_slot(r->on, slot);
    if (!named || cx.states == nullptr || *named >= cx.states->size() || !(*cx.states)[*named].present()) return;
    std::vector<FoeEvent> pending = std::exchange(cx.events, take_spare(cx.spare_queues));
    if (cx.ai != nullptr) cx.ai->update(cx, *named);
    std::vector<FoeEvent> fresh = std::exchange(cx.events, std::move(pending));
    flush_events(cx, slot);
    // What that flush left waiting is dropped; its queue's room is kept.
    keep_spare(cx.spare_queues, std::exchange(cx.events, std::move(fresh)));
    flush_events(cx, *named);
    return;
  }
  FoeEvent e;
  e.note = note;
  hand_to_sink(cx, slot, e);
}

void inflict(FoeMotionCx& cx, Slot slot, Slot target, bool act, std::optional<Slot> source, std::uint16_t kind,
             std::int16_t amount) {
  if (cx.scene == nullptr || cx.tables == nullptr || cx.rand == nullptr) tovel::fatal("a foe's hit without its battle");
  Notes notes = take_spare(cx.spare_notes);
  affect::inflict(cx.tables->skills, *cx.scene, cx.affect, target, act ? source : std::nullopt, kind,
                  EffectPayload{.amount = amount}, *cx.rand, notes);
  for (const BattleNote& n : notes) dispatch_note(cx, slot, n);
  keep_spare(cx.spare_notes, std::move(notes));
}

}  // namespace tovel::battle::enemy_motion
