/*
 * Checks how field and statics records are read from bytes and the arithmetic done on what they
 * hold. A blob builder writes the bytes, decode passes them through the store's own decoder, and
 * the tests compare the record with what the builder was given. Texts in a record are views into
 * the loaded bytes, so the LoadedRecord has to outlive their use. Further tests work out object
 * counts, wrap mesh offsets round the 80 by 80 grid and ask the store itself for a volume's
 * records.
 */
#include "tovel/data/field.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <numeric>

#include "field_blob.h"
#include "float_bits.h"

namespace tovel {
namespace {

using test::FieldBlob;
using test::StaticsBlob;
using Bytes = std::vector<std::uint8_t>;

// Hill factors are held as the 32-bit patterns of floats, so the tests write and compare words.
const std::uint32_t kOne = test::bits(1.0f);
const std::uint32_t kHalf = test::bits(0.5f);
const std::uint32_t kOneAndHalf = test::bits(1.5f);
const std::uint32_t kTwo = test::bits(2.0f);
const std::uint32_t kMinusOne = test::bits(-1.0f);

// A record decoded from a blob as the store decodes it, holding the bytes its texts view
// into; or the stop.
template <class T>
struct LoadedRecord {
  // Holds the loaded group or the text of the stop. The operators below do not check which, so a
  // test asserts on group before it uses them.
  std::expected<store::LoadedGroup, std::string> group;
  // The cast is right only for the type that decode was called with, since record itself does not
  // carry it.
  const T& operator*() const { return *static_cast<const T*>(group->record); }
  const T* operator->() const { return &**this; }
};

template <class T>
LoadedRecord<T> decode(Bytes bytes, std::string_view name) {
  // The bytes are moved in, so the group owns what the texts view. The label made here opens the
  // message about left-over bytes, which a case below compares in full.
  return {store::decode_group<T>(std::move(bytes), fmt::format(".murk//Saltwhirl's {}", name), &T::read)};
}

LoadedRecord<FieldTable> field_ok(const FieldBlob& blob) {
  auto l = decode<FieldTable>(blob.bytes(), "field");
  // A function that returns a value cannot use ASSERT, and ADD_FAILURE does not end the test, so
  // callers still assert on group before they read the record.
  if (!l.group) ADD_FAILURE() << l.group.error();
  return l;
}

// Two lists make 0 and 1 the only valid indices for the object sets. The first list has one row
// with each member set; the second has rows that leave members out, so absent texts and zeros are
// read too.
FieldBlob two_tables() {
  FieldBlob b;
  b.object_tables = {{{.model = "tree.qrs", .name = "tree", .object_type = 3, .extent_a = 2, .extent_b = -3,
                       .code = 200, .flags = 6}},
                     {{.name = "rock"}, {.model = std::nullopt, .name = "stone", .object_type = 1}}};
  return b;
}

TEST(FieldTable, ReadsEveryMemberInFileOrder) {
  FieldBlob b = two_tables();
  b.volume_num = 3;
  b.fieldqrs[0] = "grass.qrs";  // entry 1 absent: its presence byte is followed by entry 2's
  b.fieldqrs[2] = "snow.qrs";
  b.fieldqrs2[10] = "last.qrs";
  b.base_mesh_names[4] = {"b0", "b1"};
  b.small_mesh_names[10] = {"s0"};
  // Set 3 is sub_objects in the order used below. Only its entry 5 moves to list 1; the others
  // stay at list 0.
  b.sets[3].indices[5] = 1;
  b.field_words[7] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFFFF};
  b.no_entrance = {113, 112};
  b.lake_fields = {-1};
  b.tree_rows = {1, 2, 3};
  b.divide = {20, 30, 35, -35};
  b.percent = {{.value = 7, .kind = 7, .percent = 2}, {.value = 1, .kind = 0, .percent = 3}};
  b.hills = {kOne, kHalf, kTwo};
  b.large_hill = {10, 20, 30, 40, 50, 60};
  b.small_hill = {-1, -2, -3, -4};
  b.effqrs = {"eff0.qrs", "eff1.qrs"};
  // Row and column are signed bytes and the id is unsigned: these two rows cover 127, -128 and
  // 255.
  b.mesh_offsets[1] = {{.id = 9, .row = -1, .column = 127}};
  b.mesh_offsets[3] = {{.id = 255, .row = -128, .column = 0}};
  b.backqrs[1] = "back1";
  b.backqrs2[2] = "back2";
  b.bgtbl[3] = {{.name = "sky", .texts = {"a", "b", "c", "d", "e", "f"}, .values = {1, 2, 3, 4, 5, -6}}};
  b.bgtbl2[10] = {{.name = std::nullopt}};
  b.bg_mat_names[0] = {"m0"};
  b.bg_mat_names2[9] = {"n0", "n1"};
  b.aurora = {"CMP_A", "CMP_B"};

