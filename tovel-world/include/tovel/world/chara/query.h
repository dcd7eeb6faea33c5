#pragma once
// Small world services other parts call: the words stored with a model's marker objects,
// the model of a gimmick row, a placement matrix and a character's glow in a battle.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel {
struct qrGimmickTable;
}

namespace tovel::chara {

// The word of the object's first marker chunk at least 24 bytes long; none when the name
// is absent or it has none.
std::optional<std::uint16_t> dummy_chunk_word(const desktop::QrsFile& file, std::string_view object);
// The same word, or why there is none: the name (absent, or no marker chunk), "short Eff"
// (the object's first marker chunk is too short to hold one).
std::expected<std::uint16_t, std::string> dummy_word(const desktop::QrsFile& file, std::string_view object);

// Row n's model and its placement values, through the world's model loader.
struct GimmickModel {
  desktop::QrsFileRef file;
  std::array<std::uint32_t, 4> placement{};
};
using ModelLoader = std::function<std::expected<desktop::QrsFileRef, std::string>(std::string_view name)>;
std::expected<GimmickModel, std::string> gimmick_row_model(std::span<const qrGimmickTable> rows,
                                                           const ModelLoader& load, std::int32_t n);

// The rotation and the position (w 0) as a placement matrix.
ps2f::Mat4 matrix_at(const ps2f::Vec4& rotation, std::uint32_t x, std::uint32_t y, std::uint32_t z);

// A character's glow in a battle record.
struct Glow {
  std::uint32_t colour = 0, second = 0;
  std::int16_t step = 0, countdown = 0;
  std::int16_t pulse_step = 0, pulse = 0;
};
// One frame of the glow of a kind (0 and 1 timed or pulsing, 4 and 5 fixed): its
// intensity (f32) and colour.
std::pair<std::uint32_t, std::uint32_t> glow_step(std::uint16_t kind, std::int32_t index, bool on, Glow& glow);

// What a character's body in a battle is drawn with besides its pose: the view it is seen
// from, how near the camera it may come and its own values.
struct CharaDrawInput {
  std::uint16_t kind = 0;
  std::int32_t index = 0;
  bool on = false;
  ps2f::Vec4 point;
  // The view: its position (the wrap centre), the eye, the repeating box, the square
  // root's selector and the camera's pitch in the 16-bit unit.
  ps2f::Vec4 view_position, eye;
  battle::FieldBounds box;
  std::uint8_t sqrt_selector = 0;
  std::uint16_t pitch = 0;
  // Near the camera (limits 4000.0 and 400.0) rather than far (7000.0 and 600.0).
  bool near_mode = false;
  // The radius for a level camera and at 45 degrees; the second also sizes the shadow.
  std::uint32_t level_radius = 0, radius = 0;
  std::uint32_t scale = 0;
  std::uint32_t flags = 0;
  // The render block's visibility byte, when the caller hands it in.
  std::optional<std::uint8_t> shown;
};
struct CharaDrawState {
  std::uint32_t glow = 0, glow_colour = 0;
  std::uint32_t scale = 0;
  std::uint32_t shadow = 0;
  std::uint16_t shadow_level = 0;
  std::uint8_t shown = 0;
  bool visible = false;
  std::uint32_t flag = 0;
  friend bool operator==(const CharaDrawState&, const CharaDrawState&) = default;
};
CharaDrawState chara_draw_state(const CharaDrawInput& in, Glow& glow);

}  // namespace tovel::chara
