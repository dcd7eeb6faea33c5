#include "tovel/desktop/staffroll.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>

#include "tovel/data/fatal.h"
#include "tovel/data/rng.h"
#include "tovel/data/sjis.h"
#include "tovel/desktop/ps2f32.h"
#include "tovel/desktop/sprite.h"

namespace tovel::desktop {

namespace {

using F = Ps2F32;

// 1.0 divided by a table timing, as the console computed it: a timing of 0 gives the
// largest float, so its fade is over in one frame.
float per_frame(std::int32_t frames) { return F::div(1.0f, F::from_i32(frames)); }

// The credit's bytes with the names put in one level deep: "#0" the character's name,
// "#1" the user's, any other "#" ends the text; at most 44 bytes.
std::vector<std::uint8_t> credit_text(std::string_view utf8, const PlayerNames& names) {
  const std::vector<std::uint8_t> in = sjis::encode(utf8);
  std::vector<std::uint8_t> out;
  auto append = [&](const std::vector<std::uint8_t>& name) {
    for (std::uint8_t b : name) {
      if (b == 0) break;
      out.push_back(b);
    }
  };
  for (std::size_t i = 0; i < in.size() && in[i] != 0; ++i) {
    if (in[i] != '#') {
      out.push_back(in[i]);
      continue;
    }
    const std::uint8_t next = i + 1 < in.size() ? in[i + 1] : 0;
    if (next == '0') {
      append(names.character_name);
    } else if (next == '1') {
      append(names.user_name);
    } else {
      break;
    }
    ++i;
  }
  if (out.size() > kStaffColumns) out.resize(kStaffColumns);
  return out;
}

std::vector<std::uint8_t> up_to_nul(std::span<const std::uint8_t> cells) {
  auto end = std::find(cells.begin(), cells.end(), std::uint8_t{0});
  return {cells.begin(), end};
}

}  // namespace

bool StaffRow::revealed() const {
  return std::all_of(mask.begin(), mask.begin() + kStaffColumns, [](std::uint8_t f) { return f != 0; });
}

void StaffRow::reveal(std::int32_t count, std::uint64_t& lcg) {
  for (std::int32_t n = 0; n < count; ++n) {
    std::size_t pick = kStaffColumns;
    bool found = false;
    for (std::size_t draw = 0; draw < kStaffColumns && !found; ++draw) {
      const std::size_t column = lcg64_next(lcg) % kStaffColumns;
      if (mask[column] == 0) pick = column, found = true;
    }
    if (!found) {
      const auto* clear = std::find(mask.begin(), mask.begin() + kStaffColumns, std::uint8_t{0});
      pick = static_cast<std::size_t>(clear - mask.begin());
    }
    mask[pick] = 1;
  }
}

StaffRollPlayer::StaffRollPlayer(const StaffRoll& table, std::int32_t frame_counter, const Mt19937& rng,
                                 PlayerNames names)
    : table(table), names(std::move(names)), rng(rng), lcg(static_cast<std::uint32_t>(frame_counter)) {
  for (std::size_t k = 0; k < kStaffRows; ++k) rows[k].y = float(-192 + 20 * std::int32_t(k));
  page_count = static_cast<std::int32_t>(std::min<std::size_t>(this->table.pages.size(), INT32_MAX));
  const std::int32_t fadein = this->table.rnd_fadein;
  interval = fadein / 44;
  reveal_count = fadein == 0 ? 1 : std::max(44 / fadein, 1);
  push_zoom();
  load_page(0);
}

void StaffRollPlayer::push_zoom(RollEvent::Kind kind) {
  RollEvent e;
  e.kind = kind;
  e.x = zoom_x, e.y = zoom_y;
  events.push_back(std::move(e));
}

void StaffRollPlayer::load_page(std::int32_t n) {
  // 1. The middle pages zoom in from five times their size.
  zoom_x = zoom_y = (n != 0 && n + 1 != page_count) ? 5.0f : 1.0f;
  push_zoom();
  push_zoom(RollEvent::PageStart);
  text_alpha = 0;
  // 2. Past the last page the roll is over.
  if (n >= page_count) {
    finished = true;
    return;
  }
  if (n < 0) tovel::fatal(fmt::format("staff roll page {} of {}", n, page_count));
  const StaffPage& p = table.pages[static_cast<std::size_t>(n)];
  // 3. The picture the main update loads for the page.
  picture.clear();
  if (p.picture) picture.assign(p.picture->begin(), p.picture->end());
  RollEvent named;
  named.kind = RollEvent::PictureName;
  named.text = picture;
  events.push_back(std::move(named));
  second_alpha = 0;
  page = n;
  counter = last_reveal = sub_phase = 0;
  // 4. A picture alone.
  if (!p.credits) {
    phase = 3;
    return;
  }
  // 5, 6. A page of credits: fresh rows, the credits at their places.
  phase = 0;
  for (StaffRow& row : rows) {
    row.alpha = 1.0f;
    row.credits.clear();
    row.shown.fill(0), row.placed.fill(0), row.target.fill(0), row.mask.fill(0);
  }
  for (const StaffCredit& credit : *p.credits) place_credit(credit);
  for (StaffRow& row : rows) row.target = row.placed;
}

void StaffRollPlayer::place_credit(const StaffCredit& credit) {
  std::size_t r = 0;
  if (credit.y >= 0 && credit.y < std::int32_t(kStaffRows)) {
    r = static_cast<std::size_t>(credit.y);
  } else if (credit.y == -2) {
    r = 18;
  } else if (credit.y == -1) {
    r = 9;
  } else {
    return;
  }
  const std::vector<std::uint8_t> text = credit_text(credit.text.value_or(""), names);
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t column = credit.x;
  if (column == -2) {
    column = 42 - length;
  } else if (column == -1) {
    column = (41 - length) / 2;
  } else if (column < 1) {
    column = 1;
  }
  StaffRow& row = rows[r];
  StaffCreditLine line;
  std::copy(text.begin(), text.end(), line.text.begin());
  line.column = column, line.length = length;
  line.x = float(12 * column), line.y = row.y;
  // Characters that would pass column 42 are not placed; those off the grid are dropped.
  const std::int32_t count = column + length > 42 ? 42 - column : length;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t at = column + i;
    if (at >= 0 && at < std::int32_t(kStaffCells)) row.placed[static_cast<std::size_t>(at)] = text[std::size_t(i)];
  }
  row.credits.push_back(line);
}

