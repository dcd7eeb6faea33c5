#pragma once
// The host-float peer the upheaval benchmarks share: a fragment's launch (its cone
// direction turned twice and scaled, as the scatterers and debris starts do) in host
// floats.
#include <cmath>
#include <cstdint>

namespace tovel::bench {

struct HostFragment {
  float v[3];
};

inline HostFragment launch_host(std::uint32_t w, float roll, float speed) {
  const std::uint32_t x = w >> 3;
  const float p = float(std::int16_t((x << 8) & 0xFC00u)) * 3.14159265f / 32768.0f;
  const float q = float(6144 - std::int32_t(x & 0xFC0u)) * 3.14159265f / 32768.0f;
  float d[3] = {0, -1, 0};
  const float cq = std::cos(q), sq = std::sin(q), cp = std::cos(p), sp = std::sin(p);
  const float a[3] = {d[0] * cq - d[1] * sq, d[0] * sq + d[1] * cq, d[2]};
  const float b[3] = {a[0] * cp + a[2] * sp, a[1], -a[0] * sp + a[2] * cp};
  const float cr = std::cos(roll), sr = std::sin(roll);
  d[0] = b[0] * cr - b[1] * sr;
  d[1] = b[0] * sr + b[1] * cr;
  d[2] = b[2];
  const float k = speed * (100.0f - float((w >> 11) % 50)) / 100.0f;
  return {{d[0] * k, d[1] * k, d[2] * k}};
}

}  // namespace tovel::bench
