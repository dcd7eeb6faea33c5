// Volume 2's specials: the cue tables of its smaller ones, the captions of "str1040" with
// their band frames, and the parts of "str1070" that creators throw into orbits.
#include "tovel/stream/gleamrot.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "special_rules.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::stream {
namespace rules {
namespace {

using enum Op;
// White and clear share their low 24 bits, so a fade between them changes the top byte alone and
// the tint stays white throughout.
constexpr std::uint32_t kGlWhite = 0x80FFFFFF, kGlClear = 0x00FFFFFF, kGlBlack = 0x80000000;

constexpr Rule k0820[] = {op(6, 6, WashFade),
                          op(16, 16, WashFade),
                          op(26, 26, WashFade),
                          wash(15, 15, 1.01f, 0x50808080, 0, 20, 0x4000),
                          wash(25, 25, 1.01f, 0x50808080, 0, 20, 0x4000),
                          fade(5, 5, 10, 0x80C0C0C0, 0x00C0C0C0),
                          wash(5, 5, 1.01f, 0x34808080),
                          value(500, 160.0f),
                          value(510, 165.0f),
                          fade(900, 900, 20, kGlWhite, kGlClear),
                          white_to_end(999, ToEnd::One)};
constexpr Rule k0821[] = {value(501, 210.0f), value(502, 165.0f), black_to_end(899, ToEnd::One),
                          fade(900, 900, 20, kGlWhite, kGlClear)};
constexpr Rule k0880[] = {op(601, 604, TurnFirst)};
constexpr Rule k0880d[] = {kNoise, kNoiseOff, kNegativeOn, kNegativeOff, wash(5, 5, 1.015f, 0x50808080),
                           op(6, 6, WashOff)};
constexpr Rule k1041[] = {op(800, 800, Nothing), black_to_end(899, ToEnd::One)};
constexpr Rule k1041d[] = {kNoise,     wash(1, 1, 1.02f, 0x40808080), kNoiseOff, kNegativeOn, kNegativeOff,
                           wash(5, 5, 1.015f, 0x48808080), op(6, 6, WashOff)};
constexpr Rule k1050[] = {value(7, 210.0f), value(9, 180.0f), black_to_end(899, ToEnd::One)};
constexpr Rule k1050d[] = {kNoise, kNoiseOff, kNegativeOn, kNegativeOff, wash(5, 5, 1.01f, 0x48808080),
                           op(6, 6, WashOff)};
constexpr Rule k1090[] = {fade(809, 809, 40, 0, 0x60000000), fade(819, 819, 40, 0, 0x60000000),
                          fade(829, 829, 40, 0, 0x60000000), fade(839, 839, 40, 0, 0x60000000),
                          fade(849, 849, 40, 0, 0x60000000), fade(859, 859, 40, 0, 0x60000000),
                          fade(869, 869, 1, 0, kGlBlack),    fade(900, 900, 6, kGlWhite, kGlClear),
                          fade(910, 910, 6, kGlWhite, kGlClear), fade(920, 920, 6, kGlWhite, kGlClear),
                          fade(930, 930, 6, kGlWhite, kGlClear), fade(940, 940, 6, kGlWhite, kGlClear),
                          fade(950, 950, 6, kGlWhite, kGlClear), value(500, 160.0f),
                          value(501, 165.0f)};
constexpr Rule k1090d[] = {wash(5, 5, 1.01f, 0x30808080), op(6, 6, WashOff)};

constexpr KindRules kGleam0820{k0820, {}}, kGleam0821{k0821, {}}, kGleam0880{k0880, k0880d},
    kGleam1041{k1041, k1041d}, kGleam1050{k1050, k1050d}, kGleam1090{k1090, k1090d};

}  // namespace

// Kinds without a rule table here give nullptr, which callers have to check for. The captions'
// kind, 28, is one of them, as its cues run through k1040Codes instead. The tables are constants,
// so a returned pointer stays valid for the whole run.
const KindRules* gleamrot_rules(std::uint8_t kind) {
  switch (kind) {
    case 24: return &kGleam0820;
    case 25: return &kGleam0821;
    case 26: return &kGleam0880;
    case 29: return &kGleam1041;
    case 30: return &kGleam1050;
    case 32: return &kGleam1090;
    default: return nullptr;
  }
}

// Kinds 25 and 29 open with a fade that no cue asks for: white to clear over 20 and black to clear
// over 30. The test is for frame 2 exactly, so a caller that skips that frame loses the fade.
void gleamrot_frame(SceneSpecial& s, std::uint32_t frame) {
  if (frame != 2) return;
  if (s.kind == 25) s.base.screen_fade(20, kGlWhite, kGlClear);
  if (s.kind == 29) s.base.screen_fade(30, kGlBlack, 0x00000000);
}

}  // namespace rules

