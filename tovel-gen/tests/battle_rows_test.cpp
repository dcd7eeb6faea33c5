// The battle group's shared rows over rows read from the debugging information.
#include <gtest/gtest.h>

#include <bit>

#include "console_dwarf.h"
#include "elf_builder.h"
#include "record_shapes.h"
#include "tovel/data/battle_rows.h"
#include "tovel/data/bytes.h"
#include "tovel/gen/battle_rows.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The table store's console rows as volume 1's model.
void install_types() {
  auto model = dtype::TypeModel::parse(test::console_debug_section());
  ASSERT_TRUE(model) << model.error();
  dtype::install(std::make_shared<const dtype::TypeModel>(std::move(*model)));
}

// The table file's bytes of a row whose console bytes start gcmn's data at 0x00600000.
Bytes file_bytes(const Layout& layout, const Bytes& row) {
  Bytes mem(0x100, 0);
  std::copy(row.begin(), row.end(), mem.begin());
  test::ElfBuilder elf;
  auto sec = elf.add_section("gcmn", 0x00600000, mem);
  elf.add_segment({sec});
  auto p = Program::load(elf.build());
  EXPECT_TRUE(p) << p.error();
  if (!p) return {};
  ProgramHandle h{std::make_shared<const Program>(std::move(*p)), "gcmn", 0};
  auto v = layout::read(layout, h, 0x00600000);
  EXPECT_TRUE(v) << v.error();
  Bytes out;
  if (v) {
    EXPECT_TRUE(layout::encode(layout, *v, out));
  }
  return out;
}

TEST(BattleRowLayouts, EquipBeforeIsFiftyFourBytesOfTheSeventyTwo) {
  install_types();
  const Layout row = manifest::equip_before_row();
  EXPECT_EQ(row.size(), 72u);
  EXPECT_EQ(test::layout_shape(row), store::member_shape<EquipBefore>());
  EXPECT_EQ(layout::check_console_rows(row), std::nullopt);

  // 72 bytes of i at byte i; the row reads 10..52, 56..64 and 64..68.
  Bytes mem(72, 0);
  for (std::uint32_t i = 0; i < 72; ++i) mem[i] = static_cast<std::uint8_t>(i);
  const Bytes out = file_bytes(row, mem);
  Bytes want;
  for (std::uint32_t i = 10; i < 52; ++i) want.push_back(static_cast<std::uint8_t>(i));
  for (std::uint32_t i = 56; i < 68; ++i) want.push_back(static_cast<std::uint8_t>(i));
  EXPECT_EQ(out, want);

  store::TableReader r("Saltwhirl's battle", out);
  auto back = EquipBefore::read(r);
  EXPECT_FALSE(r.stopped());
  EXPECT_EQ(r.position(), 54u);
  EXPECT_EQ(back.price, static_cast<std::int32_t>(le::u32(&want[50])));
}

TEST(BattleRowLayouts, ItemRowsAndEntryOverrides) {
  install_types();
  EXPECT_EQ(test::layout_shape(manifest::item_row()), store::member_shape<qrItemParam>());
  EXPECT_EQ(layout::check_console_rows(manifest::item_row()), std::nullopt);
  std::vector<std::string> paths;
  for (const auto& o : manifest::entry_overrides()) paths.push_back(o.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"entry.func", "entry.ep", "entry.qrsc", "entry.qrsc2", "entry.anm",
                                             "entry.clut"}));
  EXPECT_EQ(test::layout_shape(manifest::enemy_list_end_row()), "{u32,list(i32)}");
  Bytes out;
  ASSERT_TRUE(layout::encode(manifest::enemy_list_end_row(),
                             Value::list({Value::integer(0x005da000), Value::list({Value::integer(-1)})}), out));
  EXPECT_EQ(out, (Bytes{0x00, 0xa0, 0x5d, 0x00, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}));
}

// Console bytes of a row, read through its layout, written to the file and read back by
// the store: each word lands in the member at its place in the console row.
template <class Row>
Row through_the_file(const Layout& layout, const Bytes& row) {
  const Bytes out = file_bytes(layout, row);
  store::TableReader r("Saltwhirl's battle", out);
  Row back = Row::read(r);
  EXPECT_FALSE(r.stopped()) << *r.stop();
  EXPECT_EQ(r.position(), out.size());
  return back;
}

TEST(BattleRowLayouts, SkillAndItemWordsKeepTheirPlacesThroughTheFile) {
  install_types();
  // A skill with no texts and no motion clip: its parts list's address at 8, six element
  // powers from 12, its block from 24 (the float reach at 28), its SP cost at 40, its flags
  // at 44 and its tail's four halves from 48.
  Bytes skill(56, 0);
  le::store32(&skill[8], 0x00612340);
  for (std::uint32_t g = 0; g < 6; ++g) le::store16(&skill[12 + 2 * g], static_cast<std::uint16_t>(g + 1));
  le::store32(&skill[24], 0x80010002);
  le::store32(&skill[28], std::bit_cast<std::uint32_t>(150.0f));
  le::store32(&skill[36], 0xFFFFFFF6);
  le::store32(&skill[40], 0xFFFFFFF6);
  le::store32(&skill[44], 0x00010082);
  le::store16(&skill[48], 0xFFE2);
  le::store16(&skill[50], 20);
  le::store16(&skill[54], 3);
  const qrSkillParam s = through_the_file<qrSkillParam>(manifest::skill_row(), skill);
  // An item with no texts: the skill it starts at 4, its price at 8, two words after.
  Bytes item(20, 0);
  le::store32(&item[4], 0xFFFFFFFF);
  le::store32(&item[8], 2500);
  le::store32(&item[12], 0x31303045);
  le::store32(&item[16], 0x00C0FFEE);
  const qrItemParam i = through_the_file<qrItemParam>(manifest::item_row(), item);
  struct Case {
    const char* name;
    std::uint64_t got, want;
  } cases[] = {
      {"the parts list's address", s.parts, 0x00612340},
      {"the skill's first element power", static_cast<std::uint16_t>(s.element[0]), 1},
      {"the skill's sixth element power", static_cast<std::uint16_t>(s.element[5]), 6},
      {"the block's first word, every bit", s.block[0], 0x80010002},
      {"the reach at 28, bit for bit", s.block[1], std::bit_cast<std::uint32_t>(150.0f)},
      {"the block's fourth word", s.block[3], 0xFFFFFFF6},
      {"a negative SP cost at 40", static_cast<std::uint32_t>(s.sp_cost), 0xFFFFFFF6},
      {"the flags at 44", s.flags, 0x00010082},
      {"a negative power at 48", static_cast<std::uint16_t>(s.tail[0]), 0xFFE2},
      {"the accuracy bonus at 50", static_cast<std::uint16_t>(s.tail[1]), 20},
      {"the tail's last half", static_cast<std::uint16_t>(s.tail[3]), 3},
      {"the item's skill, none", static_cast<std::uint32_t>(i.skill), 0xFFFFFFFF},
      {"the item's price", i.price, 2500},
      {"the item's code", i.code, 0x31303045},
      {"the item's fourth word", i.e4, 0x00C0FFEE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
  EXPECT_FALSE(s.str.has_value());
  EXPECT_FALSE(s.motion_name.has_value());
  EXPECT_FALSE(i.str.has_value());
}

}  // namespace
}  // namespace tovel
