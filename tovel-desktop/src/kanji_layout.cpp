// A rendered line laid out as quads: runs of glyphs on one band of the picture become one
// sprite each, with a drop shadow one design unit right and down, placed through the
// viewport in the console's floats and dropped when they miss the GS screen. Also the
// quads' GS items, the text picture as a frame texture and the collector's text draws.
#include <limits>

#include "gs_units.h"
#include "kanji_text.h"
#include "tovel/data/tables.h"
#include "tovel/desktop/kanji.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/ps2f32.h"
#include "tovel/desktop/sprite.h"

namespace tovel::desktop {
namespace {

using namespace kanji_text;
using F = Ps2F32;

constexpr std::uint32_t kShadowGrey = 0x10;

// Signed 32-bit sums as the console's registers wrap them.
std::int32_t wrap_add(std::int64_t a, std::int64_t b) {
  // The sum is made unsigned because signed overflow is undefined: 0x7FFFFFFF + 1 comes out as the
  // lowest 32-bit value.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Overlaps the GS screen of 512 x 448 pixels at (1792, 1824).
bool on_screen(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy) {
  // All values are in 1/16 pixel: 0x7000 is 1792 * 16 and 0x9000 is (1792 + 512) * 16. The tests
  // include the edges, so a quad that only touches the screen is kept.
  return x <= 0x9000 && wrap_add(x, dx) >= 0x7000 && y <= 0x8E00 && wrap_add(y, dy) >= 0x7200;
}

// The inverse of rgba_bytes.
std::uint32_t rgba_word(const Rgba& c) {
  return std::uint32_t{c[0]} | std::uint32_t{c[1]} << 8 | std::uint32_t{c[2]} << 16 | std::uint32_t{c[3]} << 24;
}

// The colour-table entry an escape letter picks; none for "#W" and the letters that pick
// nothing.
std::optional<std::size_t> escape_colour(std::uint8_t letter) {
  switch (letter) {
    case 'B': return 17;
    case 'G': return 20;
    case 'R': return 18;
    case 'Y': return 6;
    default: return std::nullopt;
  }
}

// The run of glyphs since the last close, which shares one colour and one band.
struct Segment {
  std::int64_t width = 0;  // w, design pixels
  std::int64_t glyphs = 0;
};

// Takes glyphs and escapes in text order, then finish once, since that moves the quads out. It
// writes through to the caller's style as it goes; c0_ is the colour before any escape, needed for
// "#W", the alpha and the final restore.
class LineLayout {
 public:
  LineLayout(const KanjiFont& font, TextStyle& style, const Viewport& viewport)
      : font_(font), style_(style), vp_(viewport), cell_(cell_of(style.size_class)), c0_(style.colour) {}

  // placed counts from 1 and includes this glyph. The run closes when the band is full, because a
  // quad can sample only one band of the picture.
  void glyph(std::uint32_t g, std::uint64_t placed) {
    seg_.width += font_.advance(g, style_.size_class);
    ++seg_.glyphs;
    placed_ = placed;
    if (column_ + seg_.glyphs >= cell_.per_band) close();
  }

  void escape(std::uint8_t letter) {
    // The glyphs so far must become quads before the colour changes, or they would take the new
    // one.
    if (seg_.glyphs > 0) close();
    if (auto entry = escape_colour(letter)) style_.colour = rgba_word(store::element(font_.colours, *entry));
    else if (letter == 'W') style_.colour = c0_;
    // Colour escapes never change the alpha.
    style_.colour = (style_.colour & 0x00FFFFFFu) | (c0_ & 0xFF000000u);
  }

  // The colour is restored and the quad count cleared, so the next text starts with its full
  // allowance. The pen in style_.x stays where the line ended.
  std::vector<TextQuad> finish() {
    if (seg_.glyphs > 0) close();
    style_.colour = c0_;
    style_.quad_count = 0;
    return std::move(quads_);
  }

 private:
  void close() {
    const std::uint8_t cls = style_.size_class;
    const std::int64_t w = seg_.width, h = cell_.height;
    // With 16 glyphs to a band, glyph 16 gives 15 / 16 = band 0 and glyph 17 gives band 1.
    const std::int64_t band = (static_cast<std::int64_t>(placed_) - 1) / cell_.per_band;
    // a. Class 0's quad is a pixel narrower than the texels it samples, class 2's the other way.
    float W = static_cast<float>(w);
    std::int64_t Wi = w;
    if (cls == 0) W = static_cast<float>(w - 1);
    else if (cls == 2) Wi = w - 1;
    style_.last_width = W;
    style_.cell_height = static_cast<float>(h);
    style_.cell_height_px = static_cast<std::int32_t>(h);
    style_.last_width_px = static_cast<std::int32_t>(Wi);
    // b. Texels: the band counts from the picture's top, which is the last row stored.
    TextQuad q;
    q.u0 = static_cast<std::int32_t>(16 * pixel_);
    style_.last_u = q.u0;
    const std::int64_t band_v = band * h * 16;
    // Texels are in 1/16 too. With 128 rows and a height of 16, band 0 runs from v0 = 2047 down to
    // v1 = 1792, and band 1 from 1791 to 1536. This must match the rows where BandWriter puts the
    // bands.
    q.v0 = wrap_add(static_cast<std::int64_t>(16 * style_.text_rows) - 1, -band_v);
    style_.last_v = static_cast<std::int32_t>(band_v);
    q.u1 = static_cast<std::int32_t>(16 * (Wi + pixel_));
    q.v1 = wrap_add(q.v0, 1 - 16 * h);
    // c, d, e.
    const auto [X, Y] = vp_.to_gs(style_.x + style_.x_offset, style_.y + style_.y_offset);
    const std::int32_t dx = trunc_i32(F::mul(W, vp_.scale_x));
    const std::int32_t dy = trunc_i32(F::mul(static_cast<float>(h), vp_.scale_y));
    // The alpha comes from the line's first colour, not from an escape. Only the low byte of the
    // product is kept: 0x80 at a scale of 0.5 gives 0x40, while a product of 256 gives 0.
    const std::uint32_t a = static_cast<std::uint32_t>(
                                trunc_i32(F::mul(F::from_i32(static_cast<std::int32_t>(c0_ >> 24)), style_.alpha_scale))) &
                            0xFFu;
    // f. The shadow first, then the text; a full quad list places nothing more.
    if (style_.quad_count < style_.max_quads) {
      if (style_.shadow != 0) {
        // The shadow moves one scale step right and down from the pen, and the text below one step
        // left and up, with or without a shadow. At X = 0x7800 and a scale of 16 they land at
        // 0x7810 and 0x77F0.
        const std::int32_t sx = trunc_i32(F::add(F::from_i32(X), vp_.scale_x));
        const std::int32_t sy = trunc_i32(F::add(F::from_i32(Y), vp_.scale_y));
        if (on_screen(sx, sy, dx, dy)) {
          append(q, kShadowGrey | kShadowGrey << 8 | kShadowGrey << 16, a, sx, sy, dx, dy, 1);
          ++style_.quad_count;
        }
      }
      // Tested again because the shadow may have taken the last place.
      if (style_.quad_count < style_.max_quads) {
        const std::int32_t tx = trunc_i32(F::sub(F::from_i32(X), vp_.scale_x));
        const std::int32_t ty = trunc_i32(F::sub(F::from_i32(Y), vp_.scale_y));
        if (on_screen(tx, ty, dx, dy)) {
          append(q, style_.colour, a, tx, ty, dx, dy, 0);
          ++style_.quad_count;
        }
        // The pen moves on even when the quad missed the screen, so later runs keep their
        // position; an off-screen quad uses up no place in the list.
        style_.x += W;
      }
    }
    // g.
    if (cls == 0) style_.x += 1.0f;
    // h.
    column_ += seg_.glyphs;
    // The full width w, not W or Wi, since the renderer packs the glyphs by their whole advances.
    pixel_ += w;
    // A new band starts at the picture's left edge, as the renderer's own counters do.
    if (column_ >= cell_.per_band) column_ = pixel_ = 0;
    seg_ = {};
  }

  // q is taken by value, so the shadow and the text get the same texels and differ in place,
  // colour and flag.
  void append(TextQuad q, std::uint32_t colour, std::uint32_t alpha, std::int32_t x, std::int32_t y,
              std::int32_t dx, std::int32_t dy, std::uint8_t shadow) {
    q.rgba = rgba_bytes((colour & 0x00FFFFFFu) | alpha << 24);
    q.x0 = x;
    q.y0 = y;
    q.x1 = wrap_add(x, dx);
    q.y1 = wrap_add(y, dy);
    q.shadow = shadow;
    quads_.push_back(q);
  }

  const KanjiFont& font_;
  TextStyle& style_;
  const Viewport& vp_;
  const Cell& cell_;
  const std::uint32_t c0_;
  Segment seg_;
  std::int64_t column_ = 0, pixel_ = 0;  // of the band, in earlier segments
  std::uint64_t placed_ = 0;
  std::vector<TextQuad> quads_;
};

}  // namespace

std::vector<TextQuad> KanjiFont::layout(TextStyle& style, TextBytes text, std::uint32_t limit,
                                        const Viewport& viewport, const PlayerNames& names) const {
  // Returns before anything in the style is touched, the glyph buffer included.
  if (limit == 0) return {};
  const auto expanded = expand(text, names);
  const auto rows = static_cast<std::int32_t>(
      std::min<std::uint64_t>(style.text_rows, static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())));
  // The whole text is rendered whatever the limit is; the limit only cuts the quads below.
  style.glyph_count = render_glyphs(expanded, style.size_class, rows, style.glyph_buffer);
  // A limit with its top bit set means no limit. Since n never exceeds the rendered count, no quad
  // samples a glyph that did not fit the picture.
  const std::uint64_t n = (limit & 0x80000000u) ? style.glyph_count : std::min<std::uint64_t>(style.glyph_count, limit);
  LineLayout line(*this, style, viewport);
  const auto p = nul_padded_copy(expanded);
  std::uint64_t placed = 0;
  for (std::size_t i = 0; placed < n;) {
    const Element e = element_at(p, i);
    if (e.kind == Kind::End) break;
    i = after(p, i, e);
    if (e.kind == Kind::Escape) line.escape(e.letter);
    else if (e.kind == Kind::Glyph) line.glyph(e.glyph, ++placed);
  }
  return line.finish();
}

namespace {

// 128 pixels at 4 bits make the 64-byte rows that the renderer writes.
gs::GsFileTexture layer_text(const TextStyle& style, std::int32_t index, const KanjiFont& font,
                             std::vector<std::uint8_t> data) {
  gs::GsFileTexture t;
  t.id = index;
  t.width = 128;
  t.height = static_cast<std::uint16_t>(style.text_rows);
  t.format = gs::PixelFormat::Indexed4;
  t.data = std::move(data);
  t.palette.reserve(font.palette.size());
  for (std::uint32_t c : font.palette) t.palette.push_back(rgba_bytes(c));
  return t;
}

}  // namespace

// The buffer is copied, so the caller can go on using the style for its next text.
gs::GsFileTexture LayerText::make(const TextStyle& style, std::int32_t index, const KanjiFont& font) {
  return layer_text(style, index, font, style.glyph_buffer);
}

// Takes the buffer out of the style and saves the copy, for a style that is not drawn with again.
gs::GsFileTexture LayerText::make(TextStyle&& style, std::int32_t index, const KanjiFont& font) {
  return layer_text(style, index, font, std::move(style.glyph_buffer));
}

gs::GsItem text_quad_item(const TextQuad& q, std::uint64_t scissor, std::int32_t index, const gs::Blend& blend) {
  gs::GsBatch batch;
  fill_text_quad(batch, q, scissor, index, blend);
  return batch;
}

void fill_text_quad(gs::GsBatch& batch, const TextQuad& q, std::uint64_t scissor, std::int32_t index,
                    const gs::Blend& blend) {
  const std::uint32_t colour = std::uint32_t{q.rgba[0]} | std::uint32_t{q.rgba[1]} << 8 |
                               std::uint32_t{q.rgba[2]} << 16 | std::uint32_t{q.rgba[3]} << 24;
  // v0 is the higher row and goes with the top edge y0, because the picture is stored with its
  // lowest screen row first.
  fill_sprite(batch, {q.x0, q.y0, q.u0, q.v0}, {q.x1, q.y1, q.u1, q.v1}, colour, gs::texref::Picture{index}, scissor,
              blend);
}

void Layers::draw_text(const KanjiFont& font, TextStyle& style, std::int16_t layer, const Viewport& viewport,
                       TextBytes text, const PlayerNames& names) {
  draw_text_upto(font, style, layer, viewport, text, names, 0xFFFFFFFFu);
}

void Layers::draw_text_upto(const KanjiFont& font, TextStyle& style, std::int16_t layer, const Viewport& viewport,
                            TextBytes text, const PlayerNames& names, std::uint32_t count) {
  // layout has to run first: it renders the glyph buffer that LayerText::make then takes.
  const auto quads = font.layout(style, text, count, viewport, names);
  if (quads.empty()) return;
  // The index is the place the texture is about to get, so nothing may be added to textures before
  // the push_back. A text without quads adds no texture.
  const auto index = static_cast<std::int32_t>(textures.size());
  textures.push_back(LayerText::make(style, index, font));
  push_text_quads(quads, viewport, index, style.blend_mode, layer);
}

void Layers::draw_text_once(const KanjiFont& font, TextStyle&& style, std::int16_t layer, const Viewport& viewport,
                            TextBytes text, const PlayerNames& names, std::uint32_t count) {
  const auto quads = font.layout(style, text, count, viewport, names);
  if (quads.empty()) return;
  const auto index = static_cast<std::int32_t>(textures.size());
  // Read before the style is handed over as an rvalue.
  const std::uint64_t mode = style.blend_mode;
  textures.push_back(LayerText::make(std::move(style), index, font));
  push_text_quads(quads, viewport, index, mode, layer);
}

// The quads go out as one batch in layout order, which puts each run's shadow before its text.
void Layers::push_text_quads(const std::vector<TextQuad>& quads, const Viewport& viewport, std::int32_t index,
                             std::uint64_t blend_index, std::int16_t layer) {
  const gs::Blend& blend = blend_mode(blend_index);
  Batch batch;
  batch.reserve(quads.size());
  for (const TextQuad& q : quads) batch.push_back(text_quad_item(q, viewport.scissor, index, blend));
  push(layer, std::move(batch));
}

void draw_text_at(const TextContext& context, std::int16_t layer, const Viewport& viewport, std::uint32_t colour,
                  TextBytes text, float x, float y) {
  // 128 picture rows and at most 16 quads; a run with a visible shadow uses two of them.
  TextStyle style = TextStyle::make(3, 16);
  style.colour = colour;
  style.x = x;
  style.y = y;
  context.layers.draw_text_once(context.font, std::move(style), layer, viewport, text, context.names, 0xFFFFFFFFu);
}

}  // namespace tovel::desktop
