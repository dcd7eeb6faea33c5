// The pointer pass's trust in a holder, on executables built here: one pointer word and
// twenty plain words, of which the stripped volume changes a chosen few.
#include <gtest/gtest.h>

#include <algorithm>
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

// The five programs of a volume: the holder's words, the target's, an overlay space.
void insert_volume(std::uint8_t volume, std::uint32_t shift, std::uint32_t changed, std::uint32_t replacement) {
  std::vector<std::uint8_t> image(0x200, 0);
  put(image, kHolder + shift, kTarget + shift);
  for (std::uint32_t k = 0; k < kPlainWords; ++k) put(image, kHolder + shift + 4 + 4 * k, k < changed ? replacement : 0x5000 + k);
  put(image, kTarget + shift, 7), put(image, kTarget + shift + 4, 8);
  test::ElfBuilder elf;
  const auto main = elf.add_section("main", kSymsPointerMain, std::move(image));
  const auto gcmn = elf.add_section("gcmn.prg", kSymsPointerOverlay, std::vector<std::uint8_t>(0x40, 0));
  if (volume == 0) {
    const auto target = elf.add_symbol("Target", kTarget, 8, main, elf::kSttObject);
    elf.add_symbol("Holder", kHolder, 4 + 4 * kPlainWords, main, elf::kSttObject);
    elf.add_relocation(main, kHolder, elf::kRMips32, target);
  } else {
    elf.strip();
  }
  elf.add_segment({main});
  elf.add_segment({gcmn});
  auto program = Program::load(elf.build());
  ASSERT_TRUE(program) << program.error();
  test::insert_with_empty_overlays(volume, *program, kSymsPointerOverlay);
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

}  // namespace
}  // namespace tovel