namespace {

// The ps2f functions take and return floats as 32-bit words, so constants are turned into their
// bit patterns before they enter the arithmetic.
constexpr std::uint32_t gbits(float v) { return std::bit_cast<std::uint32_t>(v); }
// Degrees are the unit of the part tables; multiplying by kDegree gives the radians that the sine
// and cosine take.
constexpr std::uint32_t kGl180 = 0x43340000, kGl360 = 0x43B40000, kDegree = 0x3C8EFA35;

struct BandFrame {
  std::uint32_t frame;
  float depth, factor;
  std::uint32_t colour;
};
// Rows need not be in frame order, since step compares each of them for equality; 1752 stands
// before 1676 here. No frame occurs twice, nor does one occur in k1040Hidden as well. In that case
// the hiding would win, because step goes through that list second.
constexpr BandFrame k1040Bands[] = {{1331, 1000.0f, 1.6f, 0x40808080}, {1752, 1000.0f, 1.6f, 0x40808080},
                                    {1676, 150.0f, 2.0f, 0x50808080},  {2400, 335.0f, 2.0f, 0x50808080},
                                    {2566, 750.0f, 2.0f, 0x50808080},  {3170, 1500.0f, 2.0f, 0x40808080},
                                    {4146, 1500.0f, 1.0f, 0x50808080}, {4306, 1500.0f, 1.0f, 0x50808080},
                                    {4725, 1500.0f, 1.0f, 0x50808080}};
constexpr std::uint32_t k1040Hidden[] = {621, 1586, 2106, 2961, 3411, 4416};


// Neither special asks its scene anything.
const SceneObjectQueries& rules_queries() {
  // Being static, the object outlives the cue contexts that are built from this reference on each
  // step.
  static const SceneObjectQueries none{};
  return none;
}

using CaptionRow = rules::CueRow<Str1040Special>;
using PartsRow = rules::CueRow<Str1070Special>;

// Caption k = (cue - 700) / 10 goes into the current block, centred, fading in.
void caption_show(Str1040Special& s, const StreamCue& cue, rules::CueContext&) {
  // Cue 720 gives (720 - 700) / 10 = 2, the third caption. The subtraction relies on k1040Codes
  // sending only 700, 710, 720 and 730 here; a lower code would wrap to a huge index, and 740
  // would pass the four captions.
  TextBlock& b = s.blocks[s.current];
  b.set_lines(s.captions[std::size_t(cue.code - 700) / 10]);
  b.centre();
  b.fade_in();
}
// The current block fades out and the other becomes current.
void caption_hide(Str1040Special& s, const StreamCue&, rules::CueContext&) {
  // Two blocks let one caption fade out while the next fades in: 709 fades the block that 700
  // filled and switches over, so 710 writes into the other one. Without the hide cue between them,
  // 710 would replace the lines of a caption still showing. The switch relies on current being 0
  // or 1.
  s.blocks[s.current].fade_out();
  s.current = 1 - s.current;
}

// The fades come in mirrored pairs: 800 goes from 0x80000000 to 0 and 809 back again, while 801
// and 819 do the same with 0x40000000.
constexpr CaptionRow k1040Codes[] = {
    {700, 700, caption_show}, {710, 710, caption_show}, {720, 720, caption_show}, {730, 730, caption_show},
    {709, 709, caption_hide}, {719, 719, caption_hide}, {729, 729, caption_hide}, {739, 739, caption_hide},
    {800, 800, rules::act_fade<Str1040Special, 20, 0x80000000, 0>},
    {801, 801, rules::act_fade<Str1040Special, 20, 0x40000000, 0>},
    {809, 809, rules::act_fade<Str1040Special, 20, 0, 0x80000000>},
    {819, 819, rules::act_fade<Str1040Special, 20, 0, 0x40000000>},
    {829, 829, rules::act_black_to_end<Str1040Special>},
};

// By the whole code: code 11 is not 1.
constexpr PartsRow k1070Codes[] = {
    {1, 1, rules::act_noise<Str1070Special>},
    {2, 2, rules::act_noise_off<Str1070Special>},
    {3, 3, rules::act_negative_on<Str1070Special>},
    {4, 4, rules::act_negative_off<Str1070Special>},
    {5, 5, rules::act_wash<Str1070Special, rules::bits(1.01f), 0x40808080, 10, 0x6666>},
    {15, 15, rules::act_wash<Str1070Special, rules::bits(1.01f), 0x40808080, 10, 0x6666>},
    {25, 25, rules::act_wash<Str1070Special, rules::bits(1.01f), 0x40808080, 10, 0x6666>},
    {6, 6, rules::act_wash_fade<Str1070Special>},
    {16, 16, rules::act_wash_fade<Str1070Special>},
    {26, 26, rules::act_wash_fade<Str1070Special>},
    {899, 899, rules::act_black_to_end<Str1070Special>},
};

}  // namespace

