#include "tovel/world/chara/camera_rows.h"

#include <array>
#include <utility>

namespace tovel::chara {
namespace {

constexpr std::array<std::int32_t, 19> kFirstCodes = {19, 22, 23, 25, 27, 16, 44, 45, 46, 48,
                                                      50, 52, 66, 71, 73, 74, 76, 77, 91};
constexpr std::array<std::int32_t, 8> kSecondCodes = {100, 101, 102, 103, 104, 105, 106, 108};

}  // namespace

CameraRow camera_row_for_code(bool extra_table, std::int32_t kind, std::int32_t second, bool flag,
                              std::int32_t third, std::int32_t code, std::uint8_t enable) {
  const bool asked = kind == 1 ? (second == 0 && (enable & 1u)) : (flag && second == 0 && third == 0 && enable == 1);
  if (!asked) return {};
  for (std::size_t i = 0; i < kFirstCodes.size(); ++i) {
    if (kFirstCodes[i] == code) return {true, static_cast<std::int32_t>(i)};
  }
  if (!extra_table) return {};
  for (std::size_t k = 0; k < kSecondCodes.size(); ++k) {
    if (kSecondCodes[k] == code) return {true, static_cast<std::int32_t>(19 + k)};
  }
  return {true, -1};
}

}  // namespace tovel::chara
