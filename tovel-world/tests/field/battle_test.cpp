/*
 * Gathers a field's objects for a battle and checks how they are sorted. Objects in cells become
 * battle cells whose nodes are split by name into food and symbols, while the plain list gives the
 * first lake and the entry point.
 */
#include <gtest/gtest.h>

#include "float_bits.h"
#include "qrs_builder.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/field/battle.h"
#include "tovel/world/field/state.h"

namespace tovel::field {
namespace {

ps2f::Vec4 spot3(float x, float y, float z) { return {test::bits(x), test::bits(y), test::bits(z), ps2f::kOne}; }

TEST(FieldBattleObjects, SortsTheCellObjectsNodesByNameAndFindsTheLakeAndTheEntry) {
  test::QrsBuilder q("field_eff");
  q.object("_");
  const std::int32_t food = q.object("OBJ_xgfood0a_2");
  const std::int32_t symbol = q.object("OBJ_xgsymb1");
  const std::int32_t short_food = q.object("OBJ_xgfood0");  // 11 characters: never food
  const std::int32_t symbol_only = q.object("OBJ_xgsymb");
  auto scene = desktop::QrsFile::parse("field_eff", q.build());
  ASSERT_TRUE(scene) << scene.error().display();

  FieldState s;
  s.scene = *scene;
  s.field_type = 3;
  s.cell_objects.fill(-1);
  auto add = [&](std::int32_t kind, const ps2f::Vec4& at, std::vector<std::int32_t> ids) {
    FieldObject o;
    o.kind = kind;
    o.position = at;
    o.ids = std::move(ids);
    s.objects.push_back(o);
    return s.objects.size() - 1;
  };
  // Cell (x 5, y 1) comes before cell (x 2, y 3): rows are the outer walk.
  s.cell_objects[2 * kCells + 3] = static_cast<std::int32_t>(add(3, spot3(1, 2, 3), {symbol, 0, 999}));
  s.cell_objects[5 * kCells + 1] =
      static_cast<std::int32_t>(add(4, spot3(4, 5, 6), {food, symbol, short_food, symbol_only}));
  // A braced list is evaluated left to right, so these become objects 2 to 6, after the two cell
  // objects.
  s.plain = {add(0, spot3(10, 20, 30), {}), add(2, spot3(0, 0, 0), {}), add(7, spot3(0, 0, 0), {}),
             add(0, spot3(70, 80, 90), {}), add(7, spot3(0, 0, 0), {})};

  const FieldBattleObjects b = field_battle_objects(s, 12);
  const ps2f::Vec4 origin{0, 0, 0, ps2f::kOne};
  ASSERT_EQ(b.cells.size(), 2u);
  // Food comes first, then symbols: one food, as the short name is left out, and two symbols, as
  // the bare "OBJ_xgsymb" counts.
  EXPECT_EQ(b.cells[0], (BattleCell{spot3(4, 5, 6), false, {origin}, {origin, origin}}));
  EXPECT_EQ(b.cells[1], (BattleCell{spot3(1, 2, 3), false, {}, {origin}}));
  // The lake's place in the plain list, not its object index, which is 4.
  EXPECT_EQ(b.first_lake, 2u);
  EXPECT_EQ(b.entry, spot3(70, 80, 90)) << "the last entrance, with no entry point in the file";
  EXPECT_EQ(b.value, 12);
  EXPECT_EQ(b.field_type, 3u);

  // Both lakes leave the plain list, and object 5, the later entrance, turns into kind 2. The
  // entry falls back to the entrance at (10, 20, 30), and first_lake is 0 when there is no lake.
  s.plain.pop_back();
  s.plain.erase(s.plain.begin() + 2);
  s.objects[3].kind = 2;
  s.objects[5].kind = 2;
  const FieldBattleObjects none = field_battle_objects(s, 0);
  EXPECT_EQ(none.first_lake, 0u);
  EXPECT_EQ(none.entry, spot3(10, 20, 30));
}

}  // namespace
}  // namespace tovel::field
