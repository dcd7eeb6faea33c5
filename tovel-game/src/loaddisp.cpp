#include "tovel/game/loaddisp.h"

#include <algorithm>

#include "tovel/data/sjis.h"
#include "tovel/data/title_tables.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/message.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/desktop/save_context.h"
#include "tovel/desktop/sprite.h"

namespace tovel {
namespace {

constexpr std::int16_t kTextLayer = 253;
constexpr std::uint8_t kSizeClass = 2;  // the large font
constexpr std::uint64_t kPlainColour = 7;
constexpr std::uint64_t kTextBlend = 0;  // a fresh style's

// Each character's low eight bits: the keyword texts are Latin letters, and the font
// reads single bytes.
void append_low_bytes(std::vector<std::uint8_t>& out, std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<std::uint8_t>(utf8[i]);
    const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (n == 1 || i + n > utf8.size()) {
      out.push_back(b), ++i;
      continue;
    }
    std::uint32_t c = b & (0x7Fu >> n);
    for (std::size_t k = 1; k < n; ++k) c = c << 6 | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3Fu);
    out.push_back(static_cast<std::uint8_t>(c));
    i += n;
  }
}

LoadingLine centred(const desktop::KanjiFont& font, const desktop::PlayerNames& names, std::vector<std::uint8_t> text,
                    float y) {
  const auto w = static_cast<float>(font.line_width(text, kSizeClass, names));
  return {std::move(text), kPlainColour, 256.0f - w * 0.5f, y};
}

// The style every line is drawn in.
desktop::TextStyle line_style(const LoadingDisplay& d, const LoadingLine& line, std::uint32_t alpha) {
  desktop::TextStyle style = desktop::TextStyle::make(3, 10);
  style.size_class = kSizeClass;
  style.x = line.x, style.y = line.y;
  const Rgba& c = d.font->colours[std::min<std::size_t>(line.colour, d.font->colours.size() - 1)];
  style.colour = c[0] | std::uint32_t{c[1]} << 8 | std::uint32_t{c[2]} << 16 | alpha << 24;
  return style;
}

// Each line's picture and quads as a text draw makes them. The quads take their alpha
// from the style's colour and nothing else does, so a later level only rewrites it.
void lay_out_lines(LoadingDisplay& d, const desktop::Viewport& viewport, std::uint32_t alpha) {
  const desktop::PlayerNames names = desktop::PlayerNames::make_default();
  d.drawn.clear();
  for (const LoadingLine& line : d.lines) {
    desktop::TextStyle style = line_style(d, line, alpha);
    LoadingDisplay::DrawnLine& drawn = d.drawn.emplace_back();
    drawn.quads = d.font->layout(style, line.text, 0xFFFFFFFFu, viewport, names);
    if (!drawn.quads.empty()) drawn.picture = desktop::LayerText::make(std::move(style), 0, *d.font);
  }
}

// The title's cells: a 400 x 128 picture kept in a 256-texel-wide texture, its last 144
// columns below its first 256, shown side by side from x 56 to 456. Only their alpha
// follows the level, through the colour, as with the lines.
void lay_out_title(LoadingDisplay& d, const desktop::Viewport& viewport, std::uint32_t alpha) {
  desktop::Sprite sprite;
  sprite.pending.reserve(2);
  sprite.texture = d.title->tex_ref();
  sprite.tex_height = static_cast<std::int32_t>(d.title->height);
  sprite.alpha = static_cast<std::uint8_t>(alpha);
  sprite.x = 56, sprite.y = 128, sprite.width = 256, sprite.height = 128;
  sprite.cell_w = 256, sprite.cell_h = 128;
  sprite.draw_cell(0, viewport);
  sprite.x = 312, sprite.width = 144, sprite.cell_w = 144, sprite.grid_v = 2048;
  sprite.draw_cell(0, viewport);
  d.title_cells.clear();
  for (gs::GsItem& item : sprite.pending) d.title_cells.push_back(std::get<gs::GsBatch>(std::move(item)));
}

}  // namespace

std::uint64_t server_colour(std::int32_t server) {
  static constexpr std::array<std::uint64_t, 5> kColours{2, 1, 4, 6, 5};
  return server >= 0 && server < 5 ? kColours[static_cast<std::size_t>(server)] : kPlainColour;
}

