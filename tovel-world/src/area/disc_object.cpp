// The story map's disc object, loaded step by step; the first missing piece ends it.
#include "tovel/world/area/disc_object.h"

#include <bit>

#include <fmt/format.h>

#include "tovel/data/ps2f.h"
#include "tovel/world/chara/body.h"

namespace tovel::area {
namespace {

constexpr std::string_view kFile = "se4_9", kClip = "ANM_se4_7_1a";

// Vec4 holds each float as its raw 32-bit pattern, hence bit_cast: an ordinary conversion would
// store a whole number instead of the float's bits.
constexpr ps2f::Vec4 point(float x, float y) {
  return {std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y), 0, ps2f::kOne};
}

// Order matters: the position here becomes the index in DiscObject's groups, so CMP_hit02 lands in
// groups[1].
constexpr std::array<std::pair<std::string_view, ps2f::Vec4>, 3> kGroups{{
    {"CMP_hit01", point(-1587.0f, -9111.0f)},
    {"CMP_hit02", point(-2919.8f, -6224.6f)},
    {"CMP_hit03", point(-390.7f, -3812.4f)},
}};

}  // namespace

std::expected<DiscObject, std::string> load_disc_object(const Archive& assets, std::uint8_t hit_flag) {
  auto file = desktop::QrsFile::load(assets, kFile);
  if (!file) return std::unexpected(file.error().display());
  DiscObject out;
  out.file = std::move(*file);
  // Reads through out.file from here on, because file has been moved from.
  auto hits = hit::HitFile::read(hit_flag, out.file->index);
  if (!hits) return std::unexpected(std::move(hits.error()));
  out.hits = std::move(*hits);
  for (std::size_t i = 0; i < kGroups.size(); ++i) {
    const auto [object, at] = kGroups[i];
    // Checked before the parts are collected, so an absent group fails the whole load with a
    // message such as "se4_9: CMP_hit02".
    if (!out.file->object_index(object)) return std::unexpected(fmt::format("{}: {}", kFile, object));
    out.groups[i] = DiscGroup{object, at, chara::object_part_ids(*out.file, object)};
  }
  auto pose = chara::Pose::make(*out.file, kClip);
  // The error is the clip name alone, without the file name.
  if (!pose) return std::unexpected(std::string(kClip));
  out.pose = std::move(*pose);
  out.pose.speed = 256;
  return out;
}

}  // namespace tovel::area
