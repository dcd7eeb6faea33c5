#pragma once
// The benchmarks' one headless renderer; without one the run stops with the reason.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "tovel/gs/renderer.h"

namespace tovel::gs {

inline GsRenderer& bench_renderer() {
  static std::optional<GsRenderer> r;
  if (!r) {
    auto made = GsRenderer::headless(GsAssets{});
    if (!made) {
      std::fprintf(stderr, "no headless renderer: %s\n", made.error().c_str());
      std::exit(1);
    }
    r.emplace(std::move(*made));
  }
  return *r;
}

}  // namespace tovel::gs
