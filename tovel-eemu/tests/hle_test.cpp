// The library hooks: served at their addresses whether reached by a call, a tail jump or
// as the called routine itself, with the C library's results and no access outside RAM.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "asm.h"
#include "tovel/eemu/machine.h"

namespace tovel::eemu {
namespace {

using namespace asm_;
constexpr u32 kHookAt = 0x00080000;  // the hooked routine's own code is never run
constexpr u32 kA = 0x00300000, kB = 0x00300100;

void put_string(Machine& m, u32 at_addr, std::string_view s) {
  auto bytes = std::vector<std::uint8_t>(s.begin(), s.end());
  bytes.push_back(0);
  ASSERT_TRUE(m.write(at_addr, bytes));
}
std::string get_string(const Machine& m, u32 at_addr) {
  return reinterpret_cast<const char*>(m.ram().data() + at_addr);
}

TEST(Hle, ServesEveryRoutineWithTheLibrarysResult) {
  struct Case {
    Hle routine;
    std::string a, b;
    u32 n;
    u32 want;         // v0 (an address for the copying routines)
    std::string out;  // the string at kA afterwards, when checked
  } const kCases[] = {
      {Hle::Strcmp, "abc", "abd", 0, static_cast<u32>(-1), "abc"},
      {Hle::Strcmp, "abc", "abc", 0, 0, "abc"},
      {Hle::Strcmp, "\xF0", "a", 0, 0xF0 - 'a', ""},
      {Hle::Strcmp, "ab", "abc", 0, static_cast<u32>(-'c'), ""},
      {Hle::Strncmp, "abcx", "abcy", 3, 0, ""},
      {Hle::Strncmp, "abcx", "abcy", 4, static_cast<u32>('x' - 'y'), ""},
      {Hle::Strncmp, "ab", "ab", 100, 0, ""},
      {Hle::Strlen, "console", "", 0, 7, ""},
      {Hle::Strlen, "", "", 0, 0, ""},
      {Hle::Strcpy, "old text", "new", 0, kA, "new"},
      {Hle::Strcat, "left", "right", 0, kA, "leftright"},
      {Hle::Memcpy, "abcdef", "XYZ", 2, kA, "XYcdef"},
      {Hle::Memmove, "abcdef", "Q", 0, kA, "abcdef"},
      {Hle::Memset, "abcdef", "", 3, kA, ""},
      {Hle::Memcmp, "abcdef", "abcxef", 3, 0, ""},
      {Hle::Memcmp, "abcdef", "abcxef", 4, static_cast<u32>('d' - 'x'), ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(hle_name(c.routine)) + " " + c.a + " " + c.b);
    Machine m;
    m.hook(kHookAt, c.routine);
    put_string(m, kA, c.a);
    put_string(m, kB, c.b);
    const u32 second = c.routine == Hle::Memset ? u32{'z'} : kB;
    auto r = m.call(kHookAt, {kA, second, c.n}, 100);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r, c.want);
    EXPECT_EQ(m.executed(), 1u);
    if (!c.out.empty()) { EXPECT_EQ(get_string(m, kA), c.out); }
    if (c.routine == Hle::Memset) { EXPECT_EQ(get_string(m, kA), "zzzdef"); }
  }
}

TEST(Hle, ReachedThroughJalJalrAndATailJump) {
  Machine m;
  m.hook(kHookAt, Hle::Strlen);
  put_string(m, kA, "twelve chars");
  constexpr u32 kCaller = 0x00100000;
  // s0 = strlen(a0) by jal; v0 = s0 + strlen(a0) by jalr; then a tail jump: j strlen.
  place(m, kCaller, {addiu(sp, sp, -16), sw(ra, 0, sp), special(a0, 0, s1, 0x25),
                     jal(kHookAt), kNop, special(v0, 0, s0, 0x25),
                     lui(t0, kHookAt >> 16), jalr(t0), special(s1, 0, a0, 0x25),
                     special(v0, s0, v0, 0x21), kNop, lw(ra, 0, sp),
                     addiu(sp, sp, 16), jr(ra), kNop});
  auto r = m.call(kCaller, {kA}, 1000);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, 24u);