std::uint8_t StaffRollPlayer::random_character() {
  const auto y = static_cast<std::int32_t>(rng.genrand());
  // The console's abs leaves the most negative value as it is; its remainder is negative.
  const std::int32_t magnitude = y == INT32_MIN ? y : (y < 0 ? -y : y);
  auto c = static_cast<std::uint8_t>(33 + magnitude % 94);
  // No font escape may come out of the noise.
  if (c == '#') c = '$';
  if (c == '%') c = '&';
  return c;
}

void StaffRollPlayer::emit_row(std::size_t r, bool with_random) {
  StaffRow& row = rows[r];
  if (with_random)
    for (std::size_t i = 0; i < kStaffColumns; ++i) row.shown[i] = random_character();
  for (std::size_t i = 0; i < kStaffColumns; ++i) {
    if (row.mask[i] == 0) continue;
    // A revealed blank keeps the character it showed when it came out.
    if (row.target[i] == 0 || row.target[i] == ' ') {
      row.target[i] = row.shown[i];
    } else {
      row.shown[i] = row.target[i];
    }
  }
  RollEvent e;
  e.kind = RollEvent::Text;
  e.text = up_to_nul(row.shown);
  e.x = row.x, e.y = row.y;
  e.alpha = row.alpha;
  e.row = static_cast<std::int32_t>(r);
  events.push_back(std::move(e));
}

