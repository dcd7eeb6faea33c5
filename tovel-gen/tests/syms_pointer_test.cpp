// The pointer pass's trust in a holder, on executables built here: one pointer word and
// twenty plain words, of which the stripped volume changes a chosen few.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "elf_builder.h"
#include "volume_programs.h"
#include "tovel/gen/syms_passes.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

constexpr std::uint32_t kSymsPointerMain = 0x00100000, kSymsPointerOverlay = 0x00400000;
constexpr std::uint32_t kHolder = kSymsPointerMain + 0x40, kTarget = kSymsPointerMain + 0x100, kSymsPointerShift = 0x20;
constexpr std::uint32_t kPlainWords = 20;

void put(std::vector<std::uint8_t>& b, std::uint32_t at, std::uint32_t w) {
  for (int k = 0; k < 4; ++k) b[at - kSymsPointerMain + k] = static_cast<std::uint8_t>(w >> (8 * k));
}

// Globals of volume 1 at their places, each a run of words, some of them pointers to
// another global's start; the stripped volume's words at places of its own.
struct PointerGlobal {
  std::string name;
  std::uint32_t at;  // offset in main
  std::vector<std::uint32_t> words;
  // The word that points at a global's start, by that global's name; none for plain words.
  std::optional<std::string> points_at = std::nullopt;
};

void insert_pointer_globals(std::uint8_t volume, const std::vector<PointerGlobal>& globals,
                            const std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>& stripped = {}) {
  std::vector<std::uint8_t> image(0x400, 0);
  const auto address_of = [&](const std::string& name) {
    for (const PointerGlobal& g : globals)
      if (g.name == name) return kSymsPointerMain + g.at;
    ADD_FAILURE() << name;
    return kSymsPointerMain;
  };
  for (const PointerGlobal& g : globals)
    for (std::size_t k = 0; k < g.words.size(); ++k)
      put(image, kSymsPointerMain + g.at + 4 * static_cast<std::uint32_t>(k),
          k == 0 && g.points_at ? address_of(*g.points_at) : g.words[k]);
  for (const auto& [at, words] : stripped)
    for (std::size_t k = 0; k < words.size(); ++k) put(image, kSymsPointerMain + at + 4 * static_cast<std::uint32_t>(k), words[k]);
  test::ElfBuilder elf;
  const auto main = elf.add_section("main", kSymsPointerMain, std::move(image));
  const auto gcmn = elf.add_section("gcmn.prg", kSymsPointerOverlay, std::vector<std::uint8_t>(0x40, 0));
  if (volume == 0) {
    std::map<std::string, std::uint32_t> symbols;
    for (const PointerGlobal& g : globals)
      symbols[g.name] = elf.add_symbol(g.name, kSymsPointerMain + g.at, 4 * static_cast<std::uint32_t>(g.words.size()), main,
                                       elf::kSttObject);
    for (const PointerGlobal& g : globals)
      if (g.points_at) elf.add_relocation(main, kSymsPointerMain + g.at, elf::kRMips32, symbols.at(*g.points_at));
  } else {
    elf.strip();
  }
  elf.add_segment({main});
  elf.add_segment({gcmn});
  auto program = Program::load(elf.build());
  ASSERT_TRUE(program) << program.error();
  test::insert_with_empty_overlays(volume, *program, kSymsPointerOverlay);
}

// The five programs of a volume: the holder's words, the target's, an overlay space.
void insert_volume(std::uint8_t volume, std::uint32_t shift, std::uint32_t changed, std::uint32_t replacement) {
  std::vector<std::uint32_t> holder{0};
  for (std::uint32_t k = 0; k < kPlainWords; ++k) holder.push_back(k < changed ? replacement : 0x5000 + k);
  if (volume == 0) {
    insert_pointer_globals(0, {{"Holder", kHolder - kSymsPointerMain, holder, "Target"}, {"Target", kTarget - kSymsPointerMain, {7, 8}}});
    return;
  }
  holder[0] = kTarget + shift;
  insert_pointer_globals(volume, {}, {{kHolder - kSymsPointerMain + shift, holder}, {kTarget - kSymsPointerMain + shift, {7, 8}}});
}

