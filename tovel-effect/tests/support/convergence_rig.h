#pragma once
// A world for the convergence tests: the element words of a level 2 ice row (214), a
// level 3 thunder row (235) and the five level 4 rows, small convergence tables, the
// caster (1) and the target (2) standing apart, and a cast run frame by frame.
#include <utility>
#include <vector>

#include "task_fixture.h"
#include "tovel/effect/tasks.h"

namespace tovel::test {

inline const ps2f::Vec4 kConvergenceTarget = point(0, 800, 0);

struct ConvergenceRig : TaskRig {
  ConvergenceRig() {
    auto& t = world.tasks.tables;
    t.elements.assign(300, 0);
    for (const auto& [row, word] : {std::pair{214, 0x08}, {235, 0x10}, {216, 0x08}, {236, 0x10}, {248, 0x20},
                                    {268, 0x40}, {280, 0x80}})
      t.elements[std::size_t(row)] = std::uint32_t(word);
    world.tasks.systems.convergence = {{1, 1, 1, 1}, {1, 1, 1, 1}, {5, 5, 5, 5}, {30, 30, 30, 30}, {4, 4, 4, 4},
                                       bits(5.0f), bits(0.9f)};
    host.position[1] = point(0, 300, 0);
    host.position[2] = kConvergenceTarget;
    host.height[2] = bits(100.0f);
    host.battle = {0x12345678u, 0x9ABCDEF0u, 0x0F1E2D3Cu, 0x7FFFFFFFu, 0x80000000u};
  }
  effect::SpellCast& cast() { return world.tasks.spells.back(); }
  void cast_at(std::int32_t row) { world.start_spell_2(host, 7, row, 0, 1, 1, 1, 2); }
  // Frames of the cast until it ends, the requests of each kept in `seen`; the frame it
  // ended at, -1 when it did not.
  int run(std::int32_t row, int frames, std::vector<effect::HostRequest>* seen = nullptr) {
    cast_at(row);
    for (int f = 0; f <= frames; ++f) {
      cast().frame = std::uint32_t(f);
      world.requests.clear();
      world.start_spell(host, 7);
      if (seen != nullptr) seen->insert(seen->end(), world.requests.begin(), world.requests.end());
      if (cast().finished != 0) return f;
      world.requests.clear();
      world.update(host);
      if (seen != nullptr) seen->insert(seen->end(), world.requests.begin(), world.requests.end());
    }
    return -1;
  }
};

}  // namespace tovel::test
