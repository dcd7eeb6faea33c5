// The clip-name groups, the disc paths and the gift weigher's pattern.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "elf_builder.h"
#include "mips_encoder.h"
#include "tovel/data/bytes.h"
#include "tovel/gen/readers.h"
#include "tovel/gen/volume.h"
#include "value_builders.h"

namespace tovel {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Address of the first byte of every image here; offsets into the buffers are addresses less this.
constexpr std::uint32_t kReadersSharedBase = 0x005ed000;
constexpr std::uint32_t kReadersSharedNames = 0x005ed900, kClips = 0x005edeb0;
// Up to the clip rows at 0x005ef000 there is room for 256 texts. The largest image needs 199: 49
// file names and 150 clips.
constexpr std::uint32_t kTexts = 0x005ee000;  // the texts, 16 bytes apart

using test::T;

// Loads `mem` at kReadersSharedBase as module gcmn of volume 0. It carries no symbols, so what is
// tested here must work by address alone.
ProgramHandle program(Bytes mem) {
  test::ElfBuilder elf;
  auto sec = elf.add_section("gcmn", kReadersSharedBase, std::move(mem));
  elf.add_segment({sec});
  auto p = Program::load(elf.build());
  if (!p) ADD_FAILURE() << p.error();
  return ProgramHandle{std::make_shared<const Program>(std::move(*p)), "gcmn", 0};
}

// `types` file names; type j's clips are texts "j.k", clip 1 of type 2 NULL. The
// `unclipped` names after them have no clip pointer.
ProgramHandle clip_program(std::uint32_t types, std::uint32_t unclipped = 0) {
  Bytes mem(0x4000, 0);
  std::uint32_t text = kTexts;
  // Gives back the address where the text was put. Each slot is 16 bytes of zeroed memory, so a
  // text may have at most 15 characters and still be terminated.
  auto put_text = [&](std::string_view s) {
    std::copy(s.begin(), s.end(), mem.begin() + (text - kReadersSharedBase));
    text += 16;
    return text - 16;
  };
  std::uint32_t rows = 0x005ef000;
  for (std::uint32_t j = 0; j < types; ++j) {
    le::store32(&mem[kReadersSharedNames - kReadersSharedBase + 4 * j], put_text(fmt::format("file{}", j)));
    // Stored before the inner loop moves `rows` on, so it points at this type's first clip. The
    // rows of all types stand back to back.
    le::store32(&mem[kClips - kReadersSharedBase + 4 * j], rows);
    for (std::uint32_t k = 0; k < (j == 15 ? 7u : 3u); ++k, rows += 4)
      if (!(j == 2 && k == 1)) le::store32(&mem[rows - kReadersSharedBase], put_text(fmt::format("{}.{}", j, k)));
  }
  for (std::uint32_t j = types; j < types + unclipped; ++j)
    le::store32(&mem[kReadersSharedNames - kReadersSharedBase + 4 * j], put_text("unclipped"));
  return program(std::move(mem));
}

// The number of groups follows the file names, which end at the first zero word: 49 names give 49
// groups, and none give an empty list.
TEST(ReadersShared, TextGroupsFollowTheFileNames) {
  auto v = manifest::read_text_groups()(clip_program(49));
  ASSERT_TRUE(v) << v.error();
  const auto& groups = v->as_list();
  ASSERT_EQ(groups.size(), 49u);
  for (std::size_t j = 0; j < groups.size(); ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(groups[j].as_list().size(), j == 15 ? 7u : 3u);
  }
  EXPECT_EQ(groups[15].as_list()[6], T("15.6"));
  // A NULL clip keeps its place as none and does not end its group.
  EXPECT_EQ(groups[2], Value::list({T("2.0"), Value::none(), T("2.2")}));

  Layout written = Layout::rows_fixed(Layout::opt_ptr(Layout::text()), 3);
  Bytes out;
  ASSERT_TRUE(layout::encode(written, groups[2], out));
  // A four-byte count of 3, then per clip a presence byte, a four-byte length and the characters.
  // The NULL clip is the single 0 between "2.0" and "2.2", and no terminators are written.
  EXPECT_EQ(out, (Bytes{3, 0, 0, 0, 1, 3, 0, 0, 0, '2', '.', '0', 0, 1, 3, 0, 0, 0, '2', '.', '2'}));

  auto none = manifest::read_text_groups()(clip_program(0));
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(*none, Value::list({}));
}

TEST(ReadersShared, TextGroupsFailAtTheirFirstBadRead) {
  // One file name more than the clip table has pointers: the NULL word reads address 0.
  auto v = manifest::read_text_groups()(clip_program(4, 1));
  ASSERT_FALSE(v);
  // The four complete groups before it are not handed back: one bad read fails the whole list.
  EXPECT_EQ(v.error(), "0x00000000 is not mapped");
}

TEST(ReadersShared, DiscPaths) {
  // The text is cut after its first colon, then loses one leading backslash, and those that remain
  // become slashes. So "a:b:\C" leaves "b:\C" and gives "b:/C", while two backslashes after the
  // device leave one slash.
  struct Case {
    std::string_view text, path;
  } cases[] = {
      {"cdrom0:\\VOICE\\EVVOL1.BIN;1", "VOICE/EVVOL1.BIN;1"},
      {"cdrom0:", ""},
      {"a:b:\\C", "b:/C"},
      {"\\VOICE\\X.BIN", "VOICE/X.BIN"},
      {"cdrom0:\\\\X", "/X"},
      {"PLAIN", "PLAIN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The zeros behind the copied text end it.
    Bytes mem(64, 0);
    std::copy(c.text.begin(), c.text.end(), mem.begin());
    auto v = manifest::read_disc_path(program(std::move(mem)), kReadersSharedBase);
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(*v, T(c.path));
  }
  // An address below the image is an error, not an empty path.
  EXPECT_FALSE(manifest::read_disc_path(program(Bytes(64, 0)), 0x100));
}

TEST(ReadersShared, NoFixedRowsWriteACountOfZero) {
  Layout none = Layout::rows_fixed(Layout::int_of(IntKind::I32), 0);
  auto v = layout::read(none, program(Bytes(8, 0)), 0x100);  // nothing is read there
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(*v, Value::list({}));
  Bytes out;
  ASSERT_TRUE(layout::encode(none, *v, out));
  // The count is written even for a fixed number of rows, so no rows still take four bytes.
  EXPECT_EQ(out, (Bytes{0, 0, 0, 0}));
}

namespace m = test::mips;
constexpr std::uint32_t kFp = 30, kSll6 = (4u << 11) | (6u << 6) | (5u << 16);  // sll $a0, $a1, 6
constexpr std::uint32_t kAdduA0 = (5u << 21) | (6u << 16) | (4u << 11) | 0x21;  // addu $a0, $a1, $a2
constexpr std::uint32_t kStepFp = 0x27DE0010;

// The weigher at word `at`: the $a0 pair `back` (3 or more) words before it, then the addu, the shift at +4 with its
// pair `gap` words after the shift, the $fp step `step` words after `at`.
std::vector<std::uint32_t> weigher(std::size_t at, std::size_t back, std::size_t gap, std::size_t step) {
  // The offsets must not run into each other: `at` is no less than `back`, and `step` is greater
  // than gap + 5, or the $fp step would overwrite the shift's pair.
  std::vector<std::uint32_t> w(at + step + 8, m::nop());
  // The two halves give 0x00300100, the last of the expected tables.
  w[at - back] = m::lui(6, 0x0030);
  w[at - back + 1] = m::addiu(6, 6, 0x0100);
  w[at - back + 2] = kAdduA0;
  w[at] = m::lui(kFp, 0x0031);
  // The low half is signed: 0x00310000 less 0x10 gives 0x0030fff0.
  w[at + 1] = m::addiu(kFp, kFp, -0x10);
  w[at + 4] = kSll6;
  w[at + 4 + gap] = m::lui(7, 0x0032);
  w[at + 5 + gap] = m::addiu(7, 7, 0x0020);
  w[at + step] = kStepFp;
  return w;
}

// The cases stand on both sides of each limit: the step at most 399 words on, the shift's pair at
// most 3, the $a0 pair at most 24 back. The last case puts that pair at word 0, where the search
// back must stop at the start of the code.
TEST(ReadersShared, GiftWeigherBoundaries) {
  const manifest::GiftTables tables{0x00320020, 0x0030fff0, 0x00300100};
  struct Case {
    const char* name;
    std::size_t at, back, gap, step;
    bool found;
  } cases[] = {
      {"all near", 30, 3, 1, 20, true},
      {"the step 399 words on", 30, 3, 1, 399, true},
      {"the step 400 words on", 30, 3, 1, 400, false},
      {"the shift's pair 3 words on", 30, 3, 3, 20, true},
      {"the shift's pair 4 words on", 30, 3, 4, 20, false},
      {"the $a0 pair at i - 24", 30, 24, 1, 20, true},
      {"the $a0 pair at i - 25", 30, 25, 1, 20, false},
      {"the $a0 pair at word 0", 24, 24, 1, 20, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = weigher(c.at, c.back, c.gap, c.step);
    auto found = manifest::match_gift_weigher(w, c.at);
    EXPECT_EQ(found.has_value(), c.found);
    if (found && c.found) { EXPECT_EQ(*found, tables); }
    // The match has to begin at the lui itself; one word later, with the rest in reach, it must
    // fail.
    EXPECT_FALSE(manifest::match_gift_weigher(w, c.at + 1));
  }
  auto w = weigher(30, 3, 1, 20);
  EXPECT_FALSE(manifest::match_gift_weigher(w, w.size() - 1));  // no word after the lui
  // Cut to 31 words, the code ends with the lui at word 30, so its addiu must not be looked for
  // past the end.
  EXPECT_FALSE(manifest::match_gift_weigher(std::span(w).first(31), 30));
  w[31] = m::addiu(kFp, 7, -0x10);  // the addiu reads another register
  EXPECT_FALSE(manifest::match_gift_weigher(w, 30));
}

}  // namespace
}  // namespace tovel
