// The effect files: the group's list loaded under trimmed names, the sprite definitions
// and their textures, the rows, the blends and the clump lookup, on files built in code.
#include <gtest/gtest.h>

#include <bit>

#include "effect_fixture.h"
#include "qrs_builder.h"
#include "tovel/data/qrs.h"
#include "tovel/effect/files.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;
using test::real;

using test::QrsBuilder;
using test::QrsEffSpec;


// Reports a failed read with EXPECT, because gtest's ASSERT macros cannot be used in a function
// that returns a value.
qrs::QrsIndex index_of(const QrsBuilder& q) {
  auto index = qrs::QrsIndex::read(q.build());
  EXPECT_TRUE(index) << index.error().display();
  return std::move(*index);
}

// The trim comes before the lowering and matches upper case alone, which is why Particle.qrs keeps
// its extension. It repeats, so X81.QRS.QRS loses both endings, and a bare .QRS becomes an empty
// name.
TEST(EffectFileNames, TrimsTheUpperCaseExtensionAndLowersTheName) {
  struct Case {
    std::string_view table, name;
  } cases[] = {
      {"XEFFECT.QRS", "xeffect"},
      {"X81.QRS.QRS", "x81"},
      {"Particle.qrs", "particle.qrs"},
      {"XMAGCIR", "xmagcir"},
      {".QRS", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(effect_file_name(c.table), c.name);
  }
}

TEST(EffectFiles, LoadsTheListUnderItsTrimmedNamesAndFindsThemInAnyCase) {
  const test::EffectGroup g = test::effect_group({"XEFFECT.QRS"});
  const auto archive = test::xeffect_archive();
  auto files = EffectFiles::load_effects(g.tables().files, *archive, 2);
  ASSERT_TRUE(files) << files.error().display();
  ASSERT_EQ(files->files.size(), 1u);
  EXPECT_EQ(files->files[0].name, "xeffect");
  EXPECT_EQ(files->find("XeFfEcT"), 0u);
  // find ignores case but does not trim: a name with its extension matches no file.
  EXPECT_FALSE(files->find("xeffect.qrs"));
  EXPECT_EQ(files->volume, 2);
  // The lists run in step, one entry per file.
  EXPECT_EQ(files->shadow_maps.size(), 1u);
  EXPECT_EQ(files->members.size(), 1u);
  EXPECT_EQ(files->member_textures.size(), 1u);

  // Loading a file of a known name reads nothing: an empty archive would fail.
  const auto empty = test::effect_archive({{"other.qrs", test::xeffect_qrs()}});
  EXPECT_EQ(files->load(*empty, "xeffect"), 0u);
  EXPECT_EQ(files->files.size(), 1u);

  // The pair is the file's index and the object's number in that file.
  const auto object = files->find_object("XEFFECT", "SPR_spark");
  ASSERT_TRUE(object);
  EXPECT_EQ(object->first, 0u);
  EXPECT_EQ(object->second, 4);
  EXPECT_FALSE(files->find_object("xeffect", "SPR_none"));
  EXPECT_FALSE(files->find_object("x81", "SPR_spark"));
}

TEST(EffectFiles, OneMissingFileFailsTheWholeLoad) {
  // The archive holds xeffect alone, so the second entry fails. The error gives the trimmed,
  // lowered name and not the one in the table.
  const test::EffectGroup g = test::effect_group({"XEFFECT.QRS", "X81.QRS"});
  const auto files = EffectFiles::load_effects(g.tables().files, *test::xeffect_archive(), 0);
  ASSERT_FALSE(files);
  EXPECT_EQ(files.error().display(), "not found: x81");
}

TEST(EffectFiles, TheListEndsAtTheFirstRowWithoutAName) {
  test::EffectGroup g = test::effect_group({"XEFFECT.QRS", ""});
  // The archive has no x81, so asking for this row would fail the whole load; a load that succeeds
  // proves the stop.
  g.group.files.push_back({"X81.QRS", 0, 0, 0});  // past the end: never asked for
  const auto files = EffectFiles::load_effects(g.tables().files, *test::xeffect_archive(), 0);
  ASSERT_TRUE(files) << files.error().display();
  EXPECT_EQ(files->files.size(), 1u);
}

// The four lists are indexed by the same file number. A failed load that left an entry in one of
// them would shift the later files against each other.
TEST(EffectFiles, AFailedLoadLeavesTheRecordAsItWas) {
  const test::EffectGroup g = test::effect_group();
  const auto archive = test::xeffect_archive();
  auto files = EffectFiles::load_effects(g.tables().files, *archive, 0);
  ASSERT_TRUE(files);
  const auto missing = files->load(*archive, "x81");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "not found: x81");
  EXPECT_EQ(files->files.size(), 1u);
  EXPECT_EQ(files->shadow_maps.size(), 1u);
  EXPECT_EQ(files->members.size(), 1u);
  EXPECT_EQ(files->member_textures.size(), 1u);

  // A later file is loaded under the name exactly as asked and gets the next index.
  const auto more = test::effect_archive({{"X81.qrs", test::xeffect_qrs()}});
  EXPECT_EQ(files->load(*more, "X81"), 1u);
  EXPECT_EQ(files->files[1].name, "X81");
  EXPECT_EQ(files->find("x81"), 1u);
}

