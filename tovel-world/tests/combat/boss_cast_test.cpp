/*
 * Builds small model, effect and picture files in memory, packs them into an archive and checks
 * what `load_boss_cast` makes of them. The builders at the top supply the bytes and the boss
 * definition; the tests vary the definition, the volume, the boss model number and the two skill
 * lists, then compare the cast's clips, textures, parts and effect objects. Picture caching is
 * checked on `load_boss_textures` alone, with a loader that logs its calls, so no archive is
 * involved. The last tests feed missing, cut or mismatched input and look for an error or an empty
 * result.
 */
#include "tovel/world/combat/boss_cast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "archive_builder.h"
#include "body_fixture.h"
#include "tovel/battle/boss/body.h"
#include "tovel/world/chara/body.h"

namespace tovel::combat {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Chunk words and vector lanes are held as 32-bit patterns, so a float has to be converted before
// it is written or compared.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// A picture of 2 x 2 texels in four colours under TEX_{stem}.
void picture(test::QrsBuilder& q, std::string_view stem) {
  q.indexed4(stem, 1, 1, {0, 1, 2, 3}, {{1, 2, 3, 0x80}, {4, 5, 6, 0x80}, {7, 8, 9, 0x80}, {10, 11, 12, 0x80}});
}

// A boss model file: "CMP_boss" of a hip and a hand, the part "CMP_arm" of the hand,
// two effect objects of the hand and the hip, two clips, two pictures and, when asked,
// the dummy point at (10, 20, 30).
Bytes model_file(std::string_view name, bool dummy = true) {
  test::QrsBuilder q(std::string{name});
  // The placeholder takes the first index, so that no real object gets 0, which `object_chunk`
  // takes as "no parent".
  q.object("_");
  const std::int32_t stand = q.object("ANM_stand"), shared = q.object("ANM_shared");
  const std::int32_t body = q.object("CMP_boss"), arm = q.object("CMP_arm");
  const std::int32_t hip = q.object("OBJ_hip"), hand = q.object("OBJ_hand");
  const std::int32_t first = q.object("CMP_ex21ef01"), last = q.object("CMP_ex21ef25");
  test::object_chunk(q, hip, 0, test::square_model(q, "MSH_hip"));
  test::object_chunk(q, hand, hip, test::square_model(q, "MSH_hand"));
  test::clump_chunk(q, body, {hip, hand});
  test::clump_chunk(q, arm, {hand});
  // The hand is listed before the hip although it was created after it, so the load test's sorted
  // check passes only if the loader puts the nodes in order itself.
  test::clump_chunk(q, first, {hand, hip});
  test::clump_chunk(q, last, {hip});
  if (dummy) {
    const std::int32_t point = q.object("DMY_dummy1");
    q.chunk(0x1300, test::words({std::uint32_t(point), bits(10.0f), bits(20.0f), bits(30.0f)}));
  }
  // The model's "ANM_shared" lasts 5 frames and the one in "xeffect" 7, so the length found in the
  // cast tells which file the name was taken from.
  for (const auto& [clip, frames] : {std::pair{stand, 12}, std::pair{shared, 5}}) {
    test::AnimBuilder a(clip, frames);
    a.frame(0);
    test::at(a, hip, {1, 2, 3});
    q.anim(a);
  }
  picture(q, "skill0");
  picture(q, "skill1");
  return q.build();
}

// "xeffect": "ANM_shared" again, looping over 7 frames, and "ANM_spark".
Bytes effect_file() {
  test::QrsBuilder q("xeffect");
  q.object("_");
  const std::int32_t shared = q.object("ANM_shared"), spark = q.object("ANM_spark");
  const std::int32_t node = q.object("OBJ_spark");
  test::object_chunk(q, node, 0, test::square_model(q, "MSH_spark"));
  for (const auto& [clip, frames] : {std::pair{shared, 7}, std::pair{spark, 3}}) {
    test::AnimBuilder a(clip, frames);
    a.frame(0);
    test::at(a, node, {0, 0, 1});
    // This closing frame value marks the clip as looping: the load test expects {7, 1} for
    // "ANM_shared" and {3, 0} for "ANM_spark", which lacks it.
    if (clip == shared) a.frame(0xFFFFFFFEu);
    q.anim(a);
  }
  return q.build();
}

// A picture file of its own for the second list.
Bytes picture_file(std::string_view name) {
  test::QrsBuilder q(std::string{name});
  q.object("_");
  picture(q, "other");
  return q.build();
}

battle::BossDef boss_def(std::uint8_t flag = 1) {
  battle::BossDef def;
  def.model_prefix = "x02";
  def.composite = "CMP_boss";
  // The part that the model lacks comes first, so a loader that stopped at it, or kept an empty
  // place for it, would fail the check on `parts[0]`.
  def.part_composites = {"CMP_none", "CMP_arm"};
  def.part_flag = flag;
  return def;
}

// Passing `std::nullopt` leaves "xeffect" out. "x03" is always added, so that skill entries can
// name a second file. `value()` throws if the archive itself does not open, which ends the test
// there.
ArchiveRef cast_archive(Bytes model, std::optional<Bytes> effect = effect_file()) {
  test::ArchiveBuilder b;
  b.add("x02.qrs", model);
  if (effect) b.add("xeffect.qrs", *effect);
  b.add("x03.qrs", picture_file("x03"));
  return Archive::open(b.build()).value();
}

// A map iterates in ascending key order, so the result can be compared directly with a sorted
// list. The two overloads exist because first-list textures have unsigned keys and second-list
// textures signed ones.
std::vector<std::int32_t> keys_of(const std::map<std::int32_t, CastTexture>& m) {
  std::vector<std::int32_t> keys;
  for (const auto& [k, v] : m) keys.push_back(k);
  return keys;
}
std::vector<std::uint32_t> keys_of(const std::map<std::uint32_t, CastTexture>& m) {
  std::vector<std::uint32_t> keys;
  for (const auto& [k, v] : m) keys.push_back(k);
  return keys;
}

TEST(BossCast, LoadsTheModelItsNamesPicturesPartsAndEffectObjects) {
  const ArchiveRef archive = cast_archive(model_file("x02"));
  const battle::BossDef def = boss_def();
  // A first-list texture is keyed by its entry's position. Entry 1 names another file and entry 2
  // has no picture, which leaves keys 0 and 3; the last field comes back as the texture's `word`.
  const std::vector<CinemaSkillName> first = {
      {"x02", "TEX_skill0", 7}, {"x01", "TEX_skill1", 8}, {"x02", std::nullopt, 9}, {"x02", "TEX_skill1", 10}};
  // A second-list row starts with its boss model and then its key. The call asks for model 5, so
  // the row of model 6 with key 41 drops out and 40 and 42 remain.
  const std::vector<CinemaSkillRow> second = {{5, 40, "x03", "TEX_other", 1}, {6, 41, "x03", "TEX_other", 2},
                                              {5, 42, "x02", "TEX_skill0", 3}};
  const auto cast = load_boss_cast(*archive, def, 33, 1, 5, {first, second});
  ASSERT_TRUE(cast) << cast.error();
  // The cast holds the caller's pointer, not a copy of the definition.
  EXPECT_EQ(cast->def, &def);
  EXPECT_EQ(cast->boss, 33u);
  ASSERT_TRUE(cast->model);
  EXPECT_EQ(cast->model->nodes.size(), 2u);
  EXPECT_EQ(cast->dummy, (ps2f::Vec4{bits(10.0f), bits(20.0f), bits(30.0f), ps2f::kOne}));
  // "xeffect" wins for a name both files have.
  const AnimNames names = {{"ANM_shared", {7, 1}}, {"ANM_spark", {3, 0}}, {"ANM_stand", {12, 0}}};
  EXPECT_EQ(*cast->anims, names);
  ASSERT_TRUE(cast->xeffect);
  EXPECT_EQ(cast->xeffect->name, "xeffect");
  // Only entries of the def's file with a picture; the second list by its boss model.
  EXPECT_EQ(keys_of(cast->first_textures), (std::vector<std::uint32_t>{0, 3}));
  EXPECT_EQ(cast->first_textures.at(3).word, 10u);
  EXPECT_EQ(cast->first_textures.at(0).texture.file, "x02");
  EXPECT_EQ(keys_of(cast->second_textures), (std::vector<std::int32_t>{40, 42}));
  EXPECT_EQ(cast->second_textures.at(40).texture.file, "x03");
  EXPECT_EQ(cast->second_textures.at(42).word, 3u);
  // A part the model lacks is left out.
  ASSERT_EQ(cast->parts.size(), 1u);
  EXPECT_EQ(cast->parts[0]->nodes.size(), 1u);
  ASSERT_TRUE(cast->effects);
  // The effect objects refer to the model's own file, not to "xeffect".
  EXPECT_EQ(cast->effects->file, cast->model->file);
  ASSERT_EQ(cast->effects->nodes.size(), 2u);
  EXPECT_EQ(cast->effects->nodes[0].first, "CMP_ex21ef01");
  EXPECT_TRUE(std::ranges::is_sorted(cast->effects->nodes[0].second));
  EXPECT_EQ(cast->effects->nodes[0].second.size(), 2u);
  EXPECT_EQ(cast->effects->nodes[1].first, "CMP_ex21ef25");
}

TEST(BossCast, EdgeCases) {
  struct Case {
    const char* name;
    bool dummy = true;
    std::uint8_t flag = 1;
    std::uint8_t volume = 1;
    std::int32_t model = 5;
    std::vector<CinemaSkillName> first;
    std::vector<CinemaSkillRow> second;
    std::vector<std::uint32_t> first_keys;
    std::vector<std::pair<std::int32_t, std::uint32_t>> second_words;
  };
  // With 80 entries the list is longer than either volume's limit, so the limit decides how many
  // textures come out, not the list's end.
  std::vector<CinemaSkillName> long_list(80, {"x02", "TEX_skill0", 0});
  // Fields left out keep the defaults above, and empty key lists mean that no texture is expected.
  // For boss model 10, entries 0 and 1 load from x02 whatever file they name, while entry 2 still
  // drops out for want of a picture. For boss model 11, row 40 names x02, which has no
  // "TEX_other", so its texture can come only from x03. A row naming x04, which is not in the
  // archive, adds nothing and does not fail the load.
  const Case kCases[] = {
      {.name = "boss model 10 names every first entry x02",
       .model = 10,
       .first = {{"x01", "TEX_skill0", 1}, {std::nullopt, "TEX_skill1", 2}, {"x02", std::nullopt, 3}},
       .first_keys = {0, 1}},
      {.name = "another boss model keeps each entry's own file",
       .first = {{"x01", "TEX_skill0", 1}, {std::nullopt, "TEX_skill1", 2}, {"x02", "TEX_skill1", 3}},
       .first_keys = {2}},
      {.name = "the first volume looks at entries 0 to 60", .volume = 0, .first = long_list},
      {.name = "later volumes at 0 to 78", .first = long_list},
      {.name = "the later of two entries of a key wins",
       .second = {{5, 40, "x03", "TEX_other", 1}, {5, 40, "x02", "TEX_skill1", 2}, {5, 41, "x04", "TEX_other", 3}},
       .second_words = {{40, 2}}},
      {.name = "boss model 11 takes the second list's pictures from x03",
       .model = 11,
       .second = {{11, 40, "x02", "TEX_other", 4}, {11, 41, std::nullopt, "TEX_other", 5}, {5, 42, "x03", "TEX_other", 6}},
       .second_words = {{40, 4}, {41, 5}}},
      {.name = "without the dummy point all four lanes are zero", .dummy = false},
      {.name = "without the flag there are no effect objects", .flag = 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ArchiveRef archive = cast_archive(model_file("x02", c.dummy));
    const battle::BossDef def = boss_def(c.flag);
    const auto cast = load_boss_cast(*archive, def, 1, c.volume, c.model, {c.first, c.second});
    ASSERT_TRUE(cast) << cast.error();
    std::vector<std::uint32_t> first_keys = c.first_keys;
    // Only the two long-list cases have 80 entries. Their expected keys are filled in here: 61
    // keys, 0 to 60, for volume 0 and 79 keys, 0 to 78, for volume 1.
    if (c.first.size() == 80) {
      for (std::uint32_t i = 0; i < (c.volume == 0 ? 61u : 79u); ++i) first_keys.push_back(i);
    }
    EXPECT_EQ(keys_of(cast->first_textures), first_keys);
    std::vector<std::pair<std::int32_t, std::uint32_t>> words;
    for (const auto& [key, t] : cast->second_textures) words.emplace_back(key, t.word);
    EXPECT_EQ(words, c.second_words);
    // A point that is found has one in its fourth lane, so an all-zero vector can be told from a
    // point at the origin.
    const ps2f::Vec4 dummy = c.dummy ? ps2f::Vec4{bits(10.0f), bits(20.0f), bits(30.0f), ps2f::kOne} : ps2f::Vec4{};
    EXPECT_EQ(cast->dummy, dummy);
    // `effects` is absent altogether when the flag is 0, even though the model file still contains
    // the effect objects.
    EXPECT_EQ(cast->effects.has_value(), c.flag != 0);
  }
}

TEST(BossCast, APictureIsLoadedOnceAndAFailedOneIsNotTriedAgain) {
  struct Case {
    const char* name;
    std::vector<CinemaSkillName> first;
    std::vector<CinemaSkillRow> second;
    // `loads` is the exact sequence of loader calls and `textures` the total over both maps. In
    // the last case x02/TEX_other is loaded twice, since the second list does not reuse what the
    // first one loaded. The failed x03/TEX_none is tried once for its two rows, so one texture
    // from the first list and two from the second make 3.
    std::vector<std::string> loads;
    std::size_t textures;
  } kCases[] = {
      {"a missing picture named three times",
       {{"x02", "TEX_none", 1}, {"x02", "TEX_none", 2}, {"x02", "TEX_none", 3}}, {}, {"x02/TEX_none"}, 0},
      {"a picture named three times is entered under each",
       {{"x02", "TEX_skill0", 1}, {"x02", "TEX_skill0", 2}, {"x02", "TEX_skill0", 3}}, {}, {"x02/TEX_skill0"}, 3},
      {"the second list keys its cache by file and picture",
       {{"x02", "TEX_other", 1}},
       {{5, 1, "x03", "TEX_none", 0}, {5, 2, "x03", "TEX_none", 0}, {5, 3, "x03", "TEX_other", 0},
        {5, 4, "x02", "TEX_other", 0}},
       {"x02/TEX_other", "x03/TEX_none", "x03/TEX_other", "x02/TEX_other"}, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> loads;
    // Logs each request before answering, so failed loads are counted too. Only "TEX_none" fails.
    const TextureLoad load = [&](std::string_view file, std::string_view texture) -> std::optional<desktop::ClutTexture> {
      loads.push_back(std::string(file) + "/" + std::string(texture));
      if (texture == "TEX_none") return std::nullopt;
      return desktop::ClutTexture{std::string(file), 1, 2, 2};
    };
    BossCast cast;
    load_boss_textures(cast, "x02", 1, 5, {c.first, c.second}, load);
    EXPECT_EQ(loads, c.loads);
    EXPECT_EQ(cast.first_textures.size() + cast.second_textures.size(), c.textures);
  }
}

TEST(BossCast, ABrokenFileEndsTheCallWithItsName) {
  Bytes model = model_file("x02");
  // Forty bytes leave a file that the archive can still find by name but that cannot be parsed, so
  // the expected error is a format error and not "not found".
  Bytes cut(model.begin(), model.begin() + 40);
  Bytes effect = effect_file();
  Bytes cut_effect(effect.begin(), effect.begin() + 40);
  battle::BossDef no_composite = boss_def();
  no_composite.composite = "CMP_none";
  const battle::BossDef def = boss_def();
  struct Case {
    // Each case spoils one input and keeps the others good, so the message must come from that
    // input. The effect file is required: a missing "xeffect" fails the whole load.
    const char* name;
    Bytes model;
    std::optional<Bytes> effect;
    const battle::BossDef* def;
    std::string error;  // the start of the message
  } kCases[] = {
      {"the model file is missing", {}, effect, &def, "not found: x02"},
      {"the model file is cut short", cut, effect, &def, "x02: format: "},
      {"the model has no composite object", model, effect, &no_composite, "x02: no object CMP_none"},
      {"xeffect is missing", model, std::nullopt, &def, "not found: xeffect"},
      {"xeffect is cut short", model, cut_effect, &def, "xeffect: format: "},
      {"the default def names no file", model, effect, &default_boss_def(), "not found: "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::ArchiveBuilder b;
    // Empty bytes stand for a missing file: nothing is added, rather than an entry of no length.
    if (!c.model.empty()) b.add("x02.qrs", c.model);
    if (c.effect) b.add("xeffect.qrs", *c.effect);
    b.add("x03.qrs", picture_file("x03"));
    const ArchiveRef archive = Archive::open(b.build()).value();
    const auto cast = load_boss_cast(*archive, *c.def, 1, 1, 5, {});
    ASSERT_FALSE(cast);
    // Only the start is compared, because the text after "format: " depends on where parsing
    // stopped.
    EXPECT_EQ(cast.error().substr(0, c.error.size()), c.error) << cast.error();
  }
}

TEST(BossCast, AModelCutAnywhereNeverCrashes) {
  const Bytes model = model_file("x02");
  const std::vector<CinemaSkillName> first = {{"x02", "TEX_skill0", 1}};
  // A step of 7 gives cuts at many different alignments without trying every length.
  for (std::size_t n = 0; n < model.size(); n += 7) {
    SCOPED_TRACE(n);
    const ArchiveRef archive = cast_archive(Bytes(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(n)));
    const auto cast = load_boss_cast(*archive, boss_def(), 1, 1, 5, {first, {}});
    // The lengths 0, 7 and 14 must fail. Longer cuts may load or fail; for them the test asks only
    // that the call returns.
    if (n < 16) {
      EXPECT_FALSE(cast);
    }
  }
}

TEST(BossCast, CastPartIsNoneForAMissingObject) {
  const ArchiveRef archive = cast_archive(model_file("x02"));
  const auto cast = load_boss_cast(*archive, boss_def(), 1, 1, 5, {});
  ASSERT_TRUE(cast) << cast.error();
  EXPECT_TRUE(cast_part(*cast->model, "CMP_arm"));
  EXPECT_FALSE(cast_part(*cast->model, "CMP_none"));
  // A default `Prop`, with nothing loaded into it, must also give none for a name that the real
  // model has.
  EXPECT_FALSE(cast_part(chara::Prop{}, "CMP_arm"));
}

}  // namespace
}  // namespace tovel::combat
