#pragma once
// What an effect shows, recorded during the world's step and drawn later by its host:
// a clump of an effect file at a matrix, a posed model playing a clip, or one cell of a
// sprite sheet. A draw item owns everything it needs; it names files by their index in
// the world's effect files.
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/chara/pose.h"

namespace tovel::desktop {
class Layers;
class QrsFile;
}  // namespace tovel::desktop

namespace tovel::effect {

class EffectFiles;
struct EffectView;

// While an item is drawn, textures of the palette object `from` use `to` instead.
struct ClutSwap {
  std::uint32_t from = 0, to = 0;
  friend bool operator==(const ClutSwap&, const ClutSwap&) = default;
};

// A billboard of an effect file's sprite sheet. Floats are console float bits.
struct EffectSprite {
  std::uint64_t palette_override = 0;  // bit 0: `override_palette` applies
  std::uint64_t override_file = 0;
  std::uint32_t override_palette = 0;
  std::uint64_t file = 0;
  std::uint64_t member = 0;
  ps2f::Vec4 position;
  std::uint64_t blend_word = 0;
  std::uint64_t test_word = 0;
  std::array<std::uint32_t, 4> corners{};
  std::uint32_t scale_x = ps2f::kOne, scale_y = ps2f::kOne;
  std::uint32_t rotation = 0;
  std::uint32_t colour = 0x808080;
  std::uint32_t alpha = ps2f::kOne;
  std::uint16_t cell_width = 0, cell_height = 0;
  std::uint16_t cell_count = 0;
  std::int16_t param = 0;
  std::uint16_t flags = 0;
  std::uint16_t texture_option = 0;
  friend bool operator==(const EffectSprite&, const EffectSprite&) = default;
};

// A sprite cell made ready for the GS, from its corners on (the matrix it was projected
// with is the builder's business).
struct QuadCorner {
  std::uint32_t u = 0, v = 0;  // console floats
  std::int32_t z = 0;
  std::int16_t x = 0, y = 0;   // 1/16 GS pixels
  friend bool operator==(const QuadCorner&, const QuadCorner&) = default;
};

struct SpriteQuad {
  std::array<QuadCorner, 4> corners{};
  std::uint64_t blend_word = 0;
  std::uint64_t test_word = 0;
  std::uint64_t palette_word = 0;
  std::uint64_t texture_mode = 0;
  std::uint64_t colour = 0;
  std::uint64_t depth_test = 0;
  std::uint32_t fog_colour = 0;
  std::int32_t status = 0;  // -1 hidden, 2 off screen, else whether a palette is present
  std::uint32_t palette = 0;
  std::uint64_t settings = 0;  // the texture's palette word
  std::uint16_t texture_option = 0;
  std::uint8_t fog = 0;
  std::uint32_t depth = 0;
  std::int32_t texture = 0;  // the sheet's texture in its file, which the renderer looks up by id
};

struct ClumpDraw {
  ps2f::Mat4 matrix;
  std::uint64_t file = 0;
  std::uint32_t object = 0;
  std::uint32_t alpha = ps2f::kOne;
  std::optional<ClutSwap> swap;
  std::uint16_t layer = 20;
  std::uint8_t fogged = 0;
  friend bool operator==(const ClumpDraw&, const ClumpDraw&) = default;
};

struct PosedDraw {
  chara::Pose pose;
  std::uint64_t file = 0;
  std::uint32_t object = 0;
  ps2f::Mat4 matrix;
  std::uint32_t alpha = ps2f::kOne;
  std::vector<ClutSwap> swaps;
  std::uint16_t layer = 20;
  std::uint8_t fogged = 0;
};

// The sprite travels by value: the item is its own copy, made when it was pushed.
struct SpriteDraw {
  EffectSprite sprite;
  std::uint16_t cell = 0;
  std::uint16_t layer = 20;
  friend bool operator==(const SpriteDraw&, const SpriteDraw&) = default;
};

using DrawItem = std::variant<ClumpDraw, PosedDraw, SpriteDraw>;

struct EffMember;

// A sprite of member `member` of file `file` at its first cell: blend mode 0 draws
// unblended and tests alpha against a fixed reference, the other modes blend.
EffectSprite make_sprite(const std::array<std::uint64_t, 8>& blends, std::uint64_t file, std::uint64_t member,
                         const EffMember& source, std::uint16_t texture_option);

// The layer an item draws into.
std::uint16_t layer_of(const DrawItem& item);

// Draws one item into the frame's layers: a clump or posed model node by node through
// the model drawer, a sprite as one GS quad at its depth. Transparent items, objects a
// file lacks and hidden or off-screen quads give nothing.
void draw_item(const DrawItem& item, const EffectFiles& files, desktop::Layers& layers, const EffectView& view);

// One node of a clump or posed model, ready for the model drawer.
struct NodeDraw {
  ps2f::Mat4 matrix;
  std::int32_t node = 0;
  std::int32_t mesh = 0;  // the node's geometry key
  std::uint32_t alpha = 0;
  friend bool operator==(const NodeDraw&, const NodeDraw&) = default;
};

// Every drawable node of the clump (each at the item's matrix, whatever its place in the
// hierarchy), or the object itself as one model.
std::vector<NodeDraw> clump_node_draws(const EffectFiles& files, std::uint64_t file, std::uint32_t object,
                                       const ps2f::Mat4& matrix, std::uint32_t alpha);
// Every drawable node the pose's clip samples at its shown time, in first-sampled order.
std::vector<NodeDraw> posed_node_draws(const EffectFiles& files, std::uint64_t file, const chara::Pose& pose,
                                       const ps2f::Mat4& matrix, std::uint32_t alpha);

// A sampled node's matrix and opacity.
struct SampledNode {
  ps2f::Mat4 matrix;
  std::uint32_t alpha = 0;
};
using SampledNodes = std::unordered_map<std::int32_t, SampledNode>;
// The node's world matrix: its sampled local one under its parents' while they are
// sampled too, at most 64 levels up, then the base.
ps2f::Mat4 node_world_matrix(const desktop::QrsFile& file, const SampledNodes& nodes, const ps2f::Mat4& base,
                             std::int32_t node, std::uint32_t depth);

}  // namespace tovel::effect