TEST(EffMembers, ReadsEveryChunkThatFitsAndTheLaterOfOneObjectWins) {
  QrsBuilder q;
  q.object("_");
  const std::int32_t a = q.object("SPR_a");
  // The 1, 1 are size exponents, so the texture is 2 by 2 with four texels. They come back in
  // bytes 4 and 5 of the settings, and byte 1 holds 0x13, the GS's 8-bit indexed format PSMT8.
  const auto [texture, clut] = q.indexed8("a", 1, 1, {1, 1, 1, 1}, {{1, 2, 3, 128}});
  q.eff({.object = a, .texture = texture, .flags = 3, .param = -2, .spare = 5,
         .rect = {-1.0f, -2.0f, 3.0f, 4.0f}, .width = 16, .height = 8, .frames = {{0x00100020, -7}}});
  // The same object as the chunk before, with a texture number the file does not have. It is the
  // later one, so the lookup by object finds it.
  q.eff({.object = a, .texture = 99, .frames = {{1, 1}, {2, 2}}});
  // Frames running far past the end: left out, and the chunk after it still read.
  q.eff({.object = 9, .frames = {{3, 3}}, .count = 0x4000});
  q.eff({.object = 10, .texture = texture});
  const qrs::QrsIndex index = index_of(q);

  const std::vector<EffMember> members = read_eff_members(index);
  ASSERT_EQ(members.size(), 3u);
  const EffMember& first = members[0];
  EXPECT_EQ(first.object, a);
  EXPECT_EQ(first.texture, texture);
  EXPECT_EQ(first.flags, 3);
  EXPECT_EQ(first.param, -2);
  EXPECT_EQ(first.spare, 5);
  EXPECT_EQ(first.rect, (std::array{bits(-1.0f), bits(-2.0f), bits(3.0f), bits(4.0f)}));
  EXPECT_EQ(first.width, 16);
  EXPECT_EQ(first.height, 8);
  EXPECT_EQ(first.frames, (std::vector<SpriteFrame>{{0x00100020, -7}}));
  EXPECT_EQ(members[1].frames.size(), 2u);
  EXPECT_EQ(members[2].object, 10);

  // One texture entry per member, at the same index. A texture that is not found keeps the number
  // asked for, so 99 is still readable.
  const std::vector<MemberTexture> textures = member_textures(index, members);
  ASSERT_EQ(textures.size(), 3u);
  EXPECT_TRUE(textures[0].found);
  EXPECT_EQ(textures[0].texture, texture);
  EXPECT_EQ(textures[0].clut, clut);
  // The format block as stored: psm in byte 1, the size exponents in bytes 4 and 5.
  EXPECT_EQ(textures[0].settings & 0xFFFF0000FF00ull, 0x010100001300ull);
  EXPECT_FALSE(textures[1].found);
  EXPECT_EQ(textures[1].texture, 99);
  EXPECT_TRUE(textures[2].found);

  // The file's member map keeps the later member of the object; both stay listed.
  const auto archive = test::effect_archive({{"sheet.qrs", q.build()}});
  // An empty list loads no file, so sheet becomes file 0.
  auto files = EffectFiles::load_effects(test::effect_group({}).tables().files, *archive, 0);
  ASSERT_TRUE(files);
  ASSERT_EQ(files->load(*archive, "sheet"), 0u);
  const auto member = files->eff_member(0, a);
  ASSERT_TRUE(member);
  EXPECT_EQ(member->first, 1u);
  EXPECT_EQ(member->second->texture, 99);
  EXPECT_EQ(files->members[0].size(), 3u);
  EXPECT_FALSE(files->eff_member(0, 9));
  // A wrong file index ends the program, unlike an object that is not found, which gives an empty
  // result.
  EXPECT_DEATH((void)files->eff_member(1, a), "effect file index 1 is past the 1 loaded files");
}