  const auto l = field_ok(b);
  ASSERT_TRUE(l.group);
  const FieldTable& t = *l;
  EXPECT_EQ(t.volume_num, 3u);
  EXPECT_EQ(t.fieldqrs[0], "grass.qrs");
  EXPECT_EQ(t.fieldqrs[1], std::nullopt);
  EXPECT_EQ(t.fieldqrs[2], "snow.qrs");
  EXPECT_EQ(t.fieldqrs2[10], "last.qrs");
  EXPECT_EQ(t.base_mesh_names[4], (std::vector<std::string_view>{"b0", "b1"}));
  EXPECT_EQ(t.small_mesh_names[10], (std::vector<std::string_view>{"s0"}));
  ASSERT_EQ(t.object_tables.size(), 2u);
  EXPECT_EQ(t.object_tables[0], (ObjectList{{"tree.qrs", "tree", 3, 2, -3, 200, 6}}));
  EXPECT_EQ(t.object_tables[1], (ObjectList{{std::nullopt, "rock", 0, 0, 0, 0, 0}, {std::nullopt, "stone", 1}}));
  // The order here must match the order of the blob's sets, because the names are compared by
  // position.
  const ObjectTableSet* sets[] = {&t.enter_objects, &t.lake_objects, &t.key_objects,
                                  &t.sub_objects,   &t.base_objects, &t.tree_objects};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(sets[i]->name, b.sets[i].name) << i;
  // Addresses are compared, not contents: a set has to point into the record's own lists. Entry 4
  // still points at list 0, which shows that the index of entry 5 did not spill over.
  EXPECT_EQ(t.sub_objects.tables[5], &t.object_tables[1]);
  EXPECT_EQ(t.sub_objects.tables[4], &t.object_tables[0]);
  EXPECT_EQ(t.field_words[7], b.field_words[7]);
  EXPECT_EQ(t.no_entrance, b.no_entrance);
  EXPECT_EQ(t.lake_fields, b.lake_fields);
  EXPECT_EQ(t.tree_rows, b.tree_rows);
  EXPECT_EQ(t.divide, b.divide);
  ASSERT_EQ(t.percent.size(), 2u);
  EXPECT_EQ(t.percent[0].kind, 7);
  EXPECT_EQ(t.percent[1].percent, 3);
  EXPECT_EQ(t.hills, b.hills);
  EXPECT_EQ(t.large_hill, b.large_hill);
  EXPECT_EQ(t.small_hill, b.small_hill);
  EXPECT_EQ(t.effqrs[1], "eff1.qrs");
  EXPECT_FALSE(t.dist_sqrt);
  EXPECT_TRUE(t.mesh_offsets[0].empty());
  EXPECT_EQ(t.mesh_offsets[1], b.mesh_offsets[1]);
  EXPECT_EQ(t.mesh_offsets[3], b.mesh_offsets[3]);
  EXPECT_EQ(t.back.backqrs[1], "back1");
  EXPECT_EQ(t.back.backqrs2[2], "back2");
  EXPECT_EQ(t.back.backqrs2[3], std::nullopt);
  ASSERT_EQ(t.back.bgtbl[3].size(), 1u);
  EXPECT_EQ(t.back.bgtbl[3][0].name, "sky");
  EXPECT_EQ(t.back.bgtbl[3][0].texts[5], "f");
  EXPECT_EQ(t.back.bgtbl[3][0].values[5], -6);
  ASSERT_EQ(t.back.bgtbl2[10].size(), 1u);
  EXPECT_EQ(t.back.bgtbl2[10][0].name, std::nullopt);
  EXPECT_EQ(t.back.bg_mat_names[0], (std::vector<std::string_view>{"m0"}));
  EXPECT_EQ(t.back.bg_mat_names2[9], (std::vector<std::string_view>{"n0", "n1"}));
  EXPECT_EQ(t.back.aurora, (std::vector<std::string_view>{"CMP_A", "CMP_B"}));
}

// There is one index for each field type, 0 to 10. Equal indices must lead to the same list, not
// to equal copies, and changing the last set must leave the first on list 0.
TEST(FieldTable, ElevenIndicesOfOneListShareIt) {
  FieldBlob b = two_tables();
  b.sets[5].indices.fill(1);
  const auto l = field_ok(b);
  ASSERT_TRUE(l.group);
  for (const ObjectList* list : l->tree_objects.tables) EXPECT_EQ(list, &l->object_tables[1]);
  for (const ObjectList* list : l->enter_objects.tables) EXPECT_EQ(list, &l->object_tables[0]);
}

TEST(FieldTable, DistSqrtIsAnyNonZeroByte) {
  // A test for the value 1 would fail on 2, and a test of the low bit would fail on 2 and 0x80.
  for (std::uint8_t byte : {0, 1, 2, 0x80, 0xFF}) {
    SCOPED_TRACE(int(byte));
    FieldBlob b;
    b.dist_sqrt = byte;
    const auto l = field_ok(b);
    ASSERT_TRUE(l.group);
    EXPECT_EQ(l->dist_sqrt, byte != 0);
  }
}

// An index is reported as an unsigned 32-bit number, so -1 appears as 4294967295. When both 7 and
// 9 are out of range the message names 7, the first one read. Kind 7 is accepted, so the row that
// holds it passes and the stop comes from kind 5 after it.
TEST(FieldTable, BadBlobsStopWithTheirMessages) {
  const struct Case {
    const char* name;
    std::function<void(FieldBlob&)> change;
    std::string stop;
  } cases[] = {
      {"object type 4", [](FieldBlob& b) { b.object_tables[1][1].object_type = 4; }, "field: object type 4"},
      {"an index equal to the count", [](FieldBlob& b) { b.sets[2].indices[10] = 2; },
       "index 2 out of range for a list of 2"},
      {"a negative index", [](FieldBlob& b) { b.sets[0].indices[0] = -1; },
       "index 4294967295 out of range for a list of 2"},
      {"the first bad index of several", [](FieldBlob& b) { b.sets[4].indices = {0, 1, 7, 9}; },
       "index 7 out of range for a list of 2"},
      {"percent kind 5", [](FieldBlob& b) { b.percent = {{1, 7, 1}, {1, 5, 1}}; }, "field: kind 5"},
      {"percent kind -1", [](FieldBlob& b) { b.percent = {{1, -1, 1}}; }, "field: kind -1"},
      {"a byte left over", [](FieldBlob&) {}, ".murk//Saltwhirl's field: 1 bytes left over"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FieldBlob b = two_tables();
    c.change(b);
    Bytes bytes = b.bytes();
    // The builder has no member for a stray byte, so it is added after the blob is written; the
    // expected text picks out the case.
    if (c.stop.ends_with("left over")) bytes.push_back(0);
    const auto l = decode<FieldTable>(bytes, "field");
    ASSERT_FALSE(l.group);
    EXPECT_EQ(l.group.error(), c.stop);
  }
}

// The count for kinds 1 to 4 starts from divide[kind - 1], is divided by the percent of each row
// that matches kind and value, then multiplied by the level's hill factor. Kind 1 with value 1
// gives 20 / 2 = 10, then 10 / 5 = 2. With value 2 it gives 20 / 3 = 6 in whole numbers, and level
// 1 makes that 6 * 1.5 = 9; multiplying first would have given 10. Kinds 0 and 7 give 1 without
// looking at the rows.
TEST(FieldTable, ObjectCount) {
  FieldBlob b;
  // The last two entries are there for the limits: 2^30 doubled passes the largest 32-bit signed
  // value, and INT_MIN divided by -1 has no 32-bit result.
  b.divide = {20, 30, 1 << 30, INT_MIN};
  b.hills = {kOne, kOneAndHalf, kTwo};
  // A percent of 0 is skipped, so 30 stays 30, while -7 gives 30 / -7 = -4, which ends as 0
  // because a count is never negative.
  b.percent = {{.value = 1, .kind = 1, .percent = 2}, {.value = 1, .kind = 1, .percent = 5},
               {.value = 2, .kind = 1, .percent = 3}, {.value = 1, .kind = 2, .percent = 0},
               {.value = 3, .kind = 2, .percent = -7}, {.value = 1, .kind = 4, .percent = -1}};
  const auto l = field_ok(b);
  ASSERT_TRUE(l.group);
  const struct Case {
    const char* name;
    std::int32_t kind, value;
    std::uint32_t level, want;
  } cases[] = {
      {"kind 0", 0, 1, 0, 1},
      {"kind 7", 7, 1, 2, 1},
      {"no matching row", 1, 9, 0, 20},
      {"two matching rows divide in turn", 1, 1, 0, 2},
      {"a row of another value", 1, 2, 0, 6},
      {"level 1's factor truncates", 1, 2, 1, 9},
      {"levels above 2 take the last factor", 1, 1, 9, 4},
      {"a zero percent leaves the count", 2, 1, 0, 30},
      {"a negative product is 0", 2, 3, 0, 0},
      {"a product of 2^31 saturates", 3, 0, 2, 2147483647},
      {"-2^31 divided by -1 stays -2^31", 4, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(l->object_count(c.kind, c.value, c.level), c.want);
  }

  // A negative factor turns the wrapped quotient into the largest count.
  FieldBlob flipped = b;
  // Level 0 now multiplies by -1: -2^31 becomes 2^31 and is cut to 2147483647, while kind 1's 2
  // becomes -2 and ends as 0.
  flipped.hills[0] = kMinusOne;
  const auto f = field_ok(flipped);
  ASSERT_TRUE(f.group);
  EXPECT_EQ(f->object_count(4, 1, 0), 2147483647u);
  EXPECT_EQ(f->object_count(1, 1, 0), 0u);
  // Kind 5 ends the process instead of returning a count, so callers have to rule it out first.
  EXPECT_DEATH((void)f->object_count(5, 0, 0), "field: no object count for kind 5");
}

// ground_index shifts a row or column once, adding 79 below 0 and taking off 80 above 79: -1
// becomes 78, -100 becomes -21 and 179 becomes 99. wrapped_index takes the true remainder by 80,
// so the same three become 79, 60 and 19. The two agree past the high edge by less than one grid
// and differ before the low edge.
TEST(MeshOffset, TheTwoListsWrapTheirOwnWays) {
  const struct Case {
    const char* name;
    std::int8_t row, column;
    std::int32_t base_row, base_column;
    std::int64_t ground, wrapped;
  } cases[] = {
      {"row -1 from row 0", -1, 0, 0, 5, 78 * 80 + 5, 79 * 80 + 5},
      {"row +1 from row 79", 1, 0, 79, 5, 5, 5},
      {"column -1 from column 0", 0, -1, 3, 0, 3 * 80 + 78, 3 * 80 + 79},
      {"column +2 from column 79", 0, 2, 3, 79, 3 * 80 + 1, 3 * 80 + 1},
      {"inside the grid", 2, -3, 40, 40, 42 * 80 + 37, 42 * 80 + 37},
      {"far before the grid", -100, 0, 0, 0, -21 * 80, 60 * 80},
      {"far past the grid", 100, 0, 79, 0, 99 * 80, 19 * 80},
  };
  std::vector<std::uint32_t> grid(80 * 80);
  // Each entry holds its index plus 1, so no entry is 0 and the 0 that ground_piece gives off the
  // grid cannot be mistaken for a value read.
  std::iota(grid.begin(), grid.end(), 1u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MeshOffset m{.id = 0x5A, .row = c.row, .column = c.column};
    EXPECT_EQ(m.ground_index(c.base_row, c.base_column), c.ground);
    EXPECT_EQ(m.wrapped_index(c.base_row, c.base_column), c.wrapped);
    const bool on_grid = c.ground >= 0 && c.ground < 6400;
    // ground_index may leave the grid after its single shift, and ground_piece then answers 0 with
    // the id kept.
    EXPECT_EQ(ground_piece(m, grid, c.base_row, c.base_column),
              (GroundPiece{0x5A, on_grid ? std::uint32_t(c.ground) + 1 : 0}));
    // The wrapped piece packs the grid value above the id in one word: index 5 holds 6, which
    // gives 0x065A.
    EXPECT_EQ(wrapped_piece(m, grid, c.base_row, c.base_column), (std::uint32_t(c.wrapped) + 1) << 8 | 0x5A);
  }
  const MeshOffset last{.id = 1, .row = 0, .column = -1};
  const std::vector<std::uint32_t> short_grid(100, 7);
  // Row 0, column 10 moves to index 9, inside the short grid. Row 1, column 0 wraps to column 79,
  // and 80 + 79 = 159 is past its 100 entries, which ends the process.
  EXPECT_EQ(wrapped_piece(last, short_grid, 0, 10), 7u << 8 | 1);
  EXPECT_DEATH((void)wrapped_piece(last, short_grid, 1, 0), "index 159 out of range for a list of 100");
}

// Kinds 1 to 3 are kept, while 4, 9 and 200 come back as 0. The tag decides whether an extra text
// follows: tags 1 and 2 have one, tags 0, 3 and 255 do not.
TEST(StaticsTable, ReadsModelsObjectsAndStreams) {
  StaticsBlob b;
  b.models = {{.name = "town01",
               .value = -5,
               .files = {"a.qrs", "b.qrs"},
               .parts = {{.kind = 3, .name = "roof", .tag = 1, .extra = "one", .value = 10},
                         {.kind = 9, .name = "wall", .tag = 3, .extra = "never written", .value = 11},
                         {.kind = 4, .name = "door", .tag = 2, .extra = "two", .value = 12},
                         {.kind = 1, .name = "gate", .tag = 0, .value = 13}}}};
  b.objects = {{.name = "well",
                .value = 7,
                .parts = {{.kind = 2, .first = "bucket", .second = std::nullopt, .tag = 2, .extra = "x", .value = 1},
                          {.kind = 200, .first = std::nullopt, .second = "rope.qrs", .tag = 255, .value = 2}}}};
  b.streams = {{.name = "class0", .names = {"s0", "s1"}}, {.name = "class1"}};
  const auto l = decode<StaticsTable>(b.bytes(), "statics");
  ASSERT_TRUE(l.group) << l.group.error();
  const StaticsTable& t = *l;
  ASSERT_EQ(t.models.size(), 1u);
  EXPECT_EQ(t.models[0].name, "town01");
  EXPECT_EQ(t.models[0].value, -5);
  EXPECT_EQ(t.models[0].files, (std::vector<std::string_view>{"a.qrs", "b.qrs"}));
  const struct Want {
    std::uint8_t kind;
    std::string_view name;
    std::optional<std::string_view> extra;
    std::int32_t value;
  } want[] = {{3, "roof", "one", 10}, {0, "wall", std::nullopt, 11}, {0, "door", "two", 12}, {1, "gate", {}, 13}};
  ASSERT_EQ(t.models[0].parts.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const StaticModelPart& p = t.models[0].parts[i];
    EXPECT_EQ(p.kind, want[i].kind);
    EXPECT_EQ(p.name, want[i].name);
    EXPECT_EQ(p.extra, want[i].extra);
    // A wrong guess about the extra text would shift the bytes after it, so the value 11 of the
    // part with tag 3 shows that nothing was skipped or read in its place.
    EXPECT_EQ(p.value, want[i].value);
  }
  ASSERT_EQ(t.objects.size(), 1u);
  ASSERT_EQ(t.objects[0].parts.size(), 2u);
  const StaticObjectPart& bucket = t.objects[0].parts[0];
  EXPECT_EQ(bucket.kind, 2);
  EXPECT_EQ(bucket.first, "bucket");
  EXPECT_EQ(bucket.second, std::nullopt);
  EXPECT_EQ(bucket.extra, "x");
  const StaticObjectPart& rope = t.objects[0].parts[1];
  EXPECT_EQ(rope.kind, 0);
  EXPECT_EQ(rope.first, std::nullopt);
  EXPECT_EQ(rope.second, "rope.qrs");
  EXPECT_EQ(rope.extra, std::nullopt);
  EXPECT_EQ(rope.value, 2);
  ASSERT_EQ(t.streams.size(), 2u);
  EXPECT_EQ(t.streams[0].names, (std::vector<std::string_view>{"s0", "s1"}));
  EXPECT_TRUE(t.streams[1].names.empty());
}

TEST(FieldAndStatics, TheStoreHandsOutTheVolumesRecords) {
  FieldBlob f = two_tables();
  f.sets[1].indices.fill(1);
  StaticsBlob s;
  s.models = {{.name = "m"}};
  const Bytes field_bytes = f.bytes(), statics_bytes = s.bytes();
  const Volume v = Volume::from_index(1);
  // Other groups still come from where the process's store finds them.
  store::instance().set_byte_source([=](Volume asked, store::Group g) -> store::GroupBytes {
    // The lambda holds its own copies of both blobs, because the store can call it again after
    // this test's locals are gone.
    if (asked == v && g == store::Group::Field) return field_bytes;
    if (asked == v && g == store::Group::Statics) return statics_bytes;
    return store::instance().read_from_disc_or_dev(asked, g);
  });
  const FieldTable& field = store::field(v);
  // Asking again returns the same address: the record is decoded once and shared, so a reference
  // to it stays useful between calls.
  EXPECT_EQ(store::field_checked(v).value(), &field);
  EXPECT_EQ(field.lake_objects.tables[0], &field.object_tables[1]);
  const StaticsTable copy = store::statics(v);
  ASSERT_EQ(copy.models.size(), 1u);
  // The copied table is a separate object, but its texts still view the bytes that the store
  // holds.
  EXPECT_EQ(copy.models[0].name, "m");
  EXPECT_NE(&copy, store::statics_checked(v).value());
}

}  // namespace
}  // namespace tovel