LoadingDisplay LoadingDisplay::make(std::uint8_t kind, const Archive& archive, std::uint8_t volume,
                                    std::int32_t server, std::int32_t town,
                                    const std::array<std::string_view, 3>& words) {
  LoadingDisplay d;
  d.kind = kind;
  if (auto font = desktop::KanjiFont::load(volume, archive)) d.font = std::move(*font);
  if (auto file = desktop::QrsFile::load(archive, "xdl_load")) {
    desktop::AnimPlayer player;
    player.bind(std::move(*file), "ANM_xdl_lod1");
    d.animation = std::move(player);
  }
  if (kind == kAnimationOnly) return d;
  if (auto title = desktop::ClutTexture::load(archive, "xdl_tit", "TEX_xdl_tit", std::nullopt))
    d.title = std::move(*title);

  const desktop::PlayerNames names = desktop::PlayerNames::make_default();
  // Without the game font the lines are still measured, by the font tables alone.
  std::optional<desktop::KanjiFont> tables;
  if (!d.font) tables = desktop::KanjiFont::load_tables(volume, {});
  const desktop::KanjiFont& measure = d.font ? *d.font : *tables;

  const LoadDisp& group = store::loaddisp_current();
  if (kind == kTownCard) {
    const TownCard card = tables::loaddisp::town_card(static_cast<std::uint8_t>(std::clamp(town, 0, 4)));
    d.lines.push_back(centred(measure, names, sjis::encode(card.name), 168.0f));
    d.lines.push_back(centred(measure, names, sjis::encode(card.sub), 196.0f));
  } else {
    std::vector<std::uint8_t> joined;
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (i) joined.push_back(' ');
      append_low_bytes(joined, words[i]);
    }
    d.lines.push_back(centred(measure, names, std::move(joined), 182.0f));
  }
  const std::uint64_t colour = server_colour(server);
  const std::string_view symbol = tables::loaddisp::server_symbol(static_cast<std::uint8_t>(std::clamp(server, 0, 4)));
  d.lines.push_back({sjis::encode(symbol), colour, 364.0f, 40.0f});
  d.lines.push_back({sjis::encode(group.server), colour, 388.0f, 40.0f});
  return d;
}

void LoadingDisplay::open_step() {
  level = std::min(level + 8, kFullLevel);
  if (animation) animation->step();
}

bool LoadingDisplay::close_step() {
  const std::uint32_t n = close_counter + 1;
  if (n >= 47) return false;
  close_counter = n;
  level = n < 30 ? kFullLevel : std::max(level - 8, 0);
  return true;
}

void draw_loading(LoadingDisplay& d, gs::GsFrame& frame, gs::FrameParts& parts) {
  // The animation draws in layer 0 only, so all of it lies under the text layer.
  if (d.phase == 0 && d.animation) {
    desktop::Layers layers;
    layers.textures = std::move(frame.file_textures);
    desktop::View view;
    if (d.animation->camera) view.set_camera(*d.animation->camera);
    d.animation->draw_in(layers, 0, view);
    gs::GsFrame drawn = std::move(layers).into_frame();
    frame.file_textures = std::move(drawn.file_textures);
    for (gs::GsItem& item : drawn.items) frame.items.push_back(std::move(item));
  }
  if (d.kind == LoadingDisplay::kAnimationOnly) return;

  const desktop::Viewport viewport = desktop::full_screen_scaled();
  const auto alpha = static_cast<std::uint32_t>(std::clamp(d.level, 0, 255));
  const bool texts = d.font && !d.font->colours.empty();
  if (texts && d.drawn.size() != d.lines.size()) lay_out_lines(d, viewport, alpha);
  if (d.title && d.title_cells.empty()) lay_out_title(d, viewport, alpha);
  std::size_t pictures = 0, items = d.title ? d.title_cells.size() : 0;
  if (texts)
    for (const LoadingDisplay::DrawnLine& line : d.drawn)
      if (!line.quads.empty()) ++pictures, items += line.quads.size();
  frame.file_textures.reserve(frame.file_textures.size() + pictures);
  frame.items.reserve(frame.items.size() + items);

  // The text layer in the collector's order of one layer's batches, the last pushed first:
  // the title's cells, then the lines from the last to the first. The lines' pictures are
  // numbered from the first.
  if (d.title)
    for (const gs::GsBatch& cell : d.title_cells) {
      gs::GsBatch& batch = parts.add_batch(frame.items);
      batch = cell;
      for (gs::GsVertex& v : batch.vertices) v.rgba[3] = static_cast<std::uint8_t>(alpha);
    }
  if (!texts) return;
  const auto first = static_cast<std::int32_t>(frame.file_textures.size());
  for (const LoadingDisplay::DrawnLine& line : d.drawn) {
    if (line.quads.empty()) continue;
    const auto id = static_cast<std::int32_t>(frame.file_textures.size());
    gs::GsFileTexture& picture = parts.add_picture(frame.file_textures);
    picture = line.picture;
    picture.id = id;
  }
  const gs::Blend& blend = desktop::blend_mode(kTextBlend);
  auto index = static_cast<std::int32_t>(first + pictures);
  for (auto it = d.drawn.rbegin(); it != d.drawn.rend(); ++it) {
    if (it->quads.empty()) continue;
    --index;
    for (desktop::TextQuad q : it->quads) {
      q.rgba[3] = static_cast<std::uint8_t>(alpha);
      desktop::fill_text_quad(parts.add_batch(frame.items), q, viewport.scissor, index, blend);
    }
  }
}

void draw_loading(LoadingDisplay& d, gs::GsFrame& frame) {
  gs::FrameParts none;
  draw_loading(d, frame, none);
}

}  // namespace tovel
