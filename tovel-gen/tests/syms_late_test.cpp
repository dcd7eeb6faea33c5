// The late pass on code built here: a carried function that builds the addresses of three
// others, called from the entry so that the stripped volume's discovery finds them.
#include <gtest/gtest.h>

#include <thread>

#include "mips_encoder.h"
#include "volume_programs.h"
#include "tovel/gen/syms_passes.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

using namespace test::mips;

constexpr std::uint32_t kLateMain = 0x00100000, kLateOverlay = 0x00400000, kLateTwinShift = 0x40;
constexpr std::uint32_t kLateEntryWords = 10, kLateTargetWords = 6;

struct LateLayout {
  std::uint32_t builder = 0, builder_words = 0;
  std::uint32_t targets[3] = {};
};

// The entry calls the builder and the three targets; the builder forms the addresses of
// the first `built` targets, each with a lui and an addiu.
std::vector<std::uint32_t> late_code(std::uint32_t base, int built, LateLayout& at) {
  at.builder = base + 4 * kLateEntryWords;
  at.builder_words = 2 * static_cast<std::uint32_t>(built) + 2;
  for (int k = 0; k < 3; ++k)
    at.targets[k] = at.builder + 4 * at.builder_words + 4 * kLateTargetWords * static_cast<std::uint32_t>(k);
  std::vector<std::uint32_t> w{jal(at.builder), nop()};
  for (std::uint32_t t : at.targets) w.push_back(jal(t)), w.push_back(nop());
  w.push_back(jr(kRa)), w.push_back(nop());
  for (int k = 0; k < built; ++k) {
    w.push_back(lui(kT0 + static_cast<std::uint32_t>(k), hi(at.targets[k])));
    w.push_back(addiu(kT0 + static_cast<std::uint32_t>(k), kT0 + static_cast<std::uint32_t>(k), lo(at.targets[k])));
  }
  w.push_back(jr(kRa)), w.push_back(nop());
  for (int k = 0; k < 3; ++k) {
    for (std::uint32_t i = 0; i + 2 < kLateTargetWords; ++i)
      w.push_back(addiu(kV0, kA0, static_cast<std::int32_t>(100 * k + static_cast<int>(i) + 1)));
    w.push_back(jr(kRa)), w.push_back(nop());
  }
  return w;
}

LateLayout insert_late_volume(std::uint8_t volume, int built) {
  const std::uint32_t base = volume == 0 ? kLateMain : kLateMain + kLateTwinShift;
  LateLayout at;
  std::vector<std::uint32_t> words(volume == 0 ? 0 : kLateTwinShift / 4, 0);
  for (std::uint32_t w : late_code(base, built, at)) words.push_back(w);
  std::vector<test::CodeFunction> functions = {{"start", kLateMain, 4 * kLateEntryWords},
                                               {"Builder", at.builder, 4 * at.builder_words}};
  const char* names[] = {"First", "Second", "Third"};
  for (int k = 0; k < 3; ++k) functions.push_back({names[k], at.targets[k], 4 * kLateTargetWords});
  test::insert_code_volume(volume, kLateMain, words, base, functions, kLateOverlay);
  return at;
}

TEST(SymsLate, PointerVotesNeedAsManyBuiltFunctionAddressesOnBothSides) {
  struct Case {
    const char* name;
    int built_there;
    std::vector<std::string> named;
  } cases[] = {
      {"three built on both sides name all three", 3, {"First", "Second", "Third"}},
      {"three against two give no pointer votes", 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::thread([&] {
      insert_late_volume(0, 3);
      const LateLayout there = insert_late_volume(1, c.built_there);
      // Only the builder is carried; the entry, which calls all three, is not.
      std::vector<syms::CarriedSymbol> list = {
          {"Builder", "main", "FUNC", "exact", there.builder, 4 * there.builder_words}};
      const std::uint32_t count = syms::late_pass(1, list);
      std::vector<std::string> named;
      for (const syms::CarriedSymbol& e : list) {
        if (e.how != "call") continue;
        named.push_back(e.name);
        const int k = e.name == "First" ? 0 : e.name == "Second" ? 1 : 2;
        EXPECT_EQ(e.va, there.targets[k]) << e.name;
      }
      EXPECT_EQ(named, c.named);
      EXPECT_EQ(count, c.named.size());
    }).join();
  }
}

}  // namespace
}  // namespace tovel
