#include "font_book.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace tovel::ui {
namespace {

// Latin with its accents, the five Greek capitals the game's escapes give (its servers'
// names), dashes, quotes, the ellipsis and arrows: what the launcher's texts and
// players' folder names need most. Every size is baked with every range each time the
// atlas grows, so a range is only as wide as its texts need.
const ImWchar kRanges[] = {0x0020, 0x017F, 0x0394, 0x0394, 0x0398, 0x0398, 0x039B, 0x039B, 0x03A3, 0x03A3,
                           0x03A9, 0x03A9, 0x2010, 0x203A, 0x2190, 0x2193, 0x2715, 0x2715, 0xFFFD, 0xFFFD, 0};

// The launcher shows U+FFFD for the bytes of a file name that are not UTF-8. A face
// without it (Fira Sans has none) gets one drawn here: a diamond with the face's own
// question mark cut out of it, this wide in em.
constexpr int kReplacement = 0xFFFD;
constexpr float kReplacementAdvance = 0.8f;

// The game's own symbols that its texts carry (the button shapes, the star, the barred
// circle) and the mark of the Database's tables: Fira Sans has none of them, so a face
// without one gets it drawn here, a shape this big in em, as wide as the replacement.
struct DrawnSymbol {
  int codepoint;
  float side;
};
constexpr DrawnSymbol kSymbols[] = {{0x25CF, 0.6f}, {0x25CB, 0.6f}, {0x25B3, 0.62f},
                                    {0x25A1, 0.56f}, {0x2605, 0.68f}, {0x2298, 0.6f}};

bool drawn_symbol(int codepoint) {
  for (const DrawnSymbol& d : kSymbols)
    if (d.codepoint == codepoint) return true;
  return false;
}

bool in_triangle(float u, float v) { return v <= 0.8f && v >= -0.95f && std::abs(u) <= (v + 0.95f) / 1.75f; }

// The star's ten corners, every other one pulled in, its points' middle a little low.
const std::array<std::pair<float, float>, 10>& star_corners() {
  static const auto corners = [] {
    std::array<std::pair<float, float>, 10> c{};
    for (std::size_t i = 0; i < c.size(); ++i) {
      const float a = 3.14159265f * (float(i) / 5.0f - 0.5f);
      const float r = i % 2 ? 0.42f : 1.0f;
      c[i] = {r * std::cos(a), r * std::sin(a) + 0.1f};
    }
    return c;
  }();
  return corners;
}

// Whether a point of the square [-1, 1]², y downward, lies in the symbol's shape.
bool symbol_covers(int codepoint, float u, float v) {
  const float r2 = u * u + v * v;
  const float ring = 0.62f * 0.62f;
  switch (codepoint) {
    case 0x25CF: return r2 <= 1;
    case 0x25CB: return r2 <= 1 && r2 >= ring;
    case 0x25A1: {
      const float m = std::max(std::abs(u), std::abs(v));
      return m <= 0.92f && m >= 0.56f;
    }
    case 0x25B3: {
      // The hole is the outline scaled by half about the triangle's middle.
      const float c = (-0.95f + 0.8f + 0.8f) / 3;
      return in_triangle(u, v) && !in_triangle(u / 0.45f, (v - c) / 0.45f + c);
    }
    case 0x2605: {
      // A point is inside when a ray crosses the outline an odd number of times.
      const auto& corners = star_corners();
      bool inside = false;
      for (std::size_t k = 0; k < corners.size(); ++k) {
        const auto [x0, y0] = corners[k];
        const auto [x1, y1] = corners[(k + 1) % corners.size()];
        if ((y0 > v) != (y1 > v) && u < x0 + (v - y0) * (x1 - x0) / (y1 - y0)) inside = !inside;
      }
      return inside;
    }
    case 0x2298: return r2 <= 1 && (r2 >= ring || std::abs(u + v) <= 0.3f);
    default: return false;
  }
}

// Paints a symbol into the atlas's alpha texture, four by four samples a pixel.
void draw_symbol(int codepoint, const ImFontAtlasCustomRect& r, unsigned char* tex, int tex_width) {
  for (int y = 0; y < r.Height; ++y)
    for (int x = 0; x < r.Width; ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const float u = (float(x) + (float(sx) + 0.5f) / 4) / float(r.Width) * 2 - 1;
          const float v = (float(y) + (float(sy) + 0.5f) / 4) / float(r.Height) * 2 - 1;
          hits += symbol_covers(codepoint, u, v);
        }
      tex[std::size_t(r.Y + y) * std::size_t(tex_width) + std::size_t(r.X + x)] =
          std::uint8_t(std::lround(float(hits) * 255 / 16));
    }
}

