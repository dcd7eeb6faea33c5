// Independent copies of system entries: the states kept behind a shared pointer are
// copied into a pointer of their own.
#include "tovel/world/systems/copy.h"

#include <memory>
#include <type_traits>

#include "tovel/world/systems/bird.h"
#include "tovel/world/systems/field.h"
#include "tovel/world/systems/field_smoke.h"
#include "tovel/world/systems/field_water.h"
#include "tovel/world/systems/fireflies.h"
#include "tovel/world/systems/lake_sky.h"
#include "tovel/world/systems/leaves.h"
#include "tovel/world/systems/rain.h"
#include "tovel/world/systems/route.h"
#include "tovel/world/systems/scenery.h"
#include "tovel/world/systems/sky.h"
#include "tovel/world/systems/snow.h"
#include "tovel/world/systems/tobj.h"

namespace tovel::systems {
namespace {

template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};

// A firefly with its companions, each in a box of its own.
chara::Firefly copy_firefly(const chara::Firefly& f) {
  chara::Firefly out;
  out.velocity = f.velocity;
  for (std::size_t i = 0; i < f.children.size(); ++i) {
    if (f.children[i]) out.children[i] = std::make_unique<chara::Firefly>(copy_firefly(*f.children[i]));
  }
  out.position = f.position;
  out.home = f.home;
  out.glow = f.glow;
  out.wander = f.wander;
  out.size = f.size;
  out.brightness = f.brightness;
  out.speed = f.speed;
  out.range = f.range;
  out.counter = f.counter;
  out.children_alive = f.children_alive;
  out.timer = f.timer;
  out.life = f.life;
  out.spark = f.spark;
  return out;
}

// The swarm's fireflies copied one by one; the spare boxes are room, not state, and a
// copy starts without any.
std::shared_ptr<Fireflies> copy_fireflies(const Fireflies& f) {
  auto out = std::make_shared<Fireflies>();
  out->roots.reserve(f.roots.size());
  for (const chara::Firefly& root : f.roots) out->roots.push_back(copy_firefly(root));
  out->params = f.params;
  out->name = f.name;
  out->entry = f.entry;
  out->disabled = f.disabled;
  out->draws = f.draws;
  return out;
}

SystemState copy_state(const SystemState& state) {
  return std::visit(
      [](const auto& s) -> SystemState {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, std::shared_ptr<Fireflies>>) {
          if (!s) return S{};
          return copy_fireflies(*s);
        } else if constexpr (IsShared<S>::value) {
          using T = typename S::element_type;
          if (!s) return S{};
          return std::make_shared<T>(*s);
        } else {
          return s;
        }
      },
      state);
}

}  // namespace

SystemEntry copy_entry(const SystemEntry& entry) { return SystemEntry{entry.kind, copy_state(entry.state)}; }

std::vector<SystemEntry> copy_entries(std::span<const SystemEntry> entries) {
  std::vector<SystemEntry> out;
  out.reserve(entries.size());
  for (const SystemEntry& e : entries) out.push_back(copy_entry(e));
  return out;
}

}  // namespace tovel::systems
