#pragma once
// A battle for the summoned body's tests: a caster at (0, 300) and its target at (0, 800),
// the spell rows' element bits set, and the cast's frames run as the battle runs them.
#include <map>
#include <memory>
#include <vector>

#include "particle_fixture.h"
#include "tovel/effect/context.h"
#include "tovel/effect/spell.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect::summoned {

class BodyHost : public test::ScriptedHost {
 public:
  std::map<std::uint32_t, ps2f::Vec4> at{{1, test::point(0, 300, 0)}, {2, test::point(0, 800, 0)}};
  ps2f::Vec4 chara_position(std::uint32_t c) override { return at.contains(c) ? at[c] : test::point(0, 0, 0); }
  bool chara_flag(std::uint32_t c) override { return at.contains(c); }
  std::uint32_t chara_height(std::uint32_t) override { return test::bits(100); }
};

struct BodyRig {
  test::ParticleRig rig{16};
  BodyHost host;
  explicit BodyRig(std::uint8_t volume = 0) {
    host.set_view(test::forward_view());
    rig.world.files.volume = volume;
    auto& t = rig.world.tasks.tables.elements;
    t.assign(300, 0);
    for (std::uint32_t bit = 2; bit <= 7; ++bit)
      for (int level = 1; level <= 4; ++level) t[std::size_t(204 + 16 * (bit - 2) + level)] = 1u << bit;
  }
  Effects& w() { return rig.world; }
  SpellCast& cast() { return w().tasks.spells.back(); }
  EffectCx cx() { return w().context(host); }
  void cast_at(std::int32_t row) { w().start_spell_2(host, 7, row, 0, 1, 1, 1, 2); }
  // The cast's frames as the battle runs them, the effect world's update after each.
  void run(int first, int last) {
    for (int f = first; f <= last && cast().finished == 0; ++f) {
      cast().frame = std::uint32_t(f);
      cast().in_progress = 1;
      w().start_spell(host, 7);
      w().update(host);
    }
  }
  template <class T>
  std::vector<T*> tasks_of(std::int64_t kind) {
    std::vector<T*> out;
    for (TaskSlot& s : w().tasks.slots)
      if (s.kind == kind)
        if (auto* p = std::get_if<std::unique_ptr<T>>(&s.task)) out.push_back(p->get());
    return out;
  }
};

inline const ps2f::Vec4 kTarget = test::point(0, 800, 0);

}  // namespace tovel::effect::summoned
