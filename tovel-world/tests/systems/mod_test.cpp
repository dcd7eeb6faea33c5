/*
 * Checks the list of systems an area runs: how it is built from descriptors, walked by a schedule,
 * and changed by stages and story events. Builders turn a kind and its parameters into an entry,
 * and a schedule then names kinds in the order they run, so the order of the entries does not set
 * the order of the work. A story map's stage entries stand before its permanent ones and are
 * replaced as a group. Updates publish draw commands into the frame's list, with separators
 * between them. Events and the link pass change the states in place.
 */
#include "tovel/world/systems/mod.h"

#include <gtest/gtest.h>

#include <bit>
#include <utility>

#include <fmt/core.h>

#include "systems_fixtures.h"
#include "tovel/world/hit.h"
#include "tovel/world/systems/tables.h"

namespace tovel::systems {
namespace {

std::uint32_t lift_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// The kinds in entry order, so comparing them checks the order of building as well as the
// contents.
std::vector<std::uint64_t> kinds_of(const Systems& s) {
  std::vector<std::uint64_t> out;
  for (const SystemEntry& e : s.entries) out.push_back(e.kind);
  return out;
}

using testing::field_context;

// A dungeon hands its builders its model set.
BuildContext dungeon_context() {
  BuildContext c;
  c.dungeon = std::make_shared<DungeonModelSet>();
  return c;
}

Built<Systems> build_field(std::uint32_t type) {
  BuildContext c = field_context(field_type_info(type));
  return testing::field_systems(type, c);
}

// Type 4 is left out of the table and checked below, because it has no lists to build.
TEST(Systems, EveryFieldTypeBuildsItsListsWithStandIns) {
  struct Case {
    std::uint32_t type;
    std::vector<std::uint64_t> kinds;
  } kCases[] = {
      {0, {11, 13, 14, 6, 2, 3, 19, 16, 17, 10, 15}},
      {1, {14, 6, 2, 3, 19, 16, 17, 10, 15}},
      {2, {12, 14, 6, 2, 3, 19, 16, 17, 10, 15}},
      {3, {12, 14, 6, 2, 3, 19, 16, 17, 10, 15}},
      {5, {11, 12, 6, 2, 3, 19, 16, 17, 10, 15}},
      {6, {11, 12, 6, 2, 3, 19, 16, 17, 10, 15}},
      {7, {6, 2, 3, 19, 16, 17, 10, 15, 18}},
      {8, {6, 2, 3, 19, 16, 17, 10, 15}},
      {9, {6, 2, 3, 19, 16, 17, 9, 15}},
      {10, {6, 2, 3, 19, 16, 17, 10, 20, 15}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.type);
    auto s = build_field(c.type);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(kinds_of(*s), c.kinds);
    // A field's entries are all permanent; the stage count moves only when replace_stage is
    // called.
    EXPECT_EQ(s->stage_count, 0u);
    EXPECT_EQ(field_type_info(c.type)->has_field, 1);
  }
  // Type 4 has no field and no lists; there is no type 11.
  const FieldTypeInfo* four = field_type_info(4);
  ASSERT_NE(four, nullptr);
  EXPECT_EQ(four->has_field, 0);
  EXPECT_TRUE(four->list_a.empty() && four->list_b.empty());
  // A type past the table gives null, so callers must test the pointer. The dungeon, town and
  // story map lookups answer in the same way.
  EXPECT_EQ(field_type_info(11), nullptr);
  EXPECT_EQ(field_type_info(9)->effect, "EFF_sfzfir1");
  EXPECT_EQ(field_type_info(0)->effect, "EFF_sfpfir_1");
  // The colours and flags the world reads stay as they were.
  EXPECT_EQ(field_type_info(2)->colour, 0x90B0C0u);
  EXPECT_EQ(field_type_info(4)->flag, 0);
}

TEST(Systems, EveryDungeonTownAndStoryMapBuilds) {
  for (std::uint32_t t = 0; t < 10; ++t) {
    SCOPED_TRACE(fmt::format("dungeon type {}", t));
    const DungeonTypeInfo* info = dungeon_type_info(t);
    ASSERT_NE(info, nullptr);
    BuildContext c = dungeon_context();
    auto s = Systems::from_descs(info->descs, c);
    ASSERT_TRUE(s) << s.error();
    const std::vector<std::uint64_t> plain = {21, 22, 23, 24, 26}, lake = {25, 21, 22, 24, 10, 26};
    // Types 8 and 9 use the other list: 25 comes first, 10 is added and 23 is absent.
    EXPECT_EQ(kinds_of(*s), t < 8 ? plain : lake);
    ASSERT_EQ(info->room_program.size(), 8u);
    EXPECT_EQ(info->room_program[5].phase, 255);
  }
  EXPECT_EQ(dungeon_type_info(10), nullptr);

  // Towns 1 to 4 hold the smoke, the marker animation or the stage effect, which mark
  // them as holding other kinds.
  const std::array<bool, 6> other = {false, true, true, true, true, false};
  for (std::int32_t town = 0; town < 6; ++town) {
    SCOPED_TRACE(fmt::format("town {}", town));
    // The second number is part of the key: town 5 is found with 3 but not with 2, as checked
    // below.
    const TownSystemsRecord* r = town_record(town, 3);
    ASSERT_NE(r, nullptr);
    BuildContext c;
    auto s = build_town_systems(*r, c);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->systems.entries.size(), r->descs.size());
    EXPECT_EQ(s->other_kinds, other[static_cast<std::size_t>(town)]);
  }
  EXPECT_EQ(town_record(5, 2), nullptr);
  EXPECT_NE(town_record(4, 0), nullptr);
  EXPECT_EQ(town_record(6, 3), nullptr);
  EXPECT_EQ(town_record(-1, 3), nullptr);