void StaffRollPlayer::emit_credit_lines(std::size_t r, bool shadow) {
  // A shadow lies one design unit right and down, half as opaque, in the shadow colour.
  const StaffRow& row = rows[r];
  for (const StaffCreditLine& c : row.credits) {
    RollEvent e;
    e.kind = RollEvent::Text;
    e.text = up_to_nul(c.text);
    e.x = F::sub(c.x, shadow ? 261.0f : 262.0f);
    e.y = shadow ? F::add(c.y, 1.0f) : c.y;
    e.alpha = shadow ? F::mul(0.5f, row.second_alpha) : row.alpha;
    e.selector = shadow ? 1 : 0;
    e.row = static_cast<std::int32_t>(r);
    events.push_back(std::move(e));
  }
}

void StaffRollPlayer::push_quad(float alpha, float y, float height, std::int32_t tex_height) {
  RollEvent e;
  e.kind = RollEvent::PictureQuad;
  e.alpha = alpha;
  e.x = -256.0f, e.y = y;
  e.width = 512.0f, e.height = height;
  e.tex_width = 512, e.tex_height = tex_height;
  e.row = 1;  // the quad's flag
  events.push_back(std::move(e));
}

void StaffRollPlayer::step() {
  events.clear();
  if (finished) return;
  switch (phase) {
    case 0: step_reveal(); break;
    case 1: step_fade(); break;
    case 2: step_hold(); break;
    default: step_picture(); break;
  }
}

void StaffRollPlayer::step_reveal() {
  const std::int32_t fadein = table.rnd_fadein;
  const float zoom_step = F::div(5.0f, F::from_i32(fadein));
  zoom_x = std::max(F::sub(zoom_x, zoom_step), 1.0f);
  zoom_y = std::max(F::sub(zoom_y, zoom_step), 1.0f);
  text_alpha = std::min(F::add(text_alpha, per_frame(fadein)), 1.0f);
  push_zoom();
  for (std::size_t r = 0; r < kStaffRows; ++r) {
    rows[r].alpha = text_alpha;
    emit_row(r, true);
  }
  // Every c frames each unfinished row gains h columns; once the fade-in time is over
  // the rest come out at once.
  if (counter - last_reveal == interval) {
    last_reveal = counter;
    for (StaffRow& row : rows)
      if (!row.revealed()) row.reveal(reveal_count, lcg);
  } else if (fadein < counter + interval) {
    for (StaffRow& row : rows)
      if (!row.revealed()) row.reveal(std::int32_t(kStaffColumns), lcg);
  }
  ++counter;
  // The grid stands once it is opaque and every column has come out: a short fade-in is
  // over a frame before its last columns are.
  if (text_alpha != 1.0f) return;
  if (!std::all_of(rows.begin(), rows.end(), [](const StaffRow& row) { return row.revealed(); })) return;
  phase = 1;
  counter = last_reveal = 0;
  // Only the noise around the credits stays in the grid: the lines are drawn on their own.
  for (StaffRow& row : rows)
    for (const StaffCreditLine& c : row.credits) {
      if (c.column < 1 || c.column > 41) continue;
      const std::int32_t end = std::min(c.column + c.length, std::int32_t(kStaffColumns));
      for (std::int32_t at = c.column; at < end; ++at) {
        const auto i = static_cast<std::size_t>(at);
        if (row.placed[i] != ' ') row.shown[i] = ' ';
      }
    }
}

void StaffRollPlayer::step_fade() {
  const float text = text_alpha, second = second_alpha;
  for (std::size_t r = 0; r < kStaffRows; ++r) {
    rows[r].alpha = 1.0f;
    emit_credit_lines(r, false);
    rows[r].alpha = text;
    emit_row(r, false);
    rows[r].second_alpha = second;
    emit_credit_lines(r, true);
  }
  push_quad(second, -192.0f, 384.0f, 512);
  if (text == 0 && second == 1.0f) {
    phase = 2;
    text_alpha = 1.0f;
    return;
  }
  text_alpha = std::max(F::sub(text, per_frame(table.rnd_fadeout)), 0.0f);
  second_alpha = std::min(F::add(second, per_frame(table.bg_fadein)), 1.0f);
}

