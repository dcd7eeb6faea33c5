// The particle a trail is made of, aimed across the wrapped field, and the kind-6 pool
// steps that run the storm and the sparks (the trail's is beside the trail).
#include <cstdint>
#include <optional>

#include "boss/brannoch/eff/draws.h"
#include "tovel/battle/boss/brannoch/eff.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::brannoch::eff {

namespace {

constexpr std::uint32_t kBackQuarter = 0xBFC90FDBu;  // -pi/2

// A second length counts only as a positive normal float; zero, subnormal and negative
// lengths leave the second vector at rest.
bool counts(std::uint32_t length) { return (length & 0x80000000u) == 0 && ps2f::detail::exponent(length) != 0; }

}  // namespace

TrailParticle make_particle(Host& host, const ps2f::Vec4& start, const ps2f::Vec4& end, std::uint32_t speed,
                            std::uint32_t second) {
  const ps2f::Vec4 s = host.wrap_point(start), e = host.wrap_point(end);
  TrailParticle p;
  p.yaw = heading(s, e);
  const std::uint32_t h = host.plane_distance(s, host.unwrap_point(e));
  p.pitch = normalize_angle(libm::atan2f(ps2f::sub(start.z, e.z), h));
  using ps2f::Mat4;
  const Mat4 m = Mat4::rotate_z(Mat4::rotate_z(Mat4::rotate_y(Mat4::identity(), p.pitch), p.yaw), kBackQuarter);
  p.start = start;
  p.velocity = Mat4::apply(m, {speed, 0, 0, ps2f::kOne});
  p.second = counts(second) ? Mat4::apply(m, {second, 0, 0, ps2f::kOne}) : ps2f::Vec4{0, 0, 0, ps2f::kOne};
  p.end_z = end.z;
  return p;
}

EffectStepAnswer step_storm_record(PoolState& record, BattleHost& host) {
  auto* storm = dynamic_cast<BoltStorm*>(&record);
  if (storm == nullptr) tovel::fatal("a bolt storm's step on another record");
  const StormStep s = step(*storm, host);
  EffectStepAnswer answer{s.running, std::nullopt};
  if (s.first_done == 1) answer.point = s.centre;
  return answer;
}

EffectStepAnswer step_spark_record(PoolState& record, BattleHost& host) {
  auto* field = dynamic_cast<SparkField*>(&record);
  if (field == nullptr) tovel::fatal("a spark field's step on another record");
  return {step_sparks(*field, host), std::nullopt};
}

EffectRecordSteps record_steps() { return {&step_trail_record, &step_storm_record, &step_spark_record}; }

}  // namespace tovel::battle::brannoch::eff