bool has_glyph(const Face& f, int codepoint) { return stbtt_FindGlyphIndex(&f.info, codepoint) != 0; }

// Paints the diamond into the atlas's alpha texture at the rectangle Dear ImGui packed.
void draw_replacement(const Face& f, float em, const ImFontAtlasCustomRect& r, unsigned char* tex, int tex_width) {
  const float c = float(r.Width - 1) / 2;
  std::vector<std::uint8_t> mark;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const float scale = stbtt_ScaleForMappingEmToPixels(&f.info, em * 0.6f);
  stbtt_GetCodepointBitmapBox(&f.info, '?', scale, scale, &x0, &y0, &x1, &y1);
  const int mw = std::max(x1 - x0, 0), mh = std::max(y1 - y0, 0);
  mark.resize(std::size_t(mw) * std::size_t(mh));
  if (!mark.empty()) stbtt_MakeCodepointBitmap(&f.info, mark.data(), mw, mh, mw, scale, scale, '?');
  const int mx = (r.Width - mw) / 2, my = (r.Height - mh) / 2;
  for (int y = 0; y < r.Height; ++y)
    for (int x = 0; x < r.Width; ++x) {
      float d = std::abs(float(x) - c) + std::abs(float(y) - c);
      float a = std::clamp(c + 0.5f - d, 0.0f, 1.0f);
      int qx = x - mx, qy = y - my;
      if (qx >= 0 && qy >= 0 && qx < mw && qy < mh) a *= 1.0f - float(mark[std::size_t(qy * mw + qx)]) / 255;
      tex[std::size_t(r.Y + y) * std::size_t(tex_width) + std::size_t(r.X + x)] = std::uint8_t(std::lround(a * 255));
    }
}

int quarter(float size) { return static_cast<int>(std::lround(size * 4)); }

// Decodes one UTF-8 code point, advancing i; broken bytes give U+FFFD.
int next_codepoint(std::string_view s, std::size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  int len = c < 0x80 ? 1 : c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (len == 1 || i + len > s.size()) {
    ++i;
    return c < 0x80 ? c : 0xFFFD;
  }
  int cp = c & (0x7F >> len);
  for (int k = 1; k < len; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return cp;
}

}  // namespace

float Face::advance_of(int codepoint) const {
  if (codepoint >= 0 && codepoint < 256) return advance[codepoint];
  int glyph = stbtt_FindGlyphIndex(&info, codepoint);
  if (glyph == 0 && (codepoint == kReplacement || drawn_symbol(codepoint)))
    return kReplacementAdvance * float(units_per_em);
  int adv = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&info, glyph, &adv, &lsb);
  return float(adv);
}

FontBook::FontBook() : impl_(std::make_unique<Impl>()) {}
FontBook::~FontBook() = default;

std::expected<void, std::string> FontBook::add(std::span<const std::uint8_t> ttf, FontWeight weight) {
  Face f;
  f.bytes = ttf;
  int offset = ttf.size() >= 12 ? stbtt_GetFontOffsetForIndex(ttf.data(), 0) : -1;
  if (offset < 0 || !stbtt_InitFont(&f.info, ttf.data(), offset))
    return std::unexpected(std::string("the font is not a TrueType font"));
  stbtt_GetFontVMetrics(&f.info, &f.ascent, &f.descent, &f.line_gap);
  float em = stbtt_ScaleForMappingEmToPixels(&f.info, 1.0f);
  f.units_per_em = em > 0 ? static_cast<int>(std::lround(1.0f / em)) : 1000;
  if (f.ascent - f.descent <= 0 || f.units_per_em <= 0)
    return std::unexpected(std::string("the font has no usable vertical metrics"));
  for (int cp = 0; cp < 256; ++cp) {
    int glyph = stbtt_FindGlyphIndex(&f.info, cp);
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&f.info, glyph, &adv, &lsb);
    f.advance[cp] = float(adv);
  }
  impl_->faces[static_cast<int>(weight)] = std::move(f);
  return {};
}

