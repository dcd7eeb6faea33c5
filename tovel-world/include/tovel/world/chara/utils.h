#pragma once
// Small operations world objects share: a course flag's frame, the screen points of a
// water mesh, the range wrap of periodic coordinates, and two walks over character data
// the battle bridge and combat use. Console floats throughout.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tovel/data/ps2f_vec.h"

namespace tovel::desktop {
class QrsFile;
}  // namespace tovel::desktop

namespace tovel::chara {

// The part of a course flag its frame reads and writes. The aim state itself belongs to
// the aim operation; only the word the take marks is kept here.
struct RaceFlagFrame {
  std::uint32_t visible = 0;
  std::uint32_t scale = 0;
  std::uint32_t distance = 0;
  std::uint32_t aim_word = 0;
  std::uint32_t base_scale = 0;
  std::uint32_t fade_frames = 0;
  std::uint32_t fade = 0;
  std::uint8_t taken = 0;
  // 0 standing, 1 fading, 2 gone.
  std::uint8_t state = 0;
};

// The aim word of a flag the player has just taken.
inline constexpr std::uint32_t kFlagTakenAim = 0xF0002u;

// The drawing half of a flag's frame: steps its pose when it has a model and answers the
// approach factor toward the view (before the base scale); an empty one leaves the
// base scale alone.
using FlagApproach = std::function<std::uint32_t()>;

// One frame of a flag whose aim has just written `flag.distance`: true in the frame the
// player takes it. A flag that is neither gone nor 8500.0 or more away is drawn.
bool race_flag_taken(RaceFlagFrame& flag, const FlagApproach& approach);

// A mesh's vertices in model units and the scale they are stored at, a console float
// (4096.0 keeps them as they are).
struct VertexRecord {
  std::uint32_t scale = 0;
  std::span<const std::array<std::int16_t, 3>> vertices;
};

// The vertices on a 256 × 256 screen grid, through `matrix` and then the view; none when
// the planar distance from a to b is above `radius` or there are no vertices. Selector 2
// and above keeps the points on the screen.
std::optional<std::vector<std::pair<std::uint16_t, std::uint16_t>>> project_points_in_range(
    std::uint8_t sqrt_sel, const VertexRecord& record, const ps2f::Mat4& matrix, const ps2f::Vec4& a,
    const ps2f::Vec4& b, std::uint32_t radius, const ps2f::Mat4& view);

// What an ambient system's model descriptor can name: a model file by name, the area's
// own model name, or the area's model object.
struct ModelByName {
  std::string name;
};
struct AreaModelName {};
struct AreaModelObject {};
using ModelDescriptor = std::variant<ModelByName, AreaModelName, AreaModelObject>;

// The parts of the area a descriptor reads.
struct AreaModels {
  // Every occurrence of the pattern in a named model becomes the replacement.
  std::optional<std::pair<std::string, std::string>> substitution;
  std::optional<std::string> model_name;
  std::optional<std::string> object_name;
  const desktop::QrsFile* first_model_file = nullptr;
};

// Model names for the first two forms, drawable part ids of the area's first model file
// for the third; empty when the area lacks what the descriptor names.
struct ResolvedModels {
  std::vector<std::string> names;
  std::vector<std::uint32_t> parts;
  friend bool operator==(const ResolvedModels&, const ResolvedModels&) = default;
};
ResolvedModels resolve_model_descriptor(const ModelDescriptor& descriptor, const AreaModels& area);

// a moved by one period when stepping x from `current` (toward the side y lies on) would
// cross the bound on that side; a unchanged otherwise.
std::uint32_t wrap_step(std::uint32_t a, std::uint32_t x, std::uint32_t y, std::uint32_t current, std::uint32_t low,
                        std::uint32_t high);

// A walk over an inclusive range of character rows.
struct CharaRowRange {
  std::int32_t next = 0;
  std::int32_t last = -1;
  bool ended = false;
};
// A row's reading: whether the row is present, or the error reading it.
using CharaRowReader = std::function<std::expected<bool, std::string>(std::int32_t row)>;
// The next present row of the walk; none at its end, or when a row's error, stored in
// `error`, ended it.
std::optional<std::int32_t> existing_chara_rows(CharaRowRange& range, const CharaRowReader& read,
                                                std::optional<std::string>& error);

// A member's equipment slot: tag byte 2 is empty, bit 0 names an item row.
struct MemberSlot {
  std::uint8_t tag = 2;
  std::int32_t item = 0;
  std::uint8_t payload = 0;
};
struct MemberRecord {
  // Tag 2 marks the member absent.
  std::uint8_t tag = 0;
  std::uint32_t slot_count = 0;
  std::array<MemberSlot, 6> slots{};
  std::int32_t class_id = -1;
};
// For each member index in [first, first + count): how many of its slots carry the
// flag bit 0x20000, through the item row or the class's flag word the slot names.
std::vector<std::uint32_t> flagged_slot_count(std::span<const MemberRecord> members, std::int32_t first,
                                              std::int32_t count, std::span<const std::uint32_t> item_flags,
                                              std::span<const std::array<std::uint32_t, 4>> class_flags);

}  // namespace tovel::chara
