/*
 * Holds the constant tables that say which systems each field type, dungeon type, town and story
 * map has and in what order they run, with the lookups that return pointers into them. A place has
 * a list of kinds and, apart from it, a schedule of run steps, some of them nested groups; a
 * schedule may name a kind that its list lacks. The lookups give nullptr for a number without a
 * record. The tables hold spans on one another, so the arrays must keep static storage.
 * build_town_systems turns a town's list into live systems.
 */
#include "tovel/world/systems/tables.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tovel::systems {
namespace {

constexpr UpdateMessage op(std::uint8_t operation, std::uint8_t b1 = 0, std::uint8_t b2 = 0, std::uint64_t at8 = 0,
                           std::uint64_t at16 = 0) {
  return message(operation, b1, b2, at8, at16);
}

// The length comes from the braces, so a list can grow without a count to change; the second
// member of each entry stays null.
template <std::size_t N>
constexpr std::array<SystemDesc, N> kinds(const std::uint64_t (&k)[N]) {
  std::array<SystemDesc, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = {k[i], nullptr};
  return out;
}

// ---- Field types ------------------------------------------------------------------------

constexpr auto kFieldA0 = kinds({11, 13, 14, 6});
constexpr auto kFieldA1 = kinds({14, 6});
constexpr auto kFieldA2 = kinds({12, 14, 6});
// Kind 11, the snow, is in this list and in kFieldA0, so field types 0, 5 and 6 have it.
constexpr auto kFieldA5 = kinds({11, 12, 6});
constexpr auto kFieldA7 = kinds({6});
// The four B lists differ little: type 7 adds 18, type 9 has 9 in place of 10, and type 10 adds 20
// before 15.
constexpr auto kFieldB = kinds({19, 16, 17, 10, 15});
constexpr auto kFieldB7 = kinds({19, 16, 17, 10, 15, 18});
constexpr auto kFieldB9 = kinds({19, 16, 17, 9, 15});
constexpr auto kFieldB10 = kinds({19, 16, 17, 10, 20, 15});
// Both variants are the scrolls and the sky; their parameters, which differ between the
// two, are the console program's.
constexpr auto kFieldVariant = kinds({2, 3});

constexpr std::array kScrollsAndSky = {run(2), run(3)};
// One schedule serves all field types, so it names kinds that only some of them list: 18 is in
// type 7 alone, 9 in type 9, 20 in type 10. Kind 11 runs twice, first with operation 1.
constexpr std::array kFieldFull = {
    run(11, op(1)), run(14), run(15), run(16), run(17), run(18), run(11), run(12),
    run(10),        run(9),  run(19), run(20), run(6),  run(13), nested(kScrollsAndSky),
};
constexpr std::array kFieldDrawOnly = {run(14, op(7)), run(15, op(7))};

// Builds one row, with the exceptions keyed on the type: 9 has its own effect, 4 clears has_field,
// and only 6 and 10 set an exit. Type 6 leaves exit_x at its default.
constexpr FieldTypeInfo field(std::uint32_t colour, std::uint8_t flag, std::int32_t type,
                              std::span<const SystemDesc> a, std::span<const SystemDesc> b) {
  FieldTypeInfo info;
  info.colour = colour;
  info.flag = flag;
  info.effect = type == 9 ? "EFF_sfzfir1" : "EFF_sfpfir_1";
  info.list_a = a;
  info.list_b = b;
  info.variants = {kFieldVariant, kFieldVariant};
  info.full = kFieldFull;
  info.draw_only = kFieldDrawOnly;
  info.field_type = type;
  info.has_field = type == 4 ? 0 : 1;
  if (type == 6) {
    info.exit_y = 900.0f;
    info.exit_facing = 3.1415927f;
  } else if (type == 10) {
    info.exit_x = 900.0f;
    info.exit_y = 0.0f;
    info.exit_facing = 1.57f;
  }
  return info;
}

// field_type_info picks a row by position while field() goes by its third argument, so the two
// have to agree: row 6 passes 6. Type 4 has empty lists and still carries the shared schedules.
constexpr std::array<FieldTypeInfo, 11> kFieldTypes = {{
    field(0x20F0, 1, 0, kFieldA0, kFieldB),
    field(0x20F0, 1, 1, kFieldA1, kFieldB),
    field(0x90B0C0, 1, 2, kFieldA2, kFieldB),
    field(0x90B0C0, 1, 3, kFieldA2, kFieldB),
    field(0xC000, 0, 4, {}, {}),
    field(0xE0E0E0, 1, 5, kFieldA5, kFieldB),
    field(0xD0D0D0, 1, 6, kFieldA5, kFieldB),
    field(0x405060, 1, 7, kFieldA7, kFieldB7),
    field(0x6040, 1, 8, kFieldA7, kFieldB),
    field(0x6040, 1, 9, kFieldA7, kFieldB9),
    field(0xC000, 1, 10, kFieldA7, kFieldB10),
}};

// ---- Dungeon types ----------------------------------------------------------------------

constexpr auto kDungeonList = kinds({21, 22, 23, 24, 26});
// Against the ordinary list this adds 25 and 10 and drops 23.
constexpr auto kDungeonListLake = kinds({25, 21, 22, 24, 10, 26});
// Shared by both dungeon lists, so it names 10, which the ordinary one lacks, and 23, which the
// lake one lacks.
constexpr std::array<RoomProgramStep, 8> kRoomProgram = {{
    {1, 26}, {2, 21}, {2, 22}, {3, 23}, {4, 24}, {255, 0}, {5, 24}, {6, 10},
}};
constexpr std::array kDungeonFull = {run(25), run(21), run(22), run(23), run(10), run(26), run(24)};
constexpr std::array kDungeonDrawOnly = {run(25, op(7)), run(21, op(7)), run(22, op(7)), run(23, op(7)),
                                         run(10, op(7)), run(26, op(7)), run(24, op(7))};
constexpr DungeonTypeInfo kDungeon{kDungeonList, kRoomProgram, kDungeonFull, kDungeonDrawOnly};
constexpr DungeonTypeInfo kDungeonLake{kDungeonListLake, kRoomProgram, kDungeonFull, kDungeonDrawOnly};

// ---- Towns ------------------------------------------------------------------------------

// The statics' passes through the layers 3, 2 and 1 that most towns and story maps share.
constexpr std::array kLayerPasses = {run(0, op(3, 3)), run(1, op(3, 3)), run(0, op(3, 2)), run(1, op(3, 2)),
                                     run(0, op(3, 1))};

constexpr auto kTown0 = kinds({0, 1, 2, 3, 4, 27});
constexpr std::array kTown0Schedule = {
    run(27, op(2)),    run(1, op(3)), nested(kScrollsAndSky), run(27, op(3, 3)), run(27, op(3, 2)), run(4),
    run(27, op(3, 1)), separator(),   run(0, op(3)),
};
constexpr auto kTown1 = kinds({0, 1, 2, 3, 4, 6, 5});
// Kind 5 runs twice, first with operation 1 and again at the very end.
constexpr std::array kTown1Schedule = {
    run(5, op(1)), run(4), nested(kScrollsAndSky), nested(kLayerPasses), separator(), run(0, op(3)), run(6), run(5),
};
constexpr auto kTown2 = kinds({0, 2, 3, 4, 28});
// In statics_step the operation 4 messages draw indexes 0 to 7 with code 1 and indexes 29 to 33
// with code 2; the operation 5 message draws the type 0 records with ids below 29, with code 2.
// These numbers are positions in the town's parts, so reordering the parts changes what is drawn.
constexpr std::array kTown2Schedule = {
    run(4),
    run(28),
    nested(kScrollsAndSky),
    run(0, op(3, 3)),
    run(0, op(3, 2)),
    run(0, op(4, 0, 0, 0, 8)),
    run(0, op(4, 1, 0, 29, 34)),
    run(0, op(5, 0, 1, 29)),
    separator(),
};
constexpr auto kTown3 = kinds({0, 1, 2, 3, 6, 5});
// As town 1, without kind 4 and without the pass for type 0 records after the separator.
constexpr std::array kTown3Schedule = {
    run(5, op(1)), nested(kScrollsAndSky), nested(kLayerPasses), separator(), run(6), run(5),
};
constexpr auto kTown4 = kinds({0, 2, 3, 29});
// kLayerPasses also names kind 1, which neither this town nor town 5 lists.
constexpr std::array kTown4Schedule = {nested(kScrollsAndSky), nested(kLayerPasses), separator(), run(0, op(3)),
                                       run(29)};
constexpr auto kTown5 = kinds({0, 2, 3});
constexpr std::array kTown5Schedule = {nested(kScrollsAndSky), nested(kLayerPasses), run(0, op(3))};

constexpr std::array<TownSystemsRecord, 6> kTowns = {{
    {kTown0, kTown0Schedule},
    {kTown1, kTown1Schedule},
    {kTown2, kTown2Schedule},
    {kTown3, kTown3Schedule},
    {kTown4, kTown4Schedule},
    {kTown5, kTown5Schedule},
}};

// ---- Story maps -------------------------------------------------------------------------

constexpr std::array<std::uint8_t, 4> kAllVolumes = {0, 1, 2, 3};
constexpr std::array<std::uint8_t, 1> kLastVolume = {3};

// Permanent lists stand beside the stages' own, and stage schedules draw on both: kStageSwitchFull
// runs 2 and 9, which come from here and not from kStageSwitch.
constexpr auto kPermScrollsFireflies = kinds({2, 9});
constexpr auto kPermScrolls = kinds({2});
constexpr auto kPermScrollsLift = kinds({2, 7});

constexpr auto kStageSwitch = kinds({0, 3, 33, 34});
constexpr std::array kStageSwitchFull = {run(2),  run(3), run(0, op(3, 2)), run(0, op(3, 1)),
                                         run(33), run(9), run(34)};
constexpr std::array kSwitchStages = {StoryStage{kStageSwitch, kStageSwitchFull, std::nullopt}};

constexpr auto kStageBackdrop = kinds({35});
// The second stage of code 8 runs its one kind alone, without the permanent 2 and 9.
constexpr std::array kStageBackdropFull = {run(35)};
constexpr std::array kCode8Stages = {StoryStage{kStageSwitch, kStageSwitchFull, std::nullopt},
                                     StoryStage{kStageBackdrop, kStageBackdropFull, std::nullopt}};

constexpr auto kCode15Stage0 = kinds({0, 1, 3});
constexpr std::array kCode15Full0 = {run(2),           run(3),           run(0, op(3, 3)), run(0, op(3, 2)),
                                     run(1, op(3, 2)), run(0, op(3, 1)), run(0, op(3))};
constexpr auto kCode15Stage1 = kinds({0, 1, 3, 8, 6});
// Unlike stage 0, this leaves out the permanent kind 2 and runs 8 and 6.
constexpr std::array kCode15Full1 = {run(3), run(0, op(3, 3)), run(0, op(3, 2)), run(1, op(3, 2)),
                                     run(8), run(0, op(3, 1)), run(0, op(3)),    run(6)};
constexpr std::array kCode15Stages = {StoryStage{kCode15Stage0, kCode15Full0, std::nullopt},
                                      StoryStage{kCode15Stage1, kCode15Full1, std::nullopt}};

constexpr auto kCode16Stage0 = kinds({0, 1, 3, 5, 6});
constexpr std::array kCode16Full0 = {run(7),           run(2),           run(3),           run(0, op(3, 3)),
                                     run(1, op(3, 3)), run(0, op(3, 2)), run(1, op(3, 2)), run(0, op(3, 1)),
                                     run(1, op(3, 1)), run(5),           run(6)};
constexpr auto kCode16Stage1 = kinds({0});
constexpr std::array kCode16Full1 = {run(0, op(3, 2)), run(0, op(3, 1))};
constexpr std::array kCode16Stages = {StoryStage{kCode16Stage0, kCode16Full0, std::nullopt},
                                      StoryStage{kCode16Stage1, kCode16Full1, std::nullopt}};

constexpr auto kCode43Stage = kinds({0, 31});
constexpr std::array kCode43Full = {run(0, op(3, 1)), run(0, op(3))};
constexpr std::array kCode43Stages = {StoryStage{kCode43Stage, kCode43Full, std::nullopt}};

constexpr auto kCode13Stage = kinds({0, 1, 3, 30});
constexpr std::array kCode13Full = {run(3), nested(kLayerPasses), run(0, op(3)), run(30)};
// This is kCode13Full without the runs of kind 1; the statics keep their order, types 3, 2, 1,
// then 0.
constexpr std::array kCode13Draw = {run(3),           run(0, op(3, 3)), run(0, op(3, 2)),
                                    run(0, op(3, 1)), run(0, op(3)),    run(30)};
constexpr std::array kCode13Stages = {StoryStage{kCode13Stage, kCode13Full, kCode13Draw}};

constexpr auto kCode126Stage = kinds({32});
constexpr std::array kCode126Stages = {StoryStage{kCode126Stage, {}, std::nullopt}};

constexpr auto kCode9Stage = kinds({0, 1, 3, 2, 36, 37, 5});
constexpr std::array kCode9Full = {run(2),  run(3),           run(0, op(3, 2)), run(1, op(3, 2)),
                                   run(37), run(0, op(3, 1)), run(1, op(3, 1)), run(36)};
// Operation 6 makes the statics draw each record with code 3, whatever its type; kind 1 gets 20 as
// its second argument byte.
constexpr std::array kRocksDraw = {run(3), run(1, op(6, 0, 20)), run(0, op(6))};
constexpr std::array kCode9Stages = {StoryStage{kCode9Stage, kCode9Full, kRocksDraw}};
// This is kCode9Full without kind 37, though the stage list is the same and still holds it.
constexpr std::array kCode11Full = {run(2),           run(3),           run(0, op(3, 2)), run(1, op(3, 2)),
                                    run(0, op(3, 1)), run(1, op(3, 1)), run(36)};
constexpr std::array kCode11Stages = {StoryStage{kCode9Stage, kCode11Full, kRocksDraw}};

constexpr auto kCode12Stage = kinds({0, 1, 3, 2, 36, 38, 37, 5});
constexpr std::array kCode12Full = {run(36), run(38)};
constexpr std::array kCode12Draw = {run(3)};
constexpr std::array kCode12Stages = {StoryStage{kCode12Stage, kCode12Full, kCode12Draw}};

constexpr auto kCode66Stage = kinds({0, 1, 3, 2, 5, 6});
constexpr std::array kCode66Full = {run(5, op(1)), run(2), run(3), run(0, op(3)), run(1, op(3)), run(6), run(5)};
constexpr std::array kCode66Stages = {StoryStage{kCode66Stage, kCode66Full, std::nullopt}};
// Area 91's schedule names the lens flare, which its lists lack; the walk skips it.
constexpr auto kCode91Stage = kinds({0, 1, 3, 2, 5});
constexpr std::array kCode91Stages = {StoryStage{kCode91Stage, kCode66Full, std::nullopt}};

// Records take their code from here by position, not by value: story(8, ...) is code 15 and
// story(13, ...) is code 9. Putting a code in the middle would shift every later record.
constexpr std::array<std::int32_t, 20> kCodes = {1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 43, 13, 126, 9, 10, 11, 12, 66, 67, 91};

constexpr StoryMapRecord story(std::size_t at, std::span<const std::uint8_t> volumes,
                               std::span<const SystemDesc> permanent, std::span<const StoryStage> stages) {
  return {std::span(kCodes).subspan(at, 1), volumes, permanent, stages};
}

constexpr std::array<StoryMapRecord, 20> kStoryMaps = {{
    story(0, kAllVolumes, kPermScrollsFireflies, kSwitchStages),
    story(1, kAllVolumes, kPermScrollsFireflies, kSwitchStages),
    story(2, kAllVolumes, kPermScrollsFireflies, kSwitchStages),
    story(3, kAllVolumes, kPermScrollsFireflies, kSwitchStages),
    story(4, kAllVolumes, kPermScrollsFireflies, kSwitchStages),
    story(5, kAllVolumes, kPermScrollsFireflies, kSwitchStages),
    story(6, kAllVolumes, kPermScrollsFireflies, kSwitchStages),
    story(7, kAllVolumes, kPermScrollsFireflies, kCode8Stages),
    story(8, kAllVolumes, kPermScrolls, kCode15Stages),
    story(9, kAllVolumes, kPermScrollsLift, kCode16Stages),
    story(10, kAllVolumes, {}, kCode43Stages),
    story(11, kAllVolumes, {}, kCode13Stages),
    story(12, kLastVolume, {}, kCode126Stages),
    story(13, kAllVolumes, {}, kCode9Stages),
    story(14, kAllVolumes, {}, kCode9Stages),
    story(15, kAllVolumes, {}, kCode11Stages),
    story(16, kAllVolumes, {}, kCode12Stages),
    story(17, kAllVolumes, {}, kCode66Stages),
    story(18, kAllVolumes, {}, kCode66Stages),
    story(19, kAllVolumes, {}, kCode91Stages),
}};

constexpr std::array<std::uint64_t, 20> kTownKinds = {0, 1, 2, 3, 4, 6, 8, 14, 15, 18,
                                                      20, 21, 25, 27, 31, 32, 33, 35, 36, 38};

}  // namespace

