#pragma once
// A boss's body as a foe record holds it, and the static definition every body of one
// fight refers to. The body is a plain value: a copy owns everything in it and shares
// only the definition. The bosses' own steps arrive with them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tovel/battle/boxed.h"

namespace tovel::battle {

// One boss fight's fixed data: its model file, its composite object, its parts' names
// and a flag byte.
struct BossDef {
  std::string model_file;
  std::string composite;
  std::vector<std::string> part_names;
  std::uint8_t flag = 0;
  bool operator==(const BossDef&) const = default;
};

// The animation player of a boss record; absent name bytes when the first word is all
// ones.
struct Motion {
  std::uint32_t first = 0xFFFFFFFFu;
  std::optional<std::vector<std::uint8_t>> name;
  std::vector<std::uint32_t> words;
  bool operator==(const Motion&) const = default;
};

// The acting state of a body: its command list, one more list, a text and a plain block.
struct BossPart {
  std::vector<std::uint64_t> pool;
  std::vector<std::uint64_t> commands;
  std::vector<std::uint32_t> extra;
  std::optional<std::vector<std::uint8_t>> text;
  std::optional<std::vector<std::uint8_t>> block;
  bool operator==(const BossPart&) const = default;
};

// One system state of a body: its kind and its boxed state bytes.
struct BossSystem {
  std::uint8_t kind = 0;
  Box<std::vector<std::uint8_t>> state;
  bool operator==(const BossSystem&) const = default;
};

struct Boss {
  // The first part's six lists.
  std::vector<std::uint64_t> entries;
  std::vector<Motion> animated;
  std::vector<std::uint32_t> list_c, list_d, list_e, list_f;
  BossPart part;
  std::vector<BossSystem> systems;
  Motion motion;
  // Shared by every copy.
  std::shared_ptr<const BossDef> def;
  bool operator==(const Boss&) const = default;
};

}  // namespace tovel::battle
