#pragma once
// A world for the spell-class tests: the caster (1) casts cast 7 at the target (2), and
// the cast runs frame by frame as the battle side drives it, the spell system first and
// then the world's update.
#include <vector>

#include "task_fixture.h"
#include "tovel/effect/tasks.h"

namespace tovel::test {

struct CastRig : TaskRig {
  effect::SpellCast& cast() { return world.tasks.spells.back(); }
  void cast_at(std::int32_t row, std::uint32_t release_mode = 0, std::uint32_t caster_flag = 1) {
    world.start_spell_2(host, 7, row, release_mode, caster_flag, 1, 1, 2);
  }
  // The spell system's part of frame f; true when the cast has ended.
  bool cast_frame(int f, std::vector<effect::HostRequest>* seen = nullptr) {
    cast().frame = std::uint32_t(f);
    world.requests.clear();
    world.start_spell(host, 7);
    keep(seen);
    return cast().finished != 0;
  }
  // The world's part of a frame.
  void update(std::vector<effect::HostRequest>* seen = nullptr) {
    world.requests.clear();
    world.update(host);
    keep(seen);
  }
  // Frames of the cast until it ends, the requests of each kept in `seen`; the frame it
  // ended at, -1 when it did not.
  int run(std::int32_t row, int frames, std::vector<effect::HostRequest>* seen = nullptr) {
    cast_at(row);
    for (int f = 0; f <= frames; ++f) {
      if (cast_frame(f, seen)) return f;
      update(seen);
    }
    return -1;
  }

 private:
  void keep(std::vector<effect::HostRequest>* seen) {
    if (seen != nullptr) seen->insert(seen->end(), world.requests.begin(), world.requests.end());
  }
};

}  // namespace tovel::test
