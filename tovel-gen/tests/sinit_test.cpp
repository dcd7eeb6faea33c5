// The initialiser runner on synthetic executables: the machine's set-up (segments,
// overlay, gp, library hooks), the save manager's messages with their cache and
// errors, and the mail initialisers' run.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "elf_builder.h"
#include "mips_encoder.h"
#include "tovel/data/overlay.h"
#include "tovel/gen/elf.h"
#include "tovel/gen/program.h"
#include "tovel/gen/sinit.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

using test::words;
using u32 = std::uint32_t;

// The few instruction words these routines need.
using test::mips::addiu, test::mips::lui, test::mips::sw, test::mips::lw, test::mips::jal;
constexpr u32 kJrRa = 0x03E00008, kNop = 0, kSpin = 0x1000FFFF;  // beq $0, $0, . (a loop)
constexpr u32 kReserved = 0xEC000000;                            // an opcode no MIPS has
constexpr u32 move(u32 rd, u32 rs) { return (rs << 21) | (rd << 11) | 0x25; }
enum : u32 { v0 = 2, a0 = 4, a1 = 5, a2 = 6, t0 = 8, t1 = 9, t2 = 10, gp = 28, sp = 29, ra = 31 };

constexpr u32 kSinitMain = 0x00100000;
constexpr u32 kStrcpy = 0x00100800, kMemset = 0x00100810, kStrlen = 0x00100820;
constexpr u32 kSinitTexts = 0x00180000;
constexpr u32 kSinitTable = 0x00190000;
constexpr u32 kSinitGp = kSinitTable + 16;

// The initialiser of a well-behaved save manager: two pointers through gp, and a third,
// the strcpy hook's result, through an absolute address.
const std::vector<u32> kFills = {
    addiu(sp, sp, -16), sw(ra, 0, sp), lui(t0, kSinitTexts >> 16), sw(t0, -16, gp), addiu(t1, t0, 0x20), sw(t1, -8, gp),
    addiu(a0, t0, 0x40), jal(kStrcpy), move(a1, t0), lui(t2, kSinitTable >> 16), sw(v0, 252, t2), lw(ra, 0, sp), kJrRa,
    addiu(sp, sp, 16)};

struct Parts {
  std::vector<u32> initialiser = kFills;
  bool table = true;
  bool initialiser_symbol = true;
};

// A main executable: code (the library routines' own code is a word no CPU runs, so a
// routine that is not hooked stops the run), texts, and a saveSysMsg full of garbage.
Program save_program(const Parts& p = {}) {
  test::ElfBuilder elf;
  std::vector<u32> code(0x240, kReserved);
  std::copy(p.initialiser.begin(), p.initialiser.end(), code.begin());
  std::vector<std::uint8_t> code_bytes;
  for (u32 w : code) code_bytes.insert(code_bytes.end(), {std::uint8_t(w), std::uint8_t(w >> 8), std::uint8_t(w >> 16), std::uint8_t(w >> 24)});
  auto main = elf.add_section("main", kSinitMain, code_bytes);
  std::vector<std::uint8_t> texts(0x100, 0);
  const std::string hello = "Saved.";
  std::copy(hello.begin(), hello.end(), texts.begin());
  auto data = elf.add_section(".data", kSinitTexts, texts, elf::kShfAlloc | elf::kShfWrite);
  auto table = elf.add_section(".sdata", kSinitTable, std::vector<std::uint8_t>(256, 0xAA), elf::kShfAlloc | elf::kShfWrite);
  elf.add_segment({main});
  elf.add_segment({data});
  elf.add_segment({table});
  elf.set_gp(kSinitGp);
  if (p.initialiser_symbol) elf.add_symbol("__sinit_sdmng.cpp", kSinitMain, 4 * static_cast<u32>(p.initialiser.size()), main, elf::kSttFunc);
  elf.add_symbol("strcpy", kStrcpy, 16, main, elf::kSttFunc);
  elf.add_symbol("memset", kMemset, 16, main, elf::kSttFunc);
  elf.add_symbol("strlen", kStrlen, 16, main, elf::kSttFunc);
  if (p.table) elf.add_symbol("saveSysMsg", kSinitTable, 256, table, elf::kSttObject);
  auto program = Program::load(elf.build());
  EXPECT_TRUE(program) << program.error();
  return std::move(*program);
}