TEST(SymsPointer, TrustsAHolderWhoseWordsMostlyAgree) {
  // An address of the stripped volume where volume 1 has a plain word disagrees; a small
  // count that differs is no address and still agrees.
  constexpr std::uint32_t kAnAddress = kHolder + kSymsPointerShift + 0x10, kACount = 3;
  struct Case {
    const char* name;
    std::uint32_t changed, replacement;
    bool named;
  } cases[] = {
      {"all twenty agree", 0, 0, true},
      {"19 of 20 agree", 1, kAnAddress, true},
      {"18 of 20 do not", 2, kAnAddress, false},
      {"counts that differ are no addresses", 20, kACount, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::thread([&] {
      insert_volume(0, 0, 0, 0);
      insert_volume(1, kSymsPointerShift, c.changed, c.replacement);
      std::vector<syms::CarriedSymbol> list = {{"Holder", "main", "OBJECT", "content", kHolder + kSymsPointerShift, 84}};
      const syms::PointerResult r = syms::pointer_pass(1, list);
      EXPECT_EQ(r.named, c.named ? 1u : 0u);
      const syms::CarriedSymbol want{"Target", "main", "OBJECT", "pointer", kTarget + kSymsPointerShift, 8};
      EXPECT_EQ(std::count(list.begin(), list.end(), want), c.named ? 1 : 0);
    }).join();
  }
}

// A chain of eight globals, each pointing at the next: each sweep names one more, and the
// sixth sweep is the last.
TEST(SymsPointer, SweepsSixTimesAtMost) {
  std::thread([] {
    std::vector<PointerGlobal> chain;
    for (std::uint32_t k = 0; k < 8; ++k) {
      PointerGlobal g{fmt::format("Link{}", k), 0x40 + 0x10 * k, {0, 0x7000 + k}};
      if (k < 7) g.points_at = fmt::format("Link{}", k + 1);
      else g.words = {7, 8};
      chain.push_back(g);
    }
    insert_pointer_globals(0, chain);
    std::vector<PointerGlobal> moved = chain;
    for (PointerGlobal& g : moved) g.at += kSymsPointerShift;
    insert_pointer_globals(1, moved);
    std::vector<syms::CarriedSymbol> list = {{"Link0", "main", "OBJECT", "content", kSymsPointerMain + 0x40 + kSymsPointerShift, 8}};
    const syms::PointerResult r = syms::pointer_pass(1, list);
    EXPECT_EQ(r.named, 6u);
    EXPECT_EQ(r.moved, 0u);
    std::vector<std::string> named;
    for (const syms::CarriedSymbol& e : list) {
      if (e.how != "pointer") continue;
      named.push_back(e.name);
      EXPECT_EQ(e.va, kSymsPointerMain + 0x40 + 0x10 * static_cast<std::uint32_t>(e.name.back() - '0') + kSymsPointerShift) << e.name;
    }
    EXPECT_EQ(named, (std::vector<std::string>{"Link1", "Link2", "Link3", "Link4", "Link5", "Link6"}));
  }).join();
}

// A data-pass global carried to a copy of itself: trusted there once, its pointer there
// moves its target; moved to its true place by its own holder, its pointer from there
// moves the target again. Each move counts, the names once each.
TEST(SymsPointer, AGlobalMovedTwiceCountsTwice) {
  std::thread([] {
    const std::vector<PointerGlobal> v1 = {
        {"Holder", 0x40, {0, 0x1111}, "Middle"},
        {"Middle", 0x80, {0, 0x2222}, "Target"},
        {"Target", 0xC0, {7, 8}},
    };
    insert_pointer_globals(0, v1);
    // The true copies 0x20 on, and at 0x140 a copy of Middle pointing at a copy of Target.
    const std::uint32_t decoy = kSymsPointerMain + 0x140, decoy_target = kSymsPointerMain + 0x180;
    insert_pointer_globals(1, {}, {{0x60, {kSymsPointerMain + 0xA0, 0x1111}}, {0xA0, {kSymsPointerMain + 0xE0, 0x2222}}, {0xE0, {7, 8}},
                                   {0x140, {decoy_target, 0x2222}}, {0x180, {7, 8}}});
    std::vector<syms::CarriedSymbol> list = {{"Holder", "main", "OBJECT", "content", kSymsPointerMain + 0x60, 8},
                                             {"Middle", "main", "OBJECT", "data", decoy, 8},
                                             {"Target", "main", "OBJECT", "data", kSymsPointerMain + 0x1C0, 8}};
    const syms::PointerResult r = syms::pointer_pass(1, list);
    EXPECT_EQ(r.named, 2u);
    EXPECT_EQ(r.moved, 3u);
    const std::vector<syms::CarriedSymbol> want = {
        {"Holder", "main", "OBJECT", "content", kSymsPointerMain + 0x60, 8},
        {"Middle", "main", "OBJECT", "pointer", kSymsPointerMain + 0xA0, 8},
        {"Target", "main", "OBJECT", "pointer", kSymsPointerMain + 0xE0, 8},
    };
    EXPECT_EQ(list, want);
  }).join();
}

}  // namespace
}  // namespace tovel
