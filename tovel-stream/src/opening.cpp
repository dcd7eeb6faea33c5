// The caption blocks and the opening's special: lines cut at 40 bytes, centred, faded by
// the console's truncating float steps; the opening's frame washes and bands, its cues
// and its sprite bursts.
#include "tovel/stream/opening.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "special_rules.h"
#include "tovel/data/ps2f.h"

namespace tovel::stream {
namespace {

// Drives the opening's captions, washes, bands and bursts from frame numbers and cues. A text
// block is filled, centred and given a ramp, and fade_step then moves its alpha until it passes
// the target. OpeningSpecial::step clears its outputs, applies the changes tied to frames, runs
// the cues, then updates the pieces and fades the blocks, so a cue already shows in the step that
// brings it. Alphas and steps are float bit patterns held in integers, so they must go through
// ps2f and not through plain operators.
constexpr std::uint32_t kFadeStep = 0x3D4CCCCD;  // 0.05
constexpr std::uint32_t k128 = 0x43000000;

std::uint32_t opening_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

void put_line(TextLine& line, ByteView text, std::size_t i) {
  const std::size_t n = std::min(text.size(), kLineBytes);
  line.text.assign(text.begin(), text.begin() + std::ptrdiff_t(n));
  // A plain left-aligned layout, which stands unless centre runs afterwards.
  line.x = 0;
  line.y = std::int32_t(24 * i);
}

}  // namespace

void TextBlock::set_text(ByteView bytes) {
  for (auto& l : lines) l.text.clear();
  count = 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < kBlockLines; ++i) {
    // 0x0A ends a line and 0x00 ends the whole text. A text of "A" and a newline counts two lines,
    // the second empty, and an empty text counts one. Lines beyond kBlockLines are dropped.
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
    // Each byte takes 5 units on either side of 256, so a line of 10 bytes starts at 256 - 50 =
    // 206.
    l.x = 256 - ((std::int32_t(l.text.size()) * 20) >> 2);
    // Lines are 24 apart, and the block's top moves up 6 for each line it holds: one line sits at
    // 169, two at 163 and 187.
    l.y = 175 + 24 * i - 6 * n;
  }
}

// Only sets up the ramp; the lines' own alpha bytes change at the next fade_step.
void TextBlock::fade_in() {
  alpha = 0;
  step = kFadeStep;
  target = ps2f::kOne;
}

// Starts from full alpha, even when an earlier fade in had not finished.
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
  // A zero step means no fade is running, and the lines keep the alpha they last got.
  if (float_zero(step)) return;
  alpha = ps2f::add(alpha, step);
  const bool negative = float_negative(step);
  // The comparison is strict. Landing exactly on the target leaves the step running, and the next
  // call overshoots, is clamped and stops.
  if ((negative && ps2f::lt(alpha, target)) || (!negative && ps2f::lt(target, alpha))) {
    alpha = target;
    step = 0;
  }
  // Full alpha becomes 128, not 255, and half becomes 64.
  const auto a = std::uint8_t(ps2f::to_i32(ps2f::mul(k128, alpha)));
  for (std::size_t i = 0; i < count; ++i) lines[i].alpha = a;
}

void TextBlock::append_visible(std::vector<TextLine>& out) const {
  // A block that has faded out adds no lines, though its text and count stay set.
  if (float_zero(alpha)) return;
  for (std::size_t i = 0; i < count; ++i) out.push_back(lines[i]);
}

