// Brackmoore's field staff roll: its tables found by following the roll's thread through
// its main to the comets' set-up, the failures of each step, the line lists written with
// their end rows, and the fixed values of the volumes before it.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "group_files.h"
#include "memory_image.h"
#include "mips_encoder.h"
#include "tovel/gen/desktop_readers.h"
#include "tovel/gen/seams.h"

namespace tovel {
namespace {

using test::Out;

constexpr std::uint32_t kStfrollBase = 0x005c0000;
constexpr std::uint32_t kThread = kStfrollBase + 0x100;
constexpr std::uint32_t kStfrollMain = kStfrollBase + 0x200;
constexpr std::uint32_t kStubs = kStfrollBase + 0x400;
constexpr std::uint32_t kStfrollSetup = kStfrollBase + 0x600;
constexpr std::uint32_t kTables = kStfrollBase + 0x1000;
constexpr std::string_view kMarker = "STAFF ROLL";

// The seam's answer for a text: its bytes four to a word.
seam::Answer packed(std::string_view text) {
  seam::Answer out((text.size() + 4) / 4, 0);
  for (std::size_t i = 0; i < text.size(); ++i) out[i / 4] |= std::uint32_t{static_cast<std::uint8_t>(text[i])} << (8 * (i % 4));
  return out;
}

struct MarkerSeam {
  explicit MarkerSeam(std::string_view text) {
    seam::install(std::string(manifest::kStfRollMarkerSeam),
                  [words = packed(text)](std::uint8_t) -> std::expected<seam::Answer, std::string> { return words; });
  }
  ~MarkerSeam() { seam::install(std::string(manifest::kStfRollMarkerSeam), {}); }
};

struct Roll {
  bool text = true;            // the marker text lies in memory
  bool named = true;           // the thread loads its address
  std::uint32_t steps = 3;     // the thread's calls (each twice)
  std::uint32_t parts = 7;     // main's calls
  std::uint32_t pair_at = 12;  // the set-up's word that starts the table's pair
};

using test::put_words;

test::MemoryImage roll_image(const Roll& r) {
  using namespace test::mips;
  test::MemoryImage m(kStfrollBase, 0x4000);
  const std::uint32_t text = r.text ? m.text(kMarker) : m.text("OTHER");
  std::vector<std::uint32_t> thread;
  if (r.named) load_address(thread, kA0, text);
  // A function called again is still one step of the thread.
  for (std::uint32_t k = 0; k < r.steps; ++k)
    for (int twice = 0; twice < 2; ++twice) thread.insert(thread.end(), {jal(k + 1 == 3 ? kStfrollMain : kStubs + 8 * k), nop()});
  thread.insert(thread.end(), {jr(kRa), nop()});
  put_words(m, kThread, thread);
  m.symbol("_Main__13qrThStaffRoll", kThread, static_cast<std::uint32_t>(4 * thread.size()), true);
  std::vector<std::uint32_t> main;
  for (std::uint32_t k = 0; k < r.parts; ++k) main.insert(main.end(), {jal(k == 6 ? kStfrollSetup : kStubs + 0x40 + 8 * k), nop()});
  main.insert(main.end(), {jr(kRa), nop()});
  put_words(m, kStfrollMain, main);
  m.symbol("Main__13qrThStaffRoll", kStfrollMain, static_cast<std::uint32_t>(4 * main.size()), true);
  std::vector<std::uint32_t> setup(r.pair_at, nop());
  load_address(setup, kV0, kTables);
  put_words(m, kStfrollSetup, setup);
  // The lines: two credits and the end row, then the last page's one line and its end.
  const std::uint32_t a = m.text("Director"), b = m.text("You");
  const std::uint32_t lines[][3] = {{0x3f800000, 0x40000000, a}, {0, 0x41000000, b}, {0, 0, 0}};
  for (std::uint32_t i = 0; i < 3; ++i)
    for (std::uint32_t k = 0; k < 3; ++k) m.put32(kTables + 0x3c0 + 12 * i + 4 * k, lines[i][k]);
  m.put32(kTables + 0xe20 + 8, b);
  return m;
}

TEST(StfRoll, TheTablesLieWhereTheRollsCometSetUpBuildsThem) {
  test::with_groups([](const std::vector<Group>& groups) {
    const MarkerSeam seam(kMarker);
    const auto field = [&](std::string_view name) { return test::field_of(groups, "stfroll", name); };
    const test::MemoryImage m = roll_image({});
    const ProgramHandle h = m.handle(3);
    EXPECT_EQ(layout::read(field("gens_va").layout, h, 0), Value::integer(kTables));
    EXPECT_EQ(layout::read(field("ffs_va").layout, h, 0), Value::integer(kTables + 0x200));
    auto gens = layout::read(field("gens").layout, h, 0);
    ASSERT_TRUE(gens) << gens.error();
    EXPECT_EQ(gens->as_list().size(), 9u);
    auto ffs = layout::read(field("ffs").layout, h, 0);
    ASSERT_TRUE(ffs) << ffs.error();
    EXPECT_EQ(ffs->as_list().size(), 11u);
    // Each line list keeps its end row, whose text is written as byte 0.
    auto lines = test::encoded(field("lines"), h, 0);
    ASSERT_TRUE(lines) << lines.error();
    Out want;
    want.u32(3).u32(0x3f800000).u32(0x40000000).u8(1).text("Director").u32(0).u32(0x41000000).u8(1).text("You");
    want.u32(0).u32(0).u8(0);
    EXPECT_EQ(*lines, want.b);
    auto end_lines = test::encoded(field("end_lines"), h, 0);
    ASSERT_TRUE(end_lines) << end_lines.error();
    EXPECT_EQ(*end_lines, Out().u32(2).u32(0).u32(0).u8(1).text("You").u32(0).u32(0).u8(0).b);
    auto rand = test::encoded(field("rand_y2"), h, 0);
    ASSERT_TRUE(rand) << rand.error();
    EXPECT_EQ(rand->size(), 4u + 6 * 4);
  });
}

TEST(StfRoll, EachStepOfTheSearchSaysWhereItStopped) {
  test::with_groups([](const std::vector<Group>& groups) {
    const Layout& va = test::field_of(groups, "stfroll", "gens_va").layout;
    struct Case {
      const char* name;
      Roll roll;
      std::string error;
    } cases[] = {
        {"the marker text is not in memory", {.text = false}, "no code names STAFF ROLL"},
        {"no code loads the marker text", {.named = false}, "no code names STAFF ROLL"},
        {"a thread of two steps", {.steps = 2}, "the staff roll's thread makes fewer than 3 calls"},
        {"a main of six steps", {.parts = 6}, "the staff roll's main makes fewer than 7 calls"},
        {"the pair past the set-up's 256 words", {.pair_at = 256},
         fmt::format("0x{:08x} builds no table", kStfrollSetup)},
        {"the pair's second word is the 257th", {.pair_at = 255}, ""},
    };
    const MarkerSeam seam(kMarker);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const test::MemoryImage m = roll_image(c.roll);
      auto got = layout::read(va, m.handle(3), 0);
      if (c.error.empty()) EXPECT_EQ(got, Value::integer(kTables));
      else EXPECT_EQ(got, std::unexpected(c.error));
    }
  });
}

TEST(StfRoll, WithoutTheMarkerTextTheRollIsNotPortedYet) {
  test::with_groups([](const std::vector<Group>& groups) {
    const test::MemoryImage m = roll_image({});
    auto got = layout::read(test::field_of(groups, "stfroll", "lines").layout, m.handle(3), 0);
    EXPECT_EQ(got, std::unexpected(std::string("BRA: the staff roll's marker text is not ported yet")));
  });
}

TEST(StfRoll, TheVolumesBeforeBrackmooreHaveNoRoll) {
  test::with_groups([](const std::vector<Group>& groups) {
    const Group* g = manifest::find_group(groups, "stfroll");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->fields.size(), 9u);
    EXPECT_TRUE(is_runtime_group("stfroll"));  // written, and empty before the fourth volume
    for (const GroupField& f : g->fields) {
      SCOPED_TRACE(f.name);
      EXPECT_EQ(f.module, std::optional<std::string>("gcmn"));
      EXPECT_FALSE(f.address);
      ASSERT_EQ(f.fixed_values.size(), 3u);
      const bool address = f.name.ends_with("_va");
      for (std::uint8_t v = 0; v < 3; ++v) {
        EXPECT_EQ(f.fixed_values[v].first, v);
        EXPECT_EQ(f.fixed_values[v].second, address ? Value::integer(0) : Value::list({}));
      }
      EXPECT_EQ(layout::shape(f.layout).starts_with("list("), !address);
    }
  });
  // The end test looks at the text alone.
  const RowEnd end = manifest::line_end();
  EXPECT_TRUE(end.start()(Value::list({Value::integer(1), Value::integer(2), Value::none()})));
  EXPECT_FALSE(end.start()(Value::list({Value::none(), Value::none(), Value::text("A")})));
}

}  // namespace
}  // namespace tovel
