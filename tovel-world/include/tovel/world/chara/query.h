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

}  // namespace tovel::chara
