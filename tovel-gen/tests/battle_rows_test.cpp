// The battle group's shared rows over rows read from the debugging information.
#include <gtest/gtest.h>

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

TEST(BattleRowLayouts, EquipBeforeIsFiftyFourBytesOfTheSeventyTwo) {
  install_types();
  const Layout row = manifest::equip_before_row();
  EXPECT_EQ(row.size(), 72u);
  EXPECT_EQ(test::layout_shape(row), store::member_shape<EquipBefore>());
  EXPECT_EQ(layout::check_console_rows(row), std::nullopt);

  // 72 bytes of i at byte i; the row reads 10..52, 56..64 and 64..68.
  Bytes mem(0x100, 0);
  for (std::uint32_t i = 0; i < 72; ++i) mem[i] = static_cast<std::uint8_t>(i);
  test::ElfBuilder elf;
  auto sec = elf.add_section("gcmn", 0x00600000, mem);
  elf.add_segment({sec});
  auto p = Program::load(elf.build());
  ASSERT_TRUE(p) << p.error();
  ProgramHandle h{std::make_shared<const Program>(std::move(*p)), "gcmn", 0};
  auto v = layout::read(row, h, 0x00600000);
  ASSERT_TRUE(v) << v.error();
  Bytes out;
  ASSERT_TRUE(layout::encode(row, *v, out));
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

}  // namespace
}  // namespace tovel
