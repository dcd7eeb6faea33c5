/*
 * Checks how draw commands are turned into draw items. One set of systems, built by drawable(),
 * serves all the tests; a command's kind selects the system, its code the way of drawing and its
 * index the record within it. make_draw_item then gives an effect item, a model item or nothing,
 * and collect_draw_items runs it over a whole command list. The numbers in the fixture differ from
 * source to source, so a wrong record, layer or position shows up in the result.
 */
#include "tovel/world/systems/items.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace tovel::systems {
namespace {

std::uint32_t item_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

ps2f::Vec4 at(float x, float y, float z) { return {item_bits(x), item_bits(y), item_bits(z), item_bits(1.0f)}; }

// Every command made here stands at 7, 8, 9, a place no system in the fixture uses, so a test can
// tell whether an item took its position from the command or from the record.
DrawCommand command(std::uint8_t kind, std::uint16_t code, std::uint64_t index, std::uint16_t argument = 0) {
  return {code, argument, index, {item_bits(7.0f), item_bits(8.0f), item_bits(9.0f), item_bits(1.0f)}, kind};
}

// Position, flags and frame keep their defaults, which is what the rain and snow rows expect back.
EffectDraw request(std::string_view name) {
  EffectDraw e;
  e.group = "field_eff";
  e.name = name;
  return e;
}

// One of each drawable kind the framework knows, a dungeon's effect group behind them.
Systems drawable() {
  // The lights and the sparks share this set, and their effects take the group name dg_eff from it
  // and not from their own records.
  auto dungeon = std::make_shared<DungeonModelSet>();
  dungeon->effect_group = "dg_eff";
  Systems s;
  StaticsObjects statics;
  // A record holds a position, an object and a type, and the type indexes the layer table below:
  // type 1 gives layer 11 and type 0 gives layer 10. Type 9 lies past the table on purpose, for
  // the test of commands that give nothing.
  statics.records = {{at(1, 2, 3), 40, 1}, {at(4, 5, 6), 41, 0}, {at(0, 0, 0), 42, 9}};
  statics.layers = {10, 11};
  s.entries.push_back({0, statics});
  s.entries.push_back({6, LensFlare{"sflare"}});
  s.entries.push_back({16, RainState{{}, {request("rain0"), request("rain1")}}});
  s.entries.push_back({11, EffectRequests{{request("snow0")}}});
  static const std::array<std::string, 4> kLightNames = {"light0", "light1", "light2", "light3"};
  RoomLights lights;
  lights.dungeon = dungeon;
  // Each record carries two flames, so a command index counts flames and not records: index 7 is
  // record 7 / 2 = 3, its second flame. The shown frames 2r and 2r + 1 are chosen to equal that
  // index.
  for (int r = 0; r < 4; ++r) {
    Flame f;
    f.effect = kLightNames[static_cast<std::size_t>(r)];
    f.effect2 = f.effect;
    f.place = at(float(r), 0, 0);
    f.place2 = at(float(r), 1, 0);
    f.shown_frame = std::uint16_t(r * 2);
    f.shown_frame2 = std::uint16_t(r * 2 + 1);
    lights.flames.push_back(f);
  }
  s.entries.push_back({23, lights});
  Sparks sparks;
  sparks.dungeon = dungeon;
  Spark spark;
  spark.shown = at(3, 3, 3);
  spark.fade = item_bits(0.75f);
  sparks.sparks.push_back(spark);
  s.entries.push_back({22, sparks});
  // A system that is present but has no drawable part, unlike kind 20, which is missing from the
  // list altogether.
  s.entries.push_back({13, WeatherState{}});
  return s;
}

const EffectDraw* effect_of(const std::optional<DrawEntry>& item) {
  if (!item) return nullptr;
  const auto* e = std::get_if<EffectItem>(&*item);
  return e ? &e->effect : nullptr;
}

TEST(DrawItems, EffectRows) {
  const Systems s = drawable();
  FrameView view;
  const FrameContext frame{.view = &view};
  struct Case {
    const char* name;
    DrawCommand command;
    std::string group, effect;
    // The flare rows alone expect the command's 7, 8, 9, as a flare holds no place of its own.
    // Lights and sparks give their own positions, and rain and snow pass on the zero position of
    // their requests.
    ps2f::Vec4 position;
    // The first flag tells a record's second flame from its first; the second flag is set for
    // lights and sparks and clear for the other rows.
    std::array<std::uint8_t, 2> flags;
    std::uint16_t frame;
  } kCases[] = {
      {"flare element 0", command(6, 8, 0), "sflare", "EFF_sflenz_2", at(7, 8, 9), {0, 0}, 0},
      {"flare element 5", command(6, 8, 5), "sflare", "EFF_sflenz_1", at(7, 8, 9), {0, 0}, 0},
      {"room light 7: record 3's second", command(23, 9, 7), "dg_eff", "light3", at(3, 1, 0), {1, 1}, 7},
      {"room light 6: record 3's first", command(23, 9, 6), "dg_eff", "light3", at(3, 0, 0), {0, 1}, 6},
      {"a rain request", command(16, 9, 1), "field_eff", "rain1", {}, {0, 0}, 0},
      {"a snow request", command(11, 9, 0), "field_eff", "snow0", {}, {0, 0}, 0},
      {"a spark", command(22, 9, 0), "dg_eff", "EFF_o_spark_s0_", at(3, 3, 3), {0, 1}, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto item = make_draw_item(c.command, s, frame);
    const EffectDraw* e = effect_of(item);
    // Null here means either that no item was made or that the item is not an effect.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->group, c.group);
    EXPECT_EQ(e->name, c.effect);
    EXPECT_EQ(e->position, c.position);
    EXPECT_EQ(e->flags, c.flags);
    EXPECT_EQ(e->frame, c.frame);
  }
  const EffectDraw* flare = effect_of(make_draw_item(command(6, 8, 2), s, frame));
  ASSERT_NE(flare, nullptr);
  EXPECT_EQ(flare->scale_z, item_bits(1.0f));
  EXPECT_EQ(flare->length, 20);
  const EffectDraw* spark = effect_of(make_draw_item(command(22, 9, 0), s, frame));
  ASSERT_NE(spark, nullptr);
  EXPECT_EQ(spark->scale_x, item_bits(0.5f));
  EXPECT_EQ(spark->scale_z, item_bits(0.75f));
  EXPECT_FALSE(spark->attachment) << "a spark carries no attachment";
}

// The index rows sit exactly one past the end: rain 2 of two, snow 1 of one, light 8 of four
// records with two flames, statics 3 of three. Statics index 2 does exist, but its type 9 has no
// entry in the layer table.
TEST(DrawItems, CommandsThatGiveNothing) {
  const Systems s = drawable();
  FrameView view;
  const FrameContext frame{.view = &view};
  struct Case {
    const char* name;
    DrawCommand command;
  } kCases[] = {
      {"a separator", {DrawCommand::kSeparator, 0, 0, {}, 0}},
      {"a kind the area lacks", command(20, 5, 0)},
      {"a stale rain index", command(16, 9, 2)},
      {"a stale snow index", command(11, 9, 1)},
      {"a flare index past its six", command(6, 8, 6)},
      {"a flare code its row lacks", command(6, 9, 0)},
      {"a room light past the records", command(23, 9, 8)},
      {"a spark past the list", command(22, 9, 1)},
      {"a statics index past the records", command(0, 1, 3)},
      {"a statics type past the layer table", command(0, 1, 2)},
      {"a statics code its row lacks", command(0, 4, 0)},
      {"a kind without a drawable part", command(13, 9, 0)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A command that cannot be drawn gives an empty result and no error, so a caller can pass over
    // it and go on.
    EXPECT_FALSE(make_draw_item(c.command, s, frame));
  }
}

TEST(DrawItems, StaticsCodesChooseLayerAndLight) {
  const Systems s = drawable();
  FrameView view;
  // These values differ from a default ModelLight, so a lit item cannot be mistaken for an unlit
  // one.
  view.light = {{1, 2, 3, 4}, 99};
  const FrameContext frame{.view = &view};
  // A lit item carries a leading 1 and then the view's values; an unlit one equals the default.
  const ModelLight lit{1, {1, 2, 3, 4}, 99};
  struct Case {
    const char* name;
    DrawCommand command;
    // Codes 1 and 2 go through the record's type to the layer table, while code 3 takes the
    // command's argument, 30, in its place.
    std::int16_t layer;
    ModelLight light;
    std::uint32_t object;
  } kCases[] = {
      {"code 1: the type's layer, lit", command(0, 1, 0), 11, lit, 40},
      {"code 2: the type's layer, never lit", command(0, 2, 1), 10, {}, 41},
      {"code 3: the command's layer, lit", command(0, 3, 0, 30), 30, lit, 40},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto item = make_draw_item(c.command, s, frame);
    ASSERT_TRUE(item);
    const auto& m = std::get<ModelItem>(*item);
    EXPECT_EQ(m.layer, c.layer);
    EXPECT_EQ(m.light, c.light);
    EXPECT_EQ(std::get<std::uint32_t>(m.objects), c.object);
    EXPECT_EQ(m.none, -1);
  }
  // A descriptor that switches lighting off draws code 1 unlit too; the matrix places
  // the object at its position.
  Systems dark = drawable();
  // The statics are the first entry drawable() adds, hence index 0.
  std::get<StaticsObjects>(dark.entries[0].state).unlit = true;
  const auto item = make_draw_item(command(0, 1, 0), dark, frame);
  ASSERT_TRUE(item);
  EXPECT_EQ(std::get<ModelItem>(*item).light, ModelLight{});
  // The matrix comes from the record's position 1, 2, 3 and not from the command's 7, 8, 9.
  EXPECT_EQ(std::get<ModelItem>(*item).matrix, ps2f::Mat4::from_translation(at(1, 2, 3)));
}

TEST(DrawItems, CollectsInCommandOrderLeavingOutTheEmpty) {
  const Systems s = drawable();
  FrameView view;
  const FrameContext frame{.view = &view};
  const std::vector<DrawCommand> commands = {command(16, 9, 0), {DrawCommand::kSeparator, 0, 0, {}, 0},
                                             command(0, 2, 1), command(20, 5, 0), command(6, 8, 5)};
  // One item is put in beforehand to show that collecting replaces the old contents and does not
  // add to them.
  std::vector<DrawEntry> items = {EffectItem{}};
  collect_draw_items(commands, s, frame, items);
  // Five commands give three items: the separator and the missing kind 20 leave no gap behind.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(std::get<EffectItem>(items[0]).effect.name, "rain0");
  // The statics command gave this one, so index 0 of the variant is the model item.
  EXPECT_EQ(items[1].index(), 0u);
  EXPECT_EQ(std::get<EffectItem>(items[2]).effect.name, "EFF_sflenz_1");
}

}  // namespace
}  // namespace tovel::systems
