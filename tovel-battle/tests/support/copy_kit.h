#pragma once
// Battle records with every owned part filled in, for the copy tests and benchmarks: the
// four kinds of slot, a boss tree whose system states hold nested bodies, and a change of
// every owned part of a record, to show that a copy taken before does not see it.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/sub_boss.h"
#include "tovel/battle/chara.h"

namespace tovel::battle::testkit {

// Per-entry states of the nested bodies: a plain one and one with an optional name.
struct PlainEntry {
  std::array<std::uint32_t, 4> words{};
  bool operator==(const PlainEntry&) const = default;
};
void hash_value(StateHash& h, const PlainEntry& e);
struct NamedEntry {
  std::optional<std::string> name;
  std::uint32_t value = 0;
  bool operator==(const NamedEntry&) const = default;
};
void hash_value(StateHash& h, const NamedEntry& e);

// A third form's state: two lists of nested bodies, a byte list and a clip.
struct FormState final : SystemState {
  std::vector<SubBoss<PlainEntry>> first, second;
  std::vector<std::uint8_t> bytes;
  Motion motion;
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<FormState>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};

// A brothers' state: the brothers' bodies with their names, and a byte list.
struct BrothersState final : SystemState {
  std::vector<SubBoss<NamedEntry>> brothers;
  std::vector<std::uint8_t> bytes;
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<BrothersState>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};

inline constexpr std::uint8_t kFormKind = 24, kBrothersKind = 4;

// The static def every body of the test fight refers to.
const BossDef& copy_def();

// Commands of kinds 16, 22, 26, 29 and 30, with absent, empty and filled lists and texts.
Commands owning_commands();
// A body without nested bodies: every list filled, a pool holding free, stateless and
// stateful objects, the commands above, and a plain system.
Boss plain_body(std::uint32_t seed);
// Boss bodies of `forms` nested forms: each level's kind-24 state holds two sub-bodies,
// the first of which holds a brothers' state of two more, and the next level's form.
Boss boss_tree(std::size_t forms);

Chara member_slot();
Chara inline_slot();
Chara plain_foe();
// A foe whose record holds the boss tree.
Chara boss_foe(std::size_t forms = 1);

// Changes every list, text, box and nested body the record owns, at every depth.
void touch_owned(Boss& body);
void touch_owned(Chara& slot);

// Every def the tree refers to, in walking order, for checking that copies share them.
void collect_defs(const Boss& body, std::vector<const BossDef*>& out);

}  // namespace tovel::battle::testkit
