/*
 * Lets a test run world code against host services that do no real work. Each override appends its
 * arguments to a list, or counts the call, and those with a result return a field the test filled
 * in beforehand. Answers stay in place between calls, except the pending characters, which are
 * handed over once. The camera request also advances the random generator it is given, so later
 * draws shift.
 */
#pragma once
// The hosts' neighbours as a recording stand-in: it notes every call and answers what
// the test set up.
#include <vector>

#include "tovel/world/host_services.h"
#include "tovel/world/world.h"

namespace tovel::world::testing {

class RecordingHostServices final : public HostServices {
 public:
  struct Drain {
    battle::Slot player;
    battle::Slot target;
    std::int32_t value;
    friend bool operator==(const Drain&, const Drain&) = default;
  };
  struct Reload {
    EntryParams params;
    GimmickData data;
  };

  void camera_effect_request(battle::CameraShake& effects, const TimedAction& action, Lcg64& random) override {
    timed.push_back(action);
    effect_slots = &effects;
    // The phase a mode-2 shake would draw: the world's generator moves on.
    random.next();
  }
  DrainAnswer drain_step(WorldState&, battle::Slot player, battle::Slot target, std::int32_t value) override {
    drains.push_back({player, target, value});
    return drain_answer;
  }
  battle::SideEffect drain_side_effect(WorldState&, battle::Slot player) override {
    side_effect_players.push_back(player);
    return side_effect;
  }
  std::vector<std::int32_t> player_action_list(WorldState&, battle::Slot player,
                                               std::array<std::int32_t, 2> values) override {
    // Flattened to player, first value, second value: slot 1 with {5, 9} is kept as {1, 5, 9}.
    action_queries.push_back({static_cast<std::int32_t>(player), values[0], values[1]});
    return actions;
  }
  std::optional<Gimmicks> reload_gimmicks(WorldState&, const EntryParams& params, GimmickData data) override {
    // The world state isn't recorded, so two reloads compare by their params and data alone.
    reloads.push_back({params, data});
    return reload_answer;
  }
  std::optional<EntryRequest> town_entry_request(const WorldState&, std::int32_t town_index) override {
    request_towns.push_back(town_index);
    return request;
  }
  EntryObject pick_entry_objects(const EntryRequest&, Mt19937&, std::uint32_t counter) override {
    pick_counters.push_back(counter);
    return picked;
  }
  std::vector<WorldChara> take_pending_characters(WorldState&) override {
    ++pending_takes;
    // The exchange leaves the list empty, so a second call returns no characters although
    // pending_takes still goes up.
    return std::exchange(pending, {});
  }

  std::vector<TimedAction> timed;
  // Address of the effects from the latest camera request, null before the first. It is not owned:
  // read through it only while that object lives.
  const battle::CameraShake* effect_slots = nullptr;
  std::vector<Drain> drains;
  DrainAnswer drain_answer;
  std::vector<battle::Slot> side_effect_players;
  battle::SideEffect side_effect = no_side_effect();
  std::vector<std::array<std::int32_t, 3>> action_queries;
  std::vector<std::int32_t> actions;
  std::vector<Reload> reloads;
  // Unset, this answers a reload with no gimmicks at all, which differs from a set but empty
  // value.
  std::optional<Gimmicks> reload_answer;
  std::vector<std::int32_t> request_towns;
  std::optional<EntryRequest> request;
  std::vector<std::uint32_t> pick_counters;
  EntryObject picked;
  std::vector<WorldChara> pending;
  int pending_takes = 0;
};

// Installs a recording stand-in in the world and answers it.
inline RecordingHostServices& install_host_services(WorldState& world) {
  auto services = std::make_unique<RecordingHostServices>();
  // Taken before the move, which passes on ownership but leaves the object where it is. The
  // reference therefore holds until the world drops or replaces its host services.
  RecordingHostServices& seen = *services;
  world.host_services = std::move(services);
  return seen;
}

}  // namespace tovel::world::testing