bool FontBook::has(FontWeight weight) const { return impl_->faces[static_cast<int>(weight)].has_value(); }

const Face* FontBook::Impl::face(FontWeight w) const {
  if (faces[static_cast<int>(w)]) return &*faces[static_cast<int>(w)];
  for (const auto& f : faces)
    if (f) return &*f;
  return nullptr;
}

float FontBook::width(std::string_view text, float size, FontWeight weight) const {
  const Face* f = impl_->face(weight);
  if (!f) return FixedAdvanceMeasure().width(text, size, weight);
  float units = 0;
  for (std::size_t i = 0; i < text.size();) units += f->advance_of(next_codepoint(text, i));
  return units * size / float(f->units_per_em);
}

float FontBook::line_height(float size) const {
  const Face* f = impl_->face(FontWeight::Regular);
  if (!f) return TextMeasure::line_height(size);
  return float(f->ascent - f->descent + f->line_gap) * size / float(f->units_per_em);
}

void FontBook::Impl::ensure(std::span<const std::pair<FontWeight, float>> wanted) {
  bool added = false;
  for (auto [w, size] : wanted) {
    const Face* f = face(w);
    if (!f) continue;
    int key_w = faces[0] && f == &*faces[0] ? 0 : 1;
    auto key = std::make_pair(key_w, quarter(size));
    if (baked.count(key)) continue;
    ImFontConfig cfg;
    cfg.FontDataOwnedByAtlas = false;  // the faces' bytes are borrowed static data
    cfg.OversampleH = 2;
    cfg.OversampleV = 1;
    // Dear ImGui sizes a font by ascent minus descent; the styles give em sizes.
    float pixels = float(key.second) / 4 * float(f->ascent - f->descent) / float(f->units_per_em);
    ImFont* font = atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(f->bytes.data()),
                                              static_cast<int>(f->bytes.size()), pixels, &cfg, kRanges);
    baked[key] = font;
    added = true;
    const float em = float(key.second) / 4;
    // Centred on the middle of a capital, as the font's own symbols sit.
    const float ascent = pixels * float(f->ascent) / float(f->ascent - f->descent);
    const auto add_drawn = [&](int codepoint, float side_em) {
      const int side = std::max(3, static_cast<int>(std::lround(em * side_em)));
      const ImVec2 offset{std::round((kReplacementAdvance * em - float(side)) / 2),
                          std::round(ascent - 0.35f * em - float(side) / 2)};
      int rect = atlas.AddCustomRectFontGlyph(font, ImWchar(codepoint), side, side, kReplacementAdvance * em, offset);
      replacements.push_back({rect, f, em, codepoint});
    };
    if (!has_glyph(*f, kReplacement)) add_drawn(kReplacement, 0.7f);
    for (const DrawnSymbol& d : kSymbols)
      if (!has_glyph(*f, d.codepoint)) add_drawn(d.codepoint, d.side);
  }
  if (added || !atlas.IsBuilt()) {
    if (atlas.Fonts.empty()) atlas.AddFontDefault();
    atlas.Build();
    // Every build packs the atlas anew, so the drawn glyphs are painted again.
    if (atlas.TexPixelsAlpha8)
      for (const Replacement& r : replacements) {
        const ImFontAtlasCustomRect& rect = *atlas.GetCustomRectByIndex(r.rect);
        if (r.codepoint == kReplacement) draw_replacement(*r.face, r.em, rect, atlas.TexPixelsAlpha8, atlas.TexWidth);
        else draw_symbol(r.codepoint, rect, atlas.TexPixelsAlpha8, atlas.TexWidth);
      }
    atlas_changed = true;
  }
}

ImFont* FontBook::Impl::font(FontWeight w, float size) const {
  const Face* f = face(w);
  if (!f) return atlas.Fonts.empty() ? nullptr : atlas.Fonts[0];
  int key_w = faces[0] && f == &*faces[0] ? 0 : 1;
  auto it = baked.find({key_w, quarter(size)});
  return it == baked.end() ? nullptr : it->second;
}

}  // namespace tovel::ui
