#pragma once
// The texture bases of a model file's object, as the material chunk keeps them: the u
// base signed, the v base unsigned. The scrolls and the water count their texture
// offsets from them.
#include <cstdint>
#include <cstring>
#include <vector>

#include "qrs_builder.h"

namespace tovel::test {

inline void texture_base_chunk(QrsBuilder& q, std::int32_t object, std::int16_t u, std::uint16_t v) {
  std::vector<std::uint8_t> body(16, 0);
  std::memcpy(body.data(), &object, 4);
  std::memcpy(body.data() + 12, &u, 2);
  std::memcpy(body.data() + 14, &v, 2);
  q.chunk(0x0200, std::move(body));
}

}  // namespace tovel::test
