#pragma once
// A world for the convergence tests: the element words of a level 2 ice row (214), a
// level 3 thunder row (235) and the five level 4 rows, small convergence tables, the
// caster (1) and the target (2) standing apart.
#include <utility>

#include "cast_rig.h"

namespace tovel::test {

inline const ps2f::Vec4 kConvergenceTarget = point(0, 800, 0);

struct ConvergenceRig : CastRig {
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
};

}  // namespace tovel::test
