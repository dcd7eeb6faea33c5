// The statics objects' and statics animated objects' builders over a statics table and a
// model file made in code.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "body_fixture.h"
#include "field_blob.h"
#include "kanji_fixture.h"
#include "qrs_builder.h"
#include "tovel/data/field.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/systems/mod.h"
#include "tovel/world/systems/statics.h"

namespace tovel::systems {
namespace {

// Positions and radii are held as raw 32-bit words, so this reads the same bits as a float and
// does no numeric conversion.
float statics_real(std::uint32_t w) { return std::bit_cast<float>(w); }

// Writes the bytes of v at offset at, growing the body with zero bytes when it is too short. The
// width comes from the deduced type, so callers must pass exactly the type the layout needs: an
// int32_t or a float fills 4 bytes, a double literal would fill 8 and spill over the next field.
void statics_put(std::vector<std::uint8_t>& body, std::size_t at, auto v) {
  if (body.size() < at + sizeof v) body.resize(at + sizeof v);
  std::memcpy(body.data() + at, &v, sizeof v);
}

// The town's model file "tw01": its statics objects, placement points and clips; the
// first clip carries a point light.
struct StaticsScene {
  // The indexes below are only meaningful in this file, because they are what the builder returned
  // while the file was being assembled.
  desktop::QrsFileRef file;
  std::int32_t tree = 0, well = 0, tree2 = 0;
};
StaticsScene statics_scene() {
  test::QrsBuilder q("tw01");
  q.object("_");
  StaticsScene s;
  s.tree = q.object("OBJ_tw01_tree");
  s.well = q.object("OBJ_well");
  s.tree2 = q.object("OBJ_tw01tw01");
  const std::int32_t place = q.object("DMY_well_at");
  std::vector<std::uint8_t> body;
  // The body is the placed object's index, then x, y and z at offsets 4, 8 and 12. Whatever is
  // placed at DMY_well_at should therefore end up at (120, -30, 7).
  statics_put(body, 0, place);
  statics_put(body, 4, 120.0f);
  statics_put(body, 8, -30.0f);
  statics_put(body, 12, 7.0f);
  q.chunk(0x1300, std::move(body));
  const std::int32_t lamp = q.object("LGT_lamp");
  // Only this clip gets a light, so a light count of one later also proves that the gate and the
  // flag add none.
  q.anim(test::AnimBuilder(q.object("ANM_mill"), 4).light(3, std::uint32_t(lamp), 1 << 6, {test::ctl::colour(0xFF)}));
  for (const char* clip : {"ANM_gate", "ANM_flag"}) {
    test::AnimBuilder a(q.object(clip), 4);
    q.anim(a);
  }
  s.file = test::parse_qrs(q, "tw01");
  return s;
}

// Each list has one entry that builds and one that fails, and the tests choose between them by
// name. The tree's radius sits in an integer field as the bits of 250.0f, not as the number 250.
StaticsTable statics_table() {
  StaticsTable t;
  t.models.push_back({"town", 0, {}, {
      {3, "OBJ_@_tree", std::nullopt, std::bit_cast<std::int32_t>(250.0f)},
      {1, "OBJ_well", std::string_view("DMY_well_at"), 0},
      {2, "OBJ_@@", std::nullopt, 0},
  }});
  // The first part resolves and the second does not, so one missing name has to fail the whole
  // entry even after a good part.
  t.models.push_back({"broken", 0, {}, {{1, "OBJ_well", std::nullopt, 0}, {1, "OBJ_@_roof", std::nullopt, 0}}});
  // The second row has no clip. It yields no animated object but still holds its place in the
  // numbering, which is why the expected entries jump from 0 to 2.
  t.objects.push_back({"movers", 0, {}, {
      {0, std::string_view("ANM_mill"), std::nullopt, std::string_view("DMY_well_at"), 5},
      {1, std::nullopt, std::nullopt, std::nullopt, 6},
      {2, std::string_view("ANM_gate"), std::nullopt, std::nullopt, 7},
      {3, std::string_view("ANM_flag"), std::nullopt, std::nullopt, 8},
  }});
  t.objects.push_back({"lost", 0, {}, {{0, std::string_view("ANM_none"), std::nullopt, std::nullopt, 0}}});
  return t;
}

// The context keeps only the table's address, so the table must be a named object that outlives
// every build made with it.
BuildContext statics_context(const StaticsScene& scene, const StaticsTable& table) {
  BuildContext c;
  c.scene = scene.file;
  c.statics = &table;
  c.stage = StoryStageView{"@", nullptr, 0};
  return c;
}

TEST(StaticsBuild, PlacesEachObjectUnderTheStagesNames) {
  const StaticsScene scene = statics_scene();
  const StaticsTable table = statics_table();
  BuildContext c = statics_context(scene, table);
  StaticsParams p;
  p.name = "town";
  p.apart = {0};
  p.layers = {0, 4, 5, 6};
  // The descriptor points at this record, so it has to stay alive through the from_descs call.
  const ParamRecord record = p;
  auto built = Systems::from_descs(std::array{SystemDesc{0, &record}}, c);
  ASSERT_TRUE(built) << built.error();
  const auto& s = std::get<StaticsObjects>(built->entries[0].state);
  ASSERT_EQ(s.records.size(), 3u);
  // Every "@" became the file's name; "OBJ_@@" holds it twice.
  EXPECT_EQ(s.records[0].object, static_cast<std::uint32_t>(scene.tree));
  EXPECT_EQ(s.records[2].object, static_cast<std::uint32_t>(scene.tree2));
  EXPECT_EQ(s.records[0].type, 3);
  // The radius comes back as 250.0 only if the integer field's bits are carried over unchanged; a
  // numeric conversion would give a huge value.
  EXPECT_EQ(statics_real(s.records[0].radius), 250.0f);
  // The well stands at its placement point; the others at the origin, w 1.0.
  EXPECT_EQ(s.records[1].id, 1u);
  EXPECT_EQ(statics_real(s.records[1].position.x), 120.0f);
  EXPECT_EQ(statics_real(s.records[1].position.z), 7.0f);
  EXPECT_EQ(s.records[2].position, (ps2f::Vec4{0, 0, 0, ps2f::kOne}));
  EXPECT_EQ(s.apart, p.apart);
  EXPECT_EQ(s.file, scene.file);

  // The two failures report differently. A missing entry gives just its name, while a missing
  // object gives the file's name and the name after substitution: "OBJ_@_roof" is reported as
  // "OBJ_tw01_roof".
  struct Case {
    const char* name;
    std::string entry, error;
  } cases[] = {
      {"an entry the table lacks", "village", "village"},
      {"a model name the file lacks", "broken", "tw01: OBJ_tw01_roof"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    StaticsParams q;
    q.name = k.entry;
    const auto failed = statics_build(q, nullptr, c);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), k.error);
  }
}

// A build that carries no table of its own reads the volume's from the table store.
TEST(StaticsBuild, WithoutATableOfItsOwnTheVolumesIsRead) {
  const StaticsScene scene = statics_scene();
  test::StaticsBlob blob;
  blob.models = {{.name = "yard", .parts = {{.kind = 2, .name = "OBJ_well"}}}};
  blob.objects = {{.name = "yard movers", .parts = {{.kind = 0, .first = std::string("ANM_gate"), .value = 4}}}};
  const desktop::testing::StoreFiles store({{{1, store::Group::Statics}, blob.bytes()}});
  // The statics pointer is left unset here, and volume 1 matches the key the blob was stored
  // under, so the builders have to find their entries through the store.
  BuildContext c;
  c.scene = scene.file;
  c.volume = 1;
  StaticsParams p;
  p.name = "yard";
  const auto built = statics_build(p, nullptr, c);
  ASSERT_TRUE(built) << built.error();
  ASSERT_EQ(built->records.size(), 1u);
  EXPECT_EQ(built->records[0].object, static_cast<std::uint32_t>(*scene.file->object_index("OBJ_well")));
  EXPECT_EQ(built->records[0].type, 2);
  RideParams r;
  r.statics = "yard movers";
  const auto animated = animated_objects_build(r, nullptr, c);
  ASSERT_TRUE(animated) << animated.error();
  ASSERT_EQ(animated->animated.size(), 1u);
  EXPECT_EQ(animated->animated[0].value, 4);
  // "town" exists in the table that the other tests pass in but not in this blob, so the error
  // shows that the lookup really went to the volume's table.
  p.name = "town";
  EXPECT_EQ(statics_build(p, nullptr, c).error(), "town") << "the volume's table lacks the entry";
}

TEST(StaticsBuild, AnimatesTheFirstObjectsWithAClipAndTheirLights) {
  const StaticsScene scene = statics_scene();
  const StaticsTable table = statics_table();
  BuildContext c = statics_context(scene, table);
  struct Case {
    const char* name;
    // The limit counts table rows, not animated results. With 3, rows 0, 1 and 2 are considered,
    // row 1 drops out for want of a clip, and row 3 is never reached, leaving entries 0 and 2.
    std::optional<std::uint64_t> limit;
    std::vector<std::uint64_t> entries;
  } cases[] = {
      {"a limit of 3 counts the object without a clip", 3, {0, 2}},
      {"no limit takes every object", std::nullopt, {0, 2, 3}},
      {"a limit of 0 takes none", 0, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RideParams p;
    p.statics = "movers";
    p.limit = k.limit;
    const ParamRecord record = p;
    auto built = Systems::from_descs(std::array{SystemDesc{1, &record}}, c);
    ASSERT_TRUE(built) << built.error();
    const auto& s = std::get<AnimatedObjects>(built->entries[0].state);
    std::vector<std::uint64_t> entries;
    for (const StaticsAnimated& o : s.animated) entries.push_back(o.entry);
    EXPECT_EQ(entries, k.entries);
    // With no objects there must be no lights either, and the checks below index the first object,
    // so this case has to stop here.
    if (entries.empty()) {
      EXPECT_TRUE(s.part_lights.empty());
      continue;
    }
    const StaticsAnimated& mill = s.animated[0];
    EXPECT_EQ(mill.clip, *scene.file->find("ANM_mill"));
    EXPECT_EQ(mill.speed, 256u);
    EXPECT_EQ(mill.value, 5);
    // The placement point reaches the matrix as its last row, the translation, as well as the
    // position.
    EXPECT_EQ(statics_real(mill.matrix[3].x), 120.0f);
    EXPECT_EQ(mill.position.w, ps2f::kOne);
    // The mill's clip has the one light.
    ASSERT_EQ(s.part_lights.size(), 1u);
    EXPECT_EQ(s.part_lights[0].object, 0u);
  }
  // Here the entry is found but its clip is not in the file, so the error names the file and the
  // clip; the unknown entry after it reports its own name alone.
  RideParams lost;
  lost.statics = "lost";
  const auto failed = animated_objects_build(lost, nullptr, c);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "tw01: ANM_none");
  lost.statics = "nowhere";
  EXPECT_EQ(animated_objects_build(lost, nullptr, c).error(), "nowhere");
}

}  // namespace
}  // namespace tovel::systems