Str1040Special Str1040Special::make(const SpecialTables& t, std::uint64_t& random) {
  Str1040Special s;
  s.base = SpecialBase::make(random);
  // Each caption has two forms in the tables, and any non-zero opening flag selects the second for
  // all four.
  const std::size_t form = t.opening_flag != 0 ? 1 : 0;
  for (std::size_t k = 0; k < 4; ++k) s.captions[k] = t.str1040_texts[k][form];
  return s;
}

// Frame-bound band changes come first, then cues, then the base, so whatever a cue starts on the
// base is already part of this frame's result. The caption blocks go last and refill visible,
// which draw_captions reads through visible_lines.
SpecialDraw Str1040Special::step(std::uint32_t frame, std::span<const StreamCue> cues, std::uint32_t last,
                                 bool held, std::uint64_t& random) {
  if (frame == 340) {
    base.two_bands(gbits(310.0f), gbits(2.0f), 0x00808080);
    base.band_fade = {-314572, 20, 96};
  }
  for (const auto& b : k1040Bands)
    if (frame == b.frame) base.two_bands(gbits(b.depth), gbits(b.factor), b.colour);
  for (const auto f : k1040Hidden)
    if (frame == f) base.bands_shown = 0;
  rules::CueContext context{rules_queries(), random, frame, last};
  for (const auto& cue : cues_in_order(cues)) rules::run_cue<Str1040Special>(k1040Codes, {}, *this, cue, context);
  auto out = base.step(held, random);
  // The list is rebuilt on each step, so lines must not be kept from one frame to the next. Each
  // block's fade advances before its lines are taken, which means a caption shown by a cue in this
  // frame appears with its first fade step done.
  visible.clear();
  for (auto& b : blocks) {
    b.fade_step();
    b.append_visible(visible);
  }
  return out;
}

Str1070Special Str1070Special::make(const SpecialTables& t, std::uint64_t& random) {
  Str1070Special s;
  s.base = SpecialBase::make(random);
  s.tables = t.str1070;
  return s;
}

// Creators still running are dropped, but the parts they have thrown remain in orbit. The new ones
// begin with empty accumulators and age 0. An index past the tables' blocks is passed over without
// an error.
void Str1070Special::start_creators(std::size_t first, std::optional<std::size_t> second) {
  creators.clear();
  for (const auto block : {std::optional<std::size_t>(first), second})
    if (block && *block < tables.blocks.size()) creators.push_back({tables.blocks[*block], {}, 0});
}

namespace {

// Most values come in pairs, a base and the spread of a random draw added to it. The draws share
// one sequence with the rest of the special, so adding, removing or reordering one changes every
// value drawn after it.
OrbitPart new_part(const PartParam1070& c, const Str1070Tables& t, std::uint64_t& random) {
  const auto v = [&](std::size_t i) { return gbits(c.values[i]); };
  OrbitPart p;
  p.orbit_radius = ps2f::add(v(0), scaled_draw(v(1), random));
  std::uint32_t a = ps2f::sub(ps2f::add(v(2), scaled_draw(v(3), random)), kGl180);
  // One turn at most is taken off: a base of 300 with a draw of 100 gives 400 - 180 = 220, which
  // becomes -140.
  if (ps2f::lt(kGl180, a)) a = ps2f::sub(a, kGl360);
  p.orbit_angle = ps2f::mul(a, kDegree);
  p.orbit_speed = radians(ps2f::add(v(4), scaled_draw(v(5), random)));
  // Position and velocity have only a z component; x and y come from the orbit offset that step
  // works out.
  p.position = {0, 0, ps2f::add(v(6), scaled_draw(v(7), random)), ps2f::kOne};
  p.velocity = {0, 0, ps2f::add(v(8), scaled_draw(v(9), random)), 0};
  p.rotation.x = radians(ps2f::sub(scaled_draw(kGl360, random), kGl180));
  p.rotation.y = radians(ps2f::sub(scaled_draw(kGl360, random), kGl180));
  // The first lane keeps its draw and its place in the sequence, though no turn reads it.
  p.spin.x = radians(ps2f::add(v(10), scaled_draw(v(11), random)));
  p.spin.y = radians(ps2f::add(v(12), scaled_draw(v(13), random)));
  // With seven models, remainders 7 to 9 find none. Such a part keeps scale one and no model, and
  // step still emits a draw for it, marked kNoPartModel.
  const std::uint32_t m = special_draw(random) % 10;
  p.scale = ps2f::kOne;
  if (m < t.models.size()) {
    p.model = t.models[m].chunk;
    p.scale = t.models[m].scale;
  }
  return p;
}

}  // namespace