  // One Systems goes through all the stages of its map, as it would in play.
  for (const StoryMapRecord& r : story_map_records()) {
    SCOPED_TRACE(fmt::format("story map {}", r.codes[0]));
    BuildContext c;
    auto s = Systems::from_descs(r.permanent, c);
    ASSERT_TRUE(s) << s.error();
    for (const StoryStage& stage : r.stages) {
      // If the old stage's entries stayed behind, the sizes checked below would grow from stage to
      // stage.
      ASSERT_TRUE(s->replace_stage(stage.descs, c));
      s->link_stage({});
      EXPECT_EQ(s->stage_count, stage.descs.size());
      EXPECT_EQ(s->entries.size(), stage.descs.size() + r.permanent.size());
    }
  }
  EXPECT_EQ(story_map_records().size(), 20u);
  // The same map code with another second number is another record or none: 126 has one for 3 but
  // not for 2.
  EXPECT_EQ(story_map_record(126, 2), nullptr);
  ASSERT_NE(story_map_record(126, 3), nullptr);
  EXPECT_EQ(story_map_record(10, 0)->stages[0].descs.size(), 7u);
  EXPECT_EQ(story_map_record(8, 1)->stages.size(), 2u);
  EXPECT_EQ(story_map_record(14, 0), nullptr);
  // A stage without its own draw-only schedule draws with its full one.
  const StoryStage& sixteen = story_map_record(16, 0)->stages[0];
  // The pointers are compared, so this must be the full schedule itself and not an equal copy.
  EXPECT_EQ(sixteen.draw_schedule().data(), sixteen.full.data());
}

// Each kind is given the wrong surroundings: the field kinds get an empty context and the dungeon
// kinds a field's. The error is a message naming what was wanted.
TEST(Systems, BuildersThatNeedAFieldOrADungeonEndTheBuild) {
  struct Case {
    std::uint64_t kind;
    bool in_field;
    const char* error;
  } kCases[] = {
      {16, false, "a field's rain"},        {11, false, "a field's snow"},      {20, false, "a field's BIRD"},
      {19, false, "a field's TOBJ"},        {17, false, "a field's thunder"},
      {24, true, "a dungeon's pieces"},     {22, true, "a dungeon's sparks"},   {23, true, "a dungeon's room lights"},
      {21, true, "a dungeon's water"},      {26, true, "a dungeon's leaves"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.error);
    BuildContext context = c.in_field ? field_context(field_type_info(0)) : BuildContext{};
    // The failing kind stands between two that build. Kind 13 before it shows what is kept, and
    // kind 34 after it shows that the build stops at the error.
    const SystemDesc list[] = {{13, nullptr}, {c.kind, nullptr}, {34, nullptr}};
    auto s = Systems::from_descs(list, context);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), c.error);
    // `build` keeps what it appended before the error.
    Systems kept;
    // Unlike from_descs, which hands back no list at all, build works on the caller's own list and
    // leaves the entries made so far in it.
    EXPECT_FALSE(kept.build(list, context));
    EXPECT_EQ(kinds_of(kept), std::vector<std::uint64_t>{13});
  }
}