void StaffRollPlayer::step_hold() {
  push_zoom();
  const std::int32_t before = counter++;
  if (before >= table.bg_fix) {
    const float d = per_frame(table.bg_fadeout);
    const float text = F::sub(text_alpha, d);
    if (text < 0) {
      load_page(page + 1);
      return;
    }
    text_alpha = text;
    zoom_x = std::max(F::sub(zoom_x, d), 0.0f);
    zoom_y = std::max(F::sub(zoom_y, d), 0.0f);
    second_alpha = std::max(F::sub(second_alpha, d), 0.0f);
  }
  for (std::size_t r = 0; r < kStaffRows; ++r) {
    rows[r].alpha = text_alpha;
    emit_credit_lines(r, false);
    rows[r].second_alpha = second_alpha;
    emit_credit_lines(r, true);
  }
  push_quad(second_alpha, -192.0f, 384.0f, 512);
}

void StaffRollPlayer::step_picture() {
  // The quad shows the alpha the frame started with; the last page's picture is a strip.
  if (page + 1 == page_count) {
    push_quad(second_alpha, -7.0f, 20.0f, 20);
  } else {
    push_quad(second_alpha, -192.0f, 384.0f, 512);
  }
  if (sub_phase == 0) {
    second_alpha = std::min(F::add(second_alpha, per_frame(table.onlybg_fadein)), 1.0f);
    if (second_alpha == 1.0f) sub_phase = 1;
  } else if (sub_phase == 1) {
    // Counting up to the hold time; a table's negative hold ends it at once.
    if (++counter >= table.onlybg_fix) sub_phase = 2;
  } else {
    second_alpha = F::sub(second_alpha, per_frame(table.onlybg_fadeout));
    if (second_alpha < 0) load_page(page + 1);
  }
}

void StaffRollPlayer::draw(Layers& layers, const KanjiFont& font, const ClutTexture* page_picture) const {
  // The design space scaled by the zoom about the screen's centre; events are placed
  // relative to that centre.
  const Viewport full = Viewport::full_screen();
  const auto [cx, cy] = full.to_gs(256.0f, 192.0f);
  Viewport zoomed = full;
  zoomed.scale_x = F::mul(full.scale_x, zoom_x);
  zoomed.scale_y = F::mul(full.scale_y, zoom_y);
  zoomed.offset_x = float(cx), zoomed.offset_y = float(cy);

  for (const RollEvent& e : events) {
    if (e.kind == RollEvent::Text) {
      const std::size_t entry = 8u * e.selector + 7u;
      if (font.colours.size() <= entry)
        tovel::fatal(fmt::format("Kanji.sprite_color_table has {} entries, the staff roll needs {}",
                                 font.colours.size(), entry + 1));
      const Rgba& c = font.colours[entry];
      TextStyle style = TextStyle::make(3, 64);
      style.size_class = 3;
      style.colour = std::uint32_t(c[0]) | std::uint32_t(c[1]) << 8 | std::uint32_t(c[2]) << 16 | 0x80000000u;
      style.alpha_scale = e.alpha;
      style.x = e.x, style.y = e.y;
      layers.draw_text(font, style, kStaffRollLayer, zoomed, e.text, names);
    } else if (e.kind == RollEvent::PictureQuad && page_picture) {
      Sprite s;
      s.texture = page_picture->tex_ref();
      s.tex_height = static_cast<std::int32_t>(page_picture->height);
      s.layer = kStaffRollLayer;
      s.alpha_scale = e.alpha;
      s.cell_w = e.tex_width, s.cell_h = e.tex_height;
      s.x = e.x, s.y = e.y, s.width = e.width, s.height = e.height;
      s.draw_cell(0, zoomed);
      s.flush(layers);
    }
  }
}

}  // namespace tovel::desktop
