// The effect group: its 226 fields in order, the texture switch decoded from code with
// its failures, the thunder's list starts, Zenthra's count, the fields' bytes at their
// edges, and the synthetic volumes' files read back by the store's Effect.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>

#include "group_files.h"
#include "memory_image.h"
#include "mips_encoder.h"
#include "tovel/data/effect_tables.h"
#include "tovel/gen/effect_readers.h"
#include "tovel/gen/locate.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

using test::encoded;
using test::field_of;
using test::Out;

constexpr std::uint32_t kSetup = 0x001bf0f0;

using test::put_words;

TEST(EffectGroup, DeclaresItsFieldsInTheFilesOrder) {
  test::with_groups([](const std::vector<Group>& groups) {
    const Group* g = manifest::find_group(groups, "effect");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->fields.size(), 226u);
    EXPECT_EQ(g->fields.front().name, "files");
    EXPECT_EQ(g->fields[24].name, "tex_switch");
    EXPECT_EQ(g->fields[56].name, "thunder_offsets");
    EXPECT_EQ(g->fields[113].name, "ability_down");
    EXPECT_EQ(g->fields.back().name, "boss_tera_fall_ff_va");
    // The tera blocks: fixed on Saltwhirl, anchored at the eye's force fields elsewhere.
    const std::pair<const char*, std::int64_t> kTera[] = {
        {"boss_tera_charge", 32}, {"boss_tera_charge_ff", 96}, {"boss_tera_fall", 128}, {"boss_tera_fall_ff", 192}};
    for (auto [name, offset] : kTera) {
      SCOPED_TRACE(name);
      const GroupField& f = field_of(groups, "effect", name);
      EXPECT_EQ(f.anchor, std::optional<std::string>("boss_generate_eye_ff"));
      EXPECT_EQ(f.anchor_offset, offset);
      ASSERT_EQ(f.fixed_values.size(), 1u);
      EXPECT_EQ(f.fixed_values[0].second, Value::list({}));
      EXPECT_EQ(field_of(groups, "effect", std::string(name) + "_va").fixed_values[0].second, Value::integer(0));
    }
    EXPECT_TRUE(field_of(groups, "effect", "particles").reads_on);
    EXPECT_TRUE(field_of(groups, "effect", "thunder_times").reads_on);
    // One row in place, or a counted list.
    EXPECT_EQ(layout::shape(field_of(groups, "effect", "boss_eruption").layout).front(), '{');
    EXPECT_EQ(layout::shape(field_of(groups, "effect", "boss_tornado").layout).substr(0, 5), "list(");
  });
}

// qrParticle::Setup's prologue and four cases over texture ids from 230.
struct Switch {
  std::vector<std::uint32_t> setup;
  std::vector<std::vector<std::uint32_t>> cases;
};

Switch tex_switch_code(std::uint32_t table) {
  using namespace test::mips;
  Switch s;
  s.setup = {addiu(kSp, kSp, -16), itype(8, kV1, kA0, static_cast<std::uint16_t>(-230)), sltiu(kAt, kA0, 4),
             beq(kAt, kZero, 12), nop(), lui(kV0, hi(table)), addiu(kV0, kV0, lo(table)), jr(kRa), nop()};
  s.cases = {{addiu(kT0, kZero, 101), addiu(kT1, kZero, 1)},
             {daddu(kT0, kV1, kZero), daddu(kT1, kZero, kZero)},
             {addiu(kT1, kZero, 1), addiu(kT0, kZero, 7)},  // the flag first
             {daddu(kT1, kZero, kZero), daddu(kT0, kV1, kZero)}};
  return s;
}