namespace {

using OpeningRow = rules::CueRow<OpeningSpecial>;
using rules::CueContext;

void opening_bands(OpeningSpecial& o, const StreamCue&, CueContext&) {
  o.base.two_bands(opening_bits(250.0f), ps2f::kOne, 0x40808080, 7);
  o.base.set_wash(opening_bits(1.01f), 0x50808080);
  o.base.wash.depth = opening_bits(1000.0f);
}
void opening_bands_off(OpeningSpecial& o, const StreamCue&, CueContext&) {
  o.base.bands_shown = 0;
  o.base.wash_off();
}
// A row that starts a burst alone bursts at its object; rocks are the ending's.
void opening_row(OpeningSpecial& o, const StreamCue& cue, CueContext& c) {
  const auto row = row_cue(o.tables.rows, o.cursor, std::uint32_t(cue.code), o.last, c.queries);
  // The burst is placed at the object in o.last, the record also passed to row_cue, and not at a
  // position from the cue itself.
  if (row && o.tables.rows[*row].eff && !o.tables.rows[*row].rock)
    o.pieces.burst(*o.tables.rows[*row].eff, c.queries.position(o.last.object), c.random);
}
void show_a(OpeningSpecial& o, const StreamCue&, CueContext&) { o.blocks[0].show(o.tables.texts[o.parody]); }
void hide_a(OpeningSpecial& o, const StreamCue&, CueContext&) { o.blocks[0].fade_out(); }
// This block's texts start at index 2, so with parody at 1 it shows text 3 while show_a shows text
// 1.
void show_b(OpeningSpecial& o, const StreamCue&, CueContext&) { o.blocks[1].show(o.tables.texts[2 + o.parody]); }
void hide_b(OpeningSpecial& o, const StreamCue&, CueContext&) { o.blocks[1].fade_out(); }

constexpr std::uint32_t kOpWhite = 0x80FFFFFF, kOpClear = 0x00FFFFFF;

// Each row gives the first and last code it covers, both included, so 602 to 610 all reach
// opening_row and 901 to 904 share one fade.
constexpr OpeningRow kOpeningCodes[] = {
    {55, 55, opening_bands},
    {56, 56, opening_bands_off},
    {65, 65, rules::act_wash<OpeningSpecial, rules::bits(1.005f), 0x40808080, 15, 0x4444>},
    {600, 600, rules::act_fade<OpeningSpecial, 20, 0x00000000, 0x40000000>},
    {601, 601, rules::act_fade<OpeningSpecial, 20, 0x40000000, 0x80000000>},
    {602, 610, opening_row},
    {700, 700, show_a},
    {709, 709, hide_a},
    {710, 710, show_b},
    {719, 719, hide_b},
    {800, 800, rules::act_fade<OpeningSpecial, 30, 0x80000000, 0x00000000>},
    {900, 900, rules::act_fade<OpeningSpecial, 16, kOpWhite, kOpClear>},
    {901, 904, rules::act_fade<OpeningSpecial, 10, kOpWhite, kOpClear>},
    {999, 999, rules::act_fade<OpeningSpecial, 1, 0x80000000, 0x80000000>},
};
constexpr OpeningRow kOpeningDigits[] = {
    {1, 1, rules::act_noise<OpeningSpecial>},
    {2, 2, rules::act_noise_off<OpeningSpecial>},
    {3, 3, rules::act_negative_on<OpeningSpecial>},
    {4, 4, rules::act_negative_off<OpeningSpecial>},
    {5, 5, rules::act_wash<OpeningSpecial, rules::bits(1.02f), 0x40808080>},
    {6, 6, rules::act_wash_fade<OpeningSpecial>},
    {7, 7, rules::act_fade<OpeningSpecial, 1, kOpClear, kOpWhite>},
    {8, 8, rules::act_fade<OpeningSpecial, 1, kOpWhite, kOpClear>},
};

}  // namespace

OpeningSpecial OpeningSpecial::make(const SpecialTables& t, const SceneObjectQueries& q, std::uint64_t& random) {
  OpeningSpecial o;
  o.base = SpecialBase::make(random);
  o.tables = t.opening;
  // Any nonzero flag becomes 1, because parody is added to an index into texts.
  o.parody = t.opening_flag != 0 ? 1 : 0;
  // Gives last an object before any cue has run. The lookup's result is stored whether or not it
  // found one.
  if (!o.tables.rows.empty() && o.tables.rows[0].name) {
    const auto [found, id] = q.find_by_name(*o.tables.rows[0].name);
    o.last = {found, id};
  }
  return o;
}

SpecialDraw OpeningSpecial::step(std::uint32_t frame, std::span<const StreamCue> cues, std::uint32_t last_frame,
                                 bool held,
                                 const SceneObjectQueries& q, std::uint64_t& random) {
  // Both lists hold one step's output only, so they must be read before the next call.
  draws.clear();
  visible.clear();
  // These frame tests are equalities, so a frame number that is never passed in loses its change.
  // They run before the cues, which can therefore override them in the same step.
  if (frame == 1155) {
    base.wash_off();
    base.bands_shown = 0;
  }
  if (frame == 1050) base.set_wash(opening_bits(1.005f), 0x58808080);
  if (frame == 465) base.bands_shown = 0;
  rules::CueContext context{q, random, frame, last_frame};
  for (const auto& cue : cues_in_order(cues)) rules::run_cue<OpeningSpecial>(kOpeningCodes, kOpeningDigits, *this, cue, context);
  // Comes after the cues, so that a burst begun by one of them is included in this update.
  pieces.update(q, tables.scales, random, draws);
  for (auto& b : blocks) {
    // Fading comes before collecting. The first step after show therefore gives alpha 0.05, and
    // the lines go out with 6, cut from 6.4.
    b.fade_step();
    b.append_visible(visible);
  }
  return base.step(held, random);
}

}  // namespace tovel::stream
