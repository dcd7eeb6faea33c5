#include "tovel/battle/scene.h"

#include <algorithm>

#include <fmt/core.h>

#include "tovel/data/fatal.h"

namespace tovel::battle {
namespace {

std::vector<Slot>& list_of(Scene& scene, std::uint32_t sides) {
  if (sides & kPartySides) return scene.party;
  if (sides & kFoeSides) return scene.foes;
  return scene.others;
}

void check_slot(const Scene& scene, Slot slot) {
  if (slot >= scene.slots.size()) {
    tovel::fatal(fmt::format("scene slot {} past the scene's {} slots", slot, scene.slots.size()));
  }
}

}  // namespace

Chara& Scene::at(Slot slot) {
  check_slot(*this, slot);
  return slots[slot];
}

const Chara& Scene::at(Slot slot) const {
  check_slot(*this, slot);
  return slots[slot];
}

bool Scene::contains(Slot slot) const {
  return std::ranges::find(party, slot) != party.end() || std::ranges::find(foes, slot) != foes.end() ||
         std::ranges::find(others, slot) != others.end();
}

bool Scene::delist(Slot slot) {
  if (!contains(slot)) return false;
  std::vector<Slot>& list = list_of(*this, at(slot).head().flags);
  const auto it = std::ranges::find(list, slot);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

std::vector<Slot> party_chain(const PartyChains& chains, std::size_t group) {
  std::vector<Slot> out;
  if (group >= chains.heads.size() || !chains.heads[group].present) return out;
  out.push_back(chains.heads[group].slot);
  std::uint64_t next = chains.heads[group].next;
  // A chain visits each link at most once, so a looped table cannot hold the frame.
  for (std::size_t steps = 0; steps < chains.links.size(); ++steps) {
    if (next >= chains.links.size() || !chains.links[next].linked) break;
    out.push_back(chains.links[next].slot);
    next = chains.links[next].next;
  }
  return out;
}

const FighterRecord* member_record(const PartyChains& chains, const std::vector<Fighter>& fighters, Slot slot) {
  if (slot < fighters.size() && fighters[slot].tag != Fighter::kVacant) return &fighters[slot].record;
  for (const ChainLink& link : chains.links) {
    if (link.slot == slot && link.tag > 1) return &link.boxed;
  }
  return nullptr;
}

}  // namespace tovel::battle
