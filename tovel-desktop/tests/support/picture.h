#pragma once
// Pictures of frames drawn by the shared headless renderer, and the PNG of a failing
// test written beside the test log for a person to look at.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/gs/frame.h"

namespace tovel::desktop::testing {

using Px = std::array<int, 4>;

struct Picture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows top first

  Px at(std::uint32_t x, std::uint32_t y) const;
};

// The frame drawn headless and read back; none (with a test failure saying why) when
// no headless renderer can be made.
std::optional<Picture> draw_headless(gs::GsFrame frame);
// The same by a renderer of its own whose asset store reads the archive's files.
std::optional<Picture> draw_headless(gs::GsFrame frame, const ArchiveRef& archive);

// The frame pixel of a model point through a full matrix (row vector times matrix, then
// the divide); none behind the camera.
inline std::optional<std::pair<float, float>> projected(const gs::Mat4& m, float x, float y, float z) {
  const float X = x * m[0] + y * m[4] + z * m[8] + m[12];
  const float Y = x * m[1] + y * m[5] + z * m[9] + m[13];
  const float W = x * m[3] + y * m[7] + z * m[11] + m[15];
  if (!(W > 0)) return std::nullopt;
  return std::pair{X / W, Y / W};
}

// Writes the picture as NAME.png into the folder when the running test has failed, and
// into the folder TOVEL_PICTURES names, when it is set, whatever the test's outcome.
void write_if_failed(const Picture& picture, const std::filesystem::path& folder, std::string_view name);

}  // namespace tovel::desktop::testing

#ifdef TOVEL_TEST_TMP
namespace tovel::desktop::testing {
inline void keep_if_failed(const Picture& picture, std::string_view name) {
  write_if_failed(picture, TOVEL_TEST_TMP, name);
}
}  // namespace tovel::desktop::testing
#endif
