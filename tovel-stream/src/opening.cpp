// The caption blocks and the opening's special: lines cut at 40 bytes, centred, faded by
// the console's truncating float steps; the opening's frame washes and bands, its cues
// and its sprite bursts.
#include "tovel/stream/opening.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "tovel/data/ps2f.h"

namespace tovel::stream {
namespace {

constexpr std::uint32_t kFadeStep = 0x3D4CCCCD;  // 0.05
constexpr std::uint32_t k128 = 0x43000000;

std::uint32_t opening_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

void put_line(TextLine& line, ByteView text, std::size_t i) {
  const std::size_t n = std::min(text.size(), kLineBytes);
  line.text.assign(text.begin(), text.begin() + std::ptrdiff_t(n));
  line.x = 0;
  line.y = std::int32_t(24 * i);
}

}  // namespace

void TextBlock::set_text(ByteView bytes) {
  for (auto& l : lines) l.text.clear();
  count = 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < kBlockLines; ++i) {
    std::size_t end = at;
    while (end < bytes.size() && bytes[end] != 0x0A && bytes[end] != 0x00) ++end;
    put_line(lines[i], bytes.subspan(at, end - at), i);
    count = i + 1;
    if (end >= bytes.size() || bytes[end] == 0x00) break;
    at = end + 1;
  }
}

void TextBlock::set_lines(std::span<const Bytes> texts) {
  for (auto& l : lines) l.text.clear();
  count = std::min<std::uint64_t>(texts.size(), kBlockLines);
  for (std::size_t i = 0; i < count; ++i) put_line(lines[i], texts[i], i);
}

void TextBlock::centre() {
  const auto n = std::int32_t(count);
  for (std::int32_t i = 0; i < n; ++i) {
    auto& l = lines[std::size_t(i)];
    l.x = 256 - ((std::int32_t(l.text.size()) * 20) >> 2);
    l.y = 175 + 24 * i - 6 * n;
  }
}

void TextBlock::fade_in() {
  alpha = 0;
  step = kFadeStep;
  target = ps2f::kOne;
}

void TextBlock::fade_out() {
  alpha = ps2f::kOne;
  step = ps2f::neg(kFadeStep);
  target = 0;
}

void TextBlock::show(ByteView bytes) {
  set_text(bytes);
  centre();
  fade_in();
}

void TextBlock::fade_step() {
  if (float_zero(step)) return;
  alpha = ps2f::add(alpha, step);
  const bool negative = float_negative(step);
  if ((negative && ps2f::lt(alpha, target)) || (!negative && ps2f::lt(target, alpha))) {
    alpha = target;
    step = 0;
  }
  const auto a = std::uint8_t(ps2f::to_i32(ps2f::mul(k128, alpha)));
  for (std::size_t i = 0; i < count; ++i) lines[i].alpha = a;
}

void TextBlock::append_visible(std::vector<TextLine>& out) const {
  if (float_zero(alpha)) return;
  for (std::size_t i = 0; i < count; ++i) out.push_back(lines[i]);
}

OpeningSpecial OpeningSpecial::make(const SpecialTables& t, const SceneObjectQueries& q, std::uint64_t& random) {
  OpeningSpecial o;
  o.base = SpecialBase::make(random);
  o.tables = t.opening;
  o.parody = t.opening_flag != 0 ? 1 : 0;
  if (!o.tables.rows.empty() && o.tables.rows[0].name) {
    const auto [found, id] = q.find_by_name(*o.tables.rows[0].name);
    o.last = {found, id};
  }
  return o;
}

SpecialDraw OpeningSpecial::step(std::uint32_t frame, std::span<const StreamCue> cues, std::uint32_t, bool held,
                                 const SceneObjectQueries& q, std::uint64_t& random) {
  draws.clear();
  visible.clear();
  if (frame == 1155) {
    base.wash_off();
    base.bands_shown = 0;
  }
  if (frame == 1050) base.set_wash(opening_bits(1.005f), 0x58808080);
  if (frame == 465) base.bands_shown = 0;
  for (const auto& cue : cues_in_order(cues)) {
    const auto code = std::uint32_t(cue.code);
    if (code == 55) {
      base.two_bands(opening_bits(250.0f), ps2f::kOne, 0x40808080, 7);
      base.set_wash(opening_bits(1.01f), 0x50808080);
      base.wash.depth = opening_bits(1000.0f);
    } else if (code == 56) {
      base.bands_shown = 0;
      base.wash_off();
    } else if (code == 65) {
      base.set_wash(opening_bits(1.005f), 0x40808080, 0, 15, 0x4444);
    } else if (code == 600) {
      base.screen_fade(20, 0x00000000, 0x40000000);
    } else if (code == 601) {
      base.screen_fade(20, 0x40000000, 0x80000000);
    } else if (code >= 602 && code <= 610) {
      const auto row = row_cue(tables.rows, cursor, code, last, q);
      if (row && tables.rows[*row].eff && !tables.rows[*row].rock)
        pieces.burst(*tables.rows[*row].eff, q.position(last.object), random);
    } else if (code == 700) {
      blocks[0].show(tables.texts[parody]);
    } else if (code == 709) {
      blocks[0].fade_out();
    } else if (code == 710) {
      blocks[1].show(tables.texts[2 + parody]);
    } else if (code == 719) {
      blocks[1].fade_out();
    } else if (code == 800) {
      base.screen_fade(30, 0x80000000, 0x00000000);
    } else if (code == 900) {
      base.screen_fade(16, 0x80FFFFFF, 0x00FFFFFF);
    } else if (code >= 901 && code <= 904) {
      base.screen_fade(10, 0x80FFFFFF, 0x00FFFFFF);
    } else if (code == 999) {
      base.screen_fade(1, 0x80000000, 0x80000000);
    } else {
      switch (code % 10) {
        case 1: base.start_noise(random); break;
        case 2: base.noise_on = false; break;
        case 3: base.negative = true; break;
        case 4: base.negative = false; break;
        case 5: base.set_wash(opening_bits(1.02f), 0x40808080); break;
        case 6: base.wash_fade(); break;
        case 7: base.screen_fade(1, 0x00FFFFFF, 0x80FFFFFF); break;
        case 8: base.screen_fade(1, 0x80FFFFFF, 0x00FFFFFF); break;
        default: break;
      }
    }
  }
  pieces.update(q, tables.scales, random, draws);
  for (auto& b : blocks) {
    b.fade_step();
    b.append_visible(visible);
  }
  return base.step(held, random);
}

}  // namespace tovel::stream
