/*
 * Builds lists of sprite records from a pen that callers set up and reuse. Each push copies the
 * pen into a new record and then moves the pen along x, so cells pushed one after another form a
 * row without being placed singly. Text and numbers become one record that holds all their bytes.
 * The banner step draws through the same list: it runs a counter down to 0 and, while the counter
 * is 6 or more, pushes an upper and a lower half placed, sized and faded by it.
 */
#include "tovel/fieldui/spr.h"

#include <string>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/desktop/ps2f32.h"

namespace tovel::fieldui {

namespace {

using F = desktop::Ps2F32;

// Fills a record in place: a frame pushes hundreds, and each is the size of a pen.
void fill_record(SprRecord& r, const SprPen& pen, std::uint8_t cell) {
  r.scale_x = pen.scale_x;
  r.anchor_x = pen.anchor_x;
  r.scale_y = pen.scale_y;
  r.anchor_y = pen.anchor_y;
  r.x = pen.x, r.y = pen.y, r.width = pen.width, r.height = pen.height;
  r.extra_x = pen.extra_x, r.extra_y = pen.extra_y, r.rotation = pen.rotation;
  r.cell_w = pen.cell_w, r.cell_h = pen.cell_h, r.cell_u = pen.cell_u, r.cell_v = pen.cell_v, r.page = pen.page;
  r.colour = pen.colour;
  const auto alpha = static_cast<std::uint8_t>(pen.alpha & 0xFF);
  r.alpha = alpha;
  r.sheet = pen.sheet;
  r.gouraud = pen.gouraud;
  // Each corner packs its channels from the low byte up, with alpha on top: 0x10, 0x20, 0x30 and
  // alpha 0x60 give 0x60302010. With any other gouraud value only corner 0 is written, and it
  // carries just the alpha.
  if (pen.gouraud == 1) {
    for (std::size_t i = 0; i < 4; ++i) {
      const auto& c = pen.corners[i];
      r.corners[i] = std::uint32_t{c[0]} | std::uint32_t{c[1]} << 8 | std::uint32_t{c[2]} << 16 |
                     std::uint32_t{alpha} << 24;
    }
  } else {
    r.corners[0] = std::uint32_t{alpha} << 24;
  }
  r.style = pen.style;
  r.cell = cell;
  r.mirror_x = pen.mirror_x, r.mirror_y = pen.mirror_y;
}

// A list moved out last frame starts again with room for a window's worth of cells, so a
// frame's pushes do not regrow it record by record.
void make_room(std::vector<SprRecord>& records) {
  if (records.capacity() == 0) records.reserve(32);
}

}  // namespace

void SprList::set_sprite(std::span<const ColourRow> table, std::size_t n) {
  if (n >= table.size()) fatal(fmt::format("sprite colour {} past the table's {} entries", n, table.size()));
  pen.colour = {table[n][0], table[n][1], table[n][2]};
}

void SprList::push_sprite(std::uint8_t cell) {
  // Cell 255 is a gap that takes no space: no record is made and the pen stays where it is.
  if (cell == 255) return;
  make_room(records);
  fill_record(records.emplace_back(), pen, cell);
  pen.x = F::add(pen.x, pen.width);
}

void SprList::push_text(std::span<const std::uint8_t> bytes) {
  make_room(records);
  SprRecord& r = records.emplace_back();
  fill_record(r, pen, 0);
  Bytes text;
  // A spent buffer is taken over when there is one, so the assign below can reuse its storage.
  if (!text_room.empty()) {
    text = std::move(text_room.back());
    text_room.pop_back();
  }
  text.assign(bytes.begin(), bytes.end());
  r.text = std::move(text);
  // One width per byte, as if each had been pushed alone; empty text leaves the pen in place but
  // has still added a record.
  for (std::size_t i = 0; i < bytes.size(); ++i) pen.x = F::add(pen.x, pen.width);
}

void SprList::set_number(std::int32_t n) {
  const std::string digits = fmt::format("{}", n);
  push_text(std::span(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size()));
}

void SprList::reset_scale() {
  pen.scale_x = 0, pen.anchor_x = 0;
  pen.scale_y = 0, pen.anchor_y = 0;
}

bool banner_step(Banner& banner, std::span<const ColourRow> colours) {
  std::int32_t& a = banner.counter;
  const std::int32_t b = banner.length;
  // The last frames count down quietly; the banner ends at 0, ready to start again.
  if (a < 6) {
    if (a > 0) {
      --a;
      return true;
    }
    a = b;
    banner.scale = 2.0f;
    banner.lift = 0.0f;
    return false;
  }
  // The entrance: the halves spread apart over the first fifteen frames.
  float spread = 0.0f;
  if (a > b - 15) {
    // Alpha climbs from 0 at a == b to 89 at a == b - 14. The loop below runs 15 times on the
    // first frame and once less on each later one, so the offset from the centre is widest at the
    // start and gone at a == b - 15.
    banner.alpha = (b - a) * 96 / 15;
    float d = 0.5f;
    for (std::int32_t i = 0; i < a - b + 15; ++i) {
      d = F::add(d, F::div(d, 2.75f));
      spread = F::add(spread, d);
    }
  } else {
    // The fade out meets the steady value without a jump: a = 15 gives (1440 - 480) / 10 = 96, and
    // a = 6, the last frame drawn, gives 9.
    banner.alpha = a > 15 ? 96 : static_cast<std::int16_t>((a * 96 - 480) / 10);
  }
  SprList& list = banner.list;
  list.set_sprite(colours, 6);
  list.pen.alpha = banner.alpha;
  if (a < 15) {
    banner.scale = F::add(banner.scale, 0.06f);
    banner.lift = F::add(banner.lift, 0.5f);
  }
  const float s = banner.scale;
  auto half = [&](float x, float y, std::int32_t cell_h, std::int32_t v) {
    SprPen& p = list.pen;
    p.x = x, p.y = y;
    p.width = F::mul(128.0f, s);
    p.height = F::mul(F::from_i32(cell_h), s);
    p.cell_w = 128, p.cell_h = cell_h, p.cell_u = 0, p.cell_v = v, p.page = 1;
    // Minus half the scaled width, so the offset keeps step with the growing scale.
    p.extra_x = F::mul(-64.0f, s);
    p.extra_y = F::mul(-9.0f, s);
    list.push_sprite(0);
  };
  half(F::add(F::sub(252.0f, spread), F::from_i32(banner.style_b)), F::sub(110.0f, banner.lift), 16,
       banner.style_a * 16);
  half(F::add(260.0f, spread), F::add(147.0f, banner.lift), 15, banner.style_a * 16 + 256);
  --a;
  return true;
}

}  // namespace tovel::fieldui