// The program cache and the runner's caches are per thread: tests that fill them run on
// a thread of their own, so that no other test meets what they left.
template <class F>
void on_own_thread(F f) {
  std::thread t(f);
  t.join();
}

std::array<u32, 64> expected_messages() {
  std::array<u32, 64> w{};
  w[0] = kSinitTexts;
  w[2] = kSinitTexts + 0x20;
  w[63] = kSinitTexts + 0x40;
  return w;
}

TEST(Sinit, MachineHoldsTheSegmentsGpAndHooks) {
  const Program program = save_program();
  auto m = sinit::machine(program);
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(*m->read_u32(kSinitMain + 4), sw(ra, 0, sp));
  EXPECT_EQ(m->ram()[kSinitTexts], 'S');
  EXPECT_EQ(*m->read_u32(kSinitTable), 0xAAAAAAAAu);
  EXPECT_EQ(m->gp(), kSinitGp);
  // strlen's own word would be a Bad instruction; the hook answers instead.
  auto r = m->call(kStrlen, {kSinitTexts}, 10);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, 6u);
}

TEST(Sinit, MachineLoadsTheOverlayOverTheOverlaySpace) {
  constexpr u32 kOverlay = 0x00400000;
  test::ElfBuilder elf;
  auto main = elf.add_section("main", kSinitMain, words({kJrRa, kNop}));
  auto space = elf.add_section("desktop.prg", kOverlay, words({0x11111111, 0x22222222, 0x33333333}),
                               elf::kShfAlloc | elf::kShfWrite);
  elf.add_segment({main});
  elf.add_segment({space});
  auto base = Program::load(elf.build());
  ASSERT_TRUE(base) << base.error();
  auto bytes = test::overlay_bytes("desktop.prg", kOverlay, words({0xCAFE0001}), words({0xCAFE0002}), 64);
  // Bytes the file holds past the data are none of the module's: its bss reads as zero.
  bytes.insert(bytes.end(), {0xEE, 0xEE, 0xEE, 0xEE});
  auto module = OverlayModule::parse(std::move(bytes));
  ASSERT_TRUE(module) << module.error().display();
  const Program program = base->with_overlay("desktop", *module);
  auto m = sinit::machine(program, 0);
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(*m->read_u32(kOverlay + 64), 0xCAFE0001u);
  EXPECT_EQ(*m->read_u32(kOverlay + 68), 0xCAFE0002u);
  EXPECT_EQ(*m->read_u32(kOverlay + 72), 0u);  // bss, over the placeholder bytes
  EXPECT_EQ(program.read_u32(kOverlay + 72), 0u);
  EXPECT_EQ(m->gp(), std::nullopt);
}

TEST(Sinit, MachineRefusesAProgramPastTheRam) {
  test::ElfBuilder elf;
  auto high = elf.add_section("main", 0x01FFFFF8, words({0, 0, 0, 0}));
  elf.add_segment({high});
  auto program = Program::load(elf.build());
  ASSERT_TRUE(program) << program.error();
  auto m = sinit::machine(*program);
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error(), "0x01fffff8: a segment past the emulator's 32 MiB");
}

TEST(Sinit, SaveMessagesAreTheTableAfterTheInitialiser) {
  auto words = sinit::run_save_messages(save_program(), 0);
  ASSERT_TRUE(words) << words.error();
  EXPECT_EQ(*words, expected_messages());
}