const FieldTypeInfo* field_type_info(std::uint32_t field_type) {
  if (field_type >= kFieldTypes.size()) return nullptr;
  return &kFieldTypes[field_type];
}

const DungeonTypeInfo* dungeon_type_info(std::uint32_t dungeon_type) {
  // Types 8 and 9 take the lake record, 0 to 7 the ordinary one.
  if (dungeon_type > 9) return nullptr;
  return dungeon_type >= 8 ? &kDungeonLake : &kDungeon;
}

const TownSystemsRecord* town_record(std::int32_t town, std::uint8_t volume_byte) {
  // Town 5 exists only when the volume byte is 3. The negative test has to come before the cast,
  // which would make a huge index of -1.
  if (town < 0 || town > 5 || (town == 5 && volume_byte != 3)) return nullptr;
  return &kTowns[static_cast<std::size_t>(town)];
}

const StoryMapRecord* story_map_record(std::int32_t code, std::uint8_t volume) {
  for (const StoryMapRecord& r : kStoryMaps) {
    // Both have to match: code 126 answers for volume 3 and gives nullptr for volume 0.
    if (std::ranges::find(r.codes, code) != r.codes.end() && std::ranges::find(r.volumes, volume) != r.volumes.end()) {
      return &r;
    }
  }
  return nullptr;
}

std::span<const StoryMapRecord> story_map_records() { return kStoryMaps; }

bool town_kind_known(std::uint64_t kind) { return std::ranges::find(kTownKinds, kind) != kTownKinds.end(); }

Built<TownSystems> build_town_systems(const TownSystemsRecord& record, BuildContext& context) {
  auto systems = Systems::from_descs(record.descs, context);
  // A failure while making the systems ends the whole town with that error.
  if (!systems) return std::unexpected(std::move(systems.error()));
  // Set when at least one kind is outside kTownKinds: town 1 sets it through 5, while towns 0 and
  // 5 leave it false.
  const bool other = std::ranges::any_of(record.descs, [](const SystemDesc& d) { return !town_kind_known(d.kind); });
  return TownSystems{std::move(*systems), other};
}

}  // namespace tovel::systems
