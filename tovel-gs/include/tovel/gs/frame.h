#pragma once
// One frame of GS drawing as a game mode hands it to the renderer: the pictures it
// uploads, the draw items in the order the GS would have drawn them, the clear colour,
// the frame size and the presentation flag. Plain data, moved into the renderer.
//
// Conventions: positions are frame pixels (x right, y down) and the GS samples at the
// pixel's top-left corner, so writers add no half-pixel offsets; Z is the GS's unsigned
// 32-bit Z, larger nearer; u, v are texels of the bound texture; colours are GS bytes
// (128 = 1.0 in the texture functions, alpha 0x80 = 1.0).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tovel::gs {

enum class PixelFormat : std::uint8_t { Indexed4 = 0, Indexed8 = 1, Direct32 = 2 };

struct GsFileTexture {
  std::int32_t id = 0;
  std::uint16_t width = 0, height = 0;
  PixelFormat format = PixelFormat::Direct32;
  std::vector<std::uint8_t> data;                    // rows top first
  std::vector<std::array<std::uint8_t, 4>> palette;  // R, G, B, A (A in GS units)
  bool operator==(const GsFileTexture&) const = default;
};

struct GsVertex {
  float x = 0, y = 0;
  std::uint32_t z = 0;
  float u = 0, v = 0;
  std::array<std::uint8_t, 4> rgba{128, 128, 128, 128};
};

// Texture addressing (the CLAMP register); RegionRepeat takes texel (c & mask) | fix.
struct Wrap {
  enum Kind : std::uint8_t { Repeat = 0, Clamp = 1, RegionRepeat = 2 };
  Kind kind = Repeat;
  std::uint16_t mask = 0, fix = 0;
  bool operator==(const Wrap&) const = default;
};

// The ALPHA register: (A - B) * C / 128 + D; a, b, d: 0 Cs, 1 Cd, 2 zero; c: 0 As,
// 1 Ad, 2 FIX.
struct Blend {
  std::uint8_t a = 0, b = 1, c = 0, d = 1, fix = 0;
  bool operator==(const Blend&) const = default;
};

namespace afail {
inline constexpr std::uint8_t kKeep = 0, kFbOnly = 1, kZbOnly = 2, kRgbOnly = 3;
}
namespace atst {
inline constexpr std::uint8_t kNever = 0, kAlways = 1, kLess = 2, kLequal = 3, kEqual = 4, kGequal = 5, kGreater = 6,
                              kNotequal = 7;
}
namespace ztst {
inline constexpr std::uint8_t kNever = 0, kAlways = 1, kGequal = 2, kGreater = 3;
}

struct AlphaTest {
  std::uint8_t fail = afail::kKeep, method = atst::kAlways, reference = 0;
};

namespace texref {
struct Named {
  std::string file;  // the QRS file's name as bytes
  std::int32_t texture = 0, clut = 0;
  bool operator==(const Named&) const = default;
};
struct Picture {
  std::int32_t id = 0;
};
struct FrameRect {
  std::int16_t x = 0, y = 0;
  std::uint16_t width = 0, height = 0;  // 0 counts as 1
};
struct PreviousFrame {};
struct FrameBilinear {
  std::uint16_t width = 0, height = 0;
};
struct FramePoint {
  std::uint16_t width = 0, height = 0;
};
}  // namespace texref

using TexRef = std::variant<texref::Named, texref::Picture, texref::FrameRect, texref::PreviousFrame,
                            texref::FrameBilinear, texref::FramePoint>;

struct GsBatch {
  std::vector<GsVertex> vertices;
  std::optional<TexRef> texture;
  // wrap, tcc, bilinear and tfx are read only with a texture.
  Wrap wrap;
  std::uint8_t tcc = 0, bilinear = 0, tfx = 0;
  std::array<std::uint16_t, 4> scissor{0, 511, 0, 447};  // SCAX0, SCAX1, SCAY0, SCAY1, inclusive
  std::uint8_t z_write = 0, z_test = ztst::kAlways;
  std::optional<std::array<std::uint8_t, 4>> fog;  // F, then FOGCOL R, G, B
  std::optional<Blend> blend;
  std::optional<AlphaTest> alpha_test;
  std::uint8_t gouraud = 1;
  std::uint8_t prim = 1;  // 0 sprite, 1 list, 2 strip, 3 and above fan
};

using Mat4 = std::array<float, 16>;  // rows; a row vector times the matrix

struct ModelPart {
  std::uint32_t object = 0;
  float alpha_scale = 1.0f;
  Wrap::Kind wrap = Wrap::Clamp;
  std::array<std::uint8_t, 2> uv_offset{0, 0};  // in 1/256 of the texture
  std::uint8_t alpha = 0;                       // the alpha-test reference of the part
};

template <class V>
struct VertexOverride {
  std::uint32_t object = 0, vertex = 0;
  V value{};
};

struct ModelOverlay {
  std::vector<VertexOverride<std::int16_t>> positions_z;
  std::vector<VertexOverride<std::array<std::uint8_t, 3>>> colours;
  std::vector<VertexOverride<std::uint32_t>> uvs;
  std::optional<TexRef> texture;  // Named, FrameRect and FramePoint are honoured
};