TEST(Systems, TheFrameworksKindsBuildTheirStates) {
  // The state keeps a pointer to this record, so the record must live as long as the entry does.
  const ParamRecord lift_params{std::monostate{}};
  BuildContext c;
  auto lift = build_system({7, &lift_params}, c);
  ASSERT_TRUE(lift);
  const auto& l = std::get<LiftSource>(lift->state);
  EXPECT_EQ(l.params, &lift_params);
  EXPECT_EQ(l.value, 0u);
  EXPECT_EQ(l.rising, 0);

  auto counter = build_system({34, nullptr}, c);
  ASSERT_TRUE(counter);
  const auto& k = std::get<Counter>(counter->state);
  EXPECT_EQ(k.a, 0u);
  // The one counter field that does not start at zero.
  EXPECT_EQ(k.b, 1u);
  EXPECT_EQ(k.c, 0u);

  EXPECT_EQ(std::get<WeatherState>(build_system({13, nullptr}, c)->state).bytes, (std::array<std::uint8_t, 32>{}));
  EXPECT_EQ(std::get<ZoneSwitch>(build_system({27, nullptr}, c)->state).bytes, (std::array<std::uint8_t, 12>{}));
  EXPECT_EQ(std::get<StorySwitch>(build_system({33, nullptr}, c)->state).on, 0);
  EXPECT_TRUE(std::holds_alternative<Inert>(build_system({32, nullptr}, c)->state));
  // A kind of a later module without its record is an inert stand-in.
  EXPECT_TRUE(std::holds_alternative<Inert>(build_system({5, nullptr}, c)->state));
  EXPECT_TRUE(std::holds_alternative<Inert>(build_system({3, nullptr}, c)->state));
}

