// The record a battle in a field is set up from, as the field's area answers the world.
#include <gtest/gtest.h>

#include <variant>

#include "float_bits.h"
#include "qrs_builder.h"
#include "tovel/data/field/generate.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/area.h"
#include "tovel/world/field/battle.h"
#include "tovel/world/field/state.h"

namespace tovel::field {
namespace {

// Vec4 holds raw float bits, so plain numbers are converted here and comparisons are exact.
ps2f::Vec4 setup_spot(float x, float y, float z, float w = 1.0f) {
  return {test::bits(x), test::bits(y), test::bits(z), test::bits(w)};
}

// A field with a still and an animated plain object, a lake between them, an entrance and
// an object in a cell, its generator at (77, 3) and its start at (100, 200, 300).
FieldState setup_field() {
  test::QrsBuilder q("field_eff");
  q.object("_");
  auto scene = desktop::QrsFile::parse("field_eff", q.build());
  if (!scene) ADD_FAILURE() << scene.error().display();
  FieldState s;
  if (scene) s.scene = *scene;
  s.field = std::make_shared<const Field>();
  s.field_type = 5;
  // -1 marks a cell without an object; any other value is an index into `objects`.
  s.cell_objects.fill(-1);
  s.common.rng = Rng{77, 3};
  // The w of 9 is there to be replaced: the setup must carry 1.0.
  s.start = setup_spot(100, 200, 300, 9);
  // Returns the new object's index and not a reference, since a later push_back may move the
  // objects. The lines after a call reach the newest object through back().
  auto add = [&](std::int32_t kind, const ps2f::Vec4& at) {
    FieldObject o;
    o.kind = kind;
    o.position = at;
    s.objects.push_back(o);
    return s.objects.size() - 1;
  };
  s.plain.push_back(add(1, setup_spot(1, 2, 3)));
  s.objects.back().ids = {4, 6};
  s.objects.back().scale = test::bits(2.0f);
  s.plain.push_back(add(7, setup_spot(0, 0, 0)));
  s.plain.push_back(add(2, setup_spot(7, 8, 9)));
  s.objects.back().anim = ObjectAnim{.clip = 3, .time = 512};
  s.plain.push_back(add(0, setup_spot(40, 50, 60)));
  // The cell object gets index 4 and is left out of `plain`, whose entries are the indices 0 to 3
  // in order.
  s.cell_objects[4 * kCells + 4] = static_cast<std::int32_t>(add(3, setup_spot(10, 20, 30)));
  return s;
}

// The two context values differ, 6 and 41, so a swap would show. The lake is entry 1 of the plain
// list, the cell object is counted under `cells` and not among the four plain objects, and the
// entrance's position serves as the entry.
TEST(FieldBattleSetup, TheFieldAnswersItsObjectsFieldGeneratorAndStart) {
  const FieldState s = setup_field();
  const world::EncounterLayout layout = field_encounter_layout(s, {.entry_value = 6, .value = 41});
  EXPECT_EQ(layout.second, -1);
  ASSERT_TRUE(layout.setup);
  const auto* setup = std::get_if<FieldBattleSetup>(&layout.setup->form);
  // The form is a variant; get_if gives null when it holds another kind of setup, and the checks
  // below need the pointer.
  ASSERT_NE(setup, nullptr);
  // Comparing shared pointers compares addresses, so an equal but separate field would fail.
  EXPECT_EQ(setup->field, s.field) << "the generated field is shared, not copied";
  EXPECT_EQ(setup->rng, (Rng{77, 3}));
  EXPECT_EQ(setup->start, setup_spot(100, 200, 300)) << "w is 1.0 whatever the start held";
  EXPECT_EQ(setup->context_value, 41);
  EXPECT_EQ(setup->entry_value, 6);
  EXPECT_EQ(setup->objects.value, 6) << "the objects carry the entry's value";
  EXPECT_EQ(setup->objects.field_type, 5u);
  EXPECT_EQ(setup->objects.first_lake, 1u);
  EXPECT_EQ(setup->objects.entry, setup_spot(40, 50, 60)) << "the entrance, with no entry point in the file";
  EXPECT_EQ(setup->objects.objects.size(), 4u);
  ASSERT_EQ(setup->objects.cells.size(), 1u);
  EXPECT_EQ(setup->objects.cells[0].position, setup_spot(10, 20, 30));
}

// A copy takes the clip and time only from an object with an animation; the other cases expect the
// defaults. Kind, position, scale and ids are plain copies.
TEST(FieldBattleSetup, ThePlainObjectsAreCopiedInTheirListsOrder) {
  FieldState s = setup_field();
  const auto list = battle_object_list(s);
  struct Case {
    const char* name;
    FieldBattleObject object;
  } kCases[] = {
      {"a still object", {.kind = 1, .position = setup_spot(1, 2, 3), .scale = test::bits(2.0f), .ids = {4, 6}}},
      {"the lake", {.kind = 7, .position = setup_spot(0, 0, 0)}},
      {"an animated object", {.kind = 2, .position = setup_spot(7, 8, 9), .clip = 3, .time = 512}},
      {"the entrance", {.kind = 0, .position = setup_spot(40, 50, 60)}},
  };
  ASSERT_EQ(list.size(), std::size(kCases));
  for (std::size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(kCases[i].name);
    // An entry is optional and has to be checked before it is read.
    ASSERT_TRUE(list[i]);
    EXPECT_EQ(*list[i], kCases[i].object);
  }
  // The copies stay as they were while the field's objects move on.
  s.objects[0].position = setup_spot(5, 5, 5);
  s.objects[2].anim->time = 1024;
  EXPECT_EQ(list[0]->position, setup_spot(1, 2, 3));
  EXPECT_EQ(list[2]->time, 512u);

  s.plain.clear();
  EXPECT_TRUE(battle_object_list(s).empty());
}

// The generator is optional in the common part, but the setup cannot be made without it, so the
// call stops the program instead of answering with an empty record.
TEST(FieldBattleSetupDeathTest, AFieldWithoutItsGeneratorStops) {
  FieldState s = setup_field();
  s.common.rng.reset();
  EXPECT_DEATH((void)field_encounter_layout(s, {}), "a field's fieldrand");
}

}  // namespace
}  // namespace tovel::field