struct FogCurve {
  std::uint32_t flag = 0;
  float scale = 0, offset = 0, min = 0, max = 0;
};

// Three light directions, three light colours, then the ambient colour.
using LightSet = std::array<float, 21>;

struct ModelDraw {
  std::string file;
  std::vector<Mat4> nodes;
  std::vector<ModelPart> parts;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> clut_remap;
  std::vector<std::pair<std::int32_t, std::int32_t>> texture_remap;
  std::vector<std::pair<std::int32_t, float>> morphs;
  std::array<std::uint16_t, 4> scissor{0, 511, 0, 447};
  std::uint8_t z_write = 1, z_test = ztst::kGequal;
  std::optional<Blend> blend;
  std::optional<std::pair<std::uint8_t, std::uint8_t>> alpha_test;  // fail, method
  FogCurve fog_curve;
  std::array<std::uint8_t, 3> fog_colour{0, 0, 0};
  std::optional<LightSet> light;
  Mat4 matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::shared_ptr<const ModelOverlay> overlay;
  std::uint32_t model = 0;
  float far_limit = 1000.0f;
  std::uint8_t tcc = 0, bilinear = 0, tfx = 0;
  std::optional<std::array<std::uint8_t, 4>> fog;
  std::uint8_t cull = 1;
  // Every vertex's R, G and B replaced (a screen's highlight); a lit draw keeps its light.
  std::optional<std::array<std::uint8_t, 3>> colour;
};

struct ShadowTriangle {
  std::array<std::int32_t, 6> xy{};  // x0, y0, x1, y1, x2, y2 in 1/16 buffer pixel
  std::array<std::uint32_t, 3> z{};
  std::uint8_t front = 0;
};
struct ShadowPolys {
  std::vector<ShadowTriangle> triangles;
  std::uint8_t alpha = 0;
};
struct GsShadow {
  std::vector<std::pair<float, float>> points;
  std::vector<ShadowPolys> shadows;
  std::array<float, 4> rect{};
  std::uint16_t width = 0, height = 0;
  std::uint8_t darkness = 128;
};

using GsItem = std::variant<GsBatch, std::unique_ptr<ModelDraw>, std::unique_ptr<GsShadow>>;

struct GsFrame {
  std::vector<GsFileTexture> file_textures;
  std::vector<GsItem> items;
  std::uint32_t clear_colour = 0;  // 0x00BBGGRR; the cleared alpha is 0
  std::uint16_t width = 512, height = 448;
  std::uint8_t no_merge = 0;
  // The place word an area's frame carries: the area's place code with bit 31 set, 0 in
  // a frame of any other screen. The renderer draws nothing of it.
  std::uint32_t place_word = 0;

  // Whether a batch of the frame reads the picture the previous frame left.
  bool uses_previous_frame() const;
};

// Copies a frame's texture records and every draw item, the models and shadows it owns
// included (a GsFrame cannot be copied as a whole: it owns them through pointers).
GsFrame copy_frame(const GsFrame& frame);
// The same into a frame kept from before, reusing its items' storage where it can.
void copy_frame_into(GsFrame& into, const GsFrame& frame);
// Lays a frame drawn on its own over another: its items drawn after the other's, its
// pictures renumbered past the ones the other holds, so neither draws with the other's.
// The frame under keeps its size and clear colour.
void lay_over(GsFrame& under, GsFrame&& over);

// The room of a drawn frame's batches and pictures, kept so the next frames are built in
// it: a steady overlay drawn over every frame then asks the heap for nothing.
struct FrameParts {
  std::vector<std::vector<GsVertex>> vertex_lists;  // emptied, the last taken first
  std::vector<GsFileTexture> pictures;              // the last taken first

  // Keeps the room of the frame's batches from `first_item` on and of its pictures from
  // `first_picture` on, in place of what was kept before and not taken, and cuts them off
  // the frame. The parts are taken in the order the frame held them.
  void keep_tail(GsFrame& frame, std::size_t first_item, std::size_t first_picture);
  // A default batch pushed onto the items, its vertex list a kept one when there is one.
  GsBatch& add_batch(std::vector<GsItem>& items);
  // A picture pushed onto the list, a kept one whose buffers keep their room: assign it.
  GsFileTexture& add_picture(std::vector<GsFileTexture>& list);
};

// A w x h picture of the frame's texture records drawn as one sprite from (x0, y0) to
// (x1, y1), texel centres at the corners and the colour at full strength: how the movie
// player and the quit prompt's frozen picture cover the screen.
GsBatch picture_sprite(std::int32_t picture, float x0, float y0, float x1, float y1, float w, float h);

// The draw parameter word every GPU vertex carries to the GS program.
namespace param {
inline constexpr std::uint32_t kTfxMask = 0x3, kTcc = 1u << 2, kTextured = 1u << 3, kAlphaTest = 1u << 4;
inline constexpr int kMethodShift = 5, kReferenceShift = 8, kFailShift = 16;
inline constexpr std::uint32_t kFailMask = 3u << 16, kFog = 1u << 18, kSecondPass = 1u << 19,
                               kVertexFog = 1u << 20, kRegionRepeat = 1u << 21, kFrameBilinear = 1u << 22,
                               kFramePoint = 1u << 23, kNearest = 1u << 24;
}  // namespace param

}  // namespace tovel::gs