TEST(Systems, TheSaveBitProbeReadsItsStagesSaveBit) {
  SaveData save = SaveData::zeroed();
  // Bit 0x800 set for n = 0, 2 and 4; other bits of n = 1 set.
  save.set_u32(0x504C, 0x800);
  // The words lie 20 bytes apart, index n at 0x504C + 20n. 0x7FF sets every bit below 0x800, so
  // index 1 must read 0 although its word is not empty.
  save.set_u32(0x504C + 20, 0x7FF);
  // All bits are set here, so the probe has to reduce the word to a plain 1.
  save.set_u32(0x504C + 40, 0xFFFFFFFF);
  save.set_u32(0x504C + 80, 0x800);
  struct Case {
    const char* name;
    // An index outside 0 to 4 is clamped: 9 reads the word at 80 and -5 the word at 0. With no
    // value the context has no stage, and the bit stays 0.
    std::optional<std::int32_t> index;
    std::uint8_t bit;
  } kCases[] = {
      {"index 0", 0, 1},          {"index 1 without the bit", 1, 0}, {"index 2", 2, 1},
      {"index 3", 3, 0},          {"index 4", 4, 1},                  {"above 4 reads 4", 9, 1},
      {"below 0 reads 0", -5, 1}, {"no save view", std::nullopt, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    BuildContext context;
    context.field_ui = 77;
    if (c.index) context.stage = StoryStageView{"se*", &save, *c.index};
    auto probe = build_system({31, nullptr}, context);
    ASSERT_TRUE(probe);
    const auto& p = std::get<SaveBitProbe>(probe->state);
    EXPECT_EQ(p.bit, c.bit);
    EXPECT_EQ(p.zero, 0u);
    EXPECT_EQ(p.field_ui, 77u);
  }
}

// Which (kind, operation) the walk ran and where its separators fell.
std::vector<std::pair<int, int>> walked(Systems& s, std::span<const ScheduleStep> schedule) {
  // Each step that runs leaves its kind and operation; a separator leaves -1, -1, which no real
  // step can give.
  std::vector<std::pair<int, int>> out;
  s.walk(
      schedule, [&](SystemEntry& e, const UpdateMessage& m, OtherSystems) { out.emplace_back(int(e.kind), m.operation()); },
      [&] { out.emplace_back(-1, -1); });
  return out;
}

// The states are inert because the walk goes by the kind alone.
Systems of_kinds(std::initializer_list<std::uint64_t> kinds) {
  Systems s;
  for (const std::uint64_t k : kinds) s.entries.push_back({k, Inert{}});
  return s;
}

TEST(Systems, ScheduleWalks) {
  // message(0, 9) runs with operation 0, so the record shows 4, 0; the 9 is a further argument and
  // does not appear.
  static constexpr std::array kNested = {run(4, message(0, 9)), separator()};
  // With kinds 3 and 4 present this gives 3 with 2, then 4 with 0 and the separator from the
  // nested list, then 3 with 5. Kinds 5 and 40 are missing and are skipped without an error.
  static constexpr std::array kMixed = {run(5), run(3, message(2)), nested(kNested), run(40), run(3, message(5))};
  const FieldTypeInfo* field = field_type_info(0);
  const DungeonTypeInfo* dungeon = dungeon_type_info(0);
  const TownSystemsRecord* town1 = town_record(1, 0);
  const StoryStage& area91 = story_map_record(91, 0)->stages[0];
  using Ran = std::vector<std::pair<int, int>>;
  struct Case {
    const char* name;
    Systems systems;
    // A span owns nothing, so the schedules it points at must outlive the table; the local ones
    // are static for that reason.
    std::span<const ScheduleStep> schedule;
    Ran ran;
  } kCases[] = {
      {"missing kinds are skipped, nested lists walked", of_kinds({3, 4}), kMixed,
       {{3, 2}, {4, 0}, {-1, -1}, {3, 5}}},
      {"the first of two entries of a kind runs", of_kinds({3, 4, 3}), kMixed, {{3, 2}, {4, 0}, {-1, -1}, {3, 5}}},
      {"a field frame runs snow first with operation 1, later with 0", *build_field(0), field->full,
       {{11, 1}, {14, 0}, {15, 0}, {16, 0}, {17, 0}, {11, 0}, {10, 0}, {19, 0}, {6, 0}, {13, 0}, {2, 0}, {3, 0}}},
      {"a field's draw-only frame", *build_field(0), field->draw_only, {{14, 7}, {15, 7}}},
      {"a dungeon's draw-only frame passes operation 7 to all seven", of_kinds({21, 22, 23, 24, 26, 25, 10}),
       dungeon->draw_only, {{25, 7}, {21, 7}, {22, 7}, {23, 7}, {10, 7}, {26, 7}, {24, 7}}},
      {"area 91 skips the flare it lacks", of_kinds({0, 1, 3, 2, 5}), area91.full,
       {{5, 1}, {2, 0}, {3, 0}, {0, 3}, {1, 3}, {5, 0}}},
      {"town 1 with its separator", of_kinds({0, 1, 2, 3, 4, 6, 5}), town1->schedule,
       {{5, 1}, {4, 0}, {2, 0}, {3, 0}, {0, 3}, {1, 3}, {0, 3}, {1, 3}, {0, 3}, {-1, -1}, {0, 3}, {6, 0}, {5, 0}}},
  };
  // Not const, because the walk hands out entries that may be changed.
  for (auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(walked(c.systems, c.schedule), c.ran);
  }
  // The kind is matched by its low byte.
  Systems wide = of_kinds({256 + 4});
  // 260 is 256 + 4, so its low byte matches the step for kind 4, while the entry still reports its
  // full kind.
  EXPECT_EQ(walked(wide, kNested), (Ran{{260, 0}, {-1, -1}}));
}

TEST(Systems, TheUpdatePublishesCommandsAndSeparators) {
  BuildContext c;
  auto s = Systems::from_descs(std::array{SystemDesc{33, nullptr}, SystemDesc{34, nullptr}}, c);
  ASSERT_TRUE(s);
  std::vector<DrawCommand> commands;
  FrameView view;
  FrameContext frame{.view = &view, .commands = &commands};
  // Four steps but two commands: the switch publishes on its normal step, not on operation 7, and
  // the counter publishes nothing.
  static constexpr std::array kSchedule = {run(33), separator(), run(33, message(7)), run(34)};
  s->update(kSchedule, frame);
  ASSERT_EQ(commands.size(), 2u);
  // The command is of kind 0, the statics, with code 3, which takes its layer from the argument.
  // The switch starts off and asks for layer 30; the story event turns it on, and the argument
  // becomes 0.
  EXPECT_EQ(commands[0], (DrawCommand{3, 30, 5, {}, 0}));
  EXPECT_EQ(commands[1].code, DrawCommand::kSeparator);
  StoryContext story;
  s->story_event({0, 0}, story);
  // Emptied so that the first command is the one from the second update.
  commands.clear();
  s->update(kSchedule, frame);
  EXPECT_EQ(commands[0], (DrawCommand{3, 0, 5, {}, 0}));
}

TEST(Systems, AFieldsDrawOnlyFrameKeepsItsLastCommands) {
  Systems s = of_kinds({});
  s.entries.push_back({33, StorySwitch{}});
  // The full schedule gives two commands and the draw-only one three, so the size of the list
  // tells which walk filled it.
  static constexpr std::array kFull = {run(33), separator()};
  static constexpr std::array kDraw = {separator(), separator(), separator()};
  struct Case {
    const char* name;
    bool keeps;
    std::size_t after_draw;
  } kCases[] = {{"a field keeps the running frame's", true, 2}, {"a dungeon publishes the draw-only walk's", false, 3}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The scratch list takes the commands of a draw-only walk that are not to be published, so the
    // systems still run on such a frame.
    std::vector<DrawCommand> commands, scratch;
    FrameView view;
    FrameContext frame{.view = &view, .commands = &commands};
    const AreaSchedules schedules{kFull, kDraw, c.keeps};
    run_area_frame(s, schedules, true, frame, scratch);
    ASSERT_EQ(commands.size(), 2u);
    run_area_frame(s, schedules, false, frame, scratch);
    EXPECT_EQ(commands.size(), c.after_draw);
    // The frame must point at its own list again afterwards, or the next running frame would fill
    // the wrong one.
    EXPECT_EQ(frame.commands, &commands);
    run_area_frame(s, schedules, true, frame, scratch);
    // Two and not four or five: a running frame starts its list afresh.
    EXPECT_EQ(commands.size(), 2u);
  }
}

TEST(Systems, StoryEventsReachTheirKinds) {
  // The second number is the limit. Five events bring the counter to 3, where it stops; a limit of
  // 0 keeps it at 0, and so does a first number of 2, even with a limit of 3.
  const ParamRecord limit3{CountParams{0, 3}};
  const ParamRecord mode2{CountParams{2, 3}};
  const ParamRecord no_count{CountParams{0, 0}};
  Systems s;
  s.entries.push_back({33, StorySwitch{}});
  s.entries.push_back({36, StageObjects{&limit3, 0}});
  s.entries.push_back({36, StageObjects{&mode2, 0}});
  s.entries.push_back({36, StageObjects{&no_count, 0}});
  s.entries.push_back({35, Backdrop{}});
  // This switch starts on, so one event must turn it off while the first switch goes on: the event
  // flips the state and does not set it.
  s.entries.push_back({33, StorySwitch{1}});
  StoryContext story;
  s.story_event({0, 0}, story);
  EXPECT_EQ(std::get<StorySwitch>(s.entries[0].state).on, 1);
  EXPECT_EQ(std::get<StorySwitch>(s.entries[5].state).on, 0);  // every entry, not only the first
  s.story_event({0, 0}, story);
  EXPECT_EQ(std::get<StorySwitch>(s.entries[0].state).on, 0);
  // Event 2 reaches the counters and event 1 hands its value to the backdrop.
  for (int i = 0; i < 5; ++i) s.story_event({2, 0}, story);
  EXPECT_EQ(std::get<StageObjects>(s.entries[1].state).counter, 3);
  EXPECT_EQ(std::get<StageObjects>(s.entries[2].state).counter, 0);
  EXPECT_EQ(std::get<StageObjects>(s.entries[3].state).counter, 0);
  s.story_event({1, 42}, story);
  EXPECT_EQ(std::get<Backdrop>(s.entries[4].state).value, 42);
  // An event number with no meaning to the switches leaves them as they were.
  s.story_event({7, 1}, story);
  EXPECT_EQ(std::get<StorySwitch>(s.entries[0].state).on, 0);
}

TEST(Systems, AFailingStageChangeKeepsTheOldStage) {
  BuildContext c;
  auto s = Systems::from_descs(std::array{SystemDesc{2, nullptr}, SystemDesc{9, nullptr}}, c);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->replace_stage(std::array{SystemDesc{0, nullptr}, SystemDesc{33, nullptr}, SystemDesc{34, nullptr}}, c));
  // The stage's entries go in front, so the permanent kinds 2 and 9 keep their places at the end.
  EXPECT_EQ(kinds_of(*s), (std::vector<std::uint64_t>{0, 33, 34, 2, 9}));
  EXPECT_EQ(s->stage_count, 3u);
  // This context has no dungeon, so kind 24 fails after kind 35 has been built. The new stage must
  // be complete before the old one is taken out; otherwise the list would be left half changed.
  BuildContext dry;
  EXPECT_EQ(s->replace_stage(std::array{SystemDesc{35, nullptr}, SystemDesc{24, nullptr}}, dry).error(),
            "a dungeon's pieces");
  EXPECT_EQ(kinds_of(*s), (std::vector<std::uint64_t>{0, 33, 34, 2, 9}));
  EXPECT_EQ(s->stage_count, 3u);
  ASSERT_TRUE(s->replace_stage(std::array{SystemDesc{35, nullptr}}, c));
  EXPECT_EQ(kinds_of(*s), (std::vector<std::uint64_t>{35, 2, 9}));
  EXPECT_EQ(s->stage_count, 1u);
}