TEST(EffectGroup, TheTextureSwitchIsDecodedFromSetupsCases) {
  using namespace test::mips;
  constexpr std::uint32_t kTable = kSetup + 0x200, kCases = kSetup + 0x100;
  struct Case {
    const char* name;
    std::function<void(Switch&)> edit;
    std::string error;
  } cases[] = {
      {"four cases, two with the rows' and flags' registers swapped", [](Switch&) {}, ""},
      {"no bound test after the addi", [](Switch& s) { s.setup[2] = nop(); }, "qrParticle::Setup's switch: unexpected code"},
      {"the table's lui is not 16 bytes after the addi", [](Switch& s) { std::swap(s.setup[5], s.setup[4]); },
       "qrParticle::Setup's switch: unexpected code"},
      {"a case that sets the row twice", [](Switch& s) { s.cases[2][0] = addiu(kT0, kZero, 3); },
       "qrParticle::Setup's switch: unexpected case"},
      {"a case that copies another register", [](Switch& s) { s.cases[1][0] = daddu(kT0, kA2, kZero); },
       "qrParticle::Setup's switch: unexpected case"},
      {"a case that loads", [](Switch& s) { s.cases[3][1] = lw(kT0, 0, kV1); }, "qrParticle::Setup's switch: unexpected case"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Switch s = tex_switch_code(kTable);
    c.edit(s);
    test::MemoryImage m(kSetup, 0x1000);
    put_words(m, kSetup, s.setup);
    for (std::uint32_t k = 0; k < s.cases.size(); ++k) {
      put_words(m, kCases + 16 * k, s.cases[k]);
      m.put32(kTable + 4 * k, kCases + 16 * k);
    }
    auto got = manifest::read_tex_switch()(m.handle());
    if (!c.error.empty()) {
      EXPECT_EQ(got, std::unexpected(c.error));
      continue;
    }
    ASSERT_TRUE(got) << got.error();
    Value::List map;
    for (auto [row, flag] : {std::pair{101, 1}, {231, 0}, {7, 1}, {233, 0}})
      map.push_back(Value::list({Value::integer(row), Value::integer(flag)}));
    EXPECT_EQ(*got, Value::list({Value::integer(230), Value::list(std::move(map))}));
    // Written as first, the count and two i32 a case.
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(layout::encode(manifest::tex_switch_row(), *got, out));
    Out want;
    want.u32(230).u32(4).u32(101).u32(1).u32(231).u32(0).u32(7).u32(1).u32(233).u32(0);
    EXPECT_EQ(out, want.b);
  }
}

TEST(EffectGroup, TheThunderListsStartsAreSignedDistances) {
  constexpr std::uint32_t kTimes = 0x0033fd40, kTable = 0x0033fdb0;
  test::MemoryImage m(kTimes, 0x100);
  const std::int32_t kStarts[16] = {0, 0, 4, 8, 8, 12, -4, 16, 20, 24, 28, 32, 36, 40, 44, 48};
  for (std::uint32_t k = 0; k < 16; ++k) m.put32(kTable + 4 * k, kTimes + static_cast<std::uint32_t>(kStarts[k]));
  auto got = manifest::read_thunder_offsets()(m.handle());
  ASSERT_TRUE(got) << got.error();
  ASSERT_EQ(got->as_list().size(), 16u);
  for (std::uint32_t k = 0; k < 16; ++k) EXPECT_EQ(got->as_list()[k], Value::integer(kStarts[k])) << k;
  // The table runs off what reads: the program's error, passed on.
  test::MemoryImage short_image(kTimes, 0x80);
  EXPECT_FALSE(manifest::read_thunder_offsets()(short_image.handle()));
}

TEST(EffectGroup, ZenthrasRowsAreTheBytesBeforeItsDamageRows) {
  // On Saltwhirl the two tables lie 0x620 bytes apart: 28 rows of 56 bytes. The later
  // volumes' counts come from their own addresses (the synthetic Fernhold's below).
  test::MemoryImage m(0x005f0000, 0x2000);
  EXPECT_EQ(manifest::zenthra_generator_count()(m.handle()), 28u);
}

TEST(EffectGroup, FieldsAtTheirEdges) {
  test::with_groups([](const std::vector<Group>& groups) {
    const auto field = [&](std::string_view name) { return field_of(groups, "effect", name); };
    constexpr std::uint32_t kBase = 0x00400000;
    test::MemoryImage m(kBase, 0x4000);
    // An effect row without a file: byte 0 for it, its name right after.
    const std::uint32_t name = m.text("fire");
    for (std::uint32_t i = 0; i < 3; ++i) {
      m.put32(kBase + 12 * i + 4, name);
      m.put32(kBase + 12 * i + 8, 7 + i);
    }
    m.put32(kBase + 12, m.text("e.qrs"));
    auto rows = encoded(field("str_rows"), m.handle(), kBase);
    ASSERT_TRUE(rows) << rows.error();
    EXPECT_EQ(*rows, Out().u32(3).u8(0).u8(1).text("fire").u32(7).u8(1).text("e.qrs").u8(1).text("fire").u32(8).u8(0)
                         .u8(1).text("fire").u32(9).b);
    struct Size {
      const char* name;
      std::size_t bytes;
    } sizes[] = {{"polyhedron", 4 + 42 * 16}, {"ability_down", 112},       {"summoned_dark_star_tex", 4},
                 {"convergence_iv", 4},        {"fall_et", 4 + 24},         {"pow10", 4 + 36},
                 {"summons_wave", 4 + 4 * 12}, {"ring90", 4 + 5 * 32},      {"ring91", 4 + 5 * 64},
                 {"draw_suffix", 4 + 6 * (4 + 3)},   {"smoke_ff1", 25},           {"thunder_eff", 53},
                 {"generators", 4 + 244 * 61}, {"particles", 4 + 245 * 6},  {"thunder_times", 4 + 256 * 2}};
    test::MemoryImage zeros(kBase, 0x10000);
    for (std::uint32_t k = 0; k < 6; ++k) zeros.put32(kBase + 0x8000 + 8 * k, 0x00333231);  // "123" suffixes
    for (const Size& s : sizes) {
      SCOPED_TRACE(s.name);
      auto got = encoded(field(s.name), zeros.handle(), std::string_view(s.name) == "draw_suffix" ? kBase + 0x8000 : kBase);
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(got->size(), s.bytes);
    }
    // A NULL among the pointers to texts.
    auto clut = encoded(field("draw_clut"), zeros.handle(), kBase);
    EXPECT_EQ(clut, std::unexpected(fmt::format("0x{:08x}: a NULL pointer where there must be one", kBase)));
    // The effect files end at the row with no name, which is not written.
    test::MemoryImage files(kBase, 0x1000);
    files.put(kBase, {'a', '.', 'q', 'r', 's', 0});
    files.put32(kBase + 32, 5);
    auto list = encoded(field("files"), files.handle(), kBase);
    ASSERT_TRUE(list) << list.error();
    EXPECT_EQ(*list, Out().u32(1).text("a.qrs").u32(5).u32(0).u32(0).b);
  });
}

TEST(EffectGroup, EachVolumesFileReadsBackAsItsEffect) {
  test::with_groups(
      [](const std::vector<Group>& groups) {
        test::Volumes files{groups, {}};
        for (std::uint8_t index : {0, 2}) {
          SCOPED_TRACE(int(index));
          const Volume v = Volume::from_index(index);
          const std::uint32_t s = test::manifest_shift(v);
          const Effect& e = files.record<Effect>("effect", v);
          EXPECT_EQ(e.rows.size(), 173u);
          EXPECT_EQ(e.rows2.size(), 4u);
          EXPECT_EQ(e.str_rows.size(), 3u);
          EXPECT_EQ(e.generators.size(), 244u);
          EXPECT_EQ(e.generators_va, 0x003402f0 + s);
          EXPECT_EQ(e.particles.size(), 245u);
          EXPECT_EQ(e.polyhedron.size(), 42u);
          EXPECT_EQ(e.thunder_offsets.size(), 16u);
          EXPECT_EQ(e.thunder_offsets[3], 6);
          EXPECT_EQ(e.tex_switch.first, 230 + index);
          EXPECT_EQ(e.tex_switch.map.size(), 4u);
          EXPECT_EQ(e.boss_zenthra.size(), index == 0 ? 28u : 30u);
          EXPECT_EQ(e.boss_seed_shot.size(), e.boss_seed_shot_smoke.size());
          EXPECT_EQ(e.ability_down.size(), 3u);
          const std::uint32_t eye = e.boss_generate_eye_ff_va;
          EXPECT_EQ(eye, 0x005f1d40 + s);
          if (index == 0) {
            EXPECT_TRUE(e.boss_tera_charge.empty());
            EXPECT_EQ(e.boss_tera_fall_ff_va, 0u);
          } else {
            EXPECT_EQ(e.boss_tera_charge.size(), 1u);
            EXPECT_EQ(e.boss_tera_charge_va, eye + 32);
            EXPECT_EQ(e.boss_tera_fall_ff_va, eye + 192);
          }
        }
        // On Saltwhirl the tera blocks are the file's last 32 bytes: count, zero, in turn.
        auto bytes = layout::write_group(*manifest::find_group(groups, "effect"), Volume::from_index(0));
        ASSERT_TRUE(bytes) << bytes.error();
        ASSERT_GE(bytes->size(), 32u);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes->end() - 32, bytes->end()), std::vector<std::uint8_t>(32, 0));
      },
      {0, 2});
}

