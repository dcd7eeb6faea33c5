#pragma once
// The peer the field UI's menu benchmarks measure against: frames of the framework's test
// menu, its cursor stepped down every eighth frame.
#include <benchmark/benchmark.h>

#include "fieldui_fixture.h"
#include "wall_timer.h"

namespace tovel::fieldui::testing {

// The wall time of `frames` framework frames, in nanoseconds.
inline double framework_frames_ns(UiRunner& frame, int frames) {
  return tovel::bench::time_ns([&] {
    for (int i = 0; i < frames; ++i) {
      frame.pad.repeat = i % 8 == 0 ? 0x4000 : 0;
      frame.run();
      benchmark::DoNotOptimize(frame.ui->draw.data());
    }
  });
}

}  // namespace tovel::fieldui::testing
