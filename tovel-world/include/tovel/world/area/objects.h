#pragma once
// Small operations areas share: whether a place lets the lens flare show, the fade of a
// fading level, and where a story point of the story map stands.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "tovel/data/ps2f_vec.h"

namespace tovel::area {

// Whether the flare may show at a place of that kind and index; a tag of 3 (none) never.
bool lens_flare_allowed(std::int32_t kind, std::int32_t index, std::int32_t tag);

// A level fading out step by step, and its id while it lasts.
struct FadeLevel {
  std::int32_t id = 0;
  std::uint8_t hold = 0;
  std::int16_t step = 0;
  std::int16_t level = 0;
};
// One frame: unless held the level moves by its step (at 0 or below it stops at 0 and
// the id is cleared); then, while the level is not 0, the id and the alpha
// min(255, trunc(2.55 * (100 - level))), 0 when negative.
std::optional<std::pair<std::int32_t, std::int32_t>> fade_level_alpha(FadeLevel& fade);

// Where a story point is taken from: nowhere, a fixed point, an object of the area model
// with some of its lanes given by the source, or a link to one of two further sources.
struct StoryNamed {
  std::string object;
  bool optional = false;
  ps2f::Vec4 values;  // x, y, z and the facing in w
  bool own_x = false, own_y = false, own_z = false, own_facing = false;
};
struct StoryLink;
using StorySource = std::variant<std::monostate, ps2f::Vec4, StoryNamed, StoryLink>;
struct StoryLink {
  std::shared_ptr<const StorySource> first, second;
};

// The area model's stored position (x, y, z) and facing (w) of a named object.
using NamedPose = std::function<std::optional<ps2f::Vec4>(std::string_view object)>;

// The point of a source, following links (the first in mode 2, else the second): none for
// an empty source or a missing optional object; "{}: {}" (model, object) for a missing
// required one. A chain of links that does not end fails rather than loops.
std::expected<std::optional<ps2f::Vec4>, std::string> resolve_story_point(const StorySource& source,
                                                                          std::string_view model,
                                                                          const NamedPose& pose, std::int32_t mode);

}  // namespace tovel::area