  constexpr u32 kTail = 0x00110000;
  place(m, kTail, {j(kHookAt), addiu(a0, a0, 7)});  // the delay slot runs before the hook
  r = m.call(kTail, {kA}, 1000);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, 5u);
}

// A jump of the program's own to the address the hooks are served from is a fetch outside
// the RAM, whether a hook was called before or not (a fuzzed program reached it).
TEST(Hle, AJumpToTheHookGatesAddressIsAFetchOutsideTheRam) {
  constexpr u32 kGate = 0xFFFFFFF4u;
  constexpr u32 kCaller = 0x00100000;
  for (const bool called_first : {false, true}) {
    SCOPED_TRACE(called_first ? "after a hooked call" : "with no hook called");
    Machine m;
    m.hook(kHookAt, Hle::Strlen);
    put_string(m, kA, "four");
    std::vector<u32> code;
    if (called_first) code = {addiu(sp, sp, -16), sw(ra, 0, sp), jal(kHookAt), kNop, lw(ra, 0, sp), addiu(sp, sp, 16)};
    for (const u32 w : {lui(t0, kGate >> 16), ori(t0, t0, kGate & 0xFFFF), jr(t0), kNop}) code.push_back(w);
    place(m, kCaller, code);
    const auto r = m.call(kCaller, {kA}, 1000);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), EeError::read(kGate, 4)) << r.error().text();
  }
}

TEST(Hle, StaysInsideTheRam) {
  constexpr u32 kEnd = Machine::kRamSize;
  struct Case {
    const char* name;
    Hle routine;
    std::vector<u32> args;
    EeError want;
  } const kCases[] = {
      {"strlen without a NUL", Hle::Strlen, {kEnd - 4}, EeError::hle_error(HleError::NoTerminator)},
      {"strcmp of equal unterminated tails", Hle::Strcmp, {kEnd - 4, kEnd - 4}, EeError::hle_error(HleError::NoTerminator)},
      {"strncmp past the end", Hle::Strncmp, {kEnd - 4, kEnd - 4, 8}, EeError::hle_error(HleError::NoTerminator)},
      {"strcpy from an unterminated source", Hle::Strcpy, {kA, kEnd - 2}, EeError::hle_error(HleError::NoTerminator)},
      {"strcat onto an unterminated string", Hle::Strcat, {kEnd - 2, kA}, EeError::hle_error(HleError::NoTerminator)},
      {"strlen outside RAM", Hle::Strlen, {kEnd}, EeError::read(kEnd, 1)},
      {"memcpy to past the end", Hle::Memcpy, {kEnd - 8, kA, 9}, EeError::write(kEnd - 8, 9)},
      {"memcpy from past the end", Hle::Memcpy, {kA, kEnd - 8, 9}, EeError::read(kEnd - 8, 9)},
      {"memmove with a wrapping length", Hle::Memmove, {kA, kB, 0xFFFFFFF0u}, EeError::read(kB, 0xFFFFFFF0u)},
      {"memset past the end", Hle::Memset, {kEnd - 1, 0, 2}, EeError::write(kEnd - 1, 2)},
      {"memcmp past the end", Hle::Memcmp, {kA, kEnd, 1}, EeError::read(kEnd, 1)},
      {"strcpy into the end", Hle::Strcpy, {kEnd - 2, kA}, EeError::write(kEnd - 2, 5)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.hook(kHookAt, c.routine);
    ASSERT_TRUE(m.fill(kEnd - 16, 16, 'x'));
    put_string(m, kA, "abcd");
    auto r = m.call(kHookAt, c.args, 10);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.want) << r.error().text();
  }
  // Zero-length copies at the very end touch nothing and succeed.
  Machine m;
  m.hook(kHookAt, Hle::Memcpy);
  EXPECT_TRUE(m.call(kHookAt, {kEnd, kEnd, 0}, 10));
}

}  // namespace
}  // namespace tovel::eemu
