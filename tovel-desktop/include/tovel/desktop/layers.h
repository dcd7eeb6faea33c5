#pragma once
// The per-frame draw collector of every screen. Screens push their GS items during a
// frame in any order; only flattening fixes the order: layers in ascending signed
// order, and inside a layer the batches last-pushed first, then the depth items in
// ascending depth, then the over list last-pushed first. A later item covers an
// earlier one, so the first-pushed batch of a layer lies on top of the others.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tovel/desktop/shadow.h"
#include "tovel/desktop/view.h"
#include "tovel/gs/frame.h"

namespace tovel::desktop {

using Batch = std::vector<gs::GsItem>;

struct KanjiFont;
struct TextStyle;
struct TextQuad;
struct PlayerNames;

struct Layer {
  std::vector<Batch> batches;
  std::vector<std::pair<float, gs::GsItem>> depth_items;
  std::vector<Batch> over;
};

// The GS blend equations that text, sprites and model draws pick by mode number.
extern const std::array<gs::Blend, 9> blend_modes;
inline const gs::Blend& blend_mode(std::uint64_t mode) { return blend_modes[mode < 8 ? mode : 8]; }

// The colour t/n of the way from `from` to `to`, channel by channel; n = 0 gives from.
std::uint32_t blend_rgba(std::uint32_t from, std::uint32_t to, std::uint32_t t, std::uint32_t n);

// What a 3-D world's frame view is made of: its camera matrix, the projection, the GS
// screen rectangle (x0, y0, x1, y1), the screen origin and the near and far planes.
struct WorldViewData {
  ps2f::Mat4 camera;
  ps2f::Mat4 projection;
  std::array<float, 4> screen{};
  float origin_x = 0, origin_y = 0;
  float near = 8.0f, far = 1048576.0f;
};

// The view and shadow part of a collector.
struct WorldViewPart {
  View view;
  ShadowSet shadows;
};

class Layers {
 public:
  static constexpr std::int16_t kFrontLayer = 240;

  // An empty collector with the default view.
  Layers() = default;
  explicit Layers(const View& view) : view(view) {}

  // Appends the batch (moved in); an empty batch is dropped and makes no layer.
  void push(std::int16_t layer, Batch batch);
  void push_depth(std::int16_t layer, gs::GsItem item, float depth);
  void push_over(std::int16_t layer, Batch batch);

  // Lays the text out (every glyph, or the first `count`: a typing effect) and, when it
  // gives a quad, records the style's picture as the next text texture and pushes the
  // quads as one batch sampling it. A text with no quad records nothing. (kanji.h)
  void draw_text(const KanjiFont& font, TextStyle& style, std::int16_t layer, const Viewport& viewport,
                 std::span<const std::uint8_t> text, const PlayerNames& names);
  void draw_text_upto(const KanjiFont& font, TextStyle& style, std::int16_t layer, const Viewport& viewport,
                      std::span<const std::uint8_t> text, const PlayerNames& names, std::uint32_t count);
  // The same for a style drawn once: its picture moves into the frame instead of a copy,
  // which is most of the cost of a short text (screens draw a hundred a frame).
  void draw_text_once(const KanjiFont& font, TextStyle&& style, std::int16_t layer, const Viewport& viewport,
                      std::span<const std::uint8_t> text, const PlayerNames& names, std::uint32_t count);

  // Quads over the design space (or the rectangle's x, y, width and height) in the
  // colour blend_rgba(from, to, t, n).
  void fade_screen(std::int16_t layer, std::uint32_t from, std::uint32_t to, std::uint32_t t, std::uint32_t n);
  void fade_rect(std::int16_t layer, const ScreenRect& rect, std::uint32_t from, std::uint32_t to, std::uint32_t t,
                 std::uint32_t n);
  void fade_screen_over(std::int16_t layer, std::uint32_t from, std::uint32_t to, std::uint32_t t, std::uint32_t n);
  void fade_front(std::uint32_t from, std::uint32_t to, std::uint32_t t, std::uint32_t n) {
    fade_screen(kFrontLayer, from, to, t, n);
  }
  // The name other screens use for fade_screen_over.
  void fade_screen_sorted(std::int16_t layer, std::uint32_t from, std::uint32_t to, std::uint32_t t,
                          std::uint32_t n) {
    fade_screen_over(layer, from, to, t, n);
  }

  // The view part of a world's frame: the data copied in, the shadow light set and
  // enabled, the shade values at 128 and 1000.0, everything else at its default.
  static WorldViewPart world_view(const std::array<float, 4>& shadow_light, const WorldViewData& data);
  // Replaces the view and shadow part; the shadows filed before are dropped.
  void set_view_part(WorldViewPart part);

  // Takes the camera into the view, keeping the view's parameters; none does nothing.
  void set_camera(const std::optional<ViewCamera>& camera);

  // Every layer's number and its current count of batches, ascending.
  std::vector<std::pair<std::int16_t, std::uint64_t>> batch_counts() const;

  // The items in drawing order; the layers are left empty, the textures and the view
  // stay.
  std::vector<gs::GsItem> take_frame();
  // The frame of the collected items and texts (512 x 448, clear colour 0).
  gs::GsFrame into_frame() &&;

  ShadowSet shadows;
  std::map<std::int16_t, Layer> layers;
  std::vector<gs::GsFileTexture> textures;
  std::optional<std::array<std::uint8_t, 3>> model_fog;
  // While set, every posed object drawn takes this R, G, B in place of its vertex colours.
  std::optional<std::array<std::uint8_t, 3>> model_colour;
  View view;

 private:
  void push_text_quads(const std::vector<TextQuad>& quads, const Viewport& viewport, std::int32_t index,
                       std::uint64_t blend_index, std::int16_t layer);
};

// The fade quad over a design-space rectangle, as a one-item batch.
gs::GsBatch fade_quad(const ScreenRect& rect, std::uint32_t colour);

}  // namespace tovel::desktop
