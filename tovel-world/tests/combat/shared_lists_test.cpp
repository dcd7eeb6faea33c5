#include "tovel/world/combat/shared_lists.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <vector>

namespace tovel::world {
namespace {

ps2f::Mat4 moved(float x) {
  ps2f::Mat4 m = ps2f::Mat4::identity();
  m[3].x = std::bit_cast<std::uint32_t>(x);
  return m;
}

TEST(FlareSource, NamesTheWholeSceneOrOnePlacedObject) {
  FlareScene scene;
  scene.objects = {4, 5, 6};
  scene.placed = {{7, moved(1.0f)}, {8, moved(2.0f)}};
  const std::vector<std::uint64_t> keys{0x40000001u, 0x50000002u};
  struct Case {
    std::uint16_t kind;
    std::uint64_t index;
    std::optional<std::vector<std::uint32_t>> objects;
    ps2f::Mat4 matrix;
    std::int32_t priority;
  } kCases[] = {
      {5, 0, std::vector<std::uint32_t>{4, 5, 6}, ps2f::Mat4::identity(), -20},
      {5, 99, std::vector<std::uint32_t>{4, 5, 6}, ps2f::Mat4::identity(), -20},
      {9, 1, std::vector<std::uint32_t>{8}, moved(2.0f), 0},
      {9, 0, std::vector<std::uint32_t>{7}, moved(1.0f), 0},
      {9, 2, std::nullopt, {}, 0},  // at the count
      {6, 0, std::nullopt, {}, 0},
      {0, 0, std::nullopt, {}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.kind << "/" << c.index);
    const std::optional<FlareDraw> d = flare_source(scene, {c.kind, c.index}, keys);
    ASSERT_EQ(d.has_value(), c.objects.has_value());
    if (!d) continue;
    EXPECT_EQ(d->objects, *c.objects);
    EXPECT_EQ(d->matrix, c.matrix);
    EXPECT_EQ(d->priority, c.priority);
    EXPECT_EQ(d->scale, ps2f::kOne);
    EXPECT_EQ(d->marker, -1);
    EXPECT_EQ(d->keys, keys);
  }
}

struct Holder {
  std::shared_ptr<const int> shared;
  int value = 0;
};

TEST(CloneFromShared, TheCopiesShareTheSourcesRecords) {
  const auto a = std::make_shared<const int>(1), b = std::make_shared<const int>(2), old = std::make_shared<const int>(3);
  const std::vector<Holder> source{{a, 10}, {b, 20}};
  std::vector<Holder> destination{{old, 1}, {old, 2}, {old, 3}};
  clone_from_shared<Holder>(source, destination);
  ASSERT_EQ(destination.size(), 2u);
  EXPECT_EQ(destination[0].shared, a);
  EXPECT_EQ(destination[1].shared, b);
  EXPECT_EQ(destination[1].value, 20);
  EXPECT_EQ(a.use_count(), 3);
  EXPECT_EQ(old.use_count(), 1);
}

TEST(LazyBody, IsBuiltOnceAndAFailureKeepsNothing) {
  std::optional<chara::Body> kept;
  int calls = 0;
  bool fail = true;
  const BodyBuilder build = [&](std::uint8_t kind, std::uint32_t a, std::uint32_t b) -> std::expected<chara::Body, std::string> {
    ++calls;
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(a, 4u);
    EXPECT_EQ(b, 5u);
    if (fail) return std::unexpected("body 3 is missing");
    chara::Body body;
    body.sqrt_sel = 2;
    return body;
  };
  const auto first = lazy_body(kept, 3, 4, 5, build);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), "body 3 is missing");
  EXPECT_FALSE(kept);
  fail = false;
  const auto second = lazy_body(kept, 3, 4, 5, build);
  ASSERT_TRUE(second);
  EXPECT_EQ((*second)->sqrt_sel, 2);
  const auto third = lazy_body(kept, 3, 4, 5, build);
  ASSERT_TRUE(third);
  EXPECT_EQ(*third, *second);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace tovel::world
