#pragma once
// The ending's two specials ("str0580", "str0581") and the piece system they and the
// opening burst sprites and tumble rocks with. The cues of the ending's table start a
// burst or a rock emitter at a named scene object; fixed frames pulse the wash. The
// first special outlives its scene: the player keeps it and steps it out without cues.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/data/stream_tables.h"
#include "tovel/stream/effect.h"

namespace tovel::stream {

struct RockEmitter {
  bool live = false;
  std::int32_t object = 0;
  EventRock block{};
  std::int32_t age = 0;
  std::array<std::int32_t, 2> accumulator{};
};

struct Piece {
  std::uint8_t kind = 0;  // 0 sprite, 1 rock
  Vec4 position, velocity, acceleration;
  std::array<std::uint32_t, 4> values{};  // sprite: a, b and their steps
  std::uint32_t alpha = 0, alpha_step = 0, sprite = 0;
  std::uint16_t variant = 0;
  Vec4 rotation, spin;
  std::uint64_t model = 0;
  std::uint32_t scale = 0;
};

inline constexpr std::uint64_t kNoPartModel = ~std::uint64_t{0};

struct PieceDraw {
  std::uint16_t kind = 0;  // 0 sprite, 1 rock model, 2 part model
  std::uint16_t variant = 0;
  std::uint32_t alpha = 0, sprite = 0, a = 0, b = 0;
  Vec4 position;
  std::uint64_t model = 0;  // rock 0 to 2; a part's model chunk, or kNoPartModel
  Mat4 matrix;
};

struct PieceSystem {
  std::vector<RockEmitter> emitters;
  std::vector<Piece> pieces;

  void burst(const EventEffect& block, const Vec4& at, std::uint64_t& random);
  void update(const SceneObjectQueries& queries, const std::array<std::uint32_t, 3>& model_scales,
              std::uint64_t& random, std::vector<PieceDraw>& draws);
};

// Sign and zero as the console's float unit reads them: a zero exponent is a zero.
constexpr bool float_negative(std::uint32_t f) { return (f & 0x80000000u) != 0; }
constexpr bool float_zero(std::uint32_t f) { return (f & 0x7F800000u) == 0; }

// r scaled by v: v x r / 2^31 in console floats, a value in [0, v).
std::uint32_t scaled_draw(std::uint32_t v, std::uint64_t& random);
// pi x degrees / 180 in console floats.
std::uint32_t radians(std::uint32_t degrees);
// An angle turned by `spin`, wrapped back past pi the way the spin went.
std::uint32_t wrap_turn(std::uint32_t angle, std::uint32_t spin);

// The row cue search: the row at or near the cursor whose cue is `m`, and the last find
// it leaves; true when an object was found.
struct RowFind {
  bool found = false;
  std::int32_t object = 0;
};
std::optional<std::size_t> row_cue(std::span<const EventObj> rows, std::uint64_t& cursor, std::uint32_t m,
                                   RowFind& last, const SceneObjectQueries& queries);

struct EndingSpecial {
  SpecialBase base;
  std::vector<EventObj> rows;
  std::array<std::uint32_t, 3> model_scales{};
  PieceSystem pieces;
  std::vector<PieceDraw> draws;
  std::vector<ValueMark> marks;  // "str0581"
  RowFind last;
  std::uint64_t cursor = 0;
  std::uint8_t state = 0, countdown = 0, enabled = 1, finish = 0;

  static EndingSpecial new_first(const SpecialTables& tables, const SceneObjectQueries& queries,
                                 std::uint64_t& random);
  static EndingSpecial new_second(const SpecialTables& tables, const SceneObjectQueries& queries,
                                  std::uint64_t& random);
  SpecialDraw step_first(std::uint32_t frame, std::span<const StreamCue> cues, std::uint32_t last_frame, bool held,
                         const SceneObjectQueries& queries, std::uint64_t& random);
  SpecialDraw step_second(std::uint32_t frame, std::span<const StreamCue> cues, std::uint32_t last_frame, bool held,
                          const SceneObjectQueries& queries, std::uint64_t& random);
};

}  // namespace tovel::stream