TEST(EffectGroup, ASingleForceFieldHasNoCount) {
  test::with_groups([](const std::vector<Group>& groups) {
    auto bytes = layout::write_group(*manifest::find_group(groups, "effect"), Volume::from_index(0));
    ASSERT_TRUE(bytes) << bytes.error();
    auto good = store::decode_group<Effect>(*bytes, "effect", &store::read_group_record<Effect>);
    ASSERT_TRUE(good) << good.error();
    const Effect& e = *static_cast<const Effect*>(good->record);
    // A count before smoke_ff1 moves every later member: the file no longer reads.
    const Group& effect = *manifest::find_group(groups, "effect");
    auto values = locate::read_group(*volume::program(0), effect, 0);
    ASSERT_TRUE(values) << values.error();
    std::vector<std::uint8_t> before;
    for (std::size_t i = 0; i < 12; ++i) ASSERT_TRUE(layout::encode(effect.fields[i].layout, (**values)[i], before));
    std::vector<std::uint8_t> bad = *bytes;
    EXPECT_EQ(e.smoke_ff1_va, 0x0033fac0u);
    bad.insert(bad.begin() + static_cast<std::ptrdiff_t>(before.size()), {1, 0, 0, 0});
    EXPECT_FALSE(store::decode_group<Effect>(bad, "effect", &store::read_group_record<Effect>));
  });
}

}  // namespace
}  // namespace tovel
