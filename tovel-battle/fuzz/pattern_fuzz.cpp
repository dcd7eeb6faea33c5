// An attack pattern list made of the input, stepped by the shared interpreter from a
// position of the input with a party that stands or lies down as the input says: no crash
// or undefined behaviour, every read stays inside the list (the list is its own vector of
// exactly its length), and each step answers without looping.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "input_reader.h"
#include "tovel/battle/battle_world.h"
#include "tovel/battle/boss/patterns.h"
#include "tovel/battle/party.h"
#include "tovel/data/mt19937.h"

namespace {

using namespace tovel;
using namespace tovel::battle;

using fuzzing::Reader;

class OpenField final : public BattleWorld {};

// Counts what the interpreter hands the owner and otherwise runs it.
class RecordingOwner final : public boss::PatternOwner {
 public:
  void set_act(BossPart& part, BattleCtx& ctx, std::int16_t act, std::uint16_t mode,
               bool animate) override {
    ++acts;
    PatternOwner::set_act(part, ctx, act, mode, animate);
  }
  void restart(BossPart&, BattleCtx&) override { ++restarts; }
  int acts = 0, restarts = 0;
};

const Tables& tables() {
  static const Tables t = [] {
    TableSources s = TableSources::blank();
    s.skills.resize(304);
    return Tables::build(std::move(s), 0);
  }();
  return t;
}

// A word of the list: mostly the small codes and their arguments, now and then any word.
std::int32_t list_word(Reader& r) {
  const std::uint8_t b = r.byte();
  if (b & 0x80) return static_cast<std::int32_t>(r.word());
  return static_cast<std::int32_t>(b % 20) - 3;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader r{{data, size}};
  const std::uint8_t standing = r.byte();
  const std::uint8_t flags = r.byte();
  Scene scene;
  Party party;
  for (Slot s = 0; s < 3; ++s) {
    Param p;
    p.head.flags = 1u << s;
    p.max_hp = 100;
    scene.slots.push_back(Chara::new_member(std::move(p)));
    Chara& c = scene.slots.back();
    c.party_bits = 1;
    c.state = (standing >> s) & 1 ? 0 : 2;
    c.pos.x = c.center.x = static_cast<std::uint32_t>(r.word());
    scene.party.push_back(s);
    party.members[s] = s;
    party.ids[s] = s;
  }
  party.count = 3;
  FoeRow row;
  row.head.flags = 0x20;
  scene.slots.push_back(Chara::new_foe(std::move(row)));
  scene.foes.push_back(3);

  std::uint16_t counter = 0;
  Mt19937 random = Mt19937::warmed(r.word() % 64, counter);
  OpenField field;
  BattleCtx ctx;
  ctx.tables = (flags & 1) ? &tables() : nullptr;
  ctx.scene = &scene;
  ctx.party = &party;
  ctx.rand = &random;
  ctx.world = &field;
  ctx.current = 3;
  BossPart part;
  part.second_phase = (flags >> 1) & 1;
  part.aim_heading = r.word();
  RecordingOwner owner;

  auto position = static_cast<std::int32_t>(static_cast<std::int8_t>(r.byte()));
  const std::size_t steps = 1 + r.byte() % 16;
  std::vector<std::int32_t> list(r.byte() % 48);
  for (std::int32_t& w : list) w = list_word(r);
  for (std::size_t i = 0; i < steps; ++i) position = boss::pattern::step(owner, part, ctx, list, position);
  if (flags & 4) (void)boss::restart_pattern(owner, part, ctx, list);
  if (flags & 8) boss::idle_turn(part, owner, ctx, (flags & 16) != 0);
  return 0;
}