TEST(Sinit, SaveMessageFailuresNameTheVolumeAndTheCause) {
  // memset(0x01FFFF00, 'x', 256) leaves no NUL before the end of RAM for strlen.
  const std::vector<u32> runaway = {addiu(sp, sp, -16), sw(ra, 0, sp), lui(a0, 0x0200), addiu(a0, a0, -256),
                                    addiu(a1, 0, 'x'), jal(kMemset), addiu(a2, 0, 256), jal(kStrlen), kNop,
                                    lw(ra, 0, sp), kJrRa, addiu(sp, sp, 16)};
  struct Case {
    const char* name;
    Parts parts;
    std::uint8_t volume;
    std::string want;
  } const kCases[] = {
      {"budget", {.initialiser = {kSpin, kNop}}, 0, "SAL: __sinit_sdmng.cpp: Limit { limit: 5000000, pc: 1048576 }"},
      {"no table", {.table = false}, 1, "GLE: no saveSysMsg"},
      {"no initialiser", {.initialiser_symbol = false}, 2, "FER: no __sinit_sdmng.cpp"},
      {"hook", {.initialiser = runaway}, 3, "BRA: __sinit_sdmng.cpp: Hle(NoTerminator)"},
      {"unknown word", {.initialiser = {kReserved}}, 0, "SAL: __sinit_sdmng.cpp: Bad { pc: 1048576, w: 3959422976 }"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto words = sinit::run_save_messages(save_program(c.parts), c.volume);
    ASSERT_FALSE(words);
    EXPECT_EQ(words.error(), c.want);
  }
}

TEST(Sinit, SaveMessagesAreKeptPerVolumeOnTheThread) {
  on_own_thread([] {
    volume::insert({std::make_shared<const Program>(save_program()), std::nullopt, 1});
    auto first = sinit::save_messages(1);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, expected_messages());
    // A different program for the volume now: the thread keeps its first result.
    volume::insert({std::make_shared<const Program>(save_program({.initialiser = {kSpin, kNop}})), std::nullopt, 1});
    auto again = sinit::save_messages(1);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, expected_messages());
    // A failing volume is not kept: once it is mended the run succeeds.
    volume::insert({std::make_shared<const Program>(save_program({.table = false})), std::nullopt, 2});
    EXPECT_EQ(sinit::save_messages(2).error(), "FER: no saveSysMsg");
    volume::insert({std::make_shared<const Program>(save_program()), std::nullopt, 2});
    EXPECT_TRUE(sinit::save_messages(2));
    // Another thread keeps its own: with no program of the volume there, it fails.
    on_own_thread([] { EXPECT_FALSE(sinit::save_messages(1)); });
  });
}

TEST(Sinit, MailInitialisersRunInTheDesktopProgramOncePerMode) {
  on_own_thread([] {
    constexpr u32 kOverlay = 0x00400000;
    constexpr u32 kCode = kOverlay + 64;
    // __sinit_mailtbl.cpp stores 0x1234 at the module's data word; no Parody initialiser.
    test::ElfBuilder elf;
    auto main = elf.add_section("main", kSinitMain, words({kJrRa, kNop}));
    auto space = elf.add_section("desktop.prg", kOverlay, std::vector<std::uint8_t>(0x100, 0), elf::kShfAlloc | elf::kShfWrite);
    elf.add_segment({main});
    elf.add_segment({space});
    elf.add_symbol("__sinit_mailtbl.cpp", kCode, 20, space, elf::kSttFunc);
    auto base = Program::load(elf.build());
    ASSERT_TRUE(base) << base.error();
    auto module = OverlayModule::parse(test::overlay_bytes(
        "desktop.prg", kOverlay, words({lui(t0, kOverlay >> 16), addiu(t1, 0, 0x1234), kJrRa, sw(t1, 64 + 20, t0), kNop}),
        words({0}), 16));
    ASSERT_TRUE(module) << module.error().display();
    volume::insert({std::make_shared<const Program>(base->with_overlay("desktop", *module)), "desktop", 3});

    auto normal = sinit::mail_machine(3, false);
    ASSERT_TRUE(normal) << normal.error();
    EXPECT_EQ(*(*normal)->read_u32(kCode + 20), 0x1234u);
    auto again = sinit::mail_machine(3, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->get(), normal->get());
    EXPECT_EQ(sinit::mail_machine(3, true).error(), "BRA: no __sinit_mailtblp.cpp");
  });
}

}  // namespace
}  // namespace tovel
