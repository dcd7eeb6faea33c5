// The words past the enemy lists and the item icons' jump table.
#include <gtest/gtest.h>

#include "elf_builder.h"
#include "mips_encoder.h"
#include "tovel/data/bytes.h"
#include "tovel/gen/readers.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

using Bytes = std::vector<std::uint8_t>;

ProgramHandle program(std::string section, std::uint32_t base, Bytes mem, std::optional<std::string> module) {
  test::ElfBuilder elf;
  auto sec = elf.add_section(std::move(section), base, std::move(mem));
  elf.add_segment({sec});
  auto p = Program::load(elf.build());
  if (!p) ADD_FAILURE() << p.error();
  return ProgramHandle{std::make_shared<const Program>(std::move(*p)), std::move(module), 0};
}

constexpr std::uint32_t kLists = 0x005da000, kInfo = 0x005da200;

// 35 lists of two words 8 bytes apart from kLists, each word its own address; `edit`
// changes (start, count) of an entry.
template <class Edit>
ProgramHandle enemy_lists(Edit edit) {
  Bytes mem(0x1000, 0);
  // Each word below kInfo holds its own address, so an expected fill word is written as the
  // address it was read from.
  for (std::uint32_t a = 0; a < 0x200; a += 4) le::store32(&mem[a], kLists + a);
  for (std::uint32_t e = 0; e < 35; ++e) {
    std::uint32_t start = kLists + 8 * e, count = 2;
    // The edit runs after the defaults and before the stores, so a changed start alters the
    // table's entry and not the words in the lists.
    edit(e, start, count);
    le::store32(&mem[kInfo - kLists + 8 * e], start);
    le::store32(&mem[kInfo - kLists + 8 * e + 4], count);
  }
  return program("gcmn", kLists, std::move(mem), "gcmn");
}

std::vector<Int128> fill_of(const Value& v, std::uint32_t entry) {
  // The 35 entries come as five rows of seven: entry 34 is row 4, place 6. Item 1 of an entry is
  // its list of fill words.
  const Value& end = v.as_list()[entry / 7].as_list()[entry % 7];
  std::vector<Int128> out;
  for (const Value& w : end.as_list()[1].as_list()) out.push_back(w.as_int());
  return out;
}

TEST(ReadersBattle, EnemyListEnds) {
  auto v = manifest::read_enemy_list_ends()(enemy_lists([](std::uint32_t e, std::uint32_t& start, std::uint32_t& count) {
    if (e == 0) count = 1;                 // one word before the next list
    if (e == 2) start = kLists + 0x12;     // entry 1 ends 2 bytes before it
  }));
  ASSERT_TRUE(v) << v.error();
  ASSERT_EQ(v->as_list().size(), 5u);
  for (const Value& server : v->as_list()) EXPECT_EQ(server.as_list().size(), 7u);
  EXPECT_EQ(v->as_list()[0].as_list()[0].as_list()[0], Value::integer(kLists));
  EXPECT_EQ(fill_of(*v, 0), (std::vector<Int128>{kLists + 4}));
  EXPECT_EQ(fill_of(*v, 1), (std::vector<Int128>{kLists + 0x10}));  // a partial word, whole
  EXPECT_EQ(fill_of(*v, 3), (std::vector<Int128>{}));                 // the next list right there
  auto last = fill_of(*v, 34);                                         // up to qrEnemyListInfo
  // No list follows the last one, so its fill runs from kLists + 0x118 to kInfo at kLists + 0x200,
  // which is 0xe8 bytes or 58 words.
  ASSERT_EQ(last.size(), (kInfo - (kLists + 8 * 34 + 8)) / 4);
  EXPECT_EQ(last.back(), kInfo - 4);

  auto past = manifest::read_enemy_list_ends()(enemy_lists([](std::uint32_t e, std::uint32_t& start, std::uint32_t&) {
    // This address still lies inside the image, so the error comes from the check against the
    // table's start and not from a failed read.
    if (e == 9) start = kInfo + 0x400;
  }));
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error(), "a list past qrEnemyListInfo");
}

TEST(ReadersBattle, ItemIconsFromTheJumpTable) {
  namespace m = test::mips;
  constexpr std::uint32_t kMain = 0x0034d000, kTable = 0x0034d250, kCode = 0x0034d400;
  Bytes mem(0x1000, 0);
  const std::uint32_t code[] = {m::addiu(m::kV0, m::kZero, 12), m::addiu(m::kV0, m::kZero, -0x8000),
                                m::addiu(m::kV1, m::kZero, 3), m::nop()};
  for (std::uint32_t k = 0; k < 4; ++k) le::store32(&mem[kCode - kMain + 4 * k], code[k]);
  // The sixteen entries go round the four instructions, so each instruction is the first one of
  // some case: entry 5 goes to kCode + 4.
  for (std::uint32_t k = 0; k < 16; ++k) le::store32(&mem[kTable - kMain + 4 * k], kCode + 4 * (k % 4));
  auto v = manifest::read_item_icons()(program("main", kMain, mem, std::nullopt));
  ASSERT_TRUE(v) << v.error();
  ASSERT_EQ(v->as_list().size(), 16u);
  // A constant put in $v0 counts, with its sign: 0x8000 gives -32768, while the load of $v1 and
  // the nop give 0. Case 0 keeps 12 although the instruction after it sets $v0 again.
  const Int128 want[] = {12, -32768, 0, 0};
  for (std::uint32_t k = 0; k < 16; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(v->as_list()[k].as_int(), want[k % 4]);
  }
  // The image was passed by value, so mem can be changed and loaded again. A single unreadable
  // case fails the whole read.
  le::store32(&mem[kTable - kMain + 4 * 7], 0x00100000);  // a case outside the program
  auto unread = manifest::read_item_icons()(program("main", kMain, mem, std::nullopt));
  ASSERT_FALSE(unread);
  EXPECT_EQ(unread.error(), "0x00100000 is not mapped");
}

}  // namespace
}  // namespace tovel
