#include "font_book.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tovel::ui {
namespace {

// Latin with its accents, dashes, quotes, the ellipsis and arrows: what the launcher's
// texts and players' folder names need most.
const ImWchar kRanges[] = {0x0020, 0x017F, 0x2010, 0x203A, 0x2190, 0x2193, 0x2715, 0x2715, 0xFFFD, 0xFFFD, 0};

// The launcher shows U+FFFD for the bytes of a file name that are not UTF-8. A face
// without it (Fira Sans has none) gets one drawn here: a diamond with the face's own
// question mark cut out of it, this wide in em.
constexpr int kReplacement = 0xFFFD;
constexpr float kReplacementAdvance = 0.8f;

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
  if (glyph == 0 && codepoint == kReplacement) return kReplacementAdvance * float(units_per_em);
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
    if (!has_glyph(*f, kReplacement)) {
      const float em = float(key.second) / 4;
      const int side = std::max(3, static_cast<int>(std::lround(em * 0.7f)));
      // Centred on the middle of a capital, as the font's own symbols sit.
      const float ascent = pixels * float(f->ascent) / float(f->ascent - f->descent);
      const ImVec2 offset{std::round((kReplacementAdvance * em - float(side)) / 2),
                          std::round(ascent - 0.35f * em - float(side) / 2)};
      int rect = atlas.AddCustomRectFontGlyph(font, ImWchar(kReplacement), side, side, kReplacementAdvance * em, offset);
      replacements.push_back({rect, f, em});
    }
  }
  if (added || !atlas.IsBuilt()) {
    if (atlas.Fonts.empty()) atlas.AddFontDefault();
    atlas.Build();
    // Every build packs the atlas anew, so the drawn glyphs are painted again.
    if (atlas.TexPixelsAlpha8)
      for (const Replacement& r : replacements)
        draw_replacement(*r.face, r.em, *atlas.GetCustomRectByIndex(r.rect), atlas.TexPixelsAlpha8, atlas.TexWidth);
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
