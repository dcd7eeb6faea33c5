#pragma once
// Three world operations the battle side leans on: the draw record an ambient effect's
// anchor is drawn from (the lens flare's source), the refresh of a list of records that
// hold shared records, and a character's body built on first use and kept.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/chara/body.h"

namespace tovel::world {

// What the ambient systems keep of an area's scene for an effect anchor: its objects, the
// placed objects with their matrices, and the model they are drawn from.
struct FlarePlaced {
  std::uint32_t object = 0;
  ps2f::Mat4 matrix = ps2f::Mat4::identity();
};
struct FlareScene {
  std::vector<std::uint32_t> objects;
  std::vector<FlarePlaced> placed;
  chara::QrsFileRef model;
};
// Which of them an anchor names: kind 5 the whole object list, kind 9 placed object
// `index`.
struct FlareObject {
  std::uint16_t kind = 0;
  std::uint64_t index = 0;
};
struct FlareDraw {
  std::vector<std::uint32_t> objects;
  ps2f::Mat4 matrix = ps2f::Mat4::identity();
  std::int32_t priority = 0;
  std::uint32_t scale = ps2f::kOne;
  chara::QrsFileRef model;
  std::int64_t marker = -1;
  std::vector<std::uint64_t> keys;
};

inline constexpr std::uint16_t kFlareWholeScene = 5, kFlarePlacedObject = 9;

// The draw record of the named object, or none for any other kind or a placed index at
// or past the count.
std::optional<FlareDraw> flare_source(const FlareScene& scene, const FlareObject& object,
                                      std::span<const std::uint64_t> keys);

// The destination's records give up their shared records and become copies of the
// source's, which share the source's shared records: counts go up, nothing is duplicated.
template <class Record>
void clone_from_shared(std::span<const Record> source, std::vector<Record>& destination) {
  destination.assign(source.begin(), source.end());
}

// Builds a body from the body kind and two values; the error says what was missing.
using BodyBuilder =
    std::function<std::expected<chara::Body, std::string>(std::uint8_t kind, std::uint32_t a, std::uint32_t b)>;
// The character's kept body, built on first use. A builder's failure comes back as it
// is and nothing is kept, so the next use tries again.
std::expected<chara::Body*, std::string> lazy_body(std::optional<chara::Body>& kept, std::uint8_t kind,
                                                   std::uint32_t a, std::uint32_t b, const BodyBuilder& build);

}  // namespace tovel::world