TEST(Systems, TheLinkPassRidesObjectsOnTheLift) {
  // The record lists the objects that ride by their index. Index 9 is past the three objects and
  // must be skipped, not written.
  const ParamRecord ride{RideParams{{0, 2, 9}}};
  Systems s;
  AnimatedObjects objects{&ride, std::vector<RidingObject>(3)};
  objects.objects[1].offset = {lift_bits(5), 0, 0, 0};
  s.entries.push_back({1, objects});
  s.entries.push_back({7, LiftSource{nullptr, lift_bits(12.5f), 1}});
  // A second lift at 99, which must not reach the objects: the height they take is the 12.5 of the
  // lift before it.
  s.entries.push_back({7, LiftSource{nullptr, lift_bits(99.0f), 0}});
  s.link_stage({});
  const auto& o = std::get<AnimatedObjects>(s.entries[0].state).objects;
  const ps2f::Mat4 raised = ps2f::Mat4::from_translation({0, 0, lift_bits(12.5f), 0});
  // A riding object gets the lift's height as its offset, and its matrix is rebuilt to match.
  for (const std::size_t i : {0u, 2u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(o[i].offset, (ps2f::Vec4{0, 0, lift_bits(12.5f), 0}));
    EXPECT_EQ(o[i].matrix, raised);
  }
  // Object 1 is not listed and index 9 lies past the list.
  EXPECT_EQ(o[1].offset, (ps2f::Vec4{lift_bits(5), 0, 0, 0}));
  EXPECT_EQ(o[1].matrix, ps2f::Mat4::identity());
}

// An inert entry of the pieces' kind, an entry of another kind and a missing kind all answer with
// an empty list, so callers need not check for the entry first.
TEST(Systems, ThePiecesQueryAsksOnlyTheFirstOfTheKind) {
  Systems s = of_kinds({5, 24});
  EXPECT_TRUE(s.pieces_query(24, 0, 0).empty());
  EXPECT_TRUE(s.pieces_query(5, 0, 0).empty());
  EXPECT_TRUE(s.pieces_query(9, 0, 0).empty());
  // The pointer leads into the entry list itself, so it holds only until that list is changed.
  EXPECT_EQ(s.find(24), &s.entries[1]);
  EXPECT_EQ(s.find(9), nullptr);
}

}  // namespace
}  // namespace tovel::systems
