// The interpreter against a real MIPS peer: the same ELF file runs under qemu, whose
// main prints the routines' results, and in the interpreter, which calls run_all and
// reads the results from RAM. MIPS II code checks the 32-bit set, MIPS III code the
// 64-bit operations (qemu's R4000).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "elf_image.h"
#include "tovel/eemu/machine.h"

namespace tovel::eemu {
namespace {

using testing::ElfImage;

// Only the exact text "true" counts; with CI unset or set to "1", a missing tool skips the test
// instead of failing it.
bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

// A macro, because FAIL and GTEST_SKIP return from the function they stand in, which must
// therefore return void.
#define REQUIRE_TOOL(cond, what)                                      \
  do {                                                                \
    if (!(cond)) {                                                    \
      if (in_ci()) FAIL() << what << " is missing (install-deps)";    \
      GTEST_SKIP() << what << " is missing: differential test skipped"; \
    }                                                                 \
  } while (0)

// Yields one entry a line without its line ending. A command that cannot start gives an empty
// list, which check rejects by its count.
std::vector<std::string> run_peer(const std::string& command) {
  std::vector<std::string> lines;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return lines;
  char buf[128];
  while (std::fgets(buf, sizeof buf, pipe.get())) {
    std::string s(buf);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    lines.push_back(s);
  }
  return lines;
}

// Sets error and returns an empty list on failure; on success error is left as it was, so the
// caller passes it in empty.
std::vector<std::string> run_here(const ElfImage& image, bool wide, bool hooks, std::string& error) {
  Machine m;
  image.load_into(m);
  if (hooks) {
    for (Hle h : kAllHle) {
      auto at = image.symbol(hle_name(h));
      if (at) m.hook(*at, h);
    }
  }
  auto run_all = image.symbol("run_all");
  auto results = image.symbol("results");
  auto count_at = image.symbol("result_count");
  if (!run_all || !results || !count_at) {
    error = "the program lacks run_all, results or result_count";
    return {};
  }
  // The budget turns a program that never returns into a reported error instead of a hang.
  auto r = m.call(*run_all, {}, 50'000'000);
  if (!r) {
    error = r.error().text();
    return {};
  }
  const std::uint32_t count = *m.read_u32(*count_at);
  std::vector<std::string> lines;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (wide) {
      // A wide result lies low word first: result 2 has its low half at offset 16 and its high
      // half at 20. Lower case and zero padding must match what main prints, since the lists are
      // compared as text.
      const std::uint64_t lo = *m.read_u32(*results + 8 * i), hi = *m.read_u32(*results + 8 * i + 4);
      lines.push_back(fmt::format("{:016x}", (hi << 32) | lo));
    } else {
      lines.push_back(fmt::format("{:08x}", *m.read_u32(*results + 4 * i)));
    }
  }
  return lines;
}

// A length mismatch returns at once, so here[i] stays in range below. After ten differing results
// the rest are not listed.
void compare(const std::vector<std::string>& peer, const std::vector<std::string>& here) {
  ASSERT_EQ(peer.size(), here.size());
  int shown = 0;
  for (std::size_t i = 0; i < peer.size() && shown < 10; ++i) {
    if (peer[i] != here[i]) {
      ADD_FAILURE() << "result " << i << ": qemu " << peer[i] << ", interpreter " << here[i];
      ++shown;
    }
  }
}

// wide must match the result_t the program was built with, 8 bytes when true and 4 when false; an
// empty qemu path counts as a missing tool.
struct Program {
  const char* name;
  const char* qemu;
  const char* qemu_args;
  bool wide;
};

void check(const Program& p, bool hooks) {
  const std::string path = testing::program_path(p.name);
  REQUIRE_TOOL(!path.empty(), fmt::format("the MIPS cross compiler (for {})", p.name));
  REQUIRE_TOOL(std::string(p.qemu).size() > 0, "qemu-user");
  auto image = testing::read_elf(path);
  ASSERT_TRUE(image) << image.error();
  const auto peer = run_peer(fmt::format("{} {} {}", p.qemu, p.qemu_args, path));
  // Without a floor, two empty lists would compare as equal and the test would pass having checked
  // nothing.
  ASSERT_GT(peer.size(), 100u) << "qemu printed too little";
  std::string error;
  const auto here = run_here(*image, p.wide, hooks, error);
  ASSERT_EQ(error, "");
  compare(peer, here);
}

const Program kInt32{"int32", TOVEL_QEMU_MIPSEL, "", false};
const Program kInt64{"int64", TOVEL_QEMU_MIPS64EL, "-cpu R4000", true};

TEST(Differential, Mips2RoutinesAgreeWithQemu) { check(kInt32, false); }
TEST(Differential, Mips2RoutinesAgreeWithQemuWhenTheLibraryIsHooked) { check(kInt32, true); }
TEST(Differential, Mips3RoutinesAgreeWithQemuR4000) { check(kInt64, false); }

}  // namespace
}  // namespace tovel::eemu
