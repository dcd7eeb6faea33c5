// Fly texts: pushing lines into a character's ring, the rise and fade of each frame,
// the glyph rule, the fly-number slots and the font's loading.
#include "tovel/effect/flyfont.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "tovel/data/archive.h"
#include "tovel/data/effect_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/qrs.h"
#include "tovel/data/qrs_texture.h"
#include "tovel/data/sjis.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/message.h"
#include "tovel/desktop/sprite.h"
#include "tovel/desktop/view.h"
#include "tovel/effect/host.h"
#include "tovel/world/chara/screen.h"
#include "tovel/world/systems/geometry.h"

namespace tovel::effect {
namespace {

// Queues short texts per record, ages them frame by frame and turns them into textured sprites. A
// push encodes the text or number, finds or makes the record and adds a line to its ring; update()
// then places the record over its character and ages it. FlyText::draw and FlySlots::step_draw
// both write through FlyStyle::draw_text, which gathers glyphs in the shared pen. FlyTexts::draw
// empties that pen into one batch, so it has to run after them. Line offsets are sixteenths of a
// pixel, while scales and pen positions are floats held as raw 32-bit patterns for ps2f.
constexpr std::uint32_t kScale13 = 0x3FA66666u;  // 1.3
constexpr std::uint32_t kScale16 = 0x3FCCCCCDu;  // 1.6
constexpr std::uint32_t kHeadShare = 0x3F666666u;  // 0.9 of the height
constexpr std::uint32_t kTestRise = 0x43200000u;   // 160.0
// The visible window in GS 12.4 units: (36864 - 28672) / 16 = 512 pixels wide and (36352 - 29184)
// / 16 = 448 high. The gs_pixel functions subtract the same corner.
constexpr std::int32_t kScreenX0 = 28672, kScreenY0 = 29184, kScreenX1 = 36864, kScreenY1 = 36352;
// Frames at full strength; age() then lets life run on to -8 for the fade.
constexpr std::int32_t kLineLife = 24;
constexpr std::int16_t kRise = 288;  // 18 pixels
constexpr std::int32_t kShadowGrey = 16;
constexpr std::uint16_t kSlotText = 2;  // the slots' font mode

constexpr std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The text up to its first zero byte, at most the line's 15 bytes.
FlyBytes line_bytes(std::span<const std::uint8_t> text) {
  // Without a zero byte the search ends at text.end(), so the whole span counts before the cut to
  // the line's limit.
  const auto zero = std::find(text.begin(), text.end(), std::uint8_t{0});
  const std::size_t n = std::min<std::size_t>(std::size_t(zero - text.begin()), kFlyLineBytes);
  return {text.begin(), text.begin() + std::ptrdiff_t(n)};
}

// A GS 12.4 coordinate as a screen pixel, truncated toward zero: x went through a float
// on the console, y stayed an integer.
std::int32_t gs_pixel_x(std::int32_t g) {
  return ps2f::to_i32(ps2f::sub(ps2f::from_i32(g), bits(float(kScreenX0)))) / 16;
}
// Widened to 64 bits so that the subtraction cannot overflow for a far-off coordinate.
std::int32_t gs_pixel_y(std::int32_t g) { return std::int32_t((std::int64_t(g) - kScreenY0) / 16); }

}  // namespace

FlyStrings FlyStrings::from_group(const Effect& group) {
  FlyStrings s;
  s.miss = sjis::encode(group.miss);
  s.ff_miss = sjis::encode(group.ff_miss);
  s.ff_exp = sjis::encode(group.ff_exp);
  s.ff_level_down = sjis::encode(group.ff_level_down);
  for (std::size_t i = 0; i < s.pow10.size() && i < group.pow10.size(); ++i) s.pow10[i] = group.pow10[i];
  return s;
}

// --- The pen.

void FlyStyle::set_mode(std::int32_t mode) {
  // Only the low four bits choose the row, so a negative mode gives a valid index too: -1 becomes
  // 15.
  const auto m = std::size_t(mode & 15);
  if (m >= kFlyModes.size()) return;  // the pen keeps its cell
  const FlyMode& row = kFlyModes[m];
  cell_w = row.cell_w;
  cell_h = row.cell_h;
  cell_w_texels = row.cell_w_texels;
  cell_h_texels = row.cell_h_texels;
  origin_u = row.origin_u;
  origin_v = row.origin_v;
  columns = row.columns;
}

// Colours outside 0 to 23 are pulled to the nearest end, so only a table shorter than the clamped
// index is fatal.
void FlyStyle::set_colour(std::span<const FlyColour> colours, std::int32_t colour) {
  const auto index = std::size_t(std::clamp(colour, 0, 23));
  if (index >= colours.size()) fatal("a fly text's colour lies past the sprite colour table");
  red = colours[index][0];
  green = colours[index][1];
  blue = colours[index][2];
}

// Places the text in GS units once, then steps by the truncated cell width w, so rounding is the
// same for each cell. Mode, colour, alpha and pen position must be set beforehand.
void FlyStyle::draw_text(std::span<const std::uint8_t> bytes, const desktop::Viewport& viewport) {
  const std::uint32_t sx = bits(viewport.scale_x), sy = bits(viewport.scale_y);
  std::int32_t x = ps2f::to_i32(ps2f::add(ps2f::mul(ps2f::add(pen_x, offset_x), sx), bits(viewport.offset_x)));
  const std::int32_t y = ps2f::to_i32(ps2f::add(ps2f::mul(ps2f::add(pen_y, offset_y), sy), bits(viewport.offset_y)));
  const std::int32_t w = ps2f::to_i32(ps2f::mul(cell_w, sx));
  const std::int32_t h = ps2f::to_i32(ps2f::mul(cell_h, sy));
  const std::int32_t a = ps2f::to_i32(ps2f::mul(ps2f::from_i32(alpha), alpha_scale));
  // At least one column, since cols divides the glyph number below.
  const std::int32_t cols = columns < 2 ? 1 : columns;
  const std::int32_t cw16 = cell_w_texels * 16, ch16 = cell_h_texels * 16;

  // False once the frame's limit is reached: the rest of the text is dropped.
  const auto emit = [&](FlyGlyph g) {
    // A glyph outside the window is skipped without using up the limit, and still returns true so
    // that later characters, which may be inside, are tried. The sums are 64-bit to keep far-off
    // positions from overflowing.
    if (glyph_count >= glyph_limit) return false;
    const std::int64_t gx = g.x_a, gy = g.y_a;
    if (gx <= kScreenX1 && gx + w >= kScreenX0 && gy <= kScreenY1 && gy + h >= kScreenY0) {
      g.x_b = g.x_a + w;
      g.y_b = g.y_a + h;
      glyphs.push_back(g);
      ++glyph_count;
    }
    return true;
  };

  for (const std::uint8_t b : bytes) {
    // Read as signed, bytes from 128 up are negative, so only 33 to 127 draw anything.
    if (std::int8_t(b) > 32) {
      // Cells count from byte 32: '0' is byte 48, hence cell 16, which with 16 columns is column 0
      // of row 1.
      const std::int32_t g = b - 32;
      const std::int32_t u = origin_u + (g % cols) * cw16;
      // v runs down from the texture's far edge. With a height of 128, origin_v 0 and 16-texel
      // cells, row 0 spans from 2047 to v_b = 2047 + 1 - 256 = 1792.
      const std::int32_t v = texture_height * 16 - 1 - (origin_v + (g / cols) * ch16);
      FlyGlyph glyph;
      glyph.u_a = u;
      glyph.u_b = u + cw16;
      // Mirroring exchanges the two edges and moves both one sixteenth of a texel lower.
      if (flags & fly_flag::kMirrorU) {
        glyph.u_a = u + cw16 - 1;
        glyph.u_b = u - 1;
      }
      glyph.v_a = v;
      glyph.v_b = v + 1 - ch16;
      if (flags & fly_flag::kMirrorV) std::swap(glyph.v_a, glyph.v_b);
      glyph.alpha = a;
      // The shadow goes in before its glyph, so it comes first in the batch. It is shifted by the
      // viewport scale and keeps the glyph's alpha; shadow and glyph each count towards the limit.
      if (flags & fly_flag::kShadow) {
        FlyGlyph shade = glyph;
        shade.red = shade.green = shade.blue = kShadowGrey;
        shade.x_a = ps2f::to_i32(ps2f::add(ps2f::from_i32(x), sx));
        shade.y_a = ps2f::to_i32(ps2f::add(ps2f::from_i32(y), sy));
        shade.shadow = 1;
        if (!emit(shade)) return;
      }
      glyph.red = std::int32_t(red);
      glyph.green = std::int32_t(green);
      glyph.blue = std::int32_t(blue);
      glyph.x_a = x;
      glyph.y_a = y;
      if (!emit(glyph)) return;
    }
    // Spaces, control bytes and the high half advance the pen as well.
    x += w;
    // pen_x advances in unscaled units, so another draw_text on the same pen continues after this
    // text.
    pen_x = ps2f::add(pen_x, cell_w);
  }
}

// --- One character's lines.

void FlyText::add_line(std::span<const std::uint8_t> text, std::int32_t colour, std::int16_t mode,
                       std::uint32_t scale_x, std::uint32_t scale_y, FlyStyle& pen) {
  // Remembered before newest moves, because the older line has to be given its new height further
  // down.
  const std::size_t previous = std::size_t(newest);
  // The ring has 16 places: after 15 comes 0, and a 17th line overwrites the oldest while count
  // stays at 16.
  newest = newest < 15 ? std::int16_t(newest + 1) : std::int16_t(0);
  count = std::int16_t(std::min<std::int16_t>(count, 15) + 1);
  pen.set_mode(mode);
  // Cell size in sixteenths of a pixel, which needs set_mode to have run just before.
  const std::int32_t w = ps2f::to_i32(ps2f::mul(ps2f::from_i32(pen.cell_w_texels * 16), scale_x));
  const std::int32_t h = ps2f::to_i32(ps2f::mul(ps2f::from_i32(pen.cell_h_texels * 16), scale_y));
  FlyLine& line = lines[std::size_t(newest)];
  line.text = line_bytes(text);
  line.colour = colour;
  line.life = kLineLife;
  line.scale_x = scale_x;
  line.scale_y = scale_y;
  line.alpha = 128;
  // Half the text's width to the left, which centres it. With w = 256 and three characters, -(768)
  // / 2 = -384, or 24 pixels.
  line.x_offset = std::int16_t(-(std::int64_t(w) * std::int64_t(line.text.size())) / 2);
  line.y_offset = 0;
  line.pending_rise = kRise;
  line.mode = mode;
  // The older line ends one glyph height and a pixel above the new one.
  FlyLine& older = lines[previous];
  // y_offset is the distance to the next newer line, so only this neighbour needs pushing; still
  // older lines move along with it. With h = 256 and an offset of 200 it has 72 left to rise. If
  // no older line is counted, the write lands in a slot that is refilled before it counts again.
  if (h + 16 > older.y_offset) older.pending_rise = std::int16_t(h + 16 - older.y_offset);
}

// Walks from the newest line to the oldest, adding up offsets to get each line's height above the
// anchor. Count ends at the oldest line still showing, so a finished line between live ones stays
// in the ring.
void FlyText::age() {
  std::int32_t height = 0;
  std::int16_t counted = 0;
  for (std::int16_t j = 1; j <= count; ++j) {
    FlyLine& line = back(std::size_t(j - 1));
    if (line.pending_rise != 0) {
      // A quarter of what remains, at least 1, gives a rise that slows down and still ends: 288
      // moves 72, then 54, then 40.
      const std::int16_t step = std::max<std::int16_t>(std::int16_t(line.pending_rise >> 2), 1);
      line.y_offset = std::int16_t(line.y_offset + step);
      line.pending_rise = std::int16_t(line.pending_rise - step);
    }
    const std::int32_t old_life = line.life;
    line.life -= 1;
    std::int32_t alpha = 0;
    const bool alive = line.life >= -8;
    if (alive) {
      counted = j;
      // old_life is one more than the new life, so the fade starts at 112 for life -1 and reaches
      // 0 at -8.
      alpha = line.life >= 0 ? 128 : 16 * old_life + 112;
    }
    height += line.y_offset;
    // The line that crosses this height keeps its previous alpha and still counts if alive; the
    // ones behind it drop out of count.
    if (height > 2560) break;  // beyond 160 pixels nothing further is looked at
    // The loss grows from 0 at 80 pixels to 128 at 160: a height of 1920 gives (15360 - 10240) /
    // 80 = 64, halving a full alpha.
    if (height >= 1281) {
      // Past 80 pixels a line fades with its height.
      const std::int32_t faded = alpha - std::int32_t(std::uint16_t(height * 8 - 10240)) / 80;
      if (!alive && faded >= 0) counted = j;
      alpha = std::max(faded, 0);
    }
    line.alpha = std::int16_t(alpha);
  }
  count = counted;
}

// Stacks the lines upwards from the anchor, newest lowest, each one y_offset above the line before
// it. A record that was never placed, or is hidden this frame, draws nothing.
void FlyText::draw(FlyStyle& pen, std::span<const FlyColour> colours, const desktop::Viewport& viewport) const {
  if (count == 0 || visible == 0 || anchored == 0) return;
  std::int32_t y16 = std::int32_t(y) * 16;
  for (std::int16_t j = 0; j < count; ++j) {
    const FlyLine& line = back(std::size_t(j));
    pen.set_mode(line.mode);
    // set_mode has just restored the unscaled cell, so the line's scale is applied once and not on
    // top of the previous line's.
    pen.cell_w = ps2f::mul(pen.cell_w, line.scale_x);
    pen.cell_h = ps2f::mul(pen.cell_h, line.scale_y);
    pen.offset_x = ps2f::mul(pen.offset_x, line.scale_x);
    pen.offset_y = ps2f::mul(pen.offset_y, line.scale_y);
    pen.flags |= fly_flag::kShadow;
    pen.set_colour(colours, line.colour);
    y16 -= line.y_offset;
    pen.pen_x = ps2f::from_i32((std::int32_t(x) * 16 + line.x_offset) >> 4);
    // The anchor is the text's bottom edge, so the scaled height is taken off to get the top.
    pen.pen_y = ps2f::from_i32((y16 >> 4) - ps2f::to_i32(pen.cell_h));
    pen.alpha = line.alpha;
    pen.draw_text(line.text, viewport);
  }
}

// --- The list.

std::size_t FlyTexts::push(std::vector<FlyText>& list, std::span<const std::uint8_t> text, std::int32_t colour,
                           std::int16_t mode, std::int32_t kind, std::int32_t id, std::uint32_t scale_x,
                           std::uint32_t scale_y, FlyStyle& pen) {
  // An odd kind looks for the kind 1 record of this id; an even kind takes the first record that
  // is not kind 1, whatever its id.
  const auto it = std::find_if(list.begin(), list.end(), [&](const FlyText& t) {
    return (kind & 1) ? t.kind == 1 && t.id == id : t.kind != 1;
  });
  std::size_t index = std::size_t(it - list.begin());
  if (it == list.end()) {
    FlyText fresh;
    fresh.kind = kind;
    fresh.id = id;
    // Inserting at the front shifts the other records, so indices returned by earlier pushes no
    // longer hold. The reference t is taken only afterwards for the same reason.
    list.insert(list.begin(), std::move(fresh));
    index = 0;
  }
  FlyText& t = list[index];
  t.add_line(text, colour, mode, scale_x, scale_y, pen);
  t.visible = 0;  // the next frame's update places it
  return index;
}

// -1 is reserved for the miss text and cannot be shown as a number. Larger values get larger
// glyphs: 99 is drawn at 1.0, 100 at 1.3 and 1000 at 1.6.
std::size_t FlyTexts::push_number(std::vector<FlyText>& list, const FlyStrings& strings, std::int32_t colour,
                                  std::int32_t value, std::int32_t kind, std::int32_t id, FlyStyle& pen) {
  if (value == -1) return push(list, strings.ff_miss, 0, 3, kind, id, ps2f::kOne, ps2f::kOne, pen);
  const std::uint32_t scale = value >= 1000 ? kScale16 : value >= 100 ? kScale13 : ps2f::kOne;
  return push(list, int_to_fly_string(strings.pow10, value, 5), colour, 3, kind, id, scale, scale, pen);
}

// Unlike push_number, -1 is printed as a number here and the scale stays at 1.0. Number and suffix
// share one line, so add_line's byte limit applies to both together.
std::size_t FlyTexts::push_number_suffix(std::vector<FlyText>& list, const FlyStrings& strings, std::int32_t colour,
                                         std::int32_t value, std::int32_t kind, std::int32_t id, FlyStyle& pen) {
  FlyBytes bytes = int_to_fly_string(strings.pow10, value, 5);
  bytes.insert(bytes.end(), strings.ff_exp.begin(), strings.ff_exp.end());
  return push(list, bytes, colour, 3, kind, id, ps2f::kOne, ps2f::kOne, pen);
}

// Places and ages kind 1 records. Once the host's flag for a character is off, its text stays at
// the last anchor until the lines run out, and then the record is erased.
void FlyTexts::update(std::vector<FlyText>& list, EffectHost& host, const EffectView& view) {
  for (std::size_t i = 0; i < list.size();) {
    FlyText& t = list[i];
    if (t.kind != 1) {
      ++i;
      continue;
    }
    const auto chara = std::uint32_t(t.id);
    if (!host.chara_flag(chara)) {
      if (t.count == 0) {
        list.erase(list.begin() + std::ptrdiff_t(i));  // the next record takes this place
        continue;
      }
    } else {
      const ps2f::Vec4 p = host.chara_position(chara);
      ps2f::Vec4 head{p.x, p.y, p.z, ps2f::kOne};
      std::int32_t drop = 0;
      // The 16-pixel drop is added after the clamp, so y can reach 452 here.
      if ((host.chara_flags(chara) & 0x2u) == 0) {
        head.z = ps2f::add(p.z, ps2f::mul(kHeadShare, host.chara_height(chara)));
        drop = 16;
      }
      // Visibility is decided by a test projection of the character's own position with a rise of
      // 160, separately from the head point that sets the place.
      const systems::GsProjection test =
          systems::project_to_gs(view.world_to_screen, p, {0, 0, kTestRise, 0}, 1);
      if (!test.ok || test.window_class != 1) {
        t.visible = 0;
      } else if (const SlotPoint at = project_slot_point(view.world_to_screen, head); at.ok) {
        // Kept 26 pixels inside both sides of the 512-pixel window, so the anchor stays on screen
        // even if the head does not.
        const std::int32_t x = std::clamp(gs_pixel_x(at.x), 26, 486);
        const std::int32_t y = std::clamp(gs_pixel_y(at.y), 90, 436) + drop;
        t.x = std::int16_t(x);
        t.y = std::int16_t(y);
        t.anchored = 1;
        t.visible = 1;
      } else {
        // The head is behind the eye while the body is in view: the text stays where
        // it was last frame, and one never placed waits.
        t.visible = t.anchored;
      }
    }
    // Hidden records age as well, so a line can run out without having been seen.
    t.age();
    ++i;
  }
}

void FlyTexts::draw(FlyStyle& pen, const FlyFont& font, desktop::Layers& layers) {
  // Taking the glyphs out leaves the pen empty, and resetting the count makes the limit start
  // afresh for the next frame.
  std::vector<FlyGlyph> glyphs = std::exchange(pen.glyphs, {});
  pen.glyph_count = 0;
  const desktop::Viewport viewport = desktop::full_screen_scaled();
  const gs::TexRef texture = gs::texref::Named{font.file, font.texture, font.palette};
  desktop::Batch batch;
  batch.reserve(glyphs.size());
  for (const FlyGlyph& g : glyphs) {
    // Red is the lowest byte and alpha the highest: 255, 128, 0 with alpha 128 packs to
    // 0x800080FF.
    const std::uint32_t colour = std::uint32_t(g.red & 0xFF) | std::uint32_t(g.green & 0xFF) << 8 |
                                 std::uint32_t(g.blue & 0xFF) << 16 | std::uint32_t(g.alpha & 0xFF) << 24;
    batch.push_back(desktop::sprite_item({g.x_a, g.y_a, g.u_a, g.v_a}, {g.x_b, g.y_b, g.u_b, g.v_b}, colour, texture,
                                         viewport.scissor, desktop::blend_mode(0)));
  }
  layers.push(kFlyLayer, std::move(batch));
}

// --- The fly-number slots.

SlotPoint project_slot_point(const ps2f::Mat4& world_to_screen, const ps2f::Vec4& position) {
  // The caller's w is replaced by one, so only x, y and z of the position matter. Check ok before
  // using the result.
  const ps2f::Vec4 p{position.x, position.y, position.z, ps2f::kOne};
  const chara::GsPoint g = chara::gs_transform_point(world_to_screen, p);
  if (g.w <= 0) return {};  // behind the eye
  return {true, g.x, g.y};
}

// A timer of 0 marks an idle slot. Counting down comes before the projection, so slots out of view
// expire too; freeze holds the timer and with it both height and alpha.
void FlySlots::step_draw(std::span<FlySlot> slots, bool freeze, FlyStyle& pen, const EffectView& view,
                         std::span<const FlyColour> colours, const desktop::Viewport& viewport) {
  for (FlySlot& s : slots) {
    if (s.timer == 0) continue;
    if (!freeze) s.timer -= 1;
    const std::int32_t n = s.timer;
    const SlotPoint at = project_slot_point(view.world_to_screen, s.position);
    if (!at.ok) continue;
    const std::int32_t x = gs_pixel_x(at.x) + s.x_offset;
    const std::int32_t y = gs_pixel_y(at.y);
    // 63 pixels of margin on either side of the 512-pixel window, so text partly over the edge is
    // still drawn.
    if (x < -63 || x > 575) continue;
    pen.set_mode(kSlotText);
    pen.cell_w = ps2f::mul(kFlyModes[kSlotText].cell_w, s.scale_x);
    pen.cell_h = ps2f::mul(kFlyModes[kSlotText].cell_h, s.scale_y);
    pen.offset_x = ps2f::mul(pen.offset_x, s.scale_x);
    pen.offset_y = ps2f::mul(pen.offset_y, s.scale_y);
    pen.set_colour(colours, s.colour);
    pen.pen_x = ps2f::from_i32(x);
    // Climbs a pixel and a half per frame: no shift at n = 40, 30 pixels up at 20, 60 up at 0.
    pen.pen_y = ps2f::from_i32(y + (3 * n - 120) / 2);
    // Fades over the last 20 frames: n = 10 gives 64, n = 0 gives 0.
    pen.alpha = n >= 20 ? 128 : n * 128 / 20;
    pen.flags |= fly_flag::kShadow;
    if (!s.text.empty()) {
      pen.draw_text(s.text, viewport);
      continue;
    }
    // Four digits at most: format_padded_number drops the higher ones, so 12345 shows 2345.
    const std::int32_t width = s.number < 10 ? 1 : s.number < 100 ? 2 : s.number < 1000 ? 3 : 4;
    pen.draw_text(format_padded_number(width, s.number, 0), viewport);
  }
}

// --- Numbers.

FlyBytes int_to_fly_string(std::span<const std::int32_t> pow10, std::int32_t value, std::int32_t places) {
  FlyBytes out;
  // Held in 64 bits so that the lowest 32-bit value can be negated.
  std::int64_t v = value;
  if (v < 0) {
    out.push_back(55);  // the font's minus glyph
    v = -v;
  }
  const auto power = [&](std::int32_t k) -> std::int64_t {
    const auto i = std::size_t(std::min(k, 8));
    return i < pow10.size() ? pow10[i] : 0;
  };
  bool emitted = false;
  for (std::int32_t k = places; k >= 1; --k) {
    const std::int64_t divisor = power(k);
    // A missing or zero table entry yields digit 0 and no division by zero.
    const std::int64_t digit = divisor == 0 ? 0 : v / divisor;
    // Leading zeros are skipped except in the last place, so 0 still gives one glyph. If entries 1
    // to 5 hold 1 to 10000, 305 becomes bytes 36, 33, 38, as digit 0 is byte 33.
    if (digit == 0 && !emitted && k > 1) continue;
    // A magnitude past the places puts its whole quotient into the first cell.
    out.push_back(std::uint8_t(33 + digit));
    emitted = true;
    v -= digit * divisor;
  }
  return out;
}

// Returns width + 1 bytes with the sign directly before the digits: width 4 and -37 give "  -37".
// A negative sign argument forces the minus on a positive value.
FlyBytes format_padded_number(std::int32_t width, std::int32_t value, std::int32_t sign) {
  const std::uint8_t sign_byte = value < 0 || sign < 0 ? '-' : ' ';
  std::uint64_t magnitude = value < 0 ? 0u - std::uint64_t(std::int64_t(value)) : std::uint64_t(value);
  FlyBytes digits;  // least significant first
  do {
    digits.push_back(std::uint8_t('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  const auto w = std::size_t(std::max(width, 0));
  FlyBytes out(w + 1, ' ');
  // Too many digits: the lowest ones are kept, so 345 in width 2 gives " 45".
  if (digits.size() > w) {
    out[0] = sign_byte;
    for (std::size_t i = 0; i < w; ++i) out[w - i] = digits[i];
    return out;
  }
  for (std::size_t i = 0; i < digits.size(); ++i) out[w - i] = digits[i];
  out[w - digits.size()] = sign_byte;
  return out;
}

// --- The font.

DataResult<FlyFont> load_fly_font(const Archive& archive) {
  constexpr std::string_view kFile = "xasc00", kObject = "TEX_xasc00";
  auto bytes = archive.read(kFile);
  if (!bytes) return std::unexpected(bytes.error());
  auto index = qrs::QrsIndex::read(std::move(*bytes));
  if (!index) return std::unexpected(index.error());
  const std::optional<std::int32_t> object = qrs::object_index(*index, kObject);
  if (!object) return std::unexpected(DataError::not_found(std::string(kObject)));
  auto set = qrs::read_textures(*index);
  if (!set) return std::unexpected(set.error());
  for (const qrs::Texture& t : set->textures) {
    // Names and textures are separate lists joined by object id, so a name without a matching
    // texture also ends in not_found.
    if (t.id != *object) continue;
    return FlyFont{std::string(kFile), t.id, t.palette_id, qrs::level_side(t.width_log2, 0),
                   qrs::level_side(t.height_log2, 0)};
  }
  return std::unexpected(DataError::not_found(std::string(kObject)));
}

}  // namespace tovel::effect
