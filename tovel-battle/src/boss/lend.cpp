/*
 * Takes a boss body out of its foe's slot, and one system out of that body, so that a caller can
 * change the system, the body and the scene side by side. While a part is lent the slot has no
 * boss. Giving back puts the system into its old order and the body into the slot. For several
 * slots, entries and taken run in step, and only parts that came from the scene go back to it.
 */
#include "tovel/battle/boss/lend.h"

#include <algorithm>

namespace tovel::battle::boss {
namespace {

// The first system of the kind out of the list, none when the list has none.
std::optional<BossSystem> take_system(BossSystems& systems, std::uint8_t kind) {
  const auto it = std::ranges::find_if(systems, [kind](const auto& s) { return s.first == kind; });
  if (it == systems.end()) return std::nullopt;
  // Moved out before the erase, which would destroy it; the other systems keep their order.
  BossSystem out = std::move(it->second);
  systems.erase(it);
  return out;
}

bool has_state(const BossSystem& system) { return system.state.has_value() || static_cast<bool>(system.owned); }

FoeRecord* foe_at(Scene& scene, Slot slot) { return slot < scene.slot_count() ? scene.at(slot).foe() : nullptr; }

}  // namespace

const BossDef& default_def() {
  // Static, so the pointer that fresh bodies keep to it stays valid.
  static const BossDef kDefault;
  return kDefault;
}

Boss fresh_body() {
  Boss body;
  body.def = &default_def();
  return body;
}

LentPart LentPart::make(const BossDef& def, BossPart part, BossSystems systems, BossSystem own, Slot slot) {
  (void)take_system(systems, own.kind);
  Boss body;
  body.part = std::move(part);
  body.systems = std::move(systems);
  // Only the address is kept, so the def must outlive the lent part.
  body.def = &def;
  return LentPart{Box<Boss>(std::move(body)), std::move(own), slot};
}

std::optional<LentPart> LentPart::take(Scene& scene, Slot slot, std::uint8_t kind) {
  FoeRecord* foe = foe_at(scene, slot);
  if (!foe || !foe->boss) return std::nullopt;
  Box<Boss> body = std::move(foe->boss);
  // Makes sure the slot reads as empty while its body is away.
  foe->boss.reset();
  std::optional<BossSystem> own = take_system(body->systems, kind);
  if (own && has_state(*own)) return LentPart{std::move(body), std::move(*own), slot};
  // A body without its own system, or with one without a state, stays as it was but for
  // that system, which is dropped.
  foe->boss = std::move(body);
  return std::nullopt;
}

std::pair<LentPart, bool> LentPart::take_or_fresh(Scene& scene, Slot slot, const BossSystem& fresh_own) {
  if (std::optional<LentPart> lent = take(scene, slot, fresh_own.kind)) return {std::move(*lent), true};
  return {LentPart{Box<Boss>(fresh_body()), fresh_own, slot}, false};
}

void LentPart::give_back(Scene& scene) && {
  Chara& chara = scene.at(slot);
  // Read before own is moved from below.
  const std::uint8_t kind = own.kind;
  BossSystems& systems = body->systems;
  std::size_t at = systems.size();
  if (body->def) {
    const auto& kinds = body->def->kinds;
    const auto it = std::ranges::find(kinds, kind);
    // The place comes from the def's order: with kinds 4, 13, 7 and system 13 lent, it goes back
    // at index 1. The bound covers a list that has become shorter; a kind the def doesn't name
    // goes to the end.
    if (it != kinds.end()) at = std::min(static_cast<std::size_t>(it - kinds.begin()), systems.size());
  }
  systems.insert(systems.begin() + static_cast<std::ptrdiff_t>(at), {kind, std::move(own)});
  if (FoeRecord* foe = chara.foe()) foe->boss = std::move(body);
}

LentParts LentParts::lend(Scene& scene, std::span<const Slot> slots, const BossSystem& fresh_own,
                          std::optional<LentPart> spare) {
  LentParts set;
  set.lend_again(scene, slots, fresh_own, std::move(spare));
  return set;
}

void LentParts::lend_again(Scene& scene, std::span<const Slot> slots, const BossSystem& fresh_own,
                           std::optional<LentPart> spare) {
  // Parts still held are dropped, not returned, so give_back_all has to come first.
  entries.clear();
  taken.clear();
  entries.reserve(slots.size());
  taken.reserve(slots.size());
  for (const Slot slot : slots) {
    // The spare serves one slot and is marked as not taken, so it is never put into the scene. A
    // slot listed twice gets a fresh part the second time, its boss being already out.
    if (spare && spare->slot == slot) {
      entries.push_back(std::move(*spare));
      taken.push_back(0);
      spare.reset();
      continue;
    }
    auto [part, was_taken] = LentPart::take_or_fresh(scene, slot, fresh_own);
    entries.push_back(std::move(part));
    taken.push_back(was_taken ? 1 : 0);
  }
}

void LentParts::give_back_all(Scene& scene) {
  const std::size_t n = std::min(entries.size(), taken.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (taken[i] != 0) std::move(entries[i]).give_back(scene);
  }
  entries.clear();
  taken.clear();
}

}  // namespace tovel::battle::boss
