// The layout pass on main executables built here, so that each case sets the contents,
// sizes and distances its rule turns on.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include <fmt/format.h>

#include "elf_builder.h"
#include "tovel/gen/syms_passes.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

constexpr std::uint32_t kSymsLayoutMain = 0x00100000;
constexpr std::uint32_t kSymsLayoutSize = 0x3000;

struct Global {
  std::string name;
  std::uint32_t at;
  std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> words(std::uint32_t first, std::uint32_t count) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t k = 0; k < count; ++k)
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>((first + k) >> (8 * b)));
  return out;
}

// A main executable holding the bytes where they go; with names for volume 1.
void insert_main(std::uint8_t volume, const std::vector<Global>& globals, bool named) {
  std::vector<std::uint8_t> image(kSymsLayoutSize, 0);
  for (const Global& g : globals) std::copy(g.bytes.begin(), g.bytes.end(), image.begin() + (g.at - kSymsLayoutMain));
  test::ElfBuilder elf;
  const auto main = elf.add_section("main", kSymsLayoutMain, std::move(image));
  if (named)
    for (const Global& g : globals)
      elf.add_symbol(g.name, g.at, static_cast<std::uint32_t>(g.bytes.size()), main, elf::kSttObject);
  elf.add_segment({main});
  auto program = Program::load(elf.build());
  ASSERT_TRUE(program) << program.error();
  volume::insert({std::make_shared<const Program>(std::move(*program)), std::nullopt, volume});
}

TEST(SymsLayout, SwapsTwoDataGlobalsOnlyWhenEachFitsTheOthersPlaceWell) {
  // P and Q of one size; the stripped volume holds Q's contents where P is carried and
  // P's where Q is, both carried by the data pass.
  auto changed = [](std::vector<std::uint8_t> b, int words_changed) {
    for (int k = 0; k < words_changed; ++k) b[4 * k] ^= 0xFF;
    return b;
  };
  struct Case {
    const char* name;
    std::uint32_t p_at, q_at;
    std::vector<std::uint8_t> p, q;
    int spoilt;  // words of each copy changed in the stripped volume
    std::string how;
    bool swapped;
  } cases[] = {
      {"shares 1.0 against 0 at their own places", kSymsLayoutMain + 0x40, kSymsLayoutMain + 0x60, words(0x1000, 4), words(0x2000, 4), 0,
       "data", true},
      {"shares of 0.85 are not enough", kSymsLayoutMain + 0x40, kSymsLayoutMain + 0x100, words(0x1000, 20), words(0x2000, 20), 3, "data",
       false},
      {"shares of 0.9 are", kSymsLayoutMain + 0x40, kSymsLayoutMain + 0x100, words(0x1000, 20), words(0x2000, 20), 2, "data", true},
      {"1024 bytes apart may swap", kSymsLayoutMain + 0x40, kSymsLayoutMain + 0x440, words(0x1000, 4), words(0x2000, 4), 0, "data", true},
      {"1025 bytes apart never", kSymsLayoutMain + 0x40, kSymsLayoutMain + 0x441, {1, 2, 3}, {4, 5, 6}, 0, "data", false},
      {"three bytes compared bytewise", kSymsLayoutMain + 0x40, kSymsLayoutMain + 0x50, {1, 2, 3}, {4, 5, 6}, 0, "data", true},
      {"names of another how stay", kSymsLayoutMain + 0x40, kSymsLayoutMain + 0x60, words(0x1000, 4), words(0x2000, 4), 0, "content",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::thread([&] {
      insert_main(0, {{"P", c.p_at, c.p}, {"Q", c.q_at, c.q}}, true);
      insert_main(1, {{"P", c.p_at, changed(c.q, c.spoilt)}, {"Q", c.q_at, changed(c.p, c.spoilt)}}, false);
      const auto p_size = static_cast<std::uint32_t>(c.p.size()), q_size = static_cast<std::uint32_t>(c.q.size());
      std::vector<syms::CarriedSymbol> list = {{"P", "main", "OBJECT", c.how, c.p_at, p_size},
                                               {"Q", "main", "OBJECT", c.how, c.q_at, q_size}};
      const syms::LayoutResult r = syms::layout_pass(1, list);
      if (c.swapped) {
        EXPECT_EQ(r.named, 0u);
        EXPECT_EQ(r.moved, 2u);
        const std::vector<syms::CarriedSymbol> want = {{"Q", "main", "OBJECT", "layout", c.p_at, q_size},
                                                       {"P", "main", "OBJECT", "layout", c.q_at, p_size}};
        EXPECT_EQ(list, want);
      } else {
        EXPECT_EQ(r.moved + r.named, 0u);
        EXPECT_EQ(list[0].va, c.p_at);
        EXPECT_EQ(list[0].how, c.how);
      }
    }).join();
  }
}

TEST(SymsLayout, PlacesWhatLiesBetweenTwoGlobalsShiftedAlike) {
  // A and B carried where the stripped volume holds them, 0x20 bytes on; G between them
  // is placed by the same shift when the two are close enough and nothing else is there.
  constexpr std::uint32_t kShift = 0x20;
  const std::uint32_t a = kSymsLayoutMain + 0x40;
  struct Case {
    const char* name;
    std::uint32_t b_after;  // bytes from A to B in volume 1
    std::vector<syms::CarriedSymbol> extra;
    std::string g_how;      // G carried elsewhere by this pass, or empty
    bool placed;
  } cases[] = {
      {"anchors 8192 bytes apart", 8192, {}, "", true},
      {"anchors 8196 bytes apart", 8196, {}, "", false},
      {"a foreign global carried in the gap", 0x100, {{"Stranger", "main", "OBJECT", "exact", a + kShift + 0x60, 4}},
       "", false},
      {"G carried by the data pass where it fits worse", 0x100, {}, "data", true},
      {"G carried by another pass elsewhere", 0x100, {}, "content", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::thread([&] {
      const std::uint32_t b = a + c.b_after, g = a + 0x40;
      const std::vector<Global> v1 = {{"A", a, words(0x1000, 4)}, {"G", g, words(0x3000, 4)}, {"B", b, words(0x2000, 4)}};
      std::vector<Global> shifted;
      for (const Global& x : v1) shifted.push_back({x.name, x.at + kShift, x.bytes});
      insert_main(0, v1, true);
      insert_main(1, shifted, false);
      std::vector<syms::CarriedSymbol> list = {{"A", "main", "OBJECT", "data", a + kShift, 16},
                                               {"B", "main", "OBJECT", "data", b + kShift, 16}};
      list.insert(list.end(), c.extra.begin(), c.extra.end());
      if (!c.g_how.empty()) list.push_back({"G", "main", "OBJECT", c.g_how, g + 0x800, 16});
      syms::layout_pass(1, list);
      const syms::CarriedSymbol want{"G", "main", "OBJECT", "layout", g + kShift, 16};
      EXPECT_EQ(std::ranges::count(list, want), c.placed ? 1 : 0);
      EXPECT_EQ(std::ranges::count_if(list, [](const auto& s) { return s.name == "G"; }), c.placed || !c.g_how.empty() ? 1 : 0);
    }).join();
  }
}

}  // namespace
}  // namespace tovel