TEST(EffMembers, AFileWithoutEffChunksOrTexturesHasNoMembers) {
  QrsBuilder q;
  q.object("_");
  // A shadow chunk gives the file some content that the member reader has to pass over.
  q.shadow(3, 4);
  const qrs::QrsIndex index = index_of(q);
  EXPECT_TRUE(read_eff_members(index).empty());
  // A member made by hand, as the file has none: the number 5 comes back with found false and
  // zeros for the rest.
  const std::vector<EffMember> loose{EffMember{.texture = 5}};
  const auto textures = member_textures(index, loose);
  ASSERT_EQ(textures.size(), 1u);
  EXPECT_EQ(textures[0], (MemberTexture{false, 5, 0, 0}));
}

TEST(EffectFiles, KeepsEightBlendsAndTheRowsWithTheirKinds) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> table;
    // The size is fixed at eight: a ninth value is cut off and a short table is filled up with
    // zeros.
    std::array<std::uint64_t, 8> blends;
  } cases[] = {
      {"nine values", {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"three values", {10, 20, 30}, {10, 20, 30, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::EffectGroup g = test::effect_group({});
    g.blends = c.table;
    const auto files = EffectFiles::load_effects(g.tables().files, *test::xeffect_archive(), 0);
    ASSERT_TRUE(files);
    EXPECT_EQ(files->blends, c.blends);
  }

  // Kinds 0 to 6 are kept; 9 and -1 both become 6, so a value outside the range ends up on its
  // last kind.
  struct Kind {
    std::int32_t table;
    std::uint8_t kept;
  } kinds[] = {{0, 0}, {5, 5}, {6, 6}, {9, 6}, {-1, 6}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.table);
    EXPECT_EQ(effect_row("f", "o", k.table).kind, k.kept);
  }
  // Absent names stay absent and do not turn into empty strings.
  const EffectRow absent = effect_row(std::nullopt, std::nullopt, 2);
  EXPECT_FALSE(absent.file);
  EXPECT_FALSE(absent.object);

  const test::EffectGroup g = test::effect_group();
  const auto files = EffectFiles::load_effects(g.tables().files, *test::xeffect_archive(), 0);
  ASSERT_TRUE(files);
  ASSERT_EQ(files->rows.size(), g.group.rows.size());
  EXPECT_EQ(files->rows[test::fx::kOnce], (EffectRow{"xeffect", "SPR_spark", 3}));
  EXPECT_EQ(files->rows[0].kind, 6);
  EXPECT_EQ(files->rows2.size(), g.group.rows2.size());
  EXPECT_EQ(files->str_rows.size(), g.group.str_rows.size());
}

TEST(EffectFiles, ClumpNodesNameTheObjectTheyDoNotFind) {
  const test::EffectGroup g = test::effect_group();
  const auto files = EffectFiles::load_effects(g.tables().files, *test::xeffect_archive(), 0);
  ASSERT_TRUE(files);
  const auto nodes = files->clump_nodes(0, 1);
  ASSERT_TRUE(nodes);
  EXPECT_EQ(*nodes, (std::vector<std::int32_t>{7, 8}));
  struct Case {
    std::uint32_t object;
    std::string_view name;
  } cases[] = {{0, ""}, {4, "SPR_spark"}, {50, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    // The error carries the object's name when it has one: object 4 is known as SPR_spark but has
    // no clump nodes, while 50 gives an empty text.
    const auto missing = files->clump_nodes(0, c.object);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().is_not_found());
    EXPECT_EQ(missing.error().text(), c.name);
  }
  // As with eff_member, a file index past the list ends the program, while an unsuitable object is
  // an error value the caller can handle.
  EXPECT_DEATH((void)files->clump_nodes(1, 1), "effect file index 1 is past the 1 loaded files");
}

}  // namespace
}  // namespace tovel::effect