// The numbered stages depend on their order: creators started by a frame action throw their first
// parts in the same step, and those parts are moved and drawn in it too.
SpecialDraw Str1070Special::step(std::uint32_t frame, std::span<const StreamCue> cues, std::uint32_t last,
                                 bool held, std::uint64_t& random) {
  // 1: frame actions.
  switch (frame) {
    case 260: start_creators(0, 1); break;
    case 261: base.two_bands(gbits(500.0f), gbits(2.0f), 0x40808080, 7, 2); break;
    case 411: start_creators(2, 3); break;
    case 505:
      base.two_bands(gbits(3100.0f), gbits(1.0f), 0x50808080, 7, 1);
      start_creators(4, 5);
      break;
    case 636:
      base.two_bands(gbits(2500.0f), gbits(2.0f), 0x40808080, 8, 2);
      // Blocks 4 and 5 are the ones started at 505; starting them again resets their age and
      // accumulators.
      start_creators(4, 5);
      break;
    case 781:
      base.two_bands(gbits(8500.0f), gbits(1.3f), 0x50808080, 8, 2);
      start_creators(6, std::nullopt);
      break;
    case 932: base.bands_shown = 0; break;
    default: break;
  }
  // 2: cues by their whole code.
  rules::CueContext context{rules_queries(), random, frame, last};
  for (const auto& cue : cues_in_order(cues)) rules::run_cue<Str1070Special>(k1070Codes, {}, *this, cue, context);
  // 3: the creators, the last first; a spent one goes at once.
  for (std::size_t i = creators.size(); i-- > 0;) {
    PartCreator& c = creators[i];
    // The low 12 bits are a fraction carried to the next frame. A rate of 0x1800, one and a half
    // parts, throws one part and keeps 0x800, then reaches 0x2000 and throws two. Adding as
    // unsigned avoids signed overflow.
    c.accumulator[0] = std::int32_t(std::uint32_t(c.accumulator[0] & 0xFFF) + std::uint32_t(c.block.rate));
    c.accumulator[1] = std::int32_t(std::uint32_t(c.accumulator[1] & 0xFFF) + std::uint32_t(c.block.rate_rand));
    const std::int32_t k = c.accumulator[1] >> 12;
    std::int64_t n = c.accumulator[0] >> 12;
    // A k of 1 adds nothing but still takes a draw, which moves the shared sequence on; a k of 0
    // takes none.
    if (k != 0) n += std::int64_t(special_draw(random)) % k;
    for (std::int64_t j = 0; j < n; ++j) parts.push_back(new_part(c.block, tables, random));
    c.age = std::int32_t(std::uint32_t(c.age) + 1u);
    // Age is tested after throwing, so even a block with a life of 0 gets one frame. Erasing is
    // the last use of c, which refers into this vector; going backwards keeps the indices still to
    // come valid.
    if (c.age >= c.block.life) creators.erase(creators.begin() + std::ptrdiff_t(i));
  }
  // 4: the parts, the last first; they never die.
  draws.clear();
  for (std::size_t i = parts.size(); i-- > 0;) {
    OrbitPart& p = parts[i];
    p.orbit_angle = wrap_turn(p.orbit_angle, p.orbit_speed);
    // The offset enters the matrix only. Added to p.position it would pile up from frame to frame,
    // and the part would leave its orbit.
    const Vec4 offset{ps2f::mul(p.orbit_radius, libm::sinf(p.orbit_angle)),
                      ps2f::mul(p.orbit_radius, libm::cosf(p.orbit_angle)), 0, 0};
    p.position = Vec4::add(p.position, p.velocity);
    p.rotation.y = wrap_turn(p.rotation.y, p.spin.y);
    p.rotation.z = wrap_turn(p.rotation.z, p.spin.z);
    PieceDraw d;
    d.kind = 2;
    d.model = p.model ? std::uint64_t(std::uint32_t(*p.model)) : kNoPartModel;
    d.matrix = Mat4::from_srt_xyz(Vec4::add(p.position, offset), p.rotation, Vec4{p.scale, p.scale, p.scale, 0});
    draws.push_back(d);
  }
  // 5: the base.
  return base.step(held, random);
}

}  // namespace tovel::stream
