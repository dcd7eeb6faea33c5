/*
 * Gives the benchmarks a cast that keeps every default but its type, and a direct call that
 * ignores its arguments and answers 0.
 */
#include "frame_cast.h"

namespace tovel::world::bench {
namespace {

class FrameCast final : public Cast {
 public:
  CastType type_id() const override { return CastType::Npc; }
};

}  // namespace

std::unique_ptr<Cast> make_frame_cast() { return std::make_unique<FrameCast>(); }

std::int32_t Direct::script_signal(WorldState* world, std::uint64_t packed) {
  (void)world;
  (void)packed;
  return 0;
}

}  // namespace tovel::world::bench
