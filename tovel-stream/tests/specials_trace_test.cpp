// Every kind of special run on a seeded cue script: a line a kind of what it drew, marked,
// burst and captioned, and the random state it left. The lines are the same on every run
// and equal tests/golden/specials_trace.txt (TOVEL_UPDATE_GOLDEN=1 writes it). A thousand
// random scripts over every kind, with full tables, run under the sanitizers.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "fnv_hash.h"
#include "special_fixture.h"
#include "tovel/data/lcg64.h"
#include "tovel/stream/ending.h"
#include "tovel/stream/gleamrot.h"
#include "tovel/stream/opening.h"

namespace tovel::stream {
namespace {

using test_special::dump_draw;
using test_special::name_bytes;
using test_special::special_scene;

const std::string kSpecialsGolden = TOVEL_SOURCE_ROOT "/tovel-stream/tests/golden/specials_trace.txt";

constexpr std::string_view kTraceObjects[] = {"OBJ_se1_6bac1", "OBJ_sfp7bac2", "EXT_se1_6bac1", "LYR_jm",
                                              "OBJ_se1_6flo1", "gate",         "tower",         "orb"};

// run_kind draws from these codes seven times in eight. 503, 511, 606 to 609 and 613 are left out
// although full_tables gives them to event rows, so apart from a chance whole-range value they
// come only through the row cue.
constexpr std::int32_t kCodes[] = {1,   2,   3,   4,   5,   6,   7,   8,   9,   11,  12,  15,  16,  25,  26,
                                   55,  56,  65,  75,  500, 501, 502, 510, 600, 601, 602, 603, 604, 605, 610,
                                   611, 612, 699, 700, 709, 710, 719, 720, 729, 730, 739, 800, 801, 809, 819,
                                   829, 869, 889, 899, 900, 901, 910, 920, 930, 940, 950, 989, 999};

constexpr std::uint32_t kFrames[] = {2,    260,  261,  287,  340,  411,  465,  505,  621,  636,  781,
                                     932,  1050, 1155, 1331, 1455, 1470, 1500, 1565, 1575, 1586, 1630,
                                     1676, 1700, 1741, 1744, 2106, 2400, 2469, 2540, 2566, 3170, 4146, 4725};

SpecialTables full_tables() {
  SpecialTables t;
  for (int i = 0; i < 8; ++i) {
    // Angles are stored as float bit patterns: the first runs from 0 to 105 in steps of 15, the
    // second stays at -30, and the plain 0 is also the pattern of 0.0f.
    const Rotation r{std::bit_cast<std::uint32_t>(15.0f * float(i)), std::bit_cast<std::uint32_t>(-30.0f), 0};
    t.hit_rot_0120a.push_back(r);
    t.hit_rot_0240.push_back(r);
    if (i < 3) t.hit_rot_0880.push_back(r);
  }
  t.hit_rot_0250 = {std::bit_cast<std::uint32_t>(45.0f), 0, 0};
  t.hit_rot_0301 = {0, std::bit_cast<std::uint32_t>(90.0f), 0};
  t.rock_scale = {std::bit_cast<std::uint32_t>(1.0f), std::bit_cast<std::uint32_t>(0.5f),
                  std::bit_cast<std::uint32_t>(2.0f)};
  EventEffect e{};
  e.f0 = 0.5f, e.f6 = -0.01f, e.f8 = 1.0f, e.f9 = 1.0f, e.f12 = 1.0f, e.f13 = -0.005f, e.f14 = 360.0f;
  e.f15 = 30.0f, e.f16 = 10.0f, e.f17 = 5.0f, e.w0 = 3, e.w1 = 4, e.w2 = 9;
  EventRock r{};
  r.f0 = 2.0f, r.f1 = 0.1f, r.f2 = 4.0f, r.f3 = 1.0f, r.f4 = -0.2f, r.f5 = 20.0f, r.f6 = 8.0f, r.f7 = 4.0f;
  r.f8 = 3.0f, r.f9 = 2.0f, r.w0 = 3000, r.w1 = 6000, r.w2 = 40;
  const char* names[] = {"gate", "tower", nullptr, "orb"};
  for (std::uint32_t i = 0; i < 12; ++i) {
    // The last six rows are the second stream's, as in the console's table.
    EventObj row{i < 6 ? 500 + 10 * (i / 4) + i % 4 : 600 + (i - 6), std::nullopt, std::nullopt, std::nullopt};
    if (names[i % 4]) row.name = names[i % 4];
    // Rows fall into three cases by i % 3: 0 has only the effect, 1 only the rock and 2 both. With
    // the null name at i % 4 == 2, the twelve rows pair each case with each of the four name
    // choices.
    if (i % 3 != 1) row.eff = e;
    if (i % 3 != 0) row.rock = r;
    t.ending_rows.push_back(row);
    row.cue = 602 + i;
    t.opening.rows.push_back(row);
  }
  for (std::size_t k = 0; k < 4; ++k) {
    // Parentheses make this a count and a fill value, so the texts are 5, 12, 19 and 26 bytes
    // long; the shortest still has the index 2 that the next line overwrites with a line feed.
    t.opening.texts[k] = Bytes(5 + 7 * k, std::uint8_t('A' + k));
    t.opening.texts[k][2] = 0x0A;
    for (std::size_t f = 0; f < 2; ++f) t.str1040_texts[k][f] = {Bytes(3 + k, 'x'), Bytes(f + 1, 'y'), {}, {}};
  }
  PartParam1070 p{};
  p.values = {80.0f, 20.0f, 90.0f, 180.0f, 3.0f, 2.0f, 40.0f, 10.0f, 0.5f, 0.2f, 5.0f, 3.0f, 7.0f, 2.0f};
  p.rate = 2000, p.rate_rand = 9000, p.life = 50;
  t.str1070.blocks.assign(7, p);
  t.str1070.models = {{0, std::bit_cast<std::uint32_t>(1.0f)}, {2, std::bit_cast<std::uint32_t>(0.25f)}};
  return t;
}

struct Script {
  std::uint64_t state;
  // Gives a value from 0 to n - 1, and n must not be 0. The script keeps its own state apart from
  // the `random` that step uses, so a special that draws more or fewer random numbers does not
  // change the cues it is fed.
  std::uint32_t next(std::uint32_t n) { return lcg64_next(state) % n; }
};


// One kind on a script of `frames` frames: the known frames in order, then random ones.
std::string run_kind(std::string_view key, const SpecialTables& tables, std::uint64_t seed, std::size_t frames,
                     bool random_frames) {
  auto fx = special_scene(key, kTraceObjects);
  std::uint64_t random = seed;
  Script script{seed * 2654435761u + 17};
  auto s = SceneSpecial::create(name_bytes(key), fx.files, fx.scene, tables, random);
  // A key that creates no special still gives a line, so the golden text keeps one line a kind.
  if (!s) return fmt::format("{}: none", key);
  test::Fnv h;
  std::size_t batches = 0;
  // The event rows' cues in table order now and then, as a scene gives them.
  const auto& rows = s->kind == 21 ? tables.opening.rows : tables.ending_rows;
  // Kind 20 starts six rows from the end, which in full_tables is row 6 with cue 600; the others
  // start at row 0.
  std::size_t row = s->kind == 20 && rows.size() >= 6 ? rows.size() - 6 : 0;
  for (std::size_t i = 0; i < frames; ++i) {
    // Past the 34 known frames the number is 4800 + i, so a run of 90 ends at frame 4889, still
    // below the last frame of 4900.
    std::uint32_t frame = std::uint32_t(i < std::size(kFrames) ? kFrames[i] : 4800 + i);
    if (random_frames) frame = script.next(5000);
    // Random runs draw the frame and the last frame independently, so frames can go backwards and
    // can lie past the last one.
    const std::uint32_t last = random_frames ? script.next(5000) : 4900;
    std::vector<StreamCue> cues;
    const std::uint32_t n = script.next(2) == 0 ? script.next(11) : 0;
    for (std::uint32_t c = 0; c < n; ++c) {
      // About one code in eight is a raw draw cut to 32 bits, so negative and unlisted codes reach
      // step too.
      const std::int32_t code = script.next(8) == 0 ? std::int32_t(lcg64_next(script.state))
                                                    : kCodes[script.next(std::size(kCodes))];
      cues.push_back({code, fx.ids[script.next(std::uint32_t(fx.ids.size()))]});
    }
    // The index wraps, so the rows come round again in order. With empty tables the first test
    // ends the expression and no number is drawn, so the rest of the script differs from a run
    // with full tables.
    if (!rows.empty() && script.next(3) == 0) cues.push_back({std::int32_t(rows[row++ % rows.size()].cue), 0});
    const bool held = script.next(10) == 0;
    const auto draw = s->step(fx.queries(), cues, frame, last, held, random);
    batches += draw.size();
    h.text(dump_draw(draw));
  }
  for (const auto& m : s->value_marks) h.i32(m.object), h.u32(m.value);
  for (const auto& m : s->turn_marks) {
    h.i32(m.object);
    for (const auto v : m.rotation) h.u32(v);
  }
  std::size_t pieces = 0, lines = 0;
  if (s->ending) {
    pieces = s->ending->pieces.pieces.size();
    for (const auto& d : s->ending->draws) h.u16(d.kind), h.vec(d.position), h.mat(d.matrix);
  }
  if (s->opening) {
    pieces = s->opening->pieces.pieces.size();
    lines = s->opening->visible.size();
    for (const auto& l : s->opening->visible) h.bytes(l.text), h.i32(l.x), h.i32(l.y), h.byte(l.alpha);
  }
  if (s->captions) {
    lines = s->captions->visible.size();
    for (const auto& l : s->captions->visible) h.bytes(l.text), h.i32(l.x), h.i32(l.y), h.byte(l.alpha);
  }
  if (s->parts) {
    pieces = s->parts->parts.size();
    for (const auto& d : s->parts->draws) h.u64(d.model), h.mat(d.matrix);
  }
  // Fog is scene state and not part of the returned draws, so it is hashed on its own; only the
  // number of exempt entries counts, not which they are.
  h.u32(fx.scene.fog.slope);
  h.u64(fx.scene.fog_exempt.size());
  return fmt::format("{} kind {}: {} batches, {} value and {} turn marks, {} pieces, {} lines, state {:016x}, {:016x}",
                     key, s->kind, batches, s->value_marks.size(), s->turn_marks.size(), pieces, lines, random,
                     h.take());
}

TEST(SpecialsTrace, SeededScriptsDrawTheSameEveryTime) {
  const auto tables = full_tables();
  std::ostringstream out;
  for (std::uint64_t k = 0; k < special_kinds.size(); ++k)
    out << run_kind(special_kinds[k].keys[0], tables, k + 1, 90, false) << "\n";
  const std::string text = out.str();
  std::ostringstream again;
  for (std::uint64_t k = 0; k < special_kinds.size(); ++k)
    again << run_kind(special_kinds[k].keys[0], tables, k + 1, 90, false) << "\n";
  // A second run in the same process shows up state that the first leaves behind, such as a
  // static; the golden file covers changes between builds.
  EXPECT_EQ(text, again.str());
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // opened again for reading.
  if (std::getenv("TOVEL_UPDATE_GOLDEN")) std::ofstream(kSpecialsGolden) << text;
  std::ifstream in(kSpecialsGolden);
  ASSERT_TRUE(in) << kSpecialsGolden << " is missing (TOVEL_UPDATE_GOLDEN=1 writes it)";
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(text, kept.str());
}

TEST(SpecialsTrace, AThousandRandomScriptsOverEveryKind) {
  const auto tables = full_tables();
  const SpecialTables empty;
  for (std::uint64_t seed = 0; seed < 1000; ++seed) {
    const auto& kind = special_kinds[seed % special_kinds.size()];
    // The key index moves on after each pass over all the kinds, and a kind whose key there is
    // empty falls back to its first.
    const auto key = kind.keys[(seed / special_kinds.size()) % 3].empty() ? kind.keys[0]
                                                                          : kind.keys[(seed / special_kinds.size()) % 3];
    const auto line = run_kind(key, seed % 5 == 0 ? empty : tables, seed, 40, true);
    ASSERT_FALSE(line.empty()) << seed;
  }
}

}  // namespace
}  // namespace tovel::stream
